#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandNames.h"
#include "ui/board/NamedUndoStep.h"
#include "ui/board/ParameterWrites.h"
#include "ui/chalk/ValueText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace kelvane::ui
{
namespace
{
const juce::String& hintSeparator()
{
    static const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");
    return separator;
}

juce::String joinHint (std::initializer_list<const char*> parts)
{
    juce::StringArray array;
    for (const char* part : parts)
        array.add (part);
    return array.joinIntoString (hintSeparator());
}

// Writes a nudged value inside a gesture the caller holds open. A fine step that rounds back to
// the current value under the parameter's interval (1/96 octave at 60 Hz, 5 % of Q 0.10) moves
// one interval instead, so a held key never stalls below the grid.
void writeNudged (juce::RangedAudioParameter& param, float current, float target)
{
    const auto& range = param.getNormalisableRange();
    float value = range.snapToLegalValue (target);
    const float now = range.snapToLegalValue (current);
    if (value == now && target != current && range.interval > 0.0f)
        value = range.snapToLegalValue (now + (target > current ? range.interval : -range.interval));
    writePlainValue (param, value);
}
} // namespace

// The key handling's steps on the board's model: selection edits, Escape, the view keys.
struct EqDisplay::KeySteps
{
    // Bands of the selection that are on, ascending: the multi-selection, and the primary band even
    // when a stale multi-selection lacks it.
    static std::vector<int> activeSelection (const EqDisplay& board)
    {
        std::vector<int> bands;
        for (int b = 0; b < EqDisplay::numBands; ++b)
            if ((board.multiSelection[b] || b == board.selectedBand) && EqDisplay::isOn (board.bandParams[b].on))
                bands.push_back (b);
        return bands;
    }
    // Escape, first that applies: cancel a drag, drop a lasso, close a value editor left without the
    // focus, fade the inspector, drop the selection.
    // False when there was nothing to cancel, so the key goes on.
    static bool runEscapeChain (EqDisplay& board)
    {
        if (board.anyDragActive())
        {
            board.cancelActiveDrag();
            board.repaint();
            return true;
        }
        if (board.lassoActive || board.lassoPending)
        {
            board.lassoActive = board.lassoPending = false;
            board.repaint();
            return true;
        }
        // The value editor sees Escape itself while it has the focus; one still open without it (a
        // field that did not parse when the focus left) closes from here.
        if (board.valueEditor.isVisible())
        {
            board.valueEditor.close();
            return true;
        }
        if (board.inspector.isShown())
        {
            board.inspector.fadeOut();
            return true;
        }
        if (board.selectedBand < 0)
            return false;
        board.clearSelection();
        board.repaint();
        return true;
    }

    static void deleteSelection (EqDisplay& board)
    {
        board.endWheelGesture();
        const auto bands = activeSelection (board);
        if (! bands.empty())
        {
            board.snapshotCurve();
            beginNamedUndoStep (board.processor, bands.size() < 2 ? "Delete band" : "Delete bands");
            for (int b : bands)
            {
                board.clearMemo (b);
                board.processor.removeBand (b);
            }
            endNamedUndoStep (board.processor);
        }
        board.clearSelection();
        board.repaint();
    }

    enum class NudgeKind { frequency, q, gainOrSlope };

    // The parameter, its current value and the target one band gets from an arrow key.
    struct Nudge
    {
        const char* suffix;
        float current;
        float target;
    };

    static Nudge nudgeFor (const BandSettings& band, NudgeKind kind, int direction, bool fine)
    {
        const float d = (float) direction;
        switch (kind)
        {
            case NudgeKind::frequency:
            {
                const float hz = band.frequency;
                const float factor = std::pow (2.0f, d / (fine ? 96.0f : 24.0f));
                return { ParameterIds::freq, hz, juce::jlimit (20.0f, 40000.0f, hz * factor) };
            }
            case NudgeKind::q:
            {
                const float q = band.q;
                return { ParameterIds::q, q, BandRules::clampQ (q * (direction > 0 ? 1.05f : 0.952381f)) };
            }
            case NudgeKind::gainOrSlope:
                break;
        }
        if (BandRules::isCut (band.type))
            return { ParameterIds::slope, (float) band.slope, (float) juce::jlimit (0, 6, band.slope + direction) };
        const float gain = band.gainDb;
        return { ParameterIds::gain, gain, juce::jlimit (-30.0f, 30.0f, gain + (fine ? 0.1f : 0.5f) * d) };
    }

    // The value toast of the primary band after a selection edit; a group edit names its size.
    static void showSelectionToast (EqDisplay& board, const juce::String& frequencyText, const juce::String& detailText)
    {
        board.showToast (board.selectedBand, frequencyText, detailText, board.multiSelection.countNumberOfSetBits());
    }

    // Arrow keys. One band moves inside the held-open wheel gesture, so a held key is one host
    // gesture; a group moves band by band, each with its own gesture.
    static void nudgeSelection (EqDisplay& board, NudgeKind kind, int direction, bool fine)
    {
        const int p = board.selectedBand;
        if (board.multiSelection.countNumberOfSetBits() < 2)
        {
            const auto nudge = nudgeFor (board.bandSettings (p), kind, direction, fine);
            if (board.beginWheelGesture (p, nudge.suffix))
                if (auto* param = board.bandParameter (p, nudge.suffix))
                    writeNudged (*param, nudge.current, nudge.target);
        }
        else
        {
            board.endWheelGesture();
            for (int b : activeSelection (board))
            {
                const auto nudge = nudgeFor (board.bandSettings (b), kind, direction, fine);
                if (auto* param = board.bandParameter (b, nudge.suffix))
                {
                    param->beginChangeGesture();
                    writeNudged (*param, nudge.current, nudge.target);
                    param->endChangeGesture();
                }
            }
        }

        const auto band = board.bandSettings (p);
        if (kind == NudgeKind::q)
            showSelectionToast (board, {}, EqDisplay::qToastText (band.q));
        else
        {
            const bool slopeShown = kind == NudgeKind::gainOrSlope && BandRules::isCut (band.type);
            showSelectionToast (board, formatFrequency (band.frequency),
                                slopeShown ? juce::String (filterSlopeNames[band.slope]) : formatGain (band.gainDb));
        }
        // A slope step can bring or drop the brickwall warning.
        board.publishHint();
        board.repaint();
    }

    static void toggleSelectionBypass (EqDisplay& board)
    {
        board.endWheelGesture();
        const float newBypass = EqDisplay::isOn (board.bandParams[board.selectedBand].bypass) ? 0.0f : 1.0f;
        for (int b : activeSelection (board))
            board.setBandParameter (b, ParameterIds::bypass, newBypass);
        board.repaint();
    }

    static void cycleSelectionType (EqDisplay& board, int direction)
    {
        board.endWheelGesture();
        const auto bands = activeSelection (board);
        if (! bands.empty())
        {
            beginNamedUndoStep (board.processor, "Cycle filter type");
            for (int b : bands)
            {
                const int type = board.bandType (b);
                board.setBandParameter (b, ParameterIds::type, (float) ((type + direction + 8) % 8));
            }
            endNamedUndoStep (board.processor);

            const int p = board.selectedBand;
            showSelectionToast (board, formatFrequency (board.bandSettings (p).frequency), filterTypeNames[board.bandType (p)]);
        }
        // A new type can make the selection a cut, which the hint mentions.
        board.publishHint();
        board.repaint();
    }

    static void undoOrRedo (EqDisplay& board, bool redo)
    {
        board.endWheelGesture();
        (void) board.processor.apvts.copyState();
        board.snapshotCurve();
        if (redo)
            board.processor.undoManager.redo();
        else
            board.processor.undoManager.undo();
        board.repaint();
    }

    static bool isLetter (const juce::KeyPress& key, char lower)
    {
        const auto character = key.getTextCharacter();
        return character == lower || character == lower - 'a' + 'A';
    }

    // In Draw EQ and doodle mode only Return and Escape are used: they go back to editing.
    static bool leaveToolModeKey (EqDisplay& board, const juce::KeyPress& key)
    {
        const int code = key.getKeyCode();
        if (code != juce::KeyPress::escapeKey && code != juce::KeyPress::returnKey)
            return false;
        if (board.getToolMode() == EqDisplay::ToolMode::doodle)
            board.setDoodleMode (false);
        else
            board.setDrawEqMode (false);
        return true;
    }

    // The view keys, which touch no band: freeze, delta monitor, peak hold. False for any other key.
    static bool viewKey (EqDisplay& board, const juce::KeyPress& key)
    {
        if (key.getModifiers().isCommandDown())
            return false;
        if (isLetter (key, 'f'))
        {
            board.analyzerFrozen = ! board.analyzerFrozen;
            board.repaint();
            return true;
        }
        if (isLetter (key, 'd'))
        {
            auto& delta = board.processor.deltaMonitorEnabled;
            delta.exchange (! delta.load());
            board.repaint();
            return true;
        }
        if (isLetter (key, 'p'))
        {
            board.setPeakHold (! board.peakHoldEnabled);
            return true;
        }
        return false;
    }

    // Only ASCII digits: the parsers read no other digits.
    static bool isQuickEntryCharacter (juce::juce_wchar c)
    {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }

    // The edit a key makes to the bands: undo and redo with or without a selection, the selection's
    // keys only with one. Empty when the key is none of them (the board leaves it unused).
    static std::function<void()> bandEditFor (EqDisplay& board, const juce::KeyPress& key)
    {
        const int code = key.getKeyCode();
        const auto mods = key.getModifiers();
        const bool ctrl = mods.isCommandDown(), shift = mods.isShiftDown();
        EqDisplay* const b = &board;

        if (ctrl && (code == 'Z' || code == 'z'))
            return [b, shift] { undoOrRedo (*b, shift); };
        if (board.selectedBand < 0 || board.selectedBand >= EqDisplay::numBands)
            return {};

        if (code == juce::KeyPress::tabKey)
            return [b, shift] { b->selectAdjacentBand (! shift); };
        if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
            return [b] { deleteSelection (*b); };
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        {
            const int direction = code == juce::KeyPress::rightKey ? 1 : -1;
            return [b, direction, shift] { nudgeSelection (*b, NudgeKind::frequency, direction, shift); };
        }
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            const auto kind = mods.isAltDown() ? NudgeKind::q : NudgeKind::gainOrSlope;
            const int direction = code == juce::KeyPress::upKey ? 1 : -1;
            return [b, kind, direction, shift] { nudgeSelection (*b, kind, direction, shift); };
        }
        if (isLetter (key, 'b'))
            return [b] { toggleSelectionBypass (*b); };
        if (! ctrl && isLetter (key, 't'))
            return [b, shift] { cycleSelectionType (*b, shift ? -1 : 1); };
        if (const auto character = key.getTextCharacter(); isQuickEntryCharacter (character) && ! board.valueEditor.isVisible())
            return [b, character] { b->openQuickEntry (character); };
        return {};
    }
};

//==============================================================================
bool EqDisplay::keyPressed (const juce::KeyPress& key)
{
    if (toolMode != ToolMode::edit)
        return KeySteps::leaveToolModeKey (*this, key);
    // Keys the open memo's text field leaves unused (Tab) rise to the board; they must not move
    // the selection or edit bands behind the memo being written.
    if (memoEditor.isVisible())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return KeySteps::runEscapeChain (*this);
    if (KeySteps::viewKey (*this, key))
        return true;

    const auto edit = KeySteps::bandEditFor (*this, key);
    if (edit == nullptr)
        return false;
    // Mid-drag the pointer owns the dragged bands: a key that would edit or reselect bands, or
    // undo under the drag's open gestures, is used and does nothing (it must not reach an undo
    // elsewhere either, and a quick-entry line would be applied to the dragged band while the
    // drag still holds it).
    if (! anyDragActive())
        edit();
    return true;
}

//==============================================================================
void EqDisplay::clearAllBands()
{
    bool anyOn = false;
    for (const auto& bp : bandParams)
        anyOn = anyOn || isOn (bp.on);
    if (! anyOn)
        return;

    if (toolMode == ToolMode::drawEq)
        setDrawEqMode (false);
    // A drag's open gestures end before its bands go, so no parameter holds two.
    if (anyDragActive())
        endActiveDrag();
    endWheelGesture();

    clearSelection();
    repaint();
    startEraser();
    startMascotReaction (MascotReactionKind::clearAll);

    beginNamedUndoStep (processor, "Clear all bands");
    for (int j = 0; j < numBands; ++j)
    {
        if (! isOn (bandParams[j].on))
            continue;
        clearMemo (j);
        processor.removeBand (j);
    }
    endNamedUndoStep (processor);
    repaint();
}

void EqDisplay::selectAdjacentBand (bool forward)
{
    std::vector<std::pair<float, int>> order;
    for (int b = 0; b < numBands; ++b)
        if (isOn (bandParams[b].on))
            order.emplace_back (bandSettings (b).frequency, b);
    if (order.empty())
        return;

    std::sort (order.begin(), order.end());
    const int n = (int) order.size();
    int pos = 0;
    for (int i = 0; i < n; ++i)
        if (order[(size_t) i].second == selectedBand)
            pos = i;
    const int next = forward ? (pos + 1) % n : (pos + n - 1) % n;
    selectBand (order[(size_t) next].second, false);
}

//==============================================================================
juce::String EqDisplay::hintText() const
{
    if (listening)
        return joinHint ({ "scrub: sweep freq", "shift: no snap", "wheel: q", "esc: cancel" });
    if (draggingDynHandle)
        return joinHint ({ "drag: dynamic range", "alt: fine" });
    if (qDragging)
        return joinHint ({ "drag: q width", "esc: cancel" });
    if (draggingNode)
        return noteSnapEnabled ? joinHint ({ "shift: freq only", "cmd: gain only", "alt: fine", "esc: cancel", "shift: no note-snap" })
                               : joinHint ({ "shift: freq only", "cmd: gain only", "alt: fine", "esc: cancel" });
    if (hoveredDynHandle >= 0)
        return joinHint ({ "drag: dynamic range", "alt+wheel: range" });
    if (hoveredBand >= 0)
        return joinHint ({ "drag: freq/gain", "wheel: q", "alt-hold: listen", "cmd-click: multi", "double-click: type" });
    if (hoveredCurveBand >= 0)
        return joinHint ({ "drag: q width", "wheel: q" });
    if (hoveredResonance >= 0 && hoveredResonance < resonancePickCount && hoveredResonance < 5)
        return "click: cut this resonance (" + juce::String (resonanceCutGain (resonancePicks[hoveredResonance]), 1) + " dB)";

    if (selectedBand >= 0 && selectedBand < numBands)
    {
        const auto selected = bandSettings (selectedBand);
        const bool selectedIsCut = BandRules::isCut (selected.type);
        bool anyCut = selectedIsCut;
        for (int b = 0; b < numBands; ++b)
            if (multiSelection[b] && isOn (bandParams[b].on))
                anyCut = anyCut || BandRules::isCut (bandType (b));

        // The warnings come first: the context bar cuts a long hint at its end, and a warning is
        // what the user must read, the key reminders are not.
        juce::StringArray parts;
        if (selectedIsCut && selected.slope == FilterSlope::brickwall && ! isOn (phaseParam))
            parts.add ("brickwall: linear phase only (96dB here)");
        // The linear-phase engine passes everything through a high cut there but removes
        // everything through a low cut, which it designs just below Nyquist.
        if (isLinearPhaseBand (selectedBand) && selectedIsCut && selected.frequency >= hostSampleRate() / 2.0)
            parts.add (selected.type == FilterType::highCut ? "beyond Nyquist - no effect at this rate"
                                                            : "beyond Nyquist - removes everything at this rate");

        parts.addArray (juce::StringArray { "arrows: nudge", "tab: next band", "type: set values" });
        if (anyCut)
            parts.add ("up/down: slope");
        parts.addArray (juce::StringArray { "b: bypass", "t: type", "del: delete" });
        return parts.joinIntoString (hintSeparator());
    }

    return joinHint ({ "double-click: add band", "drag: select", "right-click: options", "f: freeze analyzer", "d: delta" });
}

void EqDisplay::publishHint()
{
    if (onHint == nullptr)
        return;
    switch (toolMode)
    {
        case ToolMode::doodle:
            onHint (joinHint ({ "Drag to doodle in yellow chalk", "right-drag (or Alt+drag) to erase a stroke", "Esc = done" }));
            return;
        case ToolMode::drawEq:
            onHint (joinHint ({ "Draw over a region to reshape it", "applies as you lift the chalk", "Esc = done" }));
            return;
        case ToolMode::edit:
            break;
    }
    onHint (hintText());
}
} // namespace kelvane::ui
