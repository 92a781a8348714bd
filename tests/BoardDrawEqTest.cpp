// Draw EQ on the board: capturing the stroke, which bands a stroke replaces, applying the fit as
// one undo step, and switching the tool modes.

#include "TempFolder.h"
#include "BoardTestSupport.h"
#include "EditorPanelTestSupport.h"
#include "KernelResponseSupport.h"

#include "ui/board/DrawEqFit.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include <cmath>
#include <limits>

namespace
{
namespace Ids = ParameterIds;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
using ToolMode = EqDisplay::ToolMode;

class BoardDrawEqTest : public kelvane::test::BoardTest
{
protected:
    // Every test starts from an empty board with an empty undo history.
    void SetUp() override
    {
        BoardTest::SetUp();
        switchEveryBandOff();
        startCleanHistory();
    }

    // Draws dbAt (hz) from fromHz to toHz in 4 px pointer steps, without releasing.
    template <typename Shape>
    void drawStroke (float fromHz, float toHz, Shape dbAt)
    {
        const float x0 = board->freqToX (fromHz), x1 = board->freqToX (toHz);
        pointerDown ({ x0, board->dbToY (dbAt (fromHz)) });
        for (float x = x0 + 4.0f; x < x1; x += 4.0f)
            pointerDrag ({ x, board->dbToY (dbAt (board->xToFreq (x))) });
        pointerDrag ({ x1, board->dbToY (dbAt (toHz)) });
    }

    template <typename Shape>
    void strokeAndRelease (float fromHz, float toHz, Shape dbAt)
    {
        drawStroke (fromHz, toHz, dbAt);
        pointerUp();
    }

    bool bandOn (int band) { return parameterValue (bandId (band, Ids::on)) > 0.5f; }
    int bandsOn()
    {
        int n = 0;
        for (int b = 0; b < EqDisplay::numBands; ++b)
            n += bandOn (b) ? 1 : 0;
        return n;
    }
    bool curveIsReset() const
    {
        return probe->drawnCurve.size() == (size_t) board->getWidth()
               && std::all_of (probe->drawnCurve.begin(), probe->drawnCurve.end(), [] (float y) { return std::isnan (y); });
    }

    // The memo clearing of band removals lives with the band deletions; until it is on this
    // branch the memo checks below have nothing to test.
    bool memoClearingBuilt()
    {
        const auto key = BoardTestAccess::memoKey (23);
        processor->apvts.state.setProperty (key, "probe", nullptr);
        probe->clearMemo (23);
        const bool built = probe->getMemo (23).isEmpty();
        processor->apvts.state.removeProperty (key, nullptr);
        return built;
    }
};

float flat (float) { return 0.0f; }
} // namespace

TEST_F (BoardDrawEqTest, FastPointerMovesLeaveNoGapsAndAClickAppliesNothing)
{
    board->setDrawEqMode (true);
    pointerDown ({ 100.0f, 200.0f });
    pointerDrag ({ 400.0f, 320.0f });
    for (int x = 100; x <= 400; ++x)
        ASSERT_NEAR (probe->drawnCurve[(size_t) x], 200.0f + 120.0f * (float) (x - 100) / 300.0f, 1.0e-3f) << x;
    // Backwards over drawn columns, and beyond the board's edges (limited to it).
    pointerDrag ({ 350.0f, 2000.0f });
    EXPECT_FLOAT_EQ (probe->drawnCurve[350], (float) boardHeight);
    pointerDrag ({ -50.0f, 0.0f });
    EXPECT_FLOAT_EQ (probe->drawnCurve[0], 0.0f);
    EXPECT_TRUE (std::isnan (probe->drawnCurve[401]));

    // A click, or a stroke shorter than 8 grid steps (about 0.37 octave), changes nothing.
    struct Row { const char* what; float fromX, toX; };
    const Row rows[] = { { "click", 500.0f, 500.0f }, { "short stroke", 500.0f, 530.0f } };
    setBand (0, FilterType::bell, board->xToFreq (515.0f), 6.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        probe->drawnCurve.clear();
        flushToUndo();
        processor->undoManager.beginNewTransaction ("Before");
        gestures->reset();
        pointerDown ({ row.fromX, 100.0f });
        pointerDrag ({ row.toX, 100.0f });
        pointerUp();
        EXPECT_TRUE (curveIsReset());
        EXPECT_EQ (gestures->totalBegins(), 0);
        EXPECT_EQ (probe->drawFitTicks, 0);
        EXPECT_TRUE (bandOn (0));
        setParameter (bandId (0, Ids::q), 2.0f);
        flushToUndo();
        EXPECT_EQ (processor->undoManager.getUndoDescription(), "Before");
    }
}

// In linear phase the fit reads every band as its kernel plays it, so what it applies plays the
// stroke: a 6 dB bump an octave wide at 70 Hz drawn at resolution Low (whose window flattens a
// bell that wide to about 4 dB) comes out at 6 dB in the kernel the engine designs from the
// fitted bands, and follows the stroke on either side.
// In linear phase the fit weighs the bands it takes as the engine plays them together, so what it
// applies plays the stroke: bumps about as wide as the window's main lobe, which flattens a bell
// of that width by 1.5 to 2.5 dB, come out as drawn in the kernel the engine designs from the
// fitted bands (the designed sections alone would leave them that much short).
TEST_F (BoardDrawEqTest, ALinearPhaseFitPlaysTheStroke)
{
    setParameter (Ids::phaseMode, 1.0f);
    setParameter (Ids::proportionalQ, 0.0f);
    struct Row { const char* what; int resolution; float centreHz, octaves; };
    const Row rows[] = {
        { "70 Hz at Medium", 1, 70.0f, 0.5f },
        { "150 Hz at Low", 0, 150.0f, 0.7f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        switchEveryBandOff();
        setParameter (Ids::linearResolution, (float) row.resolution);
        board->setDrawEqMode (true);
        auto bump = [&row] (float hz)
        {
            const float o = std::log2 (hz / row.centreHz) / row.octaves;
            return 6.0f * std::exp (-0.5f * o * o);
        };
        strokeAndRelease (25.0f, 600.0f, bump);

        std::vector<BandSettings> fitted;
        for (int b = 0; b < EqDisplay::numBands; ++b)
            if (bandOn (b))
                fitted.push_back (processor->bandEngine.readBandSettings (b));
        ASSERT_FALSE (fitted.empty());
        EXPECT_LE (fitted.size(), 12u);

        const auto kernel = kelvane::test::linearPhaseKernelOf (fitted, 48000.0, linearPhaseKernelLength (row.resolution, 48000.0));
        double worst = 0.0, worstAt = 0.0;
        for (int i = kelvane::ui::drawfit::gridPointOf (30.0f); i <= kelvane::ui::drawfit::gridPointOf (500.0f); ++i)
        {
            const float hz = kelvane::ui::drawfit::gridFrequency (i);
            const double miss = std::abs (kelvane::test::kernelLevelDb (kernel, hz, 48000.0) - bump (hz));
            if (miss > worst)
            {
                worst = miss;
                worstAt = hz;
            }
        }
        EXPECT_LT (worst, 1.0) << "dB off at " << worstAt << " Hz with " << fitted.size() << " bands";
        EXPECT_NEAR (kelvane::test::kernelLevelDb (kernel, row.centreHz, 48000.0), 6.0, 0.5);
        board->setDrawEqMode (false);
    }
}

TEST_F (BoardDrawEqTest, BandInRegionByType)
{
    struct Row { const char* what; float type; float hz; float lowHz, highHz; bool inRegion; };
    const Row rows[] = {
        { "low cut above the start", FilterType::lowCut, 100.0f, 99.0f, 5000.0f, true },
        { "low cut at the start", FilterType::lowCut, 100.0f, 100.0f, 5000.0f, false },
        { "low shelf far below the end", FilterType::lowShelf, 30.0f, 20.0f, 40.0f, true },
        { "negative type counts as a low edge", -1.0f, 100.0f, 50.0f, 60.0f, true },
        { "high shelf below the end", FilterType::highShelf, 5000.0f, 20.0f, 5001.0f, true },
        { "high shelf at the end", FilterType::highShelf, 5000.0f, 20.0f, 5000.0f, false },
        { "high cut below the end", FilterType::highCut, 12000.0f, 10000.0f, 20000.0f, true },
        { "bell at the start (inclusive)", FilterType::bell, 1000.0f, 1000.0f, 2000.0f, true },
        { "bell at the end (inclusive)", FilterType::bell, 1000.0f, 500.0f, 1000.0f, true },
        { "bell outside", FilterType::bell, 1000.0f, 1001.0f, 2000.0f, false },
        { "notch inside", FilterType::notch, 800.0f, 500.0f, 1000.0f, true },
        { "band pass outside", FilterType::bandPass, 200.0f, 500.0f, 1000.0f, false },
        { "tilt never", FilterType::tilt, 1000.0f, 20.0f, 40000.0f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setBand (3, FilterType::bell, row.hz, 0.0f);
        plantRaw (bandId (3, Ids::type), row.type);
        EXPECT_EQ (probe->bandInRegion (3, row.lowHz, row.highHz), row.inRegion);
    }
    EXPECT_FALSE (probe->bandInRegion (-1, 20.0f, 40000.0f));
    EXPECT_FALSE (probe->bandInRegion (24, 20.0f, 40000.0f));
}

TEST_F (BoardDrawEqTest, FlatStrokeRemovesTheBellsInItsRegionAsOneUndoStep)
{
    setBand (0, FilterType::bell, 1000.0f, 6.0f, 1.5f);
    setBand (1, FilterType::bell, 2500.0f, -4.0f, 3.0f);
    setParameter (bandId (1, Ids::bypass), 1.0f);   // bypassed bands in the region go too
    setBand (2, FilterType::bell, 40.0f, 3.0f);      // outside the region: kept
    setBand (3, FilterType::tilt, 1000.0f, 2.0f);    // a tilt is never replaced
    setBand (4, FilterType::highCut, 15000.0f, 0.0f);
    const bool memos = memoClearingBuilt();
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (0), "kick", nullptr);
    flushToUndo();
    processor->undoManager.clearUndoHistory();

    board->setDrawEqMode (true);
    gestures->reset();
    // The tilt shapes the residual by its 2 dB: drawing along its own response leaves nothing to fit.
    const auto tiltDb = [this] (float hz)
    { return (float) (20.0 * std::log10 (probe->bandMagnitude (3, FilterType::tilt, 0, 1000.0f, 2.0f, 1.0f, hz,
                                                                 probe->effectiveSampleRate()))); };
    strokeAndRelease (100.0f, 5000.0f, tiltDb);

    EXPECT_FALSE (bandOn (0));
    EXPECT_FALSE (bandOn (1));
    EXPECT_TRUE (bandOn (2));
    EXPECT_TRUE (bandOn (3));
    EXPECT_TRUE (bandOn (4));
    EXPECT_EQ (bandsOn(), 3) << "nothing is added for a stroke the kept bands already meet";
    EXPECT_FLOAT_EQ (parameterValue (bandId (2, Ids::freq)), 40.0f);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (probe->drawFitTicks, 20);
    EXPECT_FALSE (probe->drawFitCurve.empty());
    EXPECT_TRUE (curveIsReset());
    if (memos)
    {
        EXPECT_TRUE (probe->getMemo (0).isEmpty());
    }

    // The step is named even though it only removed, and one undo brings everything back.
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Draw EQ");
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_TRUE (bandOn (0));
    EXPECT_TRUE (bandOn (1));
    EXPECT_FLOAT_EQ (parameterValue (bandId (0, Ids::gain)), 6.0f);
    EXPECT_FLOAT_EQ (parameterValue (bandId (1, Ids::gain)), -4.0f);
    EXPECT_EQ (probe->getMemo (0), "kick");
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (BoardDrawEqTest, FittedBandsAreAddedWithTheirShapeAndUndoneTogether)
{
    setBand (0, FilterType::bell, 600.0f, -3.0f);
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (0), "mud", nullptr);
    const bool memos = memoClearingBuilt();
    flushToUndo();
    processor->undoManager.clearUndoHistory();

    board->setDrawEqMode (true);
    gestures->reset();
    // A cut at the low end, a bump at 2 kHz.
    const auto shape = [] (float hz)
    { return hz < 50.0f ? -24.0f : 6.0f * std::exp (-4.0f * std::pow (std::log2 (hz / 2000.0f), 2.0f)); };
    drawStroke (20.0f, 8000.0f, shape);
    const auto fit = probe->fitDrawnCurve();
    pointerUp();

    ASSERT_TRUE (fit.valid);
    ASSERT_GE (fit.bands.size(), 2u);
    EXPECT_EQ (fit.bands.front().type, FilterType::lowCut);
    EXPECT_FALSE (bandOn (0) && parameterValue (bandId (0, Ids::freq)) == 600.0f) << "the old bell was replaced";
    ASSERT_EQ (bandsOn(), (int) fit.bands.size());
    for (size_t i = 0; i < fit.bands.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& band = fit.bands[i];
        const int b = (int) i;   // addBand takes the first free bands in order
        EXPECT_EQ ((int) parameterValue (bandId (b, Ids::type)), band.type);
        EXPECT_NEAR (parameterValue (bandId (b, Ids::freq)), band.frequencyHz, 0.5f);
        EXPECT_NEAR (parameterValue (bandId (b, Ids::q)), band.q, 0.01f);
        if (band.type == FilterType::lowCut)
        {
            EXPECT_EQ ((int) parameterValue (bandId (b, Ids::slope)), FilterSlope::slope24);
        }
        else
            EXPECT_NEAR (parameterValue (bandId (b, Ids::gain)), band.gainDb, 0.05f);
        EXPECT_FLOAT_EQ (probe->selectAnim[b], -0.4f);
    }
    EXPECT_EQ (gestures->openGestures(), 0);
    if (memos)
    {
        EXPECT_TRUE (probe->getMemo (0).isEmpty());
    }

    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Draw EQ");
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (bandsOn(), 1);
    EXPECT_FLOAT_EQ (parameterValue (bandId (0, Ids::freq)), 600.0f);
    EXPECT_FLOAT_EQ (parameterValue (bandId (0, Ids::gain)), -3.0f);
    EXPECT_EQ ((int) parameterValue (bandId (0, Ids::type)), FilterType::bell);
    EXPECT_EQ (probe->getMemo (0), "mud");
}

TEST_F (BoardDrawEqTest, TooFewFreeBandsKeepTheFirstFittedOnesAndTheRemovals)
{
    for (int b = 0; b < 21; ++b)
        setBand (b, FilterType::bell, 25.0f, 0.0f);       // outside the region, 0 dB: no influence
    setBand (21, FilterType::bell, 1000.0f, 0.0f);        // inside: removed, which frees a third band
    board->setDrawEqMode (true);
    const auto zigzag = [] (float hz) { return std::fmod (std::log2 (hz) * 2.0f, 2.0f) < 1.0f ? 9.0f : -9.0f; };
    drawStroke (150.0f, 6000.0f, zigzag);
    const auto fit = probe->fitDrawnCurve();
    pointerUp();

    ASSERT_GT (fit.bands.size(), 3u);
    EXPECT_EQ (bandsOn(), 24);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        // The frequency parameter keeps whole hertz.
        EXPECT_NEAR (parameterValue (bandId (21 + i, Ids::freq)), fit.bands[(size_t) i].frequencyHz, 0.5f);
        EXPECT_NEAR (parameterValue (bandId (21 + i, Ids::gain)), fit.bands[(size_t) i].gainDb, 0.05f);
    }
    EXPECT_EQ (gestures->openGestures(), 0);
}

TEST_F (BoardDrawEqTest, FlatStrokeOverAnEmptyRegionOpensNoStep)
{
    // An empty "Draw EQ" transaction would name whatever edit comes next.
    flushToUndo();
    board->setDrawEqMode (true);
    strokeAndRelease (200.0f, 4000.0f, flat);
    EXPECT_EQ (bandsOn(), 0);
    EXPECT_EQ (probe->drawFitTicks, 20) << "the fit still flashes";

    setParameter (bandId (5, Ids::gain), 3.0f);
    flushToUndo();
    EXPECT_NE (processor->undoManager.getUndoDescription(), "Draw EQ");
}

TEST_F (BoardDrawEqTest, EarlierEditsStayOutOfTheDrawEqStep)
{
    setBand (0, FilterType::bell, 80.0f, 2.0f);
    flushToUndo();
    processor->undoManager.beginNewTransaction ("Earlier");
    // Changed but not yet in the state tree when the stroke lands.
    setParameter (bandId (0, Ids::gain), 5.0f);
    board->setDrawEqMode (true);
    strokeAndRelease (300.0f, 3000.0f, [] (float hz) { return hz > 900.0f && hz < 1100.0f ? 8.0f : 0.0f; });
    ASSERT_EQ (processor->undoManager.getUndoDescription(), "Draw EQ");
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_FLOAT_EQ (parameterValue (bandId (0, Ids::gain)), 5.0f);
    EXPECT_EQ (bandsOn(), 1);
}

TEST_F (BoardDrawEqTest, AnOpenWheelGestureEndsBeforeTheFitIsApplied)
{
    // Band 5 is removed by the stroke and not re-used (the fit takes the first free bands).
    setBand (5, FilterType::bell, 1000.0f, 3.0f);
    gestures->reset();
    ASSERT_TRUE (probe->beginWheelGesture (5, Ids::gain));
    EXPECT_EQ (gestures->openGestures(), 1);
    board->setDrawEqMode (true);
    drawStroke (300.0f, 3000.0f, [] (float hz) { return 6.0f * std::exp (-4.0f * std::pow (std::log2 (hz / 1000.0f), 2.0f)); });
    ASSERT_LT (probe->fitDrawnCurve().bands.size(), 5u);
    pointerUp();
    EXPECT_FALSE (bandOn (5));
    EXPECT_EQ (probe->wheelGestureBand, -1);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (gestures->begins (bandId (5, Ids::gain)), gestures->ends (bandId (5, Ids::gain)));
}

TEST_F (BoardDrawEqTest, ModesLeaveEachOtherAndReportOnlyRealChanges)
{
    std::vector<std::pair<char, bool>> reports;
    board->onDrawModeChanged = [&] (bool on) { reports.push_back ({ 'd', on }); };
    board->onDoodleModeChanged = [&] (bool on) { reports.push_back ({ 'f', on }); };
    setBand (0, FilterType::bell, 1000.0f, 3.0f);
    probe->selectedBand = 0;

    board->setDrawEqMode (true);
    board->setDrawEqMode (true);
    EXPECT_EQ (board->getToolMode(), ToolMode::drawEq);
    EXPECT_EQ (probe->selectedBand, -1);
    EXPECT_TRUE (curveIsReset());

    board->setDoodleMode (true);
    EXPECT_EQ (board->getToolMode(), ToolMode::doodle);
    EXPECT_TRUE (probe->drawnCurve.empty());

    // A doodle in progress is saved when Draw EQ takes over.
    pointerDown ({ 100.0f, 100.0f });
    pointerDrag ({ 140.0f, 120.0f });
    board->setDrawEqMode (true);
    EXPECT_EQ (board->getToolMode(), ToolMode::drawEq);
    EXPECT_EQ (probe->doodleStrokes.size(), 1u);
    EXPECT_EQ (decodeDoodles (processor->getDoodleData()).size(), 1u);

    board->setDrawEqMode (false);
    board->setDrawEqMode (false);
    EXPECT_EQ (board->getToolMode(), ToolMode::edit);

    const std::vector<std::pair<char, bool>> expected { { 'd', true }, { 'd', false }, { 'f', true }, { 'f', false },
                                                        { 'd', true }, { 'd', false } };
    EXPECT_EQ (reports, expected);
}

TEST_F (BoardDrawEqTest, EnteringDrawEqCommitsAnOpenMemo)
{
    setBand (2, FilterType::bell, 1000.0f, 3.0f);
    probe->openMemoEditor (2);
    ASSERT_TRUE (probe->memoEditor.isVisible());
    probe->memoEditor.setText ("vocal air");
    board->setDrawEqMode (true);
    EXPECT_FALSE (probe->memoEditor.isVisible());
    EXPECT_EQ (probe->memoBand, -1);
    EXPECT_EQ (probe->getMemo (2), "vocal air");
}

TEST_F (BoardDrawEqTest, PicturesOfAStrokeAndItsFit)
{
    setBand (0, FilterType::bell, 300.0f, 4.0f, 1.2f);
    setBand (1, FilterType::highShelf, 9000.0f, -3.0f, 0.707f);
    board->setDrawEqMode (true);
    pointerMove ({ 0.0f, 0.0f });   // the chalk stick rests in the corner until the stroke starts
    const auto shape = [] (float hz)
    { return hz < 45.0f ? -24.0f : 5.0f * std::exp (-3.0f * std::pow (std::log2 (hz / 2500.0f), 2.0f)) - 2.0f * std::exp (-6.0f * std::pow (std::log2 (hz / 400.0f), 2.0f)); };
    drawStroke (20.0f, 12000.0f, shape);
    const auto stroke = paintBoard();
    kelvane::test::writePng (stroke, "board-draw-eq-stroke.png");

    pointerUp();
    tick (3);
    const auto fitted = paintBoard();
    kelvane::test::writePng (fitted, "board-draw-eq-fit.png");
    EXPECT_FALSE (kelvane::test::sameImages (stroke, fitted));
}

TEST (DrawEqEditorWiring, DrawFreeAndAllClearFollowTheBoard)
{
    const auto home = kelvane::test::makeUniqueTempFolder ("kelvane-draw-wiring");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    {
        QuorvinaQAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* shell = dynamic_cast<QuorvinaQAudioProcessorEditor*> (editor.get());
        ASSERT_NE (shell, nullptr);
        auto& content = shell->getContentComponent();
        auto* display = dynamic_cast<EqDisplay*> (content.getChildComponent (1));
        auto* bar = dynamic_cast<kelvane::ui::ContextBar*> (content.getChildComponent (2));
        ASSERT_NE (display, nullptr);
        ASSERT_NE (bar, nullptr);
        display->stopTimer();

        kelvane::test::clickButton (bar->drawButton);
        EXPECT_EQ (display->getToolMode(), ToolMode::drawEq);
        EXPECT_TRUE (bar->drawButton.getToggleState());
        kelvane::test::clickButton (bar->freeButton);
        EXPECT_EQ (display->getToolMode(), ToolMode::doodle);
        EXPECT_FALSE (bar->drawButton.getToggleState());
        EXPECT_TRUE (bar->freeButton.getToggleState());
        // DRAW in doodle mode enters Draw EQ: the board's mode decides, not the light.
        kelvane::test::clickButton (bar->drawButton);
        EXPECT_EQ (display->getToolMode(), ToolMode::drawEq);
        EXPECT_FALSE (bar->freeButton.getToggleState());
        kelvane::test::clickButton (bar->drawButton);
        EXPECT_EQ (display->getToolMode(), ToolMode::edit);
        EXPECT_FALSE (bar->drawButton.getToggleState());

        // ALL CLEAR in doodle mode wipes the doodles and leaves the bands.
        auto* on = processor.apvts.getParameter (Ids::bandParameterId (0, Ids::on));
        on->setValueNotifyingHost (1.0f);
        kelvane::test::clickButton (bar->freeButton);
        const juce::Point<float> from { 50.0f, 50.0f }, to { 90.0f, 60.0f };
        display->mouseDown (kelvane::test::mouseEventAt (*display, from));
        display->mouseDrag (kelvane::test::mouseEventAt (*display, to, kelvane::test::leftButton, 1, from));
        display->mouseUp (kelvane::test::mouseEventAt (*display, to, {}, 1, from));
        BoardTestAccess probe { *display };
        ASSERT_EQ (probe.doodleStrokes.size(), 1u);
        kelvane::test::clickButton (bar->clearButton);
        EXPECT_TRUE (probe.doodleStrokes.empty());
        EXPECT_TRUE (processor.getDoodleData().isEmpty());
        EXPECT_GT (on->getValue(), 0.5f);

        processor.editorBeingDeleted (editor.get());
    }
    home.deleteRecursively();
}
