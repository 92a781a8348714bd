#include "processor/dsp/KernelDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kernelBaseLength[4] = { 1024, 2048, 4096, 8192 };

int nextPowerOfTwoAtLeast (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int lengthForBase (int base, double sampleRate) noexcept
{
    const double fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    const int k = std::clamp ((int) std::lround (fs / 48000.0), 1, 4);
    return nextPowerOfTwoAtLeast (k * base);
}
} // namespace

int linearPhaseKernelLength (int resolutionIndex, double sampleRate) noexcept
{
    return lengthForBase (kernelBaseLength[std::clamp (resolutionIndex, 0, 3)], sampleRate);
}

int maxKernelLength (double sampleRate) noexcept
{
    return lengthForBase (kernelBaseLength[3], sampleRate);
}

void computeFirMask (const BandSettings settings[24], bool linearPhase, bool mask[24]) noexcept
{
    for (int b = 0; b < 24; ++b)
    {
        const auto& s = settings[b];
        const bool routable = s.channel == ChannelMode::stereo || s.channel == ChannelMode::mid
                              || s.channel == ChannelMode::side;
        // A NaN drive fails the comparison and keeps the band in the minimum-phase engine.
        mask[b] = linearPhase && s.on && ! s.bypass && routable && ! s.dynamicsOn
                  && s.saturationDrive <= 0.001f;
    }
}
