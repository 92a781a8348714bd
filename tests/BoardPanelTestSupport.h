#pragma once

// Helpers shared by the tests of the board's floating panels: synthesised mouse events, change
// gesture counters on parameters, the message loop pump and PNG output.

#include "ChalkTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelvane::test
{

// A mouse event on a component at a local position, as the framework would deliver it.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, int clicks = 1,
                                      juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, false);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftButtonShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

// Counts the change gestures one parameter sees: each begin and each end.
class ParameterGestures : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterGestures (juce::AudioProcessorParameter* p) : parameter (p)
    {
        if (parameter != nullptr)
            parameter->addListener (this);
    }

    ~ParameterGestures() override
    {
        if (parameter != nullptr)
            parameter->removeListener (this);
    }

    int begins = 0;
    int ends = 0;
    int changes = 0;

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter* parameter;
};

// Runs the message loop for a while: posted text-change messages and the like arrive.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace kelvane::test
