#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// One factory preset: its name and the function that writes its settings into the parameter state.
struct FactoryPreset
{
    juce::String name;
    std::function<void (juce::AudioProcessorValueTreeState&)> apply;
};
