#pragma once

#include "ProcessorTestHelpers.h"
#include "processor/QuorvinaQAudioProcessor.h"

// Builders and readers of state blocks shared by the state tests.
namespace state_test
{
// A block in the framework's wrapper around any XML text (or any text at all).
inline juce::MemoryBlock blockFromText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::MemoryBlock saveState (QuorvinaQAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void loadState (QuorvinaQAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The live state with the parameter values flushed in, as one line of XML: equal texts mean
// equal states.
inline juce::String liveStateText (QuorvinaQAudioProcessor& p)
{
    return p.apvts.copyState().toXmlString (juce::XmlElement::TextFormat().singleLine());
}

using testing_helpers::setParameter;
using testing_helpers::parameterValue;

// The saved state of a fresh processor with one property or parameter value replaced by a text.
inline juce::MemoryBlock defaultStateWith (const std::function<void (juce::XmlElement&)>& edit)
{
    QuorvinaQAudioProcessor source;
    auto xml = xmlOf (saveState (source));
    edit (*xml);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

inline juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    for (auto* e : root.getChildWithTagNameIterator ("PARAM"))
        if (e->getStringAttribute ("id") == id)
            return e;
    return nullptr;
}
} // namespace state_test
