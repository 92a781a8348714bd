#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/AnalyzerModes.h"

#include <cmath>

namespace kelvane::ui
{
bool EqDisplay::ease (float& v, float target, float k) noexcept
{
    if (v == target)
        return false;
    v = v + (target - v) * k;
    // A value that went non-finite (a NaN start) lands on its target instead of staying NaN.
    if (std::abs (target - v) < 0.01f || ! std::isfinite (v))
        v = target;
    return true;
}

// Everything the processor changes reaches the board here, once per 33 ms; the steps run in a
// fixed order (selection checks before the inspector follows, counters before the repaint
// decision) and the tick ends with one decision whether the board repaints at all.
void EqDisplay::timerCallback()
{
    lastTickRepaint = {};
    reloadChangedDoodles();
    const bool analyzerReset = drainAnalyzer();
    stepPeakHold();
    stepResonanceHunter();
    const auto stripsBefore = spectrumStrips;
    updateSpectrumStrips();
    followABSlot();
    closeWhatSwitchedOffBandsHold();
    if (selectedBand >= 0 && ! draggingNode && ! draggingDynHandle)
        inspector.placeNear (nodePosition (selectedBand).toInt(), getLocalBounds());
    // A pointer resting on the selected node is at that band: hiding its panel there would only
    // bring it back at the next move, so the auto-hide counts from when the pointer leaves.
    if (pointerOnSelectedNode())
        inspector.noteActivity();
    stepQuietCountDowns();

    bool motion = stepCountDownsWithMotion();
    motion |= stepDynamicGains();
    motion |= stepHighlights();
    if (dragBand >= 0 && anyDragActive() && bandIsOff (dragBand))
        endActiveDrag();
    motion |= ease (listenGlow, listening ? 1.0f : 0.0f, 0.35f);
    if (listenGlow <= 0.02f && ! listening)
        listenGlowBand = -1;
    // The preview and the hint are marks: their fades repaint their own areas.
    stepAddPreview();
    ease (emptyHintAlpha, anyBandOn() ? 0.0f : 1.0f, 0.35f);
    ++tickCount;

    decideRepaint (analyzerReset, motion, stripsBefore);
}

bool EqDisplay::bandIsOff (int band) const
{
    return band < 0 || band >= numBands || ! isOn (bandParams[band].on);
}

bool EqDisplay::anyBandOn() const
{
    for (int b = 0; b < numBands; ++b)
        if (isOn (bandParams[b].on))
            return true;
    return false;
}

void EqDisplay::reloadChangedDoodles()
{
    const int doodleVersionNow = processor.doodleVersion.load (std::memory_order_relaxed);
    if (doodleVersionNow == doodleVersionSeen)
        return;
    doodleVersionSeen = doodleVersionNow;
    reloadDoodles();
    lastTickRepaint.whole = true;
}

// Resets the analyzer when the processor prepared anew, drains both queues, and checks again for
// a prepare that came during the drain; true when a reset happened.
bool EqDisplay::drainAnalyzer()
{
    bool reset = false;
    auto resetWhenPrepared = [this, &reset]
    {
        const int generation = processor.analyzerGeneration.load (std::memory_order_relaxed);
        if (generation != analyzerGenerationSeen)
        {
            resetAnalyzer (generation);
            reset = true;
        }
    };
    resetWhenPrepared();
    pullAnalyzer (processor.analyzerPostFifo, postSpectrumDb);
    pullAnalyzer (processor.analyzerPreFifo, preSpectrumDb);
    resetWhenPrepared();
    return reset;
}

// The hold falls 0.15 dB per tick; a new mode or channel starts it again from the floor.
void EqDisplay::stepPeakHold()
{
    if (! peakHoldEnabled)
        return;
    const int mode = analyzerMode();
    const int channel = processor.analyzerChannel.load (std::memory_order_relaxed);
    if (mode != analyzerModeSeen || channel != analyzerChannelSeen)
    {
        std::fill (peakHoldDb.begin(), peakHoldDb.end(), -90.0f);
        analyzerModeSeen = mode;
        analyzerChannelSeen = channel;
    }
    if (mode == AnalyzerMode::off || analyzerFrozen)
        return;
    for (size_t i = 0; i < peakHoldDb.size() && i < postSpectrumDb.size(); ++i)
        peakHoldDb[i] = juce::jmax (peakHoldDb[i] - 0.15f, postSpectrumDb[i]);
    spectrumPixelsStale = true;
}

void EqDisplay::stepResonanceHunter()
{
    const auto* analyzerRaw = processor.apvts.getRawParameterValue (ParameterIds::analyzer);
    if (! resonanceHunterEnabled || (analyzerRaw != nullptr && (int) rawOr (analyzerRaw, 2.0f) == 0) || analyzerFrozen)
        return;
    huntResonances();
    spectrumPixelsStale = true;   // its markers move with it
}

// The spectra as paint shows them, and the rows their lines reach (worked out again only when
// something they come from moved).
void EqDisplay::updateSpectrumStrips()
{
    const int shownMode = analyzerMode();
    if (shownMode == AnalyzerMode::off)
        spectrumStrips.clear();
    else if (spectrumPixelsStale || shownMode != spectrumStripsMode
             || spectrumStrips.size() != SpectrumZone::emptyStrips (getWidth()).size())
        updateSpectrumPixels();
}

// Only the letters' strip repaints.
void EqDisplay::followABSlot()
{
    if (processor.activeABSlot == abSlotSeen)
        return;
    abSlotSeen = processor.activeABSlot;
    repaint (abLabelArea ((float) getHeight()));
    lastTickRepaint.abLabels = true;
}

// A band switched off by undo, a preset or the host leaves no selection or editor on it.
void EqDisplay::closeWhatSwitchedOffBandsHold()
{
    if (selectedBand >= 0 && bandIsOff (selectedBand))
        clearSelection();
    if (valueEditor.isVisible() && bandIsOff (valueEditorBand))
        valueEditor.close();
    if (memoEditor.isVisible() && bandIsOff (memoBand))
        cancelMemoEditor();
}

// Count-downs that are no motion by themselves (what they fade are marks); the wheel's gesture
// ends when its own runs out.
void EqDisplay::stepQuietCountDowns()
{
    for (int* ticks : { &toastTicks, &toastFlashTicks, &readoutTicks })
        if (*ticks > 0)
            --*ticks;
    if (wheelGestureTicks > 0 && --wheelGestureTicks == 0)
        endWheelGesture();
}

// Bypass tint, the count-downs that animate, the eraser and the history position.
bool EqDisplay::stepCountDownsWithMotion()
{
    bool motion = ease (bypassAmount, isOn (bypassParam) ? 1.0f : 0.0f, 0.25f);
    // The foreground fades to 30 % while bypassed.
    chalkStrength = 1.0f - 0.7f * bypassAmount;
    for (int* ticks : { &morphTicks, &ghostTicks, &drawFitTicks, &mascotTicks })
        if (*ticks > 0)
        {
            --*ticks;
            motion = true;
        }
    if (eraserProgress >= 0.0f)
    {
        eraserProgress += 1.0f / 22.0f;
        if (eraserProgress >= 1.0f)
        {
            eraserProgress = -1.0f;
            eraserSnapshot = {};
        }
        motion = true;
    }
    dynHistoryIndex = (dynHistoryIndex + 1) % 90;
    return motion;
}

// Displayed dynamic gains rise at once and fall smoothly; a dynamic band is motion every tick.
bool EqDisplay::stepDynamicGains()
{
    auto& engine = processor.bandEngine;
    bool motion = false;
    for (int b = 0; b < numBands; ++b)
    {
        const bool dynamic = isOn (bandParams[b].on) && isOn (bandParams[b].dynOn);
        const float target = dynamic ? finiteOr (engine.dynamicGainDb[b].load (std::memory_order_relaxed), 0.0f) : 0.0f;
        float shown = finiteOr (dynGainSmoothed[b], 0.0f);
        shown = std::abs (target) > std::abs (shown) ? target : shown + (target - shown) * 0.15f;
        if (std::abs (shown) < 0.01f)
            shown = 0.0f;
        dynGainSmoothed[b] = shown;
        dynHistory[b][dynHistoryIndex] = shown;
        if (std::abs (shown) > 0.3f)
            dynLastActiveTick[b] = tickCount;
        motion = motion || dynamic;
    }
    return motion;
}

bool EqDisplay::stepHighlights()
{
    bool motion = false;
    for (int j = 0; j < numBands; ++j)
    {
        const bool on = isOn (bandParams[j].on);
        motion |= ease (selectAnim[j], on && j == selectedBand ? 1.0f : 0.0f, 0.35f);
        motion |= ease (hoverAnim[j], on && j == hoveredBand ? 1.0f : 0.0f, 0.35f);
        motion |= ease (dynHoverAnim[j], on && j == hoveredDynHandle ? 1.0f : 0.0f, 0.35f);
        const bool emphasised = on && (j == hoveredBand || j == hoveredDynHandle || j == selectedBand);
        motion |= ease (emphasisAnim[j], emphasised ? 1.0f : 0.0f, 0.25f);
        const bool multi = on && multiSelection[j] && j != selectedBand;
        motion |= ease (multiSelectAnim[j], multi ? 1.0f : 0.0f, 0.35f);
    }
    return motion;
}

// The add-band preview shows after the pointer rested on empty board for 6 ticks.
void EqDisplay::stepAddPreview()
{
    const bool pointerOnInspector = inspector.isVisible() && inspector.getBounds().contains (mousePosition.toInt());
    const bool restingOnEmptyBoard = mouseOverBoard && toolMode == ToolMode::edit && hoveredBand < 0
                                     && hoveredDynHandle < 0 && ! anyDragActive() && ! lassoActive && ! lassoPending
                                     && ! pointerOnInspector;
    idleTicks = restingOnEmptyBoard ? juce::jmin (6, idleTicks + 1) : 0;
    ease (addPreviewAlpha, idleTicks >= 6 ? 1.0f : 0.0f, 0.22f);
}

// The whole board repaints on a reset, motion, a drag or drawing mode, a new analyzer mode or a
// curve key the paint has not drawn yet; when only the analyzer moved, what its lines covered
// before and cover now is enough. The marks over the board (previews, the crosshair and its
// read-out of the level under the pointer, toasts, banners, the inspector's frame) ask for their
// own areas whenever their drawing changes.
void EqDisplay::decideRepaint (bool analyzerReset, bool motion, const std::vector<SpectrumZone::Strip>& stripsBefore)
{
    const bool analyzerMoving = analyzerMoves();
    if (analyzerMoving)
        ++shimmerTicks;
    const bool curvesStale = curvesKey ((float) getWidth(), (float) getHeight(), effectiveSampleRate()) != lastCurvesKey;
    // Another mode draws another spectrum (or none) over the whole board.
    const int mode = shownAnalyzerMode();
    const bool newAnalyzerMode = mode != analyzerModeDrawn;
    analyzerModeDrawn = mode;
    if (analyzerReset || motion || redrawsEveryTick() || curvesStale || newAnalyzerMode)
        lastTickRepaint.whole = true;
    else if (analyzerMoving)
    {
        const int width = getWidth(), height = getHeight();
        if (stripsBefore.size() != spectrumStrips.size() || spectrumStrips.size() != SpectrumZone::emptyStrips (width).size())
            lastTickRepaint.whole = true;
        else
        {
            const auto area = SpectrumZone::changedArea (stripsBefore, spectrumStrips, width, height);
            lastTickRepaint.spectrum = area;
            for (const auto& r : area)
                repaint (r);
        }
    }
    if (lastTickRepaint.whole)
        repaint();
    repaintChangedMarks (lastTickRepaint.whole);
}

bool EqDisplay::analyzerMoves()
{
    const auto* analyzerRaw = processor.apvts.getRawParameterValue (ParameterIds::analyzer);
    if ((analyzerRaw != nullptr && (int) rawOr (analyzerRaw, 2.0f) == 0) || analyzerFrozen)
    {
        analyzerSilent = false;
        return false;
    }
    float loudest = -1.0e9f;
    for (float v : postSpectrumDb)
        loudest = juce::jmax (loudest, v);
    for (float v : preSpectrumDb)
        loudest = juce::jmax (loudest, v);
    if (peakHoldEnabled)
        for (float v : peakHoldDb)
            loudest = juce::jmax (loudest, v);
    const bool silentNow = loudest <= -90.0f;
    const bool moves = ! (silentNow && analyzerSilent) && toolMode != ToolMode::doodle;
    analyzerSilent = silentNow;
    return moves;
}

bool EqDisplay::redrawsEveryTick() const
{
    // A drag changes the bands and their handles under the pointer; the drawing modes draw the
    // chalk stick and its dust at the pointer.
    return anyDragActive() || toolMode != ToolMode::edit;
}
} // namespace kelvane::ui
