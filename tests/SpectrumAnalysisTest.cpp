/*
 * Pins down the arithmetic that turns a spectrum of magnitude bins into the analyzer's picture and
 * picks resonances to cut. The drawing tests go from decibel levels, smoothing and tilt to whole
 * spectra turned into pixel columns. The resonance tests follow the stages of a hunt: a bin range,
 * candidates ordered by prominence, picks spaced apart and a gain for the cut. The tests share no
 * state, and most are tables of inputs with expected results.
 */
#include "ui/board/SpectrumAnalysis.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sa = kelvane::ui::SpectrumAnalysis;

// 1024 gives 20 * log10(1024 / 512) = 6.02 dB, so a magnitude of 512 reads 0 dB. Silence must give
// a finite floor, not minus infinity.
TEST (SpectrumAnalysis, LevelsSmoothingAndDecay)
{
    // A bin-centred sine of amplitude 1 under the mean-1 Hann window peaks at N / 2 = 1024.
    EXPECT_NEAR (sa::magnitudeToDb (1024.0f), 6.0206f, 1e-3f);
    EXPECT_FLOAT_EQ (sa::magnitudeToDb (0.0f), -100.0f);

    struct Row { float current, frame, expected; };
    // The step is a share of the gap, here 40 dB: -60 + 0.4 * 40 = -44 going up, and -20 - 0.1 *
    // 40 = -24 going down.
    const Row rows[] = { { -60.0f, -20.0f, -44.0f },    // attack: 0.4 of the way up
                         { -20.0f, -60.0f, -24.0f },    // release: 0.1 of the way down
                         { -30.0f, -30.0f, -30.0f } };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ (sa::smoothTowards (r.current, r.frame), r.expected) << r.current << " -> " << r.frame;

    float v = 0.0f;
    int ticks = 0;
    // Falling from 0 to -120 dB in 80 ticks averages 1.5 dB a tick. The limit of 1000 ends the
    // loop if the decay ever stalls above the floor.
    while (v > -120.0f && ticks < 1000)
    {
        v = sa::decayWithoutFrames (v);
        ++ticks;
    }
    EXPECT_EQ (ticks, 80);
    EXPECT_FLOAT_EQ (sa::decayWithoutFrames (v), -120.0f);
}

TEST (SpectrumAnalysis, LevelAxisIsFixed)
{
    // At this height the 96 dB from +6 to -90 cover 480 pixels, or 5 pixels per dB. So -42 dB, 48
    // dB below the top, lies at 20 + 240 = 260.
    const float h = 500.0f;
    EXPECT_FLOAT_EQ (sa::levelToY (6.0f, h), 20.0f);
    EXPECT_FLOAT_EQ (sa::levelToY (-90.0f, h), h);
    EXPECT_FLOAT_EQ (sa::levelToY (30.0f, h), 20.0f);      // clamped at the top
    EXPECT_FLOAT_EQ (sa::levelToY (-200.0f, h), h);
    // NaN has to land on the bottom edge, as an invalid coordinate would otherwise reach the
    // drawing.
    EXPECT_FLOAT_EQ (sa::levelToY (NAN, h), h);
    EXPECT_FLOAT_EQ (sa::levelToY (-42.0f, h), 20.0f + 48.0f * 0.96f * h / 96.0f);
}

TEST (SpectrumAnalysis, TiltIsWeightedByLevelAndTheCrosshairTakesItOut)
{
    struct Row { float level, hz, shown; };
    // The tilt is 4.5 dB per octave from 1 kHz times a weight, which is 0 at -60 dB and 1 at -30
    // dB. At -45 dB and 2 kHz that is 4.5 * 0.5 = 2.25 dB, giving -42.75.
    const Row rows[] = {
        { -20.0f, 1000.0f, -20.0f },     // no tilt at 1 kHz
        { 0.0f, 1000.0f, 0.0f },
        { -20.0f, 4000.0f, -11.0f },     // full tilt: 2 octaves up, +9 dB
        { -30.0f, 500.0f, -34.5f },
        { -70.0f, 4000.0f, -70.0f },     // very low levels are never tilted
        { -60.0f, 16000.0f, -60.0f },
        { -45.0f, 2000.0f, -42.75f },    // half weight halfway
        { -20.0f, 0.0f, -20.0f - 4.5f * std::log2 (1000.0f) },   // 0 Hz counts as 1 Hz
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.level) + " dB at " + juce::String (r.hz) + " Hz");
        EXPECT_NEAR (sa::tiltCompensate (r.level, r.hz), r.shown, 1e-4f);
        // The inverse can't just subtract the full tilt, because the weight depends on the level
        // being sought: -42.75 - 4.5 would give -47.25, not -45. The 0 Hz row also needs the
        // louder solution, as an untilted level of about -64.85 dB would look the same.
        EXPECT_NEAR (sa::removeTilt (r.shown, r.hz), r.level, 0.1f);
    }
    // The result stops at -90 dB, the bottom of the level axis.
    EXPECT_FLOAT_EQ (sa::removeTilt (-120.0f, 20.0f), -90.0f);
}

TEST (SpectrumAnalysis, SmoothingTakesUnsmoothedNeighbours)
{
    std::vector<float> columns { 0, 0, 0, 0, 9, 0, 0, 0, 0 };
    sa::smoothColumns (columns);
    // The weights are 1, 2, 3, 2, 1 over 9. Working in place without keeping the old values would
    // spoil this: column 3 would read the new 1 in column 2 and become 20 / 9 instead of 2.
    const std::vector<float> expected { 0, 0, 1, 2, 3, 2, 1, 0, 0 };
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_FLOAT_EQ (columns[i], expected[i]) << "column " << i;

    // The two columns at each end stay unsmoothed.
    std::vector<float> ends { 9, 9, 0, 0, 0, 9, 9 };
    sa::smoothColumns (ends);
    EXPECT_FLOAT_EQ (ends[0], 9.0f);
    EXPECT_FLOAT_EQ (ends[1], 9.0f);
    EXPECT_FLOAT_EQ (ends[2], 3.0f);
    EXPECT_FLOAT_EQ (ends[5], 9.0f);
    EXPECT_FLOAT_EQ (ends[6], 9.0f);

    // With four columns, none has two neighbours on both sides, so nothing changes.
    std::vector<float> four { 0, 9, 0, 0 };
    sa::smoothColumns (four);
    EXPECT_FLOAT_EQ (four[1], 9.0f);
}

TEST (SpectrumAnalysis, FlatSpectrumToPixels)
{
    const int w = 1300;
    struct Row { double rate; };
    for (const Row r : { Row { 44100.0 }, Row { 48000.0 }, Row { 96000.0 }, Row { 0.0 } })
    {
        SCOPED_TRACE (r.rate);
        // Flat at -80 dB (too low to be tilted), DC loud: DC must not show anywhere.
        std::vector<float> spectrum (1024, -80.0f);
        spectrum[0] = 0.0f;
        std::vector<float> out;
        sa::spectrumToPixels (spectrum, w, (float) w, r.rate, out);
        ASSERT_EQ ((int) out.size(), w);

        // A rate of 0 is expected to behave like 48 kHz.
        const double rate = r.rate > 0.0 ? r.rate : 48000.0;
        int lastBelowNyquist = -1;
        for (int i = 0; i < w; ++i)
            if (sa::boardFrequencyAt ((float) i, (float) w) <= rate / 2.0)
                lastBelowNyquist = i;
        for (int i = 0; i < w; ++i)
        {
            // Smoothing reaches two columns either way, so the four columns from lastBelowNyquist
            // - 1 to lastBelowNyquist + 2 may mix both levels. They are held only to the upper
            // limit below, which also catches a leak from the loud DC bin.
            if (i <= lastBelowNyquist - 2)
            {
                EXPECT_FLOAT_EQ (out[(size_t) i], -80.0f) << "column " << i;
            }
            else if (i >= lastBelowNyquist + 3)
            {
                EXPECT_FLOAT_EQ (out[(size_t) i], -90.0f) << "column " << i << " is past the host Nyquist";
            }
            EXPECT_LE (out[(size_t) i], -80.0f) << "column " << i;
        }
    }

    // Too few bins or a single column must still replace the old contents with a full row at the
    // floor.
    std::vector<float> out { 1.0f };
    sa::spectrumToPixels (std::vector<float> (3, 0.0f), 10, 10.0f, 48000.0, out);
    EXPECT_EQ (out, std::vector<float> (10, -90.0f));
    sa::spectrumToPixels (std::vector<float> (1024, 0.0f), 1, 10.0f, 48000.0, out);
    EXPECT_EQ (out, std::vector<float> (1, -90.0f));
}

TEST (SpectrumAnalysis, NarrowPeakSurvivesWideColumns)
{
    // Near 20 kHz one column spans several bins: the column takes their maximum, so a one-bin
    // peak still reaches the picture (less the smoothing) instead of being averaged away.
    const int w = 600;
    std::vector<float> spectrum (1024, -80.0f);
    spectrum[850] = -20.0f;
    std::vector<float> out;
    sa::spectrumToPixels (spectrum, w, (float) w, 48000.0, out);
    float top = -200.0f;
    for (float v : out)
        top = std::max (top, v);
    // Bin 850 is at about 19922 Hz, where the tilt lifts -20 dB to about -0.6 dB. The limit below
    // is then about -54 dB.
    const float hz = 850.0f * 48000.0f / 2048.0f;
    const float shown = sa::tiltCompensate (-20.0f, hz);
    // The peak column keeps 3/9 of the step from -80 to the peak, at least.
    EXPECT_GT (top, -80.0f + (shown + 80.0f) * 3.0f / 9.0f - 0.5f);
}

TEST (SpectrumAnalysis, HuntedBinsFollowTheHostRateAndNeverIncludeDc)
{
    struct Row { double rate; int low, high; };
    // Bins are rate / 2048 apart, and the high end stays just under 16 kHz: at 48 kHz, bin 682 is
    // 15984 Hz and bin 683 would be 16008 Hz. The low end stays at 1 even when bins are 187.5 Hz
    // wide.
    const Row rows[] = { { 44100.0, 4, 743 }, { 48000.0, 4, 682 }, { 96000.0, 2, 341 },
                         { 192000.0, 1, 170 }, { 384000.0, 1, 85 }, { 0.0, 4, 682 } };
    for (const auto& r : rows)
    {
        const auto range = sa::huntedBinRange (r.rate, 1024);
        EXPECT_EQ (range.low, r.low) << r.rate;
        EXPECT_EQ (range.high, r.high) << r.rate;
    }
    EXPECT_TRUE (sa::huntedBinRange (48000.0, 7).isEmpty());
}

TEST (SpectrumAnalysis, CandidatesOrderedByProminenceTiesToTheLowerBin)
{
    std::vector<float> prominence (64, 0.0f);
    std::vector<bool> flags (64, false);
    auto peak = [&] (int bin, float p) { prominence[(size_t) bin] = p; flags[(size_t) bin] = true; };
    peak (10, 9.0f);
    peak (20, 12.0f);
    peak (30, 9.0f);     // tie with bin 10
    peak (40, 15.0f);
    flags[41] = true;    // flagged but below its neighbour: not a candidate
    prominence[41] = 14.0f;
    peak (50, 3.0f);
    flags[50] = false;   // not flagged: not a candidate

    int candidates[32];
    const int n = sa::findResonanceCandidates (prominence.data(), flags, { 5, 60 }, candidates, 32);
    // This must stop the test on a mismatch, because candidates is uninitialised beyond the
    // entries written.
    ASSERT_EQ (n, 4);
    EXPECT_EQ (candidates[0], 40);
    EXPECT_EQ (candidates[1], 20);
    EXPECT_EQ (candidates[2], 10);
    EXPECT_EQ (candidates[3], 30);

    // A flagged bin at the range's edge compares only with its neighbour inside the range.
    std::vector<float> edge (16, 0.0f);
    std::vector<bool> edgeFlags (16, false);
    edge[4] = 10.0f;
    edge[3] = 50.0f;
    edgeFlags[4] = true;
    EXPECT_EQ (sa::findResonanceCandidates (edge.data(), edgeFlags, { 4, 12 }, candidates, 32), 1);
}

TEST (SpectrumAnalysis, PicksAreAThirdOfAnOctaveApartAtMostFive)
{
    struct Row { const char* what; std::vector<int> candidates; std::vector<int> picks; };
    // Candidates come in order of preference, and one too close to an earlier pick is dropped. A
    // third of an octave is a ratio of about 1.26, so 25 / 20 = 1.25 is too close and 26 / 20 =
    // 1.3 is not.
    const Row rows[] = {
        { "within a third above", { 20, 25 }, { 20 } },
        { "just beyond a third above", { 20, 26 }, { 20, 26 } },
        { "within a third below", { 40, 32 }, { 40 } },           // 32 / 40 is not 0
        { "just beyond a third below", { 40, 31 }, { 40, 31 } },
        { "one octave", { 20, 40, 30 }, { 20, 40, 30 } },
        { "at most five", { 10, 20, 40, 80, 160, 320, 640 }, { 10, 20, 40, 80, 160 } },
        { "DC never", { 0, 10 }, { 10 } },
    };
    for (const auto& r : rows)
    {
        int picks[5] {};
        const int n = sa::pickSpacedBins (r.candidates.data(), (int) r.candidates.size(), picks, 5);
        EXPECT_EQ (std::vector<int> (picks, picks + n), r.picks) << r.what;
    }
}

TEST (SpectrumAnalysis, CutGainFollowsProminence)
{
    struct Row { float prominence, gain; };
    // The rows fit a cut of 0.6 dB per dB of prominence, held between -2 and -12 dB: 10 gives -6,
    // while 3 would give -1.8 and is held at -2. NaN gets the mildest cut.
    for (const auto& r : { Row { 0.0f, -2.0f }, Row { 3.0f, -2.0f }, Row { 10.0f, -6.0f }, Row { 20.0f, -12.0f },
                           Row { 40.0f, -12.0f }, Row { NAN, -2.0f } })
        EXPECT_FLOAT_EQ (sa::resonanceCutGain (r.prominence), r.gain) << r.prominence;
}
