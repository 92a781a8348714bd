#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The builders of the parameter layout, one parameter each.
juce::AudioParameterFloatAttributes switchAttributes();
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                        const juce::String& name, juce::NormalisableRange<float> range, float defaultValue);
// A 0..1 float shown as "On"/"Off" and read as on above 0.5.
void addSwitchParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, bool defaultOn);
void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, const juce::StringArray& choices, int defaultIndex);
