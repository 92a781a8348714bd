#include "BenchRegistry.h"

#include "processor/QuorvinaQAudioProcessor.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
// ns per stereo sample of the whole processBlock at 48 kHz, best of several runs after a warm-up.
double nsPerStereoSample (int osIndex, int blockSize)
{
    QuorvinaQAudioProcessor p;
    auto* os = p.apvts.getParameter ("g_os");
    os->setValueNotifyingHost (os->convertTo0to1 ((float) osIndex));
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);

    const int samplesPerRun = 48000 * 2;
    const int blocksPerRun = samplesPerRun / blockSize;
    juce::AudioBuffer<float> source (2, samplesPerRun);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samplesPerRun; ++i)
            source.setSample (c, i, 0.25f * std::sin (0.001f * (float) i * (float) (c + 1)));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double best = 1e30;
    for (int run = 0; run < 6; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocksPerRun; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, b * blockSize, blockSize);
            p.processBlock (buffer, midi);
        }
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        if (run > 0)
            best = std::min (best, ns / (blocksPerRun * blockSize));
    }
    return best;
}

const BenchSection processBlockSection ("10 processBlock", []
{
    std::printf ("processBlock, default bands (4 flat bells), 48 kHz stereo: ns per stereo sample\n");
    std::printf ("%-14s %10s %10s\n", "oversampling", "block 32", "block 512");
    const char* names[] = { "Off", "2x", "4x" };
    for (int os = 0; os < 3; ++os)
        std::printf ("%-14s %10.1f %10.1f\n", names[os], nsPerStereoSample (os, 32), nsPerStereoSample (os, 512));
});
} // namespace
