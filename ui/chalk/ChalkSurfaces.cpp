/*
 * Paints the static chalk-and-wood backdrops with a juce::Graphics: a board, a wooden bar and a
 * small speck tile. Each look is built up in layers, flat colour first, then scattered or wavy
 * detail, then a gradient over the whole area, while the tile is specks alone on transparent.
 * Positions, sizes and strengths come from hash01 fed with a seed and a loop index, so no state is
 * carried between calls.
 */
#include "ui/chalk/ChalkSurfaces.h"

#include "ui/chalk/ChalkSeeds.h"

#include <cmath>

namespace kelvane::ui
{

namespace
{
    const juce::Colour boardSurfaceColour { 0xff1c2b22u };
    const juce::Colour speckChalk { 0xfff0ede0u };

    // Needed beside isEmpty, which tests for sizes of zero or less and so lets NaN through; a NaN
    // would then reach the conversions to int below.
    bool isFinite (juce::Rectangle<float> r) noexcept
    {
        return std::isfinite (r.getX()) && std::isfinite (r.getY())
            && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
    }
} // namespace

void drawBoardSurface (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.isEmpty() || ! isFinite (area))
        return;

    g.setColour (boardSurfaceColour);
    g.fillRect (area);

    const auto w = area.getWidth();
    const auto h = area.getHeight();
    // One speck per 3200 square units, so 1280 x 800 gets 320. The limits are applied in double,
    // before the cast, because a huge area would not fit an int.
    const auto wanted = std::floor ((double) w * (double) h / 3200.0);
    const auto specks = (int) juce::jlimit (160.0, (double) maxBoardSpecks, wanted);

    for (int k = 0; k < specks; ++k)
    {
        // Each speck has its own seed, and the fixed offsets from it give x, y, size and alpha
        // separate hashes; changing any of these numbers rearranges the whole sprinkle.
        const auto s = 723512u + (juce::uint32) k * chalkSeedStep;
        const auto x = area.getX() + hash01 (s - 11u) * w;
        const auto y = area.getY() + hash01 (s) * h;
        const auto size = 0.5f + 1.4f * hash01 (s + 12u);

        g.setColour (speckChalk.withAlpha (0.04f + 0.05f * hash01 (s + 26u)));
        g.fillEllipse (x, y, size, size);
    }

    // Drawn last so it darkens the specks too. The radius is half the height: on a 1280 x 800 area
    // full strength is reached 400 from the centre and holds from there out to the sides.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000u), area.getCentre(),
                                             juce::Colours::black.withAlpha (0.3f),
                                             { area.getCentreX(), area.getBottom() }, true));
    g.fillRect (area);
}

void drawWoodPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::uint32 seed, juce::Colour fill,
                    juce::Colour grain)
{
    if (area.isEmpty() || ! isFinite (area))
        return;

    g.setColour (fill);
    g.fillRect (area);

    const auto w = area.getWidth();
    const auto h = area.getHeight();
    // About one line per 5 units of height: a bar 60 high gets 12, each centred in its own band,
    // the first 2.5 below the top.
    const auto lines = (int) juce::jlimit (4.0, (double) maxWoodGrainLines, std::floor ((double) h / 5.0));
    // The remainder keeps the phase between 0 and 16, since a large seed turned straight into a
    // float would lose the fine steps the sine needs.
    const auto phase0 = (float) (seed % 17u);

    for (int i = 0; i < lines; ++i)
    {
        const auto ui = (juce::uint32) i;
        // Different multipliers let thickness, alpha and amplitude vary independently from one
        // line to the next.
        const auto sA = seed + 389u * ui;
        const auto sB = seed + 977u * ui;
        const auto sC = seed + 131u * ui;
        const auto amplitude = 1.0f + 2.0f * hash01 (sC);
        const auto y0 = area.getY() + ((float) i + 0.5f) * h / (float) lines;

        juce::Path p;
        for (int j = 0; j <= 10; ++j)
        {
            const auto f = (float) j / 10.0f;
            // Over the width f * 6.3 runs through about one full wave, drawn as ten straight
            // pieces; 0.9 per line shifts neighbours against each other.
            const juce::Point<float> point (area.getX() + f * w,
                                            y0 + amplitude * std::sin (f * 6.3f + 0.9f * (float) i + phase0));
            if (j == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }

        g.setColour (grain.withAlpha (0.16f + 0.14f * hash01 (sB)));
        g.strokePath (p, juce::PathStrokeType (0.7f + 1.2f * hash01 (sA), juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.05f), area.getTopLeft(),
                                             juce::Colours::black.withAlpha (0.18f), area.getBottomLeft(), false));
    g.fillRect (area);
}

juce::Image makeDustTile()
{
    // Cleared on creation, as the specks are blended over whatever the pixels hold.
    juce::Image tile (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (tile);

    for (int k = 0; k < 90; ++k)
    {
        const auto s = 53346u + (juce::uint32) k * chalkSeedStep;
        const auto x = 64.0f * hash01 (s - 11u);
        const auto y = 64.0f * hash01 (s);
        const auto size = 0.6f + 1.8f * hash01 (s + 12u);

        g.setColour (speckChalk.withAlpha (0.06f + 0.24f * hash01 (s + 26u)));
        g.fillEllipse (x, y, size, size);
    }

    return tile;
}

} // namespace kelvane::ui
