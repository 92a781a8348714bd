#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ClickMeasure.h"
#include "ProcessorTestHelpers.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace testing_helpers;

namespace
{
// A deterministic stereo test signal: two sines of different frequency per channel.
float testSignal (int channel, long k)
{
    const double t = (double) k / 48000.0;
    return (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 220.0 : 330.0) * t)
                    + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t));
}

// Deterministic white noise peaking at -10.5 dBFS, different on each channel: its top octave is
// as loud as the rest, where the oversampling filters differ most from a plain delay.
float noiseSignal (int channel, long k)
{
    auto x = (std::uint32_t) (2 * k + channel) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    x *= 3266489917u;
    x ^= x >> 16;
    return ((float) (x >> 8) / 16777216.0f - 0.5f) * 0.6f;
}

// Streams a signal (the test signal unless given) through the processor in blocks of the given
// sizes (cycled) and returns the output channels back to back.
struct Stream
{
    QuorvinaQAudioProcessor& p;
    int channels = 2;
    long position = 0;
    std::vector<float> out[2] {};
    std::function<float (int, long)> signal = testSignal;

    void run (long totalSamples, std::vector<int> blockSizes = { 512 })
    {
        size_t bi = 0;
        while (totalSamples > 0)
        {
            const int n = (int) std::min<long> (totalSamples, blockSizes[bi++ % blockSizes.size()]);
            block (n);
            totalSamples -= n;
        }
    }

    void block (int n)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, signal (c, position + i));
        process (p, buffer);
        for (int c = 0; c < channels; ++c)
            out[c].insert (out[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        position += n;
    }
};
} // namespace

TEST (AudioBlockPath, LatencyIsTheLargestOversamplingLatencyWhateverTheChoice)
{
    for (int os : { 0, 1, 2 })
    {
        SCOPED_TRACE (os);
        auto p = makePrepared (48000.0, 512, os);
        EXPECT_GT (p->maxOversamplingLatency.load(), 0);
        EXPECT_EQ (p->getLatencySamples(), p->maxOversamplingLatency.load());
        EXPECT_EQ (p->currentOversamplingFactor.load(), oversamplingFactorForIndex (os));
    }
}

TEST (AudioBlockPath, EveryFactorOutputsTheInputDelayedByTheReportedLatency)
{
    for (int os : { 0, 1, 2 })
    {
        SCOPED_TRACE (os);
        auto p = makePrepared (48000.0, 512, os);
        Stream s { *p };
        s.run (48000);
        const int latency = p->getLatencySamples();
        double error = 0.0, energy = 0.0;
        for (int c = 0; c < 2; ++c)
            for (long k = 24000; k < 48000; ++k)
            {
                const double d = s.out[c][(size_t) k] - testSignal (c, k - latency);
                error += d * d;
                energy += (double) testSignal (c, k) * testSignal (c, k);
            }
        // The half-band filters are not linear phase: allow a small residue, far below a misalignment of one sample.
        EXPECT_LT (10.0 * std::log10 (error / energy), os == 0 ? -200.0 : -30.0);
    }
}

TEST (AudioBlockPath, SwitchingOversamplingKeepsLatencyAndChangesWithinTheBlockThroughSilence)
{
    auto p = makePrepared (48000.0, 1024, 1);
    const int latency = p->getLatencySamples();
    Stream s { *p };
    s.run (1024 * 10, { 1024 });

    for (int os : { 0, 2, 1 })
    {
        SCOPED_TRACE (os);
        setParameter (*p, "g_os", (float) os);
        const size_t changeBlockStart = s.out[0].size();
        // The change is seen at the block's start: the signal fades out over 5 ms, stays silent
        // until the alignment history holds nothing else, and the factor changes within the block.
        s.block (1024);
        EXPECT_EQ (p->currentOversamplingFactor.load(), oversamplingFactorForIndex (os));
        s.block (1024);
        for (int c = 0; c < 2; ++c)
        {
            float loudestAtStart = 0.0f;
            for (size_t k = changeBlockStart; k < changeBlockStart + 32; ++k)
                loudestAtStart = std::max (loudestAtStart, std::abs (s.out[c][k]));
            EXPECT_GT (loudestAtStart, 0.05f);
            size_t silentFrom = 0, silentTo = 0;
            for (size_t k = changeBlockStart; k < s.out[c].size() && silentTo == 0; ++k)
            {
                if (silentFrom == 0 && s.out[c][k] == 0.0f)
                    silentFrom = k;
                else if (silentFrom != 0 && s.out[c][k] != 0.0f)
                    silentTo = k;
            }
            ASSERT_GT (silentFrom, changeBlockStart);
            ASSERT_GT (silentTo, silentFrom);
            // Out of the silence the new path fades in from nothing.
            for (size_t k = silentTo; k < silentTo + 10; ++k)
                EXPECT_LT (std::abs (s.out[c][k]), 0.01f) << k - silentTo;
        }
        s.run (1024 * 10, { 1024 });
        EXPECT_EQ (p->getLatencySamples(), latency);
        for (int c = 0; c < 2; ++c)
            for (size_t k = s.out[c].size() - 1024; k < s.out[c].size(); k += 97)
                EXPECT_NEAR (s.out[c][k], testSignal (c, (long) k - latency), os == 0 ? 1e-6 : 0.02) << k;
    }
}

namespace switch_clicks
{
// Posts a kernel job for the present settings, as the 16 ms timer does, and waits until the
// builder has deposited it; the audio thread takes it up at its next 512-sample block.
void depositKernelForPresentSettings (QuorvinaQAudioProcessor& p)
{
    p.timerCallback();
    const auto stamp = ((std::uint64_t) (std::uint32_t) p.kernelGeneration.load() << 32) | (std::uint32_t) p.lastPostedKernelCounter;
    const auto start = juce::Time::getMillisecondCounter();
    const auto deposited = [&]
    {
        for (const auto& slot : p.convolver.slots)
            if (slot.stamp.load() == stamp)
                return true;
        return false;
    };
    while (! deposited() && juce::Time::getMillisecondCounter() - start < 30000)
        juce::Thread::sleep (1);
    ASSERT_TRUE (deposited());
}

// A 1 kHz sine through the processor while a parameter switches from first to second and back,
// each state held for 0.35 s: the click measure of both output channels, the larger. In linear
// phase the kernel for a switch arrives four blocks after it, so a band moving between the
// kernel and the band engine first runs in the engine alone.
double switchClickRatio (int osIndex, bool linear, const std::function<void (QuorvinaQAudioProcessor&)>& setUp,
                         const char* parameter, float first, float second)
{
    auto p = makePrepared (48000.0, 512, osIndex);
    setUp (*p);
    setParameter (*p, parameter, first);
    if (linear)
    {
        setParameter (*p, "g_phase", 1.0f);
        p->prepareToPlay (48000.0, 512);   // linear phase at once, with a kernel for these settings
    }
    Stream s { *p };
    s.signal = [] (int c, long k) { return 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) k / 48000.0 - 0.5 * c); };
    const bool movesKernel = juce::String (parameter).startsWith ("b");
    std::vector<size_t> switches;
    s.run (14400);
    for (float value : { second, first })
    {
        switches.push_back (s.out[0].size());
        setParameter (*p, parameter, value);
        s.run (4 * 512);
        if (linear && movesKernel)
            depositKernelForPresentSettings (*p);
        s.run (16800 - 4 * 512);
    }
    return std::max (click_measure::clickRatio (s.out[0], switches, 960), click_measure::clickRatio (s.out[1], switches, 960));
}
} // namespace switch_clicks

// Every band and oversampling switch made while music plays, through the whole processor at each
// oversampling factor, in zero latency and in linear phase: no switch reads far above the steady
// sine in `khost clicks`' measure.
TEST (AudioBlockPath, SwitchesWhilePlayingDoNotClick)
{
    struct Row
    {
        const char* name;
        int type;
        float freq, gainDb;
        int slope;
        const char* parameter;
        float first, second;
    };
    using namespace FilterType;
    const Row rows[] = {
        { "b1_on, Bell -12 dB", bell, 1000, -12, 0, "b1_on", 1, 0 },
        { "b1_on, Bell +6 dB", bell, 1000, 6, 0, "b1_on", 1, 0 },
        { "b1_byp, Bell -12 dB", bell, 1000, -12, 0, "b1_byp", 0, 1 },
        { "b1_type, Bell to Notch", bell, 1000, -12, 0, "b1_type", (float) bell, (float) notch },
        { "b1_chan, Stereo to Left", bell, 1000, -12, 0, "b1_chan", (float) ChannelMode::stereo, (float) ChannelMode::left },
        { "b1_slope, Low Cut 12 to 24 dB/oct", lowCut, 900, 0, 0, "b1_slope", (float) FilterSlope::slope12,
          (float) FilterSlope::slope24 },
    };
    for (bool linear : { false, true })
        for (int os : { 0, 1, 2 })
            for (const auto& row : rows)
            {
                const auto setUp = [&row] (QuorvinaQAudioProcessor& p)
                {
                    for (int b = 2; b <= 4; ++b)
                        setParameter (p, "b" + juce::String (b) + "_on", 0.0f);
                    setParameter (p, "b1_on", 1.0f);
                    setParameter (p, "b1_type", (float) row.type);
                    setParameter (p, "b1_freq", row.freq);
                    setParameter (p, "b1_gain", row.gainDb);
                    setParameter (p, "b1_slope", (float) row.slope);
                };
                const double ratio = switch_clicks::switchClickRatio (os, linear, setUp, row.parameter, row.first, row.second);
                EXPECT_LT (ratio, 2.0) << row.name << ", g_os " << os << (linear ? ", linear phase" : ", zero latency");
            }

    // The oversampling factor itself, every band flat.
    const int factorPairs[][2] = { { 1, 2 }, { 0, 1 }, { 0, 2 } };
    for (bool linear : { false, true })
        for (const auto& pair : factorPairs)
        {
            const double ratio = switch_clicks::switchClickRatio (pair[0], linear, [] (QuorvinaQAudioProcessor&) {}, "g_os",
                                                                  (float) pair[0], (float) pair[1]);
            EXPECT_LT (ratio, 2.0) << "g_os " << pair[0] << " and " << pair[1] << (linear ? ", linear phase" : ", zero latency");
        }
}

TEST (AudioBlockPath, BypassCrossfadesOver10msThenOutputsTheDelayedDryExactly)
{
    auto p = makePrepared (48000.0, 480, 0);
    setParameter (*p, "g_output", 6.0f);   // make wet and dry differ
    Stream s { *p };
    s.run (48000, { 480 });   // past the 50 ms output gain ramp
    const int latency = p->getLatencySamples();

    setParameter (*p, "g_bypass", 1.0f);
    const size_t start = s.out[0].size();
    s.block (480);   // exactly the crossfade
    const float wetGain = std::pow (10.0f, 6.0f / 20.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; i += 37)
        {
            const float g = 1.0f - (float) (i + 1) / 480.0f;
            const float dry = testSignal (c, (long) start + i - latency);
            EXPECT_NEAR (s.out[c][start + (size_t) i], g * wetGain * dry + (1.0f - g) * dry, 1e-4f);
        }
    for (int b = 0; b < 24; ++b)
        EXPECT_TRUE (p->bandEngine.bandResetRequested[b].load());

    const size_t bypassed = s.out[0].size();
    s.run (4800, { 480, 17, 1001 });
    for (int c = 0; c < 2; ++c)
        for (size_t k = bypassed; k < s.out[c].size(); ++k)
            ASSERT_EQ (s.out[c][k], testSignal (c, (long) k - latency)) << "sample " << k;

    setParameter (*p, "g_bypass", 0.0f);
    const size_t back = s.out[0].size();
    s.block (480);
    EXPECT_NEAR (s.out[0][back + 479], wetGain * testSignal (0, (long) back + 479 - latency), 1e-4f);
}

TEST (AudioBlockPath, DeltaMonitorIsSilentWhenFlatAndScalesTheDifference)
{
    auto p = makePrepared (48000.0, 512, 0);
    p->deltaMonitorEnabled = true;
    Stream s { *p };
    s.run (4096);
    for (int c = 0; c < 2; ++c)
        for (float v : s.out[c])
            ASSERT_EQ (v, 0.0f);

    // A +6 dB output gain makes the difference about the dry signal; a delta gain of 6 dB doubles it.
    setParameter (*p, "g_output", 6.0f);
    p->deltaGainDb = 6.0206f;
    s.run (48000);
    const int latency = p->getLatencySamples();
    const float difference = std::pow (10.0f, 6.0f / 20.0f) - 1.0f;   // the output gain snaps to 6.0 dB
    for (long k = 47000; k < 48000; k += 101)
        EXPECT_NEAR (s.out[0][(size_t) k + 4096], 2.0f * difference * testSignal (0, k + 4096 - latency), 1e-4f);

    p->deltaGainDb = std::numeric_limits<float>::quiet_NaN();   // treated as 0 dB, never latched
    s.run (48000);
    EXPECT_TRUE (std::isfinite (p->deltaGain));
    const size_t last = s.out[0].size() - 1;
    EXPECT_NEAR (s.out[0][last], difference * testSignal (0, (long) last - latency), 1e-4f);
}

namespace
{
// How the delta monitor is heard: the oversampling choice the processor is prepared at and the
// one it plays at (a different one is switched to while the delta is on), phase mode, bus layout.
struct DeltaRow
{
    const char* name;
    int startOs, os;
    bool linear, mono;
    // Bypass is engaged and released while the delta plays, at the factor it plays at.
    bool bypassBothWays = false;
};

// A processor with the row's phase mode and the given band edits set before prepare, so a
// linear-phase kernel carrying the bands is in force from the first block.
// Runs blocks of the signal through the processor, failing on any allocation inside processBlock.
void processWithoutAllocating (QuorvinaQAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks,
                               float (*signal) (int, long))
{
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int k = 0; k < buffer.getNumSamples(); ++k)
                buffer.setSample (c, k, signal (c, k));
        ScopedAllocationCount allocations;
        p.processBlock (buffer, midi);
        ASSERT_EQ (allocations.count(), 0);
    }
}

std::unique_ptr<QuorvinaQAudioProcessor> makeDeltaProcessor (const DeltaRow& row,
                                                             const std::function<void (QuorvinaQAudioProcessor&)>& editBands = {})
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    if (row.mono)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (p->setBusesLayout (mono));
    }
    setParameter (*p, "g_os", (float) row.startOs);
    setParameter (*p, "g_phase", row.linear ? 1.0f : 0.0f);
    if (editBands)
        editBands (*p);
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->firLatencySamples.load() > 0, row.linear);
    return p;
}

double rms (const std::function<float (long)>& x, long from, long to)
{
    double sum = 0.0;
    for (long k = from; k < to; ++k)
        sum += (double) x (k) * x (k);
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

TEST (AudioBlockPath, DeltaMonitorNullsWithEveryBandFlat)
{
    const DeltaRow rows[] = {
        { "Off, zero latency", 0, 0, false, false },     { "2x, zero latency", 1, 1, false, false },
        { "4x, zero latency", 2, 2, false, false },      { "Off, linear phase", 0, 0, true, false },
        { "2x, linear phase", 1, 1, true, false },       { "4x, linear phase", 2, 2, true, false },
        { "2x to 4x, linear phase", 1, 2, true, false }, { "4x to 2x, zero latency", 2, 1, false, false },
        { "Off to 2x, linear phase", 0, 1, true, false }, { "2x, zero latency, mono", 1, 1, false, true },
        { "4x, linear phase, mono", 2, 2, true, true },
        { "Off, zero latency, bypass both ways", 0, 0, false, false, true },
        { "2x, zero latency, bypass both ways", 1, 1, false, false, true },
        { "4x, zero latency, bypass both ways", 2, 2, false, false, true },
        { "Off, linear phase, bypass both ways", 0, 0, true, false, true },
        { "2x, linear phase, bypass both ways", 1, 1, true, false, true },
        { "4x, linear phase, bypass both ways", 2, 2, true, false, true },
        { "Off to 4x, zero latency, mono, bypass both ways", 0, 2, false, true, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto p = makeDeltaProcessor (row);
        Stream s { *p, row.mono ? 1 : 2 };
        s.signal = noiseSignal;
        // The delta comes on while the oversampling filters are full of the processed signal.
        s.run (12000);
        p->deltaMonitorEnabled = true;
        s.run (12000);
        if (row.os != row.startOs)
        {
            setParameter (*p, "g_os", (float) row.os);
            s.run (12000);
        }
        ASSERT_EQ (p->currentOversamplingFactor.load(), oversamplingFactorForIndex (row.os));
        s.run (24000, { 512, 77, 1024 });

        if (row.bypassBothWays)
        {
            // Silent through both bypass fades and the bypassed span between them, sample by
            // sample: exactly in zero-latency mode, below -90 dB in linear phase.
            const size_t from = s.out[0].size();
            setParameter (*p, "g_bypass", 1.0f);
            s.run (4800, { 512, 77 });
            setParameter (*p, "g_bypass", 0.0f);
            s.run (4800, { 512, 77 });
            for (int c = 0; c < s.channels; ++c)
                for (size_t k = from; k < s.out[c].size(); ++k)
                {
                    if (row.linear)
                        ASSERT_LT (std::abs (s.out[c][k]), 0.3f * 3.2e-5f) << "channel " << c << ", sample " << k - from;
                    else
                        ASSERT_EQ (s.out[c][k], 0.0f) << "channel " << c << ", sample " << k - from;
                }
        }

        const long end = s.position, from = end - 12000;
        for (int c = 0; c < s.channels; ++c)
        {
            const double delta = rms ([&] (long k) { return s.out[c][(size_t) k]; }, from, end);
            const double input = rms ([&] (long k) { return noiseSignal (c, k); }, from, end);
            EXPECT_LT (20.0 * std::log10 (delta / input + 1e-30), -90.0) << "channel " << c;
        }
    }
}

TEST (AudioBlockPath, DeltaMonitorAtABellIsWhatTheBellAdds)
{
    // A +6 dB bell at 1 kHz doubles a 1 kHz sine; the delta is the added half, 10^(6/20) - 1 of
    // the input, whether the bell runs in the band engine or in the linear-phase kernel.
    const DeltaRow rows[] = {
        { "Off, zero latency", 0, 0, false, false }, { "2x, zero latency", 1, 1, false, false },
        { "4x, zero latency", 2, 2, false, false },  { "Off, linear phase", 0, 0, true, false },
        { "2x, linear phase", 1, 1, true, false },   { "4x, linear phase", 2, 2, true, false },
    };
    const double amplitude = 0.25, omega = 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto p = makeDeltaProcessor (row, [] (QuorvinaQAudioProcessor& q)
        {
            setParameter (q, "b1_on", 1.0f);
            setParameter (q, "b1_type", (float) FilterType::bell);
            setParameter (q, "b1_freq", 1000.0f);
            setParameter (q, "b1_gain", 6.0f);
            setParameter (q, "b1_q", 1.0f);
        });
        p->deltaMonitorEnabled = true;
        Stream s { *p };
        s.signal = [&] (int, long k) { return (float) (amplitude * std::sin (omega * (double) k)); };
        s.run (24000);

        // The 1 kHz component over the last 100 periods.
        for (int c = 0; c < 2; ++c)
        {
            double re = 0.0, im = 0.0;
            const long end = s.position, from = end - 4800;
            for (long k = from; k < end; ++k)
            {
                re += s.out[c][(size_t) k] * std::cos (omega * (double) k);
                im += s.out[c][(size_t) k] * std::sin (omega * (double) k);
            }
            const double level = 2.0 * std::hypot (re, im) / (double) (end - from);
            const double expected = amplitude * (std::pow (10.0, 6.0 / 20.0) - 1.0);
            EXPECT_NEAR (20.0 * std::log10 (level / expected), 0.0, 0.1) << "channel " << c;
        }
    }
}

TEST (AudioBlockPath, BypassFadesTheDeltaAndSilencesItFullyBypassed)
{
    const DeltaRow rows[] = {
        { "Off, zero latency", 0, 0, false, false }, { "2x, zero latency", 1, 1, false, false },
        { "4x, linear phase", 2, 2, true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Two equal processors with the delta on and a bell so there is something to hear; one of
        // them is bypassed. During the 480-sample crossfade its delta is the other's times the
        // bypass gain, then silence; released, it plays the same delta again.
        const auto withBell = [] (QuorvinaQAudioProcessor& q)
        {
            setParameter (q, "b1_freq", 1000.0f);
            setParameter (q, "b1_gain", 6.0f);
        };
        auto bypassed = makeDeltaProcessor (row, withBell);
        auto playing = makeDeltaProcessor (row, withBell);
        bypassed->deltaMonitorEnabled = true;
        playing->deltaMonitorEnabled = true;
        Stream a { *bypassed }, b { *playing };
        a.signal = b.signal = noiseSignal;
        a.run (24000, { 480 });
        b.run (24000, { 480 });

        setParameter (*bypassed, "g_bypass", 1.0f);
        const size_t start = a.out[0].size();
        a.block (480);
        b.block (480);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < 480; ++i)
            {
                const float g = 1.0f - (float) (i + 1) / 480.0f;
                ASSERT_NEAR (a.out[c][start + i], g * b.out[c][start + i], 1e-6f) << "sample " << i;
            }
        // The bell's delta is there to fade.
        ASSERT_GT (rms ([&] (long k) { return b.out[0][(size_t) k]; }, (long) start, (long) start + 480), 0.01);

        const size_t silent = a.out[0].size();
        a.run (4800, { 480, 17 });
        b.run (4800, { 480, 17 });
        for (int c = 0; c < 2; ++c)
            for (size_t k = silent; k < a.out[c].size(); ++k)
                ASSERT_EQ (a.out[c][k], 0.0f) << "sample " << k;

        setParameter (*bypassed, "g_bypass", 0.0f);
        a.run (24000, { 480 });
        b.run (24000, { 480 });
        for (int c = 0; c < 2; ++c)
        {
            double error = 0.0, level = 0.0;
            for (size_t k = a.out[c].size() - 4800; k < a.out[c].size(); ++k)
            {
                error += (double) (a.out[c][k] - b.out[c][k]) * (a.out[c][k] - b.out[c][k]);
                level += (double) b.out[c][k] * b.out[c][k];
            }
            EXPECT_LT (10.0 * std::log10 (error / level + 1e-30), -90.0) << "channel " << c;
        }
    }
}

namespace
{
// Level of the 8-12 kHz band in one channel over [from, to), in dB: Hann-windowed 2048-point
// power spectra, averaged.
double bandLevelDb (const std::function<float (long)>& x, long from, long to)
{
    constexpr int order = 11, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame (2 * size);
    double power = 0.0;
    for (long start = from; start + size <= to; start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x (start + i);
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int bin = 8000 * size / 48000; bin <= 12000 * size / 48000; ++bin)
            power += (double) frame[(size_t) bin] * frame[(size_t) bin];
    }
    return 10.0 * std::log10 (power + 1e-30);
}
} // namespace

TEST (AudioBlockPath, DynamicBandActsAlikeInBothPhaseModes)
{
    // Three static bands (two of them carried by the kernel in linear phase) and a dynamic cut at
    // 10 kHz with its automatic threshold, on white noise. The detectors hear the plug-in's input in
    // both phase modes, so the dynamic band cuts the same: the 8-12 kHz level of the output over the
    // input's, after a second and after ten.
    double outOverIn[2][2] {};
    for (bool linear : { false, true })
    {
        auto p = makeDeltaProcessor ({ "", 1, 1, linear, false }, [] (QuorvinaQAudioProcessor& q)
        {
            const auto band = [&] (int b, int type, float freq, float gain)
            {
                const juce::String id = "b" + juce::String (b) + "_";
                setParameter (q, id + "on", 1.0f);
                setParameter (q, id + "type", (float) type);
                setParameter (q, id + "freq", freq);
                setParameter (q, id + "gain", gain);
            };
            band (1, FilterType::bell, 1000.0f, 9.0f);
            band (2, FilterType::highShelf, 500.0f, -6.0f);
            band (3, FilterType::lowCut, 80.0f, 0.0f);
            band (4, FilterType::bell, 10000.0f, -8.0f);
            setParameter (q, "b4_dyn_on", 1.0f);
        });
        ASSERT_EQ (p->firLatencySamples.load() > 0, linear);
        Stream s { *p };
        s.signal = noiseSignal;
        const int latency = p->getLatencySamples();
        int checkpoint = 0;
        for (long end : { 48000L, 480000L })
        {
            s.run (end - s.position);
            const long from = end - 24000;
            outOverIn[linear][checkpoint++] = bandLevelDb ([&] (long k) { return s.out[0][(size_t) k]; }, from, end)
                                              - bandLevelDb ([&] (long k) { return noiseSignal (0, k - latency); }, from, end);
        }
    }
    EXPECT_NEAR (outOverIn[1][0], outOverIn[0][0], 0.5) << "after a second";
    EXPECT_NEAR (outOverIn[1][1], outOverIn[0][1], 0.5) << "after ten seconds";
}

TEST (AudioBlockPath, DeltaMonitorDoesNotAllocateAtAnyFactorOrPhaseMode)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    for (bool linear : { false, true })
    {
        SCOPED_TRACE (linear ? "linear phase" : "zero latency");
        auto p = makeDeltaProcessor ({ "", 1, 1, linear, false });
        juce::AudioBuffer<float> buffer (2, 512);
        juce::AudioBuffer<float> big (2, 40000);
        const auto run = [&] (juce::AudioBuffer<float>& b, int blocks) { processWithoutAllocating (*p, b, blocks, noiseSignal); };

        run (buffer, 10);
        p->deltaMonitorEnabled = true;
        run (buffer, 10);
        setParameter (*p, "g_os", 2.0f);
        run (buffer, 10);
        setParameter (*p, "g_bypass", 1.0f);
        run (buffer, 10);
        setParameter (*p, "g_bypass", 0.0f);
        run (buffer, 10);
        run (big, 2);
        setParameter (*p, "g_os", 0.0f);
        run (buffer, 10);
    }
}

TEST (AudioBlockPath, BlockSizesDoNotChangeTheResult)
{
    const std::vector<std::vector<int>> partitions = { { 512 }, { 1 }, { 7, 333, 1, 2048 }, { 4096, 40000 } };
    for (int os : { 0, 1, 2 })
    {
        std::vector<float> reference;
        for (const auto& partition : partitions)
        {
            SCOPED_TRACE (testing::Message() << "os " << os << " first block " << partition[0]);
            auto p = makePrepared (48000.0, 512, os);
            Stream s { *p };
            s.run (60000, partition);
            if (reference.empty())
                reference = s.out[1];
            for (size_t k = 0; k < reference.size(); k += 7)
                ASSERT_NEAR (s.out[1][k], reference[k], 1e-6f) << "sample " << k;
        }
    }
}

TEST (AudioBlockPath, ZeroSampleBlockChangesNothing)
{
    auto p = makePrepared (48000.0, 512, 1);
    juce::AudioBuffer<float> empty (2, 0);
    process (*p, empty);
    EXPECT_EQ (p->inputPeak[0].load(), 0.0f);
    EXPECT_EQ (p->dryWriteIndex, 0);
}

TEST (AudioBlockPath, DryRingHoldsBlocksLongerThanAnnounced)
{
    // Announced 64 samples; the host then sends far longer blocks. The delta monitor reads the
    // dry ring: a ring sized for 64-sample blocks would give a non-zero difference here.
    auto p = makePrepared (48000.0, 64, 0);
    p->deltaMonitorEnabled = true;
    Stream s { *p };
    s.run (100000, { 40000, 33000, 27000 });
    for (int c = 0; c < 2; ++c)
        for (float v : s.out[c])
            ASSERT_EQ (v, 0.0f);
}

TEST (AudioBlockPath, NonFiniteInputBecomesSilenceBeforeAnythingSeesIt)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (int os : { 0, 1, 2 })
    {
        SCOPED_TRACE (os);
        auto poisoned = makePrepared (48000.0, 256, os);
        auto clean = makePrepared (48000.0, 256, os);
        setParameter (*poisoned, "b1_gain", 9.0f);
        setParameter (*clean, "b1_gain", 9.0f);
        for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
        {
            juce::AudioBuffer<float> a (2, 256), b (2, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    const float x = testSignal (c, blockIndex * 256 + i);
                    const bool poison = blockIndex == 3 && (i % 50) == c;
                    a.setSample (c, i, poison ? bad[i % 3] : x);
                    b.setSample (c, i, poison ? 0.0f : x);
                }
            process (*poisoned, a);
            process (*clean, b);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << blockIndex << " sample " << i;
        }
        EXPECT_TRUE (std::isfinite (poisoned->inputPeak[0].load()));
    }
}

TEST (AudioBlockPath, MonoLayoutRunsWithRightReadingAsLeft)
{
    QuorvinaQAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    setParameter (p, "g_os", 2.0f);
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    Stream s { p, 1 };
    s.run (20000);
    const int latency = p.getLatencySamples();
    EXPECT_NEAR (s.out[0][15000], testSignal (0, 15000 - latency), 0.05f);
    EXPECT_EQ (p.inputPeak[0].load(), p.inputPeak[1].load());
}

TEST (AudioBlockPath, TailLengthFollowsLatency)
{
    auto p = makePrepared (44100.0, 512, 1);
    EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), p->maxOversamplingLatency.load() / 44100.0 + 0.2);
}

TEST (AudioBlockPath, ProcessBlockDoesNotAllocateAfterPrepare)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    auto p = makePrepared (48000.0, 512, 1);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> big (2, 40000);
    const auto run = [&] (juce::AudioBuffer<float>& b, int blocks) { processWithoutAllocating (*p, b, blocks, testSignal); };

    run (buffer, 10);
    setParameter (*p, "g_os", 2.0f);
    run (buffer, 10);
    setParameter (*p, "g_os", 0.0f);
    run (buffer, 10);
    setParameter (*p, "g_bypass", 1.0f);
    run (buffer, 10);
    setParameter (*p, "g_bypass", 0.0f);
    p->deltaMonitorEnabled = true;
    run (buffer, 10);
    run (big, 2);
    // Linear phase asked for but not yet in force (no timer here): the convolver brings its
    // history's spectra up to date in zero-latency mode.
    p->deltaMonitorEnabled = false;
    setParameter (*p, "g_phase", 1.0f);
    run (buffer, 40);
}
