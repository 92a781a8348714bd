#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "processor/ParameterIds.h"
#include "ui/board/ControlLabel.h"
#include "ui/board/FineDragSlider.h"
#include "ui/board/LeftClickButton.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/WoodPanelImage.h"

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The bar along the bottom: the global controls (output, bypass, delta monitor, analyzer,
// oversampling, phase mode, resolution, proportional Q), the Draw EQ and free-draw switches,
// ALL CLEAR, the board's hint line at the left and the latency read-out under OS.
// Parameter controls are bound through attachments; the tool buttons only report clicks.
class ContextBar : public juce::Component,
                   private juce::Timer
{
public:
    // DELTA: a text button that also reports wheel steps and right-clicks.
    class DeltaButton : public LeftClickButton<juce::TextButton>
    {
    public:
        DeltaButton() = default;

        // +1 for an upward wheel movement, -1 for a downward one.
        std::function<void (float step)> onWheel;
        std::function<void()> onRightClick;

        // The wheel is never passed on, so the bar under the button does not scroll.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        // A right press reports onRightClick and nothing else: like every press but the left
        // one, it never clicks the button.
        void mouseDown (const juce::MouseEvent&) override;
    };

    explicit ContextBar (QuorvinaQAudioProcessor& processor);
    ~ContextBar() override;

    // DRAW clicked; the argument is the opposite of DRAW's light, the board decides the mode.
    std::function<void (bool on)> onDrawModeToggled;
    // FREE clicked; the argument is the opposite of FREE's light.
    std::function<void (bool on)> onFreeDrawToggled;
    std::function<void()> onClearAll;

private:
    QuorvinaQAudioProcessor& processor;

public:
    // The controls, right to left in the bar. The editor sets the DRAW and FREE lights from the
    // board's tool mode without notification.
    FineDragSlider outputSlider;
    juce::ComboBox osBox, analyzerBox, phaseBox, resBox;
    LeftClickButton<juce::TextButton> bypassButton, drawButton, freeButton, clearButton, propQButton;
    DeltaButton deltaButton;

    // Shows the board's current hint (the delta trim writes here too); repaints only the hint area.
    void setHint (const juce::String& text);
    const juce::String& getHint() const noexcept { return hint; }

    // Trim of the delta monitor by whole dB steps, clamped to +-12 dB, announced on the hint line.
    void nudgeDeltaTrim (float step);
    // "PDC <samples> smp · <ms> ms" from the latency the plug-in reports at the current rate.
    juce::String makeLatencyText() const;

    // The 66 ms tick: DELTA light, RES enablement, latency text and the hint line's band state.
    // Public so tests can drive it tick by tick.
    void timerCallback() override;

    const std::vector<ControlLabel>& getLabels() const noexcept { return labels; }
    int getHintRight() const noexcept { return hintRight; }
    juce::Rectangle<int> getLatencyArea() const noexcept { return latencyArea; }
    // Where the hint line is drawn (and the only area a hint change repaints).
    juce::Rectangle<int> getHintArea() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    bool isAnyBandOn() const noexcept;

    // Declared after the controls, so they are destroyed before them.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> osAttachment, analyzerAttachment,
        phaseAttachment, resAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment, propQAttachment;

    std::vector<ControlLabel> labels;
    std::array<const std::atomic<float>*, ParameterIds::numBands> bandOnValues {};
    juce::String hint;
    int lastPhaseIndex = -1;
    int hintRight = 700;
    juce::String latencyText;
    juce::Rectangle<int> latencyArea;
    // Whether any band was on at the last tick: the hint line switches between the welcome text
    // and the hint on this, and a host, preset or undo change brings no new hint to repaint it.
    bool anyBandOnShown = false;
    // The wooden bar, kept: the hint line repaints its part of the bar at every hover.
    WoodPanelImage wood { 30631u, juce::Colour (0xff5a3c22u), Palette::wood };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextBar)
};
} // namespace kelvane::ui
