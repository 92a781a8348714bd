#include "ui/editor/KeyboardFocusHome.h"

namespace kelvane::ui
{
KeyboardFocusHome::KeyboardFocusHome (juce::Component& h) : home (h)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusHome::~KeyboardFocusHome()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusHome::globalFocusChanged (juce::Component* focused)
{
    // Told asynchronously: the focus may have found a place since.
    if (focused != nullptr || juce::Component::getCurrentlyFocusedComponent() != nullptr || ! home.isShowing())
        return;
    // Only while the window has the system's focus: grabbing it back from another window would steal it.
    if (auto* peer = home.getPeer(); peer != nullptr && peer->isFocused())
        home.grabKeyboardFocus();
}
} // namespace kelvane::ui
