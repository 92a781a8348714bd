// Listening to one band through the band engine.

#include <gtest/gtest.h>

#include "BandEngineTestSupport.h"

#include <cmath>

namespace band_engine_test
{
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

} // namespace band_engine_test
