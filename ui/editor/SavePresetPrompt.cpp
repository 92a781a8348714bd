#include "ui/editor/SavePresetPrompt.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
SavePresetPrompt::SavePresetPrompt()
{
    addAndMakeVisible (nameField);
}

void SavePresetPrompt::paint (juce::Graphics& g)
{
    drawPanelFrame (g, getLocalBounds(), Palette::board.withAlpha (0.92f), "Save preset");
}

void SavePresetPrompt::resized()
{
    nameField.setBounds (getLocalBounds().withSizeKeepingCentre (360, 32));
}
} // namespace kelvane::ui
