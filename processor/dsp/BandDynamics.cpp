/*
 * Turns signal levels into a dynamic gain in decibels. The tracked level, shifted by
 * automaticThresholdDb, can serve as the threshold of targetGainDb, whose result gainAfterBlock
 * then approaches. Only LevelTracker keeps state, through references to its owner's variables,
 * which must therefore survive from block to block.
 */
#include "processor/dsp/BandDynamics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace BandDynamics
{
float levelDb (float envelope) noexcept
{
    const float v = envelope + 1.0e-6f;
    // Written as a negation so that NaN also takes the floor.
    if (! (v > 0.0f))
        return -100.0f;
    return std::max (-100.0f, 20.0f * std::log10 (v));
}

float timeCoefficient (double milliseconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / std::max (1.0, milliseconds * sampleRate / 1000.0));
}

void LevelTracker::update (float rel, float broadbandLevelDb, int n, double fs) noexcept
{
    const double holdLimit = 3.0 * fs;
    // Saturates instead of wrapping: hours of silence must not turn the count negative and
    // keep a stale tracker valid.
    auto hold = [this, n]
    {
        holdSamples = holdSamples > INT_MAX - n ? INT_MAX : holdSamples + n;
    };

    if (broadbandLevelDb < silenceDb)
    {
        hold();
        if ((double) holdSamples > holdLimit)
            valid = false;
    }
    else if (! valid)
    {
        // Seeds directly, since gliding up with the 20 s constant would take far too long.
        trackedLevelDb = rel;
        valid = true;
        holdSamples = 0;
    }
    else if (rel < trackedLevelDb - 15.0f)
    {
        hold();
        if ((double) holdSamples > holdLimit)
            valid = false;
    }
    else
    {
        holdSamples = 0;
        const double T = rel > trackedLevelDb ? 20.0 : 2.0;
        // The exponent scales with n, so a steady input ends at the same level however it is split
        // into blocks.
        const float k = (float) std::exp (-(double) n / std::max (1.0, T * fs));
        trackedLevelDb = (1.0f - k) * rel + k * trackedLevelDb;
    }
}

float automaticThresholdDb (float trackedLevelDb, float rangeDb) noexcept
{
    return std::clamp (rangeDb <= 0.0f ? trackedLevelDb + 3.5f : trackedLevelDb - 3.5f, -80.0f, 12.0f);
}

float targetGainDb (float level, float threshold, float range) noexcept
{
    if (range <= 0.0f)
    {
        const float over = level - threshold;
        if (over <= -3.0f)
            return 0.0f;
        if (over >= 3.0f)
            return std::max (-over, range);
        // The weight reaches 1 at +3 dB, joining the full-overshoot branch without a step: 1.5 dB
        // over gives 0.75 squared, so about 0.84 dB of cut.
        const float knee = (over + 3.0f) / 6.0f;
        return std::max (-over * knee * knee, range);
    }
    const float under = threshold - level;
    if (under <= -3.0f)
        return 0.0f;
    if (under >= 3.0f)
        return std::min (under, range);
    const float knee = (under + 3.0f) / 6.0f;
    return std::min (under * knee * knee, range);
}

float gainAfterBlock (float current, float target, double attackSamples, double releaseSamples, int n) noexcept
{
    const double samples = std::abs (target) > std::abs (current) ? 0.4 * attackSamples : releaseSamples;
    const float g = (float) std::exp (-(double) n / std::max (1.0, samples));
    const float next = (1.0f - g) * target + g * current;
    // A non-finite gain passed back in as current would otherwise never recover.
    return std::isfinite (next) ? next : 0.0f;
}
} // namespace BandDynamics
