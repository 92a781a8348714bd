#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The response board: bands as nodes on a frequency-response graph with the analyzer behind.
class EqDisplay : public juce::Component
{
public:
    explicit EqDisplay (QuorvinaQAudioProcessor& processor);

    // Publishes the hint line for the context bar after every hover, press, release or view change.
    std::function<void (const juce::String& text)> onHint;
    std::function<void (bool on)> onDrawModeChanged;
    std::function<void (bool on)> onDoodleModeChanged;

    void paint (juce::Graphics&) override;

private:
    QuorvinaQAudioProcessor& processor;
};
} // namespace kelvane::ui
