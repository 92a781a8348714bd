#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The input and output peak meter beside the board.
class IOMeter : public juce::Component
{
public:
    explicit IOMeter (QuorvinaQAudioProcessor& processor);
    void paint (juce::Graphics&) override;

private:
    QuorvinaQAudioProcessor& processor;
};
} // namespace kelvane::ui
