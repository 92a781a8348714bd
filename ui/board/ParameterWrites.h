#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelvane::ui
{
// Sets a parameter to a value in its own units (Hz, dB, a choice index) inside a change gesture
// the caller holds open. The parameter's convertTo0to1 snaps the value to a legal one before it
// normalises it, so every write lands on the parameter's grid.
inline void writePlainValue (juce::RangedAudioParameter& param, float plainValue)
{
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}
} // namespace kelvane::ui
