/*
 * Turns a band's settings into values the filter design can use: designSections limits the
 * frequency and scales the Q before passing both on, while the other functions are small stateless
 * decisions about a band or a reading.
 */
#include "processor/dsp/BandRules.h"

#include <algorithm>
#include <cmath>

namespace BandRules
{
float designFrequency (float hz, double sampleRate) noexcept
{
    // At 48 kHz the ceiling is 21600 Hz; at 96 kHz 0.45 fs would be 43200, so 40000 applies.
    const float highest = (float) std::min (0.45 * sampleRate, 40000.0);
    return hz < 20.0f ? 20.0f : std::min (hz, highest);
}

float proportionalQFactor (float gainDb) noexcept
{
    const float g = std::isfinite (gainDb) ? std::abs (gainDb) : 0.0f;
    return 0.55f + 0.45f * std::min (g, 15.0f) / 15.0f;
}

float designQ (int type, float q, float gainDb, bool proportionalQ) noexcept
{
    // Q is clamped before the scaling as well as after it: 30 at 0 dB becomes 18 x 0.55 = 9.9, and
    // 0.1 would fall to 0.055 but is lifted back to 0.1.
    if (type == FilterType::bell && proportionalQ)
        return clampQ (clampQ (q) * proportionalQFactor (gainDb));
    return clampQ (q);
}

void designSections (const BandSettings& band, double sampleRate, BiquadSection* out, int* numSections) noexcept
{
    designBandSections (band.type, sampleRate, designFrequency (band.frequency, sampleRate),
                        designQ (band.type, band.q, band.gainDb, band.proportionalQ), band.gainDb, band.slope, out,
                        numSections);
}

float listenQ (int type, float q) noexcept
{
    const bool narrow = type == FilterType::bell || type == FilterType::notch || type == FilterType::bandPass;
    return narrow ? std::max (1.0f, q) : 0.9f;
}

AddedBandShape addedBandShape (float freqHz) noexcept
{
    if (freqHz < 80.0f)
        return { FilterType::lowCut, 0.707f };
    if (freqHz > 16000.0f)
        return { FilterType::highCut, 0.707f };
    return { FilterType::bell, 1.0f };
}

double magnitudeToDb (double magnitude) noexcept
{
    // Negated so that a NaN, which fails the comparison, is caught here too.
    if (! (magnitude > 0.0) || ! std::isfinite (magnitude))
        return -100.0;
    return std::max (20.0 * std::log10 (magnitude), -100.0);
}

double hostRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
}

bool rendersInKernel (const BandSettings& band) noexcept
{
    const bool routable = band.channel == ChannelMode::stereo || band.channel == ChannelMode::mid
                          || band.channel == ChannelMode::side;
    return band.on && ! band.bypass && routable && ! band.dynamicsOn && band.saturationDrive <= 0.001f;
}
} // namespace BandRules
