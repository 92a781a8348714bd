// The board's band and board menus, built without a window: their items per band and board state,
// what each picked id does with its undo name, and the five recipes.

#include "BoardTestSupport.h"

#include <cmath>

namespace
{
using kelvane::test::BoardTest;
using kelvane::test::writePng;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
namespace Ids = ParameterIds;

// A menu flattened to one line per top-level item: "id:text" ("*" after a ticked item),
// "[Sub]" for a sub-menu, "--" for a separator and "#text" for a section header.
juce::StringArray outline (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    // The false keeps the iterator out of sub-menus, so a sub-menu gives one "[Sub]" line here. To
    // check its contents, pass it to this function on its own.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        // Separators, headers and sub-menus are tested first because the last branch would print
        // them as if they were items that can be picked. An ordinary ticked item such as id 102
        // becomes "102:Bell*".
        if (item.isSeparator)
            lines.add ("--");
        else if (item.isSectionHeader)
            lines.add ("#" + item.text);
        else if (item.subMenu != nullptr)
            lines.add ("[" + item.text + "]");
        else
            lines.add (juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "*" : ""));
    }
    return lines;
}

// Finds a sub-menu by its text at the top level, or returns null if there is none. The pointer
// still belongs to the menu passed in, so that menu must outlive each use of it.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

// The ids of the ticked items of a sub-menu.
juce::Array<int> tickedIds (const juce::PopupMenu* menu)
{
    // A null menu gives an empty list, so a missing sub-menu shows up as a failed comparison with
    // the expected id and not as a crash.
    juce::Array<int> ids;
    if (menu != nullptr)
        for (juce::PopupMenu::MenuItemIterator it (*menu, false); it.next();)
            if (it.getItem().isTicked)
                ids.add (it.getItem().itemID);
    return ids;
}
} // namespace

// The tests pass item ids straight to the result handlers, or to the callbacks a menu would call,
// so no menu is ever opened. Parameter values, recorded gestures and the undo history then show
// what a pick did.
class BoardMenusTest : public BoardTest
{
protected:
    // A new processor starts with a few bands on; these tests place their own.
    void SetUp() override
    {
        BoardTest::SetUp();
        // With all bands off the first free band is 0, which the duplicate, recipe and add tests
        // count on when they name the band they expect.
        switchEveryBandOff();
    }

    void TearDown() override
    {
        // One test destroys the board itself, so the ticks run only if it is still there. They
        // come before the gesture check, so a gesture that a tick opens and leaves open is caught
        // as well.
        if (board != nullptr)
            tick (12);
        EXPECT_EQ (gestures->openGestures(), 0);
        BoardTest::TearDown();
    }


    void fillEveryBand()
    {
        // Every band is on afterwards, spread 50 Hz apart with no gain: band 0 at 100 Hz, band 5
        // at 350 Hz, band 23 at 1250 Hz. No free band is left for an add, a duplicate or a recipe.
        for (int b = 0; b < EqDisplay::numBands; ++b)
            setBand (b, FilterType::bell, 100.0f + 50.0f * (float) b, 0.0f);
    }

    // An ordinary later edit: its undo step must carry no name left over from before.
    void expectNextEditUnnamed (const juce::String& leftOverName)
    {
        auto* gain = processor->apvts.getParameter (bandId (23, Ids::gain));
        gain->beginChangeGesture();
        // setValueNotifyingHost takes the normalised 0 to 1 value, so the 5 dB is converted first.
        // The gesture around it makes the change look like an edit made with a control.
        gain->setValueNotifyingHost (gain->convertTo0to1 (5.0f));
        gain->endChangeGesture();
        EXPECT_NE (lastUndoName(), leftOverName);
    }
};

//==============================================================================
TEST_F (BoardMenusTest, BandMenuItemsPerType)
{
    // The expected items are whole outlines, so an item that is added, lost or moved fails the
    // row. The header counts bands from one: band index 2 reads "Band 3".
    struct Row { int type; bool dynOn; juce::StringArray items; const char* what; };
    const juce::StringArray cutItems { "#Band 3", "[Type]", "[Channel]", "[Slope]", "--", "310:Duplicate band", "--",
                                       "320:Write memo...", "--", "301:Delete band" };
    const juce::StringArray plainItems { "#Band 3", "[Type]", "[Channel]", "--", "310:Duplicate band", "--",
                                         "320:Write memo...", "--", "301:Delete band" };
    const juce::StringArray gainItems { "#Band 3", "[Type]", "[Channel]", "--", "310:Duplicate band", "311:Invert gain",
                                        "312:Reset gain", "300:Dynamic EQ", "--", "320:Write memo...", "--", "301:Delete band" };
    juce::StringArray gainItemsDynamic = gainItems;
    // Index 7 is the Dynamic EQ line, counting the header as 0 and the separator as 3. An item
    // added above it in gainItems moves this index too.
    gainItemsDynamic.set (7, "300:Dynamic EQ*");
    const Row rows[] = {
        { FilterType::lowCut, false, cutItems, "Low Cut" },
        { FilterType::highCut, false, cutItems, "High Cut" },
        { FilterType::notch, false, plainItems, "Notch" },
        { FilterType::bandPass, false, plainItems, "Band Pass" },
        { FilterType::bell, false, gainItems, "Bell" },
        { FilterType::lowShelf, true, gainItemsDynamic, "Low Shelf with dynamics" },
        { FilterType::highShelf, false, gainItems, "High Shelf" },
        { FilterType::tilt, false, gainItems, "Tilt" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The last two arguments are the slope and the channel. Each sub-menu's ids are a base
        // plus the parameter's value, so slope 3 must tick 403, channel 4 must tick 204, and a
        // bell must tick 102.
        setBand (2, row.type, 1000.0f, 2.0f, 1.0f, 3, 4);
        // Written on every row, because the low shelf row switches dynamics on and the rows after
        // it expect them off.
        setParameter (bandId (2, Ids::dynOn), row.dynOn ? 1.0f : 0.0f);
        const auto menu = probe->buildBandMenu (2);
        EXPECT_EQ (outline (menu).joinIntoString ("|"), row.items.joinIntoString ("|"));
        EXPECT_EQ (tickedIds (subMenu (menu, "Type")), juce::Array<int> { 100 + row.type });
        EXPECT_EQ (tickedIds (subMenu (menu, "Channel")), juce::Array<int> { 204 });
        // Only the cut filters have a Slope sub-menu. That the other types lack it is already
        // checked by the outline above.
        if (subMenu (menu, "Slope") != nullptr)
        {
            EXPECT_EQ (tickedIds (subMenu (menu, "Slope")), juce::Array<int> { 403 });
        }
    }

    // The sub-menus' items and ids.
    const auto menu = probe->buildBandMenu (2);
    // The ticks on Tilt and Side come from the loop's last row, which left the band as type 7 on
    // channel 4.
    EXPECT_EQ (outline (*subMenu (menu, "Type")).joinIntoString ("|"),
               "100:Low Cut|101:Low Shelf|102:Bell|103:Notch|104:Band Pass|105:High Shelf|106:High Cut|107:Tilt*");
    EXPECT_EQ (outline (*subMenu (menu, "Channel")).joinIntoString ("|"), "200:Stereo|201:Left|202:Right|203:Mid|204:Side*");
    // The band becomes a cut filter again because a tilt has no Slope sub-menu to look at. Slope 6
    // is the last choice, so 406 carries the tick.
    setBand (2, FilterType::lowCut, 1000.0f, 0.0f, 1.0f, 6);
    // The menu built here is a temporary that lives until the end of the statement. The sub-menu
    // pointer into it must be used up within this one expression.
    EXPECT_EQ (outline (*subMenu (probe->buildBandMenu (2), "Slope")).joinIntoString ("|"),
               "400:12 dB/oct|401:24 dB/oct|402:36 dB/oct|403:48 dB/oct|404:72 dB/oct|405:96 dB/oct|406:Brickwall*");
}

TEST_F (BoardMenusTest, BoardMenuItemsAndTicks)
{
    // A juce::String made from a plain char literal expects ASCII, so the two-byte sign has to go
    // through fromUTF8.
    const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");
    // Analyzer value 2 is Post, so id 12 is ticked below. The other ticks show the state a new
    // board starts in: 24 dB range, stereo analyzer channel and reactions on.
    setParameter (Ids::analyzer, 2.0f);
    EXPECT_EQ (outline (probe->buildCanvasMenu()).joinIntoString ("|"),
               "1:Add band here|[Recipes]|--|[Analyzer]|20:Freeze analyzer|21:Peak hold|23:Note snap + piano ruler"
               "|24:Resonance hunter|25:Tibbenk reactions*|[Display range]|[Analyzer channel]");
    // Kept in a variable because the sub-menu pointers taken from it below point into it.
    const auto menu = probe->buildCanvasMenu();
    EXPECT_EQ (outline (*subMenu (menu, "Recipes")).joinIntoString ("|"), "60:Rumble cut|61:De-mud|62:De-harsh|63:De-esser|64:Air");
    EXPECT_EQ (outline (*subMenu (menu, "Display range")).joinIntoString ("|"),
               "30:" + plusMinus + "6 dB|31:" + plusMinus + "12 dB|32:" + plusMinus + "24 dB*");
    EXPECT_EQ (outline (*subMenu (menu, "Analyzer")).joinIntoString ("|"), "10:Off|11:Pre|12:Post*|13:Pre+Post");
    EXPECT_EQ (outline (*subMenu (menu, "Analyzer channel")).joinIntoString ("|"), "40:Stereo*|41:Mid|42:Side");

    // Each state is now moved away from its starting value, so a tick that does not follow its
    // state shows up. Reactions start on, which is why that one is switched off and loses its
    // tick.
    probe->setDisplayRange (12.0f);
    probe->analyzerFrozen = true;
    probe->setPeakHold (true);
    probe->noteSnapEnabled = true;
    probe->setResonanceHunter (true);
    probe->mascotReactionsEnabled = false;
    setParameter (Ids::analyzer, 3.0f);
    processor->analyzerChannel.store (2);
    const auto lit = probe->buildCanvasMenu();
    EXPECT_EQ (outline (lit).joinIntoString ("|"),
               "1:Add band here|[Recipes]|--|[Analyzer]|20:Freeze analyzer*|21:Peak hold*|23:Note snap + piano ruler*"
               "|24:Resonance hunter*|25:Tibbenk reactions|[Display range]|[Analyzer channel]");
    EXPECT_EQ (tickedIds (subMenu (lit, "Display range")), juce::Array<int> { 31 });
    EXPECT_EQ (tickedIds (subMenu (lit, "Analyzer")), juce::Array<int> { 13 });
    EXPECT_EQ (tickedIds (subMenu (lit, "Analyzer channel")), juce::Array<int> { 42 });
    // A built menu keeps the ticks it was built with, so the new range needs a fresh menu and
    // cannot be read from the one above.
    probe->setDisplayRange (6.0f);
    EXPECT_EQ (tickedIds (subMenu (probe->buildCanvasMenu(), "Display range")), juce::Array<int> { 30 });
}

//==============================================================================
TEST_F (BoardMenusTest, BandMenuResultsSetOneParameterEachInItsOwnGesture)
{
    struct Row { int id; const char* suffix; float expected; };
    // The expected value is the id less its sub-menu's base: 107 gives type 7, 203 gives channel
    // 3, 405 gives slope 5. Id 300 has no base; it toggles dynamics from the 0 set in the loop.
    const Row rows[] = {
        { 103, Ids::type, 3.0f }, { 107, Ids::type, 7.0f }, { 203, Ids::channel, 3.0f }, { 405, Ids::slope, 5.0f },
        { 300, Ids::dynOn, 1.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        setBand (4, FilterType::bell, 1000.0f, 3.0f);
        setParameter (bandId (4, Ids::dynOn), 0.0f);
        // Reset after the band is set up, so that only gestures begun by the handler are counted.
        // The total of one then proves that no second parameter was touched.
        gestures->reset();
        probe->handleBandMenuResult (4, row.id);
        EXPECT_EQ (value (4, row.suffix), row.expected);
        EXPECT_EQ (gestures->begins (bandId (4, row.suffix)), 1);
        EXPECT_EQ (gestures->totalBegins(), 1);
        EXPECT_EQ (gestures->openGestures(), 0);
    }
    // A shape edit leaves the old curve as a ghost; a gain item that changes nothing does not.
    (void) paintBoard();
    probe->ghostTicks = 0;
    // The band is already a bell from the loop, so this pick leaves the type as it was. The ghost
    // is still expected: it follows the pick of a type, not a change of value.
    probe->handleBandMenuResult (4, 102);
    EXPECT_EQ (probe->ghostTicks, 45);
    setParameter (bandId (4, Ids::gain), 0.0f);
    probe->ghostTicks = 0;
    probe->handleBandMenuResult (4, 312);
    EXPECT_EQ (probe->ghostTicks, 0);

    // Dynamic EQ toggles off again, keeping the threshold.
    setParameter (bandId (4, Ids::dynThreshold), -20.0f);
    // Dynamics are still on from the loop's last row, so the two picks take the switch from 1 to 0
    // and back to 1.
    probe->handleBandMenuResult (4, 300);
    probe->handleBandMenuResult (4, 300);
    EXPECT_EQ (value (4, Ids::dynOn), 1.0f);
    EXPECT_NEAR (value (4, Ids::dynThreshold), -20.0f, 1e-3f);
}

TEST_F (BoardMenusTest, GainItemsAreNamedStepsOnlyWhenTheGainChanges)
{
    setBand (4, FilterType::bell, 1000.0f, 4.0f);
    startCleanHistory();
    probe->handleBandMenuResult (4, 311);
    EXPECT_NEAR (value (4, Ids::gain), -4.0f, 1e-4f);
    EXPECT_EQ (lastUndoName(), "Invert gain");
    probe->handleBandMenuResult (4, 312);
    EXPECT_NEAR (value (4, Ids::gain), 0.0f, 1e-4f);
    EXPECT_EQ (lastUndoName(), "Reset gain");
    processor->undoManager.undo();
    EXPECT_NEAR (value (4, Ids::gain), -4.0f, 1e-4f);
    // Redo brings the gain back to 0 dB, where inverting and resetting both change nothing. The
    // next block depends on starting there.
    processor->undoManager.redo();

    // At 0 dB neither changes anything, and neither leaves its name for the next edit.
    startCleanHistory();
    probe->handleBandMenuResult (4, 311);
    probe->handleBandMenuResult (4, 312);
    // Parameter changes reach the state tree, and with it the undo history, some time after they
    // are made. Without the flush an unwanted step could still be pending and canUndo would miss
    // it.
    flushToUndo();
    EXPECT_FALSE (processor->undoManager.canUndo());
    expectNextEditUnnamed ("Invert gain");
    expectNextEditUnnamed ("Reset gain");
}

TEST_F (BoardMenusTest, DuplicateCopiesTheShapeTwelvePercentHigherAsOneStep)
{
    setBand (3, FilterType::bell, 1000.0f, 4.0f, 2.0f, 0, 3);
    setParameter (bandId (3, Ids::dynOn), 1.0f);
    setParameter (bandId (3, Ids::dynRange), -9.0f);
    setParameter (bandId (3, Ids::satDrive), 0.3f);
    // The source is bypassed on purpose, so that the copy's bypass of 0 below shows that this one
    // setting is not carried over.
    setParameter (bandId (3, Ids::bypass), 1.0f);
    startCleanHistory();

    probe->handleBandMenuResult (3, 310);
    const int copy = 0;   // the first free band
    EXPECT_EQ (value (copy, Ids::on), 1.0f);
    // 1000 Hz times 1.12 is 1120 Hz.
    EXPECT_NEAR (value (copy, Ids::freq), 1120.0f, 0.5f);
    EXPECT_NEAR (value (copy, Ids::gain), 4.0f, 1e-4f);
    EXPECT_EQ ((int) value (copy, Ids::type), FilterType::bell);
    EXPECT_NEAR (value (copy, Ids::q), 2.0f, 1e-4f);
    EXPECT_EQ ((int) value (copy, Ids::channel), 3);
    EXPECT_EQ (value (copy, Ids::dynOn), 1.0f);
    EXPECT_NEAR (value (copy, Ids::dynRange), -9.0f, 1e-3f);
    EXPECT_NEAR (value (copy, Ids::satDrive), 0.3f, 1e-3f);
    EXPECT_EQ (value (copy, Ids::bypass), 0.0f);   // the copy plays
    EXPECT_EQ (probe->selectedBand, copy);
    EXPECT_FLOAT_EQ (probe->selectAnim[copy], -0.4f);
    EXPECT_EQ (lastUndoName(), "Duplicate band");
    processor->undoManager.undo();
    EXPECT_EQ (value (copy, Ids::on), 0.0f);
    // One undo took the whole copy away and nothing is left to undo, so all its parameters were
    // written in a single step.
    EXPECT_FALSE (processor->undoManager.canUndo());

    // After the undo band 0 is free again and receives this copy too. 38000 times 1.12 would be
    // 42560 Hz, so the result is held at the 40000 Hz limit.
    setBand (3, FilterType::bell, 38000.0f, 0.0f);
    probe->handleBandMenuResult (3, 310);
    EXPECT_NEAR (value (copy, Ids::freq), 40000.0f, 0.5f);
}

TEST_F (BoardMenusTest, DuplicateAndRecipesWithEveryBandInUseLeaveNoName)
{
    fillEveryBand();
    // Cleared only after the bands are filled, since the filling is itself a set of parameter
    // changes that would make canUndo true.
    startCleanHistory();
    probe->handleBandMenuResult (5, 310);
    probe->handleCanvasMenuResult ({ 100.0f, 100.0f }, 63);
    flushToUndo();
    EXPECT_FALSE (processor->undoManager.canUndo());
    expectNextEditUnnamed ("Duplicate band");
    expectNextEditUnnamed ("Add recipe: De-esser");
}

TEST_F (BoardMenusTest, DeleteFromTheMenuTakesTheMemoAndDeselectsOnlyItsOwnBand)
{
    setBand (1, FilterType::bell, 300.0f, 2.0f);
    setBand (2, FilterType::bell, 3000.0f, 2.0f);
    // The memo is a property of the state tree, with one key per band. The null undo manager keeps
    // this write out of the history.
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (2), "vocal", nullptr);
    probe->selectBand (1, false);
    startCleanHistory();

    probe->handleBandMenuResult (2, 301);
    EXPECT_EQ (value (2, Ids::on), 0.0f);
    EXPECT_TRUE (processor->apvts.state.getProperty (BoardTestAccess::memoKey (2)).toString().isEmpty());
    EXPECT_EQ (probe->selectedBand, 1);
    flushToUndo();
    processor->undoManager.undo();
    EXPECT_EQ (value (2, Ids::on), 1.0f);
    // The memo returns together with the band, so the delete has to remove it through the undo
    // manager and in the same step as the switch.
    EXPECT_EQ (processor->apvts.state.getProperty (BoardTestAccess::memoKey (2)).toString(), "vocal");

    probe->handleBandMenuResult (1, 301);
    EXPECT_EQ (value (1, Ids::on), 0.0f);
    // Here the deleted band is the selected one, so the selection is dropped; -1 stands for no
    // band.
    EXPECT_EQ (probe->selectedBand, -1);
}

TEST_F (BoardMenusTest, AResultForABandSwitchedOffMeanwhileDoesNothing)
{
    setBand (6, FilterType::bell, 1000.0f, 3.0f);
    const auto menu = probe->buildBandMenu (6);
    setParameter (bandId (6, Ids::on), 0.0f);   // automation, while the menu is open
    gestures->reset();
    // The handler has to look at the band's switch when the result arrives, not when the menu was
    // built. Type, channel, delete, dynamics, duplicate, gain and memo picks are all tried.
    for (int id : { 102, 201, 300, 301, 310, 311, 312, 320 })
        probe->handleBandMenuResult (6, id);
    EXPECT_EQ (gestures->totalBegins(), 0);
    // All bands are checked, not just band 6, because a duplicate would switch on a different one,
    // the first free band 0.
    for (int b = 0; b < EqDisplay::numBands; ++b)
        EXPECT_EQ (value (b, Ids::on), 0.0f);
    // Opening the memo editor begins no gesture, so the count above would not notice it.
    EXPECT_FALSE (probe->memoEditor.isVisible());
}

TEST_F (BoardMenusTest, AResultAfterTheBoardIsGoneDoesNothing)
{
    setBand (6, FilterType::bell, 1000.0f, 3.0f);
    // Both callbacks are made while the board lives and called after it is destroyed, as happens
    // when a plug-in window closes under an open menu. They must find out that the board is gone
    // before they touch it.
    auto bandCallback = probe->bandMenuCallback (6);
    auto canvasCallback = probe->canvasMenuCallback ({ 400.0f, 200.0f });
    // The probe reaches into the board, so it is released first. The processor and the gesture
    // recorder outlive both, which is what lets the test check them afterwards.
    probe.reset();
    board.reset();
    gestures->reset();
    // With a board present, these four picks would duplicate, delete, add a band and add a recipe,
    // so a count of zero gestures means that none of them got through.
    bandCallback (310);
    bandCallback (301);
    canvasCallback (1);
    canvasCallback (60);
    EXPECT_EQ (gestures->totalBegins(), 0);
    EXPECT_EQ (value (6, Ids::on), 1.0f);
    EXPECT_EQ (value (0, Ids::on), 0.0f);
}

TEST_F (BoardMenusTest, WriteMemoOpensTheEditorOverTheNode)
{
    setBand (8, FilterType::bell, 1000.0f, 0.0f);
    probe->handleBandMenuResult (8, 320);
    EXPECT_EQ (probe->selectedBand, 8);
    EXPECT_EQ (probe->memoBand, 8);
    EXPECT_TRUE (probe->memoEditor.isVisible());
    const auto node = board->nodePosition (8);
    // The editor is 160 wide and centred on the node, hence the 80. It is 22 high and starts 38
    // above the node, which leaves a gap of 16 between them.
    EXPECT_EQ (probe->memoEditor.getBounds(), juce::Rectangle<int> ((int) node.x - 80, (int) node.y - 38, 160, 22));

    // Near the top edge the editor goes below the node, and never past the right edge.
    probe->memoEditor.setVisible (false);
    // The highest frequency and +24 dB, the top of the starting display range, put the node in the
    // upper right corner, so both limits apply at once. The expected left edge is the 160 width
    // plus a margin of 4 from the right.
    setBand (8, FilterType::bell, 40000.0f, 24.0f);
    probe->handleBandMenuResult (8, 320);
    EXPECT_EQ (probe->memoEditor.getBounds(), juce::Rectangle<int> (boardWidth - 164, 16, 160, 22));
}

//==============================================================================
TEST_F (BoardMenusTest, EachRecipeAddsExactlyItsBandAsOneNamedStep)
{
    struct Row { int id; const char* name; int type; float freq; float gain; float q; int slope; bool dyn; float range; };
    // Slope 1 is the 24 dB/oct choice. The two dynamic recipes have no static gain: their cut
    // comes only from the negative range, which is checked for those rows alone.
    const Row rows[] = {
        { 60, "Rumble cut", FilterType::lowCut, 30.0f, 0.0f, 0.707f, 1, false, 0.0f },
        { 61, "De-mud", FilterType::bell, 250.0f, -2.5f, 1.0f, 0, false, 0.0f },
        { 62, "De-harsh", FilterType::bell, 3200.0f, 0.0f, 2.0f, 0, true, -6.0f },
        { 63, "De-esser", FilterType::bell, 7500.0f, 0.0f, 3.0f, 0, true, -8.0f },
        { 64, "Air", FilterType::highShelf, 12000.0f, 2.5f, 0.7f, 0, false, 0.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The history is cleared before each recipe, so after the loop it holds only the last one.
        startCleanHistory();
        // The band number is the row's index, found from its address. This works only while the
        // loop variable is a reference into the array; a copy would have an unrelated address.
        const int band = (int) (&row - rows);   // each recipe takes the next free band
        // The press position is far from where these bands belong. The frequency and gain checked
        // below come from the recipe and not from the pointer.
        probe->handleCanvasMenuResult ({ 10.0f, 10.0f }, row.id);

        EXPECT_EQ (value (band, Ids::on), 1.0f);
        EXPECT_EQ (value (band + 1, Ids::on), 0.0f);
        EXPECT_EQ ((int) value (band, Ids::type), row.type);
        EXPECT_NEAR (value (band, Ids::freq), row.freq, 0.5f);
        EXPECT_NEAR (value (band, Ids::gain), row.gain, 1e-4f);
        // The tolerance is wide enough for 0.707 to be stored as 0.71.
        EXPECT_NEAR (value (band, Ids::q), row.q, 0.006f);
        EXPECT_EQ ((int) value (band, Ids::slope), row.slope);
        EXPECT_EQ (value (band, Ids::dynOn), row.dyn ? 1.0f : 0.0f);
        if (row.dyn)
        {
            EXPECT_EQ (value (band, Ids::dynAuto), 1.0f);
            EXPECT_NEAR (value (band, Ids::dynRange), row.range, 1e-3f);
        }
        EXPECT_EQ (probe->selectedBand, band);
        EXPECT_EQ (lastUndoName(), juce::String ("Add recipe: ") + row.name);
        EXPECT_EQ (gestures->openGestures(), 0);
    }

    tick();
    writePng (paintBoard(), "board-recipes.png");

    // Only Air is left in the history, so the undo removes band 4 and leaves the De-esser on band
    // 3 alone.
    processor->undoManager.undo();
    EXPECT_EQ (value (4, Ids::on), 0.0f);
    EXPECT_EQ (value (3, Ids::on), 1.0f);
}

TEST_F (BoardMenusTest, BoardMenuResults)
{
    std::vector<juce::String> hints;
    board->onHint = [&hints] (const juce::String& text) { hints.push_back (text); };

    probe->handleCanvasMenuResult ({}, 20);
    EXPECT_TRUE (probe->analyzerFrozen);
    probe->handleCanvasMenuResult ({}, 21);
    EXPECT_TRUE (probe->peakHoldEnabled);

    // Emptied first, so that a hint found below can only have come from the note snap item.
    hints.clear();
    probe->handleCanvasMenuResult ({}, 23);
    EXPECT_TRUE (probe->noteSnapEnabled);
    // Note snap, like the mascot reactions further down, is written to the processor's state tree
    // as well as to the board's own flag.
    EXPECT_TRUE ((bool) processor->apvts.state.getProperty ("noteSnap"));
    EXPECT_FALSE (hints.empty());

    probe->handleCanvasMenuResult ({}, 24);
    EXPECT_TRUE (probe->resonanceHunterEnabled);

    // A reaction is put in progress first, because switching reactions off must also end the one
    // that is running.
    probe->mascotTicks = 20;
    probe->handleCanvasMenuResult ({}, 25);
    EXPECT_FALSE (probe->mascotReactionsEnabled);
    EXPECT_EQ (probe->mascotTicks, 0);
    EXPECT_FALSE ((bool) processor->apvts.state.getProperty ("mascotReactions"));

    for (int id : { 30, 31, 32 })
    {
        probe->handleCanvasMenuResult ({}, id);
        EXPECT_EQ (probe->displayRangeDb, id == 30 ? 6.0f : id == 31 ? 12.0f : 24.0f);
    }
    // Stereo comes last because the channel starts there: picking 40 first would pass even if the
    // item did nothing.
    for (int id : { 41, 42, 40 })
    {
        probe->handleCanvasMenuResult ({}, id);
        EXPECT_EQ (processor->analyzerChannel.load(), id - 40);
    }
    // The analyzer mode is a parameter, unlike the view settings above, so its pick must reach the
    // host as one complete gesture. Id 11 less the base of 10 gives mode 1.
    gestures->reset();
    probe->handleCanvasMenuResult ({}, 11);
    EXPECT_EQ ((int) parameterValue (Ids::analyzer), 1);
    EXPECT_EQ (gestures->begins (Ids::analyzer), 1);
    EXPECT_EQ (gestures->ends (Ids::analyzer), 1);

    // Nothing changes the undo history among the view items.
    startCleanHistory();
    probe->handleCanvasMenuResult ({}, 20);
    // Id 0 is what JUCE reports when a menu is dismissed with nothing picked.
    probe->handleCanvasMenuResult ({}, 0);
    flushToUndo();
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (BoardMenusTest, AddBandHereUsesThePressPosition)
{
    // The point is worked out from a known frequency and gain, so the handler has to turn it back
    // into the same pair. The gain tolerance leaves room for rounding to the nearest 0.1 dB.
    const juce::Point<float> p { board->freqToX (500.0f), board->dbToY (6.0f) };
    probe->handleCanvasMenuResult (p, 1);
    EXPECT_EQ (value (0, Ids::on), 1.0f);
    EXPECT_NEAR (value (0, Ids::freq), 500.0f, 1.0f);
    EXPECT_NEAR (value (0, Ids::gain), 6.0f, 0.051f);
    EXPECT_EQ (probe->selectedBand, 0);
    // A band added here starts its selection animation at the same -0.4 as a duplicated one.
    EXPECT_FLOAT_EQ (probe->selectAnim[0], -0.4f);

    fillEveryBand();
    probe->handleCanvasMenuResult (p, 1);   // no free band: nothing
    // With no band to use, the handler must give up without leaving a gesture open.
    EXPECT_EQ (gestures->openGestures(), 0);
}
