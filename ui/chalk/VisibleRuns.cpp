/*
 * Scans a picture once for non-zero pixels, keeps them as column runs per row, and later blends
 * just those runs onto a target. The constructor fills one flat run list, an index of where each
 * row starts in it, and the bounding rectangle. blendOnto clips the request, works out the blend
 * levels and passes blendRows a rectangle that lies inside both images. The runs describe the
 * pixels as they were at construction, so a picture changed afterwards needs a new object.
 */
#include "ui/chalk/VisibleRuns.h"

#include <algorithm>

namespace kelvane::ui
{
namespace
{
// Clear pixels shorter than this between two visible ones stay inside one run.
constexpr int joinedGap = 8;
} // namespace

// The area must already be clipped to both images, as neither the row index nor the pixel pointers
// are checked here. It is in target pixels while runs are in picture pixels; subtracting origin
// converts.
template <typename DestPixel>
void VisibleRuns::blendRows (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src,
                             juce::Rectangle<int> area, juce::Point<int> origin, Opacity opacity) const noexcept
{
    const int left = area.getX() - origin.x, right = area.getRight() - origin.x;
    const int firstColumn = opacity.firstColumn - origin.x;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const int sy = y - origin.y;
        const auto* run = runs.data() + rowStarts[(size_t) sy];
        const auto* end = runs.data() + rowStarts[(size_t) sy + 1];
        // Runs of a row are disjoint and ascending, so a binary search finds the first one that
        // ends beyond the left edge.
        run = std::lower_bound (run, end, left, [] (const Run& r, int x) { return r.end <= x; });
        for (; run != end && run->start < right; ++run)
        {
            int x0 = std::max (run->start, left);
            const int x1 = std::min (run->end, right);
            auto* d = reinterpret_cast<DestPixel*> (dest.getPixelPointer (x0 + origin.x, y));
            const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (x0, sy));
            // True only for a run that covers the copied rectangle's first column; x0 can never be
            // less than it.
            if (x0 == firstColumn)
            {
                (d++)->blend (*(s++), opacity.first);
                ++x0;
            }
            if (opacity.rest < 0xfe)
                for (int n = x1 - x0; --n >= 0; ++d, ++s)
                    d->blend (*s, opacity.rest);
            else
                for (int n = x1 - x0; --n >= 0; ++d, ++s)
                    d->blend (*s);
        }
    }
}

VisibleRuns::VisibleRuns (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getFormat() != juce::Image::ARGB)
        return;
    width = picture.getWidth();
    height = picture.getHeight();
    rowStarts.reserve ((size_t) height + 1);
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    jassert (data.pixelStride == (int) sizeof (juce::PixelARGB));
    int x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int y = 0; y < height; ++y)
    {
        rowStarts.push_back ((int) runs.size());
        const auto* row = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
        int x = 0;
        while (x < width)
        {
            while (x < width && row[x] == 0)
                ++x;
            if (x == width)
                break;
            const int start = x;
            int lastVisible = x;
            // Visible pixels at columns 3 and 11 have seven clear ones between them and share a
            // run; at 3 and 12 the scan stops at 11 and a second run begins.
            while (x < width && (row[x] != 0 || x - lastVisible < joinedGap))
            {
                if (row[x] != 0)
                    lastVisible = x;
                ++x;
            }
            runs.push_back ({ start, lastVisible + 1 });
            x = lastVisible + 1;
            x0 = std::min (x0, start);
            x1 = std::max (x1, lastVisible + 1);
            y0 = std::min (y0, y);
            y1 = y + 1;
        }
    }
    // The closing entry gives the last row an end, so rowStarts[sy + 1] exists for every row.
    rowStarts.push_back ((int) runs.size());
    if (! runs.empty())
        bounds = { x0, y0, x1 - x0, y1 - y0 };
}

void VisibleRuns::blendOnto (juce::Image& target, const juce::Image& picture, juce::Rectangle<int> area,
                             juce::Point<int> origin, float opacity) const
{
    if (picture.getWidth() != width || picture.getHeight() != height || picture.getFormat() != juce::Image::ARGB)
        return;
    const auto copied = area.getIntersection (target.getBounds()).getIntersection (picture.getBounds() + origin);
    const auto visible = copied.getIntersection (bounds + origin);
    if (visible.isEmpty())
        return;
    // As the renderer copies an image through a rectangle: the opacity taken as a colour's
    // alpha, one more than that on the rectangle's first column, scaled by a full pixel's level
    // on the others (and a plain blend from 254 up).
    const auto extraAlpha = (juce::uint32) juce::Colours::white.withAlpha (opacity).getAlpha() + 1;
    // The first column comes from the rectangle before it is narrowed to the runs. Alpha 255 gives
    // levels 256 and 255, alpha 127 gives 128 and 127.
    const Opacity alphas { copied.getX(), extraAlpha, (255u * extraAlpha) >> 8 };
    const juce::Image::BitmapData dest (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
    if (dest.pixelFormat == juce::Image::RGB)
    {
        jassert (dest.pixelStride == (int) sizeof (juce::PixelRGB));
        blendRows<juce::PixelRGB> (dest, src, visible, origin, alphas);
    }
    else if (dest.pixelFormat == juce::Image::ARGB)
        blendRows<juce::PixelARGB> (dest, src, visible, origin, alphas);
}
} // namespace kelvane::ui
