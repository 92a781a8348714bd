#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelvane::ui
{
// The prompt that asks for a preset name, over the whole editor.
class SavePresetPrompt : public juce::Component
{
public:
    SavePresetPrompt();

    std::function<void (const juce::String& name)> onSave;
    juce::TextEditor nameField;

    void paint (juce::Graphics&) override;
    void resized() override;
};
} // namespace kelvane::ui
