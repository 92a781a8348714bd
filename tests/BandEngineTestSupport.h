#pragma once

// What the band engine's tests share: bands set through the processor's parameters, a noise
// source, the band-by-band reference the engine must reproduce, and a run of a signal straight
// through a prepared processor's engine with a tone's amplitude read back.

#include "ProcessorTestHelpers.h"
#include "processor/dsp/BandEngine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace band_engine_test
{
using namespace testing_helpers;

inline constexpr double pi = 3.141592653589793238462643383279502884;

inline juce::String bandId (int band, const char* suffix)
{
    return "b" + juce::String (band + 1) + "_" + suffix;
}

inline void setBand (QuorvinaQAudioProcessor& p, int band, int type, float freq, float gainDb, float q = 1.0f, int slope = 0)
{
    setParameter (p, bandId (band, "on"), 1.0f);
    setParameter (p, bandId (band, "type"), (float) type);
    setParameter (p, bandId (band, "freq"), freq);
    setParameter (p, bandId (band, "gain"), gainDb);
    setParameter (p, bandId (band, "q"), q);
    setParameter (p, bandId (band, "slope"), (float) slope);
}

inline void allBandsOff (QuorvinaQAudioProcessor& p)
{
    for (int b = 0; b < BandEngine::numBands; ++b)
        setParameter (p, bandId (b, "on"), 0.0f);
}

inline float noise (std::mt19937& rng)
{
    return std::uniform_real_distribution<float> (-0.5f, 0.5f) (rng);
}

// The bands run one by one, sample by sample, through BandProcessor::processChannel: the plain
// recurrence the engine's cascade must reproduce, switches and fades included.
struct ReferenceBands
{
    std::vector<BandProcessor> bands = std::vector<BandProcessor> (BandEngine::numBands);
    std::vector<BandProcessor> retiring = std::vector<BandProcessor> (BandEngine::numBands);
    bool firstBlock = true;

    explicit ReferenceBands (double rate)
    {
        for (auto* group : { &bands, &retiring })
            for (auto& b : *group)
                b.prepare (rate);
    }

    // Call after the engine has processed the same block: the bands take the dynamic gains the
    // engine's dynamics pass computed for it, and route as their channel modes say. A retiring
    // band filters the band's input beside it; its change is added to the band's output.
    void process (const BandEngine& source, float* left, float* right, int n, double rate)
    {
        bool runs[BandEngine::numBands];
        for (int b = 0; b < BandEngine::numBands; ++b)
        {
            const auto s = source.readBandSettings (b);
            auto& band = bands[(size_t) b];
            runs[b] = band.followSwitch (s.on && ! s.bypass, rate, ! firstBlock);
            if (runs[b])
                band.update (band.handOverTopology (s, true, retiring[(size_t) b], rate), rate,
                             source.dynamicGainDb[b].load(), n);
        }
        firstBlock = false;
        const auto filters = [] (const BandProcessor& band) { return ! band.isFlat || band.saturationActive; };
        for (int i = 0; i < n; ++i)
        {
            double xl = left[i], xr = right[i];
            for (int b = 0; b < BandEngine::numBands; ++b)
            {
                auto& band = bands[(size_t) b];
                auto& old = retiring[(size_t) b];
                double changeL = 0.0, changeR = 0.0;
                if (old.isRunning())
                {
                    if (filters (old))
                    {
                        double l = xl, r = xr;
                        BandEngine::routeBand (old, old.lastChannel, l, r, true);
                        changeL = l - xl;
                        changeR = r - xr;
                    }
                    old.fade.advance();
                }
                if (runs[b])
                {
                    if (filters (band))
                        BandEngine::routeBand (band, band.lastChannel, xl, xr, true);
                    band.fade.advance();
                }
                xl += changeL;
                xr += changeR;
            }
            left[i] = std::abs (xl) <= 10.0 ? (float) xl : 0.0f;
            right[i] = std::abs (xr) <= 10.0 ? (float) xr : 0.0f;
        }
        for (auto& old : retiring)
            if (old.isRunning() && old.fade.isOut())
                old.stop();
    }
};

// Amplitude of the frequency f in x[from, from + count) (count a whole number of periods).
inline double toneAmplitude (const std::vector<float>& x, size_t from, size_t count, double f, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double ph = 2.0 * pi * f * (double) i / rate;
        re += x[from + i] * std::cos (ph);
        im += x[from + i] * std::sin (ph);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) count;
}

// Feeds a stereo signal, block by block, straight into the band engine of a prepared processor.
struct EngineRun
{
    explicit EngineRun (QuorvinaQAudioProcessor& processor) : p (processor) {}

    QuorvinaQAudioProcessor& p;
    double rate = 48000.0;
    long position = 0;
    std::vector<float> left, right;

    // generator (channel, sample index) gives the input sample.
    void run (long total, const std::function<float (int, long)>& generator, int blockSize = 512,
              const std::function<void()>& afterBlock = {})
    {
        for (; total > 0; total -= blockSize)
        {
            const int n = (int) std::min<long> (blockSize, total);
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, generator (c, position + i));
            juce::dsp::AudioBlock<float> block (buffer);
            p.bandEngine.process (block, rate, nullptr);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            position += n;
            if (afterBlock)
                afterBlock();
        }
    }
};

inline std::function<float (int, long)> sine (double f, float amplitude, double rate = 48000.0)
{
    return [=] (int, long i) { return amplitude * (float) std::sin (2.0 * pi * f * (double) i / rate); };
}
} // namespace band_engine_test
