#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

#include "processor/dsp/BandSettings.h"

// The minimum-phase equalizer: 24 bands in series on channels 0 and 1, run inside the
// oversampler at the processing rate. Reads its settings through cached raw parameter values.
class BandEngine
{
public:
    static constexpr int numBands = 24;
    static constexpr int numParametersPerBand = 16;
    // Band parameter suffixes, in the order of the parameter cache.
    static const char* const parameterSuffixes[numParametersPerBand];

    BandEngine();

    // Caches the raw values of the 24 x 16 band parameters and "g_propq" (constructor only).
    void cacheParameters (juce::AudioProcessorValueTreeState& state);
    // One band from the cache: missing parameters give the defaults, choices are clamped.
    BandSettings readBandSettings (int band) const noexcept;
    void snapshotSettings (BandSettings out[numBands]) const noexcept;

    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    void reset() noexcept;
    // Filters channels 0 and 1 of the block in place. firMask (null in zero-latency mode) marks
    // the bands the linear-phase engine renders instead.
    void process (juce::dsp::AudioBlock<float>& block, double sampleRate, const bool* firMask) noexcept;

    // Read-outs for the board: single writer (audio thread), read as they are.
    std::atomic<float> dynamicGainDb[numBands];
    std::atomic<float> bandLevelDb[numBands];
    // Written by the board, read by the audio thread: -1 for none.
    std::atomic<int> meteredBand { -1 };
    std::atomic<int> listenBand { -1 };
    // Raised by the processor, taken by exchange at the next block: clear the band's state.
    std::atomic<bool> bandResetRequested[numBands];

private:
    std::array<std::array<std::atomic<float>*, numParametersPerBand>, numBands> parameterCache {};
    std::atomic<float>* proportionalQValue = nullptr;
    double preparedRate = 48000.0;
};
