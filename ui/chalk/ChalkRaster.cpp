/*
 * Computes the coverage of a thin quadrilateral on the stack and blends it straight into the
 * image. fillLine turns a line into four corners, addEdge records their edges as signed points per
 * pixel row, sanitise turns those into coverage levels, and iterate walks the levels and hands
 * pixels and runs to SolidFill. Positions are in 1/256 pixel, with x measured from the image's
 * left edge and y from the clip's top. Pixels are touched only after the whole table has been
 * built, so a false result leaves the image as it was and the caller can draw the piece another
 * way.
 */
#include "ui/chalk/ChalkRaster.h"

#include <algorithm>
#include <cmath>

namespace kelvane::ui
{
namespace
{
// The renderer's fixed-point scale: 256 steps to a pixel, levels from 0 to 255.
constexpr int scale = 256;
// Includes the spare row fillLine adds above and below a shape. Together with maxItems it fixes
// the table at about 12 KB of stack.
constexpr int maxRows = 24;
// Shallow edges use this up: one moving 15 pixels sideways per row adds 16 points to each full row
// it crosses.
constexpr int maxItems = 64;

// While edges are added, level is a signed height within the row, up to 256 either way. After
// sanitise it is the coverage, 0 to 255, from this x to the next item's x.
struct Item
{
    int x, level;
};

// One shape's edge table, rows counted from `firstRow` (relative to the clip's top).
struct Table
{
    int firstRow = 0, rows = 0;
    int count[maxRows] {};
    // Left uninitialised to avoid clearing it for every piece; only the first count[row] entries
    // of a row may be read.
    Item items[maxRows][maxItems];
};

// One edge, as juce::EdgeTable's constructor adds it: stepped down the rows in at most one row
// at a time (finer for shallow edges), each step an edge point at the x of its middle.
bool addEdge (Table& table, float x1, float y1, float x2, float y2, juce::Rectangle<int> clip) noexcept
{
    const int leftLimit = scale * clip.getX(), topLimit = scale * clip.getY();
    const int rightLimit = scale * clip.getRight(), heightLimit = scale * clip.getHeight();
    int iy1 = juce::roundToInt (y1 * 256.0f);
    int iy2 = juce::roundToInt (y2 * 256.0f);
    // A horizontal edge spans no height, so it adds no coverage.
    if (iy1 == iy2)
        return true;
    iy1 -= topLimit;
    iy2 -= topLimit;
    // Taken before the swap, because startX belongs to the first end point and the interpolation
    // below must start from that same point.
    const int startY = iy1;
    int direction = -1;
    // Edges going up count positive and edges going down negative, so the two sides of the shape
    // cancel out to the right of it.
    if (iy1 > iy2)
    {
        std::swap (iy1, iy2);
        direction = 1;
    }
    iy1 = juce::jmax (iy1, 0);
    iy2 = juce::jmin (iy2, heightLimit);
    if (iy1 >= iy2)
        return true;

    const double startX = 256.0f * x1;
    const double multiplier = (x2 - x1) / (y2 - y1);
    // An edge moving 3 pixels sideways per row gets steps of 256 / 4 = 64, four points per row, so
    // its slope is spread over the pixels it crosses.
    const int stepSize = juce::jlimit (1, 256, 256 / (1 + (int) std::abs (multiplier)));
    do
    {
        // Stopping at the row boundary keeps each point within one row, so the steps of an edge
        // crossing a whole row add up to 256.
        const int step = juce::jmin (stepSize, iy2 - iy1, 256 - (iy1 & 255));
        // With x1 = 10, a slope of 3 and a first step of 64, the point lands at 2560 + 3 * 32 =
        // 2656, which is 10.375 pixels.
        int x = juce::roundToInt (startX + multiplier * ((iy1 + (step >> 1)) - startY));
        // Points beside the clip are moved to its border, not dropped, because the windings must
        // still cancel. The right limit is one less so that the last pixel index stays inside the
        // clip.
        x = x < leftLimit ? leftLimit : (x >= rightLimit ? rightLimit - 1 : x);
        const int row = iy1 / scale - table.firstRow;
        if (row < 0 || row >= table.rows || table.count[row] >= maxItems)
            return false;
        table.items[row][table.count[row]++] = { x, direction * step };
        iy1 += step;
    }
    while (iy1 < iy2);
    return true;
}

// juce::EdgeTable::sanitiseLevels with non-zero winding: sorted, equal x merged, windings turned
// into levels (any winding is full), the last level 0.
void sanitise (Table& table) noexcept
{
    for (int r = 0; r < table.rows; ++r)
    {
        const int n = table.count[r];
        if (n <= 0)
            continue;
        auto* items = table.items[r];
        // The running sum below is the winding at each x only if the points come in order from
        // left to right.
        std::sort (items, items + n, [] (const Item& a, const Item& b) { return a.x < b.x; });
        int out = 0, level = 0;
        for (int i = 0; i < n;)
        {
            const int x = items[i].x;
            level += items[i++].level;
            while (i < n && items[i].x == x)
                level += items[i++].level;
            // The absolute value makes the corner order irrelevant. A row crossed over its full
            // height sums to 256 and becomes 255, while one crossed over half its height stays at
            // 128.
            const int corrected = std::abs (level);
            items[out++] = { x, corrected / scale != 0 ? 255 : corrected };
        }
        // Coverage must end at the last point, whatever sum is left there.
        items[out - 1].level = 0;
        table.count[r] = out;
    }
}

// EdgeTableFillers::SolidColour without replacing: what a solid fill does to each pixel.
template <typename PixelType>
struct SolidFill
{
    // Held by reference, so the bitmap data must outlive the fill. setRow has to come before any
    // pixel call, since line starts out null.
    const juce::Image::BitmapData& data;
    juce::PixelARGB colour;
    PixelType* line = nullptr;

    PixelType* pixel (int x) const noexcept { return juce::addBytesToPointer (line, x * data.pixelStride); }
    void setRow (int y) noexcept { line = (PixelType*) data.getLinePointer (y); }
    void partial (int x, int level) const noexcept { pixel (x)->blend (colour, (juce::uint32) level); }
    void full (int x) const noexcept { pixel (x)->blend (colour); }
    void run (int x, int width, int level) const noexcept
    {
        // The colour is scaled by the level once for the whole run; if the result is still opaque,
        // pixels are overwritten without blending.
        auto c = colour;
        c.multiplyAlpha (level);
        auto* p = pixel (x);
        for (int i = 0; i < width; ++i, p = juce::addBytesToPointer (p, data.pixelStride))
        {
            if (c.getAlpha() >= 0xff)
                p->set (c);
            else
                p->blend (c);
        }
    }
};

// juce::EdgeTable::iterate: runs of equal coverage filled at once, partly covered end pixels on
// their own.
template <typename Fill>
void iterate (const Table& table, juce::Rectangle<int> clip, Fill& fill) noexcept
{
    for (int r = 0; r < table.rows; ++r)
    {
        int numPoints = table.count[r];
        // A run needs two points, so a row with fewer draws nothing. From here on numPoints is the
        // number of runs.
        if (--numPoints <= 0)
            continue;
        const auto* items = table.items[r];
        int x = items[0].x;
        int levelAccumulator = 0;
        fill.setRow (clip.getY() + table.firstRow + r);
        for (int i = 0; i < numPoints; ++i)
        {
            const int level = items[i].level;
            const int endX = items[i + 1].x;
            const int endOfRun = endX / scale;
            // Several runs can end inside one pixel; their width times level is summed so that the
            // pixel is blended once with its total coverage.
            if (endOfRun == x / scale)
            {
                levelAccumulator += (endX - x) * level;
            }
            else
            {
                // Example: a run from 2624 (10.25) to 3136 (12.25) at level 255 gives pixel 10 a
                // coverage of 192 * 255 / 256 = 191, fills pixel 11 as a run, and carries 64 * 255
                // over to pixel 12, which ends at 63.
                levelAccumulator += (0x100 - (x & 0xff)) * level;
                levelAccumulator /= scale;
                x /= scale;
                if (levelAccumulator > 0)
                {
                    if (levelAccumulator >= 255)
                        fill.full (x);
                    else
                        fill.partial (x, levelAccumulator);
                }
                if (level > 0)
                {
                    const int numPix = endOfRun - ++x;
                    if (numPix > 0)
                        fill.run (x, numPix, level);
                }
                levelAccumulator = (endX & 0xff) * level;
            }
            x = endX;
        }
        // The pixel holding the last point has no later run to complete it, so it is written here.
        levelAccumulator /= scale;
        if (levelAccumulator > 0)
        {
            x /= scale;
            if (levelAccumulator >= 255)
                fill.full (x);
            else
                fill.partial (x, levelAccumulator);
        }
    }
}
} // namespace

// The pixel writes do no bounds check of their own; cutting the area to the image is what keeps
// them inside it. The bitmap is opened for reading too, because blending needs the existing
// pixels.
ChalkRaster::ChalkRaster (juce::Image& target, juce::Rectangle<int> area, const juce::AffineTransform& t)
    : pixels (target, juce::Image::BitmapData::readWrite),
      clip (area.getIntersection (target.getBounds())),
      transform (t),
      identity (t.isIdentity())
{
    jassert (target.getFormat() == juce::Image::RGB || target.getFormat() == juce::Image::ARGB);
}

bool ChalkRaster::fillLine (juce::Line<float> line, float thickness, juce::Colour colour)
{
    // The corners Path::addLineSegment gives the line, in the order it adds them.
    const auto reversed = line.reversed();
    const float half = thickness * 0.5f;
    juce::Point<float> corners[4] = { line.getPointAlongLine (0.0f, half), line.getPointAlongLine (0.0f, -half),
                                      reversed.getPointAlongLine (0.0f, half), reversed.getPointAlongLine (0.0f, -half) };

    // The renderer skips a shape whose bounds (taken before the transform, the rectangle then
    // transformed) miss the clip.
    juce::Rectangle<float> bounds;
    {
        float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
        for (const auto& c : corners)
        {
            x0 = juce::jmin (x0, c.x);
            y0 = juce::jmin (y0, c.y);
            x1 = juce::jmax (x1, c.x);
            y1 = juce::jmax (y1, c.y);
        }
        bounds = juce::Rectangle<float> (x0, y0, x1 - x0, y1 - y0);
    }
    // True here means there is nothing to draw, so the caller does not fall back.
    if (clip.isEmpty() || ! bounds.transformedBy (transform).getSmallestIntegerContainer().intersects (clip))
        return true;

    if (! identity)
        for (auto& c : corners)
            transform.transformPoint (c.x, c.y);

    float top = corners[0].y, bottom = top;
    for (const auto& c : corners)
    {
        top = juce::jmin (top, c.y);
        bottom = juce::jmax (bottom, c.y);
    }
    // The limit keeps the conversion to 1/256 pixels within an int: 1.0e6 * 256 is 2.56e8.
    if (! (std::isfinite (top) && std::isfinite (bottom) && std::abs (top) < 1.0e6f && std::abs (bottom) < 1.0e6f))
        return false;
    const int topLimit = scale * clip.getY();
    // One spare row on each side absorbs rounding. With the clip's top at 0, a shape from 10.3 to
    // 13.8 gets rows 9 to 14.
    const int firstRow = juce::jmax (0, (juce::roundToInt (top * 256.0f) - topLimit) / scale - 1);
    const int lastRow = juce::jmin (clip.getHeight() - 1, (juce::roundToInt (bottom * 256.0f) - topLimit) / scale + 1);
    if (lastRow < firstRow)
        return true;
    if (lastRow - firstRow + 1 > maxRows)
        return false;

    Table table;
    table.firstRow = firstRow;
    table.rows = lastRow - firstRow + 1;
    // The modulo joins the last corner to the first; an open outline would leave the windings
    // unbalanced.
    for (int i = 0; i < 4; ++i)
    {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        if (! addEdge (table, a.x, a.y, b.x, b.y, clip))
            return false;
    }
    sanitise (table);

    const auto argb = colour.getPixelARGB();
    // The pixel type is chosen once per shape, so the inner loops need no format test.
    if (pixels.pixelFormat == juce::Image::RGB)
    {
        SolidFill<juce::PixelRGB> fill { pixels, argb };
        iterate (table, clip, fill);
    }
    else
    {
        SolidFill<juce::PixelARGB> fill { pixels, argb };
        iterate (table, clip, fill);
    }
    return true;
}
} // namespace kelvane::ui
