#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The preset browser drawn as a school timetable, over the whole editor.
class TimetableBrowser : public juce::Component
{
public:
    explicit TimetableBrowser (QuorvinaQAudioProcessor& processor);

    std::function<void()> onBeforeLoad;
    std::function<void()> onLoaded;

    juce::StringArray userPresetNames;
    int hoveredCell = -1;

    void paint (juce::Graphics&) override;

private:
    QuorvinaQAudioProcessor& processor;
};
} // namespace kelvane::ui
