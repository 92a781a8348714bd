/*
 * Checks the chalk marks, the board and wood surfaces, the dust tile and the kept wood panel. Most
 * tests record the fills of one drawing call and compare their number, order, alpha and bounds
 * with values worked out from the input. Surfaces are layered, with a ground first, then specks or
 * grain lines, then a shade, which is why their counts are two above the number of details. Where
 * the finished look or its repeatability matters, the drawing is rendered and compared pixel by
 * pixel. The last test follows one panel object through several draws to see when it reuses its
 * image.
 */
#include "ChalkTestSupport.h"

#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkSurfaces.h"
#include "ui/chalk/WoodPanelImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using namespace kelvane::ui;
using kelvane::test::chalk;
using kelvane::test::recordFills;
using kelvane::test::renderImage;
using kelvane::test::sameImages;

TEST (ChalkMarks, DustCountFollowsTheClampedIntensityAndAlphaTheRawOne)
{
    // The call asks for 40 dots. Intensities 0 and 0.1 give 6 and not 0 and 4, because the count
    // has a lower limit, and 2.0 gives no more than 1.0 does. At intensity 0 the 6 dots are still
    // filled, with an alpha of 0.
    const struct { float intensity; size_t dots; } table[] = {
        { 0.0f, 6 }, { 0.1f, 6 }, { 0.5f, 20 }, { 1.0f, 40 }, { 2.0f, 40 },
    };

    for (const auto& row : table)
    {
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            drawChalkDust (g, { 100, 100 }, 30, 40, chalk, 77u, row.intensity);
        });

        ASSERT_EQ (fills.size(), row.dots) << "intensity " << row.intensity;

        for (size_t k = 0; k < fills.size(); ++k)
        {
            // Each dot has its own seed, a fixed step after that of the dot before, so the
            // expected alpha can be worked out for each one alone. Before the intensity is applied
            // it lies between 0.1 and 0.45, so even an intensity of 2 stays within 0.9.
            const auto s = 77u + (juce::uint32) k * chalkSeedStep;
            const auto expectedAlpha = chalk.withAlpha ((0.1f + 0.35f * hash01 (s + 31u)) * row.intensity).getAlpha();
            EXPECT_EQ (fills[k].colour().getAlpha(), expectedAlpha) << "intensity " << row.intensity << " dot " << k;

            // Every dot lies within the radius (plus its own size).
            EXPECT_LE (fills[k].bounds.getCentre().getDistanceFrom ({ 100, 100 }), 30.0f + 0.01f);
        }
    }

    // Doubled intensity doubles each dot's alpha (to within a byte's rounding).
    const auto once = recordFills ([] (juce::Graphics& g) { drawChalkDust (g, { 50, 50 }, 20, 10, chalk, 5u, 1.0f); });
    // The seed is the same and the count is already at its limit, so dot k is the same dot in both
    // lists.
    const auto twice = recordFills ([] (juce::Graphics& g) { drawChalkDust (g, { 50, 50 }, 20, 10, chalk, 5u, 2.0f); });
    ASSERT_EQ (once.size(), twice.size());
    for (size_t k = 0; k < once.size(); ++k)
        EXPECT_NEAR ((int) twice[k].colour().getAlpha(), 2 * (int) once[k].colour().getAlpha(), 1) << "dot " << k;
}

TEST (ChalkMarks, GlowDotFadesFromThirtyPercentToNothingAtItsRadius)
{
    const auto fills = recordFills ([] (juce::Graphics& g) { drawGlowDot (g, { 50, 60 }, 20, chalk, 1.0f); });
    ASSERT_EQ (fills.size(), 1u);
    // This has to stop the test when it fails, since the gradient is dereferenced next and exists
    // only for a gradient fill.
    ASSERT_TRUE (fills[0].fill.isGradient());

    const auto& gradient = *fills[0].fill.gradient;
    EXPECT_TRUE (gradient.isRadial);
    EXPECT_EQ (gradient.getColourAtPosition (0.0).getAlpha(), 76); // 0.3 of 255, tie to even
    EXPECT_EQ (gradient.getColourAtPosition (1.0).getAlpha(), 0);
    // The distance between the two points of a radial gradient is its radius, so the fade ends
    // exactly at the edge of the filled box. That box reaches 20 units from (50, 60) to each side.
    EXPECT_FLOAT_EQ (gradient.point1.getDistanceFrom (gradient.point2), 20.0f);
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (30, 40, 40, 40));

    EXPECT_TRUE (recordFills ([] (juce::Graphics& g) { drawGlowDot (g, { 50, 60 }, 0, chalk, 1.0f); }).empty());
}

TEST (ChalkMarks, ChipHasItsBodyAndAThirdHighDarkStrip)
{
    const auto fills = recordFills ([] (juce::Graphics& g) { drawChip (g, { 10, 20, 60, 30 }, juce::Colour (0xffe8d888u)); });
    ASSERT_EQ (fills.size(), 2u);
    EXPECT_EQ (fills[0].colour(), juce::Colour (0xffe8d888u));
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (10, 20, 60, 30));
    EXPECT_EQ (fills[1].colour().getARGB(), 0x24000000u); // black at 0.14
    // The strip is 0.34 of the height, 10.2 units, and is measured up from the bottom edge at 50,
    // so it starts at 39.8.
    EXPECT_NEAR (fills[1].bounds.getY(), 50.0f - 0.34f * 30.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (fills[1].bounds.getBottom(), 50.0f);
}

TEST (ChalkMarks, StickTipTouchesTheGivenPoint)
{
    const struct { float angle; } table[] = { { 0.0f }, { 0.6f }, { -1.2f }, { 3.0f } };

    for (const auto& row : table)
    {
        const juce::Point<float> tip (100, 100);
        const auto image = renderImage ([&] (juce::Graphics& g) { drawChalkStick (g, tip, chalk, row.angle); });

        // Along the stick's axis: chalk just behind the tip and 44 units on, nothing beyond the tip.
        const juce::Point<float> axis (-std::sin (row.angle), std::cos (row.angle));
        const auto behindTip = tip + axis * 3.0f;
        EXPECT_GT (image.getPixelAt ((int) behindTip.x, (int) behindTip.y).getAlpha(), 0) << "angle " << row.angle;
        const auto farEnd = tip + axis * 44.0f;
        EXPECT_GT (image.getPixelAt ((int) farEnd.x, (int) farEnd.y).getAlpha(), 0) << "angle " << row.angle;
        // 6 units leave room for the soft edge of the tip, which may spill a little past the point
        // itself.
        const auto beyond = tip - axis * 6.0f;
        EXPECT_EQ (image.getPixelAt ((int) beyond.x, (int) beyond.y).getAlpha(), 0) << "angle " << row.angle;
    }
}

TEST (ChalkSurfaces, BoardSurfaceSpeckCount)
{
    // One speck per 3200 square units, but at least 160. So 800 by 640 gives exactly 160, 1200 by
    // 680 gives 255, and 100 by 100 would give 3 and is raised to 160.
    const struct { float w, h; size_t specks; } table[] = {
        { 100, 100, 160 }, { 800, 640, 160 }, { 1200, 680, 255 }, { 1600, 1600, 800 },
    };

    for (const auto& row : table)
    {
        // The fills are counted and not looked at, so a tiny context is enough even for a large
        // board.
        const auto fills = recordFills ([&] (juce::Graphics& g) { drawBoardSurface (g, { 0, 0, row.w, row.h }); }, 16, 16);
        ASSERT_EQ (fills.size(), row.specks + 2) << row.w << " x " << row.h; // fill, specks, vignette
        EXPECT_EQ (fills.front().colour().getARGB(), 0xff1c2b22u);
        ASSERT_TRUE (fills.back().fill.isGradient());
        EXPECT_EQ (fills.back().fill.gradient->getColourAtPosition (1.0).getARGB(), 0x4c000000u); // black at 0.3
    }
}

TEST (ChalkSurfaces, WoodPanelHasOneGrainLinePerFiveUnitsAndAtLeastFour)
{
    // The height is divided by 5 and rounded down: 44 gives 8.8 and so 8 lines, while 10 would
    // give 2 and is raised to 4.
    const struct { float h; size_t lines; } table[] = { { 10, 4 }, { 20, 4 }, { 44, 8 }, { 60, 12 } };

    for (const auto& row : table)
    {
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            drawWoodPanel (g, { 0, 0, 300, row.h }, 12u, juce::Colour (0xff3a2614u), juce::Colours::black);
        });
        ASSERT_EQ (fills.size(), row.lines + 2) << "height " << row.h; // fill, grain lines, shade
        // Skips the ground at the front and the shade at the back, which have alphas of their own.
        for (size_t i = 1; i + 1 < fills.size(); ++i)
        {
            const auto alpha = fills[i].colour().getAlpha();
            EXPECT_GE (alpha, 41) << "line " << i; // 0.16 to 0.30
            EXPECT_LE (alpha, 77) << "line " << i;
        }
    }
}

TEST (ChalkSurfaces, DustTileIsTheSameEveryTime)
{
    const auto a = makeDustTile();
    const auto b = makeDustTile();
    EXPECT_EQ (a.getWidth(), 64);
    EXPECT_EQ (a.getHeight(), 64);
    EXPECT_TRUE (a.hasAlphaChannel());
    EXPECT_TRUE (sameImages (a, b));
    // The tile must be neither blank nor crowded: more than 90 of its 4096 pixels carry dust, but
    // fewer than 1024.
    EXPECT_GT (kelvane::test::countNonTransparentPixels (a), 90);
    EXPECT_LT (kelvane::test::countNonTransparentPixels (a), 64 * 64 / 4);
}

TEST (ChalkSurfaces, SameSeedDrawsIdenticalPixelsAndAnotherSeedDiffers)
{
    struct Row
    {
        const char* name;
        std::function<void (juce::Graphics&, juce::uint32)> draw;
    };

    const Row table[] = {
        { "dust", [] (juce::Graphics& g, juce::uint32 s) { drawChalkDust (g, { 100, 100 }, 80, 200, chalk, s, 1.0f); } },
        { "wood", [] (juce::Graphics& g, juce::uint32 s) {
              drawWoodPanel (g, { 0, 0, 200, 200 }, s, juce::Colour (0xff3a2614u), juce::Colours::black); } },
    };

    for (const auto& row : table)
    {
        // The visible result is compared here, so a change anywhere in the dots or the grain
        // counts, not just in their number.
        const auto first = renderImage ([&] (juce::Graphics& g) { row.draw (g, 31u); });
        EXPECT_TRUE (sameImages (first, renderImage ([&] (juce::Graphics& g) { row.draw (g, 31u); }))) << row.name;
        EXPECT_FALSE (sameImages (first, renderImage ([&] (juce::Graphics& g) { row.draw (g, 32u); }))) << row.name;
    }
}

// Input that would ask for unbounded work is capped; non-finite areas draw nothing.
TEST (ChalkSurfaces, HostileInputTerminatesWithBoundedWork)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The largest int is cut to the cap, and a negative count draws nothing, although small
    // positive intensities are raised to a minimum. A NaN intensity also draws nothing, as it
    // would give neither a count nor an alpha.
    EXPECT_EQ (recordFills ([] (juce::Graphics& g) { drawChalkDust (g, { 8, 8 }, 5, std::numeric_limits<int>::max(), chalk, 1u, 1.0f); }, 16, 16).size(),
               (size_t) maxChalkDustDots);
    EXPECT_TRUE (recordFills ([] (juce::Graphics& g) { drawChalkDust (g, { 8, 8 }, 5, -10, chalk, 1u, 1.0f); }, 16, 16).empty());
    EXPECT_TRUE (recordFills ([&] (juce::Graphics& g) { drawChalkDust (g, { 8, 8 }, 5, 10, chalk, 1u, nan); }, 16, 16).empty());

    // At one speck per 3200 square units this board would ask for about 31 thousand million, more
    // than a 32-bit int holds, so the cap has to work before the count becomes one.
    EXPECT_EQ (recordFills ([] (juce::Graphics& g) { drawBoardSurface (g, { 0, 0, 1.0e7f, 1.0e7f }); }, 16, 16).size(),
               (size_t) maxBoardSpecks + 2);
    EXPECT_TRUE (recordFills ([&] (juce::Graphics& g) { drawBoardSurface (g, { 0, 0, nan, 100 }); }, 16, 16).empty());

    // At one line per 5 units this height would ask for 20 million grain lines.
    EXPECT_EQ (recordFills ([] (juce::Graphics& g) {
                   drawWoodPanel (g, { 0, 0, 100, 1.0e8f }, 1u, juce::Colours::brown, juce::Colours::black); }, 16, 16).size(),
               (size_t) maxWoodGrainLines + 2);
}

//==============================================================================
// The kept panel shows what drawWoodPanel draws, whatever colour the context held before, and is
// drawn anew only for a new size or window scale.
TEST (WoodPanelImage, DrawsThePanelAndKeepsItPerSizeAndScale)
{
    const struct { int width, height; float scale; } table[] = { { 300, 44, 1.0f }, { 300, 64, 2.0f }, { 120, 30, 1.0f } };
    const juce::Colour fill (0xff5a3c22u), grain (0xff3a2614u);

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.height);
        // The size in pixels of the target, so 300 by 64 at scale 2 becomes 600 by 128.
        const int pw = juce::roundToInt ((float) row.width * row.scale), ph = juce::roundToInt ((float) row.height * row.scale);
        WoodPanelImage kept (30631u, fill, grain);
        const auto viaImage = renderImage ([&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (row.scale));
            // A Graphics draws images with the opacity of its current colour. If the panel did not
            // set its own, it would come out at a fifth of its strength here.
            g.setColour (juce::Colours::red.withAlpha (0.2f));
            kept.draw (g, row.width, row.height);
        }, pw, ph);
        const auto direct = renderImage ([&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (row.scale));
            drawWoodPanel (g, { 0.0f, 0.0f, (float) row.width, (float) row.height }, 30631u, fill, grain);
        }, pw, ph);
        EXPECT_TRUE (sameImages (viaImage, direct));
        // The kept image has the pixel size and not the unscaled one, so it can be copied one to
        // one at the scale it was made for.
        EXPECT_EQ (kept.getImage().getBounds(), juce::Rectangle<int> (0, 0, pw, ph));
        EXPECT_EQ (kept.getScale(), row.scale);

        // Same size and scale again: the kept pixels are used, not drawn anew.
        const auto* pixels = kept.getImage().getPixelData();
        renderImage ([&] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (row.scale)); kept.draw (g, row.width, row.height); }, pw, ph);
        // The same address means the same block of pixels. Equal pixels alone would not show this,
        // since a panel drawn anew from the same seed looks alike.
        EXPECT_EQ (kept.getImage().getPixelData(), pixels);

        // Another size: drawn anew at it.
        renderImage ([&] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (row.scale)); kept.draw (g, row.width + 10, row.height); }, pw + 20, ph);
        // The extra 10 units count at the window scale: 310 at scale 2 gives 620 pixels. The
        // target is widened by 20 pixels to hold them.
        EXPECT_EQ (kept.getImage().getWidth(), juce::roundToInt ((float) (row.width + 10) * row.scale));
    }

    // Nothing to draw for an empty panel, and nothing kept.
    WoodPanelImage empty (1u, fill, grain);
    // Width 0 with a height of 30 already counts as empty, so one side of zero is enough. No image
    // is made for it either, which would have no valid size.
    EXPECT_EQ (kelvane::test::countNonTransparentPixels (renderImage ([&] (juce::Graphics& g) { empty.draw (g, 0, 30); }, 20, 20)), 0);
    EXPECT_TRUE (empty.getImage().isNull());
}

} // namespace
