// The dynamic band's gain computer and level tracker.

#include <gtest/gtest.h>

#include "processor/dsp/BandDynamics.h"

#include <climits>
#include <cmath>

// Checks the band dynamics arithmetic on plain numbers, with no audio or engine. The static
// functions map a level to a gain, a threshold or decibels, and are compared with fixed results.
// The level tracker keeps its state in the caller's variables, so its test is one sequence in
// which each update starts from what the previous one left.
TEST (BandDynamics, GainComputerFollowsKneeAndRange)
{
    struct Row { const char* name; float level, threshold, range, expected, tolerance; };
    // The sign of the range picks the direction: negative cuts above the threshold, positive
    // boosts below it. The range also caps the gain: 10 dB over with range -6 gives -6, while 15
    // dB over with range -24 gives -15.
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

    // The threshold sits 3.5 dB above the level for a cut and 3.5 dB below it for a boost.
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (-12.0f, -6.0f), -8.5f);
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (-12.0f, 6.0f), -15.5f);
    // These two hit the limits: the offset alone would give -96.5 and 16.5, but the results stop
    // at -80 and 12.
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (-100.0f, -6.0f), -80.0f);
    EXPECT_FLOAT_EQ (BandDynamics::automaticThresholdDb (20.0f, 6.0f), 12.0f);
    // The expected value works out as -100, because 20 * log10 (1e-6) is -120 and lies below that
    // floor.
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
    // The tracker works on these three locals, so the test can read and preset its state directly.
    BandDynamics::LevelTracker tracker { tracked, valid, hold };

    tracker.update (-12.0f, -20.0f, n, fs);   // seeds from the first relative level
    EXPECT_TRUE (valid);
    EXPECT_FLOAT_EQ (tracked, -12.0f);

    // One block up towards -6 moves with 20 s, down towards -20 with 2 s.
    tracker.update (-6.0f, -20.0f, n, fs);
    // A block is 10 ms, so kUp is about 0.9995 and the level only creeps from -12 to about
    // -11.997.
    const float kUp = (float) std::exp (-n / (20.0 * fs));
    EXPECT_NEAR (tracked, (1 - kUp) * -6.0f + kUp * -12.0f, 1e-5f);
    const float before = tracked;
    tracker.update (-20.0f, -20.0f, n, fs);
    const float kDown = (float) std::exp (-n / (2.0 * fs));
    EXPECT_NEAR (tracked, (1 - kDown) * -20.0f + kDown * before, 1e-5f);

    // More than 15 dB under for more than 3 s clears it; the next block re-seeds.
    const float held = tracked;
    int blocks = 0;
    // The cap of 1000 ends the loop even if the tracker never clears.
    while (valid && blocks < 1000)
    {
        tracker.update (held - 20.0f, -20.0f, n, fs);
        ++blocks;
    }
    // 300 blocks make exactly 3 s, which is not yet more than 3 s, so block 301 clears it.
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
    // While the broadband level is -90, an update must not seed the cleared tracker, even with a
    // relative level of -10.
    tracker.update (-10.0f, -90.0f, n, fs);
    EXPECT_EQ (hold, INT_MAX);
    EXPECT_FALSE (valid);
}
