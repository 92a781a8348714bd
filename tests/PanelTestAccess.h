#pragma once

// The test access of the board's floating panels: what their tests (and their benchmark) read of
// the band inspector's and the value editor's state, the few states they plant, and the controls
// they press with synthesised events. Everything else goes through the panels' own operations.

#include "ui/board/BandInspector.h"
#include "ui/board/NodeValueEditor.h"

#include <utility>

namespace kelvane::ui
{
struct InspectorTestAccess
{
    explicit InspectorTestAccess (BandInspector& panel) : inspector (panel) {}

    using PointerStateReader = std::function<BandInspector::PointerState (const BandInspector&)>;

    // The panel reads the pointer, modal and focus state from here on (to play a held button).
    void usePointerState (PointerStateReader reader) const { inspector.readPointerState = std::move (reader); }
    void useLivePointerState() const { inspector.readPointerState = &BandInspector::livePointerState; }

    // Attaches a band (or none, -1) directly, without the fading and unpinning of a selection.
    void attachTo (int band) const
    {
        inspector.bandIndex = band;
        inspector.attachToBand();
    }
    // The next placement counts as one for a new band: no side memory, no glide.
    void forgetPlacement() const { inspector.placedBand = -1; }
    void setIdleTicks (int ticks) const { inspector.idleTicks = ticks; }

    FineDragSlider& thresholdSlider() const { return inspector.thresholdSlider; }
    FineDragSlider& rangeSlider() const { return inspector.rangeSlider; }
    FineDragSlider& attackSlider() const { return inspector.attackSlider; }
    FineDragSlider& releaseSlider() const { return inspector.releaseSlider; }
    FineDragSlider& driveSlider() const { return inspector.driveSlider; }
    FineDragSlider& characterSlider() const { return inspector.characterSlider; }
    juce::TextButton& dynButton() const { return inspector.dynButton; }
    juce::TextButton& autoButton() const { return inspector.autoButton; }
    juce::TextButton& closeButton() const { return inspector.closeButton; }
    BandInspector::PinButton& pinButton() const { return inspector.pinButton; }

    bool thresholdAttached() const { return inspector.thresholdAttachment != nullptr; }
    bool rangeAttached() const { return inspector.rangeAttachment != nullptr; }
    bool driveAttached() const { return inspector.driveAttachment != nullptr; }
    bool dynAttached() const { return inspector.dynAttachment != nullptr; }

    int idleTicks() const { return inspector.idleTicks; }
    float fadeLevel() const { return inspector.fadeLevel; }
    float fadeTarget() const { return inspector.fadeTarget; }
    bool pinned() const { return inspector.pinned; }
    bool detachWhenHidden() const { return inspector.detachWhenHidden; }
    bool hasDynamics() const { return inspector.hasDynamics; }
    int attachedType() const { return inspector.attachedType; }
    bool followsAType() const { return inspector.typeValue != nullptr; }
    bool attachPending() const { return inspector.attachPending; }
    int placedBand() const { return inspector.placedBand; }
    const std::vector<ControlLabel>& labels() const { return inspector.labels; }
    juce::String titleText() const { return inspector.titleText(); }

    BandInspector& inspector;
};

struct ValueEditorTestAccess
{
    explicit ValueEditorTestAccess (NodeValueEditor& valueEditor) : editor (valueEditor) {}

    // The text field inside the editor, for typing and pressing keys into.
    juce::TextEditor& textField() const { return editor.editor; }

    // Plants the mode and the field without the board's opening steps (which also set the text,
    // start the timer and report the preview).
    void setMode (int mode) const { editor.mode = mode; }
    void setField (NodeValueEditor::Field field) const { editor.field = field; }

    void setFieldText (float value) const { editor.setFieldText (value); }
    void commitField (bool closeAfter) const { editor.commitField (closeAfter); }

    int errorTicks() const { return editor.errorTicks; }
    int bandNumber() const { return editor.bandNumber; }
    juce::Colour bandColour() const { return editor.bandColour; }

    NodeValueEditor& editor;
};
} // namespace kelvane::ui
