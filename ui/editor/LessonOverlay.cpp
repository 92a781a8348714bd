#include "ui/editor/LessonOverlay.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
    // " · " and "›" as UTF-8, so they survive whatever encoding the compiler assumes.
    juce::String separator() { return juce::String::fromUTF8 (" \xc2\xb7 "); }
    juce::String continueMark() { return juce::String::fromUTF8 ("\xe2\x80\xba"); }

    // Pieces of the arrow's polyline: fine enough to read as a smooth bend at arrow sizes.
    constexpr int arrowPieces = 16;

    std::vector<LessonOverlay::Step> makeSteps()
    {
        return {
            { { 410.0f, 170.0f, 480.0f, 320.0f }, { 40.0f, 70.0f, 340.0f, 130.0f }, { 380.0f, 150.0f }, { 420.0f, 240.0f },
              "THE BOARD", "Double-click anywhere to add a band" },
            { { 410.0f, 170.0f, 480.0f, 320.0f }, { 900.0f, 460.0f, 340.0f, 130.0f }, { 900.0f, 480.0f }, { 860.0f, 430.0f },
              "NODES", "Wheel on a node = Q, drag = freq & gain" },
            { { 1110.0f, 620.0f, 84.0f, 56.0f }, { 760.0f, 430.0f, 320.0f, 140.0f }, { 1080.0f, 540.0f }, { 1128.0f, 622.0f },
              "DRAW", "Pick up the chalk and sketch your curve" },
            { { 1170.0f, 4.0f, 220.0f, 36.0f }, { 880.0f, 90.0f, 340.0f, 130.0f }, { 1200.0f, 90.0f }, { 1280.0f, 24.0f },
              "STUCK?", "The ? button opens the cheat sheet" },
        };
    }

    // A rectangle grown by e on every side, its size never negative.
    juce::Rectangle<float> grown (juce::Rectangle<float> r, float e) noexcept
    {
        return { r.getX() - e, r.getY() - e, juce::jmax (0.0f, r.getWidth() + 2.0f * e), juce::jmax (0.0f, r.getHeight() + 2.0f * e) };
    }
} // namespace

LessonOverlay::LessonOverlay()
    : steps (makeSteps())
{
    setWantsKeyboardFocus (true);
    // Whatever repaints beneath (the board's analyzer, many times a second) would otherwise make
    // the whole chalk drawing run again; the picture changes only with a step or a resize, and
    // hiding the lesson frees the buffer.
    setBufferedToImage (true);
    setVisible (false);
}

LessonOverlay::CardLayout LessonOverlay::cardLayout (juce::Rectangle<float> card) noexcept
{
    CardLayout layout;
    const auto x = card.getX() + 14.0f;
    auto y = card.getY() + 10.0f;
    const auto w = juce::jmax (0.0f, card.getWidth() - 28.0f);
    auto h = juce::jmax (0.0f, card.getHeight() - 20.0f);
    layout.inner = { x, y, w, h };

    const auto t = juce::jmin (h, 20.0f);
    layout.title = { x, y, w, t };
    y += t;
    h -= t;
    const auto gap = juce::jmin (h, 4.0f);
    y += gap;
    h -= gap;

    const auto f = juce::jmin (h, 18.0f);
    layout.body = { x, y, w, h - f };
    layout.footer = { x, y + h - f, w, f };
    return layout;
}

juce::Point<float> LessonOverlay::arrowControlPoint (juce::Point<float> from, juce::Point<float> to) noexcept
{
    return { (from.x + to.x) / 2.0f - 0.12f * (to.y - from.y), (from.y + to.y) / 2.0f + 0.12f * (to.x - from.x) };
}

juce::Rectangle<float> LessonOverlay::footerArea (float width, float height) noexcept
{
    const auto q = juce::jmax (0.0f, height - 20.0f);
    const auto f = juce::jmin (q, 16.0f);
    return { 18.0f, q + 10.0f - f, juce::jmax (0.0f, width - 36.0f), f };
}

juce::String LessonOverlay::cardTitle (const Step& step)
{
    return "LESSON 1" + separator() + step.title;
}

juce::String LessonOverlay::stepCounter (int stepIndex, int stepCount)
{
    return juce::String (stepIndex + 1) + " / " + juce::String (stepCount);
}

juce::String LessonOverlay::advanceHint (int stepIndex, int stepCount)
{
    if (stepIndex + 1 >= stepCount)
        return "click to finish";
    return "click to continue " + continueMark();
}

void LessonOverlay::finish()
{
    setVisible (false);
    if (onFinished)
        onFinished();
}

void LessonOverlay::mouseDown (const juce::MouseEvent&)
{
    if (currentStep + 1 < (int) steps.size())
    {
        ++currentStep;
        repaint();
    }
    else if (isVisible())
    {
        finish();
    }
}

bool LessonOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (isVisible())
        finish();
    return true;
}

void LessonOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel.withAlpha ((juce::uint8) 219));
    if (steps.empty())
        return;

    // The editor only ever sets 0, but a step outside the list must not read past it.
    const auto k = juce::jlimit (0, (int) steps.size() - 1, currentStep);
    const auto& step = steps[(size_t) k];
    const auto& a = step.highlight;
    const auto b = 977u * (juce::uint32) k;

    g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 9));
    for (int n = 5; n >= 1; --n)
    {
        const auto e = 8.0f * (float) n;
        g.fillRoundedRectangle (grown (a, e), e / 2.0f + 15.0f);
    }

    g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 38));
    g.fillRoundedRectangle (a, 15.0f);
    drawChalkStroke (g, makeWobblyRoundedRect (a, b + 53248u, 1.3f, 15.0f), Palette::chalkYellow, 2.2f, b + 53253u, false);

    drawArrow (g, step.arrowFrom, step.arrowTo, b + 53289u);
    drawCard (g, step, k, b + 53331u);

    g.setFont (handFont (11.0f));
    g.setColour (Palette::dim.withAlpha ((juce::uint8) 191));
    g.drawText ("click anywhere for next" + separator() + "Esc skips", footerArea ((float) getWidth(), (float) getHeight()),
                juce::Justification::bottomRight, true);
}

juce::Path LessonOverlay::arrowPath (juce::Point<float> from, juce::Point<float> to)
{
    const auto c = arrowControlPoint (from, to);

    juce::Path curve;
    curve.startNewSubPath (from);
    for (int i = 1; i <= arrowPieces; ++i)
    {
        const auto t = (float) i / (float) arrowPieces;
        const auto u = 1.0f - t;
        curve.lineTo (from * (u * u) + c * (2.0f * u * t) + to * (t * t));
    }
    return curve;
}

void LessonOverlay::drawArrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::uint32 seed) const
{
    const auto c = arrowControlPoint (from, to);
    drawChalkStroke (g, arrowPath (from, to), Palette::chalkYellow.withAlpha ((juce::uint8) 217), 2.0f, seed, false);

    const auto head = std::atan2 (to.y - c.y, to.x - c.x) + juce::MathConstants<float>::pi;
    for (const auto& [side, sideSeed] : { std::pair { -0.5f, seed + 7u }, std::pair { 0.5f, seed + 11u } })
    {
        const auto angle = head + side;
        drawChalkLine (g, to, to + juce::Point<float> (std::cos (angle), std::sin (angle)) * 11.0f,
                       Palette::chalkYellow, 2.0f, sideSeed);
    }
}

void LessonOverlay::drawCard (juce::Graphics& g, const Step& step, int stepIndex, juce::uint32 seed) const
{
    const auto& card = step.card;
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 242));
    g.fillRoundedRectangle (card, 10.0f);
    drawChalkStroke (g, makeWobblyRoundedRect (card, seed, 1.0f, 10.0f), Palette::chalkWhite.withAlpha ((juce::uint8) 140),
                     1.4f, seed + 3u, true);

    const auto layout = cardLayout (card);
    const auto count = (int) steps.size();

    g.setFont (handFont (14.5f));
    g.setColour (Palette::chalkYellow);
    g.drawText (cardTitle (step), layout.title, juce::Justification::centredLeft, true);

    g.setFont (handFont (13.5f));
    g.setColour (Palette::text);
    g.drawFittedText (step.body, layout.body.toNearestInt(), juce::Justification::centredLeft, 3, 0.9f);

    g.setFont (monoFont (11.0f));
    g.setColour (Palette::dim);
    g.drawText (stepCounter (stepIndex, count), layout.footer, juce::Justification::bottomLeft, true);

    g.setFont (handFont (11.5f));
    g.setColour (Palette::chalkDim);
    g.drawText (advanceHint (stepIndex, count), layout.footer, juce::Justification::bottomRight, true);
}
} // namespace kelvane::ui
