// The top bar, headless: synthesised mouse events on its buttons and switch, its timers called
// directly with a clock the test sets, menus caught as they would open and answered as a user
// would pick from them.
// Writes topbar.png and topbar-b-slot.png to the test output folder.

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "ChalkTestSupport.h"
#include "ProcessorTestHelpers.h"
#include "TopBarTestSupport.h"
#include "TestMouseEvents.h"

#include "processor/MusicFolder.h"
#include "processor/ParameterIds.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/chalk/Palette.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/TopBar.h"

#include <cmath>
#include <limits>

using kelvane::test::mouseEventAt;
using kelvane::ui::Palette;
using kelvane::ui::TopBar;
using kelvane::ui::TopBarTestAccess;

namespace
{
// The arrow labels are written as raw UTF-8 bytes. juce::String's plain const char* constructor is
// meant for ASCII, so such literals have to pass through fromUTF8 to compare equal to the text on
// screen.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// The result is in the component's own coordinates, which is what the mouse helpers below pass on.
// A 26 x 24 button gives (13, 12); the 56-wide switch gives x = 28, which already lies on its B
// half.
juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

// Counts what a component asks to repaint: its own repaints and those of its children arrive
// here as areas in its coordinates.
struct RepaintRecorder : juce::CachedComponentImage
{
    // Once installed on a component this object stands in for its drawing, so nothing is painted
    // while it is there. Tests that use it look at counts and areas, not at pixels.
    void paint (juce::Graphics&) override {}
    // Returning true tells JUCE to pass the repaint on to the parent as usual, so recording does
    // not change how far a request travels.
    bool invalidateAll() override { ++entire; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
    void releaseResources() override {}
    // Repaints of the whole component and repaints of part of it are counted alike, but only the
    // partial ones leave a rectangle in areas.
    int count() const { return entire + (int) areas.size(); }
    void clear() { entire = 0; areas.clear(); }

    int entire = 0;
    std::vector<juce::Rectangle<int>> areas;
};

// A menu the bar or the switch would have opened.
struct ShownMenu
{
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    // Takes the id of the chosen entry, with 0 standing for a dismissed menu as in JUCE. Nothing
    // calls it until a test does, so a test can change the processor, or delete the bar, between
    // opening and answering.
    std::function<void (int)> callback;
};

// Holds copies of just the properties the tests compare, so a list of entries stays usable after
// the menu it was read from has moved or gone.
struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked;
    bool isSubMenu;
};

// The top-level entries of a menu, separators left out.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // The iterator is left at its default of not descending into sub-menus. A sub-menu therefore
    // counts as one entry, with isSubMenu set, and what it contains has to be read through
    // subMenuOf.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            entries.push_back ({ item.itemID, item.text, item.isTicked, item.subMenu != nullptr });
    }
    return entries;
}

// Returns the sub-menu of the first entry with this text, or null when there is no such entry or
// it has no sub-menu. The menu passed in keeps ownership, so the caller must hold on to it for as
// long as the pointer is used.
const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}
} // namespace

// A processor whose user presets live in a temporary music folder, and a 1400 x 44 bar on it
// whose clocks and menus the test controls. The bar's own timers never run: ticks are called.
class TopBarTest : public ::testing::Test
{
protected:
    // The music folder is redirected before the processor is constructed, so the redirection is in
    // force from its first moment. If the assertion fails, the rest is skipped and the test body
    // does not run, but TearDown still does, with processor and bar null.
    void SetUp() override
    {
        root = kelvane::test::makeUniqueTempFolder ("kelvane-topbar-test");
        ASSERT_TRUE (root.getChildFile ("Music").createDirectory().wasOk());
        overrideUserMusicFolder (root.getChildFile ("Music"));
        processor = std::make_unique<QuorvinaQAudioProcessor>();
        makeBar();
    }

    void TearDown() override
    {
        // The bar is null here when a test has destroyed it itself or when SetUp stopped early.
        if (bar != nullptr)
            bar->setLookAndFeel (nullptr);
        // The order mirrors SetUp backwards. The bar was built on *processor, so it goes first;
        // the redirection is lifted only once the processor is gone, and the folder is deleted
        // last.
        bar.reset();
        processor.reset();
        overrideUserMusicFolder (std::nullopt);
        root.deleteRecursively();
    }

    void makeBar()
    {
        bar = std::make_unique<TopBar> (*processor);
        // From here on time passes for the bar only when a test sets now and calls timerCallback()
        // itself, which makes the tick counts in the tests exact.
        bar->stopTimer();
        bar->setBounds (0, 0, 1400, 44);
        // JUCE drops repaint requests from a component that is not visible, so without this the
        // repaint recorders would count nothing.
        bar->setVisible (true);
        // The lambda reads the member at each call, so assigning to now takes effect at the next
        // look at the clock, without telling the bar.
        access().useClock ([this] { return now; });
        // Instead of opening a window, the menu, its options and its callback are moved to the end
        // of shown. The click that asked for the menu returns at once and the answer is given
        // later by the test.
        access().useMenuPresenter ([this] (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                           std::function<void (int)> cb)
                                   { shown.push_back ({ std::move (menu), options, std::move (cb) }); });
        bar->onBeforeChange = [this] { ++beforeChangeCalls; };
        bar->onShowTimetable = [this] { ++timetableCalls; };
        bar->onShowHelp = [this] { ++helpCalls; };
        // Only the offered name is noted; no file is written. Choosing the save entry therefore
        // leaves the list of user presets as it was.
        bar->onSavePreset = [this] (const juce::String& name) { savedNames.add (name); };
    }

    // A new wrapper is made around *bar at each call, so this must not be used once the bar has
    // been reset. References it hands out point at the bar's own children and outlive the wrapper.
    TopBarTestAccess access() const { return TopBarTestAccess (*bar); }

    void press (juce::Component& c, juce::Point<float> at) { c.mouseDown (mouseEventAt (c, at)); }
    void release (juce::Component& c, juce::Point<float> at) { c.mouseUp (mouseEventAt (c, at)); }
    // The clock does not move between press and release, so a click lasts 0 ms and cannot count as
    // a long press on a button or as a long hold on the switch.
    void click (juce::Component& c)
    {
        press (c, centreOf (c));
        release (c, centreOf (c));
    }

    // The menus as a user meets them: opened by a click or a long press, answered with an id.
    const ShownMenu& openPresetMenu()
    {
        const auto before = shown.size();
        click (access().presetButton());
        EXPECT_EQ (shown.size(), before + 1) << "no preset menu";
        // The reference points into shown and holds only until the next menu is caught, since
        // push_back may move the elements. Callers use it at once or copy the part they want to
        // keep.
        return shown.back();
    }
    void answerPresetMenu (int result) { openPresetMenu().callback (result); }
    // Goes through a whole long press: press, clock on by exactly the threshold, one tick of the
    // button's own timer, release. There must be something to undo, or no menu opens and the
    // assertion fails; that assertion leaves this helper, not the calling test.
    void answerHistoryMenu (int result)
    {
        auto& undo = access().undoButton();
        const auto before = shown.size();
        press (undo, centreOf (undo));
        now += TopBar::PressableButton::longPressMs;
        undo.timerCallback();
        release (undo, centreOf (undo));
        ASSERT_EQ (shown.size(), before + 1) << "no history menu";
        shown.back().callback (result);
    }
    // The copy menu opens on the right button's mouse-down, so no release follows. The point (40,
    // 12) is on the B half, but with the right button the half does not matter.
    void answerCopyMenu (int result)
    {
        auto& abSwitch = access().abSwitch();
        const auto before = shown.size();
        abSwitch.mouseDown (mouseEventAt (abSwitch, { 40.0f, 12.0f }, juce::ModifierKeys::rightButtonModifier));
        ASSERT_EQ (shown.size(), before + 1) << "no copy menu";
        shown.back().callback (result);
    }

    // Bands are counted from 0 here, so setGain (0, ...) changes what the comments call band 1.
    void setGain (int band, float db)
    {
        testing_helpers::setParameter (*processor, ParameterIds::bandParameterId (band, ParameterIds::gain), db);
    }
    float gain (int band)
    {
        return testing_helpers::parameterValue (*processor, ParameterIds::bandParameterId (band, ParameterIds::gain));
    }

    // Records count transactions, the k-th (from 1) setting band 1's gain to k dB; names[k - 1]
    // names it when given. The bar's buttons follow at the tick.
    void makeUndoSteps (int count, const juce::StringArray& names = {})
    {
        for (int k = 1; k <= count; ++k)
        {
            // names[k - 1] is an empty string when the array is too short, as StringArray's
            // operator[] checks its range. That is why the default of no names works and gives
            // unnamed steps.
            processor->undoManager.beginNewTransaction (names[k - 1]);
            setGain (0, (float) k);
            // Writes the pending parameter value into the state tree, and it is that write which
            // the undo manager records. Without it several edits could reach the tree as one and
            // the steps would not match count.
            processor->apvts.copyState();
        }
        // Closes the last step, so an edit made later by the test starts its own instead of
        // joining it. After makeUndoSteps (2) and an edit to 9 dB, one undo gives 2 dB and not 1.
        processor->undoManager.beginNewTransaction();
        bar->timerCallback();
    }

    // Flushes pending edits first, so one that has not been recorded yet is counted too. There is
    // one description for each transaction, and unnamed transactions contribute an empty one, so
    // the size is the number of steps that can be undone.
    int undoSteps()
    {
        processor->apvts.copyState();
        return processor->undoManager.getUndoDescriptions().size();
    }

    int numFactory() const { return (int) processor->factoryPresets.size(); }
    // The index is not checked against the list, so a test that names preset 4 relies on there
    // being at least five factory presets.
    juce::String factoryName (int i) const { return processor->factoryPresets[(size_t) i].name; }

    juce::File root;
    std::unique_ptr<QuorvinaQAudioProcessor> processor;
    std::unique_ptr<TopBar> bar;
    // In milliseconds, and 32 bits wide like JUCE's millisecond counter, so a test can carry it
    // across the wrap to 0.
    juce::uint32 now = 100000;
    // Menus in the order they were asked for. Answering does not remove one, so the helpers
    // compare with the size before they acted, and a test may answer the same menu several times.
    std::vector<ShownMenu> shown;
    int beforeChangeCalls = 0, timetableCalls = 0, helpCalls = 0;
    juce::StringArray savedNames;
};

//==============================================================================
TEST_F (TopBarTest, ButtonsSitAtTheirBoundsWithTheirTextsTitlesAndTooltips)
{
    // The text and tooltip are compared only for rows whose component is a juce::Button. The
    // switch is not checked that way, so its text stays empty and its tooltip is compared after
    // the loop as rows[5], which ties that index to the order of the rows.
    struct Row { const char* what; juce::Component& c; juce::Rectangle<int> bounds; juce::String text, title, tooltip; };
    // For a bar of 1400 x 44. Every row has y = 10 and height 24, which centres it: (44 - 24) / 2
    // = 10. Along x the gaps follow from the numbers: undo ends at 505 + 26 = 531 and redo starts
    // at 535; the preset button ends at 609 + 190 = 799 and next starts at 801.
    const Row rows[] = {
        { "undo", access().undoButton(), { 505, 10, 26, 24 }, utf8 ("\xe2\x86\xb6"), "Undo", "Undo (long-press: history)" },
        { "redo", access().redoButton(), { 535, 10, 26, 24 }, utf8 ("\xe2\x86\xb7"), "Redo", "Redo" },
        { "prev", access().prevButton(), { 581, 10, 26, 24 }, "<", "Previous preset", "Previous preset" },
        { "preset", access().presetButton(), { 609, 10, 190, 24 }, "Default", "Preset browser",
          "Presets - factory & user (long-press: timetable view)" },
        { "next", access().nextButton(), { 801, 10, 26, 24 }, ">", "Next preset", "Next preset" },
        { "switch", access().abSwitch(), { 839, 10, 56, 24 }, {}, "A/B compare",
          "A/B compare - hold to audition, right-click: copy A/B" },
        { "help", access().helpButton(), { 1262, 10, 26, 24 }, "?", "Help", "Show gesture cheat sheet (Esc to close)" },
    };

    // An exact count, so a new child of the bar needs a row here. It also guards the
    // getChildComponent (i) calls in the loop.
    ASSERT_EQ (bar->getNumChildComponents(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.what);
        EXPECT_EQ (bar->getChildComponent (i), &row.c);   // the order they were added in
        EXPECT_TRUE (row.c.isVisible());
        EXPECT_EQ (row.c.getBounds(), row.bounds);
        EXPECT_EQ (row.c.getTitle(), row.title);
        if (auto* button = dynamic_cast<juce::Button*> (&row.c))
        {
            EXPECT_EQ (button->getButtonText(), row.text);
            EXPECT_EQ (button->getTooltip(), row.tooltip);
        }
    }
    EXPECT_EQ (access().abSwitch().getTooltip(), rows[5].tooltip);

    click (access().helpButton());
    EXPECT_EQ (helpCalls, 1);
}

//==============================================================================
TEST_F (TopBarTest, PresetTextSteppingAndEnablement)
{
    const int n = numFactory();
    // With three or more presets the middle one has a neighbour on both sides. With n = 3 the
    // middle is 1, and the two buttons load 0 and 2.
    ASSERT_GE (n, 3);
    const int middle = n / 2;

    // prevLoads / nextLoads: the factory preset a click loads, -1 when the button is disabled.
    struct Row { const char* what; int index; const char* userName; juce::String text; int prevLoads, nextLoads; };
    // An index outside the list is pulled to its nearest end. From -1, previous loads 0 and next
    // loads 1, as if preset 0 were in use. With n = 10 the last row sets index 13: previous loads
    // 9, next is disabled, and the text falls back to "Default".
    const Row rows[] = {
        { "no preset (-1)", -1, "", "Default", 0, 1 },
        { "first", 0, "", factoryName (0), -1, 1 },
        { "middle", middle, "", factoryName (middle), middle - 1, middle + 1 },
        { "last", n - 1, "", factoryName (n - 1), n - 2, -1 },
        { "user preset", -1, "My Mix", "My Mix", 0, 1 },
        { "index past the end", n + 3, "", "Default", n - 1, -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        for (auto* button : { &access().prevButton(), &access().nextButton() })
        {
            const bool isPrev = button == &access().prevButton();
            // Set again for each button, because a click on the enabled previous button has just
            // loaded another preset and the next button must start from the row's own state.
            processor->currentPresetIndex = row.index;
            processor->currentUserPresetName = row.userName;
            bar->refresh();
            EXPECT_EQ (access().presetButton().getButtonText(), row.text);

            const int expected = isPrev ? row.prevLoads : row.nextLoads;
            EXPECT_EQ (button->isEnabled(), expected >= 0) << (isPrev ? "prev" : "next");
            const int callsBefore = beforeChangeCalls;
            // Clicked even when disabled: a disabled button must neither load anything nor
            // announce a change.
            click (*button);
            if (expected >= 0)
            {
                EXPECT_EQ (processor->currentPresetIndex, expected) << (isPrev ? "prev" : "next");
                // No tick comes between the click and this check, so the bar has to update the
                // text as part of loading.
                EXPECT_EQ (access().presetButton().getButtonText(), factoryName (expected));
                EXPECT_EQ (beforeChangeCalls, callsBefore + 1);
            }
            else
            {
                EXPECT_EQ (processor->currentPresetIndex, row.index);
                EXPECT_EQ (beforeChangeCalls, callsBefore);
            }
        }
    }
}

TEST_F (TopBarTest, WithoutFactoryPresetsTheStepsAreDisabledAndTheMenuKeepsTheRest)
{
    processor->factoryPresets.clear();
    processor->currentPresetIndex = -1;
    bar->refresh();
    EXPECT_FALSE (access().prevButton().isEnabled());
    EXPECT_FALSE (access().nextButton().isEnabled());
    EXPECT_EQ (access().presetButton().getButtonText(), "Default");

    const auto entries = entriesOf (openPresetMenu().menu);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].id, (int) TopBar::timetableId);
    EXPECT_EQ (entries[1].id, (int) TopBar::savePresetId);
    // Id 1 would be the first factory preset, which is gone, so the answer has to be turned down
    // before onBeforeChange is called.
    shown.back().callback (1);
    EXPECT_EQ (beforeChangeCalls, 0);
}

//==============================================================================
TEST_F (TopBarTest, BeforeChangeComesBeforePresetAndABActionsOnly)
{
    ASSERT_TRUE (processor->saveUserPreset ("Bright"));
    ASSERT_TRUE (processor->saveUserPreset ("Warm"));

    struct Row { const char* what; std::function<void()> action; int calls; };
    // The rows run in order on one bar and build on each other. The toggle leaves B live, which
    // makes the later press at x = 50 a press on the active half; redo needs the step the undo row
    // took back; delete removes "Bright", so "Warm" is still in use when the save row asks for a
    // name.
    const Row rows[] = {
        { "next", [&] { click (access().nextButton()); }, 1 },
        { "previous", [&] { click (access().prevButton()); }, 1 },
        { "menu: factory preset", [&] { answerPresetMenu (2); }, 1 },
        { "menu: user preset", [&] { answerPresetMenu (1001); }, 1 },
        { "A/B toggle", [&] { press (access().abSwitch(), { 50, 12 }); release (access().abSwitch(), { 50, 12 }); }, 1 },
        { "A/B copy", [&] { answerCopyMenu (TopBar::ABSwitch::copyAToB); }, 1 },
        { "press on the active half (B)", [&] { press (access().abSwitch(), { 50, 12 }); release (access().abSwitch(), { 50, 12 }); }, 0 },
        { "undo", [&] { makeUndoSteps (2); click (access().undoButton()); }, 0 },
        { "redo", [&] { bar->timerCallback(); click (access().redoButton()); }, 0 },
        { "history", [&] { makeUndoSteps (2); answerHistoryMenu (2); }, 0 },
        { "menu: delete", [&] { answerPresetMenu (3000); }, 0 },
        { "menu: save", [&] { answerPresetMenu (2000); }, 0 },
        { "menu: timetable", [&] { answerPresetMenu (2100); }, 0 },
        { "help", [&] { click (access().helpButton()); }, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Brings the buttons in line with what the previous row left behind. A button that still
        // showed an old state could be disabled and swallow the click.
        bar->refresh();
        // The counter keeps running over all rows, so each row is judged by the difference.
        const int before = beforeChangeCalls;
        row.action();
        EXPECT_EQ (beforeChangeCalls - before, row.calls);
    }
    EXPECT_EQ (timetableCalls, 1);
    EXPECT_EQ (helpCalls, 1);
    EXPECT_EQ (savedNames, juce::StringArray ({ "Warm" }));   // the user preset loaded above
}

//==============================================================================
// Edits come at t0 and t0 + gap; the timer ticks every 33 ms and once more exactly at t0 + gap,
// just before the second edit. The state is flushed as its own timer would.
TEST_F (TopBarTest, EditsWithin500MsShareOneUndoStep)
{
    struct Row { juce::uint32 t0, gap; int steps; };
    // Ticks for a gap of 500 fall at 33, 66 ... 495 and then at 500, where the step is closed and
    // the second edit starts a new one. With 499 the last tick comes 1 ms too early and both edits
    // share a step. In the last row the second edit is at 0xffffff00 + 600, which wraps to 344;
    // unsigned subtraction still yields 600.
    const Row rows[] = {
        { 100000, 200, 1 },
        { 100000, 499, 1 },
        { 100000, 500, 2 },
        { 100000, 600, 2 },
        { 0xffffff00u, 200, 1 },   // across the millisecond counter's wrap
        { 0xffffff00u, 600, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.t0) + " + " + juce::String (row.gap));
        // Each row counts its steps from an empty history, and the new transaction keeps its first
        // edit apart from whatever the row before left open.
        processor->undoManager.clearUndoHistory();
        processor->undoManager.beginNewTransaction();

        auto edit = [&] (juce::uint32 t, float db)
        {
            now = t;
            setGain (0, db);
            // Written after setGain so that the time on the test's clock is the one that stays.
            // The bar's tick measures the pause from this value.
            processor->lastParameterChangeMs = t;
            processor->apvts.copyState();
        };
        edit (row.t0, 1.0f);
        for (juce::uint32 t = 33; t < row.gap; t += 33)
        {
            now = row.t0 + t;
            bar->timerCallback();
        }
        now = row.t0 + row.gap;
        bar->timerCallback();
        edit (row.t0 + row.gap, 2.0f);

        EXPECT_EQ (undoSteps(), row.steps);
        // Holds for both outcomes. Two writes of the same property within one transaction are
        // merged by JUCE into one action, and when the step was split the newer transaction holds
        // just the second edit.
        EXPECT_EQ (processor->undoManager.getNumActionsInCurrentTransaction(), 1);
        // The last edit was at t0 + gap, so this is the first moment at which 500 ms have passed
        // since then. A transaction that has been begun but has no edit yet reports 0 actions.
        now = row.t0 + row.gap + 500;
        bar->timerCallback();
        EXPECT_EQ (processor->undoManager.getNumActionsInCurrentTransaction(), 0);   // closed
    }
}

TEST_F (TopBarTest, UndoAndRedoAreEnabledByTheHistoryAndActOnEditsNotYetRecorded)
{
    bar->timerCallback();
    EXPECT_FALSE (access().undoButton().isEnabled());
    EXPECT_FALSE (access().redoButton().isEnabled());

    makeUndoSteps (2);
    EXPECT_TRUE (access().undoButton().isEnabled());
    EXPECT_FALSE (access().redoButton().isEnabled());

    // An edit the state's timer has not yet recorded is what undo takes back, and redo stays.
    setGain (0, 9.0f);
    // The history holds 1 dB and 2 dB, and the 9 dB exists only in the parameter. Undo must first
    // record it as a third step and then take that back, which leaves 2 dB and keeps 9 dB for
    // redo.
    click (access().undoButton());
    EXPECT_FLOAT_EQ (gain (0), 2.0f);
    bar->timerCallback();
    EXPECT_TRUE (access().redoButton().isEnabled());
    // Flushes as the state's own timer would. If the undo had left the parameter and the tree with
    // different values, this would record a new action, and recording one throws away the steps
    // waiting for redo.
    processor->apvts.copyState();
    click (access().redoButton());
    EXPECT_FLOAT_EQ (gain (0), 9.0f);
}

//==============================================================================
TEST_F (TopBarTest, HistoryListsTheTenNewestStepsAndUndoesAsManyAsChosen)
{
    // The ninth of twelve steps gets a name. The menu lists the newest first, so entries 1, 2, 3,
    // 4 stand for steps 12, 11, 10, 9, and the name must appear in fourth place while its
    // neighbours get a numbered text.
    juce::StringArray names;
    for (int k = 1; k <= 12; ++k)
        names.add (k == 9 ? "Invert gain" : "");
    makeUndoSteps (12, names);
    processor->currentPresetIndex = 2;

    // Held undo button: the history opens at the tick.
    press (access().undoButton(), centreOf (access().undoButton()));
    now += 400;
    access().undoButton().timerCallback();
    ASSERT_EQ (shown.size(), 1u);
    release (access().undoButton(), centreOf (access().undoButton()));

    const auto entries = entriesOf (shown[0].menu);
    const char* expected[] = { "Undo 1 step", "Undo 2 steps", "Undo 3 steps", "Invert gain", "Undo 5 steps",
                               "Undo 6 steps", "Undo 7 steps", "Undo 8 steps", "Undo 9 steps", "Undo 10 steps" };
    ASSERT_EQ (entries.size(), 10u);
    for (int m = 1; m <= 10; ++m)
    {
        EXPECT_EQ (entries[(size_t) m - 1].id, m);
        EXPECT_EQ (entries[(size_t) m - 1].text, expected[m - 1]);
    }
    EXPECT_EQ (shown[0].options.getTargetComponent(), &access().undoButton());

    processor->currentPresetIndex = 4;   // the bar learns of it at the refresh after the undo
    // Five of the twelve steps are taken back, so step 7 is the newest left and the gain is the 7
    // dB it set.
    shown[0].callback (5);
    EXPECT_FLOAT_EQ (gain (0), 7.0f);
    EXPECT_EQ (undoSteps(), 7);
    EXPECT_EQ (access().presetButton().getButtonText(), factoryName (4));
    bar->timerCallback();
    EXPECT_TRUE (access().redoButton().isEnabled());

    // 0 is a dismissed menu and 11 is one past the longest list the menu shows. Each must leave
    // the seven steps alone.
    for (int outOfRange : { 0, -1, 11 })
    {
        shown[0].callback (outOfRange);
        EXPECT_EQ (undoSteps(), 7) << outOfRange;
    }
}

TEST_F (TopBarTest, HistoryShowsNoMenuWithNothingToUndo)
{
    // The last step is undone elsewhere (the host's undo) after the tick that lit the button: the
    // button is still lit until the next tick, and holding it must not open an empty history.
    makeUndoSteps (1);
    auto& undo = access().undoButton();
    ASSERT_TRUE (undo.isEnabled());
    processor->undoManager.undo();
    ASSERT_TRUE (undo.isEnabled());
    press (undo, centreOf (undo));
    now += 500;
    undo.timerCallback();
    EXPECT_FALSE (undo.isTimerRunning());   // the long press fired, with nothing to show
    release (undo, centreOf (undo));
    EXPECT_TRUE (shown.empty());
}

//==============================================================================
TEST_F (TopBarTest, LongPressOpensAtTheFirstTickAfter400MsAndSwallowsTheClick)
{
    makeUndoSteps (3);
    const auto start = now;

    // Undo held: nothing at 399 ms, the history at 400 ms, while still held; the release does not undo.
    press (access().undoButton(), centreOf (access().undoButton()));
    now = start + 399;
    access().undoButton().timerCallback();
    EXPECT_TRUE (shown.empty());
    now = start + 400;
    access().undoButton().timerCallback();
    EXPECT_EQ (shown.size(), 1u);
    EXPECT_FALSE (access().undoButton().isTimerRunning());
    // A further tick after the threshold, with the button still down, must not open the menu
    // again.
    access().undoButton().timerCallback();
    EXPECT_EQ (shown.size(), 1u);   // once per press
    release (access().undoButton(), centreOf (access().undoButton()));
    EXPECT_EQ (undoSteps(), 3);
    // The mark that swallows the click has to be gone after the release, or the short press that
    // follows would be lost as well.
    EXPECT_FALSE (TopBarTestAccess::clickSuppressed (access().undoButton()));

    // A short press undoes once.
    press (access().undoButton(), centreOf (access().undoButton()));
    // The clock restarts with each press: this one is 399 ms long although the test has by now
    // moved the clock by 799 ms in total.
    now += 399;
    access().undoButton().timerCallback();
    release (access().undoButton(), centreOf (access().undoButton()));
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_EQ (shown.size(), 1u);

    // The preset button held opens the timetable and no menu.
    press (access().presetButton(), centreOf (access().presetButton()));
    now += 400;
    access().presetButton().timerCallback();
    EXPECT_EQ (timetableCalls, 1);
    release (access().presetButton(), centreOf (access().presetButton()));
    EXPECT_EQ (shown.size(), 1u);

    // A short press on it opens the menu.
    click (access().presetButton());
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].options.getTargetComponent(), &access().presetButton());
    EXPECT_EQ (timetableCalls, 1);
}

TEST_F (TopBarTest, LeavingTheButtonWhileHoldingCancelsTheLongPressAndTheClick)
{
    auto& b = access().presetButton();
    press (b, centreOf (b));
    now += 200;
    // x = -20 is left of the button, whose own coordinates start at 0.
    b.mouseDrag (mouseEventAt (b, { -20.0f, 12.0f }));
    EXPECT_FALSE (b.isTimerRunning());
    // 500 ms have now passed since the press, well over the threshold, so the tick below would
    // open the timetable if leaving the button had only paused the long press.
    now += 300;
    b.timerCallback();
    release (b, { -20.0f, 12.0f });
    EXPECT_EQ (timetableCalls, 0);
    EXPECT_TRUE (shown.empty());
}

//==============================================================================
TEST_F (TopBarTest, PressingTheInactiveHalfTogglesAtOnce)
{
    // The switch is 56 wide: x 0..27 is A, 28..55 is B.
    struct Row { int x; bool toggles; };
    const Row rows[] = { { 0, false }, { 27, false }, { 28, true }, { 55, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        ASSERT_EQ (processor->activeABSlot, 0);
        // Press and release happen at the same clock time, so the switch stays on the half it
        // moved to and does not treat this as an audition.
        press (access().abSwitch(), { (float) row.x, 12.0f });
        EXPECT_EQ (processor->activeABSlot, row.toggles ? 1 : 0);
        EXPECT_EQ (access().switchSlot(), processor->activeABSlot);
        EXPECT_EQ (access().switchArmed(), row.toggles);
        release (access().abSwitch(), { (float) row.x, 12.0f });
        if (row.toggles)
            press (access().abSwitch(), { 0.0f, 12.0f });   // back to A
        // For a row that did not toggle this is a second release without a press before it. It
        // must leave the slot alone, which the assertion at the start of the next row checks.
        release (access().abSwitch(), { 0.0f, 12.0f });
    }
}

TEST_F (TopBarTest, HoldingTheInactiveHalfLongerThan300MsAuditionsIt)
{
    struct Row { juce::uint32 heldMs; int slotAfterRelease; };
    // The limit is exclusive: 300 ms keeps the new slot and 301 ms goes back. For 301 the press
    // moves A to B and the release moves B to A.
    const Row rows[] = { { 0, 1 }, { 300, 1 }, { 301, 0 }, { 5000, 0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ((int) row.heldMs);
        ASSERT_EQ (processor->activeABSlot, 0);
        const int before = beforeChangeCalls;
        press (access().abSwitch(), { 40.0f, 12.0f });
        EXPECT_EQ (processor->activeABSlot, 1);
        now += row.heldMs;
        release (access().abSwitch(), { 40.0f, 12.0f });
        EXPECT_EQ (processor->activeABSlot, row.slotAfterRelease);
        EXPECT_FALSE (access().switchArmed());
        // Each switch of slot is announced, so an audition that goes back makes two calls and a
        // plain toggle one.
        EXPECT_EQ (beforeChangeCalls - before, row.slotAfterRelease == 0 ? 2 : 1);
        // Returns to A for the next row through the processor itself; the refresh below is what
        // tells the switch about it.
        if (processor->activeABSlot == 1)
            processor->toggleAB();
        bar->refresh();
    }
}

TEST_F (TopBarTest, RightClickOffersTheCopiesAndNeverToggles)
{
    // B holds -5 dB; A is live at +3 dB.
    processor->toggleAB();
    setGain (0, -5.0f);
    processor->toggleAB();
    setGain (0, 3.0f);
    // The slots were changed behind the bar's back by toggleAB(), so the switch has to be told
    // which one is live before it is pressed.
    bar->refresh();
    ASSERT_EQ (processor->activeABSlot, 0);

    access().abSwitch().mouseDown (mouseEventAt (access().abSwitch(), { 40.0f, 12.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (processor->activeABSlot, 0);
    EXPECT_FALSE (access().switchArmed());
    ASSERT_EQ (shown.size(), 1u);
    const auto entries = entriesOf (shown[0].menu);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, utf8 ("Copy A \xe2\x86\x92 B"));
    EXPECT_EQ (entries[1].id, 2);
    EXPECT_EQ (entries[1].text, utf8 ("Copy B \xe2\x86\x92 A"));
    // The menu is anchored to a single pixel at the pointer, in screen coordinates, and not to the
    // switch as a whole.
    EXPECT_EQ (shown[0].options.getTargetScreenArea(),
               juce::Rectangle<int> (1, 1).withPosition (access().abSwitch().localPointToGlobal (juce::Point<int> (40, 12))));

    // Dismissed or unknown: nothing.
    for (int r : { 0, 3, -1 })
        shown[0].callback (r);
    EXPECT_EQ (beforeChangeCalls, 0);
    EXPECT_FLOAT_EQ (gain (0), 3.0f);

    // B -> A while A is live: the live state becomes B's.
    shown[0].callback (TopBar::ABSwitch::copyBToA);
    EXPECT_EQ (beforeChangeCalls, 1);
    EXPECT_FLOAT_EQ (gain (0), -5.0f);
    EXPECT_EQ (processor->activeABSlot, 0);

    // A -> B: B now holds the live +4 dB.
    setGain (0, 4.0f);
    // B was left at -5 dB, so finding 4 dB after the toggle below shows that the copy reached the
    // stored slot and not just the live state.
    shown[0].callback (TopBar::ABSwitch::copyAToB);
    EXPECT_EQ (beforeChangeCalls, 2);
    EXPECT_FLOAT_EQ (gain (0), 4.0f);
    processor->toggleAB();
    EXPECT_FLOAT_EQ (gain (0), 4.0f);
}

TEST_F (TopBarTest, SwitchAnimationLandsOnTheEleventhTickAndThenRepaintsNothing)
{
    bar->timerCallback();   // the correlation read-out settles first
    auto& recorder = *new RepaintRecorder();
    // The bar deletes the recorder when its image is replaced, so the reference is dead after the
    // setCachedComponentImage (nullptr) at the end of the test.
    bar->setCachedComponentImage (&recorder);   // the bar owns it from here

    press (access().abSwitch(), { 40.0f, 12.0f });
    release (access().abSwitch(), { 40.0f, 12.0f });
    // The press itself asks for repaints. They are dropped here so that what remains is the
    // animation alone.
    recorder.clear();

    for (int tick = 1; tick <= 11; ++tick)
    {
        bar->timerCallback();
        if (tick < 11)
        {
            EXPECT_LT (access().switchPosition(), 1.0f) << tick;
        }
    }
    // Compared exactly: the position must arrive at 1 and not just close to it, since the idle
    // check below depends on the animation having ended.
    EXPECT_EQ (access().switchPosition(), 1.0f);
    EXPECT_EQ (recorder.count(), 11);
    // The switch asks for its own repaint, and JUCE hands it to the parent shifted into the bar's
    // coordinates. An area larger than the switch would mean the bar is being redrawn along with
    // it.
    for (const auto& area : recorder.areas)
        EXPECT_EQ (area, access().abSwitch().getBounds());

    recorder.clear();
    for (int tick = 0; tick < 30; ++tick)
        bar->timerCallback();
    EXPECT_EQ (recorder.count(), 0);   // idle: nothing at all
    bar->setCachedComponentImage (nullptr);
}

//==============================================================================
TEST_F (TopBarTest, CorrelationReadoutTextAndColour)
{
    struct Row { float c; const char* text; juce::Colour colour; };
    // The sign and colour follow the value and not the rounded text: -0.004 rounds to zero but
    // reads "-0.00" in red, while 0.0 and 0.004 read "+0.00". NaN and both infinities read as
    // plain zero in the dim colour, minus infinity included.
    const Row rows[] = {
        { 0.95f, "+0.95", Palette::chalkDim },
        { -0.30f, "-0.30", Palette::chalkRed },
        { 1.0f, "+1.00", Palette::chalkDim },
        { -1.0f, "-1.00", Palette::chalkRed },
        { 0.0f, "+0.00", Palette::chalkDim },
        { -0.004f, "-0.00", Palette::chalkRed },
        { 0.004f, "+0.00", Palette::chalkDim },
        { 0.006f, "+0.01", Palette::chalkDim },
        { std::numeric_limits<float>::quiet_NaN(), "+0.00", Palette::chalkDim },
        { std::numeric_limits<float>::infinity(), "+0.00", Palette::chalkDim },
        { -std::numeric_limits<float>::infinity(), "+0.00", Palette::chalkDim },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (TopBarTestAccess::correlationReadout (row.c), row.text);
        EXPECT_EQ (TopBarTestAccess::correlationColour (row.c), row.colour);
    }
}

TEST_F (TopBarTest, CorrelationRepaintsOnlyItsAreaAndOnlyWhenTheTextChanges)
{
    // The first tick puts a known text on the read-out before the recorder is installed, so its
    // repaint is not counted.
    processor->correlation = 0.95f;
    bar->timerCallback();
    EXPECT_EQ (access().correlationText(), "+0.95");

    auto& recorder = *new RepaintRecorder();
    bar->setCachedComponentImage (&recorder);   // the bar owns it from here
    recorder.clear();
    processor->correlation = 0.951f;   // the same two decimals
    bar->timerCallback();
    EXPECT_EQ (recorder.count(), 0);

    processor->correlation = -0.3f;
    bar->timerCallback();
    EXPECT_EQ (access().correlationText(), "-0.30");
    ASSERT_EQ (recorder.count(), 1);
    const auto area = recorder.areas[0];
    // The requested area reaches the recorder already cut to the bar, so the expected one is cut
    // in the same way.
    EXPECT_EQ (area, access().correlationArea ("-0.30").getIntersection (bar->getLocalBounds()));
    // This comes to 1392 on a bar 1400 wide. Together with the width limit below it shows that
    // just the strip at the right end is redrawn.
    EXPECT_EQ (area.getRight(), 1400 - 12 + 4);
    EXPECT_LT (area.getWidth(), 120);
    bar->setCachedComponentImage (nullptr);
}

//==============================================================================
TEST_F (TopBarTest, PresetMenuIdsAndTicks)
{
    const int n = numFactory();

    // Without user presets: no user section and no delete sub-menu; the factory preset in use is ticked.
    processor->currentPresetIndex = 2;
    auto entries = entriesOf (openPresetMenu().menu);
    // The timetable entry, n factory presets and the save entry. Factory ids start at 1, not 0,
    // because 0 is what a dismissed menu answers; preset i therefore has id i + 1.
    ASSERT_EQ ((int) entries.size(), n + 2);
    EXPECT_EQ (entries[0].id, 2100);
    EXPECT_EQ (entries[0].text, "Timetable view...");
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ (entries[(size_t) i + 1].id, i + 1);
        EXPECT_EQ (entries[(size_t) i + 1].text, factoryName (i));
        EXPECT_EQ (entries[(size_t) i + 1].ticked, i == 2);
    }
    EXPECT_EQ (entries.back().id, 2000);
    EXPECT_EQ (entries.back().text, "Save preset...");

    // With user presets: a user section, the one in use ticked, and the delete sub-menu.
    ASSERT_TRUE (processor->saveUserPreset ("Bright"));
    ASSERT_TRUE (processor->saveUserPreset ("Warm"));
    // A copy that owns its sub-menus, so the pointer fetched from it further down stays valid
    // whatever happens to shown.
    const auto menu = openPresetMenu().menu;
    entries = entriesOf (menu);
    // Two user presets and the delete sub-menu come on top of the n + 2 entries from before.
    // Saving made "Warm" the preset in use, so it carries the tick and no factory preset does.
    ASSERT_EQ ((int) entries.size(), n + 5);
    EXPECT_EQ (access().userPresetNames(), juce::StringArray ({ "Bright", "Warm" }));
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE (entries[(size_t) i + 1].ticked);
    EXPECT_EQ (entries[(size_t) n + 1].id, 1000);
    EXPECT_EQ (entries[(size_t) n + 1].text, "Bright");
    EXPECT_FALSE (entries[(size_t) n + 1].ticked);
    EXPECT_EQ (entries[(size_t) n + 2].id, 1001);
    EXPECT_TRUE (entries[(size_t) n + 2].ticked);
    EXPECT_EQ (entries[(size_t) n + 3].id, 2000);
    EXPECT_TRUE (entries[(size_t) n + 4].isSubMenu);
    EXPECT_EQ (entries[(size_t) n + 4].text, "Delete user preset");
    const auto* sub = subMenuOf (menu, "Delete user preset");
    ASSERT_NE (sub, nullptr);
    const auto deletes = entriesOf (*sub);
    ASSERT_EQ (deletes.size(), 2u);
    EXPECT_EQ (deletes[0].id, 3000);
    EXPECT_EQ (deletes[0].text, "Bright");
    EXPECT_EQ (deletes[1].id, 3001);
    EXPECT_EQ (deletes[1].text, "Warm");
}

TEST_F (TopBarTest, PresetMenuResults)
{
    ASSERT_TRUE (processor->saveUserPreset ("Bright"));
    ASSERT_TRUE (processor->saveUserPreset ("Warm"));
    const int n = numFactory();

    struct Row
    {
        const char* what;
        int result;
        int beforeChange, timetable;
        int presetIndex;          // currentPresetIndex afterwards
        const char* userName;     // currentUserPresetName afterwards
        const char* savedName;    // the name offered for saving, or nullptr
        int presetFiles;          // user presets left
    };
    // Each row starts from factory preset 5, no user preset in use and two presets in the folder,
    // so a row expecting 5 and "" expects nothing to be loaded. With two user presets 1000 and
    // 1001 load and 3000 and 3001 delete; the next ids up must be ignored.
    const Row rows[] = {
        { "dismissed", 0, 0, 0, 5, "", nullptr, 2 },
        { "timetable", 2100, 0, 1, 5, "", nullptr, 2 },
        { "first factory preset", 1, 1, 0, 0, "", nullptr, 2 },
        { "last factory preset", n, 1, 0, n - 1, "", nullptr, 2 },
        { "past the factory presets", n + 1, 0, 0, 5, "", nullptr, 2 },
        { "user preset 1", 1001, 1, 0, -1, "Warm", nullptr, 2 },
        { "user index out of range", 1002, 0, 0, 5, "", nullptr, 2 },
        { "user range end", 1999, 0, 0, 5, "", nullptr, 2 },
        { "save", 2000, 0, 0, 5, "", "", 2 },
        { "delete user preset 0", 3000, 0, 0, 5, "", nullptr, 1 },
        { "delete index out of range", 3002, 0, 0, 5, "", nullptr, 2 },
        { "negative", -4, 0, 0, 5, "", nullptr, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Puts back what the delete row removed. It has to come before the assignments below,
        // because saving also changes which preset is in use.
        if (processor->getUserPresetNames().size() < 2)
        {
            ASSERT_TRUE (processor->saveUserPreset ("Bright"));
        }
        processor->currentPresetIndex = 5;
        processor->currentUserPresetName = {};
        beforeChangeCalls = timetableCalls = 0;
        savedNames.clear();

        answerPresetMenu (row.result);
        EXPECT_EQ (beforeChangeCalls, row.beforeChange);
        EXPECT_EQ (timetableCalls, row.timetable);
        EXPECT_EQ (processor->currentPresetIndex, row.presetIndex);
        EXPECT_EQ (processor->currentUserPresetName, row.userName);
        // Only the number of offers is compared. The save row has an empty name, which is an offer
        // with nothing to suggest, and so differs from nullptr, no offer at all.
        EXPECT_EQ (savedNames.size(), row.savedName != nullptr ? 1 : 0);
        EXPECT_EQ (processor->getUserPresetNames().size(), row.presetFiles);
    }

    // Save offers the user preset in use.
    processor->currentUserPresetName = "Warm";
    savedNames.clear();
    answerPresetMenu (2000);
    EXPECT_EQ (savedNames, juce::StringArray ({ "Warm" }));
}

TEST_F (TopBarTest, MenuLoadsAndDeletesTheNameItListed)
{
    ASSERT_TRUE (processor->saveUserPreset ("Bright"));
    ASSERT_TRUE (processor->saveUserPreset ("Warm"));

    // A preset appearing in the folder while the menu is open sorts in between; the menu's
    // second entry still means "Warm".
    const auto loadMenu = openPresetMenu().callback;
    ASSERT_TRUE (processor->saveUserPreset ("Crisp"));
    // Saving made "Crisp" the preset in use. Clearing the name makes sure that the "Warm" found
    // below comes from the menu's answer.
    processor->currentUserPresetName = {};
    loadMenu (1001);
    EXPECT_EQ (processor->currentUserPresetName, "Warm");

    // Listed as Bright, Crisp, Warm; "Apple" sorting first meanwhile does not shift the third.
    const auto deleteMenu = openPresetMenu().callback;
    ASSERT_TRUE (processor->saveUserPreset ("Apple"));
    processor->currentUserPresetName = "Warm"; // saving made Apple the preset in use
    // The folder now sorts as Apple, Bright, Crisp, Warm, so going by position the third would be
    // "Crisp". The menu listed "Warm" third, and that is the one that must go.
    deleteMenu (3002);
    EXPECT_EQ (processor->getUserPresetNames(), juce::StringArray ({ "Apple", "Bright", "Crisp" }));

    // Deleting the preset in use shows "Default" from the next refresh on.
    EXPECT_EQ (processor->currentUserPresetName, "");
    bar->timerCallback();
    EXPECT_EQ (access().presetButton().getButtonText(), "Default");
}

TEST_F (TopBarTest, MenusAnsweredAfterTheBarIsGoneDoNothing)
{
    makeUndoSteps (3);
    click (access().presetButton());
    press (access().undoButton(), centreOf (access().undoButton()));
    now += 400;
    access().undoButton().timerCallback();
    release (access().undoButton(), centreOf (access().undoButton()));
    access().abSwitch().mouseDown (mouseEventAt (access().abSwitch(), { 10.0f, 12.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (shown.size(), 3u);

    bar.reset();
    // Answer 1 would load the first factory preset, undo one step and copy A to B, in that order
    // of menus. The callbacks are still held in shown, so they have to notice that the bar has
    // gone before touching it.
    for (auto& menu : shown)
        menu.callback (1);

    EXPECT_EQ (processor->currentPresetIndex, -1);
    EXPECT_EQ (undoSteps(), 3);
    EXPECT_EQ (beforeChangeCalls, 0);
}

//==============================================================================
TEST_F (TopBarTest, WritesPicturesOfTheBarOnAAndOnB)
{
    // Lives only as long as this test body, while the bar belongs to the fixture and lives longer.
    // The bar therefore has to let go of it at the end of the test.
    kelvane::ui::KelvaneLookAndFeel lookAndFeel;
    bar->setLookAndFeel (&lookAndFeel);

    auto write = [&] (const char* name)
    {
        // Drawn at scale 2, so the picture is 2800 x 88 pixels and areas compared in it need the
        // bar's coordinates doubled.
        const auto image = bar->createComponentSnapshot (bar->getLocalBounds(), true, 2.0f);
        kelvane::test::writePng (image, name);
        return image;
    };

    // On A, a factory preset in use, something to undo, a healthy correlation.
    processor->loadFactoryPreset (1);
    processor->correlation = 0.87f;
    bar->timerCallback();
    ASSERT_TRUE (access().undoButton().isEnabled());
    ASSERT_FALSE (access().redoButton().isEnabled());
    const auto onA = write ("topbar.png");

    // On B, an edit undone so redo is lit, a correlation below zero.
    press (access().abSwitch(), { 40.0f, 12.0f });
    release (access().abSwitch(), { 40.0f, 12.0f });
    makeUndoSteps (1);
    click (access().undoButton());
    processor->correlation = -0.42f;
    // Lets the switch animation finish, so the picture shows it resting on B.
    for (int tick = 0; tick < 11; ++tick)
        bar->timerCallback();
    ASSERT_EQ (access().switchPosition(), 1.0f);
    ASSERT_TRUE (access().redoButton().isEnabled());
    const auto onB = write ("topbar-b-slot.png");

    // The two pictures differ at the switch and not at the title.
    auto differs = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (onA.getPixelAt (x, y) != onB.getPixelAt (x, y))
                    return true;
        return false;
    };
    // Multiplying the rectangle scales position and size together: (839, 10, 56, 24) becomes
    // (1678, 20, 112, 48). The area in the check below is already in picture pixels and covers the
    // leftmost 150 of the bar at full height.
    EXPECT_TRUE (differs (access().abSwitch().getBounds() * 2));
    EXPECT_FALSE (differs ({ 0, 0, 300, 88 }));
    bar->setLookAndFeel (nullptr);
}

// The wood is kept as an image between paints: a new scale or size must draw it anew.
TEST_F (TopBarTest, KeptWoodFollowsScaleAndSize)
{
    // A second bar on the same processor, used as the reference. In the first pass of the loop it
    // has not painted yet when it is first compared.
    TopBar fresh (*processor);
    fresh.stopTimer();
    auto snapshot = [] (TopBar& b, float scale) { return b.createComponentSnapshot (b.getLocalBounds(), true, scale); };

    for (int width : { 1400, 1000 })
    {
        SCOPED_TRACE (width);
        bar->setBounds (0, 0, width, 44);
        fresh.setBounds (0, 0, width, 44);
        // Leaves the bar holding wood drawn at scale 2. If that were reused, the snapshot at scale
        // 1 would differ from the reference; the second comparison does the same on the way back
        // from 1 to 2, and the next width does it for the size.
        snapshot (*bar, 2.0f);
        EXPECT_TRUE (kelvane::test::sameImages (snapshot (*bar, 1.0f), snapshot (fresh, 1.0f)));
        snapshot (fresh, 1.0f);
        EXPECT_TRUE (kelvane::test::sameImages (snapshot (*bar, 2.0f), snapshot (fresh, 2.0f)));
    }
}

//==============================================================================
// The editor is not scaled itself (its content is): a menu parented to it would open at scale 1.
class TopBarInEditorTest : public ::testing::Test
{
protected:
    // Points the home and configuration folders at a temporary one for whatever is looked up from
    // here on, the editor's creation included. The processor is a member and so is already
    // constructed. The variables belong to the whole process, not to this fixture.
    void SetUp() override
    {
        home = kelvane::test::makeUniqueTempFolder ("kelvane-topbar-home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override { home.deleteRecursively(); }

    juce::File home;
    QuorvinaQAudioProcessor processor;
};

TEST_F (TopBarInEditorTest, MenusOpenInsideTheScaledContent)
{
    // Set before createEditor(), so that the editor comes up at this scale instead of being
    // rescaled afterwards.
    processor.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor (
        dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    // Relies on the bar being the first child of the scaled content; the cast catches a change in
    // that order.
    auto* bar = dynamic_cast<TopBar*> (editor->getContentComponent().getChildComponent (0));
    ASSERT_NE (bar, nullptr);
    bar->stopTimer();
    const TopBarTestAccess access (*bar);

    std::vector<ShownMenu> shown;
    access.useMenuPresenter ([&] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> cb)
                             { shown.push_back ({ std::move (menu), options, std::move (cb) }); });

    access.presetButton().mouseDown (mouseEventAt (access.presetButton(), { 10.0f, 10.0f }));
    access.presetButton().mouseUp (mouseEventAt (access.presetButton(), { 10.0f, 10.0f }));
    access.abSwitch().mouseDown (mouseEventAt (access.abSwitch(), { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (shown.size(), 2u);
    for (const auto& menu : shown)
    {
        auto* parent = menu.options.getParentComponent();
        EXPECT_EQ (parent, &editor->getContentComponent());
        // The parent's scale is what a menu inside it inherits, so 1.25 here and 1.0 for the
        // editor below show that the content is the right parent and the editor would not be.
        EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (parent), 1.25f);
    }
    EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (editor.get()), 1.0f);

    // The test plays the host: JUCE expects the processor to be told before its editor is deleted.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    for (auto& menu : shown)
        menu.callback (1);   // the editor is gone: nothing happens
    EXPECT_EQ (processor.currentPresetIndex, -1);
}

// Opens the three menus for real, which needs a display (run under xvfb-run to see it): each
// opens inside the content at the window's scale of 1.25, in the chalk look-and-feel. Writes
// topbar-menu-*.png.
TEST_F (TopBarInEditorTest, MenusOpenScaledAndInChalkOnARealDisplay)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    processor.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor (
        dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& content = editor->getContentComponent();
    auto* bar = dynamic_cast<TopBar*> (content.getChildComponent (0));
    ASSERT_NE (bar, nullptr);
    bar->stopTimer();
    const TopBarTestAccess access (*bar);
    content.getChildComponent (6)->setVisible (false);   // the first-run lesson
    editor->setVisible (true);
    // This fixture has no clock of its own. The lambda below holds a reference to this local, so
    // the history row can move time on by itself.
    juce::uint32 now = 1000;
    access.useClock ([&] { return now; });

    // More steps than the history lists, so its menu is caught at full length. The newest comes
    // first, which puts the named step, k = 9, in third place after 11 and 10.
    for (int k = 0; k < 12; ++k)
    {
        processor.undoManager.beginNewTransaction (k == 9 ? "Invert gain" : "");
        testing_helpers::setParameter (processor, ParameterIds::bandParameterId (0, ParameterIds::gain), (float) k);
        processor.apvts.copyState();
    }
    bar->timerCallback();

    struct Row { const char* file; std::function<void()> open; };
    const Row rows[] = {
        { "topbar-menu-presets.png", [&] {
              access.presetButton().mouseDown (mouseEventAt (access.presetButton(), { 10.0f, 10.0f }));
              access.presetButton().mouseUp (mouseEventAt (access.presetButton(), { 10.0f, 10.0f })); } },
        { "topbar-menu-history.png", [&] {
              // The button stays down after its menu has opened; the matching release is sent
              // after the loop.
              access.undoButton().mouseDown (mouseEventAt (access.undoButton(), { 10.0f, 10.0f }));
              now += 400;
              access.undoButton().timerCallback(); } },
        { "topbar-menu-copy.png", [&] {
              access.abSwitch().mouseDown (mouseEventAt (access.abSwitch(), { 40.0f, 12.0f }, juce::ModifierKeys::rightButtonModifier)); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        row.open();
        juce::Component* menuWindow = nullptr;
        // JUCE gives its menu windows the name "menu" and, when the options name a parent, adds
        // them to it as children. A dismissed window can remain a child for a while, hence the
        // check for visibility.
        for (auto* c : content.getChildren())
            if (c->getName() == "menu" && c->isVisible())
                menuWindow = c;
        ASSERT_NE (menuWindow, nullptr);
        EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (menuWindow), 1.25f);
        EXPECT_NE (dynamic_cast<kelvane::ui::KelvaneLookAndFeel*> (&menuWindow->getLookAndFeel()), nullptr);

        kelvane::test::writePng (editor->createComponentSnapshot (editor->getLocalBounds()), row.file);
        // Closes this menu so that the next row finds its own window and not this one.
        juce::PopupMenu::dismissAllActiveMenus();
    }
    access.undoButton().mouseUp (mouseEventAt (access.undoButton(), { 10.0f, 10.0f }));
    // Comes before the unique_ptr deletes the editor at the end of the scope.
    processor.editorBeingDeleted (editor.get());
}
