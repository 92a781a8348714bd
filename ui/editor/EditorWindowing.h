#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// The component that popup menus should open in: the nearest enclosing plug-in editor, so menus
// open inside the scaled window; the top-most ancestor when there is none; itself without a parent.
juce::Component* findEditorAncestor (juce::Component& component);

// Switches the component's window to the rendering engine named "Software Renderer" when its
// peer offers one. On Linux JUCE has a single renderer and offers no such choice, so this leaves
// the window as it is there.
void useSoftwareRenderer (juce::Component& component);

// The component a popup menu of the given component is parented to: the child of the nearest
// enclosing editor that holds the component (the scaled design-space content), so the menu is
// drawn at the window's scale; the editor itself is not scaled and would show it at scale 1.
// findEditorAncestor's answer when the component is not inside such a child.
juce::Component* findMenuParent (juce::Component& component);
} // namespace kelvane::ui
