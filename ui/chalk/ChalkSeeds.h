#pragma once

#include <juce_core/juce_core.h>

namespace kelvane::ui
{

// Step between the seeds of consecutive items (specks, dots) of one drawing.
inline constexpr juce::uint32 chalkSeedStep = 0x9E3779B1u;

// A float in [0, 1) that depends only on the seed (Thomas Wang's 32-bit integer hash). Every
// random-looking value of the chalk drawing comes from it, so a repaint draws the same strokes.
inline float hash01 (juce::uint32 seed) noexcept
{
    juce::uint32 x = seed;
    x = (x ^ 61u) ^ (x >> 16);
    x *= 9u;
    x ^= x >> 4;
    x *= 0x27d4eb2du;
    x ^= x >> 15;
    return (float) (x & 0xffffffu) / 16777216.0f;
}

// A jitter in [-amount, +amount] taken from the seed.
inline float chalkJitter (juce::uint32 seed, float amount) noexcept
{
    return (hash01 (seed) - 0.5f) * 2.0f * amount;
}

// The base seed of a widget drawn from one of its texts: c + hashCode * 0x9E3779B1 (mod 2^32),
// so the same widget always draws the same strokes and two differently named ones differ.
inline juce::uint32 seedFromText (juce::uint32 c, const juce::String& text) noexcept
{
    return c + (juce::uint32) text.hashCode() * chalkSeedStep;
}

} // namespace kelvane::ui
