/*
 * Tests the prompt that names a user preset, first alone and then inside the real editor. The
 * first fixture replaces the save with a callback that records the name and returns a status the
 * test picks, so layout, text filtering, closing and refusals are checked without writing a
 * preset. The second opens the prompt through the top bar's callback, lets the processor write the
 * file, and follows the name from there to the timetable and the preset menu. Text edits and
 * button clicks are delivered as posted messages, so the tests call pump before they look at the
 * outcome.
 */
#include <gtest/gtest.h>

#include "PresetBrowserTestSupport.h"
#include "TopBarTestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/SavePresetPrompt.h"

using namespace preset_browser_test_support;
using kelvane::ui::SavePresetPrompt;

namespace
{
// Types text into the name field key by key, as the user would.
void type (juce::TextEditor& editor, const juce::String& text)
{
    // Steps by character and not by byte, so a two-byte letter such as é arrives as one key press.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        editor.keyPressed (juce::KeyPress (0, 0, *p));
}

// The prompt at the editor's design size, shown, recording what it is asked to save.
class SavePresetPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prompt.setBounds (0, 0, 1400, 680);
        prompt.setVisible (true);
        // Stands in for the real save: it notes the name it was given, and the status it returns
        // decides whether commit closes the prompt.
        prompt.onSave = [this] (const juce::String& name)
        {
            saved.add (name);
            return saveAnswer;
        };
    }

    // Declared before the prompt, so it is built first and destroyed last.
    TemporaryHome home;
    SavePresetPrompt prompt;
    juce::StringArray saved;
    UserPresetSaveStatus saveAnswer = UserPresetSaveStatus::saved;
};
} // namespace

TEST_F (SavePresetPromptTest, PanelAndControlsSitCentred)
{
    // Centred in 1400 by 680: (1400 - 420) / 2 = 490 and (680 - 150) / 2 = 265.
    EXPECT_EQ (prompt.panelArea(), juce::Rectangle<int> (490, 265, 420, 150));
    EXPECT_EQ (prompt.nameEditor.getBounds(), juce::Rectangle<int> (510, 311, 380, 32));
    // The field leaves 20 pixels on either side of the panel. The buttons end at its right edge,
    // 806 + 84 = 890, with 12 pixels between them.
    EXPECT_EQ (prompt.saveButton.getBounds(), juce::Rectangle<int> (710, 357, 84, 28));
    EXPECT_EQ (prompt.cancelButton.getBounds(), juce::Rectangle<int> (806, 357, 84, 28));
    EXPECT_EQ (prompt.saveButton.getButtonText(), "SAVE");
    EXPECT_EQ (prompt.cancelButton.getButtonText(), "CANCEL");
    EXPECT_FALSE (prompt.nameEditor.isMultiLine());
    EXPECT_TRUE (prompt.getWantsKeyboardFocus());
    // The refusal stays inside the panel, clear of the field and the buttons.
    EXPECT_TRUE (prompt.panelArea().contains (prompt.refusalArea()));
    EXPECT_FALSE (prompt.refusalArea().intersects (prompt.nameEditor.getBounds()));
    EXPECT_FALSE (prompt.refusalArea().intersects (prompt.saveButton.getBounds()));
}

// Whatever arrives, by keys, paste or suggestion, the field holds one line of at most 40
// characters.
TEST_F (SavePresetPromptTest, FieldKeepsOneLineOfAtMostFortyCharacters)
{
    const auto fortyFive = juce::String::repeatedString ("x", 45);
    const auto forty = juce::String::repeatedString ("x", 40);
    // enter runs on an emptied field, and expected is the whole text that must remain.
    struct Row { const char* what; std::function<void()> enter; juce::String expected; };
    // The limit counts characters, so 41 two-byte letters are cut to 40, and "abc" leaves room for
    // 37 more. In pasted text the \r, the \n and the tab each become a space, which gives two
    // spaces after "Lead", while \x01 and \x7f vanish. A typed tab is dropped instead. The literal
    // is split after \x01 because a following B would be read as part of the hex escape.
    const Row rows[] = {
        { "typed 45", [&] { type (prompt.nameEditor, fortyFive); }, forty },
        { "typed 40 of any kind", [&] { type (prompt.nameEditor, juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 41)); },
          juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 40) },
        { "pasted 45", [&] { prompt.nameEditor.insertTextAtCaret (fortyFive); }, forty },
        { "pasted in two parts", [&] { prompt.nameEditor.insertTextAtCaret ("abc"); prompt.nameEditor.insertTextAtCaret (fortyFive); },
          "abc" + juce::String::repeatedString ("x", 37) },
        { "pasted lines and tabs", [&] { prompt.nameEditor.insertTextAtCaret ("Lead\r\nVox\tA\x01" "B\x7f"); }, "Lead  Vox AB" },
        { "typed Tab", [&] { type (prompt.nameEditor, "A\tB"); }, "AB" },
        { "suggested 45 with a line break", [&] { prompt.setSuggestedName ("Line\n" + fortyFive); },
          "Line " + juce::String::repeatedString ("x", 35) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        prompt.nameEditor.clear();
        row.enter();
        EXPECT_EQ (prompt.nameEditor.getText(), row.expected);
        EXPECT_LE (prompt.nameEditor.getTotalNumChars(), SavePresetPrompt::maxNameLength);
    }
}

// commit saves the trimmed name and closes; a blank name closes without saving; a name without
// a single character a file name can hold stays open with the reason and saves nothing.
TEST_F (SavePresetPromptTest, CommitTrimsSavesOrRefuses)
{
    // An empty savedAs means that onSave must not be called; refused covers both the open prompt
    // and its reason.
    struct Row { const char* what; juce::String text; juce::String savedAs; bool refused; };
    // "Lead/Vox?" reaches onSave unchanged, so the prompt only judges whether a usable character
    // is left and does not rewrite the name. In the last row a space remains between the
    // separators after trimming, and that alone is not enough for a file name.
    const Row rows[] = {
        { "plain", "Pad", "Pad", false },
        { "spaces around", "   Warm Pad  ", "Warm Pad", false },
        { "characters the file drops", "Lead/Vox?", "Lead/Vox?", false },
        { "blank", "", {}, false },
        { "only spaces", "      ", {}, false },
        { "question marks", "???", {}, true },
        { "slashes", "//", {}, true },
        { "colon", ":", {}, true },
        { "spaces and separators", "  / \\ ", {}, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        saved.clear();
        // A row that saved or was blank has hidden the prompt, so it is shown again before the
        // next commit.
        prompt.setVisible (true);
        prompt.setSuggestedName (row.text);
        prompt.commit();
        // The empty case needs its own branch: a StringArray built from an empty string would hold
        // one entry, not none.
        EXPECT_EQ (saved, row.savedAs.isEmpty() ? juce::StringArray() : juce::StringArray (row.savedAs));
        EXPECT_EQ (prompt.isVisible(), row.refused);
        EXPECT_EQ (prompt.getRefusal().isNotEmpty(), row.refused);
    }
}

// A save that did not write its file keeps the prompt open with the reason; a new suggestion,
// or an edit of the name, clears the reason.
TEST_F (SavePresetPromptTest, FailedSaveKeepsThePromptOpenWithTheReason)
{
    for (auto status : { UserPresetSaveStatus::folderUnknown, UserPresetSaveStatus::folderNotCreated,
                         UserPresetSaveStatus::writeFailed, UserPresetSaveStatus::invalidName })
    {
        SCOPED_TRACE ((int) status);
        saveAnswer = status;
        // Clears the reason left by the previous status, so the one checked below comes from this
        // commit.
        prompt.setSuggestedName ("Pad");
        prompt.commit();
        EXPECT_TRUE (prompt.isVisible());
        EXPECT_EQ (prompt.getRefusal(), SavePresetPrompt::refusalText (status));
        EXPECT_TRUE (prompt.getRefusal().startsWith ("Not saved"));
        EXPECT_EQ (prompt.nameEditor.getText(), "Pad");   // kept for another try
    }

    prompt.setSuggestedName ("Other");
    EXPECT_TRUE (prompt.getRefusal().isEmpty());

    // saveAnswer still holds invalidName from the last pass of the loop, so this commit fails too
    // and brings a reason for the edit to clear.
    prompt.commit();
    ASSERT_FALSE (prompt.getRefusal().isEmpty());
    type (prompt.nameEditor, "s");
    // The text editor reports its change through a posted message, so the reason goes only once
    // messages have run.
    pump();
    EXPECT_TRUE (prompt.getRefusal().isEmpty());
}

// Every way of leaving the prompt: what it saves and whether it stays open.
TEST_F (SavePresetPromptTest, ReturnSaveCancelEscapeAndClicks)
{
    // saves tells whether the suggested name must reach onSave, staysOpen whether the prompt is
    // still visible afterwards.
    struct Row { const char* what; std::function<void()> act; bool saves; bool staysOpen; };
    // The panel covers x from 490 to 909 and y from 265 to 414. The clicks at x 489 and y 415 are
    // therefore the first pixels outside it, and (909, 414) is the last one inside. Escape on the
    // prompt must report the key as handled, while another key must be passed on.
    const Row rows[] = {
        { "Return in the field", [&] { prompt.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, true, false },
        { "SAVE", [&] { prompt.saveButton.triggerClick(); }, true, false },
        { "CANCEL", [&] { prompt.cancelButton.triggerClick(); }, false, false },
        { "Escape in the field", [&] { prompt.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, false, false },
        { "Escape on the prompt", [&] { EXPECT_TRUE (prompt.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }, false, false },
        { "another key on the prompt", [&] { EXPECT_FALSE (prompt.keyPressed (juce::KeyPress ('s', 0, 's'))); }, false, true },
        { "click far outside the panel", [&] { prompt.mouseDown (mouseEventAt (prompt, { 100.0f, 100.0f })); }, false, false },
        { "click just left of the panel", [&] { prompt.mouseDown (mouseEventAt (prompt, { 489.0f, 300.0f })); }, false, false },
        { "click just below the panel", [&] { prompt.mouseDown (mouseEventAt (prompt, { 600.0f, 415.0f })); }, false, false },
        { "click inside the panel", [&] { prompt.mouseDown (mouseEventAt (prompt, { 500.0f, 275.0f })); }, false, true },
        { "click on the panel's last pixel", [&] { prompt.mouseDown (mouseEventAt (prompt, { 909.0f, 414.0f })); }, false, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        saved.clear();
        // Most ways of leaving hide the prompt, so each row opens it again with the same name.
        prompt.setVisible (true);
        prompt.setSuggestedName ("Bright Keys");
        row.act();
        pump();   // field keys and button clicks arrive as posted messages
        EXPECT_EQ (saved, row.saves ? juce::StringArray ("Bright Keys") : juce::StringArray());
        EXPECT_EQ (prompt.isVisible(), row.staysOpen);
    }
}

//==============================================================================
// Names through the editor: the top bar asks, the prompt saves through the processor, the file
// lands inside the preset folder or the prompt says why not, and the timetable lists the file.
class SavePresetInEditorTest : public ::testing::Test
{
protected:
    // Finds the components by their position among the editor's children: 0, 5 and 7. A change in
    // the order in which the editor adds its children must be followed here, or the casts give
    // null.
    void SetUp() override
    {
        editor.reset (dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor.createEditor()));
        auto& content = editor->getContentComponent();
        topBar = dynamic_cast<kelvane::ui::TopBar*> (content.getChildComponent (0));
        timetable = dynamic_cast<kelvane::ui::TimetableBrowser*> (content.getChildComponent (5));
        prompt = dynamic_cast<SavePresetPrompt*> (content.getChildComponent (7));
        ASSERT_NE (prompt, nullptr);
    }

    void TearDown() override
    {
        // The processor is told first and the editor deleted next, the order JUCE expects of a
        // host; the processor must outlive its editor.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Opens the prompt from the top bar and enters the text as a paste over the suggestion.
    void enterName (const juce::String& text)
    {
        topBar->onSavePreset ("Suggested");
        ASSERT_TRUE (prompt->isVisible());
        // With everything selected, the insertion replaces the suggestion instead of adding to it.
        prompt->nameEditor.selectAll();
        prompt->nameEditor.insertTextAtCaret (text);
    }

    // The texts of the ticked entries of a menu (its sub-menus left out).
    static juce::StringArray tickedPresets (const juce::PopupMenu& menu)
    {
        juce::StringArray ticked;
        // Without the recursive option the iterator stays on the top level of the menu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        return ticked;
    }

    // onShowTimetable toggles the browser, so one that is open is closed first. The second call
    // then opens it afresh, and the names reflect the files present now.
    juce::StringArray listedNames()
    {
        if (timetable->isVisible())
            topBar->onShowTimetable();
        topBar->onShowTimetable();
        return timetable->userPresetNames;
    }

    // Declared before the processor and the editor, so it exists when they are built and is still
    // there when they are destroyed.
    TemporaryHome home;
    QuorvinaQAudioProcessor processor;
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor;
    kelvane::ui::TopBar* topBar = nullptr;
    kelvane::ui::TimetableBrowser* timetable = nullptr;
    SavePresetPrompt* prompt = nullptr;
};

TEST_F (SavePresetInEditorTest, NamesAreSavedInsideThePresetFolderOrRefused)
{
    const auto forty = juce::String::repeatedString ("N", 40);
    // current is the name the processor keeps after the save, listed the name of the file without
    // its extension. They differ when the name holds characters a file name cannot.
    struct Row { const char* what; juce::String text; juce::String current; juce::String listed; bool refused; };
    // Dropping the slashes turns "../../escape" into "....escape", one plain file name that cannot
    // climb out of the folder. Control characters and anything past 40 are already removed by the
    // field, so in those rows current and listed agree.
    const Row rows[] = {
        { "ordinary", "Warm Pad", "Warm Pad", "Warm Pad", false },
        { "characters the file drops", "Lead/Vox?", "Lead/Vox?", "LeadVox", false },
        { "spaces around", "  Air  ", "Air", "Air", false },
        { "question marks only", "???", {}, {}, true },
        { "slashes only", "//", {}, {}, true },
        { "colon only", ":", {}, {}, true },
        { "parent folder", "..", "..", "..", false },
        { "path out of the folder", "../../escape", "../../escape", "....escape", false },
        { "home folder", "~", "~", "~", false },
        { "control characters inside", "Bass\x01\x02Line", "BassLine", "BassLine", false },
        { "40 characters", forty, forty, forty, false },
        { "45 characters", forty + "XXXXX", forty, forty, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Starts each row with no preset files, so the count of one below belongs to this save.
        home.presetFolder().deleteRecursively();
        // A marker value: a refused save must leave it, and an accepted one must replace it.
        processor.currentUserPresetName = "Before";
        enterName (row.text);
        prompt->saveButton.triggerClick();
        pump();

        // Each file found must sit directly in the preset folder, not in a folder made from a
        // separator in the name.
        for (const auto& file : home.presetFiles())
            EXPECT_EQ (file.getParentDirectory(), home.presetFolder()) << file.getFullPathName();

        if (row.refused)
        {
            EXPECT_TRUE (prompt->isVisible());
            EXPECT_EQ (prompt->getRefusal(), SavePresetPrompt::refusalText (UserPresetSaveStatus::invalidName));
            EXPECT_TRUE (home.presetFiles().isEmpty());
            EXPECT_EQ (processor.currentUserPresetName, "Before");
            // Closes the refused prompt, so the next row begins from a closed one; the checks
            // after this block need a saved file.
            prompt->cancelButton.triggerClick();
            pump();
            EXPECT_FALSE (prompt->isVisible());
            continue;
        }

        EXPECT_FALSE (prompt->isVisible());
        EXPECT_EQ (processor.currentUserPresetName, row.current);   // what the top bar shows
        ASSERT_EQ (home.presetFiles().size(), 1);
        EXPECT_EQ (home.presetFiles()[0].getFileName(), row.listed + ".eqpreset");

        // The timetable lists the file's name, rings it as the current preset, and loads it;
        // the top bar's menu ticks the same entry.
        ASSERT_EQ (listedNames(), juce::StringArray (row.listed));
        // The only saved preset is expected in cell 20, the first user cell.
        const auto& userCell = timetable->getCells()[20];
        // Must hold even while the processor keeps "Lead/Vox?" and the cell says "LeadVox", so the
        // two are matched by the form the name takes as a file.
        EXPECT_TRUE (timetable->isCurrentPreset (userCell));
        EXPECT_EQ (tickedPresets (kelvane::ui::TopBarTestAccess (*topBar).buildPresetMenu()), juce::StringArray (row.listed));
        auto* gain = processor.apvts.getParameter (ParameterIds::outputGain);
        gain->setValueNotifyingHost (gain->getValue() > 0.5f ? 0.1f : 0.9f);   // so the load changes something
        timetable->mouseDown (mouseEventAt (*timetable, userCell.area.getCentre()));
        // After loading, the current name is the file's own, so "Lead/Vox?" has become "LeadVox".
        EXPECT_EQ (processor.currentUserPresetName, row.listed);
        // copyState first flushes waiting parameter values into the state tree, and so into the
        // undo history, before the description is read.
        processor.apvts.copyState();
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Preset: " + row.listed);
        // Toggles the browser once more; listedNames copes with either state at the start of the
        // next row.
        topBar->onShowTimetable();
    }
}

// A save that fails leaves the prompt open with its reason and the current name as it was.
TEST_F (SavePresetInEditorTest, FailedSavesKeepThePromptOpen)
{
    // breakIt spoils the folder after the clean-up, and status is the reason the failed save must
    // show.
    struct Row { const char* what; std::function<void()> breakIt; UserPresetSaveStatus status; };
    const Row rows[] = {
        { "no music folder", [] { overrideUserMusicFolder (juce::File()); }, UserPresetSaveStatus::folderUnknown },
        { "a file where the preset folder belongs",
          [this]
          {
              // The parent must exist before a plain file can take the preset folder's place.
              ASSERT_TRUE (home.presetFolder().getParentDirectory().createDirectory().wasOk());
              ASSERT_TRUE (home.presetFolder().replaceWithText ("x"));
          },
          UserPresetSaveStatus::folderNotCreated },
        { "a folder with contents where the preset file belongs",   // an empty one the write would replace
          [this]
          {
              const auto blocking = home.presetFolder().getChildFile ("Pad.eqpreset");
              ASSERT_TRUE (blocking.createDirectory().wasOk());
              // The file inside keeps the blocking folder from being replaced by the write.
              ASSERT_TRUE (blocking.getChildFile ("keep").replaceWithText ("x"));
          },
          UserPresetSaveStatus::writeFailed },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Removes whatever the previous row left in the way, be it a file or a folder.
        home.music.getChildFile ("Quorvina").deleteRecursively();
        // The first row points the override at no folder, so it is set back before the next
        // obstacle is built.
        overrideUserMusicFolder (home.music);
        row.breakIt();
        processor.currentUserPresetName = "Before";
        // An arbitrary index beside the "Before" name; a failed save must leave both alone.
        processor.currentPresetIndex = 4;

        enterName ("Pad");
        prompt->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();

        EXPECT_TRUE (prompt->isVisible());
        EXPECT_EQ (prompt->getRefusal(), SavePresetPrompt::refusalText (row.status));
        EXPECT_EQ (processor.currentUserPresetName, "Before");
        EXPECT_EQ (processor.currentPresetIndex, 4);
        // existsAsFile is false for a folder, so the check also holds in the row where a folder
        // has that name.
        EXPECT_FALSE (home.presetFolder().getChildFile ("Pad.eqpreset").existsAsFile());
    }
    overrideUserMusicFolder (home.music);
}

TEST_F (SavePresetInEditorTest, WritesPicturesOfThePrompt)
{
    enterName ("Warm Vocal Pad");
    writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "save-prompt.png");

    prompt->nameEditor.selectAll();
    prompt->nameEditor.insertTextAtCaret ("???");
    // Delivers the edit's change notice before the click, so it cannot clear the refusal that the
    // save brings.
    pump();
    prompt->saveButton.triggerClick();
    pump();
    // Stops here unless the refusal is showing, since the second picture is meant to record it.
    ASSERT_TRUE (prompt->isVisible());
    writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "save-prompt-refused.png");
}
