#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{
class ChalkRaster;

// Most pieces one straight chalk segment is drawn with (about 3.2 units each otherwise), so a
// stroke stays cheap however long its segments are.
inline constexpr int maxChalkPiecesPerSegment = 1024;

// What the chalk segments of one stroke share: the seed counter, advanced by 97 per drawn
// segment so each segment jitters differently, the colour and the thickness.
struct ChalkSegmentState
{
    juce::uint32& seed;
    juce::Colour colour;
    float thickness;
};

// Narrows the clip to the whole pixels a shape reaching `reach` beyond `bounds` can touch, with a
// margin that covers the rounding of the clip under a scaled context, so filling the shape
// afterwards gives the same pixels at a cost set by its own size (the software renderer sizes
// the edge table of every filled shape by the whole clip). A non-finite or absurd area narrows
// nothing. Callers hold a juce::Graphics::ScopedSaveState around it.
void narrowClipToFootprint (juce::Graphics& g, juce::Rectangle<float> bounds, float reach);

// Draws what Graphics::drawLine draws, pixel for pixel, at a cost set by the line's own size: a
// 3 px piece under a window-high clip would otherwise cost as much as the clip is tall.
void drawShortLine (juce::Graphics& g, juce::Line<float> line, float thickness);

// Draws a path in chalk: every segment as short jittered pieces of their own brightness, with a
// soft two-layer halo unless skipHalo. Curves are drawn as straight lines to their end points,
// so callers pass polylines. The same arguments always draw the same pixels.
void drawChalkStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness,
                      juce::uint32 seed, bool skipHalo);

// One straight segment of a chalk stroke. A segment shorter than 0.001 (or not finite) draws
// nothing and leaves the seed counter as it was.
void drawChalkSegment (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, ChalkSegmentState& state);

// drawChalkStroke with its pieces filled straight into the pixels of the image the context draws
// into (through the raster, made with the context's transform and its clip of one rectangle):
// the same pixels at a fraction of the cost. A piece too large for the raster, and the halo, go
// through the context.
void drawChalkStroke (juce::Graphics& g, ChalkRaster& raster, const juce::Path& path, juce::Colour colour,
                      float thickness, juce::uint32 seed, bool skipHalo);

// A straight chalk line without halo.
void drawChalkLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                    float thickness, juce::uint32 seed);

// A wobbly chalk circle.
void drawChalkCircle (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                      float thickness, juce::uint32 seed, float jitter, bool skipHalo);

// A chalk arc without halo; angles in radians clockwise from 12 o'clock. Draws nothing for
// (nearly) equal angles; a span beyond one full turn is drawn as one full turn.
void drawChalkArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                   juce::Colour colour, float thickness, juce::uint32 seed);

} // namespace kelvane::ui
