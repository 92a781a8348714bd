#pragma once

// The top bar's test access: what its tests (and its benchmark) read of its state, the clock
// its timings read and the presenter its menus open through. Everything else is driven through
// the bar's buttons and switch with synthesised mouse events.

#include "ui/editor/TopBar.h"

#include <utility>

namespace kelvane::ui
{
struct TopBarTestAccess
{
    explicit TopBarTestAccess (TopBar& topBar) : bar (topBar) {}

    TopBar::PressableButton& undoButton() const { return bar.undoButton; }
    TopBar::PressableButton& presetButton() const { return bar.presetButton; }
    juce::TextButton& redoButton() const { return bar.redoButton; }
    juce::TextButton& prevButton() const { return bar.prevButton; }
    juce::TextButton& nextButton() const { return bar.nextButton; }
    juce::TextButton& helpButton() const { return bar.helpButton; }
    TopBar::ABSwitch& abSwitch() const { return bar.abSwitch; }

    // Every timing of the bar, its buttons and its switch reads this clock from here on.
    void useClock (const TopBar::MillisecondClock& clock) const
    {
        bar.clock = clock;
        bar.undoButton.clock = clock;
        bar.presetButton.clock = clock;
        bar.abSwitch.clock = clock;
    }

    // Every menu of the bar and its switch opens through this presenter from here on.
    void useMenuPresenter (const TopBar::MenuPresenter& presenter) const
    {
        bar.showMenu = presenter;
        bar.abSwitch.showMenu = presenter;
    }

    // The preset menu as it would open now (it also remembers the user preset names it lists).
    juce::PopupMenu buildPresetMenu() const { return bar.buildPresetMenu(); }
    const juce::StringArray& userPresetNames() const { return bar.userPresetNames; }

    const juce::String& correlationText() const { return bar.correlationText; }
    juce::Rectangle<int> correlationArea (const juce::String& text) const { return bar.correlationArea (text); }
    static juce::String correlationReadout (float c) { return TopBar::correlationReadout (c); }
    static juce::Colour correlationColour (float c) { return TopBar::correlationColour (c); }

    int switchSlot() const { return bar.abSwitch.slot; }
    float switchPosition() const { return bar.abSwitch.position; }
    bool switchArmed() const { return bar.abSwitch.armed; }
    static bool clickSuppressed (const TopBar::PressableButton& button) { return button.suppressClick; }

    TopBar& bar;
};
} // namespace kelvane::ui
