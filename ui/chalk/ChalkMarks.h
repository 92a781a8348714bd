#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{

// Most dots one drawChalkDust call draws, whatever count it is given.
inline constexpr int maxChalkDustDots = 4096;

// A scatter of chalk dust around a centre: count * clamp(intensity, 0.15, 1) dots within the
// radius, their alpha scaled by the (unclamped) intensity. At most maxChalkDustDots.
void drawChalkDust (juce::Graphics& g, juce::Point<float> centre, float radius, int count, juce::Colour colour,
                    juce::uint32 seed, float intensity);

// A soft radial glow of the colour, 0.3 * intensity opaque at the centre, fading out at the radius.
void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float intensity);

// A small rounded colour chip with a darker bottom strip.
void drawChip (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// A stick of chalk 11 x 46 whose tip touches `tip`, tilted by `angle` (radians, clockwise).
void drawChalkStick (juce::Graphics& g, juce::Point<float> tip, juce::Colour colour, float angle);

// The undo or redo arrow in chalk, centred in the area: a half circle over the top with the
// arrowhead at its left end pointing down (undo), or mirrored, at its right end (redo). The
// embedded faces have no glyph for these arrows. Nothing for an empty or non-finite area.
void drawChalkTurnArrow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool redo,
                         juce::uint32 seed);

} // namespace kelvane::ui
