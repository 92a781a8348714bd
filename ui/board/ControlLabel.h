#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{
// One control's caption and the rectangle it is drawn in. Panels rebuild a list of these in
// resized() and draw them in paint(), so captions follow the layout without label components.
struct ControlLabel
{
    juce::String text;
    juce::Rectangle<int> area;
};
} // namespace kelvane::ui
