// The response board's model: axis mapping, value readers, view settings, the curve key,
// parameter gestures and teardown.

#include "BoardTestSupport.h"

#include "processor/DoodleText.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using kelvane::test::BoardTest;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
namespace Ids = ParameterIds;

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Position on a logarithmic axis from 20 Hz to 40 kHz, worked out here in double so the test does
// not lean on the board's own arithmetic. 1 kHz gives log10 (50) / log10 (2000) = 1.699 / 3.301,
// about 0.515 of the width. It does not clamp, so use it for frequencies inside the range.
float expectedX (double hz, double w)
{
    return (float) ((std::log10 (hz) - std::log10 (20.0)) / (std::log10 (40000.0) - std::log10 (20.0)) * w);
}
} // namespace

using BoardModelTest = BoardTest;

TEST_F (BoardModelTest, FrequencyAxisMapsTwentyHertzToFortyKilohertzAcrossTheWidth)
{
    // The text in what goes to SCOPED_TRACE, so a failure names its row although the rows share
    // one assertion.
    struct Row { float hz; float x; const char* what; };
    const float w = (float) boardWidth;
    // The geometric middle is sqrt (20 * 40000) = 894.427 Hz, which a logarithmic axis puts at
    // half the width. NaN has to land on the left edge like zero and negative input, while
    // infinity goes to the right edge.
    const Row rows[] = {
        { 20.0f, 0.0f, "20 Hz at the left edge" },
        { 40000.0f, w, "40 kHz at the right edge" },
        { 1000.0f, expectedX (1000.0, w), "1 kHz" },
        { 894.427f, w / 2.0f, "geometric middle" },
        { 10.0f, 0.0f, "below the range sticks to 0" },
        { 100000.0f, w, "above the range sticks to w" },
        { 0.0f, 0.0f, "zero" },
        { -5.0f, 0.0f, "negative" },
        { notANumber, 0.0f, "NaN" },
        { infinity, w, "infinity" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_NEAR (board->freqToX (row.hz), row.x, 1e-3f);
    }
}

TEST_F (BoardModelTest, XToFrequencyIsClampedAndInvertsTheAxis)
{
    struct Row { float x; float hz; const char* what; };
    const float w = (float) boardWidth;
    const Row rows[] = {
        { -5.0f, 20.0f, "left of the board" },
        { 0.0f, 20.0f, "left edge" },
        { w, 40000.0f, "right edge" },
        { 2.0f * w, 40000.0f, "far right" },
        { notANumber, 20.0f, "NaN" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The tolerance is relative because the axis is exponential: 0.0002 Hz at 20 Hz, but 0.4
        // Hz at 40 kHz.
        EXPECT_NEAR (board->xToFreq (row.x), row.hz, row.hz * 1e-5f);
    }

    // The round trip goes through a float pixel position, so rounding in x is magnified into
    // frequency. That is why it is allowed ten times the relative error of the table above.
    for (float hz : { 20.0f, 31.5f, 440.0f, 1000.0f, 7321.0f, 19999.0f, 40000.0f })
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (board->xToFreq (board->freqToX (hz)), hz, hz * 1e-4f);
    }

    // A board without width still answers with frequencies of the axis, never NaN or infinity.
    openBoard (0, boardHeight);
    // With a width of 0 a plain x / width would give NaN at x = 0 and infinity elsewhere, so the
    // positions cover both cases and a negative one.
    for (float x : { -1.0f, 0.0f, 0.5f, 10.0f })
    {
        SCOPED_TRACE (x);
        const float hz = board->xToFreq (x);
        EXPECT_GE (hz, 20.0f);
        // The small excess over 40000 leaves room for float rounding at the top of the axis, where
        // neighbouring floats lie about 0.004 apart.
        EXPECT_LE (hz, 40000.01f);
        EXPECT_EQ (board->freqToX (hz), 0.0f);
    }
}

TEST_F (BoardModelTest, GainAxisSpansTheDisplayRangeAndSticksToTheEdges)
{
    const float h = (float) boardHeight;
    struct Row { float range; float db; float y; const char* what; };
    // Height is linear in dB with 0 dB in the middle: y = h / 2 * (1 - db / range), held within 0
    // and h. So +12 on a range of 24 and +3 on a range of 6 both give h / 4, and +30 on 12 would
    // fall above the board and stays at 0.
    const Row rows[] = {
        { 24.0f, 24.0f, 0.0f, "+24 on 24 at the top" },
        { 24.0f, 0.0f, h / 2.0f, "0 dB mid-height" },
        { 24.0f, -24.0f, h, "-24 on 24 at the bottom" },
        { 24.0f, 12.0f, h / 4.0f, "+12 on 24" },
        { 12.0f, 30.0f, 0.0f, "+30 on 12 sticks to the top" },
        { 12.0f, -30.0f, h, "-30 on 12 sticks to the bottom" },
        { 6.0f, 3.0f, h / 4.0f, "+3 on 6" },
        { 6.0f, notANumber, h / 2.0f, "NaN reads as 0 dB" },
        { 6.0f, -infinity, h, "minus infinity at the bottom" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The range has to be set before dbToY, which reads it as the scale. The rows use 6, 12
        // and 24 because other values would be snapped.
        probe->setDisplayRange (row.range);
        EXPECT_NEAR (board->dbToY (row.db), row.y, 1e-3f);
    }
}

TEST_F (BoardModelTest, StoredDisplayRangeSnapsToSixTwelveOrTwentyFour)
{
    struct Row { juce::var stored; float range; };
    // The stored number goes to the nearest of the three ranges, and a tie goes up: 9 lies midway
    // between 6 and 12 and gives 12, 8.9 gives 6, and 18 gives 24. Numbers outside end at 6 or 24.
    // NaN and an absent property both give 24.
    const Row rows[] = {
        { 9.0, 12.0f }, { 18.0, 24.0f }, { 3.0, 6.0f }, { 100.0, 24.0f }, { 6.0, 6.0f }, { 12.0, 12.0f },
        { 8.9, 6.0f }, { -50.0, 6.0f }, { (double) notANumber, 24.0f }, { juce::var(), 24.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stored.toString());
        // A void row stands for a state that has no such property, so the property is removed
        // instead of being stored as a void value.
        if (row.stored.isVoid())
            processor->apvts.state.removeProperty ("dbView", nullptr);
        else
            processor->apvts.state.setProperty ("dbView", row.stored, nullptr);
        // The stored value is picked up when a board opens, so the board is reopened after the
        // property is in place.
        openBoard();
        EXPECT_EQ (probe->displayRangeDb, row.range);
    }
}

TEST_F (BoardModelTest, ViewSettersWriteTheirPropertyOnceAndAddNoUndoStep)
{
    // Counts notifications per property name. A JUCE ValueTree stays silent when a property is set
    // to the value it already has, so the counts are of actual changes.
    struct Counter : juce::ValueTree::Listener
    {
        std::map<juce::String, int> writes;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { ++writes[id.toString()]; }
    } counter;
    processor->apvts.state.addListener (&counter);
    // The history is cleared after the flush, so that work still pending from the setup cannot
    // make canUndo true at the end.
    flushToUndo();
    processor->undoManager.clearUndoHistory();

    probe->setDisplayRange (9.0f);    // snaps to 12
    probe->setDisplayRange (11.0f);   // 12 again: nothing
    probe->setPeakHold (true);
    probe->setPeakHold (true);
    probe->setResonanceHunter (true);
    probe->setResonanceHunter (true);
    flushToUndo();

    EXPECT_EQ (counter.writes["dbView"], 1);
    EXPECT_EQ ((double) processor->apvts.state.getProperty ("dbView"), 12.0);
    EXPECT_EQ (counter.writes["analyzerPeakHold"], 1);
    EXPECT_TRUE ((bool) processor->apvts.state.getProperty ("analyzerPeakHold"));
    EXPECT_EQ (counter.writes["resonanceHunter"], 1);
    EXPECT_FALSE (processor->undoManager.canUndo());
    // The tree keeps a plain pointer to its listener, so the local counter has to be removed
    // before it goes out of scope.
    processor->apvts.state.removeListener (&counter);

    // A range change drops the snapshot drawn on the old scale.
    probe->beforeCurve = { { 0.0f, 1.0f }, { 1.0f, 2.0f } };
    // Planted as non-zero so that the resets below can be seen.
    probe->morphTicks = 7;
    probe->ghostTicks = 45;
    // The range stands at 12 here, so 6 is a real change. Setting 12 again would return without
    // dropping the snapshot.
    probe->setDisplayRange (6.0f);
    EXPECT_TRUE (probe->beforeCurve.empty());
    EXPECT_EQ (probe->morphTicks, 0);
    EXPECT_EQ (probe->ghostTicks, 0);

    // The settings come back with the next board.
    openBoard();
    EXPECT_EQ (probe->displayRangeDb, 6.0f);
    EXPECT_TRUE (probe->peakHoldEnabled);
    EXPECT_TRUE (probe->resonanceHunterEnabled);
}

TEST_F (BoardModelTest, StateHashChangesWithEveryDrawnInputButNotTheDynamicRange)
{
    setBand (3, FilterType::bell, 1000.0f, 6.0f, 1.0f);
    // The size is fixed and the rate comes from the processor, so between two calls the key can
    // differ only through the parameters or the view.
    auto key = [this] { return probe->stateHash (1300.0f, 572.0f, probe->effectiveSampleRate()); };

    struct Row { const char* id; float value; bool changes; };
    const juce::String b4 = "b4_";
    // Ids count bands from 1, so b4_ is the band set up above as index 3. b20_on switches on a
    // band that was off, which shows that the key reaches beyond the bands in use. The last three
    // rows are inputs the key must ignore.
    const Row rows[] = {
        { "b4_on", 0.0f, true },      { "b4_byp", 1.0f, true },      { "b4_freq", 2000.0f, true },
        { "b4_gain", -3.0f, true },   { "b4_q", 4.0f, true },        { "b4_type", 5.0f, true },
        { "b4_slope", 3.0f, true },   { "b4_chan", 3.0f, true },     { "b4_dyn_on", 1.0f, true },
        { "b4_sat_drv", 0.5f, true }, { "b20_on", 1.0f, true },      { "g_propq", 1.0f, true },
        { "g_phase", 1.0f, true },    { "g_linres", 3.0f, true },    { "b4_dyn_rng", -12.0f, false },
        { "b4_dyn_thr", -40.0f, false }, { "g_output", 6.0f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const auto before = key();
        const float old = parameterValue (row.id);
        setParameter (row.id, row.value);
        EXPECT_EQ (key() != before, row.changes);
        // Putting the old value back must bring back the old key exactly: the key depends on the
        // present state, not on how it was reached.
        setParameter (row.id, old);
        EXPECT_EQ (key(), before);
    }

    const auto base = key();
    EXPECT_NE (probe->stateHash (1299.0f, 572.0f, probe->effectiveSampleRate()), base);
    EXPECT_NE (probe->stateHash (1300.0f, 571.0f, probe->effectiveSampleRate()), base);
    EXPECT_NE (probe->stateHash (1300.0f, 572.0f, 96000.0), base);
    probe->setDisplayRange (12.0f);
    EXPECT_NE (key(), base);
    // Back to the starting range, so that the next comparison differs from base in the
    // oversampling factor alone.
    probe->setDisplayRange (24.0f);
    processor->currentOversamplingFactor = 2;
    // The rate is passed as a plain 48000 instead of effectiveSampleRate(), which would grow with
    // the factor. The difference therefore has to come from the factor itself entering the key.
    EXPECT_NE (probe->stateHash (1300.0f, 572.0f, 48000.0), base);
    processor->currentOversamplingFactor = 1;
    EXPECT_EQ (key(), base);

    // Non-finite frequency, gain, Q and drive hash like their fallbacks.
    setParameter ("b4_freq", 1000.0f);
    setParameter ("b4_gain", 0.0f);
    setParameter ("b4_sat_drv", 0.0f);
    // Taken with 1000 Hz, 0 dB and no drive, the values the key must use in place of the
    // non-finite ones planted next.
    const auto withFallbacks = key();
    plantRaw ("b4_freq", notANumber);
    plantRaw ("b4_gain", infinity);
    plantRaw ("b4_sat_drv", notANumber);
    EXPECT_EQ (key(), withFallbacks);
}

// The curve key seeds the chalk of the curves, so its value is part of every picture and must
// stay exactly what it is: the rows pin some of its values. Every raw value the key reads is
// planted, so only the key's own rule and the planted values decide them.
TEST_F (BoardModelTest, StateHashKeepsItsValues)
{
    // Fills the bands with patterns of different periods, so that neighbours differ in several
    // fields. Band 3, for example, is on and not bypassed, at 43.94 Hz, -1.5 dB, Q 1.25 and drive
    // 0.3. The expected keys rest on these formulas and on the number of bands, so changing either
    // changes them.
    auto plantBands = [this] (float shift)
    {
        for (int b = 0; b < Ids::numBands; ++b)
        {
            plantRaw (bandId (b, Ids::on), b % 3 == 0 ? 1.0f : 0.0f);
            plantRaw (bandId (b, Ids::bypass), b % 5 == 0 ? 1.0f : 0.0f);
            plantRaw (bandId (b, Ids::freq), 20.0f * std::pow (1.3f, (float) b) + shift);
            plantRaw (bandId (b, Ids::gain), (b % 2 == 0 ? 0.5f : -0.5f) * (float) b);
            plantRaw (bandId (b, Ids::q), 0.5f + 0.25f * (float) b);
            plantRaw (bandId (b, Ids::type), (float) (b % 9));
            plantRaw (bandId (b, Ids::slope), (float) (b % 4));
            plantRaw (bandId (b, Ids::channel), (float) (b % 5));
            plantRaw (bandId (b, Ids::dynOn), (float) (b % 2));
            plantRaw (bandId (b, Ids::satDrive), 0.1f * (float) b);
        }
        plantRaw (Ids::proportionalQ, 1.0f);
        plantRaw (Ids::phaseMode, 0.0f);
        plantRaw (Ids::linearResolution, 2.0f);
    };

    struct Row
    {
        const char* what;
        // Held as a function, not run while the table is built, because it has to act on the board
        // that the loop opens for its row.
        std::function<void()> plant;
        float width, height;
        double rate;
        float rangeDb;
        int oversampling;
        juce::uint32 expected;
    };
    const Row rows[] = {
        { "a planted set of bands", [&] { plantBands (0.0f); }, 1300.0f, 572.0f, 48000.0, 24.0f, 1, 0x334ee235u },
        { "frequencies a quarter hertz higher", [&] { plantBands (0.25f); }, 1300.0f, 572.0f, 48000.0, 24.0f, 1, 0xd325fb35u },
        { "non-finite values as their fallbacks", [&]
          {
              // plantBands comes first because it writes these fields in all bands and would
              // overwrite the odd values. Each of the four non-finite values sits in a band of its
              // own.
              plantBands (0.0f);
              plantRaw (bandId (0, Ids::freq), notANumber);
              plantRaw (bandId (1, Ids::gain), infinity);
              plantRaw (bandId (2, Ids::q), notANumber);
              plantRaw (bandId (3, Ids::satDrive), -infinity);
          }, 801.5f, 333.25f, 88200.0, 12.0f, 2, 0x90b0881bu },
        { "non-finite switches and choices as they are", [&]
          {
              // Unlike frequency, gain, Q and drive, the switches and choices get no fallback
              // here: the NaN and the infinity enter the key as they are, and the expected value
              // records that.
              plantBands (0.0f);
              plantRaw (bandId (4, Ids::on), notANumber);
              plantRaw (bandId (5, Ids::type), infinity);
              plantRaw (Ids::phaseMode, 1.0f);
          }, 1300.0f, 572.0f, 384000.0, 6.0f, 8, 0x9faee235u },
        { "missing parameters", [&]
          {
              plantBands (0.0f);
              // Here the board's parameter pointers are cleared, not their values, so the key has
              // to cope without dereferencing them. The row also passes a zero size, rate and
              // oversampling factor.
              probe->bandParams[6].satDrive = nullptr;
              probe->bandParams[7].on = nullptr;
              probe->linResParam = nullptr;
          }, 0.0f, 0.0f, 0.0, 24.0f, 0, 0x170c11afu },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        openBoard();
        row.plant();
        probe->setDisplayRange (row.rangeDb);
        processor->currentOversamplingFactor = row.oversampling;
        EXPECT_EQ (probe->stateHash (row.width, row.height, row.rate), row.expected);
    }
    processor->currentOversamplingFactor = 1;
}

TEST_F (BoardModelTest, BandReadersUseTheirFallbacksAndNeverYieldNonFiniteCoordinates)
{
    setBand (0, FilterType::lowCut, 100.0f, 6.0f);
    // A Low Cut has no gain, so the 6 dB it was given must read as 0.
    EXPECT_EQ (probe->bandGainDb (0), 0.0f);
    EXPECT_NEAR (board->nodePosition (0).y, boardHeight / 2.0f, 1e-3f);   // a Low Cut sits on 0 dB

    setBand (1, FilterType::bell, 1000.0f, 6.0f);
    setParameter (bandId (1, Ids::dynRange), -6.0f);
    // The target of the dynamics sits at gain plus range: 6 dB and -6 dB put it on the 0 dB line.
    EXPECT_NEAR (probe->dynTargetPosition (1).y, board->dbToY (0.0f), 1e-3f);
    EXPECT_TRUE (probe->bandSupportsDynamics (1));
    EXPECT_FALSE (probe->bandSupportsDynamics (0));

    for (const char* suffix : { Ids::freq, Ids::gain, Ids::q, Ids::dynRange, Ids::type })
        plantRaw (bandId (1, suffix), notANumber);
    // The engine's live gain is made NaN as well, and dynamics are switched on so that the ticks
    // below have a live value to follow.
    processor->bandEngine.dynamicGainDb[1] = notANumber;
    setParameter (bandId (1, Ids::dynOn), 1.0f);
    for (auto p : { board->nodePosition (1), probe->dynTargetPosition (1) })
    {
        EXPECT_TRUE (std::isfinite (p.x));
        EXPECT_TRUE (std::isfinite (p.y));
    }
    // The raw frequency is NaN by now, so this 1000 Hz is the reader's fallback.
    EXPECT_NEAR (board->nodePosition (1).x, board->freqToX (1000.0f), 1e-3f);
    tick (3);
    // A NaN that once entered a running smoothed value would stay there, because each step builds
    // on the one before. It has to be stopped before the smoothing and the history.
    EXPECT_EQ (probe->dynGainSmoothed[1], 0.0f);
    for (float v : probe->dynHistory[1])
        EXPECT_TRUE (std::isfinite (v));
}

TEST_F (BoardModelTest, LinearPhaseBandsAreThoseTheKernelRenders)
{
    struct Row { const char* what; float phase; int channel; float dynOn; float drive; float bypass; bool linear; };
    // A band counts as linear phase when the mode is on, it works on stereo, mid or side, and it
    // is neither dynamic, saturating nor bypassed. Each refused row differs from an accepted one
    // in a single condition, so a failure points at that condition.
    const Row rows[] = {
        { "stereo bell", 1.0f, ChannelMode::stereo, 0.0f, 0.0f, 0.0f, true },
        { "mid", 1.0f, ChannelMode::mid, 0.0f, 0.0f, 0.0f, true },
        { "side", 1.0f, ChannelMode::side, 0.0f, 0.0f, 0.0f, true },
        { "left", 1.0f, ChannelMode::left, 0.0f, 0.0f, 0.0f, false },
        { "right", 1.0f, ChannelMode::right, 0.0f, 0.0f, 0.0f, false },
        { "dynamic", 1.0f, ChannelMode::mid, 1.0f, 0.0f, 0.0f, false },
        { "saturating", 1.0f, ChannelMode::stereo, 0.0f, 0.2f, 0.0f, false },
        { "bypassed", 1.0f, ChannelMode::stereo, 0.0f, 0.0f, 1.0f, false },
        { "zero latency", 0.0f, ChannelMode::stereo, 0.0f, 0.0f, 0.0f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setParameter (Ids::phaseMode, row.phase);
        setBand (2, FilterType::bell, 1000.0f, 6.0f, 1.0f, 0, row.channel);
        // Set in each row, zeros included, so that dynamics, drive or bypass from the row before
        // do not carry over.
        setParameter (bandId (2, Ids::dynOn), row.dynOn);
        setParameter (bandId (2, Ids::satDrive), row.drive);
        setParameter (bandId (2, Ids::bypass), row.bypass);
        EXPECT_EQ (probe->isLinearPhaseBand (2), row.linear);
    }
    EXPECT_FALSE (probe->isLinearPhaseBand (5));   // off
}

TEST_F (BoardModelTest, RateProportionalQAndBandwidthHelpers)
{
    EXPECT_EQ (probe->effectiveSampleRate(), 48000.0);
    processor->currentOversamplingFactor = 4;
    EXPECT_EQ (probe->effectiveSampleRate(), 192000.0);
    // A factor of 0 and a negative rate together must still give a usable rate, since frequencies
    // are later divided by it.
    processor->currentOversamplingFactor = 0;
    processor->currentSampleRate = -1.0;
    EXPECT_EQ (probe->effectiveSampleRate(), 48000.0);
    processor->currentSampleRate = 48000.0;
    processor->currentOversamplingFactor = 1;

    EXPECT_EQ (probe->propQFactor (12.0f), 1.0f);
    setParameter (Ids::proportionalQ, 1.0f);
    // The expected values fit 0.55 plus 0.03 per dB of gain in either direction, capped at 1. 12
    // dB gives 0.55 + 0.36 = 0.91, while -30 dB would give 1.45 and stops at 1. NaN counts as 0
    // dB.
    EXPECT_NEAR (probe->propQFactor (12.0f), 0.91f, 1e-6f);
    EXPECT_NEAR (probe->propQFactor (-30.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (probe->propQFactor (0.0f), 0.55f, 1e-6f);
    EXPECT_NEAR (probe->propQFactor (notANumber), 0.55f, 1e-6f);

    // Bandwidth in octaves is 2 / ln 2 * asinh (1 / (2 Q)). For Q = sqrt (2) that is 2.885 *
    // 0.3466 = 1.
    EXPECT_NEAR (BoardTestAccess::bandwidthOctaves (std::sqrt (2.0f)), 1.0f, 1e-4f);

    const juce::Colour red (0xffe04040u);
    EXPECT_EQ (probe->tintForBypass (red), red);
    probe->bypassAmount = 1.0f;
    // Full bypass keeps three tenths of the saturation. The tolerance covers the rounding of
    // colour channels to 8 bits.
    EXPECT_NEAR (probe->tintForBypass (red).getSaturation(), red.getSaturation() * 0.3f, 0.01f);
    EXPECT_EQ (probe->tintForBypass (red).getAlpha(), red.getAlpha());
}

//==============================================================================
TEST_F (BoardModelTest, SingleEditIsOneGestureWithALegalValue)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    // Reset after setBand, so that changes made by the setup are not counted.
    gestures->reset();
    probe->setBandParameter (0, Ids::q, 1000.0f);
    probe->setBandParameter (0, Ids::gain, -6.5f);
    // An unknown parameter and a band index out of range must be ignored without opening a
    // gesture, which is why the total below stays at 2.
    probe->setBandParameter (0, "no_such", 1.0f);
    probe->setBandParameter (30, Ids::q, 1.0f);

    EXPECT_EQ (gestures->begins ("b1_q"), 1);
    EXPECT_EQ (gestures->ends ("b1_q"), 1);
    EXPECT_EQ (gestures->begins ("b1_gain"), 1);
    EXPECT_EQ (gestures->ends ("b1_gain"), 1);
    EXPECT_EQ (gestures->totalBegins(), 2);
    // The Q of 1000 is beyond the parameter's range and must arrive as its upper end.
    EXPECT_EQ (parameterValue ("b1_q"), processor->apvts.getParameter ("b1_q")->getNormalisableRange().end);
    EXPECT_NEAR (parameterValue ("b1_gain"), -6.5f, 1e-4f);
}

TEST_F (BoardModelTest, WheelStepsShareOneGestureThatEndsTwelveTicksAfterTheLast)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    gestures->reset();
    // Five steps with three ticks after each span 15 ticks, more than the 12 a gesture waits. It
    // stays open because each step starts the wait again.
    for (int step = 0; step < 5; ++step)
    {
        ASSERT_TRUE (probe->beginWheelGesture (0, Ids::q));
        tick (3);   // about 100 ms between steps
    }
    EXPECT_EQ (gestures->begins ("b1_q"), 1);
    EXPECT_EQ (gestures->ends ("b1_q"), 0);
    tick (8);   // 11 ticks after the last step
    EXPECT_EQ (gestures->ends ("b1_q"), 0);
    // The twelfth tick since the last step: 3 from the loop, 8 above and this one.
    tick();
    EXPECT_EQ (gestures->ends ("b1_q"), 1);
    EXPECT_EQ (probe->wheelGestureBand, -1);
    // Further ticks must not end the gesture a second time.
    tick (20);
    EXPECT_EQ (gestures->ends ("b1_q"), 1);
}

TEST_F (BoardModelTest, WheelStepOnAnotherParameterEndsThePendingGestureFirst)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    setBand (1, FilterType::bell, 2000.0f, 0.0f);
    gestures->reset();
    probe->beginWheelGesture (0, Ids::q);
    probe->beginWheelGesture (0, Ids::dynRange);
    EXPECT_EQ (gestures->ends ("b1_q"), 1);
    // The same parameter on another band is also a different target, so the band has to be
    // compared as well as the suffix.
    probe->beginWheelGesture (1, Ids::dynRange);
    EXPECT_EQ (gestures->ends ("b1_dyn_rng"), 1);
    EXPECT_EQ (gestures->openGestures(), 1);

    // A single edit of the open parameter closes the burst before its own gesture.
    probe->setBandParameter (1, Ids::dynRange, -3.0f);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (probe->wheelGestureBand, -1);
}

TEST_F (BoardModelTest, WheelGestureIsRefusedOnAParameterADragHolds)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    setBand (1, FilterType::bell, 3000.0f, 0.0f);
    struct Row { const char* what; const char* suffix; int band; bool refused; };
    const Row rows[] = {
        { "q of the Q-dragged band", Ids::q, 0, true },
        { "gain of a band in the group drag", Ids::gain, 1, true },
        { "range of the handle-dragged band", Ids::dynRange, 0, true },
        { "q of another band", Ids::q, 1, false },
    };
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrlButton = kelvane::test::leftButton.withFlags (juce::ModifierKeys::commandModifier);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A drag of band 0, past its threshold: on its curve (Q), on its node once a click on it
        // and a Ctrl-click on band 1 selected both (the group), or on the chevron above its node
        // (range).
        juce::Point<float> at = chevronAbove (0);
        // This compares addresses, not text. It works because the rows hold the Ids constants
        // themselves; a string literal in a row might not match. The last row also takes this
        // branch: it drags the Q of band 0 and then asks for band 1.
        if (row.suffix == Ids::q)
            at = onCurve (0, -60.0f);
        else if (row.suffix == Ids::gain)
        {
            at = board->nodePosition (0);
            pointerDown (at);
            pointerUp();
            pointerDown (board->nodePosition (1), ctrlButton);
            pointerUp();
        }
        pointerDown (at);
        pointerDrag (at.translated (0.0f, -20.0f));
        // Cleared once the drag is under way, so that the count below holds the wheel's gestures
        // without those of the drag.
        gestures->reset();
        EXPECT_EQ (probe->beginWheelGesture (row.band, row.suffix), ! row.refused);
        EXPECT_EQ (gestures->totalBegins(), row.refused ? 0 : 1);
        // Both the wheel and the pointer are let go before the next row, which would otherwise
        // start with a parameter still held.
        probe->endWheelGesture();
        pointerUp();
    }
}

TEST_F (BoardModelTest, DestroyedBoardLeavesNoGestureOpenAndNoBandMeteredOrListened)
{
    struct Row { const char* what; bool wheel, nodeDrag, pending, qDrag, listen; };
    const Row rows[] = {
        { "wheel gesture open", true, false, false, false, false },
        { "mid node drag of two bands", false, true, false, false, false },
        { "node drag not yet past its threshold", false, true, true, false, false },
        { "mid Q drag with a wheel burst on another band", true, false, false, true, false },
        { "mid listen drag", false, false, false, false, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The row before destroyed its board, so a new one is needed before anything is set up or
        // pressed.
        openBoard();
        setBand (0, FilterType::bell, 1000.0f, 3.0f);
        setBand (1, FilterType::bell, 4000.0f, -3.0f);
        gestures->reset();
        // The drags through the pointer on band 0 (the node drag on both bands, selected by a
        // click and a Ctrl-click), past the threshold unless pending; the wheel burst through the
        // wheel's gesture, since a pointer held in a drag hovers no other band.
        const auto node = board->nodePosition (0);
        const auto pastThreshold = node.translated (20.0f, -20.0f);
        if (row.nodeDrag)
        {
            pointerDown (node);
            pointerUp();
            pointerDown (board->nodePosition (1), kelvane::test::leftButton.withFlags (juce::ModifierKeys::commandModifier));
            pointerUp();
            pointerDown (node);
            // Without this movement the press stays below the drag threshold, and no gesture has
            // been opened yet.
            if (! row.pending)
                pointerDrag (pastThreshold);
        }
        if (row.qDrag)
        {
            const auto curve = onCurve (0, -60.0f);
            pointerDown (curve);
            pointerDrag (curve.translated (-20.0f, 0.0f));
        }
        if (row.listen)
        {
            pointerDown (node, kelvane::test::leftButton.withFlags (juce::ModifierKeys::altModifier));
            pointerDrag (pastThreshold);
        }
        // The wheel works on band 1, so in the row with a Q drag on band 0 two gestures are open
        // at once and teardown has to end both.
        if (row.wheel)
            probe->beginWheelGesture (1, Ids::q);
        // Checks the setup itself: the pending row must have no open gesture and the others at
        // least one. Otherwise the checks after teardown would pass without having tested
        // anything.
        ASSERT_EQ (gestures->openGestures() == 0, row.pending);
        // Planted by hand, so that -1 after teardown shows the board cleared it.
        processor->bandEngine.meteredBand = 0;

        probe.reset();
        board.reset();
        EXPECT_EQ (gestures->openGestures(), 0);
        EXPECT_EQ (gestures->totalBegins(), gestures->totalEnds());
        EXPECT_EQ (processor->bandEngine.meteredBand.load(), -1);
        EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
    }
}

TEST_F (BoardModelTest, ReopenedBoardShowsTheStoredDoodlesAndCountsTheirPoints)
{
    std::vector<DoodleStroke> strokes (3);
    for (int s = 0; s < 3; ++s)
    {
        strokes[(size_t) s].seed = 10 + s;
        // The strokes get 4, 5 and 6 points, so the total tells which of them were counted.
        for (int i = 0; i < 4 + s; ++i)
            strokes[(size_t) s].points.push_back ({ 0.1f * (float) i, 0.5f });
    }
    processor->setDoodleData (encodeDoodles (strokes));
    openBoard();
    EXPECT_EQ (probe->doodleStrokes.size(), 3u);
    EXPECT_EQ (probe->doodlePointTotal, 4 + 5 + 6);
    // The strokes are loaded but not yet painted, so the cached layer must not claim to hold a
    // picture for the current key.
    EXPECT_FALSE (probe->doodleLayer.holds (probe->doodleLayerKey (probe->doodleLayer.grid)));

    // A change on the processor side reaches an open board at the next tick.
    strokes.pop_back();
    processor->setDoodleData (encodeDoodles (strokes));
    // The tick has to notice the new data by itself: dropping the last stroke takes its 6 points
    // away and leaves 9.
    tick();
    EXPECT_EQ (probe->doodleStrokes.size(), 2u);
    EXPECT_EQ (probe->doodlePointTotal, 4 + 5);
    // Doodles may lie anywhere on the board, so a change of them has to repaint all of it.
    EXPECT_TRUE (probe->lastTickRepaint.whole);
}
