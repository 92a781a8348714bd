#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// The frame a panel draws before its own contents exist: its fill, a chalk-dim outline and its
// caption, so the layout can be seen and checked.
void drawPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, const juce::String& caption);
} // namespace kelvane::ui
