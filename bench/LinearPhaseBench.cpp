/*
 * Times linear-phase processing at three levels: the convolver alone, a whole processBlock call,
 * and the design of the mid and side kernels. Each section takes its bands from makeBands, which
 * returns settings together with the FIR mask computed from them, so the two stay in step. The
 * convolver and kernel figures keep the fastest run, because interruptions can only add time. The
 * callback section instead keeps the individual call times after a warm-up, since there the slow
 * calls are the subject.
 */
#include "BenchRegistry.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "processor/dsp/KernelDesign.h"
#include "processor/dsp/LinearPhaseConvolver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Both arrays share the band index, and the mask holds only for the settings it was computed from.
struct BandSet
{
    BandSettings settings[ParameterIds::numBands];
    bool mask[ParameterIds::numBands] {};
};

// Four bells, or 24 bands of every kind with a brickwall high cut among them.
BandSet makeBands (bool full)
{
    BandSet set;
    const int count = full ? ParameterIds::numBands : 4;
    for (int b = 0; b < count; ++b)
    {
        auto& s = set.settings[b];
        s.on = true;
        s.type = full ? b % 8 : FilterType::bell;
        // Each band sits 1.3 times above the one before: band 3 lands near 88 Hz and band 22 near
        // 12.8 kHz.
        s.frequency = 40.0f * std::pow (1.3f, (float) b);
        s.gainDb = (b % 2 == 0 ? 4.0f : -3.0f);
        s.q = 0.7f + 0.1f * (float) b;
        s.slope = b % 6;
        s.channel = full ? (b % 3 == 0 ? ChannelMode::mid : b % 3 == 1 ? ChannelMode::side : ChannelMode::stereo)
                         : ChannelMode::stereo;
    }
    if (full)
    {
        // These writes need at least 24 bands and must come before computeFirMask, or the mask
        // would describe the band the loop made instead of the brickwall.
        set.settings[23].type = FilterType::highCut;
        set.settings[23].frequency = 18000.0f;
        set.settings[23].slope = FilterSlope::brickwall;
        set.settings[23].channel = ChannelMode::stereo;
    }
    computeFirMask (set.settings, true, set.mask);
    return set;
}

double convolverNsPerStereoSample (double rate, int resolution)
{
    const auto bands = makeBands (true);
    LinearPhaseConvolver conv;
    conv.prepare (rate, 512, 2);
    conv.buildKernelNow (bands.settings, bands.mask, rate, resolution);
    const int length = 1 << 16;
    juce::AudioBuffer<float> buffer (2, length);
    // The fixed seed feeds the same noise to every rate and resolution, so the table's figures
    // differ only by the work done.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, dist (rng));
    double best = 1e30;
    for (int run = 0; run < 6; ++run)
    {
        const auto start = Clock::now();
        for (int pos = 0; pos < length; pos += 512)
        {
            // The view refers to the samples in buffer without copying them. 65536 / 512 is
            // exactly 128 blocks, so the last view ends where the buffer does.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, pos, 512);
            conv.process (view, 512, true);
        }
        const double ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
        // Run 0 only warms up; the result is the best of the other five. Dividing by length counts
        // a left and right pair as one sample.
        if (run > 0)
            best = std::min (best, ns / length);
    }
    return best;
}

const BenchSection convolverSection ("30 linear-phase convolver", []
{
    std::printf ("Convolver alone, 24 bands with a brickwall, 512-sample blocks: ns per stereo sample\n");
    std::printf ("%-10s %8s %8s %8s %8s\n", "rate", "Low", "Medium", "High", "Maximum");
    for (double rate : { 48000.0, 96000.0, 192000.0 })
    {
        std::printf ("%-10.0f", rate);
        // The index goes straight in as the resolution choice, so 0 to 3 must keep the order of
        // the column headings.
        for (int res = 0; res < 4; ++res)
            std::printf (" %8.1f", convolverNsPerStereoSample (rate, res));
        std::printf ("\n");
    }
});

// The whole processBlock in linear phase with 24 bands at 64-sample host blocks: the worst single
// callback over ten seconds of audio (a convolution block falls due every eighth callback).
void worstCallback (double rate, int resolution)
{
    QuorvinaQAudioProcessor p;
    const auto bands = makeBands (true);
    const auto set = [&p] (const juce::String& id, float value)
    {
        // The parameter takes a normalised value from 0 to 1, so the plain value is converted
        // first. An id without a parameter is skipped silently.
        if (auto* param = p.apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto& s = bands.settings[b];
        const auto id = [b] (const char* suffix) { return ParameterIds::bandParameterId (b, suffix); };
        set (id ("on"), 1.0f);
        set (id ("type"), (float) s.type);
        set (id ("freq"), s.frequency);
        set (id ("gain"), s.gainDb);
        set (id ("q"), s.q);
        set (id ("slope"), (float) s.slope);
        set (id ("chan"), (float) s.channel);
    }
    set (ParameterIds::phaseMode, 1.0f);
    set (ParameterIds::linearResolution, (float) resolution);
    // The bands, phase mode and resolution are all set by now, so prepareToPlay already sees the
    // configuration to be timed.
    p.setRateAndBufferSizeDetails (rate, 64);
    p.prepareToPlay (rate, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Ten seconds make 7500 calls at 48 kHz and 30000 at 192 kHz.
    const int calls = (int) (rate * 10.0 / 64.0);
    double worst = 0.0, total = 0.0;
    std::vector<double> times;
    times.reserve ((size_t) calls);
    for (int call = 0; call < calls; ++call)
    {
        // Counting samples across calls keeps the sine continuous at block edges; the second
        // channel runs at twice the frequency of the first. The filling stays outside the timed
        // span.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (call * 64 + i) * (float) (c + 1)));
        const auto start = Clock::now();
        p.processBlock (buffer, midi);
        const double us = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        // The first 101 calls are left out of the worst case and the percentiles but stay in
        // total, so the mean covers the whole run.
        if (call > 100)
        {
            worst = std::max (worst, us);
            times.push_back (us);
        }
        total += us;
    }
    // On a shared machine the single worst call is often the scheduler's; the high percentiles
    // show what the convolution blocks themselves cost.
    std::sort (times.begin(), times.end());
    // Needs the sorted vector and rounds the rank down: at 48 kHz 7399 times remain, and p99 reads
    // index 7324 (0.99 * 7398 = 7324.02).
    const auto percentile = [&times] (double q) { return times[(size_t) (q * (double) (times.size() - 1))]; };
    // The budget is how long 64 samples last: about 1333 us at 48 kHz and 333 us at 192 kHz. The
    // label tells apart only resolutions 1 and 3, the two passed below.
    std::printf ("%-8.0f %-10s %10.1f %10.1f %10.1f %10.2f %10.1f\n", rate, resolution == 1 ? "Medium" : "Maximum", worst,
                 percentile (0.999), percentile (0.99), total / calls, 64.0 / rate * 1e6);
}

const BenchSection callbackSection ("31 linear-phase worst callback", []
{
    std::printf ("processBlock in linear phase, 24 bands, 2x oversampling, 64-sample blocks: microseconds\n");
    std::printf ("%-8s %-10s %10s %10s %10s %10s %10s\n", "rate", "resolution", "worst", "p99.9", "p99", "mean", "budget");
    worstCallback (48000.0, 1);
    worstCallback (192000.0, 3);
});

const BenchSection kernelBuildSection ("32 kernel build", []
{
    std::printf ("Kernel build, mid + side (design, no partitioning): milliseconds, best of 5\n");
    std::printf ("%-24s %10s %10s\n", "case", "4 bells", "24 bands");
    struct Case { const char* name; double rate; int resolution; };
    for (const auto& c : { Case { "48 kHz Medium", 48000.0, 1 }, Case { "192 kHz Maximum", 192000.0, 3 } })
    {
        std::printf ("%-24s", c.name);
        for (bool full : { false, true })
        {
            const auto bands = makeBands (full);
            const int length = linearPhaseKernelLength (c.resolution, c.rate);
            juce::AudioBuffer<float> mid, side;
            double best = 1e30;
            for (int run = 0; run < 5; ++run)
            {
                const auto start = Clock::now();
                // One timed run covers both kernels, the flag choosing mid or side. The bands and
                // the kernel length are worked out beforehand and do not count.
                designLinearPhaseKernel (bands.settings, bands.mask, false, c.rate, length, mid);
                designLinearPhaseKernel (bands.settings, bands.mask, true, c.rate, length, side);
                best = std::min (best, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
            }
            std::printf (" %10.2f", best);
        }
        std::printf ("\n");
    }
});
} // namespace
