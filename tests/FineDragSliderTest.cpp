// The fine-drag slider: Shift slows the drag to a fifth, pressing or releasing Shift mid-drag never
// makes the value jump, and a disabled slider ignores the drag altogether.

#include "BoardPanelTestSupport.h"

#include "ui/board/FineDragSlider.h"

#include <gtest/gtest.h>

namespace
{
using kelvane::test::leftButton;
using kelvane::test::leftButtonShift;
using kelvane::test::mouseEventAt;
using kelvane::ui::FineDragSlider;

// A rotary knob over 0..1000 whose full drag extent is 250 px: 4 units per pixel at full speed.
struct KnobFixture
{
    KnobFixture()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1000.0, 0.0);
        knob.setMouseDragSensitivity (250);
        knob.setBounds (0, 0, 60, 60);
        knob.setValue (500.0, juce::dontSendNotification);
    }

    void press (juce::Point<float> p, bool shift)
    {
        pressPosition = p;
        knob.mouseDown (mouseEventAt (knob, p, shift ? leftButtonShift : leftButton, 1, p));
    }

    void drag (juce::Point<float> p, bool shift)
    {
        knob.mouseDrag (mouseEventAt (knob, p, shift ? leftButtonShift : leftButton, 1, pressPosition));
    }

    void release (juce::Point<float> p)
    {
        knob.mouseUp (mouseEventAt (knob, p, {}, 1, pressPosition));
    }

    FineDragSlider knob;
    juce::Point<float> pressPosition;
};
} // namespace

TEST (FineDragSlider, ShiftMidDragScalesByAFifthWithoutAJump)
{
    struct Step
    {
        float x, y;
        bool shift;
        double value;
    };
    const Step steps[] = {
        { 40, 30, false, 540.0 },   // 10 px right at full speed
        { 40, 30, true, 540.0 },    // Shift pressed: no jump
        { 50, 30, true, 548.0 },    // 10 px at a fifth
        { 50, 20, true, 556.0 },    // up counts like right
        { 50, 20, false, 556.0 },   // Shift released: no jump
        { 60, 20, false, 596.0 },   // full speed again from there
        { 70, 20, true, 636.0 },    // Shift seen with a move: that move still at the old scale
        { 60, 20, true, 628.0 },    // then a fifth
    };

    KnobFixture f;
    f.press ({ 30, 30 }, false);
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 500.0) << "a press alone changes nothing";
    for (const auto& step : steps)
    {
        f.drag ({ step.x, step.y }, step.shift);
        SCOPED_TRACE (juce::String (step.x) + "," + juce::String (step.y) + (step.shift ? " shift" : ""));
        EXPECT_NEAR (f.knob.getValue(), step.value, 1e-6);
    }
    f.release ({ 60, 20 });
}

TEST (FineDragSlider, PressWithShiftStartsFine)
{
    KnobFixture f;
    f.press ({ 30, 30 }, true);
    EXPECT_TRUE (f.knob.fineMode);
    f.drag ({ 55, 30 }, true);
    EXPECT_NEAR (f.knob.getValue(), 520.0, 1e-6);
    f.drag ({ 55, 30 }, false);
    f.drag ({ 60, 30 }, false);
    EXPECT_NEAR (f.knob.getValue(), 540.0, 1e-6);
}

TEST (FineDragSlider, DisabledDoesNothing)
{
    KnobFixture f;
    f.knob.setEnabled (false);
    f.press ({ 30, 30 }, false);
    const auto anchor = f.knob.adjustedPosition;
    f.drag ({ 80, 30 }, false);
    f.drag ({ 90, 30 }, true);
    f.release ({ 90, 30 });
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 500.0);
    EXPECT_FALSE (f.knob.fineMode);
    EXPECT_EQ (f.knob.adjustedPosition, anchor);
}
