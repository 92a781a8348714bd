#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// A slider whose drag moves at a fifth of the speed while Shift is held. The scale changes
// mid-drag without a jump: the position handed to the slider is re-anchored whenever Shift
// changes. Every other slider setting is left to the owner.
class FineDragSlider : public juce::Slider
{
public:
    FineDragSlider() = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Raw mouse position at the last press or the last change of the Shift state.
    juce::Point<float> lastMousePosition;
    // Position handed to the slider at that same moment.
    juce::Point<float> adjustedPosition;
    // Shift was held at that moment.
    bool fineMode = false;
};
} // namespace kelvane::ui
