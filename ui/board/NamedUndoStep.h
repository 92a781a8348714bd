#pragma once

#include "processor/QuorvinaQAudioProcessor.h"

namespace kelvane::ui
{
// A named undo step of the board. Parameter changes reach the undo manager through the state tree
// on the parameter state's own timer, while memos are written to it at once: flushing before the
// name keeps earlier edits out of the step, and flushing at its end keeps this step's parameter
// and memo actions together in it. Open a step only when a change follows, so no empty name is
// left pending for the next, unrelated edit.
inline void beginNamedUndoStep (QuorvinaQAudioProcessor& processor, const juce::String& name)
{
    (void) processor.apvts.copyState();
    processor.undoManager.beginNewTransaction (name);
}

inline void endNamedUndoStep (QuorvinaQAudioProcessor& processor)
{
    (void) processor.apvts.copyState();
}
} // namespace kelvane::ui
