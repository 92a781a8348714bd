#include "processor/QuorvinaQAudioProcessor.h"

int QuorvinaQAudioProcessor::setDoodleData (const juce::String& text)
{
    {
        const juce::ScopedLock sl (doodleLock);
        doodleData = text;
    }
    // Counted after the lock is released, so a reader that sees the new version finds the new text.
    return ++doodleVersion;
}

juce::String QuorvinaQAudioProcessor::getDoodleData() const
{
    const juce::ScopedLock sl (doodleLock);
    return doodleData;
}
