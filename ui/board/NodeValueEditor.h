#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelvane::ui
{
// The small text field floating on the board for typing exact values: one field of a band
// (mode 0) or a quick-entry line (mode 1). It touches no parameter; the board wires its callbacks.
class NodeValueEditor : public juce::Component,
                        public juce::Timer
{
public:
    enum class Field : int { freq = 0, gain = 1, q = 2 };

    // What a quick-entry line sets.
    struct QuickEntry
    {
        bool hasFreq = false, hasGain = false, hasQ = false, hasError = false;
        float freq = 0.0f, gain = 0.0f, q = 0.0f;
    };

    class InnerEditor : public juce::TextEditor
    {
    public:
        std::function<void (bool shiftHeld)> onTab;
    };

    NodeValueEditor();

    // Hides the editor without applying anything and reports it through onClosed.
    void close();
    // Shows a value of the current field, all of it selected.
    void setFieldText (float value);
    void timerCallback() override;

    static QuickEntry parseQuickEntry (const juce::String& text);

    std::function<void (Field field, float value)> onCommit;
    std::function<void()> onClosed;
    std::function<void()> onActivity;
    std::function<float (Field field)> getValue;
    std::function<void (const juce::String& text)> onQuickCommit;
    std::function<void()> onTabNext;
    std::function<void (const juce::String& text)> onTextChanged;
    InnerEditor editor;
    Field field = Field::freq;
    int mode = 0;
    juce::Colour bandColour { 0xffe8d888u };
    int bandNumber = 1;
    int errorTicks = 0;
};
} // namespace kelvane::ui
