#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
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
