#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{
// Fills the small quadrilaterals chalk strokes are made of straight into an image's pixels, with
// exactly the coverage and blending the software renderer gives a Path::addLineSegment filled
// through a Graphics on that image. The renderer builds and sorts a table as tall as its clip
// (and allocates it) for every shape; for strokes of hundreds of pieces redrawn every frame that
// is most of the cost, which this avoids with tables on the stack.
class ChalkRaster
{
public:
    // Draws into an RGB or ARGB image through `transform` (from the caller's units to the image's
    // pixels), clipped to `clip` (image pixels).
    ChalkRaster (juce::Image& target, juce::Rectangle<int> clip, const juce::AffineTransform& transform);

    // Fills what Graphics::drawLine (line, thickness) fills in `colour`. False, having drawn
    // nothing, for a shape too large for the tables (the caller then draws it through a
    // Graphics, with the same result).
    bool fillLine (juce::Line<float> line, float thickness, juce::Colour colour);

    juce::Rectangle<int> getClip() const noexcept { return clip; }

private:
    juce::Image::BitmapData pixels;
    juce::Rectangle<int> clip;
    juce::AffineTransform transform;
    bool identity;
};
} // namespace kelvane::ui
