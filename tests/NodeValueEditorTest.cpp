// The node value editor driven by its own keys (Return, Escape, Tab, focus loss), with the board's
// side played either by recording callbacks or by the band value edits on a real processor; and
// pictures of both modes.

#include "BoardPanelTestSupport.h"
#include "PanelTestAccess.h"
#include "ProcessorTestHelpers.h"

#include "processor/ParameterIds.h"
#include "ui/board/BandValueEdits.h"
#include "ui/board/NodeValueEditor.h"
#include "ui/chalk/KelvaneLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace kelvane::ui;
using kelvane::test::ParameterGestures;
using kelvane::test::pumpMessages;

// The Tab test's table stores the addresses of these keys, so they live at namespace scope and
// outlast each table. Built from a key code alone, they carry no modifiers.
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
const juce::KeyPress tabKey (juce::KeyPress::tabKey);
const juce::KeyPress shiftTabKey (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

// The editor opened as the board opens it, with every callback recorded.
class NodeValueEditorTest : public ::testing::Test
{
protected:
    // Each callback only records, so a test sees what the editor asks for without a board acting
    // on it. The counters and lists run on for the whole test, so a test that opens the editor
    // twice checks running totals or clears them itself.
    void SetUp() override
    {
        editor.onCommit = [this] (NodeValueEditor::Field f, float v) { commits.push_back ({ f, v }); };
        editor.onClosed = [this] { ++closedCount; };
        editor.onActivity = [this] { ++activityCount; };
        // Serves the same three values whatever has been committed. A test that commits 2k to FREQ
        // and later returns to that field therefore expects "250" again, not "2.00k".
        editor.getValue = [this] (NodeValueEditor::Field f) { return currentValues[(int) f]; };
        editor.onQuickCommit = [this] (const juce::String& line) { quickCommits.add (line); };
        editor.onTabNext = [this] { ++tabNextCount; };
        editor.onTextChanged = [this] (const juce::String& text) { previewTexts.add (text); };
    }

    // Opens the editor; its real timer only where a test checks that closing stops it, so that
    // no tick runs down the error flash while a test pumps messages.
    void open (int mode, const juce::String& text, bool withTimer = false)
    {
        // Mode 0 is the field editor and mode 1 the quick entry line. State is set directly
        // instead of through openFieldEditor or openQuickEntry, so neither the opening's own text
        // nor its preview gets in the way. Mode goes in before the bounds, so that a layout caused
        // by the resize already sees the right one.
        access.setMode (mode);
        access.setField (NodeValueEditor::freq);
        editor.setBounds (0, 0, mode == 0 ? 150 : 220, mode == 0 ? 22 : 24);
        editor.setVisible (true);
        if (withTimer)
            editor.startTimer (33);
        // Passing false keeps the text change silent: opening does not count as activity and sends
        // no preview. Tests about typing call setText with true instead.
        access.textField().setText (text, false);
    }

    // The text editor posts Return, Escape and focus loss as messages: they arrive on the pump.
    void press (const juce::KeyPress& key)
    {
        // The key goes straight to the text field, so no window or real keyboard focus is needed.
        // Without the pump the checks after it would run before the posted Return or Escape had
        // been handled.
        access.textField().keyPressed (key);
        pumpMessages();
    }

    // Simulates only the notification; no other component takes the focus. The same call can thus
    // be made on an editor that is already hidden, to check that a late focus loss does nothing.
    void loseFocus (juce::Component::FocusChangeType cause)
    {
        access.textField().focusLost (cause);
        pumpMessages();
    }

    struct Commit
    {
        NodeValueEditor::Field field;
        float value;
    };

    // Must stay declared before the access object, which is initialised from it.
    NodeValueEditor editor;
    ValueEditorTestAccess access { editor };
    std::vector<Commit> commits;
    juce::StringArray quickCommits, previewTexts;
    int closedCount = 0, activityCount = 0, tabNextCount = 0;
    // Indexed by the Field value, so the order is FREQ, GAIN, Q. As field texts they read "250",
    // "-2.5" and "0.71".
    float currentValues[3] = { 250.0f, -2.5f, 0.707f };
};
} // namespace

TEST (NodeValueEditorText, FieldTextPerField)
{
    struct Row
    {
        NodeValueEditor::Field field;
        float value;
        const char* text;
    };
    // Frequencies below 1000 are shown as whole hertz (999.4 gives "999"); from 1000 on they are
    // in k with two decimals (12500 gives "12.50k"). Gain has one decimal and Q two, so -2.54
    // reads "-2.5" and 0.707 reads "0.71". A value that is not finite gives an empty field rather
    // than text such as "nan".
    const Row rows[] = {
        { NodeValueEditor::freq, 250.0f, "250" },     { NodeValueEditor::freq, 999.4f, "999" },
        { NodeValueEditor::freq, 20.0f, "20" },       { NodeValueEditor::freq, 1000.0f, "1.00k" },
        { NodeValueEditor::freq, 12500.0f, "12.50k" }, { NodeValueEditor::freq, 40000.0f, "40.00k" },
        { NodeValueEditor::gain, 3.0f, "3.0" },       { NodeValueEditor::gain, -2.54f, "-2.5" },
        { NodeValueEditor::gain, 0.0f, "0.0" },       { NodeValueEditor::q, 0.707f, "0.71" },
        { NodeValueEditor::q, 18.0f, "18.00" },       { NodeValueEditor::freq, NAN, "" },
        { NodeValueEditor::gain, INFINITY, "" },
    };

    NodeValueEditor editor;
    const ValueEditorTestAccess access (editor);
    for (const auto& row : rows)
    {
        access.setField (row.field);
        access.setFieldText (row.value);
        SCOPED_TRACE (row.text);
        EXPECT_EQ (access.textField().getText(), juce::String (row.text));
        EXPECT_EQ (access.textField().getHighlightedText(), juce::String (row.text)) << "all of it selected";
    }
}

TEST_F (NodeValueEditorTest, OpensAsTheBoardAsksInEitherMode)
{
    // Left in the third field by an earlier opening: the field editor starts on FREQ again.
    access.setField (NodeValueEditor::q);
    // The text comes from the value passed in: getValue would answer 250 here, yet the field must
    // read "12.50k".
    editor.openFieldEditor ({ 30, 40, 150, 22 }, 12500.0f);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (30, 40, 150, 22));
    EXPECT_FALSE (editor.isQuickEntry());
    EXPECT_EQ (editor.editedField(), NodeValueEditor::freq);
    EXPECT_EQ (access.textField().getText(), "12.50k");
    EXPECT_EQ (access.textField().getHighlightedText(), "12.50k");
    EXPECT_TRUE (previewTexts.isEmpty());
    editor.close();

    // The band is passed as an index from 0 while the number shown counts from 1, so 6 appears as
    // 7. The character that opened the line becomes its first text, and it is previewed at once
    // although nothing further was typed.
    editor.openQuickEntry ({ 10, 500, 220, 24 }, 6, '-');
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 500, 220, 24));
    EXPECT_TRUE (editor.isQuickEntry());
    EXPECT_EQ (access.bandNumber(), 7);
    EXPECT_EQ (access.bandColour(), bandColour (6));
    EXPECT_EQ (access.textField().getText(), "-");
    EXPECT_EQ (access.textField().getCaretPosition(), 1) << "typing continues the line";
    EXPECT_EQ (previewTexts, juce::StringArray ("-"));

    // Tab moved the board to another band: the dot and the number follow.
    editor.showBand (11);
    EXPECT_EQ (access.bandNumber(), 12);
    EXPECT_EQ (access.bandColour(), bandColour (11));
    // One close so far, from the field editor. Neither opening the quick entry nor moving it to
    // another band reports a close.
    EXPECT_EQ (closedCount, 1);
}

TEST_F (NodeValueEditorTest, ReturnCommitsTheFieldAndCloses)
{
    // The k stands where the decimal point would be, so "1k5" is 1.5 kHz, or 1500. The timer is
    // started for real here, because the check that closing stops it would otherwise pass without
    // proving anything.
    open (0, "1k5", true);
    press (returnKey);

    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].field, NodeValueEditor::freq);
    EXPECT_FLOAT_EQ (commits[0].value, 1500.0f);
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FALSE (editor.isTimerRunning()) << "the timer runs only while open";
    EXPECT_EQ (closedCount, 1);

    // The focus leaving the hidden editor applies nothing more.
    loseFocus (juce::Component::focusChangedDirectly);
    // Hiding a component that has the focus makes it lose it, and focus loss normally commits. The
    // closed state has to block that second path, or one Return would commit twice.
    EXPECT_EQ (commits.size(), 1u);
    EXPECT_EQ (closedCount, 1);
}

TEST_F (NodeValueEditorTest, EscapeAndCloseApplyNothing)
{
    open (0, "5k", true);
    press (escapeKey);
    EXPECT_TRUE (commits.empty());
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_EQ (closedCount, 1);

    // The board closes it when the band is switched off: nothing applied, reported once.
    open (0, "5k");
    // Closing an editor that is already closed must be silent. The count goes from 1, left by the
    // Escape above, to 2 and not 3.
    editor.close();
    editor.close();
    EXPECT_TRUE (commits.empty());
    EXPECT_EQ (closedCount, 2);
}

TEST_F (NodeValueEditorTest, FocusLossAppliesLikeReturn)
{
    // A note name is accepted as a frequency: a4 is 440 Hz. The small tolerance leaves room for
    // rounding in the conversion.
    open (0, "a4");
    loseFocus (juce::Component::focusChangedByMouseClick);
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_NEAR (commits[0].value, 440.0f, 0.01f);
    EXPECT_FALSE (editor.isVisible());
}

TEST_F (NodeValueEditorTest, BadValueFlashesRedShowsTheValueAgainAndStaysOpen)
{
    // Return's own handling, called directly so that no real timer tick runs in between.
    open (0, "abc");
    access.commitField (true);

    EXPECT_TRUE (commits.empty());
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (closedCount, 0);
    EXPECT_EQ (access.errorTicks(), 4);
    // The rejected "abc" is replaced by what getValue reports for the field.
    EXPECT_EQ (access.textField().getText(), "250");
    EXPECT_EQ (access.textField().getHighlightedText(), "250") << "ready for retyping";

    // The outline is red for four ticks, then back to the plain outline.
    const auto outlineRed = [this]
    {
        // The snapshot is at scale 1, so image and component coordinates agree. In the 22 pixel
        // high field editor, (0, 11) lies on the left edge at half height, where the outline is
        // drawn. Red has to lead green by more than 40, so a slightly warm neutral colour does not
        // pass as the error outline.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto pixel = image.getPixelAt (0, 11);
        return pixel.getRed() > pixel.getGreen() + 40;
    };
    EXPECT_TRUE (outlineRed());
    for (int tick = 1; tick <= 4; ++tick)
    {
        // Ticks are fed by hand, since open started no timer. The counter goes 3, 2, 1, 0, and the
        // outline is plain once it reaches 0.
        editor.timerCallback();
        EXPECT_EQ (access.errorTicks(), 4 - tick);
    }
    EXPECT_FALSE (outlineRed());
}

TEST_F (NodeValueEditorTest, TabCyclesFieldsApplyingEachValidValue)
{
    struct Step
    {
        const juce::KeyPress* key;
        const char* typed;
        NodeValueEditor::Field fieldAfter;
        const char* textAfter;
        int commitsAfter;
    };
    // The steps run on one open editor, so each row starts in the field where the one before it
    // ended, and the order of rows matters. The commit count is a running total: it stays at 4 in
    // the last row because "zz" is refused, yet the field still moves from Q to GAIN.
    const Step steps[] = {
        { &tabKey, "2k", NodeValueEditor::gain, "-2.5", 1 },
        { &tabKey, "+4", NodeValueEditor::q, "0.71", 2 },
        { &tabKey, "q3", NodeValueEditor::freq, "250", 3 },      // Tab from Q goes to FREQ
        { &shiftTabKey, "300", NodeValueEditor::q, "0.71", 4 },  // Shift+Tab from FREQ goes to Q
        { &shiftTabKey, "zz", NodeValueEditor::gain, "-2.5", 4 },  // a bad value is not applied
    };

    open (0, {});
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.typed);
        access.textField().setText (step.typed, false);
        press (*step.key);
        EXPECT_EQ (editor.editedField(), step.fieldAfter);
        EXPECT_EQ (access.textField().getText(), juce::String (step.textAfter));
        EXPECT_EQ ((int) commits.size(), step.commitsAfter);
        EXPECT_TRUE (editor.isVisible()) << "Tab keeps it open";
    }
    EXPECT_EQ (commits[0].field, NodeValueEditor::freq);
    EXPECT_FLOAT_EQ (commits[1].value, 4.0f);
    EXPECT_EQ (commits[2].field, NodeValueEditor::q);
    EXPECT_FLOAT_EQ (commits[3].value, 300.0f);
    // The flash from the refused "zz" survives the move to GAIN, although the field already shows
    // that field's valid "-2.5". All four ticks remain because no timer is running.
    EXPECT_EQ (access.errorTicks(), 4);
}

TEST_F (NodeValueEditorTest, TypingReportsActivityAndTheQuickEntryPreview)
{
    open (0, {});
    // Passing true makes the text field report the change as it does for typing. The report is
    // posted as a message, hence the pump before the count is checked.
    access.textField().setText ("1", true);
    pumpMessages();
    EXPECT_EQ (activityCount, 1);
    EXPECT_TRUE (previewTexts.isEmpty()) << "no preview for the field editor";

    open (1, {});
    access.textField().setText ("1k +3", true);
    pumpMessages();
    // Both openings add to the same counter: one change in the field editor and one in the quick
    // entry line.
    EXPECT_EQ (activityCount, 2);
    EXPECT_EQ (previewTexts, juce::StringArray ("1k +3"));
}

TEST_F (NodeValueEditorTest, QuickEntryReturnAppliesTheLineAndCloses)
{
    struct Row
    {
        const char* line;
        bool applied;
        bool staysOpen;
    };
    // The two flags are independent. "1k zz" is both applied and kept open, while the empty line
    // is neither, so an empty line does not count as an error.
    const Row rows[] = {
        { "1k +3 q2", true, false },
        { "+6", true, false },
        { "", false, false },       // nothing typed: closes, applies nothing
        { "1k zz", true, true },    // good tokens applied, the error keeps it open in red
        { "3db", false, true },     // nothing good: nothing applied, open in red
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.line);
        // Has to come before closedCount is reset, because closing a line left open by the
        // previous row reports a close of its own.
        editor.close();   // the last row's line may still be open in red
        quickCommits.clear();
        closedCount = 0;
        open (1, row.line);
        press (returnKey);

        EXPECT_EQ (quickCommits.size(), row.applied ? 1 : 0);
        if (row.applied)
        {
            // The callback receives the whole line as typed, "zz" included. Picking out the good
            // tokens is left to the receiver, as applyQuickEntryToBand does.
            EXPECT_EQ (quickCommits[0], juce::String (row.line));
        }
        EXPECT_EQ (editor.isVisible(), row.staysOpen);
        EXPECT_EQ (closedCount, row.staysOpen ? 0 : 1);
        EXPECT_EQ (access.errorTicks(), row.staysOpen ? 4 : 0) << "red outline";
        if (row.staysOpen)
        {
            EXPECT_EQ (access.textField().getText(), juce::String (row.line)) << "the line stays for correcting";
        }
    }
}

TEST_F (NodeValueEditorTest, QuickEntryFocusLossAppliesTheGoodTokensAndCloses)
{
    // Nobody types into a line that has lost the focus: unlike Return, a bad token no longer keeps
    // it open. Some rows press Return first, which shows the error and keeps the line.
    struct Row
    {
        const char* line;
        bool returnFirst;
        bool applied;
    };
    // In the row "1k zz" with Return first, the line is applied twice: once by Return, which keeps
    // it open, and again by the focus loss, which closes it.
    const Row rows[] = {
        { "1k +3", false, true },
        { "1k zz", false, true },
        { "3db", false, false },
        { "1k zz", true, true },
        { "+-5", true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.line) + (row.returnFirst ? " after Return" : ""));
        quickCommits.clear();
        closedCount = 0;
        open (1, row.line, true);
        if (row.returnFirst)
        {
            press (returnKey);
            ASSERT_TRUE (editor.isVisible());
            // Drops the commit made by Return, so the count below measures the focus loss alone.
            quickCommits.clear();
        }
        loseFocus (juce::Component::focusChangedByMouseClick);
        EXPECT_EQ (quickCommits.size(), row.applied ? 1 : 0);
        EXPECT_FALSE (editor.isVisible());
        EXPECT_FALSE (editor.isTimerRunning());
        EXPECT_EQ (closedCount, 1);
        EXPECT_EQ (access.errorTicks(), 0) << "a flash left over would outline the next opening in red";
    }
}

TEST_F (NodeValueEditorTest, QuickEntryTabAppliesClearsAndMovesOn)
{
    // The recording callback only counts the request for the next band. The editor itself stays
    // open with an empty line, ready for whichever band the board shows next.
    open (1, "1k5 -3");
    press (tabKey);
    EXPECT_EQ (quickCommits, juce::StringArray ("1k5 -3"));
    EXPECT_EQ (tabNextCount, 1);
    EXPECT_TRUE (access.textField().isEmpty());
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (closedCount, 0);
}

//==============================================================================
// The board's side: the band value edits on a real processor.
namespace
{
class BandValueEditsTest : public ::testing::Test
{
protected:
    // Bands are counted from 0 here, so band 5 in these tests is the sixth band.
    juce::RangedAudioParameter* parameter (int band, const char* suffix)
    {
        return processor.apvts.getParameter (ParameterIds::bandParameterId (band, suffix));
    }

    float value (int band, const char* suffix)
    {
        return testing_helpers::parameterValue (processor, ParameterIds::bandParameterId (band, suffix));
    }

    void setValue (int band, const char* suffix, float v)
    {
        testing_helpers::setParameter (processor, ParameterIds::bandParameterId (band, suffix), v);
    }

    // Each test gets a new processor, so starting values are the parameter defaults and the undo
    // history holds nothing from another test. Several tests rely on this when they undo back to a
    // default, such as 500 for the frequency of band 1.
    QuorvinaQAudioProcessor processor;
};
} // namespace

TEST_F (BandValueEditsTest, EachFieldCommitIsOneGestureAndOneUndoStep)
{
    // The gesture counters are created before the edits so that they see each begin and end. Q is
    // watched too, to show that committing one field leaves the others without a gesture.
    ParameterGestures freqGestures (parameter (1, ParameterIds::freq));
    ParameterGestures gainGestures (parameter (1, ParameterIds::gain));
    ParameterGestures qGestures (parameter (1, ParameterIds::q));

    EXPECT_TRUE (commitBandField (processor, 1, NodeValueEditor::freq, 2000.0f));
    EXPECT_TRUE (commitBandField (processor, 1, NodeValueEditor::gain, 4.04f));
    EXPECT_FLOAT_EQ (value (1, ParameterIds::freq), 2000.0f);
    EXPECT_NEAR (value (1, ParameterIds::gain), 4.0f, 1e-4f) << "snapped to the parameter's 0.1 dB steps";
    EXPECT_EQ (freqGestures.begins, 1);
    EXPECT_EQ (freqGestures.ends, 1);
    EXPECT_EQ (gainGestures.begins, 1);
    EXPECT_EQ (gainGestures.ends, 1);
    EXPECT_EQ (qGestures.begins, 0);

    // Two commits, two steps, undone one at a time.
    ASSERT_TRUE (processor.undoManager.undo());
    // Undo runs backwards: the gain, committed last, returns to 0 while the frequency keeps its
    // 2000 until the second undo.
    EXPECT_FLOAT_EQ (value (1, ParameterIds::gain), 0.0f);
    EXPECT_FLOAT_EQ (value (1, ParameterIds::freq), 2000.0f);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (value (1, ParameterIds::freq), 500.0f);
}

TEST_F (BandValueEditsTest, NothingHappensForABandThatIsOffOrMissing)
{
    ParameterGestures freqGestures (parameter (5, ParameterIds::freq));
    for (int band : { 5, -1, 24, 1000 })   // band 6 starts off
    {
        EXPECT_FALSE (commitBandField (processor, band, NodeValueEditor::freq, 3000.0f)) << band;
        EXPECT_FALSE (applyQuickEntryToBand (processor, band, "3k +2")) << band;
        // A band that is off still has a value to report, its default of 1000, whereas an index
        // outside the bands reads as 0. Both refuse edits.
        EXPECT_EQ (bandFieldValue (processor, band, NodeValueEditor::freq), band == 5 ? 1000.0f : 0.0f);
    }
    EXPECT_FLOAT_EQ (value (5, ParameterIds::freq), 1000.0f);
    EXPECT_EQ (freqGestures.begins + freqGestures.ends, 0);
    // Band 0 is in use, so it is the value that is refused here, not the band.
    EXPECT_FALSE (commitBandField (processor, 0, NodeValueEditor::gain, NAN));
}

TEST_F (BandValueEditsTest, QuickEntryLineIsOneUndoStepWithAGesturePerParameter)
{
    ParameterGestures freqGestures (parameter (2, ParameterIds::freq));
    ParameterGestures gainGestures (parameter (2, ParameterIds::gain));
    ParameterGestures qGestures (parameter (2, ParameterIds::q));

    EXPECT_TRUE (applyQuickEntryToBand (processor, 2, "1k5 +3 q2"));
    EXPECT_FLOAT_EQ (value (2, ParameterIds::freq), 1500.0f);
    EXPECT_FLOAT_EQ (value (2, ParameterIds::gain), 3.0f);
    EXPECT_FLOAT_EQ (value (2, ParameterIds::q), 2.0f);
    for (const auto* g : { &freqGestures, &gainGestures, &qGestures })
    {
        EXPECT_EQ (g->begins, 1);
        EXPECT_EQ (g->ends, 1);
    }

    // A single undo takes back all three parameters, even though each had a gesture of its own.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (value (2, ParameterIds::freq), 3000.0f);
    EXPECT_FLOAT_EQ (value (2, ParameterIds::gain), 0.0f);
    EXPECT_FLOAT_EQ (value (2, ParameterIds::q), 1.0f);
}

TEST_F (BandValueEditsTest, CutsTakeNoGainFromQuickEntryButKeepTheFieldEditorsHiddenGain)
{
    struct Row
    {
        int type;
        bool quickEntrySetsGain;
    };
    const Row rows[] = { { FilterType::lowCut, false }, { FilterType::highCut, false }, { FilterType::bell, true },
                         { FilterType::tilt, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.type);
        setValue (0, ParameterIds::type, (float) row.type);
        // The gain is reset before the gesture counter is created, so the reset is not counted.
        // Without it, the -4 committed at the end of one row would carry over into the next and
        // spoil the check for 0.
        setValue (0, ParameterIds::gain, 0.0f);
        ParameterGestures gainGestures (parameter (0, ParameterIds::gain));

        // The gain token comes first, so the row also shows that tokens work in either order and
        // that a gain skipped for a cut does not stop the 200 after it. The call returns true for
        // cuts as well, because the frequency was applied.
        EXPECT_TRUE (applyQuickEntryToBand (processor, 0, "+6 200"));
        EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), row.quickEntrySetsGain ? 6.0f : 0.0f);
        EXPECT_FLOAT_EQ (value (0, ParameterIds::freq), 200.0f);
        EXPECT_EQ (gainGestures.begins, row.quickEntrySetsGain ? 1 : 0);

        EXPECT_TRUE (commitBandField (processor, 0, NodeValueEditor::gain, -4.0f));
        EXPECT_FLOAT_EQ (value (0, ParameterIds::gain), -4.0f);
    }
}

TEST_F (BandValueEditsTest, QuickEntryWithAnErrorAppliesItsGoodTokens)
{
    // The bad token sits in the middle to show that reading goes on past it: q4 is applied too.
    EXPECT_TRUE (applyQuickEntryToBand (processor, 3, "2k zz q4"));
    EXPECT_FLOAT_EQ (value (3, ParameterIds::freq), 2000.0f);
    EXPECT_FLOAT_EQ (value (3, ParameterIds::q), 4.0f);
}

TEST_F (BandValueEditsTest, FieldEditorTabsThroughABandOneUndoStepPerTab)
{
    NodeValueEditor editor;
    const ValueEditorTestAccess access (editor);
    const int band = 1;
    // Commits and reads both go to the processor, so unlike with the recording callbacks, a field
    // revisited by Tab shows what was committed to it.
    editor.onCommit = [this] (NodeValueEditor::Field f, float v) { commitBandField (processor, band, f, v); };
    editor.getValue = [this] (NodeValueEditor::Field f) { return bandFieldValue (processor, band, f); };
    editor.openFieldEditor ({ 0, 0, 150, 22 }, bandFieldValue (processor, band, NodeValueEditor::freq));
    EXPECT_EQ (access.textField().getText(), "500");

    for (const char* typed : { "2k", "+4", "3" })
    {
        access.textField().setText (typed, false);
        // Tab takes effect within the call, so no pump is needed before the next text is typed.
        // Three Tabs go from FREQ through GAIN and Q and back to FREQ.
        access.textField().keyPressed (tabKey);
    }
    EXPECT_EQ (access.textField().getText(), "2.00k") << "back at FREQ, showing the new value";
    EXPECT_FLOAT_EQ (value (band, ParameterIds::q), 3.0f);

    // Each row is the band's frequency, gain and Q after one more undo. From 2000, 4 and 3, the
    // steps take back Q, then gain, then frequency, ending at the defaults 500, 0 and 1.
    const float expectedAfterUndo[][3] = { { 2000.0f, 4.0f, 1.0f }, { 2000.0f, 0.0f, 1.0f }, { 500.0f, 0.0f, 1.0f } };
    for (const auto& expected : expectedAfterUndo)
    {
        ASSERT_TRUE (processor.undoManager.undo());
        EXPECT_FLOAT_EQ (value (band, ParameterIds::freq), expected[0]);
        EXPECT_FLOAT_EQ (value (band, ParameterIds::gain), expected[1]);
        EXPECT_FLOAT_EQ (value (band, ParameterIds::q), expected[2]);
    }
}

//==============================================================================
namespace
{
// The editor on a patch of board, four times enlarged so a person can read it.
juce::Image pictureOnBoard (NodeValueEditor& editor)
{
    constexpr float scale = 4.0f;
    // Only the size of this area is used: the 150 by 22 field editor grows to 166 by 38, which
    // makes an image of 664 by 152 pixels.
    const auto area = editor.getLocalBounds().expanded (8);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (area.getWidth() * scale),
                       juce::roundToInt (area.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (Palette::board);
    // Scaling comes first, so the shift is given in image pixels: 8 times 4 puts the editor's
    // corner at (32, 32), with an equal margin on each side.
    g.addTransform (juce::AffineTransform::scale (scale).translated (8.0f * scale, 8.0f * scale));
    editor.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST_F (NodeValueEditorTest, PicturesOfBothModes)
{
    KelvaneLookAndFeel lookAndFeel;
    editor.setLookAndFeel (&lookAndFeel);

    open (0, {});
    access.setField (NodeValueEditor::freq);
    access.setFieldText (1500.0f);
    EXPECT_TRUE (kelvane::test::writePng (pictureOnBoard (editor), "value-editor-field.png"));

    open (1, "3db");
    editor.showBand (4);
    // The band number changed after open had set the bounds, so the layout is run again by hand
    // before the picture.
    editor.resized();
    press (returnKey);
    // Makes sure the flash is still at full length, so that the picture really shows the error
    // outline.
    ASSERT_EQ (access.errorTicks(), 4);
    EXPECT_TRUE (kelvane::test::writePng (pictureOnBoard (editor), "value-editor-quick-error.png"));

    // The look and feel is local to this test while the editor belongs to the fixture and outlives
    // it. It must be detached first, or the editor would be left pointing at a destroyed object.
    editor.setLookAndFeel (nullptr);
}
