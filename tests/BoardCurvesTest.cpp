// The board's band curves and summed curve against the processor's own designer, the curve
// caches, and the snapshot behind the ghost and the morph.

#include "BoardTestSupport.h"
#include "KernelResponseSupport.h"

#include "processor/dsp/KernelDesign.h"
#include "ui/chalk/Palette.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using kelvane::test::BoardTest;
using kelvane::ui::EqDisplay;
namespace Ids = ParameterIds;

// The y of a path's vertex nearest to x (the band paths have a vertex every 2 px).
float pathYAt (const juce::Path& path, float x)
{
    float bestY = std::numeric_limits<float>::quiet_NaN(), bestDx = 1e9f;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            if (std::abs (it.x1 - x) < bestDx)
            {
                bestDx = std::abs (it.x1 - x);
                bestY = it.y1;
            }
    return bestY;
}

float pointsYAt (const std::vector<juce::Point<float>>& points, float x)
{
    float bestY = std::numeric_limits<float>::quiet_NaN(), bestDx = 1e9f;
    for (auto p : points)
        if (std::abs (p.x - x) < bestDx)
        {
            bestDx = std::abs (p.x - x);
            bestY = p.y;
        }
    return bestY;
}

float toDb (double m) { return m > 0.0 ? (float) std::max (20.0 * std::log10 (m), -100.0) : -100.0f; }

// The designer's magnitude of one band in dB, read no higher than 0.47 fs.
float designedDb (int type, double fs, float freq, float q, float gain, int slope, double atHz)
{
    BiquadSection sections[maxBandSections];
    int n = 0;
    designBandSections (type, fs, freq, q, gain, slope, sections, &n);
    return toDb (bandMagnitudeAt (sections, n, std::min (atHz, 0.47 * fs), fs));
}
} // namespace

class BoardCurvesTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        allBandsOff();
    }

    void allBandsOff()
    {
        for (int b = 0; b < Ids::numBands; ++b)
            setParameter (bandId (b, Ids::on), 0.0f);
    }

    // x of a frequency on the board, moved to the nearest multiple of 6 px, where the band paths
    // (every 2 px) and the sum (every 1.5 px) both have a point.
    float vertexX (float hz) { return 6.0f * std::round (board->freqToX (hz) / 6.0f); }
};

TEST_F (BoardCurvesTest, SingleBandCurvesFollowTheDesigner)
{
    struct Row
    {
        const char* what;
        int type; float freq, gain, q; int slope; bool propQ; double hostRate;
        float designQ;   // Q the designer is expected to get
        float probes[3];
    };
    const Row rows[] = {
        { "bell", FilterType::bell, 1000.0f, 6.0f, 1.0f, 0, false, 48000.0, 1.0f, { 1000.0f, 300.0f, 4000.0f } },
        { "low shelf", FilterType::lowShelf, 200.0f, 4.0f, 0.7f, 0, false, 48000.0, 0.7f, { 50.0f, 200.0f, 2000.0f } },
        { "high shelf", FilterType::highShelf, 5000.0f, -5.0f, 0.7f, 0, false, 48000.0, 0.7f, { 1000.0f, 5000.0f, 15000.0f } },
        { "low cut 24", FilterType::lowCut, 80.0f, 0.0f, 0.71f, 1, false, 48000.0, 0.71f, { 30.0f, 80.0f, 500.0f } },
        { "high cut 48", FilterType::highCut, 8000.0f, 0.0f, 0.71f, 3, false, 48000.0, 0.71f, { 2000.0f, 8000.0f, 16000.0f } },
        { "notch", FilterType::notch, 1500.0f, 0.0f, 4.0f, 0, false, 48000.0, 4.0f, { 1000.0f, 1500.0f, 3000.0f } },
        { "bell, proportional Q", FilterType::bell, 1000.0f, 12.0f, 2.0f, 0, true, 48000.0, 2.0f * 0.91f, { 700.0f, 1000.0f, 1500.0f } },
        { "shelf ignores proportional Q", FilterType::lowShelf, 300.0f, 12.0f, 0.7f, 0, true, 48000.0, 0.7f, { 100.0f, 300.0f, 900.0f } },
        { "flat beyond 0.47 fs at 44.1 kHz", FilterType::bell, 16000.0f, 9.0f, 1.0f, 0, false, 44100.0, 1.0f, { 20727.0f, 30000.0f, 40000.0f } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        processor->currentSampleRate = row.hostRate;
        setParameter (Ids::proportionalQ, row.propQ ? 1.0f : 0.0f);
        setBand (0, row.type, row.freq, row.gain, row.q, row.slope);
        (void) paintBoard();
        ASSERT_EQ (probe->bandCurvePaths.size(), 1u);
        const double fs = probe->effectiveSampleRate();
        for (float at : row.probes)
        {
            SCOPED_TRACE (at);
            const float x = vertexX (at);
            const float hz = board->xToFreq (x);
            const float expected = board->dbToY (designedDb (row.type, fs, row.freq, row.designQ, row.gain, row.slope, hz));
            EXPECT_NEAR (pathYAt (probe->bandCurvePaths[0], x), expected, 0.05f);
            EXPECT_NEAR (pointsYAt (probe->sumCurve, x), expected, 0.05f);
        }
    }
    // Beyond 0.47 fs the curve stays at the value it has there instead of folding back.
    const float atEdge = pathYAt (probe->bandCurvePaths[0], vertexX (20727.0f));
    EXPECT_NEAR (pathYAt (probe->bandCurvePaths[0], vertexX (40000.0f)), atEdge, 0.05f);
}

// A linear-phase band is drawn as its kernel plays it. The window of a short kernel smears a low
// bell, a narrow notch, a steep cut and a brickwall's transition; the band's curve and the sum
// follow the kernel's own transform, not the designed sections (which would draw +6 dB, -90 dB,
// -3 dB and -48 dB, and a raised cosine 20 Hz wide).
TEST_F (BoardCurvesTest, LinearPhaseBandsAreDrawnAsTheKernelPlaysThem)
{
    setParameter (Ids::phaseMode, 1.0f);
    struct Row
    {
        const char* what;
        int type; float freq, gain, q; int slope; int resolution;
        float probes[3];
    };
    const Row rows[] = {
        { "bell 60 Hz, Low", FilterType::bell, 60.0f, 6.0f, 1.0f, 0, 0, { 60.0f, 30.0f, 150.0f } },
        { "bell 60 Hz, Medium", FilterType::bell, 60.0f, 6.0f, 1.0f, 0, 1, { 60.0f, 30.0f, 150.0f } },
        { "bell 60 Hz, Maximum", FilterType::bell, 60.0f, 6.0f, 1.0f, 0, 3, { 60.0f, 30.0f, 150.0f } },
        { "notch 1 kHz Q 10, Medium", FilterType::notch, 1000.0f, 0.0f, 10.0f, 0, 1, { 1000.0f, 960.0f, 1100.0f } },
        { "low cut 100 Hz 48 dB/oct, Medium", FilterType::lowCut, 100.0f, 0.0f, 0.71f, FilterSlope::slope48, 1,
          { 50.0f, 100.0f, 200.0f } },
        { "brickwall low cut 60 Hz, Medium", FilterType::lowCut, 60.0f, 0.0f, 0.71f, FilterSlope::brickwall, 1,
          { 30.0f, 60.0f, 120.0f } },
        { "brickwall high cut 12 kHz, Low", FilterType::highCut, 12000.0f, 0.0f, 18.0f, FilterSlope::brickwall, 0,
          { 11800.0f, 12000.0f, 12300.0f } },
    };
    auto settingsOf = [] (const Row& row)
    {
        BandSettings s;
        s.type = row.type;
        s.frequency = row.freq;
        s.gainDb = row.gain;
        s.q = row.q;
        s.slope = row.slope;
        return s;
    };
    const float pixelsPerDb = (float) boardHeight / (2.0f * probe->displayRangeDb);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setParameter (Ids::linearResolution, (float) row.resolution);
        setBand (0, row.type, row.freq, row.gain, row.q, row.slope);
        (void) paintBoard();
        ASSERT_TRUE (probe->isLinearPhaseBand (0));
        ASSERT_EQ (probe->bandCurvePaths.size(), 1u);
        const int length = linearPhaseKernelLength (row.resolution, 48000.0);
        const auto kernel = kelvane::test::linearPhaseKernelOf ({ settingsOf (row) }, 48000.0, length);
        for (float at : row.probes)
        {
            SCOPED_TRACE (at);
            const float x = vertexX (at);
            const float heard = board->dbToY ((float) kelvane::test::kernelLevelDb (kernel, board->xToFreq (x), 48000.0));
            EXPECT_NEAR (pathYAt (probe->bandCurvePaths[0], x), heard, 0.05f * pixelsPerDb);
            EXPECT_NEAR (pointsYAt (probe->sumCurve, x), heard, 0.05f * pixelsPerDb);
        }
    }

    // The low bell's node area reads what Medium plays at 60 Hz: about +4.2 dB, not +6.
    setParameter (Ids::linearResolution, 1.0f);
    setBand (0, FilterType::bell, 60.0f, 6.0f, 1.0f);
    (void) paintBoard();
    EXPECT_NEAR (board->yToDb (pathYAt (probe->bandCurvePaths[0], board->freqToX (60.0f))), 4.21f, 0.1f);

    // The same band with dynamics on runs in the band engine: its IIR sections are drawn.
    setBand (0, FilterType::lowCut, 60.0f, 0.0f, 0.71f, FilterSlope::brickwall);
    setParameter (bandId (0, Ids::dynOn), 1.0f);
    (void) paintBoard();
    EXPECT_FALSE (probe->isLinearPhaseBand (0));
    const float xLow = vertexX (25.0f);
    const float iir = board->dbToY (designedDb (FilterType::lowCut, 48000.0, 60.0f, 0.71f, 0.0f, FilterSlope::brickwall,
                                                board->xToFreq (xLow)));
    EXPECT_NEAR (pathYAt (probe->bandCurvePaths[0], xLow), iir, 0.05f);

    // A high cut above the host's Nyquist passes everything in linear phase.
    const float h = (float) boardHeight;
    setParameter (bandId (0, Ids::dynOn), 0.0f);
    setBand (0, FilterType::highCut, 30000.0f, 0.0f, 0.71f, FilterSlope::slope48);
    (void) paintBoard();
    for (float at : { 1000.0f, 20000.0f, 39000.0f })
        EXPECT_NEAR (pathYAt (probe->bandCurvePaths[0], vertexX (at)), h / 2.0f, 0.01f) << at;
}

// Linear-phase bands closer than the kernel window's main lobe smear into each other: the sum
// reads the kernel of them together, which is not the sum of their own responses in dB.
TEST_F (BoardCurvesTest, LinearPhaseSumIsTheKernelOfItsBandsTogether)
{
    setParameter (Ids::phaseMode, 1.0f);
    setParameter (Ids::linearResolution, 1.0f);
    setBand (0, FilterType::bell, 80.0f, 12.0f, 1.0f);
    setBand (1, FilterType::bell, 160.0f, -12.0f, 1.0f);
    (void) paintBoard();
    ASSERT_TRUE (probe->isLinearPhaseBand (0) && probe->isLinearPhaseBand (1));

    std::vector<BandSettings> bands (2);
    bands[0].type = bands[1].type = FilterType::bell;
    bands[0].frequency = 80.0f;
    bands[0].gainDb = 12.0f;
    bands[1].frequency = 160.0f;
    bands[1].gainDb = -12.0f;
    const int length = linearPhaseKernelLength (1, 48000.0);
    const auto together = kelvane::test::linearPhaseKernelOf (bands, 48000.0, length);
    const float pixelsPerDb = (float) boardHeight / (2.0f * probe->displayRangeDb);
    for (float at : { 40.0f, 80.0f, 113.0f, 160.0f, 320.0f })
    {
        SCOPED_TRACE (at);
        const float x = vertexX (at);
        const float heard = board->dbToY ((float) kelvane::test::kernelLevelDb (together, board->xToFreq (x), 48000.0));
        EXPECT_NEAR (pointsYAt (probe->sumCurve, x), heard, 0.05f * pixelsPerDb);
    }
}

// A drag, a host edit or a hover reads a linear-phase band's kept response: only the band whose
// design changed is built anew, with the sum's kernel of the bands together, and a new kernel
// length or rate builds every band again.
TEST_F (BoardCurvesTest, LinearPhaseResponsesAreBuiltOnlyForTheBandThatChanged)
{
    setParameter (Ids::phaseMode, 1.0f);
    setBand (0, FilterType::bell, 100.0f, 6.0f, 1.0f);
    setBand (1, FilterType::notch, 1000.0f, 0.0f, 10.0f);
    setBand (2, FilterType::lowCut, 40.0f, 0.0f, 0.71f, FilterSlope::slope48);
    (void) paintBoard();
    const int built = probe->linearPhaseResponseBuilds;
    EXPECT_EQ (built, 3 + 1);

    struct Row { const char* what; std::function<void()> change; int builds; };
    const Row rows[] = {
        { "a repaint", [] {}, 0 },
        { "the bell's gain", [&] { setParameter (bandId (0, Ids::gain), 4.0f); }, 1 + 1 },
        { "the cut's gain, which it does not read", [&] { setParameter (bandId (2, Ids::gain), 5.0f); }, 0 },
        { "a hover over the notch's curve", [&] { (void) probe->curveAt ({ board->freqToX (900.0f), board->dbToY (-3.0f) }); }, 0 },
        { "a drag of the notch's node", [&] {
              const auto node = board->nodePosition (1);
              pointerDown (node);
              pointerDrag (node.translated (30.0f, 0.0f));
              tick();
              (void) paintBoard();
              pointerDrag (node.translated (60.0f, 0.0f));
              tick();
              (void) paintBoard();
              pointerUp();
          }, 2 + 2 },
        { "the resolution", [&] { setParameter (Ids::linearResolution, 2.0f); }, 3 + 1 },
        { "the host rate", [&] { processor->currentSampleRate = 44100.0; }, 3 + 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int before = probe->linearPhaseResponseBuilds;
        row.change();
        (void) paintBoard();
        EXPECT_EQ (probe->linearPhaseResponseBuilds - before, row.builds);
    }
}

// Pictures of a narrow notch and a low bell in linear phase at the shortest and the longest
// kernel: at Low the notch is a shallow dip and the bell a low hill, at Maximum both come close
// to their design.
TEST_F (BoardCurvesTest, PicturesOfLinearPhaseCurvesAtLowAndMaximum)
{
    setParameter (Ids::phaseMode, 1.0f);
    setBand (0, FilterType::notch, 1000.0f, 0.0f, 10.0f);
    setBand (1, FilterType::bell, 60.0f, 6.0f, 1.0f);
    float notchDb[2] {}, bellDb[2] {};
    struct Row { int resolution; const char* file; };
    const Row rows[] = { { 0, "board-linear-phase-low.png" }, { 3, "board-linear-phase-maximum.png" } };
    for (int r = 0; r < 2; ++r)
    {
        setParameter (Ids::linearResolution, (float) rows[r].resolution);
        kelvane::test::writePng (paintBoard(), rows[r].file);
        ASSERT_EQ (probe->bandCurvePaths.size(), 2u);
        notchDb[r] = board->yToDb (pathYAt (probe->bandCurvePaths[0], board->freqToX (1000.0f)));
        bellDb[r] = board->yToDb (pathYAt (probe->bandCurvePaths[1], board->freqToX (60.0f)));
    }
    // The curves have a point every 2 px (about 12 Hz at 1 kHz), so the notch's deepest point is
    // read near its bottom, not at it.
    EXPECT_NEAR (notchDb[0], -5.5f, 0.5f);
    EXPECT_LT (notchDb[1], -15.0f);
    EXPECT_NEAR (bellDb[0], 3.1f, 0.2f);
    EXPECT_NEAR (bellDb[1], 5.75f, 0.2f);
}

TEST_F (BoardCurvesTest, SumAddsBandsOfEveryChannelAndLeavesBypassedBandsOut)
{
    setBand (0, FilterType::bell, 1000.0f, 6.0f, 1.0f, 0, ChannelMode::left);
    setBand (1, FilterType::bell, 1200.0f, 6.0f, 1.0f, 0, ChannelMode::side);
    setBand (2, FilterType::highShelf, 6000.0f, -4.0f, 0.7f, 0, ChannelMode::stereo);
    setBand (3, FilterType::bell, 200.0f, 9.0f, 1.0f);
    setParameter (bandId (3, Ids::bypass), 1.0f);
    (void) paintBoard();
    ASSERT_EQ (probe->bandCurvePaths.size(), 4u);   // the bypassed band is drawn

    for (float at : { 200.0f, 1100.0f, 8000.0f })
    {
        SCOPED_TRACE (at);
        const float x = vertexX (at);
        const double hz = board->xToFreq (x);
        const float sumDb = designedDb (FilterType::bell, 48000.0, 1000.0f, 1.0f, 6.0f, 0, hz)
                            + designedDb (FilterType::bell, 48000.0, 1200.0f, 1.0f, 6.0f, 0, hz)
                            + designedDb (FilterType::highShelf, 48000.0, 6000.0f, 0.7f, -4.0f, 0, hz);
        EXPECT_NEAR (pointsYAt (probe->sumCurve, x), board->dbToY (sumDb), 0.05f);
    }
}

TEST_F (BoardCurvesTest, DynamicSumUsesTheLiveGainAndSurvivesANaNReadOut)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f, 1.0f);
    setParameter (bandId (0, Ids::dynOn), 1.0f);
    processor->bandEngine.dynamicGainDb[0] = -6.0f;
    (void) paintBoard();
    auto dyn = probe->buildSumCurve (true);
    const float x = vertexX (1000.0f);
    EXPECT_NEAR (pointsYAt (dyn, x), board->dbToY (-6.0f), 0.5f);
    EXPECT_NEAR (pointsYAt (probe->sumCurve, x), board->dbToY (0.0f), 0.01f);

    processor->bandEngine.dynamicGainDb[0] = std::numeric_limits<float>::quiet_NaN();
    (void) paintBoard();
    dyn = probe->buildSumCurve (true);
    for (auto p : dyn)
        ASSERT_TRUE (std::isfinite (p.y));
    EXPECT_NEAR (pointsYAt (dyn, x), board->dbToY (0.0f), 0.01f);

    // Planted NaNs in the band's own values reach no point either.
    plantRaw (bandId (0, Ids::freq), std::numeric_limits<float>::quiet_NaN());
    plantRaw (bandId (0, Ids::q), std::numeric_limits<float>::infinity());
    plantRaw (bandId (0, Ids::gain), std::numeric_limits<float>::quiet_NaN());
    (void) paintBoard();
    for (auto p : probe->sumCurve)
        ASSERT_TRUE (std::isfinite (p.y));
    EXPECT_TRUE (std::isfinite (probe->bandCurvePaths[0].getBounds().getHeight()));
}

TEST_F (BoardCurvesTest, CurvesAreRebuiltOnlyWhenTheKeyChanges)
{
    setBand (0, FilterType::bell, 1000.0f, 6.0f);
    (void) paintBoard();
    (void) paintBoard();
    EXPECT_EQ (probe->curveRebuildCount, 1);
    EXPECT_EQ (probe->sumChalk.builds, 1);
    EXPECT_EQ (probe->boardLayer.builds, 1);
    EXPECT_EQ (probe->overlayLayer.builds, 1);

    setParameter (bandId (0, Ids::dynRange), -12.0f);
    (void) paintBoard();
    EXPECT_EQ (probe->curveRebuildCount, 1);

    struct Row { const char* what; std::function<void()> change; };
    const Row rows[] = {
        { "frequency", [&] { setParameter (bandId (0, Ids::freq), 2000.0f); } },
        { "a band switched on", [&] { setBand (7, FilterType::lowCut, 50.0f, 0.0f); } },
        { "display range", [&] { probe->setDisplayRange (12.0f); } },
        { "host rate", [&] { processor->currentSampleRate = 96000.0; } },
        { "oversampling", [&] { processor->currentOversamplingFactor = 2; } },
        { "size", [&] { board->setBounds (0, 0, 1000, 400); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int before = probe->curveRebuildCount;
        row.change();
        (void) paintBoard();
        (void) paintBoard();
        EXPECT_EQ (probe->curveRebuildCount, before + 1);
    }
    // Only a new size rebuilds the board layer.
    EXPECT_EQ (probe->boardLayer.builds, 2);
    EXPECT_EQ (probe->boardLayer.image.getWidth(), 1000);
}

// Two values that change sign together (the gain inverted on two selected bands, a preset or an
// A/B slot that mirrors them) leave the 32-bit curve key as it was: the curves, and the repaint
// the timer asks for, follow the 64-bit key over the same list.
TEST_F (BoardCurvesTest, TwoGainsSwappingSignRebuildTheCurves)
{
    setBand (0, FilterType::bell, 200.0f, 6.0f);
    setBand (1, FilterType::bell, 3000.0f, -6.0f);
    (void) paintBoard();
    ASSERT_TRUE (settle());
    const auto seed = probe->stateHash (1300.0f, 572.0f, probe->effectiveSampleRate());
    const int rebuilt = probe->curveRebuildCount;

    setParameter (bandId (0, Ids::gain), -6.0f);
    setParameter (bandId (1, Ids::gain), 6.0f);
    EXPECT_EQ (probe->stateHash (1300.0f, 572.0f, probe->effectiveSampleRate()), seed);
    tick();
    EXPECT_TRUE (probe->lastTickRepaint.whole);
    const auto shown = paintBoard();
    EXPECT_EQ (probe->curveRebuildCount, rebuilt + 1);
    EXPECT_GT (probe->sumCurve[(size_t) (board->freqToX (200.0f) / 1.5f)].y, board->dbToY (-5.0f));

    openBoard();
    EXPECT_TRUE (kelvane::test::diffBounds (shown, paintBoard()).isEmpty());
}

// Automation rebuilds the curves at every paint; the resting sum still gets its halo and dust,
// exactly as a board that opens on the final value draws it.
TEST_F (BoardCurvesTest, TheRestingSumKeepsItsChalkWhileAutomationMovesABand)
{
    setBand (0, FilterType::bell, 1000.0f, 3.0f);
    (void) paintBoard();
    juce::Image automated;
    for (const float gain : { 4.0f, 5.0f, 6.0f })
    {
        setParameter (bandId (0, Ids::gain), gain);
        tick();
        const int rebuilt = probe->curveRebuildCount;
        automated = paintBoard();
        ASSERT_EQ (probe->curveRebuildCount, rebuilt + 1);
        EXPECT_FALSE (probe->sumDrawnLive());
    }

    openBoard();
    (void) paintBoard();
    EXPECT_TRUE (kelvane::test::sameImages (automated, paintBoard()));
}

TEST_F (BoardCurvesTest, AutomatedSumKeepsItsHaloAndDustAtEveryPaint)
{
    // Host automation moves the curve at every paint with no gesture of the board's own: the
    // resting sum is still the cached render (halo and dust), drawn anew for every key.
    setBand (0, FilterType::bell, 1000.0f, 6.0f);
    (void) paintBoard();
    for (int i = 1; i <= 4; ++i)
    {
        SCOPED_TRACE (i);
        setParameter (bandId (0, Ids::gain), 6.0f - 2.0f * (float) i);
        (void) paintBoard();
        EXPECT_FALSE (probe->sumDrawnLive());
        EXPECT_EQ (probe->sumChalk.builds, 1 + i);
    }
}

TEST_F (BoardCurvesTest, SnapshotKeepsTheOldSumForGhostAndMorph)
{
    setBand (0, FilterType::bell, 1000.0f, 6.0f);
    board->snapshotCurve();   // before the first paint there is nothing to keep
    EXPECT_TRUE (probe->beforeCurve.empty());
    EXPECT_EQ (probe->morphTicks, 0);

    (void) paintBoard();
    const auto old = probe->sumCurve;
    board->snapshotCurve();
    EXPECT_EQ (probe->morphTicks, 7);
    EXPECT_EQ (probe->ghostTicks, 45);
    setParameter (bandId (0, Ids::gain), -9.0f);
    (void) paintBoard();

    const float x = vertexX (1000.0f);
    EXPECT_NEAR (pointsYAt (probe->displayedSumCurve(), x), pointsYAt (old, x), 1e-3f);   // starts on the old curve
    tick (3);
    const float mid = pointsYAt (probe->displayedSumCurve(), x);
    EXPECT_GT (mid, pointsYAt (old, x));
    EXPECT_LT (mid, pointsYAt (probe->sumCurve, x));
    tick (4);
    EXPECT_NEAR (pointsYAt (probe->displayedSumCurve(), x), pointsYAt (probe->sumCurve, x), 1e-3f);   // ends on the new
    EXPECT_EQ (probe->ghostTicks, 38);

    probe->setDisplayRange (12.0f);
    EXPECT_TRUE (probe->beforeCurve.empty());
    EXPECT_EQ (probe->ghostTicks, 0);
}

TEST_F (BoardCurvesTest, BandMagnitudeMatchesTheDrawnCurve)
{
    setBand (4, FilterType::highShelf, 3000.0f, 5.0f, 0.8f);
    (void) paintBoard();
    const float x = vertexX (8000.0f);
    const double m = probe->bandMagnitude (4, FilterType::highShelf, 0, 3000.0f, 5.0f, 0.8f, board->xToFreq (x),
                                           probe->effectiveSampleRate());
    EXPECT_NEAR (pathYAt (probe->bandCurvePaths[0], x), board->dbToY (toDb (m)), 0.05f);
}

TEST_F (BoardCurvesTest, BridgesJoinCloseBandsAndFadeWithDistance)
{
    setBand (0, FilterType::bell, 1000.0f, 6.0f);
    setBand (1, FilterType::bell, 1200.0f, 6.0f);   // 0.26 octave from band 0
    setBand (2, FilterType::bell, 2000.0f, 6.0f);   // 1 octave from band 0, 0.74 from band 1
    setBand (3, FilterType::lowCut, 1100.0f, 6.0f);  // cuts never bridge
    setBand (4, FilterType::bell, 1050.0f, 2.0f);   // below 3 dB: no bridge
    const auto fills = kelvane::test::recordFills ([&] (juce::Graphics& g) { probe->drawBandBridges (g); }, 1300, 572);
    ASSERT_EQ (fills.size(), 1u);
    EXPECT_TRUE (fills[0].hasRgbOf (kelvane::ui::Palette::chalkRed));
    const float d = std::log2 (1200.0f / 1000.0f);
    EXPECT_NEAR (fills[0].colour().getFloatAlpha(), 0.1f + 0.2f * (0.5f - d) * 2.0f, 0.01f);
    EXPECT_NEAR (fills[0].colour().getFloatAlpha(), 0.2f, 0.02f);
}
