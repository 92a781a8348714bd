#pragma once

#include "ui/board/ControlLabel.h"
#include "ui/board/FineDragSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The floating panel beside the selected band's node: dynamics (DYN, AUTO, threshold, range,
// attack, release) and saturation (drive, character), bound to the band's parameters through
// attachments that are rebuilt when the band's filter type changes. The board owns it, writes the
// public fields below and calls its small operations; the panel fades in and out on its own
// 33 ms timer, dims while the board is dragged on and hides after a spell without use unless
// pinned.
class BandInspector : public juce::Component,
                      public juce::Timer
{
public:
    // The pin drawn as a small chalk pin: yellow and filled while on.
    class PinButton : public juce::Button
    {
    public:
        PinButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // What the panel needs to know of the live pointer, modal and focus state on each tick.
    struct PointerState
    {
        // A mouse button is held on the panel or one of its children: attachments must stay.
        bool buttonHeldOnPanel = false;
        // The panel is in use (pointer over it or dragging in it, any button down, a modal
        // component open, the keyboard focus inside it): it must not auto-hide.
        bool panelInUse = false;
    };

    explicit BandInspector (QuorvinaQAudioProcessor& processor);
    ~BandInspector() override;

    // Called by the close button; the board sets it.
    std::function<void()> onClose;

    QuorvinaQAudioProcessor& processor;
    int bandIndex = -1;             // band shown, 0..23; -1 none
    int idleTicks = 0;              // timer ticks without interaction
    bool hasDynamics = true;        // the band's type allows dynamics (row and height)
    bool connectorOnRight = true;   // side of the last placement, for the board's connector
    int nodeOffsetY = 40;           // node y minus the panel's top at the last placement
    float fadeLevel = 0.0f;
    float fadeTarget = 0.0f;        // 1 while shown, 0 while hiding
    bool dimmed = false;            // the board is being dragged on
    bool detachWhenHidden = false;  // drop the band and every attachment when the fade ends
    bool pinned = false;            // no auto-hide
    bool placeRight = true;
    int placedBand = -1;
    juce::Point<float> placedPosition;
    int attachedType = -1;          // truncated type when the attachments were built; -1 none
    bool attachPending = false;     // a rebuild asked for while a control was held waits for the release
    const std::atomic<float>* typeValue = nullptr;
    const std::atomic<float>* dynAutoValue = nullptr;

    FineDragSlider thresholdSlider, rangeSlider, attackSlider, releaseSlider, driveSlider, characterSlider;
    juce::TextButton dynButton { "DYN" }, autoButton { "AUTO" }, closeButton { "x" };
    PinButton pinButton;

    // Declared after the controls they drive, so they are destroyed first.
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> thresholdAttachment, rangeAttachment, attackAttachment, releaseAttachment,
        driveAttachment, characterAttachment;
    std::unique_ptr<ButtonAttachment> dynAttachment, autoAttachment;

    std::vector<ControlLabel> labels;

    // Reads the live pointer, modal and focus state; tests replace it to play a held button.
    std::function<PointerState (const BandInspector&)> readPointerState;
    // The framework's view of the mouse, the modal stack and the keyboard focus.
    static PointerState livePointerState (const BandInspector& panel);

    static constexpr int panelWidth = 388;
    static constexpr int heightWithDynamics = 154;
    static constexpr int heightWithoutDynamics = 89;

    // Rebuilds everything that depends on bandIndex: attachments, visible rows, accessible
    // titles, enablement. The board calls it after every change of bandIndex. While a control of
    // the panel is held the rebuild waits for the release, so that control's gesture ends on the
    // band it began on.
    void attachToBand();
    // Places the panel beside the node inside the area: on the side that fits (remembering the
    // side while the same band moves), below a node in the upper half and above one in the lower
    // half, gliding half-way per call for the same band. Nothing while no band is attached or
    // while a control of the panel is held.
    void placeNear (juce::Point<int> node, juce::Rectangle<int> area);
    // Starts fading in, from nothing when the panel is hidden.
    void fadeIn();
    // Opacity = fade level, a quarter of it while dimmed.
    void applyAlpha();
    // THR, ATK and REL are disabled while AUTO runs them; RANGE, DRIVE and CHAR never are.
    void updateEnablement();
    // Double-click (or Alt-click) on the knob restores the parameter's default.
    void setResetToDefault (juce::Slider& slider, const juce::String& parameterId);

    // The panel's height for the attached type.
    int panelHeight() const noexcept { return hasDynamics ? heightWithDynamics : heightWithoutDynamics; }
    // "BAND n · type", or empty with no band.
    juce::String titleText() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    void configureKnob (FineDragSlider& knob, const juce::String& caption, const juce::String& suffix, int decimals,
                        juce::Colour fill, const juce::String& tooltip);
    void dropAttachments();
    void stepFade (const PointerState& pointer);
    void stepAutoHide (const PointerState& pointer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandInspector)
};
} // namespace kelvane::ui
