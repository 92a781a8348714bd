#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kelvane::ui
{
// Draws a thin line through one point per column (a spectrum's line: x never decreases from one
// point to the next), with round joints and caps, straight into an RGB or ARGB image's pixels.
// A pixel is covered by how near its centre lies to the line: fully within half the width less
// half a pixel, not at all beyond half the width plus half a pixel, linearly between. For lines
// of a pixel or two that is within a few levels of the renderer's stroke, for a small part of
// its cost: no outline with its joints is built, and only the pixels near the line are visited.
// Points are image pixels; a point that is not finite breaks the line there.
void drawColumnLine (juce::Image& target, juce::Rectangle<int> clip, const std::vector<juce::Point<float>>& points,
                     float width, juce::Colour colour);
} // namespace kelvane::ui
