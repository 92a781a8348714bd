// The board's 33 ms refresh: easing, count-downs, the checks that follow the processor, and the
// decision whether the board repaints at all.

#include "BoardTestSupport.h"
#include "PanelTestAccess.h"

#include <cmath>
#include <limits>

namespace
{
using kelvane::test::BoardTest;
namespace Ids = ParameterIds;
} // namespace

using BoardTimerTest = BoardTest;

TEST_F (BoardTimerTest, BypassTintEasesToItsTargetAndStops)
{
    setParameter (Ids::globalBypass, 1.0f);
    tick (8);
    EXPECT_NEAR (probe->bypassAmount, 0.9f, 0.001f);
    tick (8);
    EXPECT_LT (probe->bypassAmount, 1.0f);
    tick();
    EXPECT_EQ (probe->bypassAmount, 1.0f);

    setParameter (Ids::globalBypass, 0.0f);
    tick (8);
    EXPECT_NEAR (probe->bypassAmount, 0.1f, 0.001f);
    tick (9);
    EXPECT_EQ (probe->bypassAmount, 0.0f);

    // Easing moves a value the fraction of the way and snaps within 0.01; a NaN lands on the target.
    struct Row { float start, target, rate, after; bool moved; };
    const Row rows[] = {
        { 0.0f, 1.0f, 0.25f, 0.25f, true },
        { 0.995f, 1.0f, 0.35f, 1.0f, true },
        { 1.0f, 1.0f, 0.35f, 1.0f, false },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.35f, 0.0f, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.start);
        float v = row.start;
        EXPECT_EQ (kelvane::ui::BoardTestAccess::ease (v, row.target, row.rate), row.moved);
        EXPECT_FLOAT_EQ (v, row.after);
    }
}

// Only the timer moves the model: the foreground's strength follows the bypass tint tick by tick,
// and paint takes what it finds, the spectrum columns included.
TEST_F (BoardTimerTest, TheTimerMovesTheModelAndPaintOnlyReadsIt)
{
    setParameter (Ids::globalBypass, 1.0f);
    for (int i = 0; i < 5; ++i)
    {
        tick();
        EXPECT_FLOAT_EQ (probe->chalkStrength, 1.0f - 0.7f * probe->bypassAmount);
    }

    setParameter (Ids::analyzer, 3.0f);
    std::fill (probe->postSpectrumDb.begin(), probe->postSpectrumDb.end(), -40.0f);
    tick();
    const auto columns = probe->postSpectrumPixels;
    const auto strips = probe->spectrumStrips;
    ASSERT_EQ ((int) columns.size(), boardWidth);
    probe->chalkStrength = 0.5f;   // as no tick would leave it
    const int ticks = probe->tickCount;
    (void) paintBoard();
    EXPECT_EQ (probe->chalkStrength, 0.5f);
    EXPECT_EQ (probe->postSpectrumPixels, columns);
    EXPECT_TRUE (probe->spectrumStrips == strips);
    EXPECT_EQ (probe->tickCount, ticks);
}

TEST_F (BoardTimerTest, IdleBoardRepaintsNothingUntilSomethingChanges)
{
    (void) paintBoard();
    ASSERT_TRUE (settle());
    for (int i = 0; i < 30; ++i)
    {
        tick();
        ASSERT_FALSE (probe->lastTickRepaint.whole) << "tick " << i;
        ASSERT_FALSE (probe->lastTickRepaint.abLabels);
    }

    // A parameter change reaches the board at the next tick through the curve key.
    setParameter (bandId (0, Ids::gain), 4.0f);
    tick();
    EXPECT_TRUE (probe->lastTickRepaint.whole);
    ASSERT_TRUE (settle());

    // The dynamic range alone moves only the live-drawn handle: no repaint from the key.
    setParameter (bandId (0, Ids::dynRange), -12.0f);
    tick();
    EXPECT_FALSE (probe->lastTickRepaint.whole);

    // A band with dynamics on is live every tick.
    setParameter (bandId (0, Ids::dynOn), 1.0f);
    (void) paintBoard();
    tick();
    EXPECT_TRUE (probe->lastTickRepaint.whole);
}

TEST_F (BoardTimerTest, ABSlotChangeAloneRepaintsOnlyTheLetterStrip)
{
    (void) paintBoard();
    ASSERT_TRUE (settle());
    processor->activeABSlot = 1;
    tick();
    EXPECT_TRUE (probe->lastTickRepaint.abLabels);
    EXPECT_FALSE (probe->lastTickRepaint.whole);
    EXPECT_EQ (probe->abSlotSeen, 1);
    EXPECT_EQ (kelvane::ui::BoardTestAccess::abLabelArea (572.0f), juce::Rectangle<int> (26, 510, 125, 30));
    tick();
    EXPECT_FALSE (probe->lastTickRepaint.abLabels);
}

TEST_F (BoardTimerTest, BandSwitchedOffByTheHostLosesSelectionEditorAndDragWithinOneTick)
{
    setBand (2, FilterType::bell, 1000.0f, 6.0f);
    probe->selectedBand = 2;
    probe->multiSelection.setBit (2);
    processor->bandEngine.meteredBand = 2;
    probe->valueEditorBand = 2;
    probe->valueEditor.setVisible (true);
    probe->quickEntryText = "3k";

    gestures->reset();
    const auto node = board->nodePosition (2);
    pointerDown (node);
    pointerDrag (node.translated (20.0f, -20.0f));
    ASSERT_TRUE (probe->draggingNode);
    ASSERT_EQ (probe->dragBand, 2);
    ASSERT_EQ (gestures->openGestures(), 2);
    ASSERT_TRUE (probe->inspector.isDimmed());
    probe->valueEditorBand = 2;
    probe->valueEditor.setVisible (true);
    probe->quickEntryText = "3k";
    processor->bandEngine.listenBand = 2;

    tick();
    EXPECT_EQ (probe->selectedBand, 2);   // still on: nothing happens
    setParameter (bandId (2, Ids::on), 0.0f);
    tick();
    EXPECT_EQ (probe->selectedBand, -1);
    EXPECT_TRUE (probe->multiSelection.isZero());
    EXPECT_EQ (processor->bandEngine.meteredBand.load(), -1);
    EXPECT_FALSE (probe->valueEditor.isVisible());
    EXPECT_TRUE (probe->quickEntryText.isEmpty());
    EXPECT_EQ (probe->dragBand, -1);
    EXPECT_FALSE (probe->draggingNode);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
    EXPECT_FALSE (probe->inspector.isDimmed());
}

TEST_F (BoardTimerTest, DynamicGainRisesAtOnceAndFallsSmoothly)
{
    setBand (5, FilterType::bell, 2000.0f, 0.0f);
    setParameter (bandId (5, Ids::dynOn), 1.0f);
    processor->bandEngine.dynamicGainDb[5] = -6.0f;
    tick();
    EXPECT_EQ (probe->dynGainSmoothed[5], -6.0f);
    EXPECT_EQ (probe->dynHistory[5][probe->dynHistoryIndex], -6.0f);
    const int activeTick = probe->dynLastActiveTick[5];

    processor->bandEngine.dynamicGainDb[5] = 0.0f;
    tick();
    EXPECT_NEAR (probe->dynGainSmoothed[5], -6.0f * 0.85f, 1e-5f);
    tick (60);
    EXPECT_EQ (probe->dynGainSmoothed[5], 0.0f);
    EXPECT_GE (probe->dynLastActiveTick[5], activeTick);

    // Dynamics off: the live read-out is ignored.
    setParameter (bandId (5, Ids::dynOn), 0.0f);
    processor->bandEngine.dynamicGainDb[5] = -9.0f;
    tick();
    EXPECT_EQ (probe->dynGainSmoothed[5], 0.0f);
}

TEST_F (BoardTimerTest, HighlightsFollowSelectionAndHoverAndSettle)
{
    setBand (0, FilterType::bell, 500.0f, 3.0f);
    probe->selectedBand = 0;
    probe->multiSelection.setBit (0);
    probe->multiSelection.setBit (3);
    pointerMove (board->nodePosition (1));
    ASSERT_EQ (probe->hoveredBand, 1);
    tick (40);
    EXPECT_EQ (probe->selectAnim[0], 1.0f);
    EXPECT_EQ (probe->emphasisAnim[0], 1.0f);
    EXPECT_EQ (probe->hoverAnim[1], 1.0f);
    EXPECT_EQ (probe->multiSelectAnim[3], 1.0f);
    EXPECT_EQ (probe->multiSelectAnim[0], 0.0f);   // the primary is not drawn as a multi member

    // A switched-off band loses its highlight.
    setParameter (bandId (1, Ids::on), 0.0f);
    tick (40);
    EXPECT_EQ (probe->hoverAnim[1], 0.0f);
}

TEST_F (BoardTimerTest, AddBandPreviewAppearsAfterThePointerRestsOnEmptyBoard)
{
    pointerMove ({ 300.0f, 100.0f });
    ASSERT_EQ (probe->hoveredBand, -1);
    tick (5);
    EXPECT_EQ (probe->idleTicks, 5);
    EXPECT_EQ (probe->addPreviewAlpha, 0.0f);
    tick();
    EXPECT_GT (probe->addPreviewAlpha, 0.0f);
    tick (40);
    EXPECT_EQ (probe->addPreviewAlpha, 1.0f);

    pointerMove (board->nodePosition (0));
    ASSERT_EQ (probe->hoveredBand, 0);
    tick();
    EXPECT_EQ (probe->idleTicks, 0);
    tick (40);
    EXPECT_EQ (probe->addPreviewAlpha, 0.0f);
}

TEST_F (BoardTimerTest, EmptyBoardHintFadesInWhenNoBandIsOn)
{
    for (int b = 0; b < 4; ++b)
        setParameter (bandId (b, Ids::on), 0.0f);
    tick (40);
    EXPECT_EQ (probe->emptyHintAlpha, 1.0f);
    setParameter (bandId (0, Ids::on), 1.0f);
    tick (40);
    EXPECT_EQ (probe->emptyHintAlpha, 0.0f);
}

TEST_F (BoardTimerTest, CountDownsRunOutAndTheEraserReleasesItsPicture)
{
    probe->morphTicks = 7;
    probe->ghostTicks = 45;
    probe->toastTicks = 45;
    probe->eraserProgress = 0.0f;
    probe->eraserSnapshot = juce::Image (juce::Image::ARGB, 4, 4, true);
    tick (22);
    EXPECT_EQ (probe->eraserProgress, -1.0f);
    EXPECT_FALSE (probe->eraserSnapshot.isValid());
    tick (30);
    EXPECT_EQ (probe->morphTicks, 0);
    EXPECT_EQ (probe->ghostTicks, 0);
    EXPECT_EQ (probe->toastTicks, 0);
    EXPECT_EQ (probe->tickCount, 52);
}

TEST_F (BoardTimerTest, PrepareResetsTheAnalyzerAtTheNextTick)
{
    (void) paintBoard();
    ASSERT_TRUE (settle());
    processor->prepareToPlay (96000.0, 256);
    tick();
    EXPECT_EQ (probe->analyzerGenerationSeen, processor->analyzerGeneration.load());
    EXPECT_TRUE (probe->lastTickRepaint.whole);
}

//==============================================================================
// The inspector beside a node the user clicked, with its own timer ticked after the board's, as
// the two 33 ms timers run in a window. The test plays whether the pointer is over the panel;
// on the board the pointer goes through the board's own handlers.
class BoardInspectorRestTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        switchEveryBandOff();
        setBand (1, FilterType::bell, 1000.0f, 0.0f);
        node = board->nodePosition (1);
        inspector().stopTimer();
        kelvane::ui::InspectorTestAccess (inspector()).usePointerState ([this] (const kelvane::ui::BandInspector&)
        {
            kelvane::ui::BandInspector::PointerState state;
            state.panelInUse = pointerOnPanel;
            return state;
        });

        pointerMove (node);
        pointerDown (node);
        pointerUp();
        ASSERT_EQ (probe->selectedBand, 1);
        ticks (5);
        ASSERT_TRUE (shownInFull());
    }

    kelvane::ui::BandInspector& inspector() { return probe->inspector; }
    float fadeTarget() { return kelvane::ui::InspectorTestAccess (inspector()).fadeTarget(); }
    bool shownInFull() { return inspector().isVisible() && fadeTarget() == 1.0f && inspector().getAlpha() == 1.0f; }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            tick();
            inspector().timerCallback();
        }
    }

    // Ticks n times; false at the first tick the panel is not shown in full.
    bool staysInFull (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ticks (1);
            if (! shownInFull())
                return false;
        }
        return true;
    }

    // Ticks n times; false at the first tick the panel is visible or on its way back.
    bool staysHidden (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ticks (1);
            if (inspector().isVisible() || fadeTarget() > 0.0f)
                return false;
        }
        return true;
    }

    // A point of empty board, far from the node, its curve and the panel.
    const juce::Point<float> away { 60.0f, 500.0f };
    juce::Point<float> node;
    bool pointerOnPanel = false;
};

// Hiding the panel while the pointer rests on the node would bring it back at the next move
// (the framework sends one when a component hides), a blink every few seconds. The node counts
// as use instead: the panel hides once, a spell after the pointer left node and panel, and stays
// hidden until the pointer comes back onto the node.
TEST_F (BoardInspectorRestTest, ARestingPointerKeepsThePanelAndLeavingItHidesItOnce)
{
    EXPECT_TRUE (staysInFull (300)) << "10 s resting on the node";

    // Over the panel itself the board has lost the pointer; the panel counts that as use.
    board->mouseExit (kelvane::test::mouseEventAt (*board, inspector().getBounds().getCentre().toFloat(), {}, 0));
    pointerOnPanel = true;
    EXPECT_TRUE (staysInFull (300)) << "10 s resting on the panel";

    pointerOnPanel = false;
    pointerMove (away);
    EXPECT_TRUE (staysInFull (100)) << "about 3.5 s after the pointer left";
    ticks (10);
    EXPECT_FALSE (inspector().isVisible());
    EXPECT_EQ (inspector().shownBand(), 1) << "the band stays attached";
    pointerMove (away);   // the framework's move at the hide
    EXPECT_TRUE (staysHidden (300));

    pointerMove (node);
    EXPECT_EQ (fadeTarget(), 1.0f);
    ticks (5);
    EXPECT_TRUE (shownInFull());
    EXPECT_TRUE (staysInFull (300));
}

// A panel the user hid with Escape while the pointer sits on the node stays hidden under the
// moves that follow on the node, the framework's own among them; only a move onto the node
// brings it back.
TEST_F (BoardInspectorRestTest, APanelHiddenUnderARestingPointerComesBackOnlyWhenThePointerComesBack)
{
    ASSERT_TRUE (board->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (fadeTarget(), 0.0f);
    ticks (4);
    EXPECT_FALSE (inspector().isVisible());
    EXPECT_EQ (probe->selectedBand, 1);

    pointerMove (node);                               // the framework's move at the hide
    pointerMove (node.translated (3.0f, -2.0f));      // a small move on the node
    EXPECT_TRUE (staysHidden (300));

    pointerMove (away);
    pointerMove (node);
    ticks (5);
    EXPECT_TRUE (shownInFull());
}
