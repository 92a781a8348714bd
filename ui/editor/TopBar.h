#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The bar across the top of the editor: presets, undo history and the A/B switch.
class TopBar : public juce::Component
{
public:
    explicit TopBar (QuorvinaQAudioProcessor& processor);

    // Called before a preset step or load and before an A/B action.
    std::function<void()> onBeforeChange;
    std::function<void()> onShowHelp;
    std::function<void()> onShowTimetable;
    std::function<void (const juce::String& name)> onSavePreset;

    // Re-reads what the bar shows from the processor (after a preset was saved or loaded elsewhere).
    void refresh();

    void paint (juce::Graphics&) override;

private:
    QuorvinaQAudioProcessor& processor;
};
} // namespace kelvane::ui
