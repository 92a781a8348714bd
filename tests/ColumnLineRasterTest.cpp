// The column line against the renderer's stroke it stands in for: spectrum-like lines at the
// scales the board is drawn at, in both image formats, stay within a few levels of a Graphics
// stroke of the same width with round joints and caps, and never touch a pixel outside the clip.

#include "ChalkTestSupport.h"

#include "ui/chalk/ColumnLineRaster.h"
#include "ui/chalk/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kelvane::ui::drawColumnLine;

// One point per column of a board `columns` wide, through a wandering level; `scale` and
// `offset` place them in image pixels as a board's grid does.
std::vector<juce::Point<float>> wanderingLine (int columns, float scale, juce::Point<float> offset, float steepness)
{
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < columns; ++i)
    {
        const float x = (float) i;
        const float y = 60.0f + 25.0f * std::sin (x * 0.09f * steepness) + 9.0f * std::sin (x * 0.53f * steepness);
        points.push_back ({ x * scale + offset.x, y * scale + offset.y });
    }
    return points;
}

juce::Image background (juce::Image::PixelFormat format, int w, int h)
{
    juce::Image image (format, w, h, true);
    juce::Graphics (image).fillAll (kelvane::ui::Palette::board);
    return image;
}

struct Difference
{
    int largest = 0, overFour = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int most = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            d.largest = std::max (d.largest, most);
            d.overFour += most > 4 ? 1 : 0;
        }
    return d;
}
} // namespace

TEST (ColumnLineRaster, StaysWithinAFewLevelsOfTheRenderersRoundStroke)
{
    struct Row { const char* what; juce::Image::PixelFormat format; float scale; juce::Point<float> offset; float steepness; };
    const Row rows[] = {
        { "RGB, scale 1, gentle", juce::Image::RGB, 1.0f, {}, 1.0f },
        { "RGB, scale 1, steeper", juce::Image::RGB, 1.0f, {}, 1.5f },
        { "RGB, scale 1.25 between pixels", juce::Image::RGB, 1.25f, { 0.4f, 0.6f }, 1.0f },
        { "ARGB, scale 1.5", juce::Image::ARGB, 1.5f, {}, 1.0f },
        { "RGB, scale 2", juce::Image::RGB, 2.0f, {}, 1.5f },
    };
    // The pre spectrum's line on the board.
    const auto colour = kelvane::ui::Palette::dim.withAlpha ((juce::uint8) 140);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int columns = 150;
        const auto points = wanderingLine (columns, row.scale, row.offset, row.steepness);
        const int w = (int) std::ceil ((float) columns * row.scale) + 4, h = (int) std::ceil (110.0f * row.scale);
        auto stroked = background (row.format, w, h), rastered = background (row.format, w, h);
        {
            juce::Path path;
            path.startNewSubPath (points.front());
            for (size_t i = 1; i < points.size(); ++i)
                path.lineTo (points[i]);
            juce::Graphics g (stroked);
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (row.scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        drawColumnLine (rastered, rastered.getBounds(), points, row.scale, colour);

        const auto d = compare (stroked, rastered);
        // Where the stroke's outline overlaps itself inside a sharp bend the renderer counts the
        // pixel twice; elsewhere the two agree to a few levels. A line half a pixel off, or of
        // another width, differs by more than four levels all along.
        EXPECT_LE (d.largest, 24);
        EXPECT_LE (d.overFour, columns / 2);
        EXPECT_FALSE (kelvane::test::sameImages (rastered, background (row.format, w, h))) << "the line was drawn";
    }
}

TEST (ColumnLineRaster, TouchesNothingOutsideTheClipAndRefusesBrokenPoints)
{
    const auto points = wanderingLine (120, 1.25f, { 0.3f, 0.2f }, 2.0f);
    const juce::Rectangle<int> clip (31, 40, 37, 35);
    auto image = background (juce::Image::RGB, 160, 140), whole = background (juce::Image::RGB, 160, 140);
    drawColumnLine (image, clip, points, 1.25f, juce::Colours::white);
    drawColumnLine (whole, whole.getBounds(), points, 1.25f, juce::Colours::white);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const bool inside = clip.contains (x, y);
            const auto expected = inside ? whole.getPixelAt (x, y) : kelvane::ui::Palette::board;
            ASSERT_EQ (image.getPixelAt (x, y), expected) << x << ", " << y;
        }

    // A point that is not finite breaks the line there; nothing is drawn from huge values.
    auto broken = points;
    broken[60].y = std::numeric_limits<float>::quiet_NaN();
    broken[61].y = 1.0e30f;
    auto image2 = background (juce::Image::ARGB, 160, 140);
    drawColumnLine (image2, image2.getBounds(), broken, 1.25f, juce::Colours::white);
    drawColumnLine (image2, image2.getBounds(), {}, 1.25f, juce::Colours::white);
    EXPECT_EQ (image2.getPixelAt (10, 139), kelvane::ui::Palette::board);
}
