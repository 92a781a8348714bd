#include "ui/board/BandInspector.h"

namespace kelvane::ui
{
BandInspector::BandInspector (QuorvinaQAudioProcessor& p) : processor (p) {}

void BandInspector::attachToBand() {}

void BandInspector::placeNear (juce::Point<int>, juce::Rectangle<int>) {}

void BandInspector::fadeIn()
{
    detachWhenHidden = false;
    fadeTarget = 1.0f;
    if (! isVisible())
    {
        fadeLevel = 0.0f;
        applyAlpha();
        setVisible (true);
    }
}

void BandInspector::applyAlpha() { setAlpha (fadeLevel * (dimmed ? 0.25f : 1.0f)); }
} // namespace kelvane::ui
