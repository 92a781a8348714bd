#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The floating panel with one band's dynamics and saturation controls. The board sets its
// public fields and calls its small operations; the panel reports back only through onClose.
class BandInspector : public juce::Component
{
public:
    explicit BandInspector (QuorvinaQAudioProcessor& processor);

    // Rebuilds everything that depends on bandIndex; the board calls it after every change.
    void attachToBand();
    // Places the panel beside the node inside the area; nothing while no band is attached.
    void placeNear (juce::Point<int> node, juce::Rectangle<int> area);
    void fadeIn();
    // Opacity from the fade, a quarter while dimmed for a drag.
    void applyAlpha();

    std::function<void()> onClose;
    QuorvinaQAudioProcessor& processor;
    int bandIndex = -1;
    int idleTicks = 0;
    bool connectorOnRight = true;
    int nodeOffsetY = 40;
    float fadeLevel = 0.0f;
    float fadeTarget = 0.0f;
    bool dimmed = false;
    bool detachWhenHidden = false;
    bool pinned = false;
};
} // namespace kelvane::ui
