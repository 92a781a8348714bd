#pragma once

#include "ui/board/NodeValueEditor.h"

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// What the value editor's commits do to a band, for the board's handlers to call: each edit is
// one unnamed undo step, each parameter written inside its own change gesture, and an edit for a
// band that is off, missing or out of range does nothing. The board ends its own pending wheel or
// nudge gesture before calling these.

// The raw value of a band's "freq", "gain" or "q"; 0 for no band (or one the layout lacks).
float bandFieldValue (QuorvinaQAudioProcessor& processor, int band, NodeValueEditor::Field field);

// Sets one field of the band to a value (snapped to a legal value) as one undo step. A cut's
// gain is written too: it is kept, hidden, for a later change of type. False when nothing was done.
bool commitBandField (QuorvinaQAudioProcessor& processor, int band, NodeValueEditor::Field field, float value);

// Applies the good tokens of a quick-entry line as one undo step: frequency, gain (skipped for
// Low Cut and High Cut) and Q. False when the band is off or missing (nothing is done then).
bool applyQuickEntryToBand (QuorvinaQAudioProcessor& processor, int band, const juce::String& line);
} // namespace kelvane::ui
