#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/dsp/BandSettings.h"

// Uniformly partitioned convolution of mid and side with linear-phase kernels.
// Until the kernel engine lands this holds no kernel: frameLength stays 0, so the block path
// never switches linear phase on and feedHistory keeps nothing.
class LinearPhaseConvolver
{
public:
    void prepare (double sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    // Designs and installs a kernel at once, without a crossfade (prepare only).
    void buildKernelNow (const BandSettings settings[24], const bool mask[24], double sampleRate, int resolutionIndex);
    void process (juce::AudioBuffer<float>& buffer, int numSamples, bool stereo) noexcept;
    void applyPendingFlush() noexcept;
    void takeNewestReadyKernel() noexcept;
    void installTargetNow() noexcept;
    void feedHistory (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getFrameLength() const noexcept { return frameLength; }

private:
    bool prepared = false;
    int frameLength = 0;
};
