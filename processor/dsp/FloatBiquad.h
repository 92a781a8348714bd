#pragma once

#include <array>
#include <cmath>

// A second-order filter in single precision, transposed direct form II, with its coefficients and
// state as plain members. The band engine's detector, saturation and listen band passes use it:
// the same arithmetic as juce::dsp::IIR::Filter<float>, but the compiler keeps the state in
// registers across a block instead of reloading it through a heap pointer every sample.
struct FloatBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    // Takes {b0, b1, b2, a0, a1, a2} and normalises by a0; a set with a value that is not finite
    // (or a0 = 0) is ignored, so the filter keeps its previous coefficients.
    bool setCoefficients (const std::array<float, 6>& c) noexcept
    {
        for (float v : c)
            if (! std::isfinite (v))
                return false;
        if (c[3] == 0.0f)
            return false;
        const float inv = 1.0f / c[3];
        b0 = c[0] * inv;
        b1 = c[1] * inv;
        b2 = c[2] * inv;
        a1 = c[4] * inv;
        a2 = c[5] * inv;
        return true;
    }

    void setIdentity() noexcept
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
    }

    void clear() noexcept { s1 = s2 = 0.0f; }

    inline float processSample (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};
