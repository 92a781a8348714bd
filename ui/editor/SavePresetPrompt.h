#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/UserPresets.h"
#include "ui/board/LeftClickButton.h"

#include <functional>

namespace kelvane::ui
{
// The small centred dialog that asks for a user preset's name, over the whole editor: a name
// field, "SAVE" and "CANCEL". It closes only when the name was saved, was left blank or the user
// cancelled; a name that cannot become a file, or a save that failed, keeps it open with the
// reason shown under the field.
class SavePresetPrompt : public juce::Component
{
public:
    static constexpr int maxNameLength = 40;
    static constexpr int panelWidth = 420;
    static constexpr int panelHeight = 150;

    SavePresetPrompt();

    // Saves the preset under the trimmed name and says how that went (the editor wires it to
    // the processor's saveUserPreset).
    std::function<UserPresetSaveStatus (const juce::String& name)> onSave;
    juce::TextEditor nameEditor;
    LeftClickButton<juce::TextButton> saveButton { "SAVE" };
    LeftClickButton<juce::TextButton> cancelButton { "CANCEL" };

    // Puts a suggested name into the field without notification, made a single line of at most
    // 40 characters, all of it selected, and clears any earlier refusal.
    void setSuggestedName (const juce::String& name);

    // Saves the trimmed name: a blank name just closes; a name without a single character a
    // file name can hold, or a failed save, keeps the prompt open with the reason.
    void commit();

    // Why the last name was not saved, empty when nothing was refused.
    const juce::String& getRefusal() const noexcept { return refusal; }
    // The sentence shown for a save that did not write its file.
    static juce::String refusalText (UserPresetSaveStatus status);

    // The 420 x 150 panel centred in the prompt.
    juce::Rectangle<int> panelArea() const;
    // Where the refusal is written: below the name field, left of the buttons.
    juce::Rectangle<int> refusalArea() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void close();
    void setRefusal (const juce::String& text);

    juce::String refusal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetPrompt)
};

// The text a preset name field keeps of what is typed or pasted: line breaks and tabs become
// spaces and other control characters are dropped, so a name always stays one visible line.
juce::String singleLineNameText (const juce::String& text);
} // namespace kelvane::ui
