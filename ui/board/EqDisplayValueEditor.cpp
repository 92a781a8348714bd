#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandValueEdits.h"

namespace kelvane::ui
{
// The board's side of the node value editor: the editor touches no parameter and reports here.
// Every commit first ends a pending wheel or nudge burst, so no parameter ever holds two gestures.

void EqDisplay::commitValueEdit (NodeValueEditor::Field field, float value)
{
    if (valueEditorBand < 0 || valueEditorBand >= numBands || ! isOn (bandParams[valueEditorBand].on))
        return;
    endWheelGesture();
    commitBandField (processor, valueEditorBand, field, value);
    repaint();
}

float EqDisplay::valueForField (NodeValueEditor::Field field) const
{
    return bandFieldValue (processor, valueEditorBand, field);
}

void EqDisplay::valueEditorClosed()
{
    // A line closed because the focus went elsewhere (a click on the save prompt, another
    // window) leaves the focus where it went; only a focus left nowhere comes back to the board.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool focusWasTheLines = focused == nullptr || focused == &valueEditor || valueEditor.isParentOf (focused);
    if (isShowing() && focusWasTheLines)
        grabKeyboardFocus();
    quickEntryText.clear();
    repaint();
}

void EqDisplay::valueEditorActivity() { inspector.noteActivity(); }

void EqDisplay::quickEntryTextChanged (const juce::String& text)
{
    quickEntryText = text;
    repaint();
}

void EqDisplay::applyQuickEntry (const juce::String& text)
{
    if (valueEditorBand < 0 || valueEditorBand >= numBands || ! isOn (bandParams[valueEditorBand].on))
        return;
    endWheelGesture();
    applyQuickEntryToBand (processor, valueEditorBand, text);
    repaint();
}

void EqDisplay::quickEntryNextBand()
{
    selectAdjacentBand (true);
    valueEditorBand = selectedBand;
    if (valueEditorBand >= 0)
        valueEditor.showBand (valueEditorBand);
    quickEntryText.clear();
}

void EqDisplay::openQuickEntry (juce::juce_wchar firstCharacter)
{
    if (selectedBand < 0 || selectedBand >= numBands || valueEditor.isVisible())
        return;
    endWheelGesture();

    valueEditorBand = selectedBand;
    valueEditor.openQuickEntry ({ (getWidth() - 220) / 2, getHeight() - 54, 220, 24 }, valueEditorBand, firstCharacter);
}
} // namespace kelvane::ui
