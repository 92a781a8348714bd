#pragma once

#include "processor/QuorvinaQAudioProcessor.h"

#include <memory>

// Small helpers shared by the processor tests: set parameters by real value, run blocks.
namespace testing_helpers
{
inline void setParameter (QuorvinaQAudioProcessor& p, const juce::String& id, float realValue)
{
    auto* param = p.apvts.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (realValue));
}

inline float parameterValue (QuorvinaQAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// A processor prepared at the given rate and block size, oversampling chosen by index (0 Off, 1 2x, 2 4x).
inline std::unique_ptr<QuorvinaQAudioProcessor> makePrepared (double rate = 48000.0, int block = 512, int osIndex = 0)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, "g_os", (float) osIndex);
    // As a host does: the rate is set on the processor before prepare.
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    return p;
}

inline void process (QuorvinaQAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace testing_helpers
