#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvinaQAudioProcessor;

// The plug-in window: a fixed 1400 x 680 design space scaled to the window.
class QuorvinaQAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1400;
    static constexpr int designHeight = 680;

    explicit QuorvinaQAudioProcessorEditor (QuorvinaQAudioProcessor&);
    ~QuorvinaQAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QuorvinaQAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvinaQAudioProcessorEditor)
};
