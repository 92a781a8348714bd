#include "ui/editor/HelpOverlay.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
void HelpOverlay::paint (juce::Graphics& g)
{
    drawPanelFrame (g, getLocalBounds(), Palette::board.withAlpha (0.92f), "Cheat sheet");
}
} // namespace kelvane::ui
