/*
 * Rasterises a polyline by distance, one pixel column at a time. For each column it finds the
 * segments that can reach it, takes the rows they span, and blends each pixel once by its distance
 * to the nearest of them. Blending once is what keeps a translucent colour even where segments
 * meet. The search for segments moves forward along with the columns, so it relies on x never
 * decreasing.
 */
#include "ui/chalk/ColumnLineRaster.h"

#include <algorithm>
#include <cmath>

namespace kelvane::ui
{
namespace
{
// Distance squared from p to the segment a-b.
float distanceSquared (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b) noexcept
{
    const auto ab = b - a, ap = p - a;
    const float length = ab.x * ab.x + ab.y * ab.y;
    // The nearest spot on the segment, as a fraction from a to b; length is already squared. Two
    // equal points would divide by zero, so they count as the point a.
    const float t = length > 0.0f ? juce::jlimit (0.0f, 1.0f, (ap.x * ab.x + ap.y * ab.y) / length) : 0.0f;
    const auto d = ap - ab * t;
    return d.x * d.x + d.y * d.y;
}

bool finite (juce::Point<float> p) noexcept
{
    return std::isfinite (p.x) && std::isfinite (p.y);
}

template <typename PixelType>
void drawInto (const juce::Image::BitmapData& data, juce::Rectangle<int> clip, const std::vector<juce::Point<float>>& points,
               float width, juce::PixelARGB colour)
{
    // The distance at which coverage falls to zero: 1.5 for a width of 2.
    const float reach = width * 0.5f + 0.5f;
    const int n = (int) points.size();
    // Segment k joins points k and k + 1; a lone point is a segment of no length.
    int first = 0;
    for (int px = clip.getX(); px < clip.getRight(); ++px)
    {
        const float cx = (float) px + 0.5f;
        // Drops segments ending left of this column's reach. They cannot matter to later columns
        // either, so first is never moved back.
        while (first < n - 1 && points[(size_t) first + 1].x < cx - reach)
            ++first;
        int last = first;
        // Starts inverted, so the first finite point sets both ends.
        float top = clip.getBottom(), bottom = clip.getY();
        for (int k = first; k < n && points[(size_t) k].x <= cx + reach; ++k)
        {
            last = k;
            const auto a = points[(size_t) k];
            if (! finite (a))
                continue;
            // Takes in whole segments, even parts outside this column; the distance test below
            // rejects the surplus rows.
            top = std::min (top, a.y);
            bottom = std::max (bottom, a.y);
            if (k + 1 < n && finite (points[(size_t) k + 1]))
            {
                top = std::min (top, points[(size_t) k + 1].y);
                bottom = std::max (bottom, points[(size_t) k + 1].y);
            }
        }
        // The line begins further right than this column reaches.
        if (first >= n || points[(size_t) first].x > cx + reach)
            continue;
        const int y0 = std::max (clip.getY(), (int) std::floor (top - reach));
        const int y1 = std::min (clip.getBottom(), (int) std::ceil (bottom + reach));
        for (int py = y0; py < y1; ++py)
        {
            const juce::Point<float> centre (cx, (float) py + 0.5f);
            // Starting at the limit means a pixel with no nearer segment ends up with zero
            // coverage. Squares are compared so that one root per pixel is enough.
            float nearest = reach * reach;
            for (int k = first; k <= last; ++k)
            {
                const auto a = points[(size_t) k];
                if (! finite (a))
                    continue;
                // With no usable next point the segment shrinks to a dot, which gives the line its
                // round end.
                const auto b = k + 1 < n && finite (points[(size_t) k + 1]) ? points[(size_t) k + 1] : a;
                nearest = std::min (nearest, distanceSquared (centre, a, b));
            }
            const float coverage = reach - std::sqrt (nearest);
            if (! (coverage > 0.0f))
                continue;
            auto* pixel = reinterpret_cast<PixelType*> (data.getPixelPointer (px, py));
            // With a width of 2, a centre 0.75 from the line has coverage 0.75 and level 191; at
            // 0.5 or nearer it is full.
            const int level = juce::roundToInt (std::min (coverage, 1.0f) * 255.0f);
            if (level >= 255)
                pixel->blend (colour);
            else if (level > 0)
                pixel->blend (colour, (juce::uint32) level);
        }
    }
}
} // namespace

void drawColumnLine (juce::Image& target, juce::Rectangle<int> clip, const std::vector<juce::Point<float>>& points,
                     float width, juce::Colour colour)
{
    // Pixels are written through raw pointers, so the clip must lie inside the image.
    clip = clip.getIntersection (target.getBounds());
    // Written as a negated range so that a NaN width is turned away as well.
    if (clip.isEmpty() || points.empty() || ! (width > 0.0f && width < 64.0f))
        return;
    const juce::Image::BitmapData data (target, juce::Image::BitmapData::readWrite);
    // Premultiplied, as the pixel blend functions expect.
    const auto argb = colour.getPixelARGB();
    // The pixel type must match the image's memory layout; an image of another format is left
    // untouched.
    if (data.pixelFormat == juce::Image::RGB)
        drawInto<juce::PixelRGB> (data, clip, points, width, argb);
    else if (data.pixelFormat == juce::Image::ARGB)
        drawInto<juce::PixelARGB> (data, clip, points, width, argb);
}
} // namespace kelvane::ui
