#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// The plug-in's keys belong to the board. Every control inside the panel (buttons, combo boxes,
// sliders, their value boxes) is left out of the keyboard focus: neither Tab nor a click gives it
// to them, so the focus stays where it was and nothing holds it unseen. Text fields keep taking
// it, since typing needs it, and show a focus ring while they have it. A value box that edits on
// a click opens such a field of its own. The panel itself is left as it is.
void keepControlsOutOfKeyboardFocus (juce::Component& panel);

// Brings the keyboard focus back to its home (a component, or the first one inside it that takes
// the focus) when it is left nowhere while the home's window still has the system's focus: a text
// field that closes (a value typed into the OUTPUT box) takes the focus with it, and the board's
// keys would otherwise reach nothing until the next click. A window that loses the focus to
// another keeps it lost.
class KeyboardFocusHome : private juce::FocusChangeListener
{
public:
    explicit KeyboardFocusHome (juce::Component& home);
    ~KeyboardFocusHome() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& home;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusHome)
};
} // namespace kelvane::ui
