// Pointer gestures on the response board: hit tests, drags with their change gestures, the
// modifier rules, group drags, the handle, Q and listen drags, the wheel, double-clicks, the
// lasso and Ctrl-click selection, and Escape during a drag.

#include "BoardPanelTestSupport.h"
#include "BoardTestSupport.h"
#include "PictureDifference.h"
#include "TestOutput.h"

#include "ui/chalk/ValueText.h"

#include <cmath>
#include <functional>

using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;

namespace
{
using FilterType::lowCut, FilterType::bell, FilterType::notch, FilterType::highCut;

// Counts the repaints the board asks for (a component without a window paints nothing).
class BoardRepaints : public juce::CachedComponentImage
{
public:
    // Nothing is drawn here: the class is only asked about invalidations, so a test can count
    // repaint requests on a board that has no window.
    void paint (juce::Graphics&) override {}
    // Returning false from either invalidate call makes JUCE stop there instead of passing the
    // repaint on to the parent, so the request is counted and goes no further.
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // A partial request adds its own area, so strips that overlap are counted twice and
        // partArea is an upper bound on the pixels covered. Two strips of 10 by 100 give 2000 even
        // where they cross.
        ++parts;
        partArea += area.getWidth() * area.getHeight();
        return false;
    }
    void releaseResources() override {}

    int count = 0;   // repaints of the whole board
    int parts = 0, partArea = 0;
};

// Fixture for the gesture tests. Each test places its own bands on an emptied board, drives the
// pointer through press, dragTo and pointerUp, and then reads parameter values, the gesture counts
// and the board's inner state through probe. A press sets pointerDownAt, which later events carry
// as the point where the button went down.
class BoardGestureTest : public kelvane::test::BoardTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because switching the bands off works on what it
        // creates. After this a test can count on no band being on except those it sets.
        BoardTest::SetUp();
        switchEveryBandOff();
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1)
    {
        // The event carries pointerDownAt as its press position, also for moves and wheel turns,
        // where it is simply the point of the last press.
        return kelvane::test::mouseEventAt (*board, p, mods, clicks, pointerDownAt);
    }

    // A press or a drag with these keys held, the left button added unless the press opens a menu.
    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        // A popup press keeps its modifiers untouched; with the left button added it would be a
        // press with both buttons. Any other press needs the left button flag, since the modifier
        // constants below hold keys alone.
        pointerDown (p, mods.isPopupMenu() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier), clicks);
    }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // The keys are given anew for each drag event, so a test can press or let go of a modifier
        // in the middle of a drag.
        pointerDrag (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    // Down, up, down, up, then the double-click, as the framework delivers it.
    void doubleClick (juce::Point<float> p)
    {
        press (p);
        pointerUp();
        press (p, {}, 2);
        pointerUp();
        board->mouseDoubleClick (event (p, {}, 2));
    }

    void wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods = {})
    {
        // The braces zero the whole struct, so the turn has no horizontal part and is marked
        // neither reversed, smooth nor inertial. Only the vertical delta reaches the board.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        board->mouseWheelMove (event (p, mods), details);
    }

    juce::Point<float> node (int band) const { return board->nodePosition (band); }
    float value (int band, const char* suffix) { return parameterValue (bandId (band, suffix)); }
    int bandsOn()
    {
        // A band counts as on strictly above 0.5, so one planted at exactly 0.5 counts as off, the
        // same reading the hit tests are held to below.
        int n = 0;
        for (int b = 0; b < EqDisplay::numBands; ++b)
            n += value (b, ParameterIds::on) > 0.5f ? 1 : 0;
        return n;
    }
    // Pixels per dB on the current view.
    float pixelsPerDb() const { return (float) board->getHeight() / (2.0f * probe->displayRangeDb); }

    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
    // commandModifier is Ctrl on Windows and Linux and the Command key on macOS, where Ctrl with a
    // click would count as a popup press and never reach the left-button path in press.
    const juce::ModifierKeys ctrl { juce::ModifierKeys::commandModifier };
    const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
};

//==============================================================================
TEST_F (BoardGestureTest, HitTestsFindNodeHandleCurveAndMarkerWithTheirRadii)
{
    setBand (0, bell, 1000.0f, 0.0f);          // dynamics off: grab points 15 px above and below
    setBand (1, bell, 1000.0f, 0.0f);          // on the same point: the lower index wins
    setBand (2, bell, 200.0f, 6.0f);           // dynamics on, range -6
    setParameter (bandId (2, ParameterIds::dynOn), 1.0f);
    setParameter (bandId (2, ParameterIds::dynRange), -6.0f);
    setBand (3, bell, 8000.0f, 12.0f, 1.0f);   // a curve to aim at
    setBand (4, bell, 30.0f, 0.0f);            // bypassed: a node, but no handle or curve
    setParameter (bandId (4, ParameterIds::bypass), 1.0f);
    probe->resonanceHunterEnabled = true;
    probe->resonancePickCount = 1;
    probe->resonancePicks[0].frequencyHz = 400.0f;
    probe->resonancePicks[0].levelDb = -10.0f;
    const float h = (float) board->getHeight();
    // The marker is placed by its tilt-compensated level, limited to the -90 to 6 dB span of the
    // scale before it becomes a height.
    const float t = juce::jlimit (-90.0f, 6.0f, BoardTestAccess::tiltCompensate (-10.0f, 400.0f));
    // The scale leaves the top 4 % of the board free and spreads 96 dB over the other 96 %, so one
    // dB is 1 % of the height. A level of 6 dB lies at 0.04 h, -10 dB at 0.20 h and -90 dB at the
    // bottom edge.
    const juce::Point<float> marker { board->freqToX (400.0f), 0.04f * h + (6.0f - t) * 0.96f * h / 96.0f };
    const auto n0 = node (0), n2target = probe->dynTargetPosition (2), n4 = node (4);
    const auto curve3 = onCurve (3, 100.0f);

    // Each row names the index every one of the four hit tests should return for one point, with
    // -1 for no hit. They are asked independently, so two may answer for the same point, as node
    // and handle do 15 px above band 0.
    struct Row { const char* name; juce::Point<float> p; int node, handle, curve, marker; };
    // Both radii are exclusive: 17.9 px from a node hits and 18 misses, and 28.9 px below the node
    // is 13.9 from the grab point and hits while 29 misses. Distance alone does not decide a
    // handle, though: 8 px above the node the grab point is only 7 px away, yet the node keeps the
    // point to itself.
    const Row rows[] = {
        { "on the node", n0, 0, -1, -1, -1 },
        { "17.9 px right of the node", n0.translated (17.9f, 0.0f), 0, -1, -1, -1 },
        // 18 px away the node no longer counts, but the flat curve through it does.
        { "18 px right of the node", n0.translated (18.0f, 0.0f), -1, -1, 0, -1 },
        { "15 px above: the handle", n0.translated (0.0f, -15.0f), 0, 0, -1, -1 },
        { "8 px above: still the node", n0.translated (0.0f, -8.0f), 0, -1, -1, -1 },
        { "lower grab point", n0.translated (0.0f, 15.0f), 0, 0, -1, -1 },
        { "13.9 px below the lower grab point", n0.translated (0.0f, 28.9f), -1, 0, -1, -1 },
        { "14 px below the lower grab point", n0.translated (0.0f, 29.0f), -1, -1, -1, -1 },
        { "dynamic handle at its range", n2target, -1, 2, -1, -1 },
        { "bypassed node: no grab point", n4.translated (0.0f, -15.0f), 4, -1, -1, -1 },
        { "on a band's curve", curve3, -1, -1, 3, -1 },
        { "well above the curve", curve3.translated (0.0f, -7.0f - 3.0f), -1, -1, -1, -1 },
        { "resonance marker", marker.translated (13.0f, 0.0f), -1, -1, -1, 0 },
        { "beside the marker", marker.translated (14.0f, 0.0f), -1, -1, -1, -1 },
        { "empty board", { 5.0f, 5.0f }, -1, -1, -1, -1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The radii passed here, 18 for nodes and 14 for handles, are the ones the row offsets
        // were chosen around, so changing one means changing the rows too.
        EXPECT_EQ (probe->nodeAt (row.p, 18.0f), row.node);
        EXPECT_EQ (probe->dynHandleAt (row.p, 14.0f), row.handle);
        EXPECT_EQ (probe->curveAt (row.p), row.curve);
        EXPECT_EQ (probe->resonanceAt (row.p), row.marker);
    }

    // Hover takes the lower band of two on one point too, and repaints only on a change.
    board->mouseMove (event (n0, {}));
    EXPECT_EQ (probe->hoveredBand, 0);
}

TEST_F (BoardGestureTest, HoverRepaintsOnlyWhenWhatIsUnderThePointerChanges)
{
    setBand (0, bell, 1000.0f, 0.0f);
    // JUCE drops repaint requests of an invisible component before it asks the cached image, so
    // without this the counters would stay at zero.
    board->setVisible (true);
    auto* repaints = new BoardRepaints();
    board->setCachedComponentImage (repaints);   // the board owns it
    const auto p = node (0);
    board->mouseMove (event ({ 40.0f, 40.0f }, {}));
    // The first move onto the board may ask for repaints of its own. Clearing the counters after
    // it leaves just the effect of moving from one empty point to another.
    repaints->count = repaints->parts = repaints->partArea = 0;

    // On the empty board only the crosshair moves: it asks for the strips it covered and covers.
    board->mouseMove (event ({ 42.0f, 41.0f }, {}));
    EXPECT_EQ (repaints->count, 0);
    EXPECT_GE (repaints->parts, 1);
    // The limit of an eighth of the board tells narrow crosshair strips from a partial repaint
    // that in effect covers everything.
    EXPECT_LT (repaints->partArea, boardWidth * boardHeight / 8);
    board->mouseMove (event (p, {}));
    // Reaching the node changes what is hovered, which costs exactly one full repaint. The count
    // stays at 1 in the checks below because the pointer then remains within the node's 18 px
    // radius.
    EXPECT_EQ (repaints->count, 1);
    EXPECT_EQ (probe->hoveredBand, 0);

    // On the node nothing follows the pointer.
    repaints->parts = 0;
    board->mouseMove (event (p.translated (2.0f, 1.0f), {}));
    EXPECT_EQ (repaints->count, 1);
    EXPECT_EQ (repaints->parts, 0);
}

TEST_F (BoardGestureTest, ABandWhoseOnIsExactlyOneHalfIsNeitherHitNorWritten)
{
    setBand (0, bell, 1000.0f, 0.0f);
    // The position is read while the band is still on, so the presses below aim at the spot where
    // its node was.
    const auto p = node (0);
    plantRaw (bandId (0, ParameterIds::on), 0.5f);
    // Being the selected band must not open a way in either: the press, the drag and the wheel all
    // have to leave it alone.
    probe->selectedBand = 0;

    EXPECT_EQ (probe->nodeAt (p, 18.0f), -1);
    EXPECT_EQ (probe->dynHandleAt (p.translated (0.0f, -15.0f), 14.0f), -1);
    press (p);
    dragTo (p.translated (40.0f, -40.0f));
    pointerUp();
    wheel (p, 1.0f);
    // Twenty ticks are more than the twelve after which a wheel burst closes its gesture, so
    // delayed work would show up in the count.
    tick (20);
    EXPECT_EQ (gestures->totalBegins(), 0);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::q), 1.0f);
}

//==============================================================================
TEST_F (BoardGestureTest, ADragOpensOneGesturePerParameterOnlyBeyondThreePixels)
{
    setBand (0, bell, 1000.0f, 0.0f);
    const auto p = node (0);
    const auto f = bandId (0, ParameterIds::freq), g = bandId (0, ParameterIds::gain);

    press (p);
    // Exactly 3 px is not yet beyond the threshold, and the next point, 2 px along each axis, is
    // about 2.8 px from the press. Distance is taken from the press and not added up along the
    // path, so the gesture stays pending and the release writes nothing.
    dragTo (p.translated (3.0f, 0.0f));
    dragTo (p.translated (2.0f, -2.0f));
    pointerUp();
    EXPECT_EQ (gestures->totalBegins(), 0);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::freq), 1000.0f);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), 0.0f);

    press (p);
    // Eight drag events, at 4, 11, 18 and so on up to 53 px along each axis. The first is already
    // about 5.7 px from the press, so it opens both gestures and the other seven must reuse them.
    for (float d = 4.0f; d < 60.0f; d += 7.0f)
        dragTo (p.translated (d, -d));
    pointerUp();
    EXPECT_EQ (gestures->begins (f), 1);
    EXPECT_EQ (gestures->ends (f), 1);
    EXPECT_EQ (gestures->begins (g), 1);
    EXPECT_EQ (gestures->ends (g), 1);
    EXPECT_EQ (gestures->totalBegins(), 2);
    EXPECT_GT (value (0, ParameterIds::freq), 1000.0f);
    EXPECT_GT (value (0, ParameterIds::gain), 0.0f);
    EXPECT_EQ (probe->readoutBand, 0);
    // No tick has run since the release, so the read-out still has its full count of 12.
    EXPECT_EQ (probe->readoutTicks, 12);
}

TEST_F (BoardGestureTest, ModifiersChooseWhatTheNodeDragMoves)
{
    struct Row { const char* name; juce::ModifierKeys mods; bool freqMoves, gainMoves; };
    const Row rows[] = {
        { "plain", {}, true, true },
        { "Shift: frequency only", shift, true, false },
        { "Ctrl: gain only", ctrl, false, true },
        { "Shift and Ctrl: the node stays", shift.withFlags (ctrl.getRawFlags()), false, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The drag of the previous row has moved the band, so each row puts it back at 1000 Hz and
        // 0 dB; the checks below measure from those values.
        setBand (0, bell, 1000.0f, 0.0f);
        const auto p = node (0);
        press (p);
        // The keys are held for the drag but not for the press, because a press with Ctrl toggles
        // the selection instead of starting a node drag.
        dragTo (p.translated (80.0f, -50.0f), row.mods);
        pointerUp();
        // Moves are told from rest with a margin of 1 Hz and 0.01 dB, so the rounding of a
        // parameter to its steps does not count as a move.
        EXPECT_EQ (std::abs (value (0, ParameterIds::freq) - 1000.0f) > 1.0f, row.freqMoves);
        EXPECT_EQ (std::abs (value (0, ParameterIds::gain)) > 0.01f, row.gainMoves);
    }
}

TEST_F (BoardGestureTest, AltPressedDuringADragMovesAQuarterAsFar)
{
    setBand (0, bell, 1000.0f, 0.0f);
    const auto p = node (0);
    const auto target = p.translated (100.0f, -40.0f);
    // Alt is left out of the press because an Alt press on a node starts a listen drag, which the
    // last check of this test rules out.
    press (p);
    dragTo (target);
    const float fullFreq = value (0, ParameterIds::freq), fullGain = value (0, ParameterIds::gain);
    // The pointer stays on the same point and just the key changes, so the whole travel since the
    // press has to be rescaled, not merely what follows. The quarter is taken in hertz: had the
    // full drag reached 1400 Hz, about 1100 Hz would be expected here.
    dragTo (target, alt);
    pointerUp();
    EXPECT_NEAR (value (0, ParameterIds::freq) - 1000.0f, 0.25f * (fullFreq - 1000.0f), 2.0f);
    EXPECT_NEAR (value (0, ParameterIds::gain), 0.25f * fullGain, 0.05f);
    EXPECT_EQ (probe->listening, false);
}

TEST_F (BoardGestureTest, NoteSnapCatchesTheNearestNoteAndFlashesTheToast)
{
    for (bool snap : { false, true })
    {
        SCOPED_TRACE (snap ? "snap on" : "snap off");
        setBand (0, bell, 300.0f, 0.0f);
        probe->noteSnapEnabled = snap;
        // Cleared for each row, so a flash counted below belongs to this row's drag.
        probe->toastFlashTicks = 0;
        const auto p = node (0);
        press (p);
        // 452 Hz lies about 47 cents above A4 at 440 Hz and 53 cents below the next semitone at
        // about 466 Hz, so the nearest note is 440. The height is kept, so the frequency alone is
        // dragged.
        dragTo ({ board->freqToX (452.0f), p.y });
        pointerUp();
        if (snap)
        {
            EXPECT_NEAR (value (0, ParameterIds::freq), 440.0f, 0.05f);
        }
        else
            EXPECT_NEAR (value (0, ParameterIds::freq), 452.0f, 1.0f);
        EXPECT_EQ (probe->toastFlashTicks, snap ? 6 : 0);
    }
}

// Drawn at the top edge of the 6 dB view, a +9 dB bell must keep its gain when moved sideways,
// and move from +9 when moved up or down.
TEST_F (BoardGestureTest, ANodeBeyondTheViewMovesFromItsStoredGain)
{
    probe->setDisplayRange (6.0f);
    setBand (0, bell, 1000.0f, 9.0f);
    const auto p = node (0);
    // The node is drawn on the top edge although its gain lies 3 dB higher. Without this clamp the
    // rest of the test would not reach the case it is about.
    ASSERT_FLOAT_EQ (p.y, 0.0f);
    press (p);
    dragTo (p.translated (60.0f, 0.0f));
    pointerUp();
    EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), 9.0f);
    EXPECT_GT (value (0, ParameterIds::freq), 1000.0f);

    const auto q = node (0);
    press (q);
    // Down by 3 dB from the stored 9 gives 6. Measured from the drawn position, at 6 dB, the same
    // drag would give 3.
    dragTo (q.translated (0.0f, 3.0f * pixelsPerDb()));
    pointerUp();
    EXPECT_NEAR (value (0, ParameterIds::gain), 6.0f, 0.02f);
}

TEST_F (BoardGestureTest, AGroupKeepsItsSpacingInOctavesAndDecibels)
{
    setBand (0, bell, 100.0f, 0.0f);
    setBand (1, bell, 1000.0f, 0.0f);
    setBand (2, highCut, 10000.0f, 5.0f);   // a hidden gain the drag must leave alone
    // Band 0 is selected alone and the two Ctrl presses add to it. A plain press on a node outside
    // the selection could not be relied on to keep the group.
    probe->selectBand (0, false);
    press (node (1), ctrl);
    pointerUp();
    press (node (2), ctrl);
    pointerUp();
    ASSERT_EQ (probe->multiSelection.countNumberOfSetBits(), 3);
    // Reset after the selection has been built, so the counts below cover the drag alone.
    gestures->reset();

    const auto p = node (1);
    // One octave up and 3 dB up. The group shares the ratio, not the difference in hertz: 1000 to
    // 2000 doubles, so 100 goes to 200 and 10000 to 20000.
    const juce::Point<float> target { board->freqToX (2000.0f), p.y - 3.0f * pixelsPerDb() };
    press (p);
    dragTo (target);
    EXPECT_TRUE (probe->toastDetailText.endsWith ("3 bands"));
    pointerUp();
    EXPECT_NEAR (value (1, ParameterIds::freq), 2000.0f, 3.0f);
    EXPECT_NEAR (value (1, ParameterIds::gain), 3.0f, 0.02f);
    EXPECT_NEAR (value (0, ParameterIds::freq), 200.0f, 0.5f);
    EXPECT_NEAR (value (0, ParameterIds::gain), 3.0f, 0.02f);
    EXPECT_NEAR (value (2, ParameterIds::freq), 20000.0f, 30.0f);
    EXPECT_FLOAT_EQ (value (2, ParameterIds::gain), 5.0f);
    // The High Cut's gain is counted too: its gesture opens and closes once like the others,
    // although the value stays at 5 dB.
    for (int b = 0; b < 3; ++b)
        for (const char* suffix : { ParameterIds::freq, ParameterIds::gain })
        {
            EXPECT_EQ (gestures->begins (bandId (b, suffix)), 1) << b << suffix;
            EXPECT_EQ (gestures->ends (bandId (b, suffix)), 1) << b << suffix;
        }

    // A member that would leave 20..40000 Hz stops at the edge while the others move on.
    press (node (1));
    // From 2000 to 8000 Hz is a factor of four. Band 0 goes from 200 to 800, while band 2 would go
    // from 20000 to 80000 and is held at 40000.
    dragTo ({ board->freqToX (8000.0f), node (1).y });
    pointerUp();
    EXPECT_FLOAT_EQ (value (2, ParameterIds::freq), 40000.0f);
    EXPECT_NEAR (value (0, ParameterIds::freq), 800.0f, 3.0f);
}

// A Low Cut stands on the 0 dB line whatever its stored gain: dragged as the lead of a group it
// writes no gain of its own, and the others move by the pointer's travel from 0 dB.
TEST_F (BoardGestureTest, AGroupDraggedByALowCutMovesTheOthersFromZeroDecibels)
{
    setBand (0, lowCut, 50.0f, 12.0f);
    setBand (1, bell, 1000.0f, -2.0f);
    probe->selectBand (0, false);
    press (node (1), ctrl);
    pointerUp();
    const auto p = node (0);
    // The node sits at 0 dB despite the stored 12, which makes the drag start from the line and
    // not from the gain.
    ASSERT_FLOAT_EQ (p.y, board->dbToY (0.0f));
    press (p);
    // The pointer goes from 0 to +4 dB, so the bell goes from -2 to 2. Taken from the stored 12
    // dB, the same drag would count as -8 and leave the bell at -10.
    dragTo (p.translated (0.0f, -4.0f * pixelsPerDb()));
    pointerUp();
    EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), 12.0f);
    EXPECT_NEAR (value (1, ParameterIds::gain), 2.0f, 0.02f);
}

//==============================================================================
TEST_F (BoardGestureTest, AQDragDoublesAndHalvesEverySixtyPixels)
{
    struct Row { float endDistance; float expectedQ; };
    // The curve is grabbed 100 px from the node. Ending at 40 px is 60 px nearer and doubles Q to
    // 2, and ending at 160 px is 60 px further and halves it to 0.5. The last row goes twenty
    // halvings out, far below the smallest Q, and must stop at 0.1.
    for (const auto& row : { Row { 40.0f, 2.0f }, Row { 160.0f, 0.5f }, Row { 100.0f + 60.0f * 20.0f, 0.1f } })
    {
        SCOPED_TRACE (row.endDistance);
        setBand (0, bell, 300.0f, 12.0f, 1.0f);
        const auto p = onCurve (0, 100.0f);
        press (p);
        ASSERT_TRUE (probe->qDragging);
        // The target is measured from the node and not from the press, since the distance to the
        // node is what sets Q. The height stays the same, so vertical travel plays no part.
        dragTo ({ node (0).x + row.endDistance, p.y });
        pointerUp();
        EXPECT_NEAR (value (0, ParameterIds::q), row.expectedQ, 0.01f);
        EXPECT_EQ (gestures->openGestures(), 0);
    }
}

TEST_F (BoardGestureTest, AHandleDragSwitchesDynamicsOnAndBackOff)
{
    setBand (0, bell, 1000.0f, 0.0f);
    // The band's level is planted directly. Switching dynamics on through the handle is expected
    // to take it over as the threshold, which is what the -18 below checks.
    processor->bandEngine.bandLevelDb[0].store (-18.0f);
    const auto p = node (0).translated (0.0f, -15.0f);
    press (p);
    ASSERT_TRUE (probe->draggingDynHandle);
    dragTo (p.translated (0.0f, -30.0f));
    pointerUp();
    EXPECT_GT (value (0, ParameterIds::dynOn), 0.5f);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::dynThreshold), -18.0f);
    // The grabbed chevron stood 15 px above the node; the pointer moved 30 px further (the range
    // parameter keeps half-decibel steps).
    EXPECT_NEAR (value (0, ParameterIds::dynRange), 45.0f / pixelsPerDb(), 0.26f);
    EXPECT_EQ (gestures->begins (bandId (0, ParameterIds::dynRange)), 1);
    EXPECT_EQ (gestures->openGestures(), 0);

    // Back onto the node: dynamics go off again.
    const auto handle = probe->dynTargetPosition (0);
    press (handle);
    ASSERT_TRUE (probe->draggingDynHandle);
    dragTo (node (0));
    pointerUp();
    EXPECT_LT (std::abs (value (0, ParameterIds::dynRange)), 0.5f);
    EXPECT_LT (value (0, ParameterIds::dynOn), 0.5f);
    EXPECT_EQ (gestures->openGestures(), 0);
}

TEST_F (BoardGestureTest, AHandleDrawnAtTheEdgeMovesFromItsStoredRange)
{
    setBand (0, bell, 1000.0f, 20.0f);
    setParameter (bandId (0, ParameterIds::dynOn), 1.0f);
    setParameter (bandId (0, ParameterIds::dynRange), 20.0f);
    tick();
    const auto handle = probe->dynTargetPosition (0);
    // The node is at 20 dB and the range adds another 20, so the target of 40 dB lies above the
    // view.
    ASSERT_FLOAT_EQ (handle.y, 0.0f);   // +40 dB drawn clamped at the top
    press (handle);
    ASSERT_TRUE (probe->draggingDynHandle);
    // Two dB down has to give 20 - 2 = 18. That works only if the drag starts from the stored
    // range; the clamped handle on the screen stands for a smaller one.
    dragTo (handle.translated (0.0f, 2.0f * pixelsPerDb()));
    pointerUp();
    EXPECT_NEAR (value (0, ParameterIds::dynRange), 18.0f, 0.05f);
}

TEST_F (BoardGestureTest, ListenDragSnapsOnlyToATruePeak)
{
    setBand (0, bell, 1000.0f, 0.0f);
    // The spectrum holds one level in dB per pixel column of the board, so a test can draw any
    // shape by filling it and raising single columns.
    auto& pixels = probe->postSpectrumPixels;
    const int x0 = (int) board->freqToX (1000.0f);
    struct Row { const char* name; float floor; int peakOffset; bool snaps; };
    const Row rows[] = {
        { "silence at the floor", -120.0f, 0, false },
        { "a flat level", -40.0f, 0, false },
        { "a peak five columns right", -60.0f, 5, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The frequency alone is put back between rows. The gain is left as it is, and the check
        // for exactly 0 dB at the end of each row shows that a listen drag never wrote it.
        setParameter (bandId (0, ParameterIds::freq), 1000.0f);
        pixels.assign ((size_t) board->getWidth(), row.floor);
        // One column 30 dB above its surroundings makes an unmistakable peak, five pixels to the
        // right of the node.
        if (row.peakOffset != 0)
            pixels[(size_t) (x0 + row.peakOffset)] = -30.0f;
        const auto p = node (0);
        press (p, alt);
        ASSERT_TRUE (probe->listening);
        EXPECT_EQ (processor->bandEngine.listenBand.load(), 0);
        EXPECT_EQ (probe->mascotReaction, (int) EqDisplay::MascotReactionKind::listen);
        // The drag goes straight down, which passes the 3 px threshold without asking for another
        // frequency. Any change in frequency must therefore come from the snap.
        dragTo (p.translated (0.0f, 10.0f), alt);
        const float expected = row.snaps ? board->xToFreq ((float) (x0 + row.peakOffset)) : board->xToFreq (p.x);
        EXPECT_NEAR (value (0, ParameterIds::freq), expected, 0.5f);
        EXPECT_EQ (probe->toastFlashTicks > 0, row.snaps);
        pointerUp();
        EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
        EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), 0.0f);
        // The toast is reset because the next row reads its flash as the sign that a snap took
        // place.
        probe->toastFlashTicks = 0;
    }
    EXPECT_EQ (gestures->openGestures(), 0);
}

// Every toast shows the value its parameter holds: the parameter snaps what it is set to onto
// its steps (half a decibel for the range, 0.01 for Q, 1 Hz, 0.1 dB), and the toast reads it back
// rather than showing what the pointer or the wheel asked for. Each gesture runs through many
// small steps (each drag beyond its threshold from the first), so values between the parameter's
// steps come up.
TEST_F (BoardGestureTest, EveryToastShowsTheValueItsParameterHolds)
{
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    // These helpers build the expected text from the parameter at the moment they are called, so
    // each step is compared with the value just written and not with one taken earlier.
    auto range = [this] { return "RANGE " + kelvane::ui::formatGain (value (0, ParameterIds::dynRange)); };
    auto q = [this, dot]
    {
        const float v = value (0, ParameterIds::q);
        return "Q " + juce::String (v, 2) + dot + juce::String (BoardTestAccess::bandwidthOctaves (v), 2) + " oct";
    };
    auto frequency = [this] { return kelvane::ui::formatFrequency (value (0, ParameterIds::freq)); };
    struct Row
    {
        const char* what;
        std::function<void()> start;   // the press, or nothing for the wheel
        std::function<void (int)> step;
        std::function<juce::String()> shown;   // the toast's whole text
    };
    // The step sizes are deliberately uneven. The handle drag, for example, stands at 6.7 px after
    // its first step and goes on by 1.7 px, so the values asked for keep falling between
    // half-decibel steps and a toast that showed the request would differ.
    const Row rows[] = {
        { "handle drag", [this] { press (probe->dynTargetPosition (0)); },
          [this] (int k) { dragTo (pointerDownAt.translated (0.0f, 5.0f + 1.7f * (float) k)); }, range },
        { "Alt + wheel", nullptr, [this] (int) { wheel (node (0), -0.07f, alt); }, range },
        { "Q drag", [this] { press (onCurve (0, 100.0f)); },
          [this] (int k) { dragTo (pointerDownAt.translated (5.0f + 1.3f * (float) k, 0.0f)); }, q },
        { "wheel", nullptr, [this] (int) { wheel (node (0), 0.013f); }, q },
        { "node drag", [this] { press (node (0)); },
          [this] (int k) { dragTo (pointerDownAt.translated (5.0f + 3.3f * (float) k, -1.3f * (float) k)); },
          [this, frequency] { return frequency() + "  " + kelvane::ui::formatGain (value (0, ParameterIds::gain)); } },
        { "listen drag", [this] { press (node (0), alt); },
          [this] (int k) { dragTo (pointerDownAt.translated (5.0f + 3.3f * (float) k, 0.0f), alt); },
          [this, frequency] { return frequency() + "  " + kelvane::ui::formatNoteName (value (0, ParameterIds::freq)); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setBand (0, bell, 1000.0f, 6.0f, 1.0f);
        setParameter (bandId (0, ParameterIds::dynOn), 1.0f);
        setParameter (bandId (0, ParameterIds::dynRange), -6.0f);
        // The node is hovered first, as it would be with a real pointer, so the wheel rows find
        // their band under the pointer.
        board->mouseMove (event (node (0), {}));
        if (row.start)
            row.start();
        int wrong = 0;
        juce::String first;
        for (int k = 1; k <= 30; ++k)
        {
            row.step (k);
            // The two parts of the toast are joined without a separator, so the expected text has
            // to bring any spacing between them itself.
            const auto text = probe->toastFrequencyText + probe->toastDetailText;
            // The counter is raised only on a mismatch, because the comparison comes first, and
            // the text is kept only while the counter is still 0. A failure thus reports the first
            // wrong step and the number of wrong ones out of 30.
            if (text != row.shown() && wrong++ == 0)
                first = "step " + juce::String (k) + ": the toast shows \"" + text + "\", the parameter holds \"" + row.shown() + "\"";
        }
        EXPECT_EQ (wrong, 0) << first;
        if (row.start)
            pointerUp();
        // Twelve ticks let the gesture of a wheel row run out before the next row begins.
        tick (12);
    }
    EXPECT_EQ (gestures->openGestures(), 0);
}

//==============================================================================
TEST_F (BoardGestureTest, TheWheelStepsQAndAltTheRangeInOneGesturePerBurst)
{
    setBand (0, bell, 1000.0f, 0.0f, 1.0f);
    setBand (1, notch, 4000.0f, 0.0f, 1.0f);
    const auto p = node (0);
    board->mouseMove (event (p, {}));

    wheel (p, 1.0f);
    EXPECT_NEAR (value (0, ParameterIds::q), 1.15f, 0.005f);   // at most 15 % per event
    // Below the limit a delta of 0.05 raises Q by 10 %, twice the delta, so Q is now 1.15 x 1.1 =
    // 1.265. The first turn, at 1.0, would have been far more and was held to 15 %.
    wheel (p, 0.05f);
    EXPECT_NEAR (value (0, ParameterIds::q), 1.15f * 1.1f, 0.005f);
    // Shift makes the step a quarter as large: 2.5 % instead of 10 % for the same delta, giving
    // about 1.297.
    wheel (p, 0.05f, shift);
    EXPECT_NEAR (value (0, ParameterIds::q), 1.15f * 1.1f * 1.025f, 0.005f);
    EXPECT_EQ (gestures->begins (bandId (0, ParameterIds::q)), 1);
    // A wheel has no release, so its gesture is closed by time. Three turns without a tick between
    // them share one gesture, and twelve ticks later it has ended.
    tick (12);
    EXPECT_EQ (gestures->ends (bandId (0, ParameterIds::q)), 1);

    const float rangeBefore = value (0, ParameterIds::dynRange);
    // Alt turns the same wheel into range steps of 6 dB per unit of delta, so 0.5 adds 3 dB, and
    // dynamics are switched on along with it.
    wheel (p, 0.5f, alt);
    EXPECT_GT (value (0, ParameterIds::dynOn), 0.5f);
    EXPECT_NEAR (value (0, ParameterIds::dynRange), rangeBefore + 3.0f, 0.01f);

    // Alt over a Notch, which has no dynamics: the fine Q step.
    board->mouseMove (event (node (1), {}));
    // A delta of 0.1 without Alt would ask for 20 % and be held to 15 %. The expected 1.05 is a
    // quarter of the 20 %, which shows that the fine step was taken.
    wheel (node (1), 0.1f, alt);
    EXPECT_NEAR (value (1, ParameterIds::q), 1.05f, 0.005f);
    EXPECT_LT (value (1, ParameterIds::dynOn), 0.5f);
    tick (12);
    EXPECT_EQ (gestures->openGestures(), 0);
}

TEST_F (BoardGestureTest, TheWheelDuringADragStepsWhatTheDragDoesNotHold)
{
    // A Bell at 1 kHz without dynamics. Each row starts a press or drag, turns the wheel once over
    // the band, then lets go: the wheel steps Q, or with Alt the range, unless the drag holds that
    // parameter, and a refused step writes nothing at all.
    struct Row
    {
        const char* name;
        std::function<juce::Point<float>()> start;   // returns where the pointer is
        juce::ModifierKeys wheelMods;
        bool qSteps, rangeSteps;
        bool pressOnly = false;   // the press never passed the drag threshold: nothing may be written
    };
    // The node is looked up on every call, so a start function that ends with n() returns where
    // the node stands after its drag, not where it was pressed.
    const auto n = [this] { return node (0); };
    const Row rows[] = {
        // Alt holds the listen drag: the wheel stays on Q, as the listen hint says.
        { "listen drag", [&] { press (n(), alt); dragTo (n().translated (12.0f, 0.0f), alt); return n(); }, alt, true, false },
        { "node drag", [&] { press (n()); dragTo (n().translated (12.0f, -12.0f)); return n(); }, {}, true, false },
        { "Q drag", [&] { const auto p = onCurve (0, 100.0f); press (p); dragTo (p.translated (-20.0f, 0.0f)); return p; }, {}, false, false },
        { "handle drag", [&] { const auto p = n().translated (0.0f, -15.0f); press (p); dragTo (p.translated (0.0f, -30.0f)); return p; }, alt, false, false },
        { "handle press not yet moved", [&] { const auto p = n().translated (0.0f, -15.0f); press (p); return p; }, alt, false, false, true },
        { "lasso", [&] { press ({ 30.0f, 30.0f }); dragTo ({ 80.0f, 90.0f }); return juce::Point<float> (80.0f, 90.0f); }, {}, true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setBand (0, bell, 1000.0f, 0.0f, 1.0f);
        setParameter (bandId (0, ParameterIds::dynOn), 0.0f);
        setParameter (bandId (0, ParameterIds::dynRange), 0.0f);
        // Band 0 is both hovered and selected before the gesture starts. The lasso row in
        // particular begins and ends on empty board, and its wheel turn still has to step this
        // band's Q.
        board->mouseMove (event (node (0), {}));
        probe->selectBand (0, false);
        gestures->reset();

        const auto p = row.start();
        // These are read after the drag has begun and before the wheel turns, so changes made by
        // the drag itself are not taken for wheel steps.
        const float q = value (0, ParameterIds::q), range = value (0, ParameterIds::dynRange);
        const int qBegins = gestures->begins (bandId (0, ParameterIds::q));
        wheel (p, 0.5f, row.wheelMods);
        // The comparison is exact on purpose: a refused step must leave the very same value, while
        // the smallest change counts as a step.
        EXPECT_EQ (value (0, ParameterIds::q) != q, row.qSteps);
        EXPECT_EQ (value (0, ParameterIds::dynRange) != range, row.rangeSteps);
        if (! row.qSteps)
        {
            EXPECT_EQ (gestures->begins (bandId (0, ParameterIds::q)), qBegins) << "no second gesture on a held Q";
        }
        pointerUp();
        tick (12);
        EXPECT_EQ (gestures->openGestures(), 0);
        // The handle was pressed but never dragged, so dynamics are still off. A refused Alt turn
        // must not switch them on and must not open a gesture either.
        if (row.pressOnly)
        {
            EXPECT_LT (value (0, ParameterIds::dynOn), 0.5f) << "a refused range step switched dynamics on";
            EXPECT_EQ (gestures->totalBegins(), 0);
        }
    }
}

//==============================================================================
TEST_F (BoardGestureTest, DoubleClickAddsTheBandTheAxesGiveSelected)
{
    const juce::Point<float> p { board->freqToX (1000.0f), board->dbToY (6.0f) };
    doubleClick (p);
    ASSERT_EQ (bandsOn(), 1);
    EXPECT_NEAR (value (0, ParameterIds::freq), 1000.0f, 1.0f);
    EXPECT_NEAR (value (0, ParameterIds::gain), 6.0f, 0.05f);
    EXPECT_EQ (probe->selectedBand, 0);
    // The animation value is checked before any tick has run, so it is still at its starting
    // point.
    EXPECT_FLOAT_EQ (probe->selectAnim[0], -0.4f);

    // A double-click on the node opens the value editor on its frequency.
    doubleClick (node (0));
    EXPECT_EQ (bandsOn(), 1);
    EXPECT_TRUE (probe->valueEditor.isVisible());
    EXPECT_FALSE (probe->valueEditor.isQuickEntry());
    EXPECT_EQ (probe->valueEditor.editedField(), kelvane::ui::NodeValueEditor::freq);
    EXPECT_EQ (probe->valueEditorBand, 0);
    // The editor is closed first so that it plays no part in the double-click on the full board
    // below.
    probe->valueEditor.close();

    // Band 0 is the one just added, so filling the rest from index 1 leaves no free band. The next
    // double-click must then change nothing and open no gesture.
    for (int b = 1; b < EqDisplay::numBands; ++b)
        setBand (b, bell, 100.0f + 50.0f * (float) b, 0.0f);
    gestures->reset();
    doubleClick ({ 20.0f, 40.0f });
    EXPECT_EQ (bandsOn(), 24);
    EXPECT_EQ (gestures->totalBegins(), 0);
}

TEST_F (BoardGestureTest, ADoubleClickOnAResonanceMarkerAddsNoBand)
{
    probe->resonanceHunterEnabled = true;
    probe->resonancePickCount = 1;
    probe->resonancePicks[0].frequencyHz = 400.0f;
    probe->resonancePicks[0].levelDb = 0.0f;
    juce::Point<float> marker;
    // The marker's height is found by walking down its column until the hit test answers, which
    // spares this test the level-to-height formula. If nothing answers, marker stays at the origin
    // and the assertion below stops the test.
    for (float y = 0.0f; y < (float) board->getHeight(); y += 1.0f)
        if (probe->resonanceAt ({ board->freqToX (400.0f), y }) == 0)
        {
            marker = { board->freqToX (400.0f), y };
            break;
        }
    ASSERT_EQ (probe->resonanceAt (marker), 0);
    press (marker);
    // The double-click is written out here because the count has to be taken between its parts.
    // The first press may act on the marker by itself; the second click and the double-click event
    // must add nothing to that.
    const int afterTheCut = bandsOn();
    pointerUp();
    press (marker, {}, 2);
    pointerUp();
    board->mouseDoubleClick (event (marker, {}, 2));
    EXPECT_EQ (bandsOn(), afterTheCut);

    // A plain double-click afterwards adds as usual.
    doubleClick ({ board->freqToX (1000.0f), board->dbToY (-3.0f) });
    EXPECT_EQ (bandsOn(), afterTheCut + 1);
}

// Every gesture that ends with the pointer somewhere new leaves the board's pointer state where
// the pointer is: the framework sends no move after a release where the pointer stands still, so
// what follows the pointer (the add preview, the crosshair and its read-out, the hover) must
// stand after the release and a rest as after a plain move to the same point and the same rest.
TEST_F (BoardGestureTest, AGestureLeavesThePointerStateWhereThePointerIs)
{
    setBand (0, bell, 300.0f, 9.0f, 1.0f);
    using Mark = BoardTestAccess::Mark;
    // Draws just the marks that follow the pointer, on black, so two pictures can be compared
    // without the curves and nodes, which the gestures do change.
    auto marks = [this]
    {
        juce::Image picture (juce::Image::RGB, board->getWidth(), board->getHeight(), true);
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::black);
        for (auto mark : { Mark::addPreview, Mark::crosshairLine, Mark::crosshairReadout })
            probe->drawMark (g, mark);
        return picture;
    };
    struct Row
    {
        const char* what;
        std::function<juce::Point<float>()> from;
        juce::Point<float> by;
        juce::ModifierKeys mods;
    };
    const Row rows[] = {
        { "a lasso over empty board", [] { return juce::Point<float> (700.0f, 356.0f); }, { 200.0f, 120.0f }, {} },
        { "a lasso around the node", [this] { return node (0).translated (-60.0f, -60.0f); }, { 200.0f, 180.0f }, {} },
        { "a Q drag", [this] { return onCurve (0, 60.0f); }, { 90.0f, 40.0f }, {} },
        { "a node drag", [this] { return node (0); }, { 150.0f, 60.0f }, {} },
        { "a listen drag", [this] { return node (0); }, { -80.0f, 0.0f }, alt },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The rows look up their starting point only when called, so it is found on this fresh
        // band and not where the previous drag left it.
        setBand (0, bell, 300.0f, 9.0f, 1.0f);
        const auto from = row.from();
        const auto to = from + row.by;
        pointerMove (from.translated (-3.0f, -3.0f));
        tick (10);
        press (from, row.mods);
        // Eight even steps, the last of them exactly on the target because 8 / 8 is 1. The
        // position check after the release relies on that.
        for (int s = 1; s <= 8; ++s)
            dragTo (from + row.by * ((float) s / 8.0f), row.mods);
        pointerUp();
        tick (40);   // the add preview fades in fully
        // The picture and the hover state are taken before any further move, since a move would
        // refresh the very state under test.
        const auto afterGesture = marks();
        const int hovered[] = { probe->hoveredBand, probe->hoveredDynHandle };
        EXPECT_EQ (probe->mousePosition, to);

        // The reference is made by going away and coming back with an ordinary move, followed by
        // the same 40 ticks, so that fading marks have had equal time in both pictures.
        pointerMove ({ 20.0f, 20.0f });
        tick (3);
        pointerMove (to);
        tick (40);
        EXPECT_EQ (hovered[0], probe->hoveredBand);
        EXPECT_EQ (hovered[1], probe->hoveredDynHandle);
        const auto afterMove = marks();
        const auto d = kelvane::test::differenceBeyond (afterGesture, afterMove, afterMove.getBounds(), 0);
        EXPECT_EQ (d.pixels, 0) << "the previews and the crosshair differ within " << d.bounds.toString();
        // Both pictures are written on a failure only, one per row and side, so that the
        // difference can be looked at.
        if (d.pixels > 0)
        {
            kelvane::test::writePng (afterGesture, juce::String ("pointer-after-") + row.what + ".png");
            kelvane::test::writePng (afterMove, juce::String ("pointer-after-a-move-for-") + row.what + ".png");
        }
    }
    EXPECT_EQ (gestures->openGestures(), 0);
}

TEST_F (BoardGestureTest, LassoAndCtrlClickBuildTheSelection)
{
    // The band numbers do not follow the frequencies: the order along the axis is 5, 2, 9, 11.
    // That lets the check on the primary band tell the lowest frequency from the lowest index.
    setBand (2, bell, 500.0f, 3.0f);
    setBand (5, bell, 300.0f, -3.0f);
    setBand (9, bell, 900.0f, 0.0f);
    setBand (11, bell, 10000.0f, 0.0f);

    // Off the 0 dB line, so no flat band takes the press as a Q drag.
    const juce::Point<float> from { board->freqToX (200.0f), board->dbToY (8.0f) };
    // The lasso spans 200 to 1200 Hz and 8 to -8 dB, so it holds the nodes at 300, 500 and 900 Hz
    // and leaves out the one at 10 kHz.
    const juce::Point<float> to { board->freqToX (1200.0f), board->dbToY (-8.0f) };
    press (from);
    // About 2.8 px from the press, still within the drag threshold, so no lasso may appear yet.
    dragTo (from.translated (2.0f, 2.0f));
    EXPECT_FALSE (probe->lassoActive);
    dragTo (to);
    EXPECT_TRUE (probe->lassoActive);
    pointerUp();
    EXPECT_EQ (probe->multiSelection.countNumberOfSetBits(), 3);
    EXPECT_TRUE (probe->multiSelection[2] && probe->multiSelection[5] && probe->multiSelection[9]);
    EXPECT_EQ (probe->selectedBand, 5);   // the lowest frequency

    // Ctrl-click on the primary of {2, 5, 9} with 2 primary leaves {5, 9} with 9 primary.
    probe->selectBand (2, true);
    press (node (2), ctrl);
    // The press has already toggled the band off. The drag that follows goes well past the
    // threshold and still must not move a node or open a gesture.
    dragTo (node (2).translated (40.0f, 40.0f), ctrl);
    pointerUp();
    EXPECT_FALSE (probe->multiSelection[2]);
    EXPECT_EQ (probe->multiSelection.countNumberOfSetBits(), 2);
    EXPECT_EQ (probe->selectedBand, 9);
    EXPECT_EQ (gestures->totalBegins(), 0);   // a toggle press moves nothing

    // A lasso around nothing clears the selection; so does a click on empty board.
    press ({ 5.0f, 5.0f });
    dragTo ({ 30.0f, 30.0f });
    pointerUp();
    EXPECT_EQ (probe->selectedBand, -1);
    EXPECT_TRUE (probe->multiSelection.isZero());

    // A right press on a node selects it alone; on empty board it leaves the selection alone.
    probe->selectBand (9, false);
    press (node (2), rightButton);
    EXPECT_EQ (probe->selectedBand, 2);
    press ({ 5.0f, 5.0f }, rightButton);
    EXPECT_EQ (probe->selectedBand, 2);
}

//==============================================================================
TEST_F (BoardGestureTest, EscapeRestoresAGroupDragAndTheReleaseChangesNothing)
{
    setBand (0, bell, 100.0f, 1.0f);
    setBand (1, bell, 1000.0f, -2.0f);
    setBand (2, highCut, 10000.0f, 0.0f);
    probe->selectBand (0, false);
    // The group is set up by writing the selection bits directly, with band 0 as the primary,
    // while the drag itself is led by band 1.
    probe->multiSelection.setBit (1);
    probe->multiSelection.setBit (2);
    gestures->reset();

    press (node (1));
    dragTo (node (1).translated (120.0f, -80.0f));
    ASSERT_NE (value (1, ParameterIds::freq), 1000.0f);
    EXPECT_TRUE (board->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (probe->anyDragActive());
    // The button is still down after Escape, so more drag events and a release arrive. They must
    // not pick the cancelled drag up again.
    dragTo (node (1).translated (150.0f, -90.0f));
    pointerUp();

    EXPECT_FLOAT_EQ (value (0, ParameterIds::freq), 100.0f);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), 1.0f);
    EXPECT_NEAR (value (1, ParameterIds::freq), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ (value (1, ParameterIds::gain), -2.0f);
    EXPECT_NEAR (value (2, ParameterIds::freq), 10000.0f, 0.1f);
    // Three bands with a frequency and a gain each make six. Restoring the old values therefore
    // happens inside the gestures the drag had opened, without starting new ones.
    EXPECT_EQ (gestures->totalBegins(), 6);
    EXPECT_EQ (gestures->openGestures(), 0);
    // With no drag left to cancel the call reports false, which lets a caller tell whether there
    // was anything to undo.
    EXPECT_FALSE (probe->cancelActiveDrag());
}

TEST_F (BoardGestureTest, EscapeDuringAHandleDragSwitchesDynamicsOffAgain)
{
    setBand (0, bell, 1000.0f, 0.0f);
    const float rangeBefore = value (0, ParameterIds::dynRange);
    // This takes the lower of the two grab points; the test of switching dynamics on and off uses
    // the upper one.
    const auto p = node (0).translated (0.0f, 15.0f);
    press (p);
    dragTo (p.translated (0.0f, 40.0f));
    ASSERT_NE (value (0, ParameterIds::dynRange), rangeBefore);
    // Dynamics must really have been switched on by the drag, or the check after the cancel would
    // pass without proving anything.
    ASSERT_GT (value (0, ParameterIds::dynOn), 0.5f);
    EXPECT_TRUE (probe->cancelActiveDrag());
    pointerUp();
    EXPECT_LT (value (0, ParameterIds::dynOn), 0.5f);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::dynRange), rangeBefore);
    EXPECT_FLOAT_EQ (value (0, ParameterIds::dynThreshold), -24.0f);   // a silent band's threshold stays
    EXPECT_EQ (gestures->openGestures(), 0);
}

TEST_F (BoardGestureTest, ABandSwitchedOffOrABoardDestroyedMidDragLeavesNoGestureOpen)
{
    setBand (0, bell, 1000.0f, 0.0f);
    press (node (0));
    dragTo (node (0).translated (50.0f, -50.0f));
    // A node drag holds two gestures, one on the frequency and one on the gain, and both are open
    // at the moment the band disappears.
    ASSERT_EQ (gestures->openGestures(), 2);
    setParameter (bandId (0, ParameterIds::on), 0.0f);
    // The board is given a tick to notice that the dragged band went off. The release afterwards
    // finds no drag and must not close anything a second time.
    tick();
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_FALSE (probe->anyDragActive());
    pointerUp();
    EXPECT_EQ (gestures->openGestures(), 0);

    setBand (1, bell, 1000.0f, 0.0f);
    const auto p = board->nodePosition (1);
    press (p);
    dragTo (p.translated (50.0f, -50.0f));
    ASSERT_EQ (gestures->openGestures(), 2);
    // The probe is let go before the board it looks into. The board then goes away with the button
    // still down, so closing the two gestures is left to its destruction.
    probe.reset();
    board.reset();
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
}

//==============================================================================
// Each drag kind, pending or moved, ended each way it can end, with the band keys pressed
// mid-drag: afterwards no parameter holds an open gesture, nothing is listened to alone and the
// inspector has its opacity back.
TEST_F (BoardGestureTest, EveryWayADragEndsClosesEveryGestureItOpened)
{
    enum class Kind { node, group, listen, handle, q };
    enum class Ending { release, escape, bandSwitchedOff, clearAll, boardDestroyed };
    struct DragRow { const char* name; Kind kind; };
    struct EndingRow { const char* name; Ending ending; };
    const DragRow drags[] = {
        { "node", Kind::node }, { "group", Kind::group }, { "listen", Kind::listen },
        { "handle", Kind::handle }, { "Q", Kind::q },
    };
    const EndingRow endings[] = {
        { "release", Ending::release }, { "Escape", Ending::escape }, { "band switched off", Ending::bandSwitchedOff },
        { "ALL CLEAR", Ending::clearAll }, { "board destroyed", Ending::boardDestroyed },
    };
    // These keys are pressed while a drag is running. The board must report each as handled, and
    // the drag must still be active after the last of them, Delete included.
    const juce::KeyPress keysMidDrag[] = {
        juce::KeyPress (juce::KeyPress::rightKey), juce::KeyPress (juce::KeyPress::upKey, alt, 0),
        juce::KeyPress (juce::KeyPress::upKey), juce::KeyPress ('z', ctrl, 'z'),
        juce::KeyPress ('z', ctrl.withFlags (juce::ModifierKeys::shiftModifier), 'Z'), juce::KeyPress ('t', {}, 't'),
        juce::KeyPress ('b', {}, 'b'), juce::KeyPress ('1', {}, '1'), juce::KeyPress (juce::KeyPress::tabKey),
        juce::KeyPress (juce::KeyPress::deleteKey),
    };

    // Five drags, five endings and two stages make 50 cases, and each trace names all three parts
    // so that a failure can be placed.
    for (const auto& drag : drags)
        for (const auto& end : endings)
            for (const bool moved : { false, true })
            {
                SCOPED_TRACE (juce::String (drag.name) + " drag, " + (moved ? "moved" : "pending") + ", ended by " + end.name);
                // A fresh board is needed for every case, because the destroyed ending leaves both
                // board and probe null for the next one.
                openBoard();
                switchEveryBandOff();
                setBand (0, bell, 100.0f, 1.0f);
                setBand (1, bell, 1000.0f, -2.0f);
                setBand (2, highCut, 10000.0f, 0.0f);
                const int band = 1;
                if (drag.kind == Kind::group)
                {
                    probe->selectBand (0, false);
                    probe->multiSelection.setBit (1);
                    probe->multiSelection.setBit (2);
                }
                gestures->reset();

                juce::Point<float> at = node (band);
                juce::Point<float> travel { 40.0f, -30.0f };
                juce::ModifierKeys mods;
                if (drag.kind == Kind::listen)
                    mods = alt;
                if (drag.kind == Kind::handle)
                {
                    // The press goes to the handle's resting point beside the node and the travel
                    // is vertical, since a handle is dragged along the gain axis.
                    at = at.translated (0.0f, BoardTestAccess::handleChevronOffset);
                    travel = { 0.0f, 40.0f };
                }
                if (drag.kind == Kind::q)
                {
                    // The curve is grabbed 100 px from the node, well outside its 18 px radius, so
                    // the press starts a Q drag and not a node drag.
                    at = onCurve (band, 100.0f);
                    travel = { 40.0f, 0.0f };
                }
                press (at, mods);
                ASSERT_TRUE (probe->anyDragActive());
                ASSERT_EQ (probe->dragBand, band);
                if (moved)
                    dragTo (at + travel, mods);
                // A pending drag must hold no gesture at all, and a moved one must hold at least
                // one; otherwise the endings below would have nothing to close.
                ASSERT_EQ (gestures->openGestures() > 0, moved);

                for (const auto& key : keysMidDrag)
                    EXPECT_TRUE (board->keyPressed (key)) << key.getTextDescription();
                ASSERT_TRUE (probe->anyDragActive());

                switch (end.ending)
                {
                    case Ending::release: pointerUp(); break;
                    case Ending::escape:
                        EXPECT_TRUE (board->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
                        pointerUp();
                        break;
                    case Ending::bandSwitchedOff:
                        setParameter (bandId (band, ParameterIds::on), 0.0f);
                        tick();
                        pointerUp();
                        break;
                    case Ending::clearAll:
                        board->clearAllBands();
                        pointerUp();
                        break;
                    case Ending::boardDestroyed: probe.reset(); board.reset(); break;
                }

                EXPECT_EQ (gestures->openGestures(), 0);
                for (auto* param : processor->getParameters())
                {
                    // Gestures are recorded under parameter IDs, so a parameter without one is
                    // passed over. Begins and ends are compared for each ID, and a failure names
                    // the parameter left unbalanced.
                    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
                    {
                        EXPECT_EQ (gestures->begins (withId->paramID), gestures->ends (withId->paramID)) << withId->paramID;
                    }
                }
                EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
                // A drag that never moved must not have opened a gesture. The other endings are
                // left out because switching the band off or clearing the board changes parameters
                // by itself.
                if (! moved && (end.ending == Ending::release || end.ending == Ending::escape))
                {
                    EXPECT_EQ (gestures->totalBegins(), 0);
                }
                // After the destroyed ending there is neither a board nor a probe to ask, and only
                // the processor and the gesture counts could be checked.
                if (board != nullptr)
                {
                    EXPECT_FALSE (probe->anyDragActive());
                    EXPECT_EQ (probe->dragBand, -1);
                    EXPECT_FALSE (probe->inspector.isDimmed());
                }
            }
}
} // namespace
