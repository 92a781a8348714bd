#pragma once

#include "ui/board/ControlLabel.h"
#include "ui/board/FineDragSlider.h"
#include "ui/board/LeftClickButton.h"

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
// attachments that are rebuilt when the band's filter type changes. The board owns it and drives
// it through the operations below; the panel fades in and out on its own 33 ms timer, dims while
// the board is dragged on and hides after a spell without use unless pinned.
class BandInspector : public juce::Component,
                      public juce::Timer
{
public:
    // The pin drawn as a small chalk pin: yellow and filled while on.
    class PinButton : public LeftClickButton<juce::Button>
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
    // Called when what the board draws around the panel (its shadow and the connector to the
    // node) moves or fades: the panel moved, was resized, shown, hidden or faded, or the
    // connector changed side or height. The board sets it.
    std::function<void()> onFrameChanged;

    // Shows a band the board selected. A new band (or the same one while hidden) unpins the
    // panel, rebuilds everything for the band and fades in, from nothing when hidden; the band
    // already shown only stays awake and fades back in. The board places it afterwards.
    void showBand (int band);
    // Lets go of the band: a visible panel fades out first and drops the band when the fade
    // ends; a hidden one drops it at once.
    void dropBand();
    // Places the panel beside the node inside the area: on the side that fits (remembering the
    // side while the same band moves), below a node in the upper half and above one in the lower
    // half, gliding half-way per call for the same band. Nothing while no band is attached or
    // while a control of the panel is held.
    void placeNear (juce::Point<int> node, juce::Rectangle<int> area);
    // Starts fading in, from nothing when the panel is hidden.
    void fadeIn();
    // Starts fading out and keeps the band, so hovering its node fades the panel back in.
    void fadeOut() noexcept { fadeTarget = 0.0f; }
    // A quarter of the opacity while the board is dragged on, all of it again afterwards.
    void setDimmed (bool shouldBeDimmed);
    // Something the user did on the board concerns the band: the auto-hide starts counting anew.
    void noteActivity() noexcept { idleTicks = 0; }

    // The band shown, 0..23; -1 none.
    int shownBand() const noexcept { return bandIndex; }
    // Visible and not fading out: a hover need not fade it in, Escape fades it out first.
    bool isShown() const noexcept { return isVisible() && fadeTarget > 0.5f; }
    bool isDimmed() const noexcept { return dimmed; }
    // Where the board draws the connector from the panel to the node: the panel's side of the
    // node and the node's height below the panel's top, both as at the last placement.
    bool connectsOnRight() const noexcept { return connectorOnRight; }
    int nodeOffsetFromTop() const noexcept { return nodeOffsetY; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void alphaChanged() override;
    void timerCallback() override;

private:
    friend struct InspectorTestAccess;

    static constexpr int panelWidth = 388;
    static constexpr int heightWithDynamics = 154;
    static constexpr int heightWithoutDynamics = 89;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Rebuilds everything that depends on bandIndex: attachments, visible rows, accessible
    // titles, enablement. Runs after every change of bandIndex. While a control of the panel is
    // held the rebuild waits for the release, so that control's gesture ends on the band it
    // began on.
    void attachToBand();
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
    // The framework's view of the mouse, the modal stack and the keyboard focus.
    static PointerState livePointerState (const BandInspector& panel);

    void configureKnob (FineDragSlider& knob, const juce::String& caption, const juce::String& suffix, int decimals,
                        juce::Colour fill, const juce::String& tooltip);
    void dropAttachments();
    void frameChanged();
    void stepFade (const PointerState& pointer);
    void stepAutoHide (const PointerState& pointer);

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
    LeftClickButton<juce::TextButton> dynButton { "DYN" }, autoButton { "AUTO" }, closeButton { "x" };
    PinButton pinButton;

    // Declared after the controls they drive, so they are destroyed first.
    std::unique_ptr<SliderAttachment> thresholdAttachment, rangeAttachment, attackAttachment, releaseAttachment,
        driveAttachment, characterAttachment;
    std::unique_ptr<ButtonAttachment> dynAttachment, autoAttachment;

    std::vector<ControlLabel> labels;

    // Reads the live pointer, modal and focus state; tests replace it to play a held button.
    std::function<PointerState (const BandInspector&)> readPointerState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandInspector)
};
} // namespace kelvane::ui
