#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandNames.h"
#include "ui/board/NamedUndoStep.h"
#include "ui/chalk/ValueText.h"

#include <algorithm>
#include <cmath>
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

// A cut (negative type, Low Cut or High Cut) has a slope and no gain.
bool isCutType (float typeValue) noexcept
{
    const int t = (int) typeValue;
    return typeValue < 0.0f || t == FilterType::lowCut || t == FilterType::highCut;
}

int slopeIndex (const std::atomic<float>* raw) noexcept
{
    return juce::jlimit (0, 6, (int) EqDisplay::rawOr (raw, 0.0f));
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
    param.setValueNotifyingHost (range.convertTo0to1 (value));
}

// Bands of the selection that are on, ascending: the multi-selection, and the primary band even
// when a stale multi-selection lacks it.
std::vector<int> activeSelection (const EqDisplay& board)
{
    std::vector<int> bands;
    for (int b = 0; b < EqDisplay::numBands; ++b)
        if ((board.multiSelection[b] || b == board.selectedBand) && EqDisplay::isOn (board.bandParams[b].on))
            bands.push_back (b);
    return bands;
}
} // namespace

//==============================================================================
bool EqDisplay::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const auto character = key.getTextCharacter();
    const bool ctrl = mods.isCommandDown();
    const bool shift = mods.isShiftDown();
    const bool isEscape = code == juce::KeyPress::escapeKey;
    auto isLetter = [character] (char lower) { return character == lower || character == lower - 'a' + 'A'; };

    if (toolMode != ToolMode::edit)
    {
        if (isEscape || code == juce::KeyPress::returnKey)
        {
            if (toolMode == ToolMode::doodle)
                setDoodleMode (false);
            else
                setDrawEqMode (false);
            return true;
        }
        return false;
    }

    // Mid-drag the pointer owns the parameters: only Escape may act, and no key passes on to an
    // undo elsewhere while the drag's gestures are open.
    if (anyDragActive() && ! isEscape)
        return true;

    // 1 to 4: with or without a selection.
    if (ctrl && (code == 'Z' || code == 'z'))
    {
        endWheelGesture();
        (void) processor.apvts.copyState();
        snapshotCurve();
        if (shift)
            processor.undoManager.redo();
        else
            processor.undoManager.undo();
        repaint();
        return true;
    }
    if (! ctrl && isLetter ('f'))
    {
        analyzerFrozen = ! analyzerFrozen;
        repaint();
        return true;
    }
    if (! ctrl && isLetter ('d'))
    {
        auto& delta = processor.deltaMonitorEnabled;
        delta.exchange (! delta.load());
        repaint();
        return true;
    }
    if (! ctrl && isLetter ('p'))
    {
        setPeakHold (! peakHoldEnabled);
        return true;
    }

    // 5: the Escape chain.
    if (isEscape)
    {
        if (anyDragActive())
        {
            cancelActiveDrag();
            repaint();
            return true;
        }
        if (lassoActive || lassoPending)
        {
            lassoActive = lassoPending = false;
            repaint();
            return true;
        }
        if (inspector.isVisible() && inspector.fadeTarget > 0.5f)
        {
            inspector.fadeTarget = 0.0f;
            return true;
        }
        if (selectedBand < 0)
            return false;
        clearSelection();
        repaint();
        return true;
    }

    // 6: everything below needs a selected band.
    const int p = selectedBand;
    if (p < 0 || p >= numBands)
        return false;

    if (code == juce::KeyPress::tabKey)
    {
        selectAdjacentBand (! shift);
        return true;
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        endWheelGesture();
        const auto bands = activeSelection (*this);
        if (! bands.empty())
        {
            snapshotCurve();
            beginNamedUndoStep (processor, bands.size() < 2 ? "Delete band" : "Delete bands");
            for (int b : bands)
            {
                clearMemo (b);
                processor.removeBand (b);
            }
            endNamedUndoStep (processor);
        }
        clearSelection();
        repaint();
        return true;
    }

    const bool left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;
    const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
    if (left || right || up || down)
    {
        const int n = multiSelection.countNumberOfSetBits();
        const auto& pp = bandParams[p];
        enum class Edit { freq, q, gainOrSlope } edit = (left || right) ? Edit::freq
                                                       : mods.isAltDown() ? Edit::q : Edit::gainOrSlope;

        // The parameter, its current value and the target a band gets from this key.
        struct Nudge { const char* suffix; float current; float target; };
        auto nudgeFor = [&] (int band) -> Nudge
        {
            const auto& bp = bandParams[band];
            if (edit == Edit::freq)
            {
                const float d = right ? 1.0f : -1.0f;
                const float factor = std::pow (2.0f, d / (shift ? 96.0f : 24.0f));
                const float hz = rawOr (bp.freq, 1000.0f);
                return { ParameterIds::freq, hz, juce::jlimit (20.0f, 40000.0f, hz * factor) };
            }
            if (edit == Edit::q)
            {
                const float q = rawOr (bp.q, 1.0f);
                return { ParameterIds::q, q, juce::jlimit (0.1f, 18.0f, q * (up ? 1.05f : 0.952381f)) };
            }
            if (isCutType (rawOr (bp.type, (float) FilterType::bell)))
            {
                const int slope = slopeIndex (bp.slope);
                return { ParameterIds::slope, (float) slope, (float) juce::jlimit (0, 6, slope + (up ? 1 : -1)) };
            }
            const float gain = rawOr (bp.gain, 0.0f);
            const float step = (shift ? 0.1f : 0.5f) * (up ? 1.0f : -1.0f);
            return { ParameterIds::gain, gain, juce::jlimit (-30.0f, 30.0f, gain + step) };
        };

        if (n < 2)
        {
            const auto nudge = nudgeFor (p);
            if (beginWheelGesture (p, nudge.suffix))
                if (auto* param = bandParameter (p, nudge.suffix))
                    writeNudged (*param, nudge.current, nudge.target);
        }
        else
        {
            endWheelGesture();
            for (int b : activeSelection (*this))
            {
                const auto nudge = nudgeFor (b);
                if (auto* param = bandParameter (b, nudge.suffix))
                {
                    param->beginChangeGesture();
                    writeNudged (*param, nudge.current, nudge.target);
                    param->endChangeGesture();
                }
            }
        }

        toastBand = p;
        if (edit == Edit::q)
        {
            const float q = rawOr (pp.q, 1.0f);
            toastFrequencyText = {};
            toastDetailText = "Q " + juce::String (q, 2) + hintSeparator() + juce::String (bandwidthOctaves (q), 2) + " oct";
        }
        else
        {
            toastFrequencyText = formatFrequency (rawOr (pp.freq, 1000.0f));
            if (edit == Edit::gainOrSlope && isCutType (rawOr (pp.type, (float) FilterType::bell)))
                toastDetailText = filterSlopeNames[slopeIndex (pp.slope)];
            else
                toastDetailText = "  " + formatGain (rawOr (pp.gain, 0.0f));
        }
        if (n >= 2)
            toastDetailText << hintSeparator() << juce::String (n) << " bands";
        toastTicks = 45;
        // A slope step can bring or drop the brickwall warning.
        publishHint();
        repaint();
        return true;
    }

    if (isLetter ('b'))
    {
        endWheelGesture();
        const float newBypass = isOn (bandParams[p].bypass) ? 0.0f : 1.0f;
        for (int b : activeSelection (*this))
            setBandParameter (b, ParameterIds::bypass, newBypass);
        repaint();
        return true;
    }

    if (! ctrl && isLetter ('t'))
    {
        endWheelGesture();
        const auto bands = activeSelection (*this);
        if (! bands.empty())
        {
            const int d = shift ? -1 : 1;
            beginNamedUndoStep (processor, "Cycle filter type");
            for (int b : bands)
            {
                const int type = juce::jlimit (0, 7, (int) rawOr (bandParams[b].type, (float) FilterType::bell));
                setBandParameter (b, ParameterIds::type, (float) ((type + d + 8) % 8));
            }
            endNamedUndoStep (processor);

            const int n = multiSelection.countNumberOfSetBits();
            toastBand = p;
            toastFrequencyText = formatFrequency (rawOr (bandParams[p].freq, 1000.0f));
            toastDetailText = filterTypeNames[bandType (p)];
            if (n >= 2)
                toastDetailText << hintSeparator() << juce::String (n) << " bands";
            toastTicks = 45;
        }
        // A new type can make the selection a cut, which the hint mentions.
        publishHint();
        repaint();
        return true;
    }

    // Only ASCII digits: the parsers read no other digits.
    const bool quickEntryCharacter = (character >= '0' && character <= '9') || character == '+'
                                     || character == '-' || character == '.';
    if (quickEntryCharacter && ! valueEditor.isVisible())
    {
        openQuickEntry (character);
        return true;
    }
    return false;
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
            order.emplace_back (rawOr (bandParams[b].freq, 1000.0f), b);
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
        const auto& sp = bandParams[selectedBand];
        const bool selectedIsCut = isCutType (rawOr (sp.type, (float) FilterType::bell));
        bool anyCut = selectedIsCut;
        for (int b = 0; b < numBands; ++b)
            if (multiSelection[b] && isOn (bandParams[b].on))
                anyCut = anyCut || isCutType (rawOr (bandParams[b].type, (float) FilterType::bell));

        juce::StringArray parts { "arrows: nudge", "tab: next band", "type: set values" };
        if (anyCut)
            parts.add ("up/down: slope");
        parts.addArray (juce::StringArray { "b: bypass", "t: type", "del: delete" });

        if (selectedIsCut && (int) rawOr (sp.slope, 0.0f) == 6 && ! isOn (phaseParam))
            parts.add ("brickwall: linear phase only (96dB here)");
        double rate = processor.currentSampleRate.load (std::memory_order_relaxed);
        if (! (rate > 0.0))
            rate = 48000.0;
        if (isLinearPhaseBand (selectedBand) && selectedIsCut && rawOr (sp.freq, 1000.0f) >= rate / 2.0)
            parts.add ("beyond Nyquist - no effect at this rate");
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
