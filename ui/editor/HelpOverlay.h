#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace kelvane::ui
{
// The cheat sheet: every gesture and key in three chalk columns over the dimmed editor, with a
// link that replays the first-run lesson. Any click closes it, and so does Escape.
class HelpOverlay : public juce::Component
{
public:
    // One column: its title and its rows (the key or gesture, then what it does).
    struct Section
    {
        juce::String title;
        std::vector<std::pair<juce::String, juce::String>> rows;
    };

    // Builds the three sections; wants keyboard focus so Escape reaches it; starts hidden.
    HelpOverlay();

    // The replay link was clicked (after the sheet hid itself).
    std::function<void()> onReplayLesson;
    // The content, fixed after construction.
    std::vector<Section> sections;

    // The strip of the replay link for a sheet of this size: x from 18 to max (0, W - 36) + 18,
    // y from max (0, H - 36) - 4, 18 high; right and bottom edges excluded.
    static juce::Rectangle<float> replayLinkArea (float width, float height) noexcept;
    // Where section `index` of `count` is drawn: columns 24 apart, 4 inside the card's outline
    // (which runs 18 in from the edges), from y 94 down to 10 above the card's bottom edge.
    // Empty for a count below 1.
    static juce::Rectangle<float> columnArea (float width, float height, int index, int count) noexcept;
    // The rows of a section drawn in `column`: below a title line of up to 22 and a gap of up to
    // 10, the rest split evenly, each row inset by 3 at the top and 6 in height, never negative.
    static std::vector<juce::Rectangle<float>> rowAreas (juce::Rectangle<float> column, int rowCount);

    // A key or gesture laid out in its chip: centred on one line, squeezed to no less than 0.7 of
    // its width.
    static juce::GlyphArrangement layOutKey (const juce::String& key, juce::Rectangle<float> chip);
    // A row's description laid out beside its chip: centred left on at most two lines, squeezed to
    // no less than 0.85 of its width.
    static juce::GlyphArrangement layOutDescription (const juce::String& description, juce::Rectangle<float> area);

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;

private:
    void drawSection (juce::Graphics&, juce::Rectangle<float> area, int index) const;
    static void drawRow (juce::Graphics&, juce::Rectangle<float> area, const std::pair<juce::String, juce::String>& row,
                         juce::uint32 seed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};
} // namespace kelvane::ui
