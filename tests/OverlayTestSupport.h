#pragma once

// Helpers for the editor overlays' tests: synthesised clicks, snapshots of a component at a
// size, and PNGs written to the test output folder.

#include "ChalkTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::test
{

// A left-button press at a point of the component, as the framework would deliver it.
inline juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, position, now, 1, false);
}

// The component painted on its own into a transparent image of its size (at least 1 x 1).
inline juce::Image snapshotOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

} // namespace kelvane::test
