/*
 * Paints a panel's fill, then an outline two units thick set one unit inside the edge, then the
 * caption, shortened with an ellipsis if too long.
 */
#include "ui/chalk/PanelFrame.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/Palette.h"

namespace kelvane::ui
{
void drawPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, const juce::String& caption)
{
    g.setColour (fill);
    g.fillRect (bounds);
    g.setColour (Palette::outline);
    g.drawRect (bounds.reduced (1), 2);
    g.setColour (Palette::chalkDim);
    g.setFont (handFont (16.0f));
    g.drawText (caption, bounds.reduced (12, 6), juce::Justification::topLeft, true);
}
} // namespace kelvane::ui
