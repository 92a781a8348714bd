#pragma once

#include "processor/QuorvinaQAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// ns per stereo host sample of the whole processBlock of a prepared processor at 48 kHz: best of
// several one-second runs after two warm-up runs (which also let every glide settle).
inline double nsPerStereoSample (QuorvinaQAudioProcessor& p, int blockSize, int runs = 7)
{
    const int samplesPerRun = 48000;
    const int blocksPerRun = samplesPerRun / blockSize;
    juce::AudioBuffer<float> source (2, samplesPerRun);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samplesPerRun; ++i)
            source.setSample (c, i, 0.25f * std::sin (0.001f * (float) i * (float) (c + 1)));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double best = 1e30;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocksPerRun; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, b * blockSize, blockSize);
            p.processBlock (buffer, midi);
        }
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        if (run > 1)
            best = std::min (best, ns / (blocksPerRun * blockSize));
    }
    return best;
}
