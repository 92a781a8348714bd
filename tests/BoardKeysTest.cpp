// The board's keys: the key map with and without a selection, nudges and their gestures, group
// edits, Tab order, Delete, the Escape chain, quick entry, ALL CLEAR and the hints.

#include "BoardPanelTestSupport.h"
#include "BoardTestSupport.h"
#include "PanelTestAccess.h"

#include "ui/chalk/ValueText.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using kelvane::test::BoardTest;
using kelvane::test::writePng;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
namespace Ids = ParameterIds;

// Defined ahead of the two helpers below because it is the default argument of both.
const juce::ModifierKeys noMods;
const juce::ModifierKeys shiftMod { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys altMod { juce::ModifierKeys::altModifier };
// JUCE's commandModifier is Ctrl on Windows and Linux but Cmd on macOS, so the rows called
// "Ctrl+..." stand for the Cmd shortcuts there.
const juce::ModifierKeys ctrlMod { juce::ModifierKeys::commandModifier };
const juce::ModifierKeys ctrlShiftMod { juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier };

// keyCode leaves the text character at 0, so a handler can only match it by code and modifiers.
// textKey carries the character as well, which is what typing a letter or digit delivers. The case
// of a letter is passed as written: a Shift row has to give the capital itself.
juce::KeyPress keyCode (int code, juce::ModifierKeys mods = noMods) { return juce::KeyPress (code, mods, 0); }
juce::KeyPress textKey (juce::juce_wchar c, juce::ModifierKeys mods = noMods) { return juce::KeyPress ((int) c, mods, c); }

// Built with fromUTF8 because the two bytes are one UTF-8 character, the middle dot. The spaces on
// both sides belong to the separator, so expected texts add none of their own around it.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
} // namespace

// Fixture for the key tests. Keys go straight to the board's handler and state is planted or read
// through probe, so no test here depends on real keyboard focus. Each test starts with every band
// switched off and turns on just the bands it needs.
class BoardKeysTest : public BoardTest
{
protected:
    // The base set-up has to come first, since the next lines use the board. The hook captures
    // this and appends to a member, so it may fire at any time while the fixture lives.
    void SetUp() override
    {
        BoardTest::SetUp();
        board->onHint = [this] (const juce::String& text) { hints.add (text); };
        switchEveryBandOff();
    }

    // The twelve ticks match the time a single-band nudge holds its gesture open. The count is
    // read before the base tear-down, and with EXPECT rather than ASSERT, so the base tear-down
    // still runs when a gesture was left open.
    void TearDown() override
    {
        // Whatever a test did, once a nudge burst has run out no gesture may stay open.
        if (board != nullptr)
            tick (12);
        EXPECT_EQ (gestures->openGestures(), 0);
        BoardTest::TearDown();
    }

    // The result is the board's own answer: true when it used the key, false when the key should
    // pass on to others.
    bool press (const juce::KeyPress& key) { return board->keyPressed (key); }

    // Writes the primary band and the selection set directly, without going through selectBand.
    // The two fields must agree, so a negative band leaves the set empty as well.
    void select (int band)
    {
        probe->selectedBand = band;
        probe->multiSelection.clear();
        if (band >= 0)
            probe->multiSelection.setBit (band);
    }

    // The primary need not be one of the given bands: the Tab test keeps the group { 3, 7 } and
    // starts from bands 1 and 12 too.
    void selectGroup (std::initializer_list<int> bands, int primary)
    {
        probe->multiSelection.clear();
        for (int b : bands)
            probe->multiSelection.setBit (b);
        probe->selectedBand = primary;
    }


    // The null undo manager keeps the planted memo out of the undo history, so a later undo can
    // only bring a memo back if the board itself recorded its removal.
    void setMemo (int band, const juce::String& text)
    {
        processor->apvts.state.setProperty (BoardTestAccess::memoKey (band), text, nullptr);
    }

    // A missing property reads as an empty string, so a removed memo and a blank one look the same
    // to the tests.
    juce::String memo (int band) { return processor->apvts.state.getProperty (BoardTestAccess::memoKey (band)).toString(); }

    // Hints in the order they were sent. One key may send several, so tests that care about the
    // outcome look at the last entry.
    juce::StringArray hints;
};

//==============================================================================
TEST_F (BoardKeysTest, KeysWithoutASelection)
{
    // used is the expected return value of keyPressed, and what names the row in a failure.
    struct Row { juce::KeyPress key; bool used; const char* what; };
    const Row rows[] = {
        { keyCode (juce::KeyPress::tabKey), false, "Tab" },
        { keyCode (juce::KeyPress::deleteKey), false, "Delete" },
        { keyCode (juce::KeyPress::backspaceKey), false, "Backspace" },
        { keyCode (juce::KeyPress::leftKey), false, "Left" },
        { keyCode (juce::KeyPress::upKey, altMod), false, "Alt+Up" },
        { textKey ('b'), false, "b" },
        { textKey ('t'), false, "t" },
        { textKey ('1'), false, "a digit" },
        { keyCode (juce::KeyPress::escapeKey), false, "Escape with nothing to cancel" },
        { textKey ('d', ctrlMod), false, "Ctrl+D" },
        { textKey ('x'), false, "an unused letter" },
        { keyCode ('z', ctrlMod), true, "Ctrl+Z with nothing to undo" },
        { keyCode ('Z', ctrlShiftMod), true, "Ctrl+Shift+Z with nothing to redo" },
    };
    // The rows share one board with nothing selected, so a key that had a side effect could also
    // upset the rows after it. Undo and redo count as used even with an empty history.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (press (row.key), row.used);
    }
    // A false return alone would not show that a key did nothing. The digit must not have opened
    // the editor, and Ctrl+D must not have toggled delta the way a plain d does.
    EXPECT_FALSE (probe->valueEditor.isVisible());
    EXPECT_FALSE (probe->analyzerFrozen);
    EXPECT_FALSE (processor->deltaMonitorEnabled.load());
    EXPECT_EQ (gestures->totalBegins(), 0);
}

// Each key is pressed twice, first as a small letter and then as a capital with Shift. The second
// press has to flip the setting back, which shows that Shift and letter case make no difference to
// these three keys.
TEST_F (BoardKeysTest, FreezeDeltaAndPeakHoldFlipWithOrWithoutBands)
{
    EXPECT_TRUE (press (textKey ('f')));
    EXPECT_TRUE (probe->analyzerFrozen);
    EXPECT_TRUE (press (textKey ('F', shiftMod)));
    EXPECT_FALSE (probe->analyzerFrozen);

    EXPECT_TRUE (press (textKey ('d')));
    EXPECT_TRUE (processor->deltaMonitorEnabled.load());
    EXPECT_TRUE (press (textKey ('D', shiftMod)));
    EXPECT_FALSE (processor->deltaMonitorEnabled.load());

    EXPECT_TRUE (press (textKey ('p')));
    EXPECT_TRUE (probe->peakHoldEnabled);
    // Peak hold is also written to the plug-in state as a property, so the flag on the display and
    // the stored value have to change together.
    EXPECT_TRUE ((bool) processor->apvts.state.getProperty ("analyzerPeakHold"));
    EXPECT_TRUE (press (textKey ('P', shiftMod)));
    EXPECT_FALSE (probe->peakHoldEnabled);
}

TEST_F (BoardKeysTest, UndoAndRedoByKey)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    select (0);
    // Clearing the history after the band is set up leaves the type change as the step that Ctrl+Z
    // has to take back. Otherwise an undo could reach into the set-up.
    startCleanHistory();

    // The test does not flush between the edit and the undo key, so the key itself has to reach a
    // change made just before it.
    press (textKey ('t'));
    EXPECT_EQ ((int) value (0, Ids::type), FilterType::notch);
    EXPECT_TRUE (press (keyCode ('z', ctrlMod)));
    EXPECT_EQ ((int) value (0, Ids::type), FilterType::bell);
    EXPECT_TRUE (press (keyCode ('Z', ctrlShiftMod)));
    EXPECT_EQ ((int) value (0, Ids::type), FilterType::notch);
}

//==============================================================================
TEST_F (BoardKeysTest, NudgesOfOneBandPerTypeAndModifier)
{
    // Start values, the key, then the one parameter to read back. A null toastDetail means the
    // detail text is not compared in that row. For the cuts, slope is an index: 0 is 12 dB/oct, 2
    // is 36 dB/oct and 6 is Brickwall.
    struct Row
    {
        int type; float freq; float gain; float q; int slope;
        juce::KeyPress key; const char* suffix; float expected; float tolerance; const char* toastDetail; const char* what;
    };
    const int bell = FilterType::bell, lowCut = FilterType::lowCut, highCut = FilterType::highCut;
    // Frequencies land on whole hertz: 1000 x 2^(1/24) is 1029.3 and gives 1029, 1000 / 2^(1/96)
    // is 992.8 and gives 993. At 60 Hz a 96th of an octave is only 0.43 Hz and would round back to
    // 60, so the nudge must move a full step to 61 or 59. Q works the same way in steps of 0.01:
    // 0.1 x 1.05 is 0.105, and the result has to be 0.11. Shift makes no difference to a slope,
    // which moves one index either way.
    const Row rows[] = {
        { bell, 1000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::rightKey), Ids::freq, 1029.0f, 0.0f, "  0.0 dB", "Right: a 24th of an octave up" },
        { bell, 1000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::leftKey, shiftMod), Ids::freq, 993.0f, 0.0f, nullptr, "Shift+Left: a 96th down" },
        { bell, 40000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::rightKey), Ids::freq, 40000.0f, 0.0f, nullptr, "Right at the top stays" },
        { bell, 20.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::leftKey), Ids::freq, 20.0f, 0.0f, nullptr, "Left at the bottom stays" },
        { bell, 60.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::rightKey, shiftMod), Ids::freq, 61.0f, 0.0f, nullptr, "Shift+Right at 60 Hz moves one step" },
        { bell, 60.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::leftKey, shiftMod), Ids::freq, 59.0f, 0.0f, nullptr, "Shift+Left at 60 Hz moves one step" },
        { bell, 1000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::upKey), Ids::gain, 0.5f, 1e-4f, "  +0.5 dB", "Up: +0.5 dB" },
        { bell, 1000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::downKey, shiftMod), Ids::gain, -0.1f, 1e-4f, "  -0.1 dB", "Shift+Down: -0.1 dB" },
        { bell, 1000.0f, 30.0f, 1.0f, 0, keyCode (juce::KeyPress::upKey), Ids::gain, 30.0f, 1e-4f, nullptr, "gain stops at +30" },
        { bell, 1000.0f, -30.0f, 1.0f, 0, keyCode (juce::KeyPress::downKey), Ids::gain, -30.0f, 1e-4f, nullptr, "gain stops at -30" },
        { bell, 1000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::upKey, altMod), Ids::q, 1.05f, 1e-4f, nullptr, "Alt+Up: Q x 1.05" },
        { bell, 1000.0f, 0.0f, 1.0f, 0, keyCode (juce::KeyPress::downKey, altMod), Ids::q, 0.95f, 1e-4f, nullptr, "Alt+Down: Q / 1.05" },
        { bell, 1000.0f, 0.0f, 0.1f, 0, keyCode (juce::KeyPress::upKey, altMod), Ids::q, 0.11f, 1e-4f, nullptr, "Alt+Up at Q 0.10 moves one step" },
        { bell, 1000.0f, 0.0f, 18.0f, 0, keyCode (juce::KeyPress::upKey, altMod), Ids::q, 18.0f, 1e-4f, nullptr, "Q stops at 18" },
        { bell, 1000.0f, 0.0f, 0.1f, 0, keyCode (juce::KeyPress::downKey, altMod), Ids::q, 0.1f, 1e-4f, nullptr, "Q stops at 0.1" },
        { lowCut, 100.0f, 0.0f, 0.7f, 1, keyCode (juce::KeyPress::upKey), Ids::slope, 2.0f, 0.0f, "  36 dB/oct", "Up steepens a Low Cut" },
        { lowCut, 100.0f, 0.0f, 0.7f, 6, keyCode (juce::KeyPress::upKey), Ids::slope, 6.0f, 0.0f, "  Brickwall", "Brickwall stays" },
        { lowCut, 100.0f, 0.0f, 0.7f, 0, keyCode (juce::KeyPress::downKey), Ids::slope, 0.0f, 0.0f, "  12 dB/oct", "12 dB/oct stays" },
        { highCut, 9000.0f, 0.0f, 0.7f, 3, keyCode (juce::KeyPress::downKey, shiftMod), Ids::slope, 2.0f, 0.0f, "  36 dB/oct", "Down flattens a High Cut" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Opened again for each row, so that the toast and gesture checks speak of this row's key.
        openBoard();
        setBand (4, row.type, row.freq, row.gain, row.q, row.slope);
        select (4);
        // Comes after the set-up, so the counts below start at the key press.
        gestures->reset();

        EXPECT_TRUE (press (row.key));
        EXPECT_NEAR (value (4, row.suffix), row.expected, row.tolerance);
        // This holds for the rows at a limit as well: a key that cannot move the value any further
        // still shows the toast and still opens one gesture.
        EXPECT_EQ (probe->toastBand, 4);
        EXPECT_EQ (probe->toastTicks, 45);
        if (row.toastDetail != nullptr)
        {
            EXPECT_EQ (probe->toastDetailText, row.toastDetail);
        }

        // One held-open gesture, closed 12 ticks after the key.
        EXPECT_EQ (gestures->begins (bandId (4, row.suffix)), 1);
        EXPECT_EQ (gestures->openGestures(), 1);
        tick (12);
        EXPECT_EQ (gestures->openGestures(), 0);
    }
}

// The toast draws its frequency text and its detail side by side: whatever the kind of toast,
// the detail stands two spaces after the frequency, and a toast without a frequency starts with
// its detail. Keys and drags through the board's own handlers; the toasts are drawn into one
// picture, one row each.
TEST_F (BoardKeysTest, EveryToastStandsItsDetailTwoSpacesAfterTheFrequency)
{
    // Alt held with the left button turns a press on a node into a listen drag instead of a node
    // drag.
    const auto altButton = kelvane::test::leftButton.withFlags (juce::ModifierKeys::altModifier);
    // The action and the expected detail are functions because both depend on band 4 as it stands
    // in that row. The detail is worked out after the action has run, so it formats the value the
    // key or drag has really left behind.
    struct Row
    {
        const char* what;
        int type; int slope;
        std::function<void()> action;
        bool withFrequency;
        std::function<juce::String()> detail;   // what the toast shows after the frequency
    };
    const Row rows[] = {
        { "Right on a Bell", FilterType::bell, 0, [this] { press (keyCode (juce::KeyPress::rightKey)); }, true,
          [this] { return kelvane::ui::formatGain (value (4, Ids::gain)); } },
        { "Up on a Bell", FilterType::bell, 0, [this] { press (keyCode (juce::KeyPress::upKey)); }, true,
          [] { return juce::String ("+0.5 dB"); } },
        { "Up on a Low Cut", FilterType::lowCut, 0, [this] { press (keyCode (juce::KeyPress::upKey)); }, true,
          [] { return juce::String ("24 dB/oct"); } },
        { "Up on a Brickwall High Cut", FilterType::highCut, 6, [this] { press (keyCode (juce::KeyPress::upKey)); }, true,
          [] { return juce::String ("Brickwall"); } },
        { "t on a Bell", FilterType::bell, 0, [this] { press (textKey ('t')); }, true, [] { return juce::String ("Notch"); } },
        { "Up on a group of two", FilterType::bell, 0,
          [this] { setBand (7, FilterType::bell, 300.0f, 0.0f); selectGroup ({ 4, 7 }, 4); press (keyCode (juce::KeyPress::upKey)); },
          true, [] { return "+0.5 dB" + dot + "2 bands"; } },
        { "Alt+Up: Q alone", FilterType::bell, 0, [this] { press (keyCode (juce::KeyPress::upKey, altMod)); }, false,
          [this] { const float q = value (4, Ids::q); return "Q " + juce::String (q, 2) + dot + juce::String (BoardTestAccess::bandwidthOctaves (q), 2) + " oct"; } },
        { "a node drag", FilterType::bell, 0,
          [this] { const auto n = board->nodePosition (4); pointerDown (n); pointerDrag (n.translated (40.0f, -30.0f)); }, true,
          [this] { return kelvane::ui::formatGain (value (4, Ids::gain)); } },
        { "a listen drag", FilterType::bell, 0,
          [&, this] { const auto n = board->nodePosition (4); pointerDown (n, altButton); pointerDrag (n.translated (40.0f, 0.0f), altButton); },
          true, [this] { return kelvane::ui::formatNoteName (value (4, Ids::freq)); } },
    };

    // Each toast gets a strip of 360 by 60 pixels, and std::size keeps the sheet in step with the
    // table when rows are added.
    const int rowHeight = 60;
    juce::Image sheet (juce::Image::ARGB, 360, rowHeight * (int) std::size (rows), true);
    int y = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        openBoard();
        setBand (4, row.type, 1000.0f, 0.0f, 1.0f, row.slope);
        select (4);
        row.action();

        // Read after the action, so a row that moves the band, such as Right or a drag, is
        // compared with the new frequency and not with 1000 Hz.
        const juce::String frequency = row.withFrequency ? kelvane::ui::formatFrequency (value (4, Ids::freq)) : juce::String();
        EXPECT_EQ (probe->toastBand, 4);
        // The first check fixes where the frequency text ends, the second joins both parts and
        // compares the whole. For Up on a Bell that is the frequency, two spaces, then "+0.5 dB".
        // For Alt+Up the frequency is empty and the text starts at "Q 1.05" with no spaces ahead.
        EXPECT_EQ (probe->toastFrequencyText, frequency);
        EXPECT_EQ (probe->toastFrequencyText + probe->toastDetailText, frequency + (row.withFrequency ? "  " : "") + row.detail());

        const auto picture = paintBoard();
        // The node is looked up again because a drag or a frequency nudge has moved it. The crop
        // reaches 180 pixels to either side and starts 55 above the node, to take in the toast.
        const auto node = board->nodePosition (4);
        // Clipped to the picture below, so a node close to an edge gives a smaller crop instead of
        // reading outside the image.
        const juce::Rectangle<int> around ((int) node.x - 180, (int) node.y - 55, 360, rowHeight);
        juce::Graphics (sheet).drawImageAt (picture.getClippedImage (around.getIntersection (picture.getBounds())), 0, y);
        y += rowHeight;
        // Only the drag rows still hold the pointer here. They moved past the threshold, so
        // without the release their gestures would still be open when the next row opens its
        // board.
        if (probe->dragBand >= 0)
            pointerUp();
    }
    writePng (sheet, "board-toasts.png");
}

// The band has a gain of 2 dB, yet neither gain nor frequency may show up: for a Q change the
// toast consists of the detail alone. The bandwidth is worked out from the new Q, 1.05, and not
// from the old one.
TEST_F (BoardKeysTest, QNudgeToastShowsQAndBandwidth)
{
    setBand (0, FilterType::bell, 1000.0f, 2.0f, 1.0f);
    select (0);
    press (keyCode (juce::KeyPress::upKey, altMod));
    EXPECT_TRUE (probe->toastFrequencyText.isEmpty());
    const juce::String expected = "Q 1.05" + dot + juce::String (BoardTestAccess::bandwidthOctaves (1.05f), 2) + " oct";
    EXPECT_EQ (probe->toastDetailText, expected);
}

TEST_F (BoardKeysTest, AHeldKeyIsOneGestureAndAnOctaveTakes24OrFinely96Presses)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    select (0);
    // No tick falls between the presses, so the burst never runs out and all 24 belong to one
    // gesture.
    for (int i = 0; i < 24; ++i)
        press (keyCode (juce::KeyPress::rightKey));
    // Every press rounds to a whole hertz, so 24 of them come close to the octave but need not hit
    // 2000 exactly. The wider margin of 60 Hz further down allows for 96 finer steps that start
    // from that result.
    EXPECT_NEAR (value (0, Ids::freq), 2000.0f, 15.0f);
    EXPECT_EQ (gestures->begins (bandId (0, Ids::freq)), 1);
    tick (12);
    EXPECT_EQ (gestures->ends (bandId (0, Ids::freq)), 1);

    for (int i = 0; i < 96; ++i)
        press (keyCode (juce::KeyPress::rightKey, shiftMod));
    EXPECT_NEAR (value (0, Ids::freq), 4000.0f, 60.0f);

    // Switching to another parameter closes the first burst before opening the next.
    press (keyCode (juce::KeyPress::upKey));
    // Two ends: one from the 24 coarse presses, closed by the ticks, and one from the 96 fine
    // ones, closed by Up. The single gesture still open is therefore the one on gain.
    EXPECT_EQ (gestures->ends (bandId (0, Ids::freq)), 2);
    EXPECT_EQ (gestures->openGestures(), 1);
}

TEST_F (BoardKeysTest, MultiSelectionNudgesEveryBandWithItsOwnGestures)
{
    // Three bands that answer Up differently: a bell changes its gain, a high cut its slope, and
    // band 9 stays out of the first group to show that an unselected band is left alone.
    setBand (2, FilterType::bell, 1000.0f, 1.0f, 1.0f);
    setBand (5, FilterType::highCut, 8000.0f, 0.0f, 0.7f, 1);
    setBand (9, FilterType::bell, 300.0f, -2.0f, 2.0f);
    selectGroup ({ 2, 5 }, 2);
    gestures->reset();

    EXPECT_TRUE (press (keyCode (juce::KeyPress::upKey)));
    EXPECT_NEAR (value (2, Ids::gain), 1.5f, 1e-4f);
    EXPECT_EQ ((int) value (5, Ids::slope), 2);
    EXPECT_NEAR (value (9, Ids::gain), -2.0f, 1e-4f);   // not selected
    // Unlike the nudge of a single band, a group nudge holds nothing open. Each band's gesture
    // begins and ends within the key press.
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_EQ (gestures->begins (bandId (2, Ids::gain)), 1);
    EXPECT_EQ (gestures->begins (bandId (5, Ids::slope)), 1);
    // The toast belongs to the primary band and shows its new value, 1.0 + 0.5 dB, followed by the
    // size of the group.
    EXPECT_EQ (probe->toastBand, 2);
    EXPECT_EQ (probe->toastDetailText, "  +1.5 dB" + dot + "2 bands");

    // Band 9 becomes the primary, so the toast has to move over to its frequency and its unchanged
    // gain of -2.0 dB, although all three bands are nudged.
    selectGroup ({ 2, 5, 9 }, 9);
    EXPECT_TRUE (press (keyCode (juce::KeyPress::rightKey)));
    EXPECT_NEAR (value (2, Ids::freq), 1029.0f, 0.5f);
    EXPECT_NEAR (value (5, Ids::freq), 8000.0f * std::pow (2.0f, 1.0f / 24.0f), 0.5f);
    EXPECT_NEAR (value (9, Ids::freq), 309.0f, 0.5f);
    EXPECT_EQ (probe->toastFrequencyText, kelvane::ui::formatFrequency (value (9, Ids::freq)));
    EXPECT_EQ (probe->toastDetailText, "  -2.0 dB" + dot + "3 bands");
    EXPECT_EQ (gestures->openGestures(), 0);

    // This last part only produces a picture. The old detail text is emptied first, so what is
    // painted comes from this key press.
    selectGroup ({ 2, 5 }, 2);
    probe->toastDetailText = {};
    press (keyCode (juce::KeyPress::upKey));
    tick();
    writePng (paintBoard(), "board-multi-nudge.png");
}

TEST_F (BoardKeysTest, BypassFollowsThePrimaryAcrossTheSelection)
{
    setBand (0, FilterType::bell, 200.0f, 3.0f);
    setBand (1, FilterType::bell, 2000.0f, 3.0f);
    // Primary bypassed, the other band not: the one arrangement that tells "copy the primary's new
    // state" from "flip each band". Flipping each would leave band 1 bypassed.
    setParameter (bandId (0, Ids::bypass), 1.0f);
    selectGroup ({ 0, 1 }, 0);
    gestures->reset();

    EXPECT_TRUE (press (textKey ('b')));
    EXPECT_EQ (value (0, Ids::bypass), 0.0f);
    EXPECT_EQ (value (1, Ids::bypass), 0.0f);
    EXPECT_EQ (gestures->begins (bandId (0, Ids::bypass)), 1);
    // Band 1 was not bypassed to begin with, yet it still gets its own begin and end, as the key
    // writes to every selected band.
    EXPECT_EQ (gestures->begins (bandId (1, Ids::bypass)), 1);

    // With band 1 alone selected, the key must no longer reach band 0, even though both were in
    // the group a moment ago.
    select (1);
    EXPECT_TRUE (press (textKey ('B', shiftMod)));
    EXPECT_EQ (value (1, Ids::bypass), 1.0f);
    EXPECT_EQ (value (0, Ids::bypass), 0.0f);
}

TEST_F (BoardKeysTest, TypeCycleWrapsBothWaysAsOneNamedStep)
{
    // name is the type arrived at, as the toast spells it. The cycle runs from Low Cut to Tilt, so
    // rows two and three cross the seam in opposite directions.
    struct Row { int from; juce::KeyPress key; int to; const char* name; };
    const Row rows[] = {
        { FilterType::bell, textKey ('t'), FilterType::notch, "Notch" },
        { FilterType::tilt, textKey ('t'), FilterType::lowCut, "Low Cut" },
        { FilterType::lowCut, textKey ('T', shiftMod), FilterType::tilt, "Tilt" },
        { FilterType::highShelf, textKey ('T', shiftMod), FilterType::bandPass, "Band Pass" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setBand (3, row.from, 1000.0f, 0.0f);
        select (3);
        // Setting the band's type is itself an edit. With the history cleared here, the single
        // undo below has to return to row.from and no further.
        startCleanHistory();
        EXPECT_TRUE (press (row.key));
        EXPECT_EQ ((int) value (3, Ids::type), row.to);
        EXPECT_EQ (probe->toastDetailText, "  " + juce::String (row.name));
        EXPECT_EQ (lastUndoName(), "Cycle filter type");
        processor->undoManager.undo();
        EXPECT_EQ ((int) value (3, Ids::type), row.from);
    }
    // Ctrl+T is left to others.
    EXPECT_FALSE (press (textKey ('t', ctrlMod)));
}

// Each band steps on from its own type, a Bell to Notch and a Low Cut to Low Shelf, in contrast to
// bypass, where the primary's value is copied. The toast names the new type of the primary, band
// 1.
TEST_F (BoardKeysTest, TypeCycleOfAGroupMovesEveryBandOneStep)
{
    setBand (0, FilterType::bell, 200.0f, 0.0f);
    setBand (1, FilterType::lowCut, 50.0f, 0.0f);
    selectGroup ({ 0, 1 }, 1);
    press (textKey ('t'));
    EXPECT_EQ ((int) value (0, Ids::type), FilterType::notch);
    EXPECT_EQ ((int) value (1, Ids::type), FilterType::lowShelf);
    EXPECT_EQ (probe->toastDetailText, "  Low Shelf" + dot + "2 bands");
}

TEST_F (BoardKeysTest, TheHintFollowsAKeyThatMakesTheBandACut)
{
    // Tilt is the last type of the cycle, so one t wraps to Low Cut. The hint has to be sent again
    // without any pointer movement, as the arrows now change the slope.
    setBand (0, FilterType::tilt, 1000.0f, 0.0f);
    select (0);
    hints.clear();
    press (textKey ('t'));
    ASSERT_FALSE (hints.isEmpty());
    EXPECT_TRUE (hints[hints.size() - 1].contains ("up/down: slope"));

    // Up to Brickwall at zero latency brings the warning, ahead of the key reminders.
    setParameter (bandId (0, Ids::slope), 5.0f);
    press (keyCode (juce::KeyPress::upKey));
    EXPECT_TRUE (hints[hints.size() - 1].startsWith ("brickwall: linear phase only (96dB here)" + dot + "arrows: nudge"));
}

//==============================================================================
TEST_F (BoardKeysTest, TabWalksTheBandsByFrequencyAndWraps)
{
    // Bands 1 and 3 share 1000 Hz and are ordered by index, which makes the walk 7, 1, 3. Tab from
    // 3 therefore wraps to 7, and Shift+Tab from 7 wraps to 3. Band 12 is switched off: starting
    // from it, Tab still has to land on a band that is on, here band 1.
    setBand (3, FilterType::bell, 1000.0f, 0.0f);
    setBand (7, FilterType::bell, 100.0f, 0.0f);
    setBand (1, FilterType::bell, 1000.0f, 0.0f);

    struct Row { int from; bool shift; int to; };
    const Row rows[] = { { 3, false, 7 }, { 3, true, 1 }, { 7, false, 1 }, { 1, false, 3 }, { 7, true, 3 }, { 12, false, 1 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.from) + (row.shift ? " Shift+Tab" : " Tab"));
        // Every row starts with two bands in the selection, so the count of one below shows that
        // Tab reduces a group to the band it arrives at.
        selectGroup ({ 3, 7 }, row.from);
        EXPECT_TRUE (press (keyCode (juce::KeyPress::tabKey, row.shift ? shiftMod : noMods)));
        EXPECT_EQ (probe->selectedBand, row.to);
        EXPECT_EQ (probe->multiSelection.countNumberOfSetBits(), 1);
    }
}

TEST_F (BoardKeysTest, TabVisitsEveryBandOnceEvenWithAFrequencyThatIsNotFinite)
{
    for (int b : { 0, 4, 8, 11 })
        setBand (b, FilterType::bell, 100.0f * (float) (b + 1), 0.0f);
    // A NaN compares false with every number, so ordering by a plain less-than gives no consistent
    // sequence. Band 4 still needs a fixed place in the walk, or Tab could skip bands or circle
    // among a few.
    plantRaw (bandId (4, Ids::freq), std::numeric_limits<float>::quiet_NaN());
    select (0);
    juce::BigInteger visited;
    for (int i = 0; i < 4; ++i)
    {
        press (keyCode (juce::KeyPress::tabKey));
        visited.setBit (probe->selectedBand);
    }
    // Four presses over four bands must touch each one once and end at the start. Checking both
    // the set and the final band rules out a walk that repeats one band and misses another.
    EXPECT_EQ (visited.countNumberOfSetBits(), 4);
    EXPECT_EQ (probe->selectedBand, 0);
}

TEST_F (BoardKeysTest, TabWhileAnInspectorKnobIsHeldRebuildsThePanelOnlyAfterTheRelease)
{
    // Bands at 100 Hz, 1 kHz and 5 kHz; the middle one's RANGE knob is held and dragged through
    // Tab or Shift+Tab, then released.
    setBand (0, FilterType::bell, 100.0f, 0.0f);
    setBand (1, FilterType::bell, 1000.0f, 0.0f);
    setBand (2, FilterType::bell, 5000.0f, 0.0f);
    struct Row { bool shift; int to; };
    for (const Row row : { Row { false, 2 }, Row { true, 0 } })
    {
        SCOPED_TRACE (row.shift ? "Shift+Tab" : "Tab");
        // Set again in each pass, because the drag in the first pass changes band 1.
        for (int b = 0; b < 3; ++b)
            setParameter (bandId (b, Ids::dynRange), -6.0f);
        // The real selectBand is used here instead of the select helper, because the inspector has
        // to be attached to band 1 before its knob is held.
        probe->selectBand (1, false);
        auto& inspector = probe->inspector;
        const kelvane::ui::InspectorTestAccess inspectorAccess (inspector);
        // With the timer stopped the inspector updates just when the test calls timerCallback, so
        // the moments before and after the release can be told apart.
        inspector.stopTimer();
        kelvane::ui::BandInspector::PointerState pointer;
        // The inspector now reads this local variable by reference instead of the real mouse.
        // Changing pointer is enough to press or release, but the live state must be put back
        // before the variable goes out of scope at the end of the pass.
        inspectorAccess.usePointerState ([&pointer] (const kelvane::ui::BandInspector&) { return pointer; });
        gestures->reset();

        auto& knob = inspectorAccess.rangeSlider();
        // Every event below carries the same press point, so the knob sees one continuous drag
        // from y = 20 up to y = -20.
        const juce::Point<float> down (30.0f, 20.0f);
        knob.mouseDown (kelvane::test::mouseEventAt (knob, down, kelvane::test::leftButton, 1, down));
        knob.mouseDrag (kelvane::test::mouseEventAt (knob, { 30.0f, 10.0f }, kelvane::test::leftButton, 1, down));
        // Tells the inspector that a button is down on it. This has to stand before Tab, since it
        // is what must hold the rebuild back.
        pointer.buttonHeldOnPanel = pointer.panelInUse = true;
        const auto panelAtPress = inspector.getBounds();

        // The selection itself moves at once. Only the panel stays behind, still showing band 1.
        EXPECT_TRUE (press (keyCode (juce::KeyPress::tabKey, row.shift ? shiftMod : noMods)));
        EXPECT_EQ (probe->selectedBand, row.to);
        tick (3);
        inspector.timerCallback();
        // A panel gliding to the new band's node would turn the held knob under the pointer.
        EXPECT_EQ (inspector.getBounds(), panelAtPress);
        // Dragged further after Tab: if the panel had already switched over, this movement would
        // go to the new band's RANGE.
        knob.mouseDrag (kelvane::test::mouseEventAt (knob, { 30.0f, -20.0f }, kelvane::test::leftButton, 1, down));
        knob.mouseUp (kelvane::test::mouseEventAt (knob, { 30.0f, -20.0f }, {}, 1, down));
        // Released for the inspector as well. The next timer call is the first one that may attach
        // the panel to the new band.
        pointer = {};
        inspector.timerCallback();

        // The whole drag went to the band it began on, in one gesture; the next band was not touched.
        const auto held = bandId (1, Ids::dynRange), next = bandId (row.to, Ids::dynRange);
        EXPECT_EQ (gestures->begins (held), 1);
        EXPECT_EQ (gestures->ends (held), 1);
        EXPECT_EQ (gestures->begins (next), 0);
        EXPECT_EQ (gestures->ends (next), 0);
        // Band 1 started at -6 and was dragged upwards, while the next band must still stand at
        // -6. The knob check further down relies on that difference: -6 can only be the new band's
        // value.
        EXPECT_GT (value (1, Ids::dynRange), -6.0f);
        EXPECT_FLOAT_EQ (value (row.to, Ids::dynRange), -6.0f);
        // After the release the panel shows the newly selected band and goes to its node.
        EXPECT_FALSE (inspectorAccess.attachPending());
        EXPECT_EQ (inspector.shownBand(), row.to);
        EXPECT_DOUBLE_EQ (knob.getValue(), -6.0);
        // Gives the glide time to finish, so the bounds are compared once the panel has been
        // placed at the new node.
        tick (20);
        EXPECT_EQ (inspectorAccess.placedBand(), row.to);
        EXPECT_NE (inspector.getBounds(), panelAtPress);
        // The override refers to pointer, which ends with this pass. Leaving it in place would let
        // the inspector read a variable that no longer exists.
        inspectorAccess.useLivePointerState();
    }
}

//==============================================================================
TEST_F (BoardKeysTest, DeleteRemovesTheSelectionAndItsMemosAsOneStep)
{
    // One band and several, since the name of the undo step depends on the number.
    struct Row { std::vector<int> bands; const char* name; };
    const Row rows[] = { { { 6 }, "Delete band" }, { { 2, 6, 10 }, "Delete bands" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        openBoard();
        for (int b : row.bands)
        {
            setBand (b, FilterType::bell, 100.0f * (float) (b + 1), 2.0f);
            setMemo (b, "memo " + juce::String (b));
        }
        // A bystander that is on but not selected. It must survive the deletion.
        setBand (15, FilterType::bell, 5000.0f, 1.0f);
        probe->multiSelection.clear();
        for (int b : row.bands)
            probe->multiSelection.setBit (b);
        probe->selectedBand = row.bands.front();
        // Leaves an empty history, so that canUndo being false after one undo proves that bands
        // and memos went in a single step.
        startCleanHistory();

        EXPECT_TRUE (press (keyCode (juce::KeyPress::deleteKey)));
        for (int b : row.bands)
        {
            EXPECT_EQ (value (b, Ids::on), 0.0f);
            EXPECT_TRUE (memo (b).isEmpty());
        }
        EXPECT_EQ (value (15, Ids::on), 1.0f);
        EXPECT_EQ (probe->selectedBand, -1);
        EXPECT_TRUE (probe->multiSelection.isZero());
        EXPECT_EQ (lastUndoName(), row.name);

        processor->undoManager.undo();
        for (int b : row.bands)
        {
            EXPECT_EQ (value (b, Ids::on), 1.0f);
            EXPECT_EQ (memo (b), "memo " + juce::String (b));
        }
        EXPECT_FALSE (processor->undoManager.canUndo());
    }
}

TEST_F (BoardKeysTest, EditsDuringAPendingNudgeOpenNoSecondGesture)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    setBand (1, FilterType::bell, 3000.0f, 0.0f);

    // Each edit comes right after a nudge whose gesture is still held open.
    struct Row { const char* what; std::function<void()> edit; };
    const Row rows[] = {
        { "Delete", [this] { press (keyCode (juce::KeyPress::backspaceKey)); } },
        { "bypass", [this] { press (textKey ('b')); } },
        { "type", [this] { press (textKey ('t')); } },
        { "ALL CLEAR", [this] { board->clearAllBands(); } },
        { "quick entry line", [this] { probe->valueEditorBand = 0; probe->applyQuickEntry ("+3 q2"); } },
        { "field commit", [this] { probe->valueEditorBand = 0; probe->commitValueEdit (kelvane::ui::NodeValueEditor::gain, 4.0f); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Delete and ALL CLEAR switch band 0 off, so it is set up afresh for each row.
        setBand (0, FilterType::bell, 1000.0f, 0.0f);
        select (0);
        // Lets anything the previous row may have left pending run out before the counters are
        // reset.
        tick (12);
        gestures->reset();
        press (keyCode (juce::KeyPress::upKey));
        ASSERT_EQ (gestures->openGestures(), 1);
        row.edit();
        // Checked without a tick in between: the edit itself has to close the nudge, not the
        // countdown. How many gestures on gain there were differs from row to row, so only begins
        // and ends are compared.
        EXPECT_EQ (gestures->openGestures(), 0);
        EXPECT_EQ (gestures->begins (bandId (0, Ids::gain)), gestures->ends (bandId (0, Ids::gain)));
    }
}

//==============================================================================
TEST_F (BoardKeysTest, KeysDuringADragActPassOnOrAreRefusedByTheKeyMap)
{
    // Mid-drag the keys that would edit or reselect bands, or undo, are used and do nothing;
    // freeze, delta and peak hold act as ever; keys the board does not use pass on.
    struct Row { juce::KeyPress key; bool used; const char* what; };
    // used is true for the refused editing keys as well as for the ones that act. The return value
    // cannot tell them apart, so the checks after the loop do.
    const Row rows[] = {
        { keyCode (juce::KeyPress::rightKey), true, "Right" },
        { keyCode (juce::KeyPress::upKey), true, "Up" },
        { keyCode (juce::KeyPress::downKey, altMod), true, "Alt+Down" },
        { keyCode (juce::KeyPress::tabKey), true, "Tab" },
        { keyCode (juce::KeyPress::tabKey, shiftMod), true, "Shift+Tab" },
        { keyCode (juce::KeyPress::deleteKey), true, "Delete" },
        { keyCode (juce::KeyPress::backspaceKey), true, "Backspace" },
        { textKey ('b'), true, "b" },
        { textKey ('t'), true, "t" },
        { textKey ('T', shiftMod), true, "Shift+T" },
        { keyCode ('z', ctrlMod), true, "Ctrl+Z" },
        { keyCode ('Z', ctrlShiftMod), true, "Ctrl+Shift+Z" },
        { textKey ('5'), true, "a digit" },
        { textKey ('f'), true, "f" },
        { textKey ('d'), true, "d" },
        { textKey ('p'), true, "p" },
        { textKey ('x'), false, "an unused letter" },
        { keyCode (juce::KeyPress::returnKey), false, "Return" },
        { keyCode (juce::KeyPress::homeKey), false, "Home" },
        { textKey ('d', ctrlMod), false, "Ctrl+D" },
    };

    // Each drag pressed on band 0 and held within the threshold, its gestures not yet open.
    const auto altButton = kelvane::test::leftButton.withFlags (juce::ModifierKeys::altModifier);
    // flag points at the field of probe that marks the kind of drag, so one loop can check for all
    // four that the drag is running, survives the keys and ends on Escape.
    struct Drag { const char* name; std::function<void()> start; bool* flag; };
    const Drag drags[] = {
        { "node drag", [this] { pointerDown (board->nodePosition (0)); }, &probe->draggingNode },
        { "listen drag", [&] { pointerDown (board->nodePosition (0), altButton); }, &probe->listening },
        { "handle drag", [this] { pointerDown (chevronAbove (0)); }, &probe->draggingDynHandle },
        { "Q drag", [this] { pointerDown (onCurve (0, -60.0f)); }, &probe->qDragging },
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE (drag.name);
        // The four drags share one board, so bands, view settings and history are all brought back
        // to the same start here.
        switchEveryBandOff();
        setBand (0, FilterType::lowShelf, 1000.0f, 6.0f);
        setBand (1, FilterType::bell, 4000.0f, 0.0f);
        select (0);
        startCleanHistory();
        press (textKey ('t'));   // something an undo could take back: the shelf becomes a bell
        // Puts the type change into the history, so that Ctrl+Z during the drag would have
        // something to undo. If it got through, band 0 would be a low shelf again and the type
        // check below would fail.
        flushToUndo();
        // f, d and p are toggles pressed once each per drag. They have to start off for the checks
        // below to find them on.
        probe->analyzerFrozen = false;
        processor->deltaMonitorEnabled.store (false);
        probe->setPeakHold (false);
        drag.start();
        ASSERT_TRUE (*drag.flag);
        ASSERT_EQ (probe->dragBand, 0);
        // Reset after the press, so that a total of zero covers just the keys sent during the
        // drag.
        gestures->reset();

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.what);
            EXPECT_EQ (press (row.key), row.used);
        }
        // Nothing touched the bands or the selection...
        EXPECT_EQ (gestures->totalBegins(), 0);
        EXPECT_EQ ((int) value (0, Ids::type), FilterType::bell);
        EXPECT_EQ (value (0, Ids::on), 1.0f);
        EXPECT_LT (value (0, Ids::bypass), 0.5f);
        EXPECT_NEAR (value (0, Ids::freq), 1000.0f, 0.5f);
        EXPECT_NEAR (value (0, Ids::gain), 6.0f, 1e-4f);
        EXPECT_FALSE (probe->valueEditor.isVisible());
        EXPECT_EQ (probe->selectedBand, 0);
        // The drag must still be running after all the keys, including those that pass on.
        EXPECT_TRUE (*drag.flag);
        // ...while the view keys did their work.
        EXPECT_TRUE (probe->analyzerFrozen);
        EXPECT_TRUE (processor->deltaMonitorEnabled.load());
        EXPECT_TRUE (probe->peakHoldEnabled);

        // Escape is kept out of the table because it ends the drag, and the remaining rows would
        // then run without one.
        EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (*drag.flag);
        EXPECT_EQ (probe->dragBand, -1);
    }
}

TEST_F (BoardKeysTest, EscapeEndsAGroupDragsGesturesAlsoForAMemberThatWentOff)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    setBand (1, FilterType::bell, 3000.0f, 0.0f);
    selectGroup ({ 0, 1 }, 0);
    gestures->reset();
    const auto node = board->nodePosition (0);
    pointerDown (node);
    pointerDrag (node.translated (30.0f, -20.0f));   // past the threshold: the group's four gestures open
    // Frequency and gain for each of the two bands.
    ASSERT_EQ (gestures->openGestures(), 4);
    // From here on band 1 no longer counts as an active band, but its two gestures are still open.
    // Escape has to end the gestures the drag began, not those of the bands that happen to be on
    // now.
    setParameter (bandId (1, Ids::on), 0.0f);   // automation switches the second band off

    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_FALSE (probe->draggingNode);
    EXPECT_EQ (probe->dragBand, -1);
    // The next Escapes fade the inspector the press showed, then only drop the selection.
    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_EQ (probe->selectedBand, 0);
    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_EQ (probe->selectedBand, -1);
}

TEST_F (BoardKeysTest, EscapeCancelsALassoThenFadesTheInspectorThenDeselects)
{
    setBand (0, FilterType::bell, 1000.0f, 3.0f);
    select (0);
    // A press alone leaves the lasso pending. It also leaves the selection in place, which the
    // later steps need.
    pointerDown ({ 100.0f, 100.0f });   // empty board: a lasso, once the pointer leaves the threshold
    ASSERT_TRUE (probe->lassoPending);
    // Shown by hand, so that all three things Escape can cancel are present at once: lasso,
    // inspector and selection.
    probe->inspector.setVisible (true);
    probe->inspector.fadeIn();

    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (probe->lassoPending);
    EXPECT_FALSE (probe->lassoActive);
    // The fade target is still 1, so the first Escape took the lasso and nothing else. Each press
    // may undo one layer only.
    EXPECT_EQ (kelvane::ui::InspectorTestAccess (probe->inspector).fadeTarget(), 1.0f);

    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_EQ (kelvane::ui::InspectorTestAccess (probe->inspector).fadeTarget(), 0.0f);
    EXPECT_EQ (probe->selectedBand, 0);

    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_EQ (probe->selectedBand, -1);
    // Deselecting also has to stop the engine metering the band, not just clear the display's own
    // field.
    EXPECT_EQ (processor->bandEngine.meteredBand.load(), -1);

    // With nothing left to cancel the key is not used and passes on.
    EXPECT_FALSE (press (keyCode (juce::KeyPress::escapeKey)));
}

//==============================================================================
TEST_F (BoardKeysTest, TypingADigitOpensTheQuickEntryWithThatCharacter)
{
    setBand (6, FilterType::bell, 1000.0f, 0.0f);
    select (6);
    EXPECT_TRUE (press (textKey ('1')));
    auto& editor = probe->valueEditor;
    const kelvane::ui::ValueEditorTestAccess editorAccess (editor);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.isQuickEntry());
    // The editor counts bands from 1, so index 6 is shown as 7.
    EXPECT_EQ (editorAccess.bandNumber(), 7);
    EXPECT_EQ (editorAccess.bandColour(), kelvane::ui::bandColour (6));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> ((boardWidth - 220) / 2, boardHeight - 54, 220, 24));
    EXPECT_EQ (editorAccess.textField().getText(), "1");
    // The caret stands behind the first character and nothing is highlighted. A highlighted text
    // would be replaced by the next character typed.
    EXPECT_EQ (editorAccess.textField().getCaretPosition(), 1);
    EXPECT_TRUE (editorAccess.textField().getHighlightedRegion().isEmpty());
    EXPECT_EQ (probe->valueEditorBand, 6);
    EXPECT_EQ (probe->quickEntryText, "1");
    EXPECT_TRUE (editor.isTimerRunning());

    // Open already: the board leaves further characters alone.
    EXPECT_FALSE (press (textKey ('2')));
    EXPECT_EQ (editorAccess.textField().getText(), "1");
    // Closing also has to clear the preview text, or the board would go on showing a line that is
    // no longer being edited.
    editor.close();
    EXPECT_TRUE (probe->quickEntryText.isEmpty());
}

TEST_F (BoardKeysTest, OnlyAsciiDigitsSignsAndThePointOpenTheQuickEntry)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    struct Row { juce::juce_wchar c; bool opens; };
    const Row rows[] = { { '0', true }, { '9', true }, { '+', true }, { '-', true }, { '.', true },
                         { ',', false }, { 0x0663, false /* Arabic-Indic three */ }, { 0xff15, false /* full-width five */ } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ((int) row.c);
        // Must come first: while the editor is open the board leaves characters alone, so a row
        // after one that opened it would report false.
        probe->valueEditor.close();
        select (0);
        EXPECT_EQ (press (textKey (row.c)), row.opens);
        EXPECT_EQ (probe->valueEditor.isVisible(), row.opens);
    }
}

TEST_F (BoardKeysTest, AQuickEntryLeftWithABadTokenClosesWhenTheFocusGoesAndTypingOpensItAgain)
{
    setBand (0, FilterType::bell, 500.0f, 0.0f);
    select (0);
    auto& editor = probe->valueEditor;
    const kelvane::ui::ValueEditorTestAccess editorAccess (editor);
    EXPECT_TRUE (press (textKey ('1')));
    // One good token and one bad one. 1k is applied and moves the band from 500 to 1000 Hz, while
    // zz is an error and keeps the line open.
    editorAccess.textField().setText ("1k zz", false);
    editorAccess.textField().keyPressed (keyCode (juce::KeyPress::returnKey));
    // A JUCE text editor posts its Return and focus notifications as messages, so nothing has
    // happened until the queue has run.
    kelvane::test::pumpMessages();
    ASSERT_TRUE (editor.isVisible()) << "Return keeps a line with an error open";
    EXPECT_NEAR (value (0, Ids::freq), 1000.0f, 0.5f);

    // A click elsewhere: the good tokens stand, the line closes and the preview goes.
    editorAccess.textField().focusLost (juce::Component::focusChangedByMouseClick);
    kelvane::test::pumpMessages();
    EXPECT_FALSE (editor.isVisible());
    EXPECT_TRUE (probe->quickEntryText.isEmpty());
    EXPECT_NEAR (value (0, Ids::freq), 1000.0f, 0.5f);

    // Typing on the board opens the quick entry again.
    EXPECT_TRUE (press (textKey ('2')));
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editorAccess.textField().getText(), "2");
    // The earlier error must not carry over into the newly opened line.
    EXPECT_EQ (editorAccess.errorTicks(), 0);

    // Escape reaching the board while the editor is open (it does not have the focus) closes it
    // and leaves the selection; the next Escape deselects.
    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (probe->selectedBand, 0);
    EXPECT_NEAR (value (0, Ids::freq), 1000.0f, 0.5f) << "Escape applies nothing";
    EXPECT_TRUE (press (keyCode (juce::KeyPress::escapeKey)));
    EXPECT_EQ (probe->selectedBand, -1);
}

TEST_F (BoardKeysTest, QuickEntryTabAppliesAndMovesToTheNextBand)
{
    setBand (0, FilterType::bell, 1000.0f, 0.0f);
    setBand (1, FilterType::bell, 4000.0f, 0.0f);
    select (0);
    press (textKey ('+'));
    // Replaces the "+" that opened the editor with a whole line, without sending a change
    // notification.
    kelvane::ui::ValueEditorTestAccess (probe->valueEditor).textField().setText ("+4 q2", false);
    // Taken right before Tab, so the history holds just what applying the line adds.
    startCleanHistory();
    kelvane::ui::ValueEditorTestAccess (probe->valueEditor).textField().keyPressed (keyCode (juce::KeyPress::tabKey));
    EXPECT_NEAR (value (0, Ids::gain), 4.0f, 1e-4f);
    EXPECT_NEAR (value (0, Ids::q), 2.0f, 1e-4f);
    // The selection and the open editor move together to band 1, shown as number 2, and the line
    // starts out empty again.
    EXPECT_EQ (probe->selectedBand, 1);
    EXPECT_EQ (probe->valueEditorBand, 1);
    EXPECT_EQ (kelvane::ui::ValueEditorTestAccess (probe->valueEditor).bandNumber(), 2);
    EXPECT_TRUE (probe->quickEntryText.isEmpty());
    flushToUndo();
    // A single undo has to take back gain and Q together, so the line counts as one step although
    // it sets two parameters.
    processor->undoManager.undo();
    EXPECT_NEAR (value (0, Ids::gain), 0.0f, 1e-4f);
    EXPECT_NEAR (value (0, Ids::q), 1.0f, 1e-4f);
}

//==============================================================================
TEST_F (BoardKeysTest, ClearAllBandsDoesNothingWithoutBands)
{
    startCleanHistory();
    board->clearAllBands();
    flushToUndo();
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_LT (probe->eraserProgress, 0.0f);
    EXPECT_FALSE (probe->eraserSnapshot.isValid());
    EXPECT_EQ (gestures->totalBegins(), 0);
}

TEST_F (BoardKeysTest, ClearAllBandsIsOneStepThatRestoresBandsAndMemos)
{
    for (int b : { 1, 5, 20 })
    {
        setBand (b, FilterType::bell, 200.0f * (float) (b + 1), 3.0f);
        setMemo (b, "note " + juce::String (b));
    }
    select (5);
    startCleanHistory();

    board->clearAllBands();
    for (int b : { 1, 5, 20 })
    {
        EXPECT_EQ (value (b, Ids::on), 0.0f);
        EXPECT_TRUE (memo (b).isEmpty());
    }
    EXPECT_EQ (probe->selectedBand, -1);
    // Zero is the start of the wipe. The bands are already off by now, so the animation relies on
    // the snapshot, which has to cover the whole board.
    EXPECT_EQ (probe->eraserProgress, 0.0f);
    EXPECT_TRUE (probe->eraserSnapshot.isValid());
    EXPECT_EQ (probe->eraserSnapshot.getBounds(), board->getLocalBounds());
    EXPECT_EQ (lastUndoName(), "Clear all bands");

    // One undo brings back all three bands with their memos, and the history is empty afterwards.
    processor->undoManager.undo();
    for (int b : { 1, 5, 20 })
    {
        EXPECT_EQ (value (b, Ids::on), 1.0f);
        EXPECT_EQ (memo (b), "note " + juce::String (b));
    }
    EXPECT_FALSE (processor->undoManager.canUndo());
}

//==============================================================================
TEST_F (BoardKeysTest, HintsBySituation)
{
    // Set once for all rows: the bands must outlast openBoard, while drags, hovers and selections
    // must not. Band 0 is a plain bell, band 1 a Brickwall cut and band 2 a cut with an ordinary
    // slope.
    setBand (0, FilterType::bell, 1000.0f, 3.0f);
    setBand (1, FilterType::lowCut, 40.0f, 0.0f, 0.7f, 6);
    setBand (2, FilterType::highCut, 30000.0f, 0.0f, 0.7f, 1);

    // Drags and hovers through the pointer on band 0; selections, a view setting and a marker
    // index past the picks (which no pointer reaches) planted.
    struct Row { const char* what; std::function<void()> setUp; juce::String hint; };
    const auto altButton = kelvane::test::leftButton.withFlags (juce::ModifierKeys::altModifier);
    // Joins the parts with the same separator the board uses, which keeps the table readable.
    auto j = [] (std::initializer_list<const char*> parts)
    {
        juce::StringArray a;
        for (auto* p : parts)
            a.add (p);
        return a.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
    };
    const juce::String selectionHint = j ({ "arrows: nudge", "tab: next band", "type: set values", "b: bypass", "t: type", "del: delete" });
    const juce::String cutHint = j ({ "arrows: nudge", "tab: next band", "type: set values", "up/down: slope", "b: bypass", "t: type", "del: delete" });
    // Several rows meet more than one condition, which fixes the precedence. A node drag also has
    // the pointer over the node and shows the drag's hint, and hovering the primary band's node
    // shows the node's hint, not the one for a selection. In a group, one cut is enough for the
    // slope reminder even when the primary is a bell. An index beyond the pick count falls back to
    // the hint for an empty board.
    const Row rows[] = {
        { "nothing", [] {}, j ({ "double-click: add band", "drag: select", "right-click: options", "f: freeze analyzer", "d: delta" }) },
        { "listening", [&] { pointerDown (board->nodePosition (0), altButton); }, j ({ "scrub: sweep freq", "shift: no snap", "wheel: q", "esc: cancel" }) },
        { "handle drag", [this] { pointerDown (chevronAbove (0)); }, j ({ "drag: dynamic range", "alt: fine" }) },
        { "q drag", [this] { pointerDown (onCurve (0, -60.0f)); }, j ({ "drag: q width", "esc: cancel" }) },
        { "node drag", [this] { pointerDown (board->nodePosition (0)); }, j ({ "shift: freq only", "cmd: gain only", "alt: fine", "esc: cancel" }) },
        { "node drag with note snap", [this] { probe->noteSnapEnabled = true; pointerDown (board->nodePosition (0)); },
          j ({ "shift: freq only", "cmd: gain only", "alt: fine", "esc: cancel", "shift: no note-snap" }) },
        { "over a handle", [this] { pointerMove (chevronAbove (0)); }, j ({ "drag: dynamic range", "alt+wheel: range" }) },
        { "over a node", [this] { probe->selectedBand = 0; pointerMove (board->nodePosition (0)); },
          j ({ "drag: freq/gain", "wheel: q", "alt-hold: listen", "cmd-click: multi", "double-click: type" }) },
        { "over a curve", [this] { pointerMove (onCurve (0, -60.0f)); }, j ({ "drag: q width", "wheel: q" }) },
        { "a bell selected", [this] { probe->selectedBand = 0; probe->multiSelection.setBit (0); }, selectionHint },
        { "a bell with a cut in the group", [this] { probe->selectedBand = 0; probe->multiSelection.setBit (0); probe->multiSelection.setBit (2); }, cutHint },
        { "a brickwall at zero latency", [this] { probe->selectedBand = 1; probe->multiSelection.setBit (1); },
          "brickwall: linear phase only (96dB here)" + dot + cutHint },
        { "a resonance marker past the picks", [this] { probe->hoveredResonance = 0; probe->resonancePickCount = 0; },
          j ({ "double-click: add band", "drag: select", "right-click: options", "f: freeze analyzer", "d: delta" }) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Clears what the previous row left behind, such as a drag that was pressed and never
        // released.
        openBoard();
        row.setUp();
        EXPECT_EQ (probe->hintText(), row.hint);
    }
}

TEST_F (BoardKeysTest, HintsNameTheResonanceCut)
{
    probe->setResonanceHunter (true);
    // Two picks with different values, and the pointer goes to the second. The hovered index and
    // the gain in the hint must both come from that one.
    probe->resonancePicks[0] = { 50, 1171.875f, -30.0f, 12.0f, 0.9f };
    probe->resonancePicks[1] = { 100, 2343.75f, -35.0f, 10.0f, 0.8f };
    probe->resonancePickCount = 2;
    pointerMove (probe->resonanceMarkerCentre (probe->resonancePicks[1], (float) boardHeight));
    ASSERT_EQ (probe->hoveredResonance, 1);
    const float cut = BoardTestAccess::resonanceCutGain (probe->resonancePicks[1]);
    EXPECT_EQ (probe->hintText(), "click: cut this resonance (" + juce::String (cut, 1) + " dB)");
}

// A cut at or above the host's Nyquist in the linear-phase engine: a high cut there passes
// everything and a low cut removes everything, and the hint says which. Bands the minimum-phase
// engine runs, and other types, design their filter inside the band and get no such hint. The
// words are checked against the band's response as the linear-phase engine realises it.
TEST_F (BoardKeysTest, TheNyquistHintSaysWhatTheCutDoes)
{
    const juce::String noEffect ("beyond Nyquist - no effect at this rate");
    const juce::String removesAll ("beyond Nyquist - removes everything at this rate");
    // nyquistPart is both the expected wording and the switch for the response check further down.
    struct Row
    {
        const char* what;
        bool linearPhase;
        int type;
        float freq;
        int slope;
        double rate;
        bool dynamics;
        juce::String nyquistPart;   // empty: no Nyquist hint
    };
    // At 48 kHz the limit is 24000 Hz. A cut at exactly 24000 counts as beyond it and one at 23990
    // does not. The 44.1 kHz rows repeat this at 22050, so the limit must follow the rate. The
    // rows with an empty part each drop one condition: linear phase, a cut type, or dynamics being
    // off.
    const Row rows[] = {
        { "low cut above Nyquist", true, FilterType::lowCut, 30000.0f, 0, 48000.0, false, removesAll },
        { "low cut at Nyquist", true, FilterType::lowCut, 24000.0f, 3, 48000.0, false, removesAll },
        { "brickwall low cut above Nyquist", true, FilterType::lowCut, 30000.0f, 6, 48000.0, false, removesAll },
        { "low cut at 44.1 kHz's Nyquist", true, FilterType::lowCut, 22050.0f, 1, 44100.0, false, removesAll },
        { "high cut above Nyquist", true, FilterType::highCut, 30000.0f, 6, 48000.0, false, noEffect },
        { "high cut at Nyquist", true, FilterType::highCut, 24000.0f, 0, 48000.0, false, noEffect },
        { "high cut at 44.1 kHz's Nyquist", true, FilterType::highCut, 22050.0f, 3, 44100.0, false, noEffect },
        { "low cut just below Nyquist", true, FilterType::lowCut, 23990.0f, 0, 48000.0, false, {} },
        { "zero latency: low cut above Nyquist", false, FilterType::lowCut, 30000.0f, 0, 48000.0, false, {} },
        { "zero latency: high cut above Nyquist", false, FilterType::highCut, 30000.0f, 0, 48000.0, false, {} },
        { "dynamics keep the band at zero latency", true, FilterType::lowCut, 30000.0f, 0, 48000.0, true, {} },
        { "a bell above Nyquist", true, FilterType::bell, 30000.0f, 0, 48000.0, false, {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Stored before the board is opened, so that the board works with this row's rate from the
        // start.
        processor->currentSampleRate.store (row.rate);
        openBoard();
        setParameter (Ids::phaseMode, row.linearPhase ? 1.0f : 0.0f);
        setBand (2, row.type, row.freq, 6.0f, 0.7f, row.slope);
        setParameter (bandId (2, Ids::dynOn), row.dynamics ? 1.0f : 0.0f);
        probe->selectedBand = 2;
        probe->multiSelection.setBit (2);

        const auto hint = probe->hintText();
        // The condition goes both ways: a hint that appears where none is due fails just like a
        // missing one.
        EXPECT_EQ (hint.contains ("beyond Nyquist"), row.nyquistPart.isNotEmpty()) << hint;
        if (row.nyquistPart.isNotEmpty())
        {
            // The Nyquist notice comes first and the key reminders follow directly, so in the
            // Brickwall rows too no other warning stands between them.
            EXPECT_TRUE (hint.startsWith (row.nyquistPart + dot + "arrows: nudge")) << hint;
        }

        // The highest probe scales with the rate, 22560 Hz at 48 kHz and 20727 Hz at 44.1 kHz, so
        // it stays below Nyquist in every row.
        for (double hz : { 40.0, 1000.0, 15000.0, 0.47 * row.rate })
        {
            const double m = probe->bandMagnitude (2, row.type, row.slope, row.freq, 6.0f, 0.7f, hz, row.rate);
            if (row.nyquistPart == noEffect)
            {
                // The magnitude is a linear factor, so 1.0 means 0 dB: the band changes nothing.
                EXPECT_DOUBLE_EQ (m, 1.0) << hz;
            }
            else if (row.nyquistPart == removesAll)
            {
                // Below -60 dB is a factor under 0.001. A magnitude of exactly zero gives minus
                // infinity here and passes as well.
                EXPECT_LT (20.0 * std::log10 (m), -60.0) << hz;
            }
        }
    }
    processor->currentSampleRate.store (48000.0);
}

TEST_F (BoardKeysTest, TheSeparatorIsASpacedMiddleDotInUtf8)
{
    const auto hint = probe->hintText();
    // Compared as raw bytes, because two strings built the same wrong way would still be equal.
    // Had the separator been read one byte at a time, it would come out as C3 82 C2 B7 and the
    // search would fail.
    const std::string bytes = hint.toStdString();
    EXPECT_NE (bytes.find ("add band \xc2\xb7 drag"), std::string::npos);
}

TEST_F (BoardKeysTest, PublishHintSendsTheModesHintEveryTime)
{
    probe->publishHint();
    probe->publishHint();
    // Two calls, two entries: a hint is sent even when its text has not changed. The exact count
    // also requires that set-up has sent none.
    ASSERT_EQ (hints.size(), 2);
    EXPECT_EQ (hints[0], hints[1]);
    EXPECT_EQ (hints[0], probe->hintText());

    // While a tool is active its own instructions take the place of the usual hint.
    probe->toolMode = EqDisplay::ToolMode::doodle;
    probe->publishHint();
    EXPECT_EQ (hints.strings.getLast(), "Drag to doodle in yellow chalk" + dot + "right-drag (or Alt+drag) to erase a stroke" + dot + "Esc = done");
    probe->toolMode = EqDisplay::ToolMode::drawEq;
    probe->publishHint();
    EXPECT_EQ (hints.strings.getLast(), "Draw over a region to reshape it" + dot + "applies as you lift the chalk" + dot + "Esc = done");

    board->onHint = nullptr;
    probe->publishHint();   // nothing to call: no crash
    // Back to the normal mode, so tear-down does not run with a drawing tool active.
    probe->toolMode = EqDisplay::ToolMode::edit;
}
