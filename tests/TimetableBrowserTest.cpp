/*
 * Exercises the timetable that offers factory presets in a grid of five days by periods and user
 * presets in a column beside it. The first fixture drives a bare TimetableBrowser through its
 * mouse and key handlers. Its cells form one list, the grid row by row and then the user slots,
 * and after a change to the factory presets or userPresetNames layoutCells must run before cells
 * are read. The second fixture opens the real editor, where the top bar shows and hides the
 * timetable, and writes pictures of it.
 */
#include <gtest/gtest.h>

#include "PresetBrowserTestSupport.h"
#include "PresetTestSupport.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/TimetableBrowser.h"

using namespace preset_browser_test_support;
using kelvane::ui::TimetableBrowser;

namespace
{
// The timetable at the editor's design size, shown, over 19 factory presets and an empty
// preset folder in a temporary home.
class TimetableBrowserTest : public ::testing::Test
{
protected:
    // setBounds makes the first layout, with no user names yet. The browser is shown because the
    // tests judge a click or a key by whether it hides it.
    void SetUp() override
    {
        browser.setBounds (0, 0, 1400, 680);
        browser.setVisible (true);
    }

    // Fills only the browser's list, with no files behind the names, so it serves layout, hover
    // and painting but not loading.
    void setUserNames (int count)
    {
        browser.userPresetNames.clear();
        for (int i = 0; i < count; ++i)
            browser.userPresetNames.add ("User " + juce::String (i + 1).paddedLeft ('0', 2));
        browser.layoutCells();
    }

    // Saves real presets and reads the names back through the processor. A save also makes its
    // preset the current one, so tests that watch the current preset clear currentUserPresetName
    // afterwards.
    void saveUserPresets (int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (processor.saveUserPreset ("User " + juce::String (i + 1).paddedLeft ('0', 2)));
        browser.userPresetNames = processor.getUserPresetNames();
        browser.layoutCells();
    }

    const TimetableBrowser::Cell& cell (int i) const { return browser.getCells()[(size_t) i]; }
    // Counts the overflow cell too, since it is marked as a user cell.
    int userCellCount() const
    {
        int n = 0;
        for (const auto& c : browser.getCells())
            n += c.isUser ? 1 : 0;
        return n;
    }
    // Grid cells come first, five per period: with 4 periods the first user slot is cell 20.
    int firstUserCell() const { return browser.getRows() * 5; }

    void click (juce::Point<float> p) { browser.mouseDown (mouseEventAt (browser, p)); }
    void clickCell (int i) { click (cell (i).area.getCentre()); }

    // Declared first so that the temporary home stands before the processor is built and outlives
    // it.
    TemporaryHome home;
    QuorvinaQAudioProcessor processor;
    TimetableBrowser browser { processor };
};
} // namespace

// The grid, the after-school column and the user slots for the user-preset counts that matter:
// none (header only), one, a few, exactly ten, and beyond ten (an eleventh slot counts the rest).
TEST_F (TimetableBrowserTest, UserColumnLayoutByNumberOfPresets)
{
    // The grid ends at 18 + 1158 = 1176, the column starts 16 further on and ends at 1382, which
    // leaves a margin of 18 on both sides.
    EXPECT_EQ (browser.getGridArea(), juce::Rectangle<float> (18.0f, 94.0f, 1158.0f, 560.0f));
    EXPECT_EQ (browser.getAfterSchoolArea(), juce::Rectangle<float> (1192.0f, 94.0f, 190.0f, 560.0f));

    struct Row { int names; int listed; float slotHeight; juce::String overflow; };
    // Below the 30 high header 530 remain, and n slots share them with gaps of 4. Three slots get
    // (530 - 8) / 3 = 174 and ten get (530 - 36) / 10 = 49.4. Eleven names take ten slots and the
    // overflow, so eleven slots of (530 - 40) / 11.
    const Row rows[] = {
        { 0, 0, 530.0f, {} },
        { 1, 1, 530.0f, {} },
        { 3, 3, 174.0f, {} },
        { 10, 10, 49.4f, {} },
        { 11, 10, 490.0f / 11.0f, "+1 more..." },
        { 25, 10, 490.0f / 11.0f, "+15 more..." },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.names);
        setUserNames (row.names);
        ASSERT_EQ (firstUserCell(), 20);
        ASSERT_EQ (userCellCount(), row.listed + (row.overflow.isEmpty() ? 0 : 1));

        for (int j = 0; j < userCellCount(); ++j)
        {
            const auto& c = cell (firstUserCell() + j);
            EXPECT_TRUE (c.isUser);
            EXPECT_EQ (c.period, 0);
            EXPECT_EQ (c.index, j < row.listed ? j : TimetableBrowser::overflowIndex);
            EXPECT_FLOAT_EQ (c.area.getX(), 1192.0f);
            EXPECT_FLOAT_EQ (c.area.getWidth(), 190.0f);
            EXPECT_NEAR (c.area.getHeight(), row.slotHeight, 1.0e-3f);
            EXPECT_NEAR (c.area.getY(), 124.0f + (float) j * (row.slotHeight + 4.0f), 1.0e-3f);
        }
        if (row.overflow.isNotEmpty())
        {
            EXPECT_EQ (browser.overflowText(), row.overflow);
            EXPECT_NEAR (cell (firstUserCell() + 10).area.getBottom(), 654.0f, 1.0e-3f);   // the column is filled
        }
    }
}

// Periods per day follow the number of factory presets: at least four, one more for every five
// presets beyond twenty; preset k sits in period k / 5 + 1 on day k mod 5, the rest are empty.
TEST_F (TimetableBrowserTest, FactoryPeriodsByNumberOfPresets)
{
    ASSERT_EQ (processor.factoryPresets.size(), 19u);
    struct Row { int presets; int rows; float periodHeight; };
    // Periods share the same 530 with gaps of 8: four get (530 - 24) / 4 = 126.5 and five get (530
    // - 32) / 5 = 99.6. The loop below only adds presets, so the rows must stay in rising order.
    const Row rows[] = { { 19, 4, 126.5f }, { 20, 4, 126.5f }, { 21, 5, 99.6f }, { 25, 5, 99.6f }, { 26, 6, 490.0f / 6.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.presets);
        while ((int) processor.factoryPresets.size() < row.presets)
            processor.factoryPresets.push_back ({ "Extra " + juce::String (processor.factoryPresets.size()),
                                                 [] (juce::AudioProcessorValueTreeState&) {} });
        browser.layoutCells();
        ASSERT_EQ (browser.getRows(), row.rows);
        ASSERT_EQ (browser.getCells().size(), (size_t) (row.rows * 5));

        for (int i = 0; i < row.rows * 5; ++i)
        {
            const auto& c = cell (i);
            const int period = i / 5, day = i % 5;
            EXPECT_FALSE (c.isUser);
            EXPECT_EQ (c.period, period + 1);
            EXPECT_EQ (c.index, i < row.presets ? i : TimetableBrowser::emptyPeriodIndex) << "cell " << i;
            // Five days share 1158 with four gaps of 10: (1158 - 40) / 5 = 223.6, so the columns
            // are 233.6 apart.
            EXPECT_NEAR (c.area.getX(), 18.0f + (float) day * 233.6f, 1.0e-3f);
            EXPECT_NEAR (c.area.getWidth(), 223.6f, 1.0e-3f);
            EXPECT_NEAR (c.area.getY(), 124.0f + (float) period * (row.periodHeight + 8.0f), 1.0e-3f);
            EXPECT_NEAR (c.area.getHeight(), row.periodHeight, 1.0e-3f);
        }
    }
}

TEST_F (TimetableBrowserTest, NineteenPresetsLeaveFridayOfPeriodFourEmpty)
{
    struct Row { int cell; int index; int period; };
    // The 19 presets have indices 0 to 18. Cell 18 falls in period 18 / 5 + 1 = 4, and cell 19,
    // the fifth day of that period, is left with the empty index -1.
    const Row rows[] = { { 0, 0, 1 }, { 4, 4, 1 }, { 5, 5, 2 }, { 18, 18, 4 }, { 19, -1, 4 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.cell);
        EXPECT_EQ (cell (row.cell).index, row.index);
        EXPECT_EQ (cell (row.cell).period, row.period);
    }
}

// A size too small for the sheet still gives a layout without negative sizes, and no size none.
TEST_F (TimetableBrowserTest, DegenerateSizesGiveNoNegativeCells)
{
    setUserNames (12);
    for (auto size : { juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (0, 0, 100, 60), juce::Rectangle<int> (0, 0, 1400, 0) })
    {
        SCOPED_TRACE (size.toString());
        // With no cells left, a hover from the previous layout must be dropped, or it would point
        // past the end of the list.
        browser.hoveredCell = 3;
        browser.setBounds (size);
        // A rectangle is empty when either side is zero, so 1400 by 0 takes this branch as well.
        if (size.isEmpty())
        {
            EXPECT_TRUE (browser.getCells().empty());
            EXPECT_EQ (browser.hoveredCell, -1);
        }
        for (const auto& c : browser.getCells())
        {
            EXPECT_GE (c.area.getWidth(), 0.0f);
            EXPECT_GE (c.area.getHeight(), 0.0f);
        }
        // The point also lies within the 100 by 60 size, where the squeezed cells must not claim
        // it.
        EXPECT_EQ (browser.cellAt ({ 50.0f, 40.0f }), -1);
    }
}

// The corners of a cell belong to it up to, not including, its right and bottom edges.
TEST_F (TimetableBrowserTest, CellAtCornersAndEdges)
{
    // Eleven names give 20 grid cells and 11 user slots, so the last index is 30.
    setUserNames (11);
    for (int i : { 0, 6, 19, 20, 30 })   // a factory cell, one inside, the empty cross, a user slot, the overflow
    {
        SCOPED_TRACE (i);
        const auto a = cell (i).area;
        const float e = 0.01f;
        struct Row { const char* where; juce::Point<float> p; bool inside; };
        const Row rows[] = {
            { "top left", a.getTopLeft(), true },
            { "top right inside", { a.getRight() - e, a.getY() }, true },
            { "bottom left inside", { a.getX(), a.getBottom() - e }, true },
            { "bottom right inside", { a.getRight() - e, a.getBottom() - e }, true },
            { "right edge", { a.getRight(), a.getCentreY() }, false },
            { "bottom edge", { a.getCentreX(), a.getBottom() }, false },
            { "left of it", { a.getX() - e, a.getCentreY() }, false },
            { "above it", { a.getCentreX(), a.getY() - e }, false },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.where);
            const int found = browser.cellAt (row.p);
            if (row.inside)
            {
                EXPECT_EQ (found, i);
            }
            else
                EXPECT_NE (found, i);
        }
    }
    EXPECT_EQ (browser.cellAt ({ 700.0f, 40.0f }), -1);   // the title
    EXPECT_EQ (browser.cellAt ({ 5.0f, 5.0f }), -1);       // beside the sheet
}

// A click on a preset cell runs onBeforeLoad before the load and onLoaded after it, makes that
// preset current (ringed, and no other cell), records one undo step named after the preset with
// one gesture per parameter, and keeps the timetable open.
TEST_F (TimetableBrowserTest, ClickOnAPresetCellLoadsItAsOneUndoStep)
{
    saveUserPresets (3);
    // The last save left User 03 current. Clearing both fields starts the first row with no preset
    // in use.
    processor.currentUserPresetName = {};
    processor.currentPresetIndex = -1;

    struct Row { const char* what; int cell; juce::String presetName; };
    // User slots start at 20, so cell 21 is the second user preset. No row may repeat the preset
    // of the row before it, or the before call would already see the expected one as current.
    const Row rows[] = {
        { "factory preset 7", 7, processor.factoryPresets[7].name },
        { "factory preset 0", 0, processor.factoryPresets[0].name },
        { "user preset 2", 21, "User 02" },
        { "factory preset 18", 18, processor.factoryPresets[18].name },
        { "user preset 1", 20, "User 01" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        preset_test_support::setEveryParameterAwayFromDefault (processor, row.cell);
        // Taken after the parameters were moved, so undo must bring back these values and not
        // those of the preset loaded in the previous row.
        const auto before = preset_test_support::parameterSnapshot (processor);

        juce::StringArray calls;
        // Reads the processor when called, so the recorded text shows which preset was current at
        // the moment of each callback. A user preset's name takes precedence over the factory
        // index.
        auto current = [this]
        {
            return processor.currentUserPresetName.isNotEmpty() ? processor.currentUserPresetName
                                                                : juce::String (processor.currentPresetIndex);
        };
        browser.onBeforeLoad = [&] { calls.add ("before " + current()); };
        browser.onLoaded = [&] { calls.add ("loaded " + current()); };
        // Built after the parameters were moved, so only the click's gestures are counted.
        preset_test_support::GestureRecorder gestures (processor);

        clickCell (row.cell);

        const auto& c = cell (row.cell);
        const auto expectedCurrent = c.isUser ? row.presetName : juce::String (c.index);
        ASSERT_EQ (calls.size(), 2);
        EXPECT_TRUE (calls[0].startsWith ("before "));
        EXPECT_NE (calls[0], "before " + expectedCurrent);
        EXPECT_EQ (calls[1], "loaded " + expectedCurrent);
        EXPECT_TRUE (browser.isVisible());

        for (int i = 0; i < (int) browser.getCells().size(); ++i)
            EXPECT_EQ (browser.isCurrentPreset (cell (i)), i == row.cell) << "cell " << i;

        for (size_t p = 0; p < gestures.begins.size(); ++p)
        {
            EXPECT_EQ (gestures.begins[p], 1);
            EXPECT_EQ (gestures.ends[p], 1);
        }
        EXPECT_EQ (gestures.changesOutsideGesture, 0);

        // copyState flushes the parameter values into the tree, which is where the undo manager
        // records them, so the step is complete before it is examined.
        processor.apvts.copyState();
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Preset: " + row.presetName);
        // A single undo has to restore the whole snapshot, so a load split into several steps
        // fails here.
        ASSERT_TRUE (processor.undoManager.undo());
        processor.apvts.copyState();
        EXPECT_EQ (preset_test_support::parameterSnapshot (processor), before);
    }
}

// Cells without a preset, and the cell counting the further user presets, react to nothing.
TEST_F (TimetableBrowserTest, EmptyAndOverflowCellsDoNothing)
{
    saveUserPresets (12);
    ASSERT_EQ (cell (19).index, TimetableBrowser::emptyPeriodIndex);
    ASSERT_EQ (cell (30).index, TimetableBrowser::overflowIndex);
    // The flush comes before the clearing: changes still waiting would otherwise reach the undo
    // history later and look like the work of a click.
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();
    const auto before = preset_test_support::parameterSnapshot (processor);

    int calls = 0;
    browser.onBeforeLoad = [&] { ++calls; };
    browser.onLoaded = [&] { ++calls; };
    for (int i : { 19, 30 })
    {
        SCOPED_TRACE (i);
        clickCell (i);
        EXPECT_EQ (calls, 0);
        EXPECT_TRUE (browser.isVisible());
    }
    // Flushes again, so a parameter changed by a click would have become an undo step by now.
    processor.apvts.copyState();
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (preset_test_support::parameterSnapshot (processor), before);
}

// A user preset file that went away after the list was read: the load fails, the parameters
// stay, and the top bar is still told to refresh.
TEST_F (TimetableBrowserTest, VanishedUserPresetStillReportsTheAttempt)
{
    saveUserPresets (2);
    // Emptied because the save had set it; a name found here at the end could then only come from
    // the failed load.
    processor.currentUserPresetName = {};
    ASSERT_TRUE (home.presetFolder().getChildFile ("User 02.eqpreset").deleteFile());
    const auto before = preset_test_support::parameterSnapshot (processor);

    juce::StringArray calls;
    browser.onBeforeLoad = [&] { calls.add ("before"); };
    browser.onLoaded = [&] { calls.add ("loaded"); };
    clickCell (21);
    EXPECT_EQ (calls, juce::StringArray ("before", "loaded"));
    EXPECT_TRUE (processor.currentUserPresetName.isEmpty());
    EXPECT_EQ (preset_test_support::parameterSnapshot (processor), before);
    EXPECT_TRUE (browser.isVisible());
}

// A click beside every cell closes the timetable: on the title, the subtitle, a day header, the
// after-school header, the gaps between cells and the empty sheet around them.
TEST_F (TimetableBrowserTest, ClickBesideTheCellsCloses)
{
    setUserNames (3);
    const auto grid = browser.getGridArea();
    const auto& a0 = cell (0).area;
    const auto& a5 = cell (5).area;
    struct Row { const char* where; juce::Point<float> p; };
    // The gap points sit in the middle: 5 into the 10 between days, 4 into the 8 between periods
    // and 8 into the 16 before the user column. The last point lies exactly on a right edge, which
    // no longer belongs to the cell.
    const Row rows[] = {
        { "title", { 700.0f, 45.0f } },
        { "subtitle", { 700.0f, 76.0f } },
        { "MON header", { a0.getCentreX(), grid.getY() + 12.0f } },
        { "AFTER SCHOOL header", { 1287.0f, 106.0f } },
        { "gap between days", { a0.getRight() + 5.0f, a0.getCentreY() } },
        { "gap between periods", { a0.getCentreX(), a0.getBottom() + 4.0f } },
        { "gap between grid and column", { grid.getRight() + 8.0f, 300.0f } },
        { "outside the sheet", { 8.0f, 400.0f } },
        { "just right of a cell", { a5.getRight(), a5.getY() } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.where);
        browser.setVisible (true);
        int calls = 0;
        browser.onBeforeLoad = [&] { ++calls; };
        browser.onLoaded = [&] { ++calls; };
        click (row.p);
        EXPECT_FALSE (browser.isVisible());
        EXPECT_EQ (calls, 0);
    }
}

TEST_F (TimetableBrowserTest, EscapeClosesAndOtherKeysPassOn)
{
    struct Row { const char* what; juce::KeyPress key; bool used; };
    const Row rows[] = {
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), false },
        { "letter", juce::KeyPress ('a', 0, 'a'), false },
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey), false },
        { "undo", juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        browser.setVisible (true);
        // Returning false lets the key travel on to the parent component, so a shortcut such as
        // undo is not swallowed while the timetable is open.
        EXPECT_EQ (browser.keyPressed (row.key), row.used);
        EXPECT_EQ (browser.isVisible(), ! row.used);
    }
}

TEST_F (TimetableBrowserTest, HoverFollowsThePointerAndClearsOnExit)
{
    setUserNames (11);
    struct Row { const char* where; juce::Point<float> p; int hovered; };
    // Hover goes by position alone, so the empty period and the overflow cell take it even though
    // a click there does nothing.
    const Row rows[] = {
        { "cell 3", cell (3).area.getCentre(), 3 },
        { "cell 3 again", cell (3).area.getTopLeft(), 3 },
        { "gap", cell (3).area.getBottomLeft().translated (0.0f, 2.0f), -1 },
        { "empty period", cell (19).area.getCentre(), 19 },
        { "overflow cell", cell (30).area.getCentre(), 30 },
        { "user cell", cell (20).area.getCentre(), 20 },
        { "title", { 700.0f, 40.0f }, -1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.where);
        browser.mouseMove (mouseEventAt (browser, row.p));
        EXPECT_EQ (browser.hoveredCell, row.hovered);
    }
    // The last row left no hover, so a cell is hovered first to give mouseExit something to clear.
    browser.mouseMove (mouseEventAt (browser, cell (7).area.getCentre()));
    browser.mouseExit (mouseEventAt (browser, { 1500.0f, 700.0f }));
    EXPECT_EQ (browser.hoveredCell, -1);
}

// Drawing reads state only: the same timetable paints the same pixels, and painting lays out
// nothing anew.
TEST_F (TimetableBrowserTest, PaintingIsRepeatableAndKeepsTheLayout)
{
    setUserNames (11);
    processor.currentPresetIndex = 2;
    browser.hoveredCell = 8;
    const auto first = browser.createComponentSnapshot (browser.getLocalBounds());
    const auto second = browser.createComponentSnapshot (browser.getLocalBounds());
    EXPECT_TRUE (kelvane::test::sameImages (first, second));

    browser.userPresetNames.clear();   // the layout would lose its user cells if painting rebuilt it
    browser.createComponentSnapshot (browser.getLocalBounds());
    EXPECT_EQ (browser.getCells().size(), 31u);
}

// What a hover repaint draws (only the cell's own rectangle) matches the full picture there, up
// to the rounding of anti-aliased chalk that crosses the repaint's edge.
TEST_F (TimetableBrowserTest, ACellRepaintMatchesTheFullPicture)
{
    setUserNames (4);
    processor.currentPresetIndex = 6;
    browser.hoveredCell = 6;
    const auto full = browser.createComponentSnapshot (browser.getLocalBounds());
    // Cell 6 is both current and hovered, 12 is a plain factory cell and 22 is the third user
    // slot.
    for (int i : { 6, 12, 22 })
    {
        SCOPED_TRACE (i);
        // Cell edges can be fractional (cell 6 starts at x = 251.6), so the area is widened to
        // whole pixels and the two pictures can be compared one to one.
        const auto area = cell (i).area.getSmallestIntegerContainer();
        const auto part = browser.createComponentSnapshot (area);
        int worst = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto a = part.getPixelAt (x, y), b = full.getPixelAt (area.getX() + x, area.getY() + y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
            }
        EXPECT_LE (worst, 6);   // a missing stroke differs by tens
    }
}

//==============================================================================
// The timetable as the editor opens it from the top bar, written out for a person to look at.
class TimetableInEditorTest : public ::testing::Test
{
protected:
    // Hands ownership to the caller, who ends it through closeEditor.
    std::unique_ptr<QuorvinaQAudioProcessorEditor> openEditor()
    {
        std::unique_ptr<QuorvinaQAudioProcessorEditor> editor (
            dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor.createEditor()));
        return editor;
    }
    // Tells the processor before the editor is deleted, while the pointer is still valid, and
    // leaves the caller's pointer empty.
    void closeEditor (std::unique_ptr<QuorvinaQAudioProcessorEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    // Finds the timetable by its place among the content's children, so a change in the order in
    // which the editor adds them can break this lookup: the cast then yields null.
    static TimetableBrowser& timetableOf (QuorvinaQAudioProcessorEditor& editor)
    {
        return *dynamic_cast<TimetableBrowser*> (editor.getContentComponent().getChildComponent (5));
    }
    // The same lookup by position: the top bar must be the first child.
    static kelvane::ui::TopBar& topBarOf (QuorvinaQAudioProcessorEditor& editor)
    {
        return *dynamic_cast<kelvane::ui::TopBar*> (editor.getContentComponent().getChildComponent (0));
    }

    TemporaryHome home;
    QuorvinaQAudioProcessor processor;
};

TEST_F (TimetableInEditorTest, OpensWithFreshNamesAndLayoutAndToggles)
{
    auto editor = openEditor();
    auto& timetable = timetableOf (*editor);
    // The callback toggles: this call opens the timetable and the next one closes it.
    topBarOf (*editor).onShowTimetable();
    ASSERT_TRUE (timetable.isVisible());
    EXPECT_EQ (timetable.getCells().size(), 20u);   // no user presets yet
    topBarOf (*editor).onShowTimetable();
    EXPECT_FALSE (timetable.isVisible());

    ASSERT_TRUE (processor.saveUserPreset ("Mine"));
    // A hover left from before must not survive the reopening.
    timetable.hoveredCell = 4;
    topBarOf (*editor).onShowTimetable();
    ASSERT_TRUE (timetable.isVisible());
    EXPECT_EQ (timetable.userPresetNames, juce::StringArray ("Mine"));
    EXPECT_EQ (timetable.getCells().size(), 21u);   // laid out again with the new name
    EXPECT_EQ (timetable.hoveredCell, -1);
    // Cell 20 is the first user slot, and saving Mine made it the current preset.
    EXPECT_TRUE (timetable.isCurrentPreset (timetable.getCells()[20]));
    closeEditor (editor);
}

TEST_F (TimetableInEditorTest, WritesPicturesOfTheTimetable)
{
    {
        processor.loadFactoryPreset (2);
        auto editor = openEditor();
        auto& timetable = timetableOf (*editor);
        topBarOf (*editor).onShowTimetable();
        // Set after opening, since opening clears the hover.
        timetable.setHoveredCell (8);
        writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "timetable-factory.png");
        closeEditor (editor);
    }
    {
        for (const char* name : { "Warm Vox", "Kick Thump", "Bass Tight", "Air Lift", "Snare Crack", "De-harsh",
                                  "Podcast", "Guitar Bite", "Pad Wide", "Mix Glue", "Zz last one" })
            ASSERT_TRUE (processor.saveUserPreset (name));
        // Moves the current mark from the preset saved last to Kick Thump. The eleven names fill
        // ten slots and the overflow.
        ASSERT_TRUE (processor.loadUserPreset ("Kick Thump"));
        auto editor = openEditor();
        auto& timetable = timetableOf (*editor);
        topBarOf (*editor).onShowTimetable();
        ASSERT_EQ (timetable.getCells().back().index, TimetableBrowser::overflowIndex);
        timetable.setHoveredCell (22);
        writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "timetable-user-11.png");
        closeEditor (editor);
    }
    {
        // A long name in a flat after-school slot, ringed as the preset in use.
        const juce::String longName ("Warm Vocal Presence with Air and Glue");
        // The eleven presets of the block above are still saved, so this is the twelfth.
        ASSERT_TRUE (processor.saveUserPreset (longName));
        auto editor = openEditor();
        auto& timetable = timetableOf (*editor);
        topBarOf (*editor).onShowTimetable();
        const auto listed = timetable.userPresetNames.indexOf (longName);
        ASSERT_GE (listed, 0);
        // Holds only while the name is among the first ten listed, since cell 30 counts the rest.
        EXPECT_TRUE (timetable.isCurrentPreset (timetable.getCells()[20 + (size_t) listed]));
        writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "timetable-long-name.png");
        closeEditor (editor);
    }
}
