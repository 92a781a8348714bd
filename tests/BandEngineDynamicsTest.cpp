// The band engine's dynamics and saturation.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "BandEngineTestSupport.h"
#include "processor/dsp/SectionCascade.h"

#include <cmath>
#include <random>
#include <vector>

namespace band_engine_test
{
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

} // namespace band_engine_test
