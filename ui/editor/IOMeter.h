#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/chalk/DevicePixels.h"

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The input and output peak meter beside the board: one input bar and two output bars of chalk
// dashes with falling peak-hold lines, and the levels as numbers that turn red after a clip. It
// takes the processor's peaks every 33 ms and keeps its own ballistics; a click clears the clips.
class IOMeter : public juce::Component,
                public juce::SettableTooltipClient,
                private juce::Timer
{
public:
    // One bar's ballistics, in linear gain (1.0 = 0 dBFS).
    struct MeterState
    {
        float level = 0.0f;   // smoothed peak
        float hold = 0.0f;    // peak-hold value
        int holdTicks = 0;    // ticks the hold stays before it starts to fall

        // One 33 ms step with the peak since the last one; true when anything visible moved,
        // so an idle meter at silence costs no repaint.
        bool update (float peak) noexcept;
    };

    static constexpr int holdTicksAfterPeak = 45;   // about 1.5 s

    // Meter scale: 20 log10 v floored at -60 dB (and -60 for v not above 0).
    static float levelToDb (float linear) noexcept;
    // Bar fraction of a linear value: (dB + 60) / 63, so 0 dBFS sits at 60/63 and +3 dB at the top.
    static float levelToFraction (float linear) noexcept;
    // The read-out text: "-∞" at or below -59.5 dB, else the dB value with one decimal, no unit.
    static juce::String readoutText (float level);

    explicit IOMeter (QuorvinaQAudioProcessor& processor);
    ~IOMeter() override;

    // Takes the four peaks by exchange with 0 and steps the ballistics. Public so tests can drive
    // it tick by tick.
    void timerCallback() override;
    void paint (juce::Graphics&) override;
    // Any click clears the clip marks (and repaints only when there was one).
    void mouseDown (const juce::MouseEvent&) override;

    // The cached panel, labels, troughs and ticks (null until the first paint), at the device
    // pixels of the last paint.
    const juce::Image& getBackground() const noexcept { return background; }

    // Where a bar draws its dashes and hold line, and where a read-out stands: a tick that
    // moves them repaints within them.
    juce::Rectangle<int> barArea (int index) const noexcept;
    juce::Rectangle<int> readoutArea (int index) const noexcept;

private:
    QuorvinaQAudioProcessor& processor;

public:
    MeterState inputMeter, outputLeftMeter, outputRightMeter;
    bool inputClipped = false;    // an input peak reached 0 dBFS since the last click
    bool outputClipped = false;   // an output peak of either channel reached 0 dBFS since the last click

private:
    // What a bar shows of a state: the height of its top dash and of its hold line, each
    // negative when not shown. Equal marks draw the same pixels.
    struct BarMarks
    {
        float topDash = -1.0f;
        float hold = -1.0f;
    };
    BarMarks barMarks (int index, const MeterState& state) const noexcept;
    // The rows of a bar whose pixels differ between two marks (empty when none do).
    juce::Rectangle<int> changedBarArea (int index, BarMarks before, BarMarks after) const noexcept;
    // The read-out's text and colour as paint draws them.
    struct Readout
    {
        juce::String text;
        juce::Colour colour;
        bool operator!= (const Readout& other) const noexcept { return text != other.text || colour != other.colour; }
    };
    static Readout readoutOf (const MeterState& state, bool clipped);
    const MeterState& louderOutput() const noexcept;

    void rebuildBackground (int width, int height, const DeviceGrid& grid);
    // One bar's dashes up to its level and its hold line. Not const: it keeps the dash strips.
    void drawBar (juce::Graphics&, const DeviceGrid& grid, int index, const MeterState&);
    void rebuildDashStrip (int index, const DeviceGrid& grid);
    static void drawDash (juce::Graphics&, float left, float width, float y, float redLine, float yellowLine);
    void drawReadout (juce::Graphics&, int centreX, int width, const Readout& readout) const;
    juce::Rectangle<float> barBounds (int index) const noexcept;

    juce::Image background;
    DeviceGrid backgroundGrid;
    // Every dash of a full bar, drawn once at the device pixels of the bar (a bar's dashes depend
    // on its height alone, but where it lies between pixels differs from bar to bar).
    struct DashStrip
    {
        juce::Image image;
        juce::Rectangle<int> pixels;   // the device pixels the picture covers
        DeviceGrid grid;
        juce::Rectangle<float> bar;
    };
    DashStrip dashStrips[3];
    Readout shownReadouts[2];   // as the last tick left them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};
} // namespace kelvane::ui
