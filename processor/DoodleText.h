#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// One chalk stroke drawn on the board: the seed that makes every repaint draw it the same way,
// and its points as fractions 0..1 of the board's width and height.
struct DoodleStroke
{
    std::int32_t seed = 0;
    std::vector<juce::Point<float>> points;
};

// Limits of the doodle text; the decoder refuses anything beyond them and the encoder never
// writes past them, so every text the encoder writes decodes again.
namespace doodleLimits
{
constexpr int maxStrokes = 512;
constexpr int maxPointsPerStroke = 2048;
constexpr int maxTotalPoints = 20000;
// Largest byte stream the limits allow: the count, a seed and a count per stroke, 4 bytes per point.
constexpr int maxStreamBytes = 4 + maxStrokes * 8 + maxTotalPoints * 4;
// "FD1" and the padded Base64 of the largest stream; a longer text cannot be valid.
constexpr int maxTextLength = 3 + 4 * ((maxStreamBytes + 2) / 3);
} // namespace doodleLimits

// Packs strokes into "FD1" followed by the Base64 of a little-endian stream: the stroke count,
// then per stroke its seed, its point count and the points as pairs of 16-bit fractions.
// Never fails: non-finite points are skipped, coordinates are clamped to 0..1, and strokes and
// points beyond the limits are dropped.
juce::String encodeDoodles (const std::vector<DoodleStroke>& strokes);

// All strokes of a doodle text, or an empty list when the text is not a valid doodle text
// (wrong prefix, bad Base64, a count beyond the limits, or a stream that ends inside a stroke).
// Never returns part of a text.
std::vector<DoodleStroke> decodeDoodles (const juce::String& text);
