#include "ui/editor/TopBar.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
TopBar::TopBar (QuorvinaQAudioProcessor& p) : processor (p) {}

void TopBar::refresh() { repaint(); }

void TopBar::paint (juce::Graphics& g) { drawPanelFrame (g, getLocalBounds(), Palette::wood, "Kelvane EQ"); }
} // namespace kelvane::ui
