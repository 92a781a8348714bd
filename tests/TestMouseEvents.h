#pragma once

// Mouse events synthesised as the framework would deliver them, for tests that call a
// component's own mouse handlers.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::test
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftButtonShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

// An event on the component at a local position, for a press that began at downPosition (what
// a drag measures its distance from).
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods, int clicks, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, false);
}

// An event on the component at a local position, pressed at that same spot (left button unless
// told otherwise).
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = leftButton, int clicks = 1)
{
    return mouseEventAt (component, position, mods, clicks, position);
}
} // namespace kelvane::test
