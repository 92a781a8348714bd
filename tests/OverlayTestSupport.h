#pragma once

// Helpers for the editor overlays' tests: synthesised clicks, snapshots of a component at a
// size, and PNGs written to the test output folder.

#include "ChalkTestSupport.h"
#include "TestMouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::test
{

// The component painted on its own into a transparent image of its size (at least 1 x 1).
inline juce::Image snapshotOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

} // namespace kelvane::test
