#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Reading and repairing the values of a state tree that came from outside (a project file, a
// host). Whatever text a property holds, these give a legal value, so a damaged state can never
// put a non-finite or out-of-range value into a parameter, a processor member or the live tree.

// The finite number a state value holds: a numeric var, or a text that is a plain decimal number
// ("-3.5", "1e-3"). Empty for anything else: no value, "nan", "inf", an overflowing exponent,
// words, binary data.
std::optional<double> readStateNumber (const juce::var& value);

// "currentPresetIndex": -1 for none; anything that is not an index into the factory list is -1.
int presetIndexFromState (const juce::var& value, int numFactoryPresets);
// "analyzerChan": 0 stereo, 1 mid, 2 side; anything else is 0.
int analyzerChannelFromState (const juce::var& value);
// "deltaGainDb": a value that is not a finite number is 0 dB; then clamped to -12..+12.
float deltaGainFromState (const juce::var& value);

// Rewrites, without undo, every "PARAM" child of a known parameter whose "value" is not a finite
// number (it takes the parameter's default) or lies outside the parameter's range or off its
// interval (it takes the nearest legal value). Unknown identifiers are left for the framework,
// which ignores them.
void repairLoadedParameters (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);

// Rewrites, without undo, the processor's own properties ("currentPresetIndex", "analyzerChan",
// "deltaGainDb") to the legal values above when present, and the editor's numeric view settings:
// a "uiScale" or "dbView" that is not a finite number is removed (the editor then uses its
// default), one outside its range (0.75..1.6, 6..24 dB) is clamped.
void repairLoadedProperties (juce::ValueTree& state, int numFactoryPresets);
