#pragma once

// Where two pictures of one scene differ by more than a tolerance, and a picture of it for a
// person to look at. Grabs of a real window and paints at two moments of one animation differ by
// a few levels where anti-aliased edges meet clip boundaries; what a viewer sees as a different
// picture differs by much more.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kelvane::test
{
// True when two pixels differ by more than `tolerance` levels (0 to 255) in some colour channel;
// alpha is ignored.
inline bool differsBeyond (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) })
           > tolerance;
}

struct PictureDifference
{
    int pixels = 0;                // pixels whose largest channel difference exceeds the tolerance
    juce::Rectangle<int> bounds;   // the smallest rectangle holding them; empty when there are none
};

// Compares two pictures over an area of both (clipped to the smaller picture): how many pixels
// differ by more than `tolerance` levels in some channel, and where.
inline PictureDifference differenceBeyond (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    PictureDifference d;
    int x0 = area.getRight(), y0 = area.getBottom(), x1 = -1, y1 = -1;
    const bool sameLayout = a.getFormat() == b.getFormat() && da.pixelStride == db.pixelStride;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Rows that are byte for byte the same, as most are, need no look at their pixels.
        if (sameLayout && area.getWidth() > 0
            && std::memcmp (da.getPixelPointer (area.getX(), y), db.getPixelPointer (area.getX(), y),
                            (size_t) (area.getWidth() * da.pixelStride)) == 0)
            continue;
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (differsBeyond (da.getPixelColour (x, y), db.getPixelColour (x, y), tolerance))
            {
                ++d.pixels;
                x0 = std::min (x0, x);
                y0 = std::min (y0, y);
                x1 = std::max (x1, x);
                y1 = std::max (y1, y);
            }
    }
    if (d.pixels > 0)
        d.bounds = { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
    return d;
}

// `b` dimmed to a third, with the pixels of the area that differ from `a` by more than `tolerance`
// in full red and the area's edge in grey: where two grabs disagree, at a glance.
inline juce::Image markDifferences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    juce::Image marked (juce::Image::RGB, b.getWidth(), b.getHeight(), true);
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dm (marked, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < b.getHeight(); ++y)
            for (int x = 0; x < b.getWidth(); ++x)
            {
                const auto pixel = db.getPixelColour (x, y);
                const bool differs = area.contains (x, y) && differsBeyond (da.getPixelColour (x, y), pixel, tolerance);
                dm.setPixelColour (x, y, differs ? juce::Colours::red : pixel.withMultipliedBrightness (0.33f).withAlpha (1.0f));
            }
    }
    juce::Graphics g (marked);
    g.setColour (juce::Colours::grey);
    g.drawRect (area);
    return marked;
}
} // namespace kelvane::test
