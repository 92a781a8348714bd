#pragma once

#include "processor/QuorvinaQAudioProcessor.h"

#include <map>

// Helpers shared by the factory and user preset tests.
namespace preset_test_support
{
// Every parameter's real value by identifier, read from the raw values the audio thread sees.
inline std::map<juce::String, float> parameterSnapshot (QuorvinaQAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

// Every parameter set to a legal value away from its default, chosen reproducibly, and the
// writes recorded in the undo history, so a preset load starts from a state unlike any preset.
inline void setEveryParameterAwayFromDefault (QuorvinaQAudioProcessor& p, int seed)
{
    juce::Random random (seed);
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        float normalised = random.nextFloat();
        if (std::abs (ranged->convertTo0to1 (ranged->convertFrom0to1 (normalised)) - ranged->getDefaultValue()) < 1.0e-6f)
            normalised = ranged->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        ranged->setValueNotifyingHost (normalised);
    }
    p.apvts.copyState();
}

// Counts the change gestures the host would see and notes whether a value changed outside them.
struct GestureRecorder : juce::AudioProcessorListener
{
    explicit GestureRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
        const auto count = (size_t) processor.getParameters().size();
        begins.assign (count, 0);
        ends.assign (count, 0);
        open.assign (count, 0);
    }
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++valueChanges;
        if (open[(size_t) index] == 0)
            ++changesOutsideGesture;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[(size_t) index];
        ++open[(size_t) index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[(size_t) index];
        --open[(size_t) index];
    }

    juce::AudioProcessor& processor;
    std::vector<int> begins, ends, open;
    int valueChanges = 0, changesOutsideGesture = 0;
};
} // namespace preset_test_support
