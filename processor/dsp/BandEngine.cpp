#include "processor/dsp/BandEngine.h"

#include <cmath>

const char* const BandEngine::parameterSuffixes[numParametersPerBand] = {
    "on", "byp", "freq", "gain", "q", "type", "slope", "chan",
    "dyn_on", "dyn_auto", "dyn_thr", "dyn_rng", "dyn_atk", "dyn_rel", "sat_drv", "sat_chr"
};

namespace
{
enum CacheIndex { pOn, pByp, pFreq, pGain, pQ, pType, pSlope, pChan,
                  pDynOn, pDynAuto, pDynThr, pDynRng, pDynAtk, pDynRel, pSatDrv, pSatChr };

float readRaw (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

int readChoice (const std::atomic<float>* p, int fallback, int maxIndex) noexcept
{
    const float v = readRaw (p, (float) fallback);
    if (! std::isfinite (v))
        return fallback;
    return juce::jlimit (0, maxIndex, (int) v);
}
} // namespace

BandEngine::BandEngine()
{
    for (int b = 0; b < numBands; ++b)
    {
        dynamicGainDb[b].store (0.0f);
        bandLevelDb[b].store (-120.0f);
        bandResetRequested[b].store (false);
    }
}

void BandEngine::cacheParameters (juce::AudioProcessorValueTreeState& state)
{
    for (int b = 0; b < numBands; ++b)
        for (int p = 0; p < numParametersPerBand; ++p)
            parameterCache[(size_t) b][(size_t) p] =
                state.getRawParameterValue ("b" + juce::String (b + 1) + "_" + parameterSuffixes[p]);
    proportionalQValue = state.getRawParameterValue ("g_propq");
}

BandSettings BandEngine::readBandSettings (int band) const noexcept
{
    BandSettings s;
    if (band < 0 || band >= numBands)
        return s;
    const auto& c = parameterCache[(size_t) band];
    s.on = readRaw (c[pOn], 0.0f) > 0.5f;
    s.bypass = readRaw (c[pByp], 0.0f) > 0.5f;
    s.frequency = readRaw (c[pFreq], s.frequency);
    s.gainDb = readRaw (c[pGain], s.gainDb);
    s.q = readRaw (c[pQ], s.q);
    s.type = readChoice (c[pType], s.type, 7);
    s.slope = readChoice (c[pSlope], s.slope, 6);
    s.channel = readChoice (c[pChan], s.channel, 4);
    s.dynamicsOn = readRaw (c[pDynOn], 0.0f) > 0.5f;
    s.dynamicsAuto = readRaw (c[pDynAuto], 1.0f) > 0.5f;
    s.thresholdDb = readRaw (c[pDynThr], s.thresholdDb);
    s.rangeDb = readRaw (c[pDynRng], s.rangeDb);
    s.attackMs = readRaw (c[pDynAtk], s.attackMs);
    s.releaseMs = readRaw (c[pDynRel], s.releaseMs);
    s.saturationDrive = readRaw (c[pSatDrv], s.saturationDrive);
    s.saturationCharacter = readRaw (c[pSatChr], s.saturationCharacter);
    s.proportionalQ = readRaw (proportionalQValue, 0.0f) > 0.5f;
    return s;
}

void BandEngine::snapshotSettings (BandSettings out[numBands]) const noexcept
{
    for (int b = 0; b < numBands; ++b)
        out[b] = readBandSettings (b);
}

void BandEngine::prepare (double sampleRate, int, int)
{
    preparedRate = sampleRate > 0.0 ? sampleRate : 48000.0;
}

void BandEngine::reset() noexcept
{
    for (auto& g : dynamicGainDb)
        g.store (0.0f, std::memory_order_relaxed);
}

void BandEngine::process (juce::dsp::AudioBlock<float>& block, double, const bool*) noexcept
{
    // Pass-through until the band filters land: only the engine's output guard runs.
    const auto n = block.getNumSamples();
    const auto channels = juce::jmin ((size_t) 2, block.getNumChannels());
    for (int b = 0; b < numBands; ++b)
        bandResetRequested[b].exchange (false);
    for (size_t c = 0; c < channels; ++c)
    {
        auto* x = block.getChannelPointer (c);
        for (size_t k = 0; k < n; ++k)
            if (! (std::abs (x[k]) <= 10.0f))
                x[k] = 0.0f;
    }
}
