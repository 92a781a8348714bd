#pragma once

#include <juce_core/juce_core.h>

namespace kelvane::ui
{

// A frequency as the editor shows it: "440 Hz", "1.5 kHz", "12.3 kHz".
juce::String formatFrequency (float hz);

// A gain with one decimal and an explicit plus for boosts: "+3.0 dB", "0.0 dB", "-2.5 dB".
juce::String formatGain (float db);

// The nearest musical note of a frequency with its deviation in cents: "A4", "A4 +20c",
// "A4 -32c". Empty for frequencies that are not positive and finite.
juce::String formatNoteName (float hz);

} // namespace kelvane::ui
