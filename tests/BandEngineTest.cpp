// The band engine against the band-by-band reference and the designer's magnitude, its resets,
// guards, routing, allocations and settings snapshot.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "BandEngineTestSupport.h"
#include "ClickMeasure.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/SectionCascade.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace band_engine_test
{
namespace
{
// Runs blocks of a fixed two-tone signal through the whole processor.
struct Stream
{
    QuorvinaQAudioProcessor& p;
    // Carries on across calls to run, so the sine phase has no jump between one run and the next
    // and an edit made between them is the only change the bands see.
    long position = 0;

    void run (long totalSamples, int blockSize = 512)
    {
        for (; totalSamples > 0; totalSamples -= blockSize)
        {
            // The last block takes just what is left: a run of 1000 with blocks of 512 gives 512
            // and 488, after which totalSamples is -24 and the loop ends.
            const int n = (int) std::min<long> (blockSize, totalSamples);
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.3f * (float) std::sin (0.031 * (double) (position + i) + c));
            // The output is dropped with the local buffer. Tests that use Stream look at the
            // engine's state afterwards, not at the sound.
            process (p, buffer);
            position += n;
        }
    }
};

// Root mean square of x from index from to its end. The index must be below x.size(): at the size
// itself the division is 0 / 0, and above it the unsigned subtraction wraps round.
double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}
} // namespace

// Feeds the same noise to the engine and to a plain reference and compares them sample by sample,
// so state carried over a block edge or through a ramp must agree as well as the steady filters.
TEST (BandEngine, MatchesTheBandByBandRecurrenceThroughChangesAndRamps)
{
    for (bool wide : { false, true })
    {
        // Without support for the wide kernel the test still covers the baseline one; forcing the
        // wide one there could run instructions the processor lacks.
        if (wide && ! SectionCascade::wideKernelSupported())
            continue;
        SCOPED_TRACE (wide ? "AVX2 kernel" : "baseline kernel");
        const double rate = 48000.0;
        auto p = makePrepared (rate, 512, 0);
        auto& engine = p->bandEngine;
        // The engine is driven directly here with blocks of up to 1000 samples, more than the 512
        // given to makePrepared, so it is prepared again with more room.
        engine.prepare (rate, 4096, 2);
        engine.reset();
        // Set after prepare and reset, so that neither of them can alter which kernel this pass
        // runs.
        engine.cascade.useWideKernel = wide;
        // Built anew for each kernel and kept over the 24 blocks, because it has to carry its own
        // filter memory from block to block as the engine does.
        ReferenceBands reference (rate);

        allBandsOff (*p);
        setBand (*p, 0, FilterType::bell, 1000, 9, 2);
        setBand (*p, 1, FilterType::highCut, 8000, 0, 0.9f, FilterSlope::slope48);
        setBand (*p, 2, FilterType::lowShelf, 200, -4, 0.7f);
        setBand (*p, 5, FilterType::tilt, 2000, 3);
        setBand (*p, 9, FilterType::lowCut, 40, 0, 0.7071f, FilterSlope::slope96);

        // The fixed seed restarts for each kernel, so both are tested on the same noise and a
        // failure can be repeated.
        std::mt19937 rng (11);
        // The 24 blocks go through this list twice, 7542 samples in total. Sizes such as 1, 3 and
        // 37 put block edges at uneven places, also in the middle of ramps and glides.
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
            // The band is bypassed for blocks 8 and 9, which have 129 and 512 samples. It comes
            // back at block 10, which is only 3 samples long, so its return has to carry on
            // correctly into the following block.
            if (block == 8) setParameter (*p, bandId (5, "byp"), 1.0f);
            if (block == 10) setParameter (*p, bandId (5, "byp"), 0.0f);
            if (block == 12) setParameter (*p, bandId (9, "freq"), 400.0f);

            const int n = blockSizes[block % 12];
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, noise (rng));
            // The copies have to be taken before the engine runs, since it writes its output over
            // the input in this buffer.
            std::vector<float> refL (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            std::vector<float> refR (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);

            juce::dsp::AudioBlock<float> audio (buffer);
            engine.process (audio, rate, nullptr);
            // Keep this after the engine's call: the reference is handed the engine as well, in
            // the state this block has left it in.
            reference.process (engine, refL.data(), refR.data(), n, rate);

            for (int i = 0; i < n; ++i)
            {
                // An ASSERT ends the test at the first sample that differs. Later samples would
                // differ too once the filter states have parted, and would hide where it began.
                ASSERT_NEAR (buffer.getSample (0, i), refL[(size_t) i], 2e-6f) << "block " << block << " sample " << i;
                ASSERT_NEAR (buffer.getSample (1, i), refR[(size_t) i], 2e-6f) << "block " << block << " sample " << i;
            }
        }
    }
}

// Measures the level of a steady sine through the whole processor and compares it with the product
// of the four bands' designed magnitudes at that frequency.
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
            // The settings are read back through the engine, so the expected curve uses the values
            // the parameters really hold, including any rounding on the way in, and not the
            // literals above.
            const auto s = p->bandEngine.readBandSettings (b);
            BiquadSection sections[maxBandSections];
            int count = 0;
            // Fills the first count entries of sections; the magnitude below must be given that
            // count so it does not read the unset rest.
            designBandSections (s.type, row.rate, s.frequency, s.q, s.gainDb, s.slope, sections, &count);
            // The bands run in series, so their linear magnitudes multiply, which is the same as
            // adding their decibels.
            expected *= bandMagnitudeAt (sections, count, row.sineHz, row.rate);
        }

        // Half a second, which the loop rounds up to whole blocks: at 48 kHz 24000 samples become
        // 47 blocks, or 24064 samples.
        const int total = (int) row.rate / 2;
        std::vector<float> in, out;
        for (int start = 0; start < total; start += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
            {
                // The phase comes from start + i, so the sine runs on over block edges; restarting
                // it in each block would add energy at other frequencies and spoil the reading.
                const float v = 0.25f * (float) std::sin (2.0 * pi * row.sineHz * (start + i) / row.rate);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
                in.push_back (v);
            }
            process (*p, buffer);
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 512);
        }
        // Only the last 8192 samples count. At 48 kHz that leaves the first 0.33 s for the filters
        // and any glide to settle. Input and output use the same window.
        const double measuredDb = 20.0 * std::log10 (rms (out, out.size() - 8192) / rms (in, in.size() - 8192));
        EXPECT_NEAR (measuredDb, 20.0 * std::log10 (expected), 0.02) << row.sineHz << " Hz at " << row.rate;
    }
}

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
        // Raised after the edit and before the next block, so that one block meets both the new
        // frequency and the flag.
        if (raise)
            p->bandEngine.bandResetRequested[0] = true;
        // One block is 10.7 ms at 48 kHz. A band that glides from 100 Hz must still be below 400
        // Hz after it, while a reset band must already be at 5000 Hz.
        s.run (512);
        // Holds in both passes: a raised flag is taken down by the block that acts on it, so the
        // band is not cleared again at each later block.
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
        // Both ends are inclusive and count from 0. Rows that expect every band use 23 as a
        // literal, which has to follow BandEngine::numBands if that changes.
        int firstBand, lastBand;   // the bands expected flagged
    };
    // The bands keep the state makePrepared leaves them in, as allBandsOff is not called here. The
    // addBand row depends on that: it expects index 4 to be the one taken.
    const std::vector<Row> rows = {
        { "addBand", [] (QuorvinaQAudioProcessor& p) { p.addBand (2000, 3); }, 4, 4 },
        { "removeBand", [] (QuorvinaQAudioProcessor& p) { p.removeBand (2); }, 2, 2 },
        { "toggleAB", [] (QuorvinaQAudioProcessor& p) { p.toggleAB(); }, 0, 23 },
        { "copyAB", [] (QuorvinaQAudioProcessor& p) { p.copyAB (0); }, 0, 23 },
        { "state load", [] (QuorvinaQAudioProcessor& p)
          {
              juce::MemoryBlock state;
              // Saves the current state and loads the same one back, so the flags are expected
              // even though no setting ends up different.
              p.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          }, 0, 23 },
    };
    for (const auto& row : rows)
    {
        auto p = makePrepared (48000, 512, 0);
        Stream s { *p };
        // Lets a block use up flags that may have been raised during preparation; otherwise they
        // would be counted as the action's own.
        s.run (512);
        row.action (*p);
        // Compares both ways: bands inside the range must be flagged, and bands outside it must
        // not be, since a needless reset would cut off their filter memory.
        for (int b = 0; b < BandEngine::numBands; ++b)
            EXPECT_EQ (p->bandEngine.bandResetRequested[b].load(), b >= row.firstBand && b <= row.lastBand)
                << row.name << " band " << b;
        // One block must lower the flags of all bands, those that are switched off included.
        s.run (512);
        for (int b = 0; b < BandEngine::numBands; ++b)
            EXPECT_FALSE (p->bandEngine.bandResetRequested[b].load()) << row.name << " band " << b;
    }
}

// No reset flag is raised by hand here. Coming back from bypass must by itself start the band at
// its present settings.
TEST (BandEngine, BypassedBandStartsAgainFromItsTargets)
{
    auto p = makePrepared (48000, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 100, 6);
    Stream s { *p };
    s.run (2048);
    // The bypass and the new frequency reach the same block, so the band's design may still stand
    // at 100 Hz while it is out of use.
    setParameter (*p, bandId (0, "byp"), 1.0f);
    setParameter (*p, bandId (0, "freq"), 8000.0f);
    s.run (512);
    setParameter (*p, bandId (0, "byp"), 0.0f);
    s.run (512);
    // A glide from 100 Hz could not have reached 8000 Hz within this single block, so equality
    // shows that the band started there.
    EXPECT_FLOAT_EQ (p->bandEngine.bands[0].designFrequency, 8000.0f);
}

TEST (BandEngine, NonFiniteBandStateIsClearedNotLatched)
{
    const double rate = 48000.0;
    auto p = makePrepared (rate, 512, 0);
    allBandsOff (*p);
    setBand (*p, 0, FilterType::bell, 1000, 6);
    auto& engine = p->bandEngine;

    // Calls the engine directly and returns the processed buffer. The sine starts at phase 0 in
    // each call, which is harmless as only its peak is checked.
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
    // Gets the band running first, so the bad values below land in filter state that is in use.
    runBlock (0.5f);
    engine.bands[0].sections[0].s1 = std::numeric_limits<double>::infinity();   // an overflow inside the cascade
    engine.bands[0].sections[1].s2 = std::numeric_limits<double>::quiet_NaN();
    runBlock (0.5f);
    // Two bad values in different sections of one band count as a single reset: the counter goes
    // by band, not by section or value.
    EXPECT_EQ (engine.nonFiniteBandResets, 1);
    EXPECT_TRUE (engine.bands[0].sectionStatesAreFinite());

    const auto after = runBlock (0.5f);
    // The sine is about 764 Hz with a peak of 0.5, and the bell at 1 kHz raises it. A peak over
    // 0.4 therefore means the band passes sound again.
    EXPECT_GT (after.getMagnitude (0, 0, 512), 0.4f);   // sound again, not latched silent
    EXPECT_GT (after.getMagnitude (1, 0, 512), 0.4f);

    // A non-finite input sample becomes 0 and leaves the filters intact.
    juce::AudioBuffer<float> buffer (2, 64);
    // The rest of the buffer is silent, so the infinity and the NaN are the only input that could
    // upset the filters.
    buffer.clear();
    buffer.setSample (0, 10, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
    juce::dsp::AudioBlock<float> block (buffer);
    engine.process (block, rate, nullptr);
    EXPECT_TRUE (engine.bands[0].sectionStatesAreFinite());
    // Still 1 from the earlier block: the bad samples were replaced ahead of the filters, so there
    // was nothing to reset.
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
        // 10.0 tests the limit itself, which still passes. The right channel gets the negated
        // values, so both channels meet 10.5 and 11 in magnitude and each limit is tried from both
        // signs.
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
    // The stereo, masked and dry buffers hold the same noise and mono holds its left channel, so
    // the results below can be compared sample by sample.
    juce::AudioBuffer<float> stereo (2, 300), mono (1, 300), masked (2, 300), dry (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        const float l = noise (rng), r = noise (rng);
        for (auto* b : { &stereo, &masked, &dry })
            b->setSample (0, i, l), b->setSample (1, i, r);
        mono.setSample (0, i, l);
    }
    // A reset comes before each of the three runs, so they start from equal filter memory; what
    // one run leaves behind would otherwise show up as a difference in the next.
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
    // The initialiser sets only the first element to true and the others to false. Band 0 is also
    // the only band switched on, so with it masked the output must equal the input exactly.
    bool mask[BandEngine::numBands] = { true };
    juce::dsp::AudioBlock<float> maskedBlock (masked);
    engine.process (maskedBlock, rate, mask);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (masked.getSample (c, i), dry.getSample (c, i));
    // Guards against an empty pass: the same noise without the mask is changed by the band, so the
    // equality above is due to the mask.
    EXPECT_NE (stereo.getSample (0, 299), dry.getSample (0, 299));
}

TEST (BandEngine, ProcessingAllocatesNothing)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocation counting is not available in this build";
    auto p = makePrepared (48000, 512, 1);
    // Switches on every band, even indices as bells and odd ones as high cuts, at 100 Hz up to
    // 7000 Hz for band 23, with b % 7 going through slope indices 0 to 6.
    for (int b = 0; b < BandEngine::numBands; ++b)
        setBand (*p, b, b % 2 == 0 ? FilterType::bell : FilterType::highCut, 100.0f + 300.0f * b, 3, 1, b % 7);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Runs before counting starts, so work done only in the first blocks is not held against
    // steady processing.
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
    }
    // The edits are made before the counter exists, because setting a parameter may allocate. The
    // ramp and the glide they start then run inside the counted blocks.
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
    // 20 blocks are 10240 samples, about 213 ms, in which the filter settles at 0 dB before the
    // gain jumps.
    for (int i = 0; i < 20; ++i)
        runBlock();

    setParameter (*p, bandId (0, "gain"), 12.0f);
    std::vector<float> out;
    std::vector<double> blockDb;
    for (int block = 0; block < 40; ++block)
    {
        const auto b = runBlock();
        out.insert (out.end(), b.begin(), b.end());
        // A sine's RMS is its amplitude divided by the square root of 2, so 0 dB here is the input
        // level and the reading is the bell's gain.
        blockDb.push_back (20.0 * std::log10 (rms (b, 0) / (amplitude / std::sqrt (2.0))));
    }

    // Block levels lag the design by the filter's own settling; compare from the second block on.
    for (size_t b = 2; b < blockDb.size(); ++b)
    {
        // The glide is exponential, so each step is smaller than the one before: the expected
        // levels are about 2.31, 4.17 and 5.67 dB, with steps of 1.86 and then 1.50 dB. The 0.01
        // allows for measuring error.
        const double step = blockDb[b] - blockDb[b - 1];
        EXPECT_GE (step, -0.01) << "block " << b;
        EXPECT_LE (step, blockDb[b - 1] - blockDb[b - 2] + 0.01) << "block " << b;
    }
    // Each block sounds at the gain the 50 ms glide has reached by then.
    for (size_t b = 0; b < blockDb.size(); ++b)
        EXPECT_NEAR (blockDb[b], 12.0 * (1.0 - std::exp (-(double) (b + 1) * 512.0 / (0.05 * rate))), 0.3) << "block " << b;
    // 0.25 * 48000 / 512 is 23.4, rounded up to 24. By the end of block 24 the glide has reached
    // about 11.94 dB, inside the 0.15 allowed.
    const int settledBlock = (int) std::ceil (0.25 * rate / 512.0);
    EXPECT_NEAR (blockDb[(size_t) settledBlock], 12.0, 0.15);
    EXPECT_NEAR (blockDb.back(), 12.0, 0.01);

    // Neighbouring samples of a sine with amplitude A differ by at most 2 A sin(pi f / rate). At
    // +12 dB the amplitude is 0.398, which gives about 0.078.
    const double loudestStep = amplitude * std::pow (10.0, 12.0 / 20.0) * 2.0 * std::sin (pi * 1500.0 / rate);
    double largestStep = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (out[i] - out[i - 1]));
    EXPECT_LE (largestStep, loudestStep * 1.02);
}

// Every switch of a band while a 1 kHz sine plays, at the engine's three processing rates: the
// band fades against its dry input, so no switch reads far above the steady sine in the second
// difference (`khost clicks`' measure). Each row switches from its first value to the second and
// back; both channels are measured.
TEST (BandEngine, SwitchesOfABandDoNotClick)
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
        { "on, Bell -12 dB at 1 kHz", bell, 1000, -12, 0, "on", 1, 0 },
        { "on, Bell +12 dB at 1 kHz", bell, 1000, 12, 0, "on", 1, 0 },
        { "on, High Shelf +6 dB at 500 Hz", highShelf, 500, 6, 0, "on", 1, 0 },
        { "on, Low Cut 900 Hz 24 dB/oct", lowCut, 900, 0, FilterSlope::slope24, "on", 1, 0 },
        { "on, Bell -12 dB at 3 kHz", bell, 3000, -12, 0, "on", 1, 0 },
        { "bypass, Bell -12 dB at 1 kHz", bell, 1000, -12, 0, "byp", 0, 1 },
        { "type, Bell to Notch", bell, 1000, -12, 0, "type", (float) bell, (float) notch },
        { "channel, Stereo to Left", bell, 1000, -12, 0, "chan", (float) ChannelMode::stereo, (float) ChannelMode::left },
        { "channel, Stereo to Side", bell, 1000, -12, 0, "chan", (float) ChannelMode::stereo, (float) ChannelMode::side },
        { "slope, Low Cut 12 to 24 dB/oct", lowCut, 900, 0, FilterSlope::slope12, "slope", (float) FilterSlope::slope12,
          (float) FilterSlope::slope24 },
    };
    for (int osIndex : { 0, 1, 2 })
        for (const auto& row : rows)
        {
            const int factor = oversamplingFactorForIndex (osIndex);
            auto p = makePrepared (48000.0, 512, osIndex);
            allBandsOff (*p);
            setBand (*p, 0, row.type, row.freq, row.gainDb, 1.0f, row.slope);
            // Set before any audio runs, so the first segment plays the starting state and the
            // switch into it is not measured.
            setParameter (*p, bandId (0, row.parameter), row.first);

            EngineRun run (*p);
            // The signal below reads this rate through its reference to run, so it must be set
            // first; the tone then stays at 1 kHz at each factor.
            run.rate = 48000.0 * factor;
            // Right a little behind left, so a Side band has something to filter.
            const auto signal = [&run] (int c, long i)
            {
                return 0.25f * (float) std::sin (2.0 * pi * 1000.0 * (double) i / run.rate - 0.5 * c);
            };
            // The block and the segment grow with the factor, so each pass covers the same length
            // of time at its own rate.
            const int block = 512 * factor;
            const long segment = (long) (0.2 * run.rate);
            std::vector<size_t> switches;
            run.run (segment, signal, block);
            // Switches there and back, since fading a band out and fading it in are separate cases
            // that could each click.
            for (float value : { row.second, row.first })
            {
                // Taken before the edit, so it is the index of the first output sample rendered
                // with the new value.
                switches.push_back (run.left.size());
                setParameter (*p, bandId (0, row.parameter), value);
                run.run (segment, signal, block);
            }
            const size_t steady = (size_t) (0.02 * run.rate);
            const double left = click_measure::clickRatio (run.left, switches, steady);
            const double right = click_measure::clickRatio (run.right, switches, steady);
            // The worse channel decides, because a change to Left or Side can disturb the two
            // channels differently.
            EXPECT_LT (std::max (left, right), 1.5) << row.name << ", factor " << factor << ": left " << left << ", right " << right;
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
        // The engine writes in place, so dry keeps the input for working out what each mode
        // changed.
        buffer.makeCopyOf (dry);
        juce::dsp::AudioBlock<float> block (buffer);
        p->bandEngine.process (block, rate, nullptr);

        double changeL = 0, changeR = 0, changeMid = 0, changeSide = 0;
        for (int i = 0; i < 2048; ++i)
        {
            const double dl = buffer.getSample (0, i) - dry.getSample (0, i);
            // Mono has no second channel to read, so its change is taken as 0. The mono rows
            // therefore judge changeL alone.
            const double dr = row.mono ? 0.0 : buffer.getSample (1, i) - dry.getSample (1, i);
            changeL = std::max (changeL, std::abs (dl));
            changeR = std::max (changeR, std::abs (dr));
            // Mid is half the sum and side half the difference. Changes of 0.2 in both channels
            // give 0.2 in mid and 0 in side, so a band on mid must show nothing in changeSide.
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
            // Exactly 0, since the other channel must not be written with altered values at all.
            case keepsLeft:  EXPECT_EQ (changeL, 0.0) << row.name; EXPECT_GT (changeR, 0.05) << row.name; break;
            case keepsRight: EXPECT_EQ (changeR, 0.0) << row.name; EXPECT_GT (changeL, 0.05) << row.name; break;
            // Here both channels are rewritten from mid and side, so float rounding may leave a
            // trace in the part that is kept; hence 1e-6 and not 0.
            case keepsSide:  EXPECT_LT (changeSide, 1e-6) << row.name; EXPECT_GT (changeMid, 0.05) << row.name; break;
            case keepsMid:   EXPECT_LT (changeMid, 1e-6) << row.name; EXPECT_GT (changeSide, 0.05) << row.name; break;
            case keepsAll:   EXPECT_EQ (changeL, 0.0) << row.name; break;
        }
    }
}

// The audio thread reads a band's settings out again only when one of its raw values changed. Every
// edit, of a band's own parameter or of the global proportional Q, must show at the next block.
TEST (BandEngine, SettingsSnapshotFollowsEveryEditAtTheNextBlock)
{
    auto p = makePrepared();
    auto& engine = p->bandEngine;
    // Compares the engine's kept settings with a fresh read for every band, so an edit that is
    // missed and one that lands on the wrong band both fail.
    const auto expectSameAsFreshRead = [&engine] (const char* edit)
    {
        const BandSettings* cached = engine.refreshSettings();
        for (int b = 0; b < BandEngine::numBands; ++b)
        {
            const auto fresh = engine.readBandSettings (b);
            const auto& c = cached[b];
            // The fields are listed by hand: a new BandSettings field has to be added here, or a
            // stale copy of it would go unnoticed. Exact equality is right, as both sides come
            // from the same parameter values.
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
    // These ids count bands from 1, so b3_gain belongs to index 2. Proportional Q is a single
    // global value that must reach all bands, and it is turned off again to check both directions.
    const Row rows[] = { { "gain of band 3", "b3_gain", 7.5f }, { "type of band 7", "b7_type", (float) FilterType::highShelf },
                         { "band 24 on", "b24_on", 1.0f }, { "proportional Q", "g_propq", 1.0f },
                         { "proportional Q off again", "g_propq", 0.0f }, { "channel of band 1", "b1_chan", (float) ChannelMode::side },
                         { "gain of band 3 back", "b3_gain", 0.0f } };
    for (const auto& row : rows)
    {
        setParameter (*p, row.id, row.value);
        expectSameAsFreshRead (row.edit);
        // The first call picks up the edit; this one finds nothing changed and has to return the
        // kept settings intact.
        expectSameAsFreshRead (row.edit);   // and it stays so with nothing changed
    }
}

} // namespace band_engine_test
