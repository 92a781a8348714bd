#include "ui/editor/TimetableBrowser.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
TimetableBrowser::TimetableBrowser (QuorvinaQAudioProcessor& p) : processor (p) {}

void TimetableBrowser::paint (juce::Graphics& g)
{
    drawPanelFrame (g, getLocalBounds(), Palette::board.withAlpha (0.92f), "Timetable");
}
} // namespace kelvane::ui
