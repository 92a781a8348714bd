/*
 * Turns raw mouse travel into scaled travel before the base slider sees it: a press sets the
 * anchors, and drags are measured from them.
 */
#include "ui/board/FineDragSlider.h"

namespace kelvane::ui
{
namespace
{
float dragScale (bool fine) noexcept { return fine ? 0.2f : 1.0f; }
} // namespace

void FineDragSlider::mouseDown (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    adjustedPosition = e.position;
    fineMode = e.mods.isShiftDown();
    juce::Slider::mouseDown (e);
}

void FineDragSlider::mouseDrag (const juce::MouseEvent& e)
{
    // A disabled knob (THR, ATK and REL while AUTO runs) neither moves nor re-anchors.
    if (! isEnabled())
        return;

    const bool shift = e.mods.isShiftDown();
    if (shift != fineMode)
    {
        // Banks the travel so far at the old scale: 50 px without Shift, then 10 px with it, hands
        // on 52 px, not 12.
        adjustedPosition += (e.position - lastMousePosition) * dragScale (fineMode);
        lastMousePosition = e.position;
        fineMode = shift;
    }

    const auto handedOn = adjustedPosition + (e.position - lastMousePosition) * dragScale (shift);
    juce::Slider::mouseDrag (e.withNewPosition (handedOn));
}
} // namespace kelvane::ui
