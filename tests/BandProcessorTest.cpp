// One band's processor: its glides, clamps and redesigns.

#include <gtest/gtest.h>

#include "processor/dsp/BandProcessor.h"
#include "processor/dsp/FilterDesign.h"

#include <cmath>
#include <limits>

// The glide is a one-pole approach with a time constant of 50 ms, 2400 samples at 48 kHz. Gain
// moves in decibels and frequency in octaves, so equal times cover equal musical distances.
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
    // The fraction of the way covered in octaves. One block of 512 samples covers 1 - exp(-512 /
    // 2400), about 0.192, which takes 100 Hz to about 242 Hz.
    const double moved = (std::log2 (band.designFrequency) - std::log2 (100.0)) / (std::log2 (10000.0) - std::log2 (100.0));
    EXPECT_NEAR (moved, 1.0 - std::exp (-512.0 / 2400.0), 1e-4);

    // Every block moves less than the one before (no step), and 250 ms (5 time constants)
    // brings both within 1 % of the way.
    double lastStep = band.designGainDb;
    float lastGain = band.designGainDb;
    // Block 1 has already run above. Block 24 ends at sample 12288, which is 256 ms or 5.12 time
    // constants, and exp(-5.12) leaves about 0.6 % of the way.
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
    // This first update only sets the starting point, since a fresh band jumps to its target. The
    // same is done for longBlock below.
    shortBlocks.update (s, rate, 0.0f, 32);
    s.gainDb = 12.0f;
    // Sixteen blocks of 32 make the same 512 samples. The exponentials multiply, exp(-32 / 2400)
    // to the 16th power being exp(-512 / 2400), so both bands must end at the same gain.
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
    // Frequency is held between 20 Hz and the smaller of 40 kHz and 0.45 of the rate: 0.45 * 44100
    // = 19845. Q is held between 0.1 and 18. Proportional Q scales a bell's Q by 0.55 at 0 dB,
    // rising linearly to 1 at 15 dB of boost or cut and staying there: at 7.5 dB the factor is
    // 0.55 + 0.45 / 2 = 0.775.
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
        // A new band for each row, because only the first update jumps to its target; a reused one
        // would still be gliding from the row before.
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
    // A NaN that got into a recursive glide would stay there. Several blocks also show that the
    // held values do not drift.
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
    // About 21 seconds of audio, hundreds of time constants, so the glide has stopped moving
    // altogether rather than merely come close.
    for (int i = 0; i < 2000; ++i)
        band.update (s, 48000, 0.0f, 512);
    const unsigned int settled = band.designCount;
    for (int i = 0; i < 50; ++i)
        band.update (s, 48000, 0.0f, 512);
    EXPECT_EQ (band.designCount, settled);   // settled: no redesign
    s.gainDb = -5.0f;
    band.update (s, 48000, 0.0f, 512);
    // One update redesigns at most once, however far the new target is.
    EXPECT_EQ (band.designCount, settled + 1u);
}

TEST (BandProcessor, TopologyChangesRetireTheOldSectionsButSlopeOnlyMattersToCuts)
{
    struct Row
    {
        const char* name;
        int type, slope, channel;
        int newType, newSlope, newChannel;
        bool expectChange;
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
        BandProcessor band, retiring;
        band.prepare (48000);
        retiring.prepare (48000);
        BandSettings s;
        s.on = true;
        s.gainDb = 6.0f;
        s.type = row.type;
        s.slope = row.slope;
        s.channel = row.channel;
        // The last argument is false, as for the first block of a run: the band switches on
        // without a fade. A fade started here would still be counted in fade.remaining in the rows
        // that expect 0.
        ASSERT_TRUE (band.followSwitch (true, 48000, false));
        band.update (band.handOverTopology (s, true, retiring, 48000), 48000, 0.0f, 512);
        // Fills the section states with something other than zero, so that a kept state can be
        // told from a cleared one.
        for (int i = 0; i < 100; ++i)
        {
            band.processChannel (0, 0.3 * std::sin (i * 0.3));
            band.processChannel (1, 0.2 * std::cos (i * 0.2));
        }
        const double stateBefore = band.sections[0].s1;
        // With a zero here, the comparisons of s1 below could not tell a reset from a state left
        // alone.
        ASSERT_NE (stateBefore, 0.0) << row.name;

        // The old sections, with their state, retire and fade out; the band starts clean with the
        // new topology and fades in from dry.
        s.type = row.newType;
        s.slope = row.newSlope;
        s.channel = row.newChannel;
        band.update (band.handOverTopology (s, true, retiring, 48000), 48000, 0.0f, 512);
        EXPECT_EQ (retiring.isRunning(), row.expectChange) << row.name;
        EXPECT_EQ (band.lastType, row.newType) << row.name;
        EXPECT_EQ (band.lastChannel, row.newChannel) << row.name;
        // Compares two truths: the state is zero exactly when the row expects a change. No sample
        // has run since the update, so a fresh section still holds its zeros.
        EXPECT_EQ (band.sections[0].s1 == 0.0, row.expectChange) << row.name;
        // 240 samples are 5 ms at 48 kHz. The fade counts down per sample, not per update, so the
        // whole length is still ahead.
        EXPECT_EQ (band.fade.remaining, row.expectChange ? 240 : 0) << row.name;
        if (row.expectChange)
        {
            EXPECT_EQ (retiring.lastType, row.type) << row.name;
            EXPECT_EQ (retiring.lastChannel, row.channel) << row.name;
            // Exact equality is intended: the state is handed over as it is, not computed again.
            EXPECT_EQ (retiring.sections[0].s1, stateBefore) << row.name;
            EXPECT_EQ (retiring.fade.from, 1.0) << row.name;
            EXPECT_EQ (retiring.fade.to, 0.0) << row.name;
            EXPECT_EQ (retiring.fade.remaining, 240) << row.name;

            // Another change while the old topology is still retiring waits for it.
            BandSettings next = s;
            next.type = FilterType::tilt;
            next.channel = ChannelMode::side;
            // The settings come back with the band's present type and channel, so the band keeps
            // its topology until the retiring one has stopped.
            const auto held = band.handOverTopology (next, true, retiring, 48000);
            EXPECT_EQ (held.type, row.newType) << row.name;
            EXPECT_EQ (held.channel, row.newChannel) << row.name;
        }
    }

    // The fade-in goes from dry to the new output: the first sample is the dry input.
    BandProcessor band;
    band.prepare (48000);
    BandSettings s;
    s.on = true;
    s.gainDb = 12.0f;
    band.update (s, 48000, 0.0f, 512);
    s.type = FilterType::highShelf;
    // There is no handOverTopology this time: update notices the new type on its own, starts clean
    // sections and begins the fade-in.
    band.update (s, 48000, 0.0f, 512);
    // At the first sample the new output has no weight yet, so the input must come back exactly,
    // without a tolerance.
    EXPECT_EQ (band.processChannel (0, 0.5), 0.5);
    EXPECT_EQ (band.fade.length, 240);
}
