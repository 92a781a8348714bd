#include "ui/editor/ContextBar.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
ContextBar::ContextBar (QuorvinaQAudioProcessor& p) : processor (p) {}

void ContextBar::setHint (const juce::String& text)
{
    if (text != hint)
    {
        hint = text;
        repaint();
    }
}

void ContextBar::paint (juce::Graphics& g)
{
    drawPanelFrame (g, getLocalBounds(), Palette::wood, {});
    g.setColour (Palette::chalkDim);
    g.setFont (handFont (14.0f));
    g.drawText (hint, getLocalBounds().reduced (16, 4), juce::Justification::centredRight, true);
}
} // namespace kelvane::ui
