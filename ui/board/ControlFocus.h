#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// The plug-in's keys belong to the board. Every control inside the panel (buttons, combo boxes,
// sliders, their value boxes) is left out of the keyboard focus: neither Tab nor a click gives it
// to them, so the focus stays where it was and nothing holds it unseen for Return to press. Text
// fields keep taking it, since typing needs it, and show a focus ring while they have it. A value
// box that edits on a click opens such a field of its own. The panel itself is left as it is.
void keepControlsOutOfKeyboardFocus (juce::Component& panel);
} // namespace kelvane::ui
