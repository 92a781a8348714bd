#pragma once

#include <algorithm>
#include <cmath>

// How the audio path switches something in or out while playing: a 5 ms raised cosine. It leaves
// and reaches its end values with zero slope, so a sine faded by it keeps a second difference
// close to its own (a linear ramp's corners add about a quarter of it at 1 kHz).

// The fade's gain at t = 0..1 of its length, rising from 0 to 1.
inline double switchFadeShape (double t) noexcept
{
    return 0.5 - 0.5 * std::cos (3.141592653589793 * std::clamp (t, 0.0, 1.0));
}

// Samples in a fade at a rate: 5 ms, at least 1.
inline int switchFadeLength (double sampleRate) noexcept
{
    return std::max (1, (int) (0.005 * sampleRate));
}

// A weight that moves between two values along switchFadeShape, one sample at a time: from `from`
// to `to` over `length` samples, after `delay` samples held at `from`. The band engine weighs a
// band's output against its dry input by it (y = x + w (wet - x)).
struct SwitchFade
{
    double from = 1.0, to = 1.0;
    int delay = 0, remaining = 0, length = 1;

    // The weight of the present sample.
    double weight() const noexcept
    {
        if (delay > 0)
            return from;
        if (remaining <= 0)
            return to;
        return from + (to - from) * switchFadeShape (1.0 - (double) remaining / (double) length);
    }
    // On to the next sample.
    void advance() noexcept
    {
        if (delay > 0)
            --delay;
        else if (remaining > 0)
            --remaining;
    }
    // The weights of the next numSamples samples, moving on past them: weight() and advance()
    // in turn, with the cosine stepped by a rotation instead of computed per sample.
    void take (double* weights, int numSamples) noexcept
    {
        int i = 0;
        for (; i < numSamples && delay > 0; ++i, --delay)
            weights[i] = from;
        const int fading = std::min (numSamples - i, remaining);
        if (fading > 0)
        {
            // cos (pi t) from t = 1 - remaining / length on, in steps of pi / length.
            const double pi = 3.141592653589793, step = pi / (double) length;
            const double angle = pi * (1.0 - (double) remaining / (double) length);
            double c = std::cos (angle), s = std::sin (angle);
            const double cs = std::cos (step), ss = std::sin (step), half = 0.5 * (to - from);
            for (int k = 0; k < fading; ++k, ++i)
            {
                weights[i] = from + half * (1.0 - c);
                const double next = c * cs - s * ss;
                s = s * cs + c * ss;
                c = next;
            }
            remaining -= fading;
        }
        for (; i < numSamples; ++i)
            weights[i] = to;
    }
    void skip (int numSamples) noexcept
    {
        const int held = std::min (numSamples, delay);
        delay -= held;
        remaining = std::max (0, remaining - (numSamples - held));
    }
    // Heads for target from the present weight; nothing when already heading there.
    void towards (double target, int numSamples, int delaySamples = 0) noexcept
    {
        if (to == target)
            return;
        from = weight();
        to = target;
        length = remaining = std::max (1, numSamples);
        delay = std::max (0, delaySamples);
    }
    // Starts again from 0 towards 1.
    void inFromZero (int numSamples) noexcept
    {
        from = 0.0;
        to = 1.0;
        length = remaining = std::max (1, numSamples);
        delay = 0;
    }
    // Back to a steady 1.
    void clear() noexcept { *this = SwitchFade {}; }
    bool isMoving() const noexcept { return delay > 0 || remaining > 0; }
    // The weight is not a steady 1: the band must mix its output with its input.
    bool isWeighing() const noexcept { return isMoving() || to != 1.0; }
    // A steady 0: the band passes its input.
    bool isOut() const noexcept { return ! isMoving() && to == 0.0; }
};
