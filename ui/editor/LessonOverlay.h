#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kelvane::ui
{
// The four-step first-run lesson, drawn over the dimmed editor: each step lights a region of the
// editor, points at it with a curved chalk arrow and explains it on a card. A click advances;
// the last click, or Escape at any step, hides it and reports the end once.
class LessonOverlay : public juce::Component
{
public:
    // One step, in the editor's 1400 x 680 design space.
    struct Step
    {
        juce::Rectangle<float> highlight;
        juce::Rectangle<float> card;
        juce::Point<float> arrowFrom;
        juce::Point<float> arrowTo;
        juce::String title;
        juce::String body;
    };

    // The inner areas of a step's card: 14 in from the sides, 10 from top and bottom; a title
    // line of up to 20, a gap of up to 4, the body, and a footer of up to 18 at the bottom.
    struct CardLayout
    {
        juce::Rectangle<float> inner, title, body, footer;
    };

    // Builds the steps; wants keyboard focus so Escape reaches it; starts hidden at step 0.
    LessonOverlay();

    // The lesson was finished or skipped (after it hid itself).
    std::function<void()> onFinished;
    // The content, fixed after construction.
    std::vector<Step> steps;
    // The step shown; the editor sets it to 0 before showing the lesson.
    int currentStep = 0;

    static CardLayout cardLayout (juce::Rectangle<float> card) noexcept;
    // The arrow's control point: the midpoint of from-to pushed sideways, at right angles to the
    // line, by 0.12 of its length, so every arrow bends the same way.
    static juce::Point<float> arrowControlPoint (juce::Point<float> from, juce::Point<float> to) noexcept;
    // The arrow's shaft: the quadratic curve from `from` through the control point to `to`, as a
    // polyline, since chalk strokes draw straight pieces between path points.
    static juce::Path arrowPath (juce::Point<float> from, juce::Point<float> to);
    // The strip the footer hint is drawn in, bottom-right: (18, q + 10 - f, max (0, W - 36), f)
    // with q = max (0, H - 20) and f = min (q, 16).
    static juce::Rectangle<float> footerArea (float width, float height) noexcept;

    // "LESSON 1 · " and the step's title.
    static juce::String cardTitle (const Step& step);
    // "k / n" with k counted from 1.
    static juce::String stepCounter (int stepIndex, int stepCount);
    // "click to finish" on the last step, otherwise "click to continue ›".
    static juce::String advanceHint (int stepIndex, int stepCount);

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;

private:
    void finish();
    void drawArrow (juce::Graphics&, juce::Point<float> from, juce::Point<float> to, juce::uint32 seed) const;
    void drawCard (juce::Graphics&, const Step&, int stepIndex, juce::uint32 seed) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LessonOverlay)
};
} // namespace kelvane::ui
