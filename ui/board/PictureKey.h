#pragma once

#include <juce_core/juce_core.h>

#include "ui/chalk/DevicePixels.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace kelvane::ui
{
// The key of a kept picture: FNV-1a over 32-bit words, one for each value drawn into the picture
// (a 64-bit value gives two, low word first). A picture is made again when the key of what it
// would show now differs from the key it was made with; keys are only ever compared.
//
// Each step (xor a word, multiply by the odd prime) maps the state one to one, so two lists of
// words that differ in a single word always give different keys: one input changed between two
// paints is never missed. Lists that differ in several words meet only by chance with 64 bits of
// state; with 32 bits, words that differ in their top bit alone (a value and its negation) cancel
// in pairs, because a difference in the top bit never reaches another bit.
//
// The pictures use the 64-bit form (PictureKey). The curve key, EqDisplay::stateHash, keeps the
// 32-bit form (CurveKey): its values seed the chalk of the curves, so they are part of every
// picture and may not change.
template <typename Hash>
class BasicPictureKey
{
public:
    BasicPictureKey& add (juce::uint32 word) noexcept
    {
        state = (state ^ (Hash) word) * prime;
        return *this;
    }
    BasicPictureKey& add (int value) noexcept { return add ((juce::uint32) value); }
    BasicPictureKey& add (bool value) noexcept { return add (value ? 1u : 0u); }
    BasicPictureKey& add (juce::uint64 value) noexcept
    {
        return add ((juce::uint32) value).add ((juce::uint32) (value >> 32));
    }
    // The bit pattern: -0 and 0 differ, and so does every NaN from every other.
    BasicPictureKey& add (float value) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return add (bits);
    }
    BasicPictureKey& add (double value) noexcept
    {
        juce::uint64 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return add (bits);
    }
    // The device pixels a picture is made for: their scale and the origin's fraction of a pixel.
    BasicPictureKey& add (const DeviceGrid& grid) noexcept { return add (grid.scale).add (grid.fraction.x).add (grid.fraction.y); }
    // A raw parameter value as it is stored, non-finite values included; a missing parameter
    // gives the word 0.
    BasicPictureKey& add (const std::atomic<float>* raw) noexcept
    {
        return raw != nullptr ? add (raw->load (std::memory_order_relaxed)) : add (0u);
    }
    // A raw parameter value with a value that is not finite taken as `ifNotFinite`, the value the
    // band then acts with; a missing parameter gives the word 0.
    BasicPictureKey& add (const std::atomic<float>* raw, float ifNotFinite) noexcept
    {
        if (raw == nullptr)
            return add (0u);
        const float v = raw->load (std::memory_order_relaxed);
        return add (std::isfinite (v) ? v : ifNotFinite);
    }

    Hash value() const noexcept { return state; }

private:
    static_assert (sizeof (Hash) == 4 || sizeof (Hash) == 8, "FNV-1a is defined here for 32 and 64 bits");
    static constexpr Hash offsetBasis = sizeof (Hash) == 4 ? (Hash) 2166136261u : (Hash) 14695981039346656037ull;
    static constexpr Hash prime = sizeof (Hash) == 4 ? (Hash) 16777619u : (Hash) 1099511628211ull;

    Hash state = offsetBasis;
};

using PictureKey = BasicPictureKey<juce::uint64>;
using CurveKey = BasicPictureKey<juce::uint32>;
} // namespace kelvane::ui
