#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"
#include "processor/dsp/BandDynamics.h"
#include "processor/dsp/BandEngine.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/Saturation.h"
#include "processor/dsp/SectionCascade.h"

#include <climits>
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

    // Call after the engine has processed the same block: the bands take the dynamic gains the
    // engine's dynamics pass computed for it, and route as their channel modes say.
    void process (const BandEngine& source, float* left, float* right, int n, double rate)
    {
        bool active[BandEngine::numBands];
        int mode[BandEngine::numBands];
        for (int b = 0; b < BandEngine::numBands; ++b)
        {
            const auto s = source.readBandSettings (b);
            active[b] = s.on && ! s.bypass;
            mode[b] = s.channel;
            if (! active[b])
                wasInactive[b] = true;
            else if (wasInactive[b])
            {
                bands[(size_t) b].reset();
                wasInactive[b] = false;
            }
            if (active[b])
                bands[(size_t) b].update (s, rate, source.dynamicGainDb[b].load(), n);
        }
        for (int i = 0; i < n; ++i)
        {
            double xl = left[i], xr = right[i];
            for (int b = 0; b < BandEngine::numBands; ++b)
                if (active[b] && (! bands[(size_t) b].isFlat || bands[(size_t) b].saturationActive))
                    BandEngine::routeBand (bands[(size_t) b], mode[b], xl, xr, true);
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
        {
            EXPECT_FLOAT_EQ (p->bandEngine.bands[0].designFrequency, 5000.0f);
        }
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

//==============================================================================
// Dynamics, saturation, routing and listening.

namespace
{
// Amplitude of the frequency f in x[from, from + count) (count a whole number of periods).
double toneAmplitude (const std::vector<float>& x, size_t from, size_t count, double f, double rate)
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

std::function<float (int, long)> sine (double f, float amplitude, double rate = 48000.0)
{
    return [=] (int, long i) { return amplitude * (float) std::sin (2.0 * pi * f * (double) i / rate); };
}
} // namespace

TEST (FastTanh, StaysWithinTheAudibleFloorAndKeepsItsShape)
{
    double largestError = 0.0;
    float previous = -2.0f;
    for (int i = -300000; i <= 300000; ++i)
    {
        const float x = (float) i * 1.0e-4f;
        const float t = fastTanh (x);
        largestError = std::max (largestError, std::abs ((double) t - std::tanh ((double) x)));
        ASSERT_GE (t, previous - 5.0e-7f) << "not monotonic (to rounding) at " << x;
        ASSERT_LE (std::abs (t), 1.0f) << x;
        ASSERT_EQ (fastTanh (-x), -t) << x;
        previous = t;
    }
    EXPECT_LT (largestError, 1.0e-5);   // below -100 dBFS

    // The shape: odd at character 0, the negative half at half drive at character 1, and the
    // four-at-once version equal to the scalar one.
    struct Row { float v, character, expected; };
    const Row rows[] = { { 1.0f, 0.0f, (float) std::tanh (1.0) }, { -1.0f, 0.0f, (float) std::tanh (-1.0) },
                         { 2.0f, 1.0f, (float) std::tanh (2.0) }, { -2.0f, 1.0f, (float) std::tanh (-1.0) },
                         { -2.0f, 0.5f, (float) (0.5 * std::tanh (-1.0) + 0.5 * std::tanh (-2.0)) },
                         { 30.0f, 0.3f, 1.0f }, { -30.0f, 1.0f, -1.0f } };
    for (const auto& row : rows)
    {
        EXPECT_NEAR (saturationShape (row.v, row.character), row.expected, 2.0e-5f) << row.v << " at character " << row.character;
        const float in[4] { row.v, -row.v, 0.5f * row.v, 0.0f };
        float out[4];
        saturationShape4 (in, out, row.character);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (out[k], saturationShape (in[k], row.character), 1.0e-7f) << row.v << " lane " << k;
    }
}

TEST (BandDynamics, GainComputerFollowsKneeAndRange)
{
    struct Row { const char* name; float level, threshold, range, expected, tolerance; };
    const Row rows[] = {
        { "cut, 10 dB over: the range", -10, -20, -6, -6, 1e-6f },
        { "cut, 3 dB over: knee end", -17, -20, -6, -3, 1e-6f },
        { "cut, at the threshold", -20, -20, -6, 0, 1e-6f },
        { "cut, 1 dB under: the knee's bump", -21, -20, -6, 1.0f / 9.0f, 1e-5f },
        { "cut, 3 dB under", -23, -20, -6, 0, 1e-6f },
        { "cut, wide range follows the overshoot", -5, -20, -24, -15, 1e-6f },
        { "boost, 10 dB under: the range", -30, -20, 6, 6, 1e-6f },
        { "boost, 1 dB over: the mirror bump", -19, -20, 6, -1.0f / 9.0f, 1e-5f },
        { "boost, above the knee", -10, -20, 6, 0, 1e-6f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (BandDynamics::targetGainDb (row.level, row.threshold, row.range), row.expected, row.tolerance) << row.name;

    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (-12.0f, -6.0f), -8.5f);
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (-12.0f, 6.0f), -15.5f);
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (-100.0f, -6.0f), -80.0f);
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (20.0f, 6.0f), 12.0f);
    EXPECT_FLOAT_EQ (BandDynamics::levelDb (0.0f), 20.0f * std::log10 (1.0e-6f) < -100.0f ? -100.0f : 20.0f * std::log10 (1.0e-6f));
    EXPECT_FLOAT_EQ (BandDynamics::levelDb (-1.0f), -100.0f);
    EXPECT_NEAR (BandDynamics::levelDb (0.5f), -6.0206f, 1e-3f);
}

TEST (BandDynamics, TrackerRisesSlowlyFallsFastAndReseeds)
{
    const double fs = 48000.0;
    const int n = 480;
    float tracked = -60.0f;
    bool valid = false;
    int hold = 0;
    BandDynamics::LevelTracker tracker { tracked, valid, hold };

    tracker.update (-12.0f, -20.0f, n, fs);   // seeds from the first relative level
    EXPECT_TRUE (valid);
    EXPECT_FLOAT_EQ (tracked, -12.0f);

    // One block up towards -6 moves with 20 s, down towards -20 with 2 s.
    tracker.update (-6.0f, -20.0f, n, fs);
    const float kUp = (float) std::exp (-n / (20.0 * fs));
    EXPECT_NEAR (tracked, (1 - kUp) * -6.0f + kUp * -12.0f, 1e-5f);
    const float before = tracked;
    tracker.update (-20.0f, -20.0f, n, fs);
    const float kDown = (float) std::exp (-n / (2.0 * fs));
    EXPECT_NEAR (tracked, (1 - kDown) * -20.0f + kDown * before, 1e-5f);

    // More than 15 dB under for more than 3 s clears it; the next block re-seeds.
    const float held = tracked;
    int blocks = 0;
    while (valid && blocks < 1000)
    {
        tracker.update (held - 20.0f, -20.0f, n, fs);
        ++blocks;
    }
    EXPECT_EQ (blocks, 3 * 48000 / n + 1);
    EXPECT_FLOAT_EQ (tracked, held);
    tracker.update (held - 20.0f, -20.0f, n, fs);
    EXPECT_TRUE (valid);
    EXPECT_FLOAT_EQ (tracked, held - 20.0f);

    // Broadband silence holds and then clears it; hours of it never wrap the hold counter.
    hold = INT_MAX - 100;
    tracker.update (-10.0f, -90.0f, n, fs);
    EXPECT_EQ (hold, INT_MAX);
    EXPECT_FALSE (valid);
    tracker.update (-10.0f, -90.0f, n, fs);
    EXPECT_EQ (hold, INT_MAX);
    EXPECT_FALSE (valid);
}

TEST (BandEngine, MatchesTheReferenceWithRoutingDynamicsAndSaturation)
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
        setBand (*p, 0, FilterType::bell, 900, 6, 2);
        setBand (*p, 1, FilterType::lowShelf, 200, -4, 0.7f);
        setParameter (*p, bandId (1, "chan"), (float) ChannelMode::left);
        setBand (*p, 2, FilterType::highCut, 9000, 0, 0.9f, FilterSlope::slope24);
        setParameter (*p, bandId (2, "chan"), (float) ChannelMode::right);
        setBand (*p, 3, FilterType::bell, 3000, 5, 1);
        setParameter (*p, bandId (3, "chan"), (float) ChannelMode::mid);
        setBand (*p, 4, FilterType::bell, 5000, -7, 3);
        setParameter (*p, bandId (4, "chan"), (float) ChannelMode::side);
        setBand (*p, 5, FilterType::bell, 1500, 0, 1.5f);               // flat, only saturation
        setParameter (*p, bandId (5, "sat_drv"), 0.7f);
        setBand (*p, 6, FilterType::bell, 400, 3, 1);
        setParameter (*p, bandId (6, "sat_drv"), 0.4f);
        setParameter (*p, bandId (6, "sat_chr"), 0.9f);
        setParameter (*p, bandId (6, "chan"), (float) ChannelMode::side);
        setBand (*p, 7, FilterType::bell, 700, 0, 2);                     // dynamic, manual threshold
        setParameter (*p, bandId (7, "dyn_on"), 1.0f);
        setParameter (*p, bandId (7, "dyn_auto"), 0.0f);
        setParameter (*p, bandId (7, "dyn_thr"), -30.0f);
        setParameter (*p, bandId (7, "dyn_rng"), -9.0f);

        std::mt19937 rng (5);
        const int blockSizes[] = { 512, 1, 37, 256, 300, 700, 64, 257, 129, 512, 3, 1000 };
        for (int block = 0; block < 24; ++block)
        {
            if (block == 3) setParameter (*p, bandId (0, "chan"), (float) ChannelMode::mid);     // a ramp
            if (block == 5) setParameter (*p, bandId (3, "chan"), (float) ChannelMode::stereo);
            if (block == 7) setParameter (*p, bandId (5, "sat_drv"), 0.0f);                       // fades out
            if (block == 9) setParameter (*p, bandId (6, "chan"), (float) ChannelMode::left);
            if (block == 11) setParameter (*p, bandId (1, "chan"), (float) ChannelMode::side);

            const int n = blockSizes[block % 12];
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, noise (rng) * (c == 0 ? 1.0f : 0.6f));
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
        EXPECT_NE (engine.dynamicGainDb[7].load(), 0.0f);   // the dynamic band did act
    }
}

TEST (BandEngine, RoutingLeavesTheOtherChannelUntouched)
{
    // A +12 dB bell at 1 kHz on stereo noise: what each mode may change and what it must keep.
    enum Keeps { nothing, keepsLeft, keepsRight, keepsSide, keepsMid, keepsAll };
    struct Row { const char* name; int mode; bool mono; Keeps keeps; };
    const Row rows[] = {
        { "Stereo", ChannelMode::stereo, false, nothing },
        { "Left", ChannelMode::left, false, keepsRight },
        { "Right", ChannelMode::right, false, keepsLeft },
        { "Mid", ChannelMode::mid, false, keepsSide },
        { "Side", ChannelMode::side, false, keepsMid },
        { "Right on mono", ChannelMode::right, true, keepsAll },
        { "Side on mono", ChannelMode::side, true, keepsAll },
        { "Mid on mono", ChannelMode::mid, true, nothing },
    };
    for (const auto& row : rows)
    {
        const double rate = 48000.0;
        auto p = makePrepared (rate, 512, 0);
        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 1000, 12, 1);
        setParameter (*p, bandId (0, "chan"), (float) row.mode);
        std::mt19937 rng (9);
        const int channels = row.mono ? 1 : 2;
        juce::AudioBuffer<float> buffer (channels, 2048), dry (channels, 2048);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 2048; ++i)
                dry.setSample (c, i, noise (rng));
        buffer.makeCopyOf (dry);
        juce::dsp::AudioBlock<float> block (buffer);
        p->bandEngine.process (block, rate, nullptr);

        double changeL = 0, changeR = 0, changeMid = 0, changeSide = 0;
        for (int i = 0; i < 2048; ++i)
        {
            const double dl = buffer.getSample (0, i) - dry.getSample (0, i);
            const double dr = row.mono ? 0.0 : buffer.getSample (1, i) - dry.getSample (1, i);
            changeL = std::max (changeL, std::abs (dl));
            changeR = std::max (changeR, std::abs (dr));
            changeMid = std::max (changeMid, std::abs (dl + dr) / 2);
            changeSide = std::max (changeSide, std::abs (dl - dr) / 2);
        }
        switch (row.keeps)
        {
            case nothing:
                EXPECT_GT (changeL, 0.05) << row.name;
                if (! row.mono)
                {
                    EXPECT_GT (changeR, 0.05) << row.name;
                }
                break;
            case keepsLeft:  EXPECT_EQ (changeL, 0.0) << row.name; EXPECT_GT (changeR, 0.05) << row.name; break;
            case keepsRight: EXPECT_EQ (changeR, 0.0) << row.name; EXPECT_GT (changeL, 0.05) << row.name; break;
            case keepsSide:  EXPECT_LT (changeSide, 1e-6) << row.name; EXPECT_GT (changeMid, 0.05) << row.name; break;
            case keepsMid:   EXPECT_LT (changeMid, 1e-6) << row.name; EXPECT_GT (changeSide, 0.05) << row.name; break;
            case keepsAll:   EXPECT_EQ (changeL, 0.0) << row.name; break;
        }
    }
}

TEST (BandEngine, DynamicGainMovesWithItsAttackAndReleaseTimes)
{
    // Manual threshold -20 dB, range -6 dB: a 1 kHz tone at -6 dBFS in the band pulls the gain
    // down to the range with 0.4 times the attack per block; a tone at -40 dBFS lets it return
    // with the release. Block length 512 at 48 kHz.
    const double rate = 48000.0;
    const double attackMs = 50.0, releaseMs = 500.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 1000, 0, 1);
    setParameter (*p, bandId (0, "dyn_on"), 1.0f);
    setParameter (*p, bandId (0, "dyn_auto"), 0.0f);
    setParameter (*p, bandId (0, "dyn_thr"), -20.0f);
    setParameter (*p, bandId (0, "dyn_rng"), -6.0f);
    setParameter (*p, bandId (0, "dyn_atk"), (float) attackMs);
    setParameter (*p, bandId (0, "dyn_rel"), (float) releaseMs);
    auto& engine = p->bandEngine;

    std::vector<float> gains, levels;
    EngineRun run { *p };
    auto record = [&] { gains.push_back (engine.dynamicGainDb[0].load()); levels.push_back (engine.bandLevelDb[0].load()); };
    run.run (48000, sine (1000.0, 0.5f), 512, record);

    const double gAttack = std::exp (-512.0 / (0.4 * attackMs * rate / 1000.0));
    int checked = 0;
    for (size_t b = 1; b < gains.size(); ++b)
        if (levels[b] > -13.0f && gains[b - 1] > -5.99f)   // target at the range, still moving
        {
            EXPECT_NEAR (gains[b], (1 - gAttack) * -6.0 + gAttack * gains[b - 1], 1e-4) << "attack block " << b;
            ++checked;
        }
    EXPECT_GE (checked, 3);
    EXPECT_NEAR (gains.back(), -6.0f, 1e-3f);
    // The detector follows the rectified tone's peaks (-6.02 dB) with its attack and sags with
    // its release between them.
    EXPECT_GT (levels.back(), -7.5f);
    EXPECT_LT (levels.back(), -6.0f);

    // The sound follows: the tone leaves the band 6 dB down.
    const size_t last = run.left.size() - 4800;
    EXPECT_NEAR (20.0 * std::log10 (toneAmplitude (run.left, last, 4800, 1000.0, rate) / 0.5), -6.0, 0.1);

    gains.clear();
    levels.clear();
    run.run (4 * 48000, sine (1000.0, 0.01f), 512, record);
    const double gRelease = std::exp (-512.0 / (releaseMs * rate / 1000.0));
    checked = 0;
    for (size_t b = 1; b < gains.size(); ++b)
        if (levels[b] < -23.5f && gains[b - 1] < -0.01f)   // target 0, still moving
        {
            EXPECT_NEAR (gains[b], gRelease * gains[b - 1], 1e-4) << "release block " << b;
            ++checked;
        }
    EXPECT_GE (checked, 50);
    EXPECT_NEAR (gains.back(), 0.0f, 0.05f);
}

TEST (BandEngine, AutomaticThresholdTracksTheProgrammeLevel)
{
    // A 1 kHz tone in the band over a 150 Hz tone outside it. The threshold follows the band's
    // level relative to the whole signal, so turning the whole programme down changes nothing;
    // the band's tone rising over the rest is cut until the tracker has followed it.
    const double rate = 48000.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 1000, 0, 2);
    setParameter (*p, bandId (0, "dyn_on"), 1.0f);
    setParameter (*p, bandId (0, "dyn_auto"), 1.0f);
    setParameter (*p, bandId (0, "dyn_rng"), -6.0f);
    auto& engine = p->bandEngine;
    auto programme = [&] (float overall, float bandBoost)
    {
        return [=] (int, long i)
        {
            const double t = (double) i / rate;
            return overall * (float) (0.1 * bandBoost * std::sin (2.0 * pi * 1000.0 * t) + 0.4 * std::sin (2.0 * pi * 150.0 * t));
        };
    };

    EngineRun run { *p };
    run.run (2 * 48000, programme (1.0f, 1.0f));
    const float trackedLoud = engine.bands[0].trackedLevelDb;
    EXPECT_TRUE (engine.bands[0].trackerValid);
    EXPECT_NEAR (engine.dynamicGainDb[0].load(), 0.0f, 0.3f);

    run.run (2 * 48000, programme (0.1f, 1.0f));   // 20 dB quieter, same balance
    EXPECT_NEAR (engine.bands[0].trackedLevelDb, trackedLoud, 1.0f);
    EXPECT_NEAR (engine.dynamicGainDb[0].load(), 0.0f, 0.3f);

    // The band's content 12 dB up (its level relative to the whole about 8 dB up): a cut, which
    // relaxes as the tracker rises towards the new balance with its 20 s time constant.
    run.run (24000, programme (0.1f, 4.0f));
    const float cut = engine.dynamicGainDb[0].load();
    EXPECT_LT (cut, -3.0f);
    EXPECT_GE (cut, -6.0f);
    run.run (20 * 48000, programme (0.1f, 4.0f));
    EXPECT_GT (engine.dynamicGainDb[0].load(), -1.0f);
    EXPECT_GT (engine.bands[0].trackedLevelDb, trackedLoud + 4.0f);

    // Broadband silence: the target is 0 and the gain returns.
    run.run (48000, [] (int, long) { return 0.0f; });
    EXPECT_NEAR (engine.dynamicGainDb[0].load(), 0.0f, 0.01f);
}

TEST (BandEngine, MeteredBandIsMeasuredWithDynamicsOff)
{
    const double rate = 48000.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 3, FilterType::bell, 1000, 2, 1);
    auto& engine = p->bandEngine;
    EngineRun run { *p };
    run.run (4800, sine (1000.0, 0.5f));
    EXPECT_EQ (engine.bandLevelDb[3].load(), -120.0f);   // nobody asked

    engine.meteredBand = 3;
    run.run (9600, sine (1000.0, 0.5f));
    EXPECT_GT (engine.bandLevelDb[3].load(), -7.5f);   // the tone's peaks are at -6.02 dB
    EXPECT_LT (engine.bandLevelDb[3].load(), -6.0f);
    EXPECT_EQ (engine.dynamicGainDb[3].load(), 0.0f);

    engine.meteredBand = -1;
    const float frozen = engine.bandLevelDb[3].load();
    run.run (9600, sine (1000.0, 0.05f));
    EXPECT_EQ (engine.bandLevelDb[3].load(), frozen);
}

TEST (BandEngine, SaturationAddsHarmonicsOnlyWhereTheBandIs)
{
    // A flat bell at 1 kHz with drive 1: a tone in the band gains harmonics (odd at character 0,
    // even ones too at character 1); a tone an octave and more away gains almost none; drive 0
    // adds nothing at all.
    struct Row { const char* name; double toneHz; float drive, character; double harmonicHz; double minDb, maxDb; };
    const Row rows[] = {
        { "in band, 3rd harmonic, character 0", 1000, 1.0f, 0.0f, 3000, -40, 0 },
        { "in band, no 2nd harmonic at character 0", 1000, 1.0f, 0.0f, 2000, -200, -90 },
        { "in band, 2nd harmonic at character 1", 1000, 1.0f, 1.0f, 2000, -40, 0 },
        { "out of band, 3rd harmonic", 150, 1.0f, 0.0f, 450, -200, -45 },   // in band it is -15 dB
        { "drive 0", 1000, 0.0f, 0.0f, 3000, -200, -120 },
    };
    const double rate = 48000.0;
    for (const auto& row : rows)
    {
        auto p = makePrepared (rate, 512, 0);
        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 1000, 0, 2);
        setParameter (*p, bandId (0, "sat_drv"), row.drive);
        setParameter (*p, bandId (0, "sat_chr"), row.character);
        EngineRun run { *p };
        run.run (24000, sine (row.toneHz, 0.1f));
        const size_t from = run.left.size() - 4800;
        const double fundamental = toneAmplitude (run.left, from, 4800, row.toneHz, rate);
        const double harmonicDb = 20.0 * std::log10 (toneAmplitude (run.left, from, 4800, row.harmonicHz, rate) / fundamental + 1e-12);
        EXPECT_GE (harmonicDb, row.minDb) << row.name;
        EXPECT_LE (harmonicDb, row.maxDb) << row.name;
    }

    // Drive back to 0: once the drive has glided out the path is gone, its state is clear and
    // the band sounds exactly like one that never saturated.
    auto saturated = makePrepared (rate, 512, 0), clean = makePrepared (rate, 512, 0);
    for (auto* p : { saturated.get(), clean.get() })
    {
        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 1000, 4, 2);
    }
    setParameter (*saturated, bandId (0, "sat_drv"), 0.5f);
    EngineRun a { *saturated }, b { *clean };
    a.run (9600, sine (1000.0, 0.2f));
    b.run (9600, sine (1000.0, 0.2f));
    setParameter (*saturated, bandId (0, "sat_drv"), 0.0f);
    a.run (48000, sine (1000.0, 0.2f));
    b.run (48000, sine (1000.0, 0.2f));
    EXPECT_FALSE (saturated->bandEngine.bands[0].saturationActive);
    EXPECT_EQ (saturated->bandEngine.bands[0].satDcOut[0], 0.0f);
    for (size_t i = a.left.size() - 512; i < a.left.size(); ++i)
        ASSERT_EQ (a.left[i], b.left[i]) << i;
}

TEST (BandEngine, ListeningPlaysTheBandPassedSignal)
{
    // A Bell at 1 kHz, Q 4, auditioned: its own tone comes out at +6 dB, a tone two octaves
    // below is all but gone.
    struct Row { double toneHz; double minDb, maxDb; };
    const Row rows[] = { { 1000, 5.8, 6.2 }, { 250, -200, -30 } };
    const double rate = 48000.0;
    for (const auto& row : rows)
    {
        auto p = makePrepared (rate, 512, 0);
        allBandsOff (*p);
        setBand (*p, 2, FilterType::bell, 1000, 0, 4);
        p->bandEngine.listenBand = 2;
        EngineRun run { *p };
        run.run (24000, sine (row.toneHz, 0.1f));
        const size_t from = run.left.size() - 4800;
        const double db = 20.0 * std::log10 (toneAmplitude (run.left, from, 4800, row.toneHz, rate) / 0.1);
        EXPECT_GE (db, row.minDb) << row.toneHz;
        EXPECT_LE (db, row.maxDb) << row.toneHz;
        EXPECT_NEAR (toneAmplitude (run.right, from, 4800, row.toneHz, rate), toneAmplitude (run.left, from, 4800, row.toneHz, rate), 1e-6);
    }
}

TEST (BandEngine, ListeningStopsAndSwitchesWithoutAClick)
{
    // Two bands at the same frequency: switching from one to the other must fade the first out
    // with its own filters before the second, cleared, fades in. Clearing the held filters at
    // once would cut the +6 dB tone off in one sample.
    const double rate = 48000.0;
    const float amplitude = 0.25f;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 1000, 0, 4);
    setBand (*p, 1, FilterType::bell, 1000, 0, 4);
    auto& engine = p->bandEngine;
    engine.listenBand = 0;
    EngineRun run { *p };
    run.run (9600, sine (1000.0, amplitude), 64);

    engine.listenBand = 1;
    run.run (64, sine (1000.0, amplitude), 64);
    EXPECT_EQ (engine.lastListenBand, 0);   // still fading out band 0
    run.run (9600 - 64, sine (1000.0, amplitude), 64);
    EXPECT_EQ (engine.lastListenBand, 1);
    EXPECT_FLOAT_EQ (engine.listenMix, 1.0f);

    engine.listenBand = -1;
    run.run (9600, sine (1000.0, amplitude), 64);
    EXPECT_EQ (engine.lastListenBand, -1);
    EXPECT_EQ (engine.listenMix, 0.0f);

    // No sample moves further than the steady +6 dB tone does (with the equal-power blend's
    // small overshoot).
    const double steadyStep = 2.0 * amplitude * 2.0 * std::sin (pi * 1000.0 / rate);
    double largestStep = 0.0;
    for (size_t i = 4800; i < run.left.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (run.left[i] - run.left[i - 1]));
    EXPECT_LE (largestStep, 1.15 * steadyStep);

    // After the fade-out the block passes unchanged.
    const auto dry = sine (1000.0, amplitude);
    for (size_t i = run.left.size() - 4800; i < run.left.size(); ++i)
        ASSERT_EQ (run.left[i], dry (0, (long) i)) << i;
}

TEST (BandEngine, DynamicsSaturationAndListeningAllocateNothing)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocation counting is not available in this build";
    auto p = makePrepared (48000, 512, 1);
    for (int b = 0; b < BandEngine::numBands; ++b)
    {
        setBand (*p, b, FilterType::bell, 100.0f + 300.0f * b, 3, 1);
        setParameter (*p, bandId (b, "chan"), (float) (b % 5));
        setParameter (*p, bandId (b, "dyn_on"), b % 2 == 0 ? 1.0f : 0.0f);
        setParameter (*p, bandId (b, "sat_drv"), b % 3 == 0 ? 0.5f : 0.0f);
    }
    p->bandEngine.listenBand = 4;
    p->bandEngine.meteredBand = 5;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::mt19937 rng (1);
    auto fill = [&] { for (int c = 0; c < 2; ++c) for (int i = 0; i < 512; ++i) buffer.setSample (c, i, noise (rng)); };
    for (int i = 0; i < 4; ++i)
    {
        fill();
        p->processBlock (buffer, midi);
    }
    ScopedAllocationCount allocations;
    for (int i = 0; i < 8; ++i)
    {
        if (i == 4)
            p->bandEngine.listenBand = 7;
        fill();
        p->processBlock (buffer, midi);
    }
    EXPECT_EQ (allocations.count(), 0);
}

// The audio thread reads a band's settings out again only when one of its raw values changed. Every
// edit, of a band's own parameter or of the global proportional Q, must show at the next block.
TEST (BandEngine, SettingsSnapshotFollowsEveryEditAtTheNextBlock)
{
    auto p = makePrepared();
    auto& engine = p->bandEngine;
    const auto expectSameAsFreshRead = [&engine] (const char* edit)
    {
        const BandSettings* cached = engine.refreshSettings();
        for (int b = 0; b < BandEngine::numBands; ++b)
        {
            const auto fresh = engine.readBandSettings (b);
            const auto& c = cached[b];
            const bool same = c.on == fresh.on && c.bypass == fresh.bypass && c.frequency == fresh.frequency
                              && c.gainDb == fresh.gainDb && c.q == fresh.q && c.type == fresh.type && c.slope == fresh.slope
                              && c.channel == fresh.channel && c.dynamicsOn == fresh.dynamicsOn
                              && c.dynamicsAuto == fresh.dynamicsAuto && c.thresholdDb == fresh.thresholdDb
                              && c.rangeDb == fresh.rangeDb && c.attackMs == fresh.attackMs && c.releaseMs == fresh.releaseMs
                              && c.saturationDrive == fresh.saturationDrive
                              && c.saturationCharacter == fresh.saturationCharacter && c.proportionalQ == fresh.proportionalQ;
            ASSERT_TRUE (same) << edit << ", band " << b + 1;
        }
    };
    expectSameAsFreshRead ("first block");
    struct Row { const char* edit; juce::String id; float value; };
    const Row rows[] = { { "gain of band 3", "b3_gain", 7.5f }, { "type of band 7", "b7_type", (float) FilterType::highShelf },
                         { "band 24 on", "b24_on", 1.0f }, { "proportional Q", "g_propq", 1.0f },
                         { "proportional Q off again", "g_propq", 0.0f }, { "channel of band 1", "b1_chan", (float) ChannelMode::side },
                         { "gain of band 3 back", "b3_gain", 0.0f } };
    for (const auto& row : rows)
    {
        setParameter (*p, row.id, row.value);
        expectSameAsFreshRead (row.edit);
        expectSameAsFreshRead (row.edit);   // and it stays so with nothing changed
    }
}
