#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{

// Most pieces a wobbly line is split into, whatever its length and step: keeps the path (and
// every chalk stroke over it) cheap for any input.
inline constexpr int maxWobblyLinePieces = 1024;

// A closed 28-sided circle whose radius wobbles by up to +-jitter, the same for the same seed.
juce::Path makeWobblyCircle (juce::Point<float> centre, float radius, juce::uint32 seed, float jitter);

// An open polyline from `from` to `to` in pieces of about `step`, each inner point pushed
// sideways by up to +-jitter; it ends exactly at `to`. A step that is not positive gives a
// single straight piece; the number of pieces is capped at maxWobblyLinePieces.
juce::Path makeWobblyLine (juce::Point<float> from, juce::Point<float> to, juce::uint32 seed,
                           float jitter, float step);

// A closed rounded rectangle made of a few straight chords (corners included), each corner
// point moved by up to +-jitter in x and y. Empty for a non-finite area.
juce::Path makeWobblyRoundedRect (juce::Rectangle<float> area, juce::uint32 seed, float jitter, float cornerSize);

} // namespace kelvane::ui
