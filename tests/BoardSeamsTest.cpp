// Flows that cross the board's own files: keys that leave the tool modes, pointer strokes in
// Draw EQ and doodle mode, memos written from the band menu, the selection and the mascot after a
// resonance cut, the inspector kept awake by the value editor, and the quick entry typed from
// the board. Everything goes through the board's public overrides, as the framework calls them.

#include "BoardPanelTestSupport.h"
#include "BoardTestSupport.h"
#include "PanelTestAccess.h"

#include <cmath>

using kelvane::ui::EqDisplay;

namespace
{
using FilterType::bell;

class BoardSeamsTest : public kelvane::test::BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        switchEveryBandOff();
        startCleanHistory();
        board->onHint = [this] (const juce::String& text) { lastHint = text; ++hintCount; };
        board->onDrawModeChanged = [this] (bool on) { drawModeReports.add (on ? 1 : 0); };
        board->onDoodleModeChanged = [this] (bool on) { doodleModeReports.add (on ? 1 : 0); };
    }

    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
    {
        return board->keyPressed (juce::KeyPress (code, mods, text));
    }
    bool typed (char c) { return key ((int) c, {}, (juce::juce_wchar) c); }

    float value (int band, const char* suffix) { return parameterValue (bandId (band, suffix)); }
    juce::String undoName()
    {
        flushToUndo();
        return processor->undoManager.getUndoDescription();
    }

    std::vector<DoodleStroke> storedDoodles() { return decodeDoodles (processor->getDoodleData()); }

    // The id of a band menu item, found by its text as the menu shows it.
    int bandMenuId (int band, const juce::String& text)
    {
        const auto menu = probe->buildBandMenu (band);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return it.getItem().itemID;
        ADD_FAILURE() << "no menu item " << text;
        return 0;
    }

    // Puts one resonance pick on the board and returns a point on its marker.
    juce::Point<float> plantResonancePick (float hz, float prominenceDb)
    {
        probe->resonanceHunterEnabled = true;
        probe->analyzerGenerationSeen = processor->analyzerGeneration.load();
        probe->resonancePicks[0] = { 300, hz, -20.0f, prominenceDb, 1.0f };
        probe->resonancePickCount = 1;
        const float x = board->freqToX (hz);
        for (float y = 0.0f; y < (float) board->getHeight(); y += 1.0f)
            if (probe->resonanceAt ({ x, y }) == 0 && probe->resonanceAt ({ x, y + 4.0f }) == 0)
                return { x, y + 4.0f };
        ADD_FAILURE() << "no marker found";
        return { x, 0.0f };
    }

    void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::String lastHint;
    int hintCount = 0;
    juce::Array<int> drawModeReports, doodleModeReports;
    const juce::ModifierKeys leftAlt { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
};

//==============================================================================
// Keys in the tool modes.

TEST_F (BoardSeamsTest, ReturnAndEscapeLeaveDrawEqAndDoodleModeAndOtherKeysPassOn)
{
    setBand (0, bell, 1000.0f, 3.0f);
    struct Row { const char* what; bool doodle; int code; };
    const Row rows[] = {
        { "Return leaves Draw EQ", false, juce::KeyPress::returnKey },
        { "Escape leaves Draw EQ", false, juce::KeyPress::escapeKey },
        { "Return leaves doodle mode", true, juce::KeyPress::returnKey },
        { "Escape leaves doodle mode", true, juce::KeyPress::escapeKey },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        drawModeReports.clear();
        doodleModeReports.clear();
        probe->selectBand (0, false);
        if (row.doodle)
            board->setDoodleMode (true);
        else
            board->setDrawEqMode (true);
        EXPECT_EQ (probe->selectedBand, -1);

        // Keys of edit mode do nothing here and pass on.
        const bool frozen = probe->analyzerFrozen;
        EXPECT_FALSE (typed ('f'));
        EXPECT_EQ (probe->analyzerFrozen, frozen);
        EXPECT_FALSE (key (juce::KeyPress::deleteKey));
        EXPECT_FALSE (typed ('1'));
        EXPECT_FALSE (probe->valueEditor.isVisible());

        EXPECT_TRUE (key (row.code));
        EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::edit);
        EXPECT_EQ (row.doodle ? doodleModeReports : drawModeReports, juce::Array<int> ({ 1, 0 }));
        EXPECT_TRUE (lastHint.startsWith ("double-click: add band")) << lastHint;
        EXPECT_EQ (value (0, ParameterIds::on), 1.0f);
    }
    // Back in edit mode Escape with nothing to cancel passes on.
    EXPECT_FALSE (key (juce::KeyPress::escapeKey));
}

TEST_F (BoardSeamsTest, EscapeInDoodleModeKeepsTheStrokeInProgress)
{
    board->setDoodleMode (true);
    pointerDown ({ 200.0f, 200.0f });
    pointerDrag ({ 240.0f, 210.0f });
    pointerDrag ({ 280.0f, 230.0f });
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::edit);
    ASSERT_EQ (storedDoodles().size(), 1u);
    EXPECT_EQ (storedDoodles()[0].points.size(), 3u);
    // The release that follows in edit mode adds nothing and writes no parameter.
    pointerUp();
    EXPECT_EQ (storedDoodles().size(), 1u);
    EXPECT_EQ (gestures->totalBegins(), 0);
}

TEST_F (BoardSeamsTest, EscapeRunsTheChainFromDragToInspectorToSelection)
{
    setBand (0, bell, 1000.0f, 3.0f);
    setBand (1, bell, 4000.0f, -2.0f);
    settle();
    const auto node = board->nodePosition (0);

    // A node drag: the inspector dims at the press, Escape restores the press values, closes the
    // gestures and gives the inspector its opacity back; the release changes nothing.
    pointerDown (node);
    EXPECT_EQ (probe->selectedBand, 0);
    ASSERT_TRUE (probe->inspector.isVisible());
    EXPECT_TRUE (probe->inspector.isDimmed());
    pointerDrag (node.translated (120.0f, -60.0f));
    EXPECT_NE (value (0, ParameterIds::freq), 1000.0f);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_NEAR (value (0, ParameterIds::freq), 1000.0f, 1.0f);
    EXPECT_NEAR (value (0, ParameterIds::gain), 3.0f, 0.01f);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_FALSE (probe->inspector.isDimmed());
    EXPECT_FALSE (probe->anyDragActive());
    pointerDrag (node.translated (200.0f, -90.0f));
    pointerUp();
    EXPECT_NEAR (value (0, ParameterIds::freq), 1000.0f, 1.0f);
    EXPECT_EQ (gestures->openGestures(), 0);

    // A lasso drawn on empty board, cancelled, keeps the selection.
    pointerDown ({ 30.0f, 30.0f });
    pointerDrag ({ 80.0f, 90.0f });
    EXPECT_TRUE (probe->lassoActive);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (probe->lassoActive || probe->lassoPending);
    EXPECT_EQ (probe->selectedBand, 0);

    // Then the inspector fades and keeps its band, then the selection goes, then the key passes.
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (kelvane::ui::InspectorTestAccess (probe->inspector).fadeTarget(), 0.0f);
    EXPECT_EQ (probe->selectedBand, 0);
    EXPECT_EQ (probe->inspector.shownBand(), 0);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (probe->selectedBand, -1);
    EXPECT_FALSE (key (juce::KeyPress::escapeKey));
}

TEST_F (BoardSeamsTest, EscapeCancelsListenAndQDragsThroughTheRealKey)
{
    setBand (0, bell, 1000.0f, 6.0f, 2.0f);
    settle();
    const auto node = board->nodePosition (0);
    const auto curve = onCurve (0, 60.0f);
    ASSERT_EQ (probe->curveAt (curve), 0);

    struct Row { const char* what; juce::Point<float> from; juce::ModifierKeys mods; juce::Point<float> to; };
    const Row rows[] = {
        { "listen drag", node, leftAlt, node.translated (150.0f, 0.0f) },
        { "Q drag", curve, juce::ModifierKeys::leftButtonModifier, curve.translated (90.0f, 0.0f) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        gestures->reset();
        pointerDown (row.from, row.mods);
        EXPECT_TRUE (probe->anyDragActive());
        EXPECT_TRUE (probe->inspector.isDimmed());
        pointerDrag (row.to, row.mods);
        EXPECT_GT (gestures->openGestures(), 0);
        EXPECT_TRUE (key (juce::KeyPress::escapeKey));
        EXPECT_FALSE (probe->anyDragActive());
        EXPECT_FALSE (probe->inspector.isDimmed());
        EXPECT_EQ (gestures->openGestures(), 0);
        EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);
        EXPECT_NEAR (value (0, ParameterIds::freq), 1000.0f, 1.0f);
        EXPECT_NEAR (value (0, ParameterIds::q), 2.0f, 0.01f);
        pointerUp();
        EXPECT_NEAR (value (0, ParameterIds::freq), 1000.0f, 1.0f);
        EXPECT_NEAR (value (0, ParameterIds::q), 2.0f, 0.01f);
        EXPECT_EQ (gestures->openGestures(), 0);
    }
}

//==============================================================================
// Strokes through the pointer.

TEST_F (BoardSeamsTest, DoodleStrokesAndTheEraserThroughThePointer)
{
    board->setDoodleMode (true);
    pointerDown ({ 300.0f, 200.0f });
    EXPECT_TRUE (probe->doodleDrawing);
    EXPECT_EQ ((juce::uint32) probe->currentDoodle.seed, 97u * 0u + 0x9E3779B1u * 1u + 11u);
    pointerDrag ({ 301.0f, 200.0f });   // under 2 px: no point
    pointerDrag ({ 340.0f, 220.0f });
    pointerDrag ({ 380.0f, 240.0f });
    pointerUp();
    auto strokes = storedDoodles();
    ASSERT_EQ (strokes.size(), 1u);
    EXPECT_EQ (strokes[0].points.size(), 3u);
    EXPECT_NEAR (strokes[0].points[0].x, 300.0f / (float) boardWidth, 1.0e-4f);

    // A second stroke, its seed from the stroke count and the number of strokes.
    pointerDown ({ 600.0f, 300.0f });
    EXPECT_EQ ((juce::uint32) probe->currentDoodle.seed, 97u * 1u + 0x9E3779B1u * 2u + 11u);
    pointerDrag ({ 650.0f, 300.0f });
    pointerUp();
    ASSERT_EQ (storedDoodles().size(), 2u);

    // The right button erases what it touches and draws nothing.
    pointerDown ({ 340.0f, 228.0f }, rightButton);
    EXPECT_TRUE (probe->doodleErasing);
    pointerUp();
    strokes = storedDoodles();
    ASSERT_EQ (strokes.size(), 1u);
    EXPECT_NEAR (strokes[0].points[0].x, 600.0f / (float) boardWidth, 1.0e-4f);

    // Alt with the left button erases too, also along a drag.
    pointerDown ({ 560.0f, 330.0f }, leftAlt);
    EXPECT_EQ (storedDoodles().size(), 1u);
    pointerDrag ({ 620.0f, 305.0f }, leftAlt);
    pointerUp();
    EXPECT_TRUE (storedDoodles().empty());
    EXPECT_FALSE (probe->doodleErasing || probe->doodleDrawing);
    EXPECT_EQ (gestures->totalBegins(), 0);
}

TEST_F (BoardSeamsTest, DrawEqStrokeThroughThePointerBecomesOneStep)
{
    setBand (5, bell, 1000.0f, -4.0f);   // inside the stroke: replaced
    setBand (6, bell, 12000.0f, 2.0f);   // outside: stays
    settle();
    flushToUndo();
    processor->undoManager.clearUndoHistory();
    gestures->reset();
    board->setDrawEqMode (true);

    // A right press draws nothing.
    pointerDown ({ 400.0f, 200.0f }, rightButton);
    EXPECT_FALSE (probe->drawingCurve);
    pointerUp();
    EXPECT_EQ (undoName(), "");

    const float y0 = board->dbToY (0.0f), yPeak = board->dbToY (8.0f);
    pointerDown ({ board->freqToX (150.0f), y0 });
    EXPECT_TRUE (probe->drawingCurve);
    for (float hz : { 300.0f, 600.0f, 900.0f, 1200.0f, 1500.0f, 2000.0f, 3000.0f, 4500.0f })
    {
        const float t = std::abs (std::log2 (hz / 1200.0f));
        pointerDrag ({ board->freqToX (hz), t < 0.6f ? yPeak : y0 });
    }
    pointerUp();

    EXPECT_FALSE (probe->drawingCurve);
    EXPECT_EQ (undoName(), "Draw EQ");
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::drawEq);
    EXPECT_EQ (probe->drawFitTicks, 20);
    EXPECT_EQ (value (6, ParameterIds::on), 1.0f);
    EXPECT_NEAR (value (6, ParameterIds::freq), 12000.0f, 1.0f);
    bool boost = false;
    for (int b = 0; b < EqDisplay::numBands; ++b)
        if (b != 6 && value (b, ParameterIds::on) > 0.5f)
        {
            const float f = value (b, ParameterIds::freq);
            boost = boost || (f > 700.0f && f < 2000.0f && value (b, ParameterIds::gain) > 4.0f);
            EXPECT_FALSE (std::abs (f - 1000.0f) < 1.0f && std::abs (value (b, ParameterIds::gain) + 4.0f) < 0.01f);
        }
    EXPECT_TRUE (boost);
    EXPECT_EQ (gestures->openGestures(), 0);

    // One undo brings the old bands back.
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (value (5, ParameterIds::on), 1.0f);
    EXPECT_NEAR (value (5, ParameterIds::gain), -4.0f, 0.01f);
}

//==============================================================================
// Memos from the band menu.

TEST_F (BoardSeamsTest, WriteMemoFromTheMenuShowsTheLabelAndDeleteTakesItInOneStep)
{
    setBand (3, bell, 700.0f, 5.0f);
    setBand (8, bell, 3000.0f, -3.0f);
    settle();
    flushToUndo();
    processor->undoManager.clearUndoHistory();

    const int writeId = bandMenuId (3, "Write memo...");
    probe->handleBandMenuResult (3, writeId);
    ASSERT_TRUE (probe->memoEditor.isVisible());
    EXPECT_EQ (probe->memoBand, 3);
    EXPECT_EQ (probe->selectedBand, 3);
    // The editor stands over the node, like the one opened directly.
    const auto node = board->nodePosition (3);
    EXPECT_EQ (probe->memoEditor.getBounds(),
               juce::Rectangle<int> (juce::jlimit (4, boardWidth - 164, (int) node.x - 80),
                                     juce::jmin ((int) node.y - 38 >= 4 ? (int) node.y - 38 : (int) node.y + 16, boardHeight - 26),
                                     160, 22));
    const auto withoutLabel = paintBoard();
    probe->memoEditor.insertTextAtCaret ("vocal body");
    probe->memoEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_FALSE (probe->memoEditor.isVisible());
    EXPECT_EQ (probe->getMemo (3), "vocal body");
    EXPECT_EQ (undoName(), "Write memo");

    // Keys the memo's text field leaves unused rise to the board, which leaves them alone while
    // the memo is open: Tab neither moves the selection nor closes the memo.
    probe->handleBandMenuResult (8, writeId);
    ASSERT_TRUE (probe->memoEditor.isVisible());
    EXPECT_FALSE (probe->memoEditor.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (key (juce::KeyPress::tabKey));
    EXPECT_FALSE (key (juce::KeyPress::upKey));
    EXPECT_EQ (probe->selectedBand, 8);
    EXPECT_NEAR (value (8, ParameterIds::gain), -3.0f, 0.01f);
    EXPECT_TRUE (probe->memoEditor.isVisible());
    probe->cancelMemoEditor();
    probe->selectBand (3, false);

    // The label shows under the selected node, and the menu now offers to erase it.
    const auto withLabel = paintBoard();
    const juce::Rectangle<int> labelArea ((int) node.x - 60, (int) node.y + 26, 120, 22);
    EXPECT_FALSE (kelvane::test::sameImages (withoutLabel.getClippedImage (labelArea), withLabel.getClippedImage (labelArea)));
    EXPECT_NE (bandMenuId (3, "Erase memo"), 0);

    // Delete takes the band and its memo in one step; one undo brings both back.
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (value (3, ParameterIds::on), 0.0f);
    EXPECT_TRUE (probe->getMemo (3).isEmpty());
    EXPECT_EQ (undoName(), "Delete band");
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (value (3, ParameterIds::on), 1.0f);
    EXPECT_EQ (probe->getMemo (3), "vocal body");

    // ALL CLEAR likewise.
    board->clearAllBands();
    EXPECT_TRUE (probe->getMemo (3).isEmpty());
    EXPECT_EQ (undoName(), "Clear all bands");
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (probe->getMemo (3), "vocal body");
    EXPECT_EQ (value (8, ParameterIds::on), 1.0f);
}

//==============================================================================
// Selection and the mascot.

TEST_F (BoardSeamsTest, AResonanceClickSelectsTheNewBandAloneAndTheMascotReacts)
{
    setBand (2, bell, 500.0f, 3.0f);
    setBand (4, bell, 8000.0f, 3.0f);
    probe->selectBand (2, false);
    probe->multiSelection.setBit (4);
    const auto marker = plantResonancePick (2500.0f, 10.0f);
    pointerDown (marker);
    pointerUp();

    int added = -1;
    for (int b = 0; b < EqDisplay::numBands; ++b)
        if (b != 2 && b != 4 && value (b, ParameterIds::on) > 0.5f)
            added = b;
    ASSERT_GE (added, 0);
    EXPECT_NEAR (value (added, ParameterIds::freq), 2500.0f, 2.0f);
    EXPECT_NEAR (value (added, ParameterIds::gain), -6.0f, 0.05f);
    EXPECT_NEAR (value (added, ParameterIds::q), 8.0f, 0.01f);
    EXPECT_EQ (probe->selectedBand, added);
    EXPECT_EQ (probe->multiSelection.countNumberOfSetBits(), 1);
    EXPECT_TRUE (probe->multiSelection[added]);
    EXPECT_EQ (probe->inspector.shownBand(), added);
    EXPECT_EQ (processor->bandEngine.meteredBand.load(), added);
    EXPECT_EQ (probe->mascotReaction, (int) EqDisplay::MascotReactionKind::resonanceCut);
    EXPECT_EQ (probe->mascotTicks, 36);
    EXPECT_EQ (probe->resonancePickCount, 0);
    EXPECT_EQ (undoName(), "Cut resonance");
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_TRUE (lastHint.startsWith ("arrows: nudge")) << lastHint;

    // The cut is its own step: the edits made before it are not undone with it.
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (value (added, ParameterIds::on), 0.0f);
    EXPECT_EQ (value (2, ParameterIds::on), 1.0f);
    EXPECT_EQ (value (4, ParameterIds::on), 1.0f);
    EXPECT_NEAR (value (4, ParameterIds::freq), 8000.0f, 1.0f);
}

TEST_F (BoardSeamsTest, TheMascotReactsToListenAndDrawEqOnlyWhenReactionsAreOn)
{
    setBand (0, bell, 1000.0f, 3.0f);
    settle();
    for (bool reactions : { true, false })
    {
        SCOPED_TRACE (reactions ? "reactions on" : "reactions off");
        probe->mascotReactionsEnabled = reactions;
        probe->mascotTicks = 0;
        probe->mascotReaction = 0;
        const auto node = board->nodePosition (0);
        pointerDown (node, leftAlt);
        EXPECT_TRUE (probe->listening);
        EXPECT_EQ (probe->mascotReaction, reactions ? (int) EqDisplay::MascotReactionKind::listen : 0);
        pointerUp();
        EXPECT_EQ (processor->bandEngine.listenBand.load(), -1);

        probe->mascotReaction = 0;
        board->setDrawEqMode (true);
        EXPECT_EQ (probe->mascotReaction, reactions ? (int) EqDisplay::MascotReactionKind::drawEqOn : 0);
        EXPECT_EQ (probe->mascotTicks, reactions ? 36 : 0);
        board->setDrawEqMode (false);
    }
}

//==============================================================================
// The inspector and the value editor.

TEST_F (BoardSeamsTest, ValueEditorActivityKeepsTheInspectorAwake)
{
    setBand (1, bell, 900.0f, 2.0f);
    settle();
    const auto node = board->nodePosition (1);
    pointerDown (node);
    pointerUp();
    pointerDown (node);
    pointerUp();
    board->mouseDoubleClick (kelvane::test::mouseEventAt (*board, node, {}, 2));
    ASSERT_TRUE (probe->valueEditor.isVisible());
    EXPECT_EQ (probe->valueEditorBand, 1);
    ASSERT_TRUE (probe->inspector.isVisible());

    // Its own timer is driven by hand, so only the editor's activity can reset the count.
    probe->inspector.stopTimer();
    for (int i = 0; i < 100; ++i)
        probe->inspector.timerCallback();
    EXPECT_GT (kelvane::ui::InspectorTestAccess (probe->inspector).idleTicks(), 50);
    kelvane::ui::ValueEditorTestAccess (probe->valueEditor).textField().insertTextAtCaret ("2");
    pump();
    EXPECT_EQ (kelvane::ui::InspectorTestAccess (probe->inspector).idleTicks(), 0);
    EXPECT_GT (kelvane::ui::InspectorTestAccess (probe->inspector).fadeTarget(), 0.5f);
}

TEST_F (BoardSeamsTest, QuickEntryFromADigitPreviewsAppliesAndTabsOn)
{
    setBand (2, bell, 200.0f, 0.0f);
    setBand (7, bell, 5000.0f, 0.0f);
    settle();
    probe->selectBand (2, false);

    EXPECT_TRUE (typed ('2'));
    auto& editor = probe->valueEditor;
    const kelvane::ui::ValueEditorTestAccess editorAccess (editor);
    ASSERT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.isQuickEntry());
    EXPECT_EQ (editorAccess.bandNumber(), 3);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> ((boardWidth - 220) / 2, boardHeight - 54, 220, 24));
    EXPECT_EQ (editorAccess.textField().getText(), "2");
    EXPECT_EQ (probe->quickEntryText, "2");
    // A second digit key on the board does not open another entry.
    EXPECT_FALSE (typed ('3'));

    // Typing goes on in the field; the board previews the line.
    const auto before = paintBoard();
    editorAccess.textField().insertTextAtCaret ("k +6");
    pump();
    EXPECT_EQ (probe->quickEntryText, "2k +6");
    const auto preview = paintBoard();
    const auto previewRow = juce::Rectangle<int> (0, (int) board->dbToY (6.0f) - 6, boardWidth, 12);
    EXPECT_FALSE (kelvane::test::sameImages (before.getClippedImage (previewRow), preview.getClippedImage (previewRow)));

    // Tab applies it and moves on to the next band by frequency, with an empty line.
    editorAccess.textField().keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    pump();
    EXPECT_NEAR (value (2, ParameterIds::freq), 2000.0f, 1.0f);
    EXPECT_NEAR (value (2, ParameterIds::gain), 6.0f, 0.01f);
    EXPECT_EQ (probe->selectedBand, 7);
    EXPECT_EQ (probe->valueEditorBand, 7);
    EXPECT_EQ (editorAccess.bandNumber(), 8);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editorAccess.textField().getText().isEmpty());
    EXPECT_TRUE (probe->quickEntryText.isEmpty());

    // Return applies the next line and closes; the preview goes with it.
    editorAccess.textField().insertTextAtCaret ("q4");
    editorAccess.textField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_NEAR (value (7, ParameterIds::q), 4.0f, 0.01f);
    EXPECT_FALSE (editor.isVisible());
    EXPECT_TRUE (probe->quickEntryText.isEmpty());
    EXPECT_EQ (gestures->openGestures(), 0);
}
} // namespace
