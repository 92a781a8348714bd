#pragma once

// Helpers shared by the tests of the board's floating panels: synthesised mouse events, change
// gesture counters on parameters, the message loop pump and PNG output.

#include "ChalkTestSupport.h"
#include "TestMouseEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelvane::test
{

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
