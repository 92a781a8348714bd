#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include "processor/QuorvinaQAudioProcessor.h"

QuorvinaQAudioProcessorEditor::QuorvinaQAudioProcessorEditor (QuorvinaQAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (designWidth, designHeight);
}

QuorvinaQAudioProcessorEditor::~QuorvinaQAudioProcessorEditor() = default;

void QuorvinaQAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff22302a));
}

void QuorvinaQAudioProcessorEditor::resized() {}
