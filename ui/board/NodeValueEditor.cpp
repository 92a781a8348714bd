#include "ui/board/NodeValueEditor.h"

namespace kelvane::ui
{
NodeValueEditor::NodeValueEditor() { addAndMakeVisible (editor); }

void NodeValueEditor::close()
{
    if (! isVisible())
        return;
    setVisible (false);
    stopTimer();
    if (onClosed)
        onClosed();
}

void NodeValueEditor::setFieldText (float value)
{
    editor.setText (juce::String (value), juce::dontSendNotification);
    editor.selectAll();
}

void NodeValueEditor::timerCallback() {}

NodeValueEditor::QuickEntry NodeValueEditor::parseQuickEntry (const juce::String&) { return {}; }
} // namespace kelvane::ui
