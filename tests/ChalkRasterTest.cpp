// The chalk raster against the software renderer it stands in for: every piece, at every scale
// and place between pixels, in both image formats and up to the clip's edges, must give the very
// pixels a Graphics gives the same line.

#include "ChalkTestSupport.h"

#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkRaster.h"
#include "ui/chalk/ChalkStrokes.h"

#include <gtest/gtest.h>

namespace
{
using kelvane::test::sameImages;
using kelvane::ui::ChalkRaster;

// One way of setting up the target: its pixel format, the placement of the drawing and the clip.
// Both comparing tests render a scene twice, into separate images that start out alike, and then
// compare the pixels.
struct Scene
{
    const char* what;
    juce::Image::PixelFormat format;
    juce::AffineTransform transform;
    // In image pixels and not in the units of the drawing, because it is applied before the
    // transform is added.
    juce::Rectangle<int> clip;
};

const Scene scenes[] = {
    { "RGB, unscaled", juce::Image::RGB, {}, { 0, 0, 160, 120 } },
    { "ARGB, unscaled", juce::Image::ARGB, {}, { 0, 0, 160, 120 } },
    { "RGB, whole-pixel offset", juce::Image::RGB, juce::AffineTransform::translation (-7.0f, 13.0f), { 0, 0, 160, 120 } },
    { "ARGB, scale 1.25 and a fraction", juce::Image::ARGB, juce::AffineTransform::scale (1.25f).translated (0.4f, 0.55f), { 0, 0, 160, 120 } },
    { "RGB, scale 1.5", juce::Image::RGB, juce::AffineTransform::scale (1.5f), { 0, 0, 160, 120 } },
    { "RGB, scale 0.8", juce::Image::RGB, juce::AffineTransform::scale (0.8f).translated (0.25f, 0.0f), { 0, 0, 160, 120 } },
    { "ARGB, clipped inside", juce::Image::ARGB, juce::AffineTransform::scale (1.1f), { 23, 17, 71, 58 } },
};

juce::Image blankLike (const Scene& scene)
{
    juce::Image image (scene.format, 160, 120, true);
    // An RGB image has no alpha, so it gets an opaque ground that is not black for the pieces to
    // blend with. An ARGB image stays transparent, which lets the comparison cover the alpha that
    // is written as well.
    if (scene.format == juce::Image::RGB)
        juce::Graphics (image).fillAll (juce::Colour (0xff203428u));
    return image;
}

// What drawShortLine hands the renderer.
void throughGraphics (juce::Image& image, const Scene& scene, juce::Line<float> line, float thickness, juce::Colour colour)
{
    juce::Graphics g (image);
    // The clip has to be set while the context has no transform yet. After addTransform the same
    // rectangle would be scaled and shifted with the drawing, and would no longer be the clip that
    // the raster is given.
    g.reduceClipRegion (scene.clip);
    g.addTransform (scene.transform);
    juce::Path p;
    p.addLineSegment (line, thickness);
    g.setColour (colour);
    g.getInternalContext().fillPath (p, {});
}

TEST (ChalkRaster, EveryPieceMatchesTheSoftwareRenderer)
{
    juce::Random random (77);
    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.what);
        // Both images gather all 400 pieces, so a piece can also blend over earlier ones and not
        // just over the plain ground.
        auto expected = blankLike (scene), actual = blankLike (scene);
        int drawnThroughTheRaster = 0;
        for (int i = 0; i < 400; ++i)
        {
            // Short pieces anywhere, some reaching past the image and the clip; every angle.
            const juce::Point<float> a (random.nextFloat() * 170.0f - 5.0f, random.nextFloat() * 130.0f - 5.0f);
            const float angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
            // Every seventeenth piece is shorter than 0.2, hardly more than a dot. The others
            // measure from 0.5 up to 6.5.
            const float length = i % 17 == 0 ? random.nextFloat() * 0.2f : 0.5f + random.nextFloat() * 6.0f;
            const juce::Point<float> b = a + juce::Point<float> (std::cos (angle), std::sin (angle)) * length;
            const float thickness = i % 5 == 0 ? 2.2f : 0.8f + random.nextFloat() * 1.2f;
            const auto colour = juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                              (juce::uint8) random.nextInt (256), (juce::uint8) (i % 9 == 0 ? 255 : 60 + random.nextInt (196)));
            throughGraphics (expected, scene, { a, b }, thickness, colour);
            ChalkRaster raster (actual, scene.clip, scene.transform);
            // A refused piece goes through a Graphics into the same image, so both images hold the
            // same pieces in the same order.
            if (raster.fillLine ({ a, b }, thickness, colour))
                ++drawnThroughTheRaster;
            else
                throughGraphics (actual, scene, { a, b }, thickness, colour);
        }
        // The fallback alone would make the images equal, so the comparison below means something
        // only if the raster took nearly all pieces itself: at least 391 of the 400.
        EXPECT_GT (drawnThroughTheRaster, 390);
        EXPECT_TRUE (sameImages (expected, actual));
    }
}

TEST (ChalkRaster, ChalkStrokesThroughItMatchTheOnesThroughAGraphics)
{
    const auto path = kelvane::ui::makeWobblyLine ({ 4.0f, 60.0f }, { 150.0f, 30.0f }, 4242u, 1.5f, 12.0f);
    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.what);
        auto expected = blankLike (scene), actual = blankLike (scene);
        {
            juce::Graphics g (expected);
            g.reduceClipRegion (scene.clip);
            g.addTransform (scene.transform);
            kelvane::ui::drawChalkStroke (g, path, juce::Colour (0xccf0ede0u), 1.2f, 99u, true);
        }
        {
            juce::Graphics g (actual);
            g.reduceClipRegion (scene.clip);
            g.addTransform (scene.transform);
            // The raster gets its clip and transform here, and they must repeat what g was given.
            // If they differed, what is drawn through the one would not line up with what is drawn
            // through the other.
            ChalkRaster raster (actual, scene.clip, scene.transform);
            kelvane::ui::drawChalkStroke (g, raster, path, juce::Colour (0xccf0ede0u), 1.2f, 99u, true);
        }
        EXPECT_TRUE (sameImages (expected, actual));
    }
}

TEST (ChalkRaster, ShapesTooLargeForItsTablesAreLeftToTheCaller)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    ChalkRaster raster (image, image.getBounds(), {});
    // This line is 85 units tall and is refused. A refusal must leave the image untouched, since
    // the caller then draws the whole line and would otherwise blend over a part of it.
    EXPECT_FALSE (raster.fillLine ({ 10.0f, 5.0f, 12.0f, 90.0f }, 1.0f, juce::Colours::white));
    EXPECT_EQ (kelvane::test::countNonTransparentPixels (image), 0);
    // The same raster still takes a small line, 3 units by 1, after it has refused one.
    EXPECT_TRUE (raster.fillLine ({ 10.0f, 5.0f, 13.0f, 6.0f }, 1.0f, juce::Colours::white));
    EXPECT_GT (kelvane::test::countNonTransparentPixels (image), 0);
}
} // namespace
