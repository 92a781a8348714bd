#include "ui/board/NodeValueEditor.h"

#include "ui/chalk/ChalkFonts.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
const juce::Colour fieldBackground { 0xff0b0e12u };
constexpr int errorFlashTicks = 4;
constexpr int timerIntervalMs = 33;
} // namespace

bool NodeValueEditor::InnerEditor::keyPressed (const juce::KeyPress& key)
{
    // Tab never moves the focus away: it belongs to the editor (next field, next band).
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        if (onTab != nullptr)
            onTab (key.getModifiers().isShiftDown());
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

NodeValueEditor::NodeValueEditor()
{
    editor.setMultiLine (false);
    editor.setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, Palette::text);
    editor.setColour (juce::TextEditor::highlightColourId, Palette::chalkYellow.withAlpha ((juce::uint8) 76));
    editor.setColour (juce::CaretComponent::caretColourId, Palette::chalkYellow);
    editor.setFont (monoFont (12.0f));
    editor.applyFontToAllText (monoFont (12.0f));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setSelectAllWhenFocused (true);

    editor.onTextChange = [this] { handleTextChanged(); };
    editor.onReturnKey = [this] { handleReturn(); };
    editor.onFocusLost = [this] { handleFocusLost(); };
    editor.onEscapeKey = [this] { handleEscape(); };
    editor.onTab = [this] (bool shiftHeld) { handleTab (shiftHeld); };

    addAndMakeVisible (editor);
    setVisible (false);
}

NodeValueEditor::~NodeValueEditor()
{
    stopTimer();
}

juce::String NodeValueEditor::fieldLabel (Field f)
{
    switch (f)
    {
        case freq: return "FREQ";
        case gain: return "GAIN";
        case q:    return "Q";
    }
    return {};
}

void NodeValueEditor::open (juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    setVisible (true);
    toFront (true);
    startTimer (timerIntervalMs);
}

void NodeValueEditor::openFieldEditor (juce::Rectangle<int> bounds, float frequency)
{
    field = freq;
    mode = 0;
    open (bounds);
    setFieldText (frequency);
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    repaint();
}

void NodeValueEditor::openQuickEntry (juce::Rectangle<int> bounds, int band, juce::juce_wchar firstCharacter)
{
    mode = 1;
    showBand (band);
    open (bounds);

    // The text field selects all of its text when it takes the focus; focusing before the text
    // and the caret are set keeps the typed character unselected, so the next key extends the
    // line instead of replacing it.
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    const auto text = juce::String::charToString (firstCharacter);
    editor.setText (text, false);
    editor.setCaretPosition (text.length());
    if (onTextChanged != nullptr)
        onTextChanged (text);
    resized();
    repaint();
}

void NodeValueEditor::showBand (int band)
{
    bandColour = kelvane::ui::bandColour (band);
    bandNumber = band + 1;
    repaint();
}

void NodeValueEditor::close()
{
    if (! isVisible())
        return;

    setVisible (false);
    stopTimer();
    // A flash still running belongs to this opening, not the next.
    errorTicks = 0;
    if (onClosed != nullptr)
        onClosed();
}

void NodeValueEditor::setFieldText (float value)
{
    juce::String text;
    if (std::isfinite (value))
    {
        switch (field)
        {
            case freq: text = value < 1000.0f ? juce::String (juce::roundToInt (value))
                                              : juce::String (value / 1000.0f, 2) + "k";
                       break;
            case gain: text = juce::String (value, 1); break;
            case q:    text = juce::String (value, 2); break;
        }
    }

    editor.setText (text, false);
    editor.selectAll();
}

void NodeValueEditor::commitField (bool closeAfter)
{
    const auto text = editor.getText();
    float value = 0.0f;
    const bool parsed = field == freq ? parseFrequency (text, value)
                      : field == gain ? parseGain (text, value)
                                      : parseQ (text, value);
    if (parsed)
    {
        if (onCommit != nullptr)
            onCommit (field, value);
        if (closeAfter)
            close();
        return;
    }

    errorTicks = errorFlashTicks;
    if (getValue != nullptr)
        setFieldText (getValue (field));
    repaint();
}

void NodeValueEditor::commitQuickEntry (bool closeAfter)
{
    const auto text = editor.getText();
    const auto r = parseQuickEntry (text);

    if (r.hasError)
    {
        errorTicks = errorFlashTicks;
        repaint();
    }

    if ((r.hasFreq || r.hasGain || r.hasQ) && onQuickCommit != nullptr)
        onQuickCommit (text);

    // A line with a bad token stays open with its text, like the field editor: closing would
    // look as if the whole line had worked.
    if (closeAfter && ! r.hasError)
        close();
}

void NodeValueEditor::timerCallback()
{
    if (errorTicks > 0 && --errorTicks == 0)
        repaint();
}

void NodeValueEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (fieldBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (errorTicks > 0 ? Palette::chalkRed : Palette::outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 3.0f, 1.0f);

    if (mode == 1)
    {
        g.setColour (bandColour);
        g.fillEllipse (7.0f, h / 2.0f - 5.0f, 10.0f, 10.0f);
        g.setColour (Palette::text);
        g.setFont (monoFont (11.0f));
        g.drawText (juce::String (bandNumber), juce::Rectangle<int> (20, 0, 18, getHeight()),
                    juce::Justification::centredLeft, true);
        return;
    }

    g.setColour (Palette::dim);
    g.setFont (handFont (10.0f));
    g.drawText (fieldLabel (field), juce::Rectangle<int> (6, 0, 32, getHeight()), juce::Justification::centredLeft, true);
}

void NodeValueEditor::resized()
{
    editor.setBounds (40, 1, getWidth() - 44, getHeight() - 2);
}

void NodeValueEditor::handleTextChanged()
{
    if (onActivity != nullptr)
        onActivity();
    if (mode == 1 && onTextChanged != nullptr)
        onTextChanged (editor.getText());
}

void NodeValueEditor::handleReturn()
{
    if (mode == 1)
        commitQuickEntry (true);
    else
        commitField (true);
}

void NodeValueEditor::handleFocusLost()
{
    // Hiding the editor takes the focus from it too; by then there is nothing left to apply.
    if (! isVisible())
        return;
    handleReturn();
    // A quick-entry line with a bad token stays open on Return, where its error can be mended.
    // With the focus gone nobody types into it: its good tokens are applied and it closes.
    if (mode == 1)
        close();
}

void NodeValueEditor::handleEscape()
{
    close();
}

void NodeValueEditor::handleTab (bool shiftHeld)
{
    if (mode == 1)
    {
        commitQuickEntry (false);
        editor.setText ({}, false);
        if (onTabNext != nullptr)
            onTabNext();
        return;
    }

    commitField (false);
    field = static_cast<Field> ((static_cast<int> (field) + 1 + (shiftHeld ? 1 : 0)) % 3);
    if (getValue != nullptr)
        setFieldText (getValue (field));
    repaint();
}
} // namespace kelvane::ui
