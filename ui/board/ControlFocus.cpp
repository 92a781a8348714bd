/*
 * Walks the component tree below a panel depth first, switching keyboard focus off but leaving
 * each text editor and its children untouched.
 */
#include "ui/board/ControlFocus.h"

namespace kelvane::ui
{
void keepControlsOutOfKeyboardFocus (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
    {
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
            continue;
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
        keepControlsOutOfKeyboardFocus (*child);
    }
}
} // namespace kelvane::ui
