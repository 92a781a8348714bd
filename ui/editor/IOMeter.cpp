#include "ui/editor/IOMeter.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
IOMeter::IOMeter (QuorvinaQAudioProcessor& p) : processor (p) {}

void IOMeter::paint (juce::Graphics& g) { drawPanelFrame (g, getLocalBounds(), Palette::wood, "IN OUT"); }
} // namespace kelvane::ui
