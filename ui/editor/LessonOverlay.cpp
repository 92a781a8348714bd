/*
 * Paints the lesson as a single framed panel labelled with the current step.
 */
#include "ui/editor/LessonOverlay.h"

#include "ui/chalk/Palette.h"
#include "ui/chalk/PanelFrame.h"

namespace kelvane::ui
{
void LessonOverlay::paint (juce::Graphics& g)
{
    // currentStep counts from 0, so step 0 gives "Lesson 1".
    drawPanelFrame (g, getLocalBounds(), Palette::board.withAlpha (0.92f), "Lesson " + juce::String (currentStep + 1));
}
} // namespace kelvane::ui
