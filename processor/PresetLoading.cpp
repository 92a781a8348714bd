#include "processor/QuorvinaQAudioProcessor.h"

void QuorvinaQAudioProcessor::applyPresetAsOneStep (const juce::String& presetName,
                                                    const std::function<void()>& writeValues)
{
    // Parameter values reach the state tree, and so the undo manager, on the state's own timer.
    // Edits still waiting there are recorded now, in the transaction they belong to, and the
    // preset's own writes right after them, so that one undo returns exactly to the state
    // before the preset whatever the timer does in between. copyState performs that flush.
    apvts.copyState();
    undoManager.beginNewTransaction ("Preset: " + presetName);

    const auto& parameters = getParameters();
    for (auto* parameter : parameters)
        parameter->beginChangeGesture();

    writeValues();

    for (auto* parameter : parameters)
        parameter->endChangeGesture();

    apvts.copyState();
    requestResetOfAllBands();
}

bool QuorvinaQAudioProcessor::isCurrentFactoryPreset (int index) const noexcept
{
    return currentUserPresetName.isEmpty() && index >= 0 && index == currentPresetIndex
           && index < (int) factoryPresets.size();
}

bool QuorvinaQAudioProcessor::isCurrentUserPreset (const juce::String& name) const
{
    // Compared as the file names they are kept under, the way the file system compares them.
    const auto stem = userPresetFileStem (name);
    const auto current = userPresetFileStem (currentUserPresetName);
    if (stem.isEmpty() || current.isEmpty())
        return false;
    return juce::File::areFileNamesCaseSensitive() ? stem == current : stem.equalsIgnoreCase (current);
}
