/*
 * Runs the preset, undo and A/B controls and shows the processor's state by polling it. A timer
 * tick refreshes the labels, moves the switch thumb, closes finished undo groups and repaints the
 * correlation readout when its text differs. Preset loads and A/B actions call onBeforeChange
 * ahead of the processor, so its receiver still sees the old settings. Menus open asynchronously:
 * a build method assigns the item ids, and a guarded callback later hands the chosen id to the
 * matching handler. Long presses are timed by the buttons themselves, which then hold back the
 * click that follows.
 */
#include "ui/editor/TopBar.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Juce7Compat.h"
#include "ui/chalk/Palette.h"
#include "ui/editor/EditorWindowing.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
    // The symbols are written as UTF-8 bytes, which the plain juce::String constructor does not
    // decode; it expects ASCII.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    constexpr int timerIntervalMs = 33;
    constexpr float switchEasing = 0.35f;
    constexpr float switchSnap = 0.01f;
} // namespace

TopBar::MillisecondClock TopBar::systemClock()
{
    // A 32-bit counter that wraps after about 49.7 days, so times taken from it are compared by
    // unsigned difference.
    return [] { return juce::Time::getMillisecondCounter(); };
}

TopBar::MenuPresenter TopBar::asyncMenuPresenter()
{
    return [] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback)
    {
        // Returns at once and delivers the choice later, so a callback must cope with its owner
        // having been deleted in the meantime.
        menu.showMenuAsync (options, std::move (callback));
    };
}

//==============================================================================
TopBar::TopBar (QuorvinaQAudioProcessor& p) : processor (p)
{
    // The wooden panel covers every pixel: nothing beneath it needs painting.
    setOpaque (true);
    struct Setup { juce::Button& button; const char* text; const char* title; const char* tooltip; };
    // The preset button starts without text because refresh() fills in the preset's name before
    // the constructor ends.
    const Setup setups[] = {
        { undoButton, "\xe2\x86\xb6", "Undo", "Undo (long-press: history)" },
        { redoButton, "\xe2\x86\xb7", "Redo", "Redo" },
        { prevButton, "<", "Previous preset", "Previous preset" },
        { presetButton, "", "Preset browser", "Presets - factory & user (long-press: timetable view)" },
        { nextButton, ">", "Next preset", "Next preset" },
        { helpButton, "?", "Help", "Show gesture cheat sheet (Esc to close)" },
    };
    for (const auto& s : setups)
    {
        s.button.setButtonText (utf8 (s.text));
        s.button.setTitle (s.title);
        s.button.setTooltip (s.tooltip);
    }
    abSwitch.setTitle ("A/B compare");
    abSwitch.setTooltip ("A/B compare - hold to audition, right-click: copy A/B");

    // Releasing the button after a long press still produces a click. Taking the suppressed flag
    // here stops that click from undoing a step on top of opening the history.
    undoButton.onClick = [this]
    {
        if (! undoButton.takeSuppressedClick())
            undoOnce();
    };
    undoButton.onLongPress = [this] { showUndoHistoryMenu(); };
    redoButton.onClick = [this] { redoOnce(); };
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    presetButton.onClick = [this]
    {
        if (! presetButton.takeSuppressedClick())
            showPresetMenu();
    };
    presetButton.onLongPress = [this]
    {
        if (onShowTimetable)
            onShowTimetable();
    };
    // refresh() tells the switch its new slot within the same call, so it does not wait for the
    // next tick to know which side is active.
    abSwitch.onToggle = [this]
    {
        if (onBeforeChange)
            onBeforeChange();
        processor.toggleAB();
        refresh();
    };
    abSwitch.onCopy = [this] (int destinationSlot)
    {
        if (onBeforeChange)
            onBeforeChange();
        processor.copyAB (destinationSlot);
    };
    helpButton.onClick = [this]
    {
        if (onShowHelp)
            onShowHelp();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &prevButton, &presetButton,
                                                             &nextButton, &abSwitch, &helpButton })
        addAndMakeVisible (c);

    // Sets the name, the slot and the arrow states now, so the bar does not appear with blank
    // values until the first tick.
    refresh();
    startTimer (timerIntervalMs);
}

TopBar::~TopBar()
{
    // Ends the ticks before the members that timerCallback() uses are destroyed.
    stopTimer();
}

//==============================================================================
void TopBar::refresh()
{
    const int n = (int) processor.factoryPresets.size();
    const int i = processor.currentPresetIndex;

    // A user preset's name wins over the factory index, and "Default" remains when neither
    // applies.
    juce::String name = "Default";
    if (processor.currentUserPresetName.isNotEmpty())
        name = processor.currentUserPresetName;
    else if (i >= 0 && i < n)
        name = processor.factoryPresets[(size_t) i].name;
    presetButton.setButtonText (name);

    abSwitch.showSlot (processor.activeABSlot);

    // A negative index means no factory preset is current and leaves both arrows enabled. With 20
    // presets, index 0 disables the left arrow and index 19 the right one; without presets both
    // are off.
    prevButton.setEnabled (n > 0 && i != 0);
    nextButton.setEnabled (n > 0 && (i < 0 || i < n - 1));
}

void TopBar::stepPreset (int step)
{
    const int n = (int) processor.factoryPresets.size();
    if (n == 0)
        return;

    // A negative index counts as 0 before the step is added, and the result is held inside the
    // list: -1 with a step back gives 0, and 19 of 20 with a step forward stays 19.
    const int target = juce::jlimit (0, n - 1, juce::jmax (processor.currentPresetIndex, 0) + step);
    if (onBeforeChange)
        onBeforeChange();
    processor.loadFactoryPreset (target);
    refresh();
}

// Parameter values reach the undo history on the parameter state's own timer; flushing first
// makes undo and redo act on the edits the user has made, and keeps redo from being dropped by
// an edit recorded only after the undo.
void TopBar::undoOnce()
{
    processor.apvts.copyState();
    // Nothing is refreshed here; the button states follow on the next timer tick.
    processor.undoManager.undo();
}

void TopBar::redoOnce()
{
    processor.apvts.copyState();
    processor.undoManager.redo();
}

//==============================================================================
void TopBar::resized()
{
    // 390 is the right end of the A/B switch, 334 + 56, so the group from undo to the switch is
    // centred as a block: a bar 1000 wide starts it at 305. Changing a width or gap below means
    // changing this number too.
    const int a = (getWidth() - 390) / 2;
    const int y = getHeight() / 2 - 12;

    undoButton.setBounds (a, y, 26, 24);
    redoButton.setBounds (a + 30, y, 26, 24);
    prevButton.setBounds (a + 76, y, 26, 24);
    presetButton.setBounds (a + 104, y, 190, 24);
    nextButton.setBounds (a + 296, y, 26, 24);
    abSwitch.setBounds (a + 334, y, 56, 24);
    // Placed from the right edge, independent of the centred group. It ends 112 pixels before that
    // edge, which leaves space for the correlation readout.
    helpButton.setBounds (getWidth() - 138, y, 26, 24);
}

void TopBar::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    paintWood (g);

    const auto titleFont = handFont (21.0f);
    const auto eqFont = handFont (23.0f);
    // A negative width means not measured yet. The texts and fonts are fixed, so one measurement
    // serves all later paints.
    if (titleWidth < 0.0f)
        titleWidth = compat::stringWidth (titleFont, "Kelvane");
    if (eqWidth < 0.0f)
        eqWidth = compat::stringWidth (eqFont, "EQ");

    g.setFont (titleFont);
    g.setColour (Palette::chalkWhite);
    g.drawText ("Kelvane", juce::Rectangle<int> (16, 0, (int) titleWidth + 4, h), juce::Justification::centredLeft, true);
    g.setFont (eqFont);
    g.setColour (Palette::chalkYellow);
    g.drawText ("EQ", juce::Rectangle<int> ((int) titleWidth + 23, 0, (int) eqWidth + 4, h),
                juce::Justification::centredLeft, true);
    drawChalkDust (g, { titleWidth + eqWidth + 31.0f, 0.3f * (float) h }, 7.0f, 6, Palette::chalkYellow, 55989u, 0.6f);

    // Read once, so that the number and its colour describe the same value even if the processor
    // changes it during the paint.
    const float c = processor.correlation.load();
    const auto text = correlationReadout (c);
    const auto monoReadout = monoFont (11.0f);
    const int x0 = w - 12;
    // Laid out from right to left: the value ends 12 pixels before the edge, and the label's box
    // ends 8 pixels before the value's. correlationArea() repeats this arithmetic and must change
    // with it.
    const int tw = (int) compat::stringWidth (monoReadout, text) + 6;
    g.setFont (monoReadout);
    g.setColour (correlationColour (c));
    g.drawText (text, juce::Rectangle<int> (x0 - tw, 0, tw, h), juce::Justification::centredRight, false);
    g.setFont (handFont (11.0f));
    g.setColour (Palette::dim);
    g.drawText ("CORR", juce::Rectangle<int> (x0 - tw - 48, 0, 40, h), juce::Justification::centredRight, false);
}

void TopBar::paintWood (juce::Graphics& g)
{
    // The constructor declares the bar opaque, so this has to cover the whole area or stale pixels
    // would remain.
    wood.draw (g, getWidth(), getHeight());
    g.setColour (Palette::wood);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

//==============================================================================
void TopBar::timerCallback()
{
    refresh();
    abSwitch.stepThumb();

    auto& undo = processor.undoManager;
    undoButton.setEnabled (undo.canUndo());
    redoButton.setEnabled (undo.canRedo());

    // Unsigned difference: the millisecond counter's wrap does no harm.
    const juce::uint32 quietMs = clock() - processor.lastParameterChangeMs.load();
    // Edits that follow each other within the quiet time stay in one transaction, so a long drag
    // of a control becomes one undo step. An empty transaction is left as it is, as there is
    // nothing to close.
    if (undo.getNumActionsInCurrentTransaction() > 0 && quietMs >= undoGroupingQuietMs)
        undo.beginNewTransaction();

    const auto text = correlationReadout (processor.correlation.load());
    // Comparing the text instead of the value saves repaints: 0.501 and 0.503 both read "+0.50".
    // The colour cannot be missed, since it turns red exactly when the sign in the text becomes
    // "-".
    if (text != correlationText)
    {
        correlationText = text;
        repaint (correlationArea (text));
    }
}

juce::String TopBar::correlationReadout (float correlation)
{
    // Infinite and undefined values read as "+0.00". The sign is written separately from the
    // magnitude, so -0.001 reads "-0.00" and positive values carry a visible plus.
    const float c = std::isfinite (correlation) ? correlation : 0.0f;
    return juce::String (c < 0.0f ? "-" : "+") + juce::String (std::abs (c), 2);
}

juce::Colour TopBar::correlationColour (float correlation)
{
    // The finite test keeps minus infinity from turning red while the readout shows it as plus
    // zero.
    return std::isfinite (correlation) && correlation < 0.0f ? Palette::chalkRed : Palette::chalkDim;
}

juce::Rectangle<int> TopBar::correlationArea (const juce::String& text) const
{
    // Uses the same text width as paint(). The area reaches 4 pixels beyond the label on the left
    // and beyond the value on the right, and overshoots the bar's height by 4 at the top and
    // bottom.
    const int w = (int) compat::stringWidth (monoFont (11.0f), text) + 6;
    return { getWidth() - 12 - w - 52, -4, juce::jmax (0, w + 56), juce::jmax (0, getHeight() + 8) };
}

//==============================================================================
juce::PopupMenu TopBar::buildPresetMenu()
{
    // Kept as a member because the chosen id comes back later: handlePresetMenuResult() must look
    // it up in the very list the ids were numbered from.
    userPresetNames = processor.getUserPresetNames();

    juce::PopupMenu menu;
    menu.addItem (timetableId, "Timetable view...");
    menu.addSeparator();
    // The id is the base plus the preset's index, which the handler reverses by subtraction.
    for (int i = 0; i < (int) processor.factoryPresets.size(); ++i)
        menu.addItem (firstFactoryPresetId + i, processor.factoryPresets[(size_t) i].name, true,
                      processor.isCurrentFactoryPreset (i));

    if (! userPresetNames.isEmpty())
    {
        menu.addSeparator();
        for (int j = 0; j < userPresetNames.size(); ++j)
            menu.addItem (firstUserPresetId + j, userPresetNames[j], true,
                          processor.isCurrentUserPreset (userPresetNames[j]));
    }

    menu.addSeparator();
    menu.addItem (savePresetId, "Save preset...");

    if (! userPresetNames.isEmpty())
    {
        // The same names get a second id range here, so that picking one for deletion cannot be
        // mistaken for loading it.
        juce::PopupMenu deleteMenu;
        for (int j = 0; j < userPresetNames.size(); ++j)
            deleteMenu.addItem (firstDeletePresetId + j, userPresetNames[j]);
        menu.addSubMenu ("Delete user preset", deleteMenu);
    }
    return menu;
}

void TopBar::handlePresetMenuResult (int r)
{
    const int numFactory = (int) processor.factoryPresets.size();

    // A dismissed menu reports 0, an id that no popup item may use.
    if (r == timetableId)
    {
        if (onShowTimetable)
            onShowTimetable();
    }
    else if (r >= firstFactoryPresetId && r < firstFactoryPresetId + numFactory)
    {
        if (onBeforeChange)
            onBeforeChange();
        processor.loadFactoryPreset (r - firstFactoryPresetId);
        refresh();
    }
    else if (r >= firstUserPresetId && r < savePresetId && r - firstUserPresetId < userPresetNames.size())
    {
        if (onBeforeChange)
            onBeforeChange();
        // The offset from the first id is the list index: firstUserPresetId + 2 loads the third
        // name. The condition has already checked it against the list's size.
        processor.loadUserPreset (userPresetNames[r - firstUserPresetId]);
        refresh();
    }
    else if (r == savePresetId)
    {
        // Passes the current user preset's name along, which is empty when no user preset is
        // current.
        if (onSavePreset)
            onSavePreset (processor.currentUserPresetName);
    }
    else if (r >= firstDeletePresetId && r - firstDeletePresetId < userPresetNames.size())
    {
        processor.deleteUserPreset (userPresetNames[r - firstDeletePresetId]);
        // Updates the label at once in case the deleted preset was the one it named.
        refresh();
    }
}

std::function<void (int)> TopBar::presetMenuCallback()
{
    // The bar can be deleted while the menu is open; the pointer then reads null and the choice is
    // dropped.
    return [safeThis = juce::Component::SafePointer<TopBar> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handlePresetMenuResult (result);
    };
}

void TopBar::showPresetMenu()
{
    auto menu = buildPresetMenu();
    // A popup menu does not take over the look of the component that opens it, so it is set by
    // hand.
    menu.setLookAndFeel (&getLookAndFeel());
    showMenu (menu,
              juce::PopupMenu::Options().withParentComponent (findMenuParent (*this)).withTargetComponent (presetButton),
              presetMenuCallback());
}

//==============================================================================
juce::PopupMenu TopBar::buildUndoHistoryMenu()
{
    processor.apvts.copyState();   // edits still waiting for the state's timer belong in the list
    const auto names = processor.undoManager.getUndoDescriptions();

    juce::PopupMenu menu;
    // Descriptions come in the order they would be undone, newest first, so item m stands for
    // undoing m steps. The list is cut at maxHistoryItems.
    const int k = juce::jmin (names.size(), maxHistoryItems);
    for (int m = 1; m <= k; ++m)
    {
        const auto& name = names[m - 1];
        // A transaction without a name is described by its distance: "Undo 1 step", "Undo 2
        // steps".
        menu.addItem (m, name.isNotEmpty() ? name : "Undo " + juce::String (m) + " step" + (m > 1 ? "s" : ""));
    }
    return menu;
}

void TopBar::handleUndoHistoryResult (int m)
{
    // Rejects 0 from a dismissed menu along with ids the history menu cannot contain.
    if (m < 1 || m > maxHistoryItems)
        return;

    processor.apvts.copyState();
    // Stops early once undo() reports that nothing was undone, so asking for 3 steps when 2 are
    // left undoes 2.
    for (int k = 0; k < m && processor.undoManager.undo(); ++k) {}
    refresh();
}

std::function<void (int)> TopBar::undoHistoryCallback()
{
    return [safeThis = juce::Component::SafePointer<TopBar> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleUndoHistoryResult (result);
    };
}

void TopBar::showUndoHistoryMenu()
{
    auto menu = buildUndoHistoryMenu();
    // With an empty history the long press opens nothing, and the click after it is still held
    // back.
    if (menu.getNumItems() == 0)
        return;
    menu.setLookAndFeel (&getLookAndFeel());

    showMenu (menu, juce::PopupMenu::Options().withParentComponent (findMenuParent (*this)).withTargetComponent (undoButton),
              undoHistoryCallback());
}

//==============================================================================
void TopBar::PressableButton::mouseDown (const juce::MouseEvent& e)
{
    LeftClickButton::mouseDown (e);
    if (pressedByOtherButton())
        return;
    // Both flags are cleared at each new press. A long press released outside the button gives no
    // click, so its suppression would otherwise survive and swallow the next real one.
    longPressFired = false;
    suppressClick = false;
    pressStartMs = clock();
    startTimer (timerIntervalMs);
}

// Leaving the button ends the long press for good: coming back with the mouse still held does not
// restart the timer, though a normal click remains possible.
void TopBar::PressableButton::mouseDrag (const juce::MouseEvent& e)
{
    // The framework sends no mouseExit while the button is held, so leaving is seen here.
    if (! getLocalBounds().toFloat().contains (e.position))
        stopTimer();
    LeftClickButton::mouseDrag (e);
}

void TopBar::PressableButton::mouseUp (const juce::MouseEvent& e)
{
    // Stopped before the base class handles the release, because that may run onClick and no long
    // press should follow a finished click.
    stopTimer();
    LeftClickButton::mouseUp (e);
}

void TopBar::PressableButton::mouseExit (const juce::MouseEvent& e)
{
    stopTimer();
    juce::TextButton::mouseExit (e);
}

bool TopBar::PressableButton::takeSuppressedClick() noexcept
{
    // Reading the flag also clears it, so one long press holds back one click and the next goes
    // through.
    const bool suppressed = suppressClick;
    suppressClick = false;
    return suppressed;
}

void TopBar::PressableButton::timerCallback()
{
    if (longPressFired || ! isDown())
        return;
    // Checked on ticks 33 ms apart, so the long press fires on the first tick at or after the
    // limit.
    if (clock() - pressStartMs < longPressMs)
        return;

    // The flags are set and the timer stopped before the callback, which may open a menu; a
    // release arriving after that already finds its click suppressed.
    longPressFired = true;
    suppressClick = true;
    stopTimer();
    if (onLongPress)
        onLongPress();
}

//==============================================================================
void TopBar::ABSwitch::showSlot (int activeSlot) noexcept
{
    // Limited to 0 or 1, since stepThumb() uses the slot as the thumb's end position. No repaint
    // is needed here: the next step sees the difference and repaints while moving.
    slot = juce::jlimit (0, 1, activeSlot);
}

void TopBar::ABSwitch::stepThumb()
{
    const auto target = (float) slot;
    if (position == target)
        return;
    // Each tick covers 35 % of the remaining way: from 0 to 1 the thumb passes 0.35, then about
    // 0.58, and arrives on the 11th tick. The snap is what ends it, because the equality test
    // above needs the exact target for the repaints to stop.
    auto p = position + (target - position) * switchEasing;
    if (std::abs (target - p) < switchSnap)
        p = target;
    position = p;
    repaint();
}

juce::PopupMenu TopBar::ABSwitch::buildCopyMenu()
{
    juce::PopupMenu menu;
    menu.addItem (copyAToB, utf8 ("Copy A \xe2\x86\x92 B"));
    menu.addItem (copyBToA, utf8 ("Copy B \xe2\x86\x92 A"));
    return menu;
}

void TopBar::ABSwitch::handleCopyMenuResult (int result)
{
    if (! onCopy)
        return;
    // The callback takes the slot written to, so copying A to B passes 1 and copying B to A passes
    // 0. A dismissed menu matches neither.
    if (result == copyAToB)
        onCopy (1);
    else if (result == copyBToA)
        onCopy (0);
}

void TopBar::ABSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        // A target of one pixel at the pointer makes the menu open where the click happened, not
        // at the edge of the switch.
        const auto screen = e.getScreenPosition();
        auto menu = buildCopyMenu();
        menu.setLookAndFeel (&getLookAndFeel());
        showMenu (menu,
                  juce::PopupMenu::Options()
                      .withParentComponent (findMenuParent (*this))
                      .withTargetScreenArea ({ screen.x, screen.y, 1, 1 }),
                  [safeThis = juce::Component::SafePointer<ABSwitch> (this)] (int result)
                  {
                      if (safeThis != nullptr)
                          safeThis->handleCopyMenuResult (result);
                  });
        return;
    }

    pressStartMs = clock();
    // At a width of 56, x from 28 upwards is B.
    const int clickedSlot = e.x >= getWidth() / 2 ? 1 : 0;
    // Decided before onToggle runs, because that call changes the slot. Pressing the side already
    // active arms nothing, so its release does nothing either.
    armed = clickedSlot != slot;
    if (armed && onToggle)
        onToggle();
}

void TopBar::ABSwitch::mouseUp (const juce::MouseEvent&)
{
    // The sides were swapped on the press. A hold longer than auditionMs counts as listening in
    // and swaps back on release, while a shorter click leaves the new side active.
    if (armed && clock() - pressStartMs > auditionMs && onToggle)
        onToggle();
    armed = false;
}

void TopBar::ABSwitch::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();
    const float half = w * 0.5f;
    const float p = position;

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (bounds, 5.0f);

    g.setColour (Palette::chalkYellow.withAlpha ((juce::uint8) 46));
    // The thumb slides by half the width as p goes from 0 to 1: at a width of 56 it starts at x 1
    // for A and at x 29 for B, 26 wide both times.
    g.fillRoundedRectangle ({ half * p + 1.0f, 1.0f, juce::jmax (0.0f, half - 2.0f), juce::jmax (0.0f, h - 2.0f) }, 4.0f);

    drawChalkStroke (g, makeWobblyRoundedRect ({ 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) },
                                               43868u, 0.8f, 5.0f),
                     Palette::dim, 1.1f, 43869u, true);
    drawChalkLine (g, { half, 4.0f }, { half, h - 4.0f }, Palette::dim, 1.0f, 43870u);

    g.setFont (handFont (13.5f));
    // The two letters cross-fade with the thumb. At p = 0 the A is solid yellow and the B plain
    // dim, at p = 1 the reverse, and at 0.5 both have the same mixed colour.
    g.setColour (Palette::chalkYellow.withAlpha ((1.0f - p) * 0.6f + 0.4f).interpolatedWith (Palette::chalkDim, p));
    g.drawText ("A", juce::Rectangle<float> (0.0f, 0.0f, half, h), juce::Justification::centred, false);
    g.setColour (Palette::chalkYellow.withAlpha (p * 0.6f + 0.4f).interpolatedWith (Palette::chalkDim, 1.0f - p));
    g.drawText ("B", juce::Rectangle<float> (half, 0.0f, half, h), juce::Justification::centred, false);
}
} // namespace kelvane::ui
