#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"
#include "processor/dsp/BandEngine.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/SectionCascade.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace testing_helpers;

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

juce::String bandId (int band, const char* suffix)
{
    return "b" + juce::String (band + 1) + "_" + suffix;
}

void setBand (QuorvinaQAudioProcessor& p, int band, int type, float freq, float gainDb, float q = 1.0f, int slope = 0)
{
    setParameter (p, bandId (band, "on"), 1.0f);
    setParameter (p, bandId (band, "type"), (float) type);
    setParameter (p, bandId (band, "freq"), freq);
    setParameter (p, bandId (band, "gain"), gainDb);
    setParameter (p, bandId (band, "q"), q);
    setParameter (p, bandId (band, "slope"), (float) slope);
}

void allBandsOff (QuorvinaQAudioProcessor& p)
{
    for (int b = 0; b < BandEngine::numBands; ++b)
        setParameter (p, bandId (b, "on"), 0.0f);
}

float noise (std::mt19937& rng)
{
    return std::uniform_real_distribution<float> (-0.5f, 0.5f) (rng);
}

// The bands run one by one, sample by sample, through BandProcessor::processChannel: the plain
// recurrence the engine's cascade must reproduce.
struct ReferenceBands
{
    std::vector<BandProcessor> bands = std::vector<BandProcessor> (BandEngine::numBands);
    bool wasInactive[BandEngine::numBands];

    explicit ReferenceBands (double rate)
    {
        for (auto& b : bands)
            b.prepare (rate);
        std::fill (std::begin (wasInactive), std::end (wasInactive), true);
    }

    void process (const BandEngine& source, float* left, float* right, int n, double rate)
    {
        bool active[BandEngine::numBands];
        for (int b = 0; b < BandEngine::numBands; ++b)
        {
            const auto s = source.readBandSettings (b);
            active[b] = s.on && ! s.bypass;
            if (! active[b])
                wasInactive[b] = true;
            else if (wasInactive[b])
            {
                bands[(size_t) b].reset();
                wasInactive[b] = false;
            }
            if (active[b])
                bands[(size_t) b].update (s, rate, 0.0f, n);
        }
        for (int i = 0; i < n; ++i)
        {
            double xl = left[i], xr = right[i];
            for (int b = 0; b < BandEngine::numBands; ++b)
                if (active[b] && ! bands[(size_t) b].isFlat)
                {
                    xl = bands[(size_t) b].processChannel (0, xl);
                    xr = bands[(size_t) b].processChannel (1, xr);
                }
            left[i] = std::abs (xl) <= 10.0 ? (float) xl : 0.0f;
            right[i] = std::abs (xr) <= 10.0 ? (float) xr : 0.0f;
        }
    }
};

// Runs blocks of a fixed two-tone signal through the whole processor.
struct Stream
{
    QuorvinaQAudioProcessor& p;
    long position = 0;

    void run (long totalSamples, int blockSize = 512)
    {
        for (; totalSamples > 0; totalSamples -= blockSize)
        {
            const int n = (int) std::min<long> (blockSize, totalSamples);
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.3f * (float) std::sin (0.031 * (double) (position + i) + c));
            process (p, buffer);
            position += n;
        }
    }
};

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}
} // namespace

//==============================================================================
TEST (SectionCascade, BothKernelsEqualThePlainRecurrence)
{
    std::mt19937 rng (7);
    for (int numSections : { 1, 2, 3, 5, 8, 9, 17, 24 })
        for (int n : { 1, 2, 5, 8, 15, 16, 17, 256 })
            for (bool wide : { false, true })
            {
                if (wide && ! SectionCascade::wideKernelSupported())
                    continue;
                auto cascade = std::make_unique<SectionCascade>();
                cascade->useWideKernel = wide;
                std::vector<SectionFilter> left ((size_t) numSections), right ((size_t) numSections);
                for (int s = 0; s < numSections; ++s)
                {
                    // A stable resonant section with a non-zero state on each channel.
                    const double r = 0.5 + 0.45 * std::uniform_real_distribution<double> (0, 1) (rng);
                    const double th = std::uniform_real_distribution<double> (0.01, 3.0) (rng);
                    const BiquadSection d { 1.0 + noise (rng), noise (rng), noise (rng), 1.0, -2.0 * r * std::cos (th), r * r };
                    left[(size_t) s].setCoefficients (d);
                    right[(size_t) s].setCoefficients (d);
                    left[(size_t) s].s1 = noise (rng);
                    left[(size_t) s].s2 = noise (rng);
                    right[(size_t) s].s1 = noise (rng);
                    right[(size_t) s].s2 = noise (rng);
                    const double c[5] { d.b0, d.b1, d.b2, d.a1, d.a2 };
                    const double ls[2] { left[(size_t) s].s1, left[(size_t) s].s2 };
                    const double rs[2] { right[(size_t) s].s1, right[(size_t) s].s2 };
                    cascade->append (c, ls, rs);
                }

                alignas (32) double xy[2 * 256];
                std::vector<double> expected (2 * (size_t) n);
                for (int t = 0; t < n; ++t)
                {
                    xy[2 * t] = noise (rng);
                    xy[2 * t + 1] = noise (rng);
                    double l = xy[2 * t], r = xy[2 * t + 1];
                    for (int s = 0; s < numSections; ++s)
                    {
                        l = left[(size_t) s].processSample (l);
                        r = right[(size_t) s].processSample (r);
                    }
                    expected[2 * (size_t) t] = l;
                    expected[2 * (size_t) t + 1] = r;
                }
                cascade->process (xy, n, 0, numSections);

                const std::string row = std::to_string (numSections) + " sections, " + std::to_string (n)
                                        + " samples, " + (wide ? "AVX2" : "baseline");
                for (int t = 0; t < 2 * n; ++t)
                    ASSERT_NEAR (xy[t], expected[(size_t) t], 1e-9 * (1.0 + std::abs (expected[(size_t) t]))) << row << " value " << t;
                for (int s = 0; s < numSections; ++s)
                {
                    double ls[2], rs[2];
                    cascade->readState (s, ls, rs);
                    ASSERT_NEAR (ls[0], left[(size_t) s].s1, 1e-9) << row << " state of section " << s;
                    ASSERT_NEAR (rs[1], right[(size_t) s].s2, 1e-9) << row << " state of section " << s;
                }
            }
}

//==============================================================================
TEST (BandEngine, MatchesTheBandByBandRecurrenceThroughChangesAndRamps)
{
    for (bool wide : { false, true })
    {
        if (wide && ! SectionCascade::wideKernelSupported())
            continue;
        SCOPED_TRACE (wide ? "AVX2 kernel" : "baseline kernel");
        const double rate = 48000.0;
        auto p = makePrepared (rate, 512, 0);
        auto& engine = p->bandEngine;
        engine.prepare (rate, 4096, 2);
        engine.reset();
        engine.cascade.useWideKernel = wide;
        ReferenceBands reference (rate);

        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 1000, 9, 2);
        setBand (*p, 1, FilterType::highCut, 8000, 0, 0.9f, FilterSlope::slope48);
        setBand (*p, 2, FilterType::lowShelf, 200, -4, 0.7f);
        setBand (*p, 5, FilterType::tilt, 2000, 3);
        setBand (*p, 9, FilterType::lowCut, 40, 0, 0.7071f, FilterSlope::slope96);

        std::mt19937 rng (11);
        const int blockSizes[] = { 512, 1, 37, 256, 300, 700, 64, 257, 129, 512, 3, 1000 };
        for (int block = 0; block < 24; ++block)
        {
            // Changes between blocks: gain glides, a type change and a cut slope change (ramps),
            // a slope change on a bell (no ramp), a band switched on, one bypassed and back.
            if (block == 2) setParameter (*p, bandId (0, "gain"), -6.0f);
            if (block == 3) setParameter (*p, bandId (2, "type"), (float) FilterType::highShelf);
            if (block == 4) setParameter (*p, bandId (1, "slope"), (float) FilterSlope::slope12);
            if (block == 5) setParameter (*p, bandId (0, "slope"), (float) FilterSlope::slope96);
            if (block == 6) setBand (*p, 14, FilterType::notch, 3000, 0, 4);
            if (block == 8) setParameter (*p, bandId (5, "byp"), 1.0f);
            if (block == 10) setParameter (*p, bandId (5, "byp"), 0.0f);
            if (block == 12) setParameter (*p, bandId (9, "freq"), 400.0f);

            const int n = blockSizes[block % 12];
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, noise (rng));
            std::vector<float> refL (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            std::vector<float> refR (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);

            juce::dsp::AudioBlock<float> audio (buffer);
            engine.process (audio, rate, nullptr);
            reference.process (engine, refL.data(), refR.data(), n, rate);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR (buffer.getSample (0, i), refL[(size_t) i], 2e-6f) << "block " << block << " sample " << i;
                ASSERT_NEAR (buffer.getSample (1, i), refR[(size_t) i], 2e-6f) << "block " << block << " sample " << i;
            }
        }
    }
}

TEST (BandEngine, SineThroughTheProcessorMatchesMagnitudeAt)
{
    struct Row { double rate; double sineHz; };
    const Row rows[] = { { 48000, 60 }, { 48000, 200 }, { 48000, 1000 }, { 48000, 2500 }, { 48000, 9000 },
                         { 48000, 15000 }, { 96000, 1000 }, { 96000, 20000 } };
    for (const auto& row : rows)
    {
        auto p = makePrepared (row.rate, 512, 0);
        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 1000, 9, 2);
        setBand (*p, 1, FilterType::highCut, 8000, 0, 0.9f, FilterSlope::slope48);
        setBand (*p, 2, FilterType::lowShelf, 200, -4, 0.7f);
        setBand (*p, 3, FilterType::tilt, 3000, 2);

        double expected = 1.0;
        for (int b = 0; b < 4; ++b)
        {
            const auto s = p->bandEngine.readBandSettings (b);
            BiquadSection sections[maxBandSections];
            int count = 0;
            designBandSections (s.type, row.rate, s.frequency, s.q, s.gainDb, s.slope, sections, &count);
            expected *= bandMagnitudeAt (sections, count, row.sineHz, row.rate);
        }

        const int total = (int) row.rate / 2;
        std::vector<float> in, out;
        for (int start = 0; start < total; start += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
            {
                const float v = 0.25f * (float) std::sin (2.0 * pi * row.sineHz * (start + i) / row.rate);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
                in.push_back (v);
            }
            process (*p, buffer);
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 512);
        }
        const double measuredDb = 20.0 * std::log10 (rms (out, out.size() - 8192) / rms (in, in.size() - 8192));
        EXPECT_NEAR (measuredDb, 20.0 * std::log10 (expected), 0.02) << row.sineHz << " Hz at " << row.rate;
    }
}

//==============================================================================
TEST (BandProcessor, GlidesGeometricallyAndSettlesInTime)
{
    const double rate = 48000.0;
    BandProcessor band;
    band.prepare (rate);
    BandSettings s;
    s.on = true;
    s.frequency = 100.0f;
    s.gainDb = 0.0f;
    band.update (s, rate, 0.0f, 512);
    EXPECT_FLOAT_EQ (band.designFrequency, 100.0f);   // the first update starts at the target

    s.frequency = 10000.0f;
    s.gainDb = 12.0f;
    band.update (s, rate, 0.0f, 512);
    const double moved = (std::log2 (band.designFrequency) - std::log2 (100.0)) / (std::log2 (10000.0) - std::log2 (100.0));
    EXPECT_NEAR (moved, 1.0 - std::exp (-512.0 / 2400.0), 1e-4);

    // Every block moves less than the one before (no step), and 250 ms (5 time constants)
    // brings both within 1 % of the way.
    double lastStep = band.designGainDb;
    float lastGain = band.designGainDb;
    for (int block = 2; block * 512 <= 12288; ++block)
    {
        band.update (s, rate, 0.0f, 512);
        const double step = band.designGainDb - lastGain;
        EXPECT_GT (step, 0.0);
        EXPECT_LT (step, lastStep);
        lastStep = step;
        lastGain = band.designGainDb;
    }
    EXPECT_NEAR (band.designGainDb, 12.0f, 0.01f * 12.0f);
    EXPECT_NEAR (std::log2 (band.designFrequency), std::log2 (10000.0), 0.01 * std::log2 (100.0));

    // The glide's time constant does not depend on the block length.
    BandProcessor shortBlocks;
    shortBlocks.prepare (rate);
    s.gainDb = 0.0f;
    shortBlocks.update (s, rate, 0.0f, 32);
    s.gainDb = 12.0f;
    for (int i = 0; i < 16; ++i)
        shortBlocks.update (s, rate, 0.0f, 32);
    BandProcessor longBlock;
    longBlock.prepare (rate);
    s.gainDb = 0.0f;
    longBlock.update (s, rate, 0.0f, 512);
    s.gainDb = 12.0f;
    longBlock.update (s, rate, 0.0f, 512);
    EXPECT_NEAR (shortBlocks.designGainDb, longBlock.designGainDb, 1e-3);
}

TEST (BandProcessor, ClampsGlidesAndProportionalQ)
{
    struct Row
    {
        const char* name;
        double rate;
        int type;
        float freq, gain, q;
        bool proportional;
        float expectedFreq, expectedQ;
    };
    const Row rows[] = {
        { "30 kHz at 44.1k", 44100, FilterType::bell, 30000, 3, 1, false, 19845, 1 },
        { "30 kHz at 192k", 192000, FilterType::bell, 30000, 3, 1, false, 30000, 1 },
        { "50 kHz at 192k", 192000, FilterType::bell, 50000, 3, 1, false, 40000, 1 },
        { "5 Hz", 48000, FilterType::bell, 5, 3, 1, false, 20, 1 },
        { "Q below range", 48000, FilterType::bell, 1000, 3, 0.01f, false, 1000, 0.1f },
        { "Q above range", 48000, FilterType::bell, 1000, 3, 50, false, 1000, 18 },
        { "proportional Q, 0 dB", 48000, FilterType::bell, 1000, 0, 2, true, 1000, 1.1f },
        { "proportional Q, 7.5 dB", 48000, FilterType::bell, 1000, 7.5f, 2, true, 1000, 2 * 0.775f },
        { "proportional Q, -15 dB", 48000, FilterType::bell, 1000, -15, 2, true, 1000, 2 },
        { "proportional Q, +24 dB", 48000, FilterType::bell, 1000, 24, 2, true, 1000, 2 },
        { "proportional Q ignores shelves", 48000, FilterType::lowShelf, 1000, 0, 2, true, 1000, 2 },
    };
    for (const auto& row : rows)
    {
        BandProcessor band;
        band.prepare (row.rate);
        BandSettings s;
        s.on = true;
        s.type = row.type;
        s.frequency = row.freq;
        s.gainDb = row.gain;
        s.q = row.q;
        s.proportionalQ = row.proportional;
        band.update (s, row.rate, 0.0f, 512);
        EXPECT_NEAR (band.designFrequency, row.expectedFreq, row.expectedFreq * 1e-5f) << row.name;
        EXPECT_NEAR (band.designQ, row.expectedQ, row.expectedQ * 1e-5f) << row.name;
    }
}

TEST (BandProcessor, NonFiniteSettingsHoldTheLastGlidedValue)
{
    BandProcessor band;
    band.prepare (48000);
    BandSettings s;
    s.on = true;
    s.frequency = 500.0f;
    s.gainDb = 6.0f;
    s.q = 3.0f;
    band.update (s, 48000, 0.0f, 512);
    const float f = band.designFrequency, g = band.designGainDb, q = band.designQ;
    s.frequency = std::numeric_limits<float>::quiet_NaN();
    s.gainDb = std::numeric_limits<float>::infinity();
    s.q = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 5; ++i)
        band.update (s, 48000, 0.0f, 512);
    EXPECT_NEAR (band.designFrequency, f, f * 1e-5f);
    EXPECT_NEAR (band.designGainDb, g, 1e-4f);
    EXPECT_NEAR (band.designQ, q, q * 1e-5f);
    EXPECT_TRUE (band.sectionStatesAreFinite());
}

TEST (BandProcessor, RedesignsOnlyWhileTheGlideMoves)
{
    BandProcessor band;
    band.prepare (48000);
    BandSettings s;
    s.on = true;
    s.gainDb = 6.0f;
    band.update (s, 48000, 0.0f, 512);
    s.gainDb = -6.0f;
    for (int i = 0; i < 2000; ++i)
        band.update (s, 48000, 0.0f, 512);
    const unsigned int settled = band.designCount;
    for (int i = 0; i < 50; ++i)
        band.update (s, 48000, 0.0f, 512);
    EXPECT_EQ (band.designCount, settled);   // settled: no redesign
    s.gainDb = -5.0f;
    band.update (s, 48000, 0.0f, 512);
    EXPECT_EQ (band.designCount, settled + 1u);
}

TEST (BandProcessor, TopologyChangesClearAndRampButSlopeOnlyMattersToCuts)
{
    struct Row
    {
        const char* name;
        int type, slope, channel;
        int newType, newSlope, newChannel;
        bool expectRamp;
    };
    using namespace FilterType;
    const Row rows[] = {
        { "bell to low shelf", bell, 0, 0, lowShelf, 0, 0, true },
        { "slope of a bell", bell, 0, 0, bell, 5, 0, false },
        { "slope of a tilt", tilt, 1, 0, tilt, 4, 0, false },
        { "slope of a low cut", lowCut, 0, 0, lowCut, 3, 0, true },
        { "slope of a high cut", highCut, 5, 0, highCut, 6, 0, true },
        { "channel of a bell", bell, 0, 0, bell, 0, 3, true },
        { "nothing", notch, 0, 0, notch, 0, 0, false },
    };
    for (const auto& row : rows)
    {
        BandProcessor band;
        band.prepare (48000);
        BandSettings s;
        s.on = true;
        s.gainDb = 6.0f;
        s.type = row.type;
        s.slope = row.slope;
        s.channel = row.channel;
        band.update (s, 48000, 0.0f, 512);
        for (int i = 0; i < 100; ++i)
        {
            band.processChannel (0, 0.3 * std::sin (i * 0.3));
            band.processChannel (1, 0.2 * std::cos (i * 0.2));
        }
        const double stateBefore = band.sections[0].s1;
        ASSERT_NE (stateBefore, 0.0) << row.name;

        s.type = row.newType;
        s.slope = row.newSlope;
        s.channel = row.newChannel;
        band.update (s, 48000, 0.0f, 512);
        EXPECT_EQ (band.rampRemaining[0], row.expectRamp ? 240 : 0) << row.name;
        EXPECT_EQ (band.rampRemaining[1], row.expectRamp ? 240 : 0) << row.name;
        EXPECT_EQ (band.sections[0].s1 == 0.0, row.expectRamp) << row.name;
    }

    // The ramp fades from dry to the new output: the first sample is the dry input, and the
    // wet share grows by 1 / 240 per sample.
    BandProcessor band;
    band.prepare (48000);
    BandSettings s;
    s.on = true;
    s.gainDb = 12.0f;
    band.update (s, 48000, 0.0f, 512);
    s.type = FilterType::highShelf;
    band.update (s, 48000, 0.0f, 512);
    EXPECT_EQ (band.processChannel (0, 0.5), 0.5);
    EXPECT_EQ (band.rampLength[0], 240);
}

//==============================================================================
TEST (BandEngine, ResetRequestsSnapTheBandToItsTargets)
{
    // A raised flag clears the band at the next block: it starts at its new settings with no
    // glide; without the flag the band glides.
    for (bool raise : { false, true })
    {
        auto p = makePrepared (48000, 512, 0);
        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 100, 6);
        Stream s { *p };
        s.run (2048);
        setParameter (*p, bandId (0, "freq"), 5000.0f);
        if (raise)
            p->bandEngine.bandResetRequested[0] = true;
        s.run (512);
        EXPECT_FALSE (p->bandEngine.bandResetRequested[0].load());
        if (raise)
            EXPECT_FLOAT_EQ (p->bandEngine.bands[0].designFrequency, 5000.0f);
        else
            EXPECT_LT (p->bandEngine.bands[0].designFrequency, 400.0f);
    }
}

TEST (BandEngine, EditsOfTheProcessorRaiseResets)
{
    struct Row
    {
        const char* name;
        std::function<void (QuorvinaQAudioProcessor&)> action;
        int firstBand, lastBand;   // the bands expected flagged
    };
    const std::vector<Row> rows = {
        { "addBand", [] (QuorvinaQAudioProcessor& p) { p.addBand (2000, 3); }, 4, 4 },
        { "removeBand", [] (QuorvinaQAudioProcessor& p) { p.removeBand (2); }, 2, 2 },
        { "toggleAB", [] (QuorvinaQAudioProcessor& p) { p.toggleAB(); }, 0, 23 },
        { "copyAB", [] (QuorvinaQAudioProcessor& p) { p.copyAB (0); }, 0, 23 },
        { "state load", [] (QuorvinaQAudioProcessor& p)
          {
              juce::MemoryBlock state;
              p.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          }, 0, 23 },
    };
    for (const auto& row : rows)
    {
        auto p = makePrepared (48000, 512, 0);
        Stream s { *p };
        s.run (512);
        row.action (*p);
        for (int b = 0; b < BandEngine::numBands; ++b)
            EXPECT_EQ (p->bandEngine.bandResetRequested[b].load(), b >= row.firstBand && b <= row.lastBand)
                << row.name << " band " << b;
        s.run (512);
        for (int b = 0; b < BandEngine::numBands; ++b)
            EXPECT_FALSE (p->bandEngine.bandResetRequested[b].load()) << row.name << " band " << b;
    }
}

TEST (BandEngine, BypassedBandStartsAgainFromItsTargets)
{
    auto p = makePrepared (48000, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 100, 6);
    Stream s { *p };
    s.run (2048);
    setParameter (*p, bandId (0, "byp"), 1.0f);
    setParameter (*p, bandId (0, "freq"), 8000.0f);
    s.run (512);
    setParameter (*p, bandId (0, "byp"), 0.0f);
    s.run (512);
    EXPECT_FLOAT_EQ (p->bandEngine.bands[0].designFrequency, 8000.0f);
}

TEST (BandEngine, NonFiniteBandStateIsClearedNotLatched)
{
    const double rate = 48000.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 1000, 6);
    auto& engine = p->bandEngine;

    auto runBlock = [&] (float level)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, level * (float) std::sin (0.1 * i));
        juce::dsp::AudioBlock<float> block (buffer);
        engine.process (block, rate, nullptr);
        return buffer;
    };
    runBlock (0.5f);
    engine.bands[0].sections[0].s1 = std::numeric_limits<double>::infinity();   // an overflow inside the cascade
    engine.bands[0].sections[1].s2 = std::numeric_limits<double>::quiet_NaN();
    runBlock (0.5f);
    EXPECT_EQ (engine.nonFiniteBandResets, 1);
    EXPECT_TRUE (engine.bands[0].sectionStatesAreFinite());

    const auto after = runBlock (0.5f);
    EXPECT_GT (after.getMagnitude (0, 0, 512), 0.4f);   // sound again, not latched silent
    EXPECT_GT (after.getMagnitude (1, 0, 512), 0.4f);

    // A non-finite input sample becomes 0 and leaves the filters intact.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
    juce::dsp::AudioBlock<float> block (buffer);
    engine.process (block, rate, nullptr);
    EXPECT_TRUE (engine.bands[0].sectionStatesAreFinite());
    EXPECT_EQ (engine.nonFiniteBandResets, 1);
}

TEST (BandEngine, GuardsMonoAndMaskedBands)
{
    const double rate = 48000.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    auto& engine = p->bandEngine;

    // Samples beyond +-10 are written as 0; within, unchanged with every band off.
    {
        juce::AudioBuffer<float> buffer (2, 4);
        const float values[] = { 10.0f, -10.5f, 3.0f, 11.0f };
        for (int i = 0; i < 4; ++i)
            buffer.setSample (0, i, values[i]), buffer.setSample (1, i, -values[i]);
        juce::dsp::AudioBlock<float> block (buffer);
        engine.process (block, rate, nullptr);
        const float expected[] = { 10.0f, 0.0f, 3.0f, 0.0f };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (buffer.getSample (0, i), expected[i]) << i;
            EXPECT_EQ (buffer.getSample (1, i), -expected[i]) << i;
        }
    }

    setBand (*p, 0, FilterType::bell, 1000, 12, 1);
    std::mt19937 rng (3);
    juce::AudioBuffer<float> stereo (2, 300), mono (1, 300), masked (2, 300), dry (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        const float l = noise (rng), r = noise (rng);
        for (auto* b : { &stereo, &masked, &dry })
            b->setSample (0, i, l), b->setSample (1, i, r);
        mono.setSample (0, i, l);
    }
    engine.reset();
    juce::dsp::AudioBlock<float> stereoBlock (stereo);
    engine.process (stereoBlock, rate, nullptr);

    engine.reset();
    juce::dsp::AudioBlock<float> monoBlock (mono);
    engine.process (monoBlock, rate, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << i;

    // A band the linear-phase engine renders is skipped here.
    engine.reset();
    bool mask[BandEngine::numBands] = { true };
    juce::dsp::AudioBlock<float> maskedBlock (masked);
    engine.process (maskedBlock, rate, mask);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (masked.getSample (c, i), dry.getSample (c, i));
    EXPECT_NE (stereo.getSample (0, 299), dry.getSample (0, 299));
}

TEST (BandEngine, ProcessingAllocatesNothing)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocation counting is not available in this build";
    auto p = makePrepared (48000, 512, 1);
    for (int b = 0; b < BandEngine::numBands; ++b)
        setBand (*p, b, b % 2 == 0 ? FilterType::bell : FilterType::highCut, 100.0f + 300.0f * b, 3, 1, b % 7);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
    }
    setParameter (*p, bandId (3, "type"), (float) FilterType::lowShelf);   // a ramp
    setParameter (*p, bandId (4, "gain"), -5.0f);                           // a glide
    ScopedAllocationCount allocations;
    for (int i = 0; i < 8; ++i)
        p->processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0);
}

TEST (BandEngine, GainJumpGlidesWithoutStepsOrClicks)
{
    // A 1.5 kHz sine (16 whole periods per block, so a block's RMS is exact) through a bell there whose gain jumps from 0 to +12 dB: the level rises block
    // by block with shrinking steps, reaches +12 dB within 250 ms, and no sample jumps further
    // than the loudest steady sine does.
    const double rate = 48000.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 1500, 0, 1);
    const float amplitude = 0.1f;
    long position = 0;
    auto runBlock = [&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * pi * 1500.0 * (double) (position + i) / rate));
        position += 512;
        process (*p, buffer);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    };
    for (int i = 0; i < 20; ++i)
        runBlock();

    setParameter (*p, bandId (0, "gain"), 12.0f);
    std::vector<float> out;
    std::vector<double> blockDb;
    for (int block = 0; block < 40; ++block)
    {
        const auto b = runBlock();
        out.insert (out.end(), b.begin(), b.end());
        blockDb.push_back (20.0 * std::log10 (rms (b, 0) / (amplitude / std::sqrt (2.0))));
    }

    // Block levels lag the design by the filter's own settling; compare from the second block on.
    for (size_t b = 2; b < blockDb.size(); ++b)
    {
        const double step = blockDb[b] - blockDb[b - 1];
        EXPECT_GE (step, -0.01) << "block " << b;
        EXPECT_LE (step, blockDb[b - 1] - blockDb[b - 2] + 0.01) << "block " << b;
    }
    // Each block sounds at the gain the 50 ms glide has reached by then.
    for (size_t b = 0; b < blockDb.size(); ++b)
        EXPECT_NEAR (blockDb[b], 12.0 * (1.0 - std::exp (-(double) (b + 1) * 512.0 / (0.05 * rate))), 0.3) << "block " << b;
    const int settledBlock = (int) std::ceil (0.25 * rate / 512.0);
    EXPECT_NEAR (blockDb[(size_t) settledBlock], 12.0, 0.15);
    EXPECT_NEAR (blockDb.back(), 12.0, 0.01);

    const double loudestStep = amplitude * std::pow (10.0, 12.0 / 20.0) * 2.0 * std::sin (pi * 1500.0 / rate);
    double largestStep = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (out[i] - out[i - 1]));
    EXPECT_LE (largestStep, loudestStep * 1.02);
}
