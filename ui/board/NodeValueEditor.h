#pragma once

#include "ui/chalk/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelvane::ui
{
// A small text field floating on the board for typing exact values. Mode 0 edits one of a band's
// frequency, gain or Q (Tab cycles them); mode 1 is the quick entry, one line of up to three
// values ("1k5 +3 q2") for the selected band, Tab applying it and moving to the next band.
// It touches no parameter: the board owns it, opens it, and applies what it reports through the
// callbacks below. The parsers are pure static functions, shared with the board's live preview.
class NodeValueEditor : public juce::Component,
                        public juce::Timer
{
public:
    // The field edited in mode 0. Unscoped so callers may write Field::gain or NodeValueEditor::gain.
    enum Field
    {
        freq = 0,
        gain = 1,
        q = 2
    };

    // The result of parseQuickEntry: which values the line set, and whether a token failed.
    struct QuickEntry
    {
        bool hasFreq = false;
        bool hasGain = false;
        bool hasQ = false;
        bool hasError = false;
        float freq = 0.0f;
        float gain = 0.0f;
        float q = 0.0f;
    };

    NodeValueEditor();
    ~NodeValueEditor() override;

    // Apply one parsed field value to the edited band.
    std::function<void (Field, float)> onCommit;
    // The editor has hidden itself (applied, escaped or closed).
    std::function<void()> onClosed;
    // The text changed, in either mode (keeps the inspector awake).
    std::function<void()> onActivity;
    // The edited band's current value of a field.
    std::function<float (Field)> getValue;
    // Apply a quick-entry line to the edited band.
    std::function<void (const juce::String&)> onQuickCommit;
    // Tab in quick entry: move on to the next band.
    std::function<void()> onTabNext;
    // The quick-entry text as typed, for the board's live preview.
    std::function<void (const juce::String&)> onTextChanged;

    // Opens the field editor on the band's frequency within the bounds the board chose: shown in
    // front with its timer running, the value all selected, the keyboard focus in the field once
    // it is on screen.
    void openFieldEditor (juce::Rectangle<int> bounds, float frequency);
    // Opens the quick entry for the band within the bounds the board chose, the typed character
    // already in the line with the caret after it (so that typing continues the line), and
    // reports that text for the preview.
    void openQuickEntry (juce::Rectangle<int> bounds, int band, juce::juce_wchar firstCharacter);
    // The quick entry now edits another band: its dot colour and number follow.
    void showBand (int band);
    // Hides the editor without applying anything, stops its timer and reports onClosed; nothing
    // when it is already hidden.
    void close();

    // Open (or last opened) as the quick entry rather than the field editor.
    bool isQuickEntry() const noexcept { return mode == 1; }
    // The field the field editor edits (Tab moves it on).
    Field editedField() const noexcept { return field; }

    // Every 33 ms while open: counts the error flash down.
    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The parsers. Each returns false, leaving its output untouched, for text it cannot read.
    // Texts are trimmed, lower-cased, "," read as "." and spaces removed. Values are clamped to
    // 20..40000 Hz, -30..+30 dB and Q 0.1..18; overlong text, overlong digit runs and values that
    // are not finite fail.

    // A line of tokens split at spaces: "+"/"-" first a gain, "q" first a Q, else a frequency;
    // a later token of a kind wins; a failing token sets hasError and the others still count.
    static QuickEntry parseQuickEntry (const juce::String& text);
    // "440", "440hz", "1k5" (1500), "1.5k", "a4", "c#3-20"; clamped to 20..40000 Hz.
    static bool parseFrequency (const juce::String& text, float& hz);
    // "+3", "-2.5db"; clamped to -30..+30 dB.
    static bool parseGain (const juce::String& text, float& db);
    // "2", "q0.7"; clamped to 0.1..18.
    static bool parseQ (const juce::String& text, float& q);
    // A note name with octave and optional cents ("a4", "bb3", "c-1", "a4+50"), as equal-tempered
    // Hz with A4 at 440; not clamped.
    static bool parseNoteName (const juce::String& text, float& hz);

    // The longest text a parser takes (spaces included), the longest it reads once spaces are
    // removed, and the longest run of digits in it.
    static constexpr int maxTextLength = 64;
    static constexpr int maxParsedLength = 32;
    static constexpr int maxDigitRun = 12;
    // The longest quick-entry line read; a longer line is only an error.
    static constexpr int maxQuickEntryLength = 160;

private:
    friend struct ValueEditorTestAccess;

    // The text field: a text editor that hands Tab (with or without Shift) to its owner.
    class InnerEditor : public juce::TextEditor
    {
    public:
        std::function<void (bool shiftHeld)> onTab;

        bool keyPressed (const juce::KeyPress& key) override;
    };

    // Shows a value of the current field in its own format, all of it selected, without a
    // change notification: "250", "1.00k", "12.50k"; "-2.5"; "0.71".
    void setFieldText (float value);
    // Parses the text for the current field and reports it through onCommit. A text that does
    // not parse flashes the outline red, shows the band's value again and keeps the editor open.
    void commitField (bool closeAfter);
    // Applies the quick-entry line's good tokens through onQuickCommit. A line with a bad token
    // flashes red and stays open even when closeAfter, so a typo is never taken for success;
    // focus loss closes it all the same.
    void commitQuickEntry (bool closeAfter);
    // Shown in front within the bounds, with the error-flash timer running.
    void open (juce::Rectangle<int> bounds);
    // The label of a field: "FREQ", "GAIN" or "Q".
    static juce::String fieldLabel (Field f);

    void handleTextChanged();
    void handleReturn();
    void handleFocusLost();
    void handleEscape();
    void handleTab (bool shiftHeld);

    InnerEditor editor;
    Field field = freq;
    int mode = 0;   // 0 field editor, 1 quick entry
    juce::Colour bandColour = Palette::chalkYellow;
    int bandNumber = 1;
    int errorTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeValueEditor)
};
} // namespace kelvane::ui
