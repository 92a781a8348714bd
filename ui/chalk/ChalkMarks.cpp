/*
 * Draws small chalk ornaments from plain JUCE fills and the shared chalk strokes. Dust and the
 * turn arrow take a seed, and what looks random in them is hashed from it, so a repaint with equal
 * arguments gives the same marks. Sizes follow from the radius or area passed in, except for the
 * stick, which has a fixed size. Functions that narrow the clip or add a transform do so under a
 * saved graphics state, so the caller's context comes back unchanged.
 */
#include "ui/chalk/ChalkMarks.h"

#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"

#include <cmath>

namespace kelvane::ui
{

void drawChalkDust (juce::Graphics& g, juce::Point<float> centre, float radius, int count, juce::Colour colour,
                    juce::uint32 seed, float intensity)
{
    // A non-finite intensity would reach the conversion to int below, which is undefined for NaN.
    if (count <= 0 || ! std::isfinite (intensity))
        return;

    // Computed in double so a huge count is capped before it becomes an int. With count 40,
    // intensity 0.5 gives 20 dots, 0.05 is raised to 0.15 and gives 6, and 2.0 gives 40.
    const auto wanted = std::floor ((double) count * (double) juce::jlimit (0.15f, 1.0f, intensity));
    const auto dots = (int) juce::jmin (wanted, (double) maxChalkDustDots);

    for (int k = 0; k < dots; ++k)
    {
        // The offsets 11, 31 and 23 give one dot unrelated values for distance, alpha and size
        // from a single seed.
        const auto s = seed + (juce::uint32) k * chalkSeedStep;
        const auto angle = juce::MathConstants<float>::twoPi * hash01 (s);
        // Distances start at 0.15 of the radius, which keeps the very centre free: radius 20 puts
        // dot centres between 3 and 20 away.
        const auto distance = (0.15f + 0.85f * hash01 (s + 11u)) * radius;
        const auto alpha = (0.1f + 0.35f * hash01 (s + 31u)) * intensity;
        const auto size = 0.6f + 1.6f * hash01 (s + 23u);

        const juce::Rectangle<float> dot (centre.x + std::sin (angle) * distance - 0.5f * size,
                                          centre.y - std::cos (angle) * distance - 0.5f * size, size, size);
        // Saved per dot: clip reductions add up, so without the restore the next dot would be cut
        // by this one's footprint.
        juce::Graphics::ScopedSaveState saved (g);
        narrowClipToFootprint (g, dot, 0.0f);
        g.setColour (colour.withAlpha (alpha));
        g.fillEllipse (dot);
    }
}

void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float intensity)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // radii.
    if (! (radius > 0.0f) || ! std::isfinite (radius))
        return;

    const juce::Rectangle<float> dot (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    juce::Graphics::ScopedSaveState saved (g);
    narrowClipToFootprint (g, dot, 0.0f);
    // The second gradient point lies one radius above the centre, so alpha reaches zero on the
    // ellipse's rim and no edge shows.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.3f * intensity), centre,
                                             colour.withAlpha (0.0f), { centre.x, centre.y - radius }, true));
    g.fillEllipse (dot);
}

void drawChip (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto h = area.getHeight();
    g.setColour (colour);
    g.fillRoundedRectangle (area, 0.42f * h);

    const auto stripHeight = juce::jmin (h, 0.34f * h);
    g.setColour (juce::Colours::black.withAlpha (0.14f));
    g.fillRoundedRectangle (area.withTop (area.getBottom() - stripHeight), 0.5f * h);
}

void drawChalkStick (juce::Graphics& g, juce::Point<float> tip, juce::Colour colour, float angle)
{
    // The centre lies half the stick's length, 23, back from the tip, so rotating the upright body
    // around it brings the middle of its top edge onto the tip. At angle 0 the body simply hangs
    // from tip.y to tip.y + 46.
    const juce::Point<float> c (tip.x - 23.0f * std::sin (angle), tip.y + 23.0f * std::cos (angle));
    const juce::Rectangle<float> body (c.x - 5.5f, c.y - 23.0f, 11.0f, 46.0f);

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (angle, c.x, c.y));

    // The shadow goes first, under the body, and its offset is rotated together with the stick.
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (body.translated (2.5f, 2.5f), 3.0f);

    g.setColour (colour);
    g.fillRoundedRectangle (body, 3.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), body.getX(), body.getCentreY(),
                                             juce::Colours::black.withAlpha (0.16f), body.getRight(), body.getCentreY(),
                                             false));
    g.fillRoundedRectangle (body, 3.0f);

    g.setColour (colour.darker (0.12f));
    g.fillEllipse (body.getCentreX() - 5.5f, body.getY() + 2.0f - 2.5f, 11.0f, 5.0f);
}

void drawChalkTurnArrow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool redo,
                         juce::uint32 seed)
{
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    if (! (s > 0.0f) || ! std::isfinite (s) || ! std::isfinite (area.getX()) || ! std::isfinite (area.getY()))
        return;

    // For a 20 x 20 area the radius is 5.2, the thickness 1.4 and the centre sits 2.4 below the
    // middle, which balances a shape that is mostly above its centre.
    const auto r = 0.26f * s;
    const auto thickness = juce::jlimit (1.0f, 2.0f, 0.07f * s);
    const juce::Point<float> centre (area.getCentreX(), area.getCentreY() + 0.12f * s);
    // JUCE measures arc angles clockwise from twelve o'clock, so this runs from the left end over
    // the top to the right end.
    drawChalkArc (g, centre, r, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, colour,
                  thickness, seed);

    // The head sits on the arc's end on the arrow's side and points down, back towards the start.
    const auto side = redo ? 1.0f : -1.0f;
    const juce::Point<float> tip (centre.x + side * r, centre.y + 0.16f * s);
    const auto wing = 0.15f * s;
    drawChalkLine (g, { tip.x - wing, tip.y - wing }, tip, colour, thickness, seed + 7u);
    drawChalkLine (g, tip, { tip.x + wing, tip.y - wing }, colour, thickness, seed + 13u);
}

} // namespace kelvane::ui
