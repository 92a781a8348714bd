#include "ui/board/EqDisplay.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
EqDisplay::EqDisplay (QuorvinaQAudioProcessor& p) : processor (p) {}

void EqDisplay::paint (juce::Graphics& g) { drawPanelFrame (g, getLocalBounds(), Palette::board, {}); }
} // namespace kelvane::ui
