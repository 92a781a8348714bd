// The board's 33 ms refresh: easing, count-downs, the checks that follow the processor, and the
// decision whether the board repaints at all.

#include "BoardTestSupport.h"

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
    EXPECT_NEAR (board->bypassAmount, 0.9f, 0.001f);
    tick (8);
    EXPECT_LT (board->bypassAmount, 1.0f);
    tick();
    EXPECT_EQ (board->bypassAmount, 1.0f);

    setParameter (Ids::globalBypass, 0.0f);
    tick (8);
    EXPECT_NEAR (board->bypassAmount, 0.1f, 0.001f);
    tick (9);
    EXPECT_EQ (board->bypassAmount, 0.0f);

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
        EXPECT_EQ (kelvane::ui::EqDisplay::ease (v, row.target, row.rate), row.moved);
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
        EXPECT_FLOAT_EQ (board->chalkStrength, 1.0f - 0.7f * board->bypassAmount);
    }

    setParameter (Ids::analyzer, 3.0f);
    std::fill (board->postSpectrumDb.begin(), board->postSpectrumDb.end(), -40.0f);
    tick();
    const auto columns = board->postSpectrumPixels;
    const auto strips = board->spectrumStrips;
    ASSERT_EQ ((int) columns.size(), boardWidth);
    board->chalkStrength = 0.5f;   // as no tick would leave it
    const int ticks = board->tickCount;
    (void) paintBoard();
    EXPECT_EQ (board->chalkStrength, 0.5f);
    EXPECT_EQ (board->postSpectrumPixels, columns);
    EXPECT_TRUE (board->spectrumStrips == strips);
    EXPECT_EQ (board->tickCount, ticks);
}

TEST_F (BoardTimerTest, IdleBoardRepaintsNothingUntilSomethingChanges)
{
    (void) paintBoard();
    ASSERT_TRUE (settle());
    for (int i = 0; i < 30; ++i)
    {
        tick();
        ASSERT_FALSE (board->lastTickRepaint.whole) << "tick " << i;
        ASSERT_FALSE (board->lastTickRepaint.abLabels);
    }

    // A parameter change reaches the board at the next tick through the curve key.
    setParameter (bandId (0, Ids::gain), 4.0f);
    tick();
    EXPECT_TRUE (board->lastTickRepaint.whole);
    ASSERT_TRUE (settle());

    // The dynamic range alone moves only the live-drawn handle: no repaint from the key.
    setParameter (bandId (0, Ids::dynRange), -12.0f);
    tick();
    EXPECT_FALSE (board->lastTickRepaint.whole);

    // A band with dynamics on is live every tick.
    setParameter (bandId (0, Ids::dynOn), 1.0f);
    (void) paintBoard();
    tick();
    EXPECT_TRUE (board->lastTickRepaint.whole);
}

TEST_F (BoardTimerTest, ABSlotChangeAloneRepaintsOnlyTheLetterStrip)
{
    (void) paintBoard();
    ASSERT_TRUE (settle());
    processor->activeABSlot = 1;
    tick();
    EXPECT_TRUE (board->lastTickRepaint.abLabels);
    EXPECT_FALSE (board->lastTickRepaint.whole);
    EXPECT_EQ (board->abSlotSeen, 1);
    EXPECT_EQ (kelvane::ui::EqDisplay::abLabelArea (572.0f), juce::Rectangle<int> (26, 510, 125, 30));
    tick();
    EXPECT_FALSE (board->lastTickRepaint.abLabels);
}

TEST_F (BoardTimerTest, BandSwitchedOffByTheHostLosesSelectionEditorAndDragWithinOneTick)
{
    setBand (2, FilterType::bell, 1000.0f, 6.0f);
    board->selectedBand = 2;
    board->multiSelection.setBit (2);
    processor->bandEngine.meteredBand = 2;
    board->valueEditorBand = 2;
    board->valueEditor.setVisible (true);
    board->quickEntryText = "3k";

    board->dragBand = 2;
    board->draggingNode = true;
    board->groupDragBands = { 2 };
    board->inspector.setDimmed (true);
    gestures->reset();
    board->bandParameter (2, Ids::freq)->beginChangeGesture();
    board->bandParameter (2, Ids::gain)->beginChangeGesture();
    processor->bandEngine.listenBand = 2;

    tick();
    EXPECT_EQ (board->selectedBand, 2);   // still on: nothing happens
    setParameter (bandId (2, Ids::on), 0.0f);
    tick();
    EXPECT_EQ (board->selectedBand, -1);
    EXPECT_TRUE (board->multiSelection.isZero());
    EXPECT_EQ (processor->bandEngine.meteredBand.load(), -1);
    EXPECT_FALSE (board->valueEditor.isVisible());
    EXPECT_TRUE (board->quickEntryText.isEmpty());
    EXPECT_EQ (board->dragBand, -1);
    EXPECT_FALSE (board->draggingNode);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
    EXPECT_FALSE (board->inspector.isDimmed());
}

TEST_F (BoardTimerTest, DynamicGainRisesAtOnceAndFallsSmoothly)
{
    setBand (5, FilterType::bell, 2000.0f, 0.0f);
    setParameter (bandId (5, Ids::dynOn), 1.0f);
    processor->bandEngine.dynamicGainDb[5] = -6.0f;
    tick();
    EXPECT_EQ (board->dynGainSmoothed[5], -6.0f);
    EXPECT_EQ (board->dynHistory[5][board->dynHistoryIndex], -6.0f);
    const int activeTick = board->dynLastActiveTick[5];

    processor->bandEngine.dynamicGainDb[5] = 0.0f;
    tick();
    EXPECT_NEAR (board->dynGainSmoothed[5], -6.0f * 0.85f, 1e-5f);
    tick (60);
    EXPECT_EQ (board->dynGainSmoothed[5], 0.0f);
    EXPECT_GE (board->dynLastActiveTick[5], activeTick);

    // Dynamics off: the live read-out is ignored.
    setParameter (bandId (5, Ids::dynOn), 0.0f);
    processor->bandEngine.dynamicGainDb[5] = -9.0f;
    tick();
    EXPECT_EQ (board->dynGainSmoothed[5], 0.0f);
}

TEST_F (BoardTimerTest, HighlightsFollowSelectionAndHoverAndSettle)
{
    setBand (0, FilterType::bell, 500.0f, 3.0f);
    board->selectedBand = 0;
    board->hoveredBand = 1;
    board->multiSelection.setBit (0);
    board->multiSelection.setBit (3);
    tick (40);
    EXPECT_EQ (board->selectAnim[0], 1.0f);
    EXPECT_EQ (board->emphasisAnim[0], 1.0f);
    EXPECT_EQ (board->hoverAnim[1], 1.0f);
    EXPECT_EQ (board->multiSelectAnim[3], 1.0f);
    EXPECT_EQ (board->multiSelectAnim[0], 0.0f);   // the primary is not drawn as a multi member

    // A switched-off band loses its highlight.
    setParameter (bandId (1, Ids::on), 0.0f);
    tick (40);
    EXPECT_EQ (board->hoverAnim[1], 0.0f);
}

TEST_F (BoardTimerTest, AddBandPreviewAppearsAfterThePointerRestsOnEmptyBoard)
{
    board->mouseOverBoard = true;
    board->mousePosition = { 300.0f, 100.0f };
    tick (5);
    EXPECT_EQ (board->idleTicks, 5);
    EXPECT_EQ (board->addPreviewAlpha, 0.0f);
    tick();
    EXPECT_GT (board->addPreviewAlpha, 0.0f);
    tick (40);
    EXPECT_EQ (board->addPreviewAlpha, 1.0f);

    board->hoveredBand = 0;
    tick();
    EXPECT_EQ (board->idleTicks, 0);
    tick (40);
    EXPECT_EQ (board->addPreviewAlpha, 0.0f);
}

TEST_F (BoardTimerTest, EmptyBoardHintFadesInWhenNoBandIsOn)
{
    for (int b = 0; b < 4; ++b)
        setParameter (bandId (b, Ids::on), 0.0f);
    tick (40);
    EXPECT_EQ (board->emptyHintAlpha, 1.0f);
    setParameter (bandId (0, Ids::on), 1.0f);
    tick (40);
    EXPECT_EQ (board->emptyHintAlpha, 0.0f);
}

TEST_F (BoardTimerTest, CountDownsRunOutAndTheEraserReleasesItsPicture)
{
    board->morphTicks = 7;
    board->ghostTicks = 45;
    board->toastTicks = 45;
    board->eraserProgress = 0.0f;
    board->eraserSnapshot = juce::Image (juce::Image::ARGB, 4, 4, true);
    tick (22);
    EXPECT_EQ (board->eraserProgress, -1.0f);
    EXPECT_FALSE (board->eraserSnapshot.isValid());
    tick (30);
    EXPECT_EQ (board->morphTicks, 0);
    EXPECT_EQ (board->ghostTicks, 0);
    EXPECT_EQ (board->toastTicks, 0);
    EXPECT_EQ (board->tickCount, 52);
}

TEST_F (BoardTimerTest, PrepareResetsTheAnalyzerAtTheNextTick)
{
    (void) paintBoard();
    ASSERT_TRUE (settle());
    processor->prepareToPlay (96000.0, 256);
    tick();
    EXPECT_EQ (board->analyzerGenerationSeen, processor->analyzerGeneration.load());
    EXPECT_TRUE (board->lastTickRepaint.whole);
}
