// BandEngine: band listening on the engine's output.

#include "processor/dsp/BandEngine.h"

#include "processor/dsp/BandRules.h"

#include <algorithm>
#include <cmath>

namespace
{
// The listen band pass of one band's settings as they are this block (not glided).
std::array<float, 6> listenBandPass (const BandSettings& settings, double fs) noexcept
{
    const BandSettings s = BandRules::withFiniteValues (settings);
    return juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (fs, BandRules::designFrequency (s.frequency, fs),
                                                                   BandRules::listenQ (s.type, s.q));
}

inline float guarded (float v) noexcept
{
    return std::abs (v) <= 10.0f ? v : 0.0f;
}
} // namespace

void BandEngine::applyListen (float* left, float* right, int n, double fs, const BandSettings settings[numBands]) noexcept
{
    const int requested = listenBand.load (std::memory_order_relaxed);
    const int wanted = (requested >= 0 && requested < numBands && settings[requested].on && ! settings[requested].bypass)
                           ? requested : -1;
    const float step = 1.0f / (float) std::max (1.0, 0.005 * fs);

    int i = 0;
    while (i < n)
    {
        // The held band is replaced only once it is silent: a band that is stopped or switched
        // away from fades out with its own filters, routing and state first.
        if (lastListenBand != wanted && (lastListenBand < 0 || listenMix <= 0.0f))
        {
            for (auto& f : listenFilters)
                f.clear();
            lastListenBand = wanted;
            listenMix = 0.0f;
        }
        if (lastListenBand < 0)
            return;

        const auto& s = settings[lastListenBand];
        const auto bandPass = listenBandPass (s, fs);
        for (auto& f : listenFilters)
            f.setCoefficients (bandPass);
        const float target = lastListenBand == wanted ? 1.0f : 0.0f;
        const int mode = s.channel;

        auto& f0 = listenFilters[0];
        auto& f1 = listenFilters[1];
        auto& f2 = listenFilters[2];
        auto& f3 = listenFilters[3];
        for (; i < n; ++i)
        {
            listenMix += std::clamp (target - listenMix, -step, step);
            if (listenMix <= 0.0f && target == 0.0f)
            {
                // Faded out: this sample passes unchanged, and the next one belongs to whatever
                // is wanted now.
                listenMix = 0.0f;
                ++i;
                break;
            }

            const float l = left[i];
            const float r = right != nullptr ? right[i] : l;
            float pL, pR;
            switch (mode)
            {
                case ChannelMode::left:  pL = pR = f1.processSample (f0.processSample (l)); break;
                case ChannelMode::right: pL = pR = f1.processSample (f0.processSample (r)); break;
                case ChannelMode::mid:   pL = pR = f1.processSample (f0.processSample ((l + r) * 0.5f)); break;
                case ChannelMode::side:  pL = pR = f1.processSample (f0.processSample ((l - r) * 0.5f)); break;
                default:
                    pL = f1.processSample (f0.processSample (l));
                    pR = right != nullptr ? f3.processSample (f2.processSample (r)) : pL;
                    break;
            }
            const float wet = 2.0f * std::sqrt (listenMix), dry = std::sqrt (1.0f - listenMix);
            left[i] = guarded (pL * wet + l * dry);
            if (right != nullptr)
                right[i] = guarded (pR * wet + r * dry);
        }
    }
}
