/*
 * Asks for a preset name, passes the trimmed text to onSave and stays open with a red sentence
 * when the name or the save is refused. Return and the save button run commit(); Escape, the
 * cancel button and a click outside the panel run close(), which just hides the component. Typed,
 * pasted and suggested text all pass through singleLineNameText(). panelArea() is the shared
 * origin for layout, painting and the outside-click test, so a change there moves them together.
 */
#include "ui/editor/SavePresetPrompt.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Palette.h"

namespace kelvane::ui
{
namespace
{
// Keeps typed and pasted text one line of at most the prompt's name length (of any characters).
struct PresetNameFilter : juce::TextEditor::InputFilter
{
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
    {
        // The highlighted text is about to be replaced, so it does not count against the limit: a
        // full field of 40 characters with 10 selected leaves room for 40 - (40 - 10) = 10 new
        // ones.
        const int room = SavePresetPrompt::maxNameLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
        return room > 0 ? singleLineNameText (newInput).substring (0, room) : juce::String();
    }
};
} // namespace

juce::String singleLineNameText (const juce::String& text)
{
    juce::String result;
    // The input's size is enough, since a character is kept, swapped for a one-byte space or
    // dropped, so the result cannot grow.
    result.preallocateBytes (text.getNumBytesAsUTF8());
    // Steps by whole characters, not bytes, so accented letters stay intact. Each break is
    // replaced on its own: "a\r\nb" becomes "a", two spaces, "b".
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\n' || c == '\r' || c == '\t')
            result += ' ';
        else if (c >= 0x20 && c != 0x7f)
            result += juce::String::charToString (c);
    }
    return result;
}

SavePresetPrompt::SavePresetPrompt()
{
    // Lets keyPressed() receive Escape while the name field does not have the focus.
    setWantsKeyboardFocus (true);
    setVisible (false);

    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    // Passing true hands the filter to the editor, which deletes it.
    nameEditor.setInputFilter (new PresetNameFilter(), true);
    nameEditor.setFont (handFont (16.0f));
    nameEditor.applyFontToAllText (handFont (16.0f));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b0e12u));
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, Palette::chalkYellow.withAlpha ((juce::uint8) 153));
    nameEditor.setColour (juce::TextEditor::textColourId, Palette::text);
    nameEditor.setColour (juce::TextEditor::highlightColourId, Palette::chalkYellow.withAlpha ((juce::uint8) 76));
    nameEditor.setColour (juce::CaretComponent::caretColourId, Palette::chalkYellow);
    nameEditor.onReturnKey = [this] { commit(); };
    nameEditor.onEscapeKey = [this] { close(); };
    // A refusal speaks of the name it refused; once the name is edited it no longer applies.
    nameEditor.onTextChange = [this] { setRefusal ({}); };

    saveButton.onClick = [this] { commit(); };
    cancelButton.onClick = [this] { close(); };

    addAndMakeVisible (nameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
}

void SavePresetPrompt::setSuggestedName (const juce::String& name)
{
    // setText() bypasses the input filter, so cleaning and cutting are done here. No notification
    // also means onTextChange stays silent, hence the explicit setRefusal() below.
    nameEditor.setText (singleLineNameText (name).substring (0, maxNameLength), juce::dontSendNotification);
    nameEditor.selectAll();
    setRefusal ({});
}

void SavePresetPrompt::commit()
{
    // Trimming first makes a field of nothing but spaces count as blank and close without saving.
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
    {
        close();
        return;
    }

    // Checked here as well as by the save, so the reason shows even without a save wired. A
    // name whose file name would be only spaces ("/ \\") is refused too: it would list blank.
    if (userPresetFileStem (name).trim().isEmpty())
    {
        setRefusal (refusalText (UserPresetSaveStatus::invalidName));
        return;
    }

    // Without a handler an acceptable name simply closes the prompt. On a failed save the text
    // stays in the field, ready to be corrected or tried again.
    if (onSave)
    {
        const auto status = onSave (name);
        if (status != UserPresetSaveStatus::saved)
        {
            setRefusal (refusalText (status));
            return;
        }
    }
    close();
}

juce::String SavePresetPrompt::refusalText (UserPresetSaveStatus status)
{
    switch (status)
    {
        case UserPresetSaveStatus::saved:            return {};
        case UserPresetSaveStatus::invalidName:      return "Not saved: a file name can keep no character of that name. Use letters or digits.";
        case UserPresetSaveStatus::folderUnknown:    return "Not saved: there is no music folder to keep presets in.";
        case UserPresetSaveStatus::folderNotCreated: return "Not saved: the preset folder could not be made.";
        case UserPresetSaveStatus::writeFailed:      return "Not saved: the preset file could not be written.";
    }
    return "Not saved.";
}

void SavePresetPrompt::close()
{
    if (isVisible())
        setVisible (false);
}

void SavePresetPrompt::setRefusal (const juce::String& text)
{
    // onTextChange calls this on each edit, mostly with nothing to clear, so equal text must not
    // cost a repaint.
    if (text == refusal)
        return;
    refusal = text;
    repaint (refusalArea());
}

juce::Rectangle<int> SavePresetPrompt::panelArea() const
{
    // The origin goes negative when the prompt is smaller than the panel: a width of 300 gives 150
    // - 210 = -60.
    return { juce::roundToInt ((float) getWidth() / 2.0f - (float) panelWidth / 2.0f),
             juce::roundToInt ((float) getHeight() / 2.0f - (float) panelHeight / 2.0f),
             panelWidth, panelHeight };
}

juce::Rectangle<int> SavePresetPrompt::refusalArea() const
{
    const auto panel = panelArea();
    // Starts 6 pixels below the name field and ends at x + 212, 8 pixels short of the save button
    // placed in resized().
    return { panel.getX() + 20, panel.getY() + 84, 192, 60 };
}

void SavePresetPrompt::resized()
{
    const auto panel = panelArea();
    const int px = panel.getX(), py = panel.getY();
    nameEditor.setBounds (px + 20, py + 46, 380, 32);
    saveButton.setBounds (px + 220, py + 92, 84, 28);
    cancelButton.setBounds (px + 316, py + 92, 84, 28);
}

void SavePresetPrompt::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel.withAlpha ((juce::uint8) 224));

    const auto panel = panelArea().toFloat();
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 247));
    g.fillRoundedRectangle (panel, 10.0f);
    drawChalkStroke (g, makeWobblyRoundedRect (panel, 49374u, 1.1f, 10.0f), Palette::chalkWhite.withAlpha ((juce::uint8) 128),
                     1.4f, 49375u, true);

    g.setFont (handFont (20.0f));
    g.setColour (Palette::chalkYellow);
    g.drawText ("Save preset", juce::Rectangle<float> (panel.getX() + 20.0f, panel.getY() + 16.0f, 380.0f, 30.0f),
                juce::Justification::centredLeft, true);

    if (refusal.isNotEmpty())
    {
        g.setFont (handFont (13.0f));
        g.setColour (Palette::chalkRed);
        g.drawFittedText (refusal, refusalArea(), juce::Justification::topLeft, 3, 0.85f);
    }
}

void SavePresetPrompt::mouseDown (const juce::MouseEvent& e)
{
    // The field and the buttons receive their own clicks, so what arrives here landed on bare
    // panel or on the dimmed surroundings.
    if (! panelArea().contains (e.getPosition()))
        close();
}

bool SavePresetPrompt::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent component.
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}
} // namespace kelvane::ui
