#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kelvane::ui
{
// Where a mostly clear ARGB picture holds anything, as runs of pixels per row, worked out once
// when the picture is made. Copying the picture over another then blends only those pixels, in
// a plain loop: no clip region, edge table or pass over the clear pixels a copy through a
// Graphics costs on every paint.
class VisibleRuns
{
public:
    VisibleRuns() = default;
    // The runs of `picture` (ARGB): pixels whose word is not zero (rounding can leave colour in
    // a pixel of alpha 0, and that still blends), with gaps of a few clear pixels kept inside a
    // run, since blending a clear pixel changes nothing.
    explicit VisibleRuns (const juce::Image& picture);

    // Blends the picture's pixels that lie within `area` (pixels of `target`, where the
    // picture's top-left pixel lies at `origin`) over an RGB or ARGB target at an opacity, pixel
    // for pixel as Graphics::drawImageAt does.
    void blendOnto (juce::Image& target, const juce::Image& picture, juce::Rectangle<int> area,
                    juce::Point<int> origin = {}, float opacity = 1.0f) const;

    // The smallest rectangle holding every run (picture pixels).
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    bool isEmpty() const noexcept { return runs.empty(); }

private:
    struct Run
    {
        int start, end;   // columns, end exclusive
    };
    // The levels pixels are blended at: on the first column of the area the picture is copied
    // through (target pixels), and on the others.
    struct Opacity
    {
        int firstColumn;
        juce::uint32 first, rest;
    };
    template <typename DestPixel>
    void blendRows (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, juce::Rectangle<int> area,
                    juce::Point<int> origin, Opacity opacity) const noexcept;

    int width = 0, height = 0;
    std::vector<int> rowStarts;   // row y's runs are runs[rowStarts[y]] up to runs[rowStarts[y + 1]]
    std::vector<Run> runs;
    juce::Rectangle<int> bounds;
};
} // namespace kelvane::ui
