#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/AnalyzerModes.h"
#include "ui/board/ParameterWrites.h"
#include "ui/chalk/ValueText.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
// Sets a parameter inside a gesture the caller holds open; nothing for a missing parameter.
void setInOpenGesture (juce::RangedAudioParameter* param, float value)
{
    if (param != nullptr)
        writePlainValue (*param, value);
}

void beginGesture (juce::RangedAudioParameter* param)
{
    if (param != nullptr)
        param->beginChangeGesture();
}

void endGesture (juce::RangedAudioParameter* param)
{
    if (param != nullptr)
        param->endChangeGesture();
}
} // namespace

// The band drags' steps on the board's model: what a press records and where a node drag goes.
struct EqDisplay::BandDragSteps
{
    // What a listen or node drag moves from: the band's frequency and gain at the press and where the
    // pointer took its node. Its gestures wait for the threshold.
    static void recordNodePress (EqDisplay& board, int band, juce::Point<float> p)
    {
        board.dragBand = band;
        board.dragStartFreq = board.bandSettings (band).frequency;
        board.dragStartGain = board.bandGainDb (band);
        board.dragOffset = board.nodePosition (band) - p;
        board.dragGesturePending = true;
    }

    // Where one node-drag event puts the dragged band, before the clamps.
    struct NodeTarget
    {
        float frequency;
        float gainDb;
        bool snapped;
    };

    // Shift keeps the gain, Ctrl the frequency, Alt makes the move a quarter as large, and note snap
    // (off under Shift or Ctrl) catches the nearest equal-tempered note. The gain moves by the
    // pointer's travel from the stored gain, never from the drawn node, which stands clamped at the
    // edge when the gain lies beyond the view.
    static NodeTarget nodeDragTarget (const EqDisplay& board, juce::Point<float> p, const juce::ModifierKeys& mods)
    {
        const float dbPerPixel = 2.0f * board.displayRangeDb / (float) juce::jmax (1, board.getHeight());
        const float startFreq = board.dragStartFreq, startGain = board.dragStartGain;
        float f = board.xToFreq (p.x + board.dragOffset.x);
        float g = mods.isShiftDown() ? startGain : startGain + (board.pressPosition.y - p.y) * dbPerPixel;
        if (mods.isCommandDown())
            f = startFreq;
        if (mods.isAltDown())
        {
            f = startFreq + 0.25f * (f - startFreq);
            g = startGain + 0.25f * (g - startGain);
        }
        bool snapped = false;
        if (board.noteSnapEnabled && ! mods.isShiftDown() && ! mods.isCommandDown() && f > 0.0f)
        {
            const double note = std::round (12.0 * std::log2 ((double) f / 440.0) + 69.0);
            f = (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0));
            snapped = true;
        }
        return { f, g, snapped };
    }
};

//==============================================================================
// Presses. Each records what the drag moves from; the change gestures open only once the pointer
// has left the threshold (openDragGestures).

void EqDisplay::startHandleDrag (int band, juce::Point<float> p)
{
    if (band != selectedBand)
        selectBand (band, false);
    dragBand = band;
    draggingDynHandle = true;
    dragStartRange = bandSettings (band).rangeDb;
    dragStartDynOn = isOn (bandParams[band].dynOn);
    const auto node = nodePosition (band);
    juce::Point<float> grabbed;
    if (dragStartDynOn)
        grabbed = dynTargetPosition (band);
    else
    {
        const auto above = node.translated (0.0f, -handleChevronOffset), below = node.translated (0.0f, handleChevronOffset);
        grabbed = p.getDistanceFrom (below) < p.getDistanceFrom (above) ? below : above;
    }
    dynHandleOffset = grabbed - p;
    // The range moves by the pointer's travel from where the press found it: the stored range,
    // or, without dynamics, the range the grabbed chevron stands for.
    const float dbPerPixel = 2.0f * displayRangeDb / (float) juce::jmax (1, getHeight());
    dragStartHandleRange = dragStartDynOn ? dragStartRange : (node.y - grabbed.y) * dbPerPixel;
    dynGesturePending = true;
    inspector.setDimmed (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    publishHint();
}

void EqDisplay::startListenDrag (int band, juce::Point<float> p)
{
    selectBand (band, false);
    listening = true;
    listenGlowBand = band;
    BandDragSteps::recordNodePress (*this, band, p);
    processor.bandEngine.listenBand.store (band, std::memory_order_relaxed);
    startMascotReaction (MascotReactionKind::listen);
    inspector.setDimmed (true);
    publishHint();
}

void EqDisplay::startNodeDrag (int band, juce::Point<float> p)
{
    // Pressing one node of a multi-selection moves the whole group.
    const bool keep = multiSelection[band] && multiSelection.countNumberOfSetBits() > 1;
    selectBand (band, keep);
    draggingNode = true;
    BandDragSteps::recordNodePress (*this, band, p);
    groupDragBands.clear();
    groupStartFreqs.clear();
    groupStartGains.clear();
    for (int b = 0; b < numBands; ++b)
        if (multiSelection[b] && isOn (bandParams[b].on))
        {
            groupDragBands.push_back (b);
            groupStartFreqs.push_back (bandSettings (b).frequency);
            // A cut has no gain: it counts as 0 dB and its hidden gain value is never moved.
            groupStartGains.push_back (bandGainDb (b));
        }
    inspector.setDimmed (true);
    publishHint();
}

void EqDisplay::startQDrag (int band, juce::Point<float> p)
{
    selectBand (band, false);
    dragBand = band;
    qDragging = true;
    qDragStartQ = bandSettings (band).q;
    qDragStartDistance = std::abs (p.x - nodePosition (band).x);
    dragGesturePending = true;
    inspector.setDimmed (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    publishHint();
}

//==============================================================================
// Moves.

bool EqDisplay::openDragGestures (bool beyondThreshold)
{
    bool& pending = draggingDynHandle ? dynGesturePending : dragGesturePending;
    if (! pending)
        return true;
    if (! beyondThreshold)
        return false;
    if (draggingDynHandle)
        beginGesture (bandParameter (dragBand, ParameterIds::dynRange));
    else if (listening)
        beginGesture (bandParameter (dragBand, ParameterIds::freq));
    else if (qDragging)
        beginGesture (bandParameter (dragBand, ParameterIds::q));
    else
        for (int b : groupDragBands)
        {
            beginGesture (bandParameter (b, ParameterIds::freq));
            beginGesture (bandParameter (b, ParameterIds::gain));
        }
    pending = false;
    return true;
}

void EqDisplay::moveHandleDrag (juce::Point<float> p)
{
    const int band = dragBand;
    if (! isOn (bandParams[band].dynOn))
        enableDynamics (band);
    const float dbPerPixel = 2.0f * displayRangeDb / (float) juce::jmax (1, getHeight());
    const float range = juce::jlimit (-24.0f, 24.0f, dragStartHandleRange + (pressPosition.y - p.y) * dbPerPixel);
    setInOpenGesture (bandParameter (band, ParameterIds::dynRange), range);
    showToast (band, {}, rangeToastText (bandSettings (band).rangeDb));
    repaint();
}

int EqDisplay::spectrumPeakNear (float hz) const
{
    const int n = (int) postSpectrumPixels.size();
    if (! AnalyzerMode::showsPost (shownAnalyzerMode()) || n < 10)
        return -1;
    const int c = juce::jlimit (1, n - 2, (int) freqToX (hz));
    int peak = -1;
    float peakLevel = -1.0e9f;
    for (int i = juce::jmax (c - 8, 1); i <= juce::jmin (c + 8, n - 2); ++i)
    {
        // A true peak: above the analyzer's floor, at least as high as both neighbours and
        // higher than one of them, so a flat stretch of silence offers nothing to snap to.
        const float v = postSpectrumPixels[(size_t) i];
        const float left = postSpectrumPixels[(size_t) i - 1], right = postSpectrumPixels[(size_t) i + 1];
        const bool truePeak = v > -90.0f && v >= left && v >= right && (v > left || v > right);
        if (truePeak && v > peakLevel)
        {
            peakLevel = v;
            peak = i;
        }
    }
    return peak;
}

void EqDisplay::moveListenDrag (juce::Point<float> p, bool peakSnapOff)
{
    float f = xToFreq (p.x + dragOffset.x);
    const int peak = peakSnapOff ? -1 : spectrumPeakNear (f);
    if (peak >= 0)
        f = xToFreq ((float) peak);
    f = juce::jlimit (20.0f, 40000.0f, f);
    setInOpenGesture (bandParameter (dragBand, ParameterIds::freq), f);
    const float held = bandSettings (dragBand).frequency;
    showToast (dragBand, formatFrequency (held), formatNoteName (held));
    if (peak >= 0)
        toastFlashTicks = 6;
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    repaint();
}

void EqDisplay::moveQDrag (juce::Point<float> p)
{
    const float distance = std::abs (p.x - nodePosition (dragBand).x);
    const float q = juce::jlimit (0.1f, 18.0f, qDragStartQ * std::pow (2.0f, (qDragStartDistance - distance) / 60.0f));
    setInOpenGesture (bandParameter (dragBand, ParameterIds::q), q);
    showToast (dragBand, {}, qToastText (bandSettings (dragBand).q));
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    repaint();
}

void EqDisplay::moveNodeDrag (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const int band = dragBand;
    const auto target = BandDragSteps::nodeDragTarget (*this, p, mods);
    const float f = juce::jlimit (20.0f, 40000.0f, target.frequency);
    const float g = juce::jlimit (-30.0f, 30.0f, target.gainDb);
    setInOpenGesture (bandParameter (band, ParameterIds::freq), f);
    if (! BandRules::isCut (bandType (band)))
        setInOpenGesture (bandParameter (band, ParameterIds::gain), g);

    // The rest of a group keeps its spacing in octaves and decibels.
    const auto groupSize = groupDragBands.size();
    if (groupSize >= 2)
    {
        const float ratio = f / juce::jmax (dragStartFreq, 1.0f);
        const float delta = g - dragStartGain;
        for (size_t i = 0; i < groupSize; ++i)
        {
            const int b = groupDragBands[i];
            if (b == band || ! isOn (bandParams[b].on))
                continue;
            setInOpenGesture (bandParameter (b, ParameterIds::freq), juce::jlimit (20.0f, 40000.0f, ratio * groupStartFreqs[i]));
            if (! BandRules::isCut (bandType (b)))
                setInOpenGesture (bandParameter (b, ParameterIds::gain),
                                  juce::jlimit (-30.0f, 30.0f, groupStartGains[i] + delta));
        }
    }

    const auto held = bandSettings (band);
    showToast (band, formatFrequency (held.frequency), formatGain (held.gainDb), (int) groupSize);
    if (target.snapped)
        toastFlashTicks = 6;
    if (mods.isShiftDown())
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (mods.isCommandDown())
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    // No repaint here: the changed values change the curve key and the timer repaints once a tick.
}

//==============================================================================
// Ends. Release, Escape, a band switched off, ALL CLEAR and the destructor all close the drag
// through endActiveDrag; release and Escape add only what their ending means.

bool EqDisplay::anyDragActive() const noexcept
{
    return listening || draggingNode || draggingDynHandle || qDragging;
}

void EqDisplay::endActiveDrag()
{
    // Only gestures the drag really opened are closed: a pending drag has opened none.
    if (! dragGesturePending)
    {
        if (listening)
            endGesture (bandParameter (dragBand, ParameterIds::freq));
        if (draggingNode)
            for (int b : groupDragBands)
            {
                endGesture (bandParameter (b, ParameterIds::freq));
                endGesture (bandParameter (b, ParameterIds::gain));
            }
        if (qDragging)
            endGesture (bandParameter (dragBand, ParameterIds::q));
    }
    if (draggingDynHandle && ! dynGesturePending)
        endGesture (bandParameter (dragBand, ParameterIds::dynRange));

    processor.bandEngine.listenBand.store (-1, std::memory_order_relaxed);
    qDragging = draggingNode = draggingDynHandle = false;
    dragGesturePending = dynGesturePending = false;
    listening = false;
    dragBand = -1;
    inspector.setDimmed (false);
}

void EqDisplay::releaseActiveDrag()
{
    if (! anyDragActive())
    {
        dragGesturePending = dynGesturePending = false;
        dragBand = -1;
        updateCursor();
        return;
    }

    const int band = dragBand;
    const bool handleMoved = draggingDynHandle && ! dynGesturePending && band >= 0;
    const bool nodeMoved = draggingNode && ! dragGesturePending && band >= 0;
    endActiveDrag();
    if (handleMoved)
        switchDynamicsOffOnNode (band);
    if (nodeMoved)
        startReleaseReadout (band);

    if (selectedBand >= 0 && inspector.isVisible())
        inspector.placeNear (nodePosition (selectedBand).toInt(), getLocalBounds());
    // The toast lingers at most 24 ticks after the release.
    if (toastTicks > 0)
        toastTicks = juce::jmin (toastTicks, 24);
    updateCursor();
}

void EqDisplay::switchDynamicsOffOnNode (int band)
{
    // Dragging the handle back onto the node switches dynamics off.
    if (bandParams[band].dynRange != nullptr && std::abs (bandSettings (band).rangeDb) < 0.5f)
        setBandParameter (band, ParameterIds::dynOn, 0.0f);
}

void EqDisplay::startReleaseReadout (int band)
{
    const auto settings = bandSettings (band);
    if (! settings.on || BandRules::isCut (settings.type))
        return;
    readoutBand = band;
    readoutGainDb = settings.gainDb;
    readoutPosition = nodePosition (band);
    readoutTicks = 12;
    ++releaseCount;
    readoutSeed = 97u * (juce::uint32) band + 131u * (juce::uint32) releaseCount + 7u;
    if (std::abs (readoutGainDb) >= 9.0f)
        startMascotReaction (MascotReactionKind::bigGain);
}

bool EqDisplay::cancelActiveDrag()
{
    if (dragBand < 0 || ! anyDragActive())
        return false;
    const int band = dragBand;
    const bool switchDynamicsBackOff = draggingDynHandle && ! dynGesturePending && ! dragStartDynOn;
    restoreDragStartValues();
    endActiveDrag();
    if (switchDynamicsBackOff)
        setBandParameter (band, ParameterIds::dynOn, 0.0f);
    repaint();
    return true;
}

void EqDisplay::restoreDragStartValues()
{
    if (draggingDynHandle)
    {
        if (! dynGesturePending)
            setInOpenGesture (bandParameter (dragBand, ParameterIds::dynRange), dragStartRange);
        return;
    }
    if (dragGesturePending)
        return;
    if (listening)
        setInOpenGesture (bandParameter (dragBand, ParameterIds::freq), dragStartFreq);
    else if (qDragging)
        setInOpenGesture (bandParameter (dragBand, ParameterIds::q), qDragStartQ);
    else if (draggingNode)
        for (size_t i = 0; i < groupDragBands.size(); ++i)
        {
            // A band switched off mid-drag keeps what it has; its gestures still close.
            const int b = groupDragBands[i];
            if (! isOn (bandParams[b].on))
                continue;
            setInOpenGesture (bandParameter (b, ParameterIds::freq), groupStartFreqs[i]);
            if (! BandRules::isCut (bandType (b)))
                setInOpenGesture (bandParameter (b, ParameterIds::gain), groupStartGains[i]);
        }
}
} // namespace kelvane::ui
