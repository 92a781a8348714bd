#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"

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
    auto& engine = processor.bandEngine;
    const float w = (float) getWidth(), h = (float) getHeight();

    // 1. Doodle reload.
    const int doodleVersionNow = processor.doodleVersion.load (std::memory_order_relaxed);
    if (doodleVersionNow != doodleVersionSeen)
    {
        doodleVersionSeen = doodleVersionNow;
        reloadDoodles();
        doodleLayerDirty = true;
        lastTickRepaint.whole = true;
    }

    // 2 to 4. Analyzer reset, drain, and a second check for a prepare during the drain.
    bool analyzerReset = false;
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) != analyzerGenerationSeen)
    {
        resetAnalyzer (processor.analyzerGeneration.load (std::memory_order_relaxed));
        analyzerReset = true;
    }
    pullAnalyzer (processor.analyzerPostFifo, postSpectrumDb);
    pullAnalyzer (processor.analyzerPreFifo, preSpectrumDb);
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) != analyzerGenerationSeen)
    {
        resetAnalyzer (processor.analyzerGeneration.load (std::memory_order_relaxed));
        analyzerReset = true;
    }

    // 5. Peak hold, falling 0.15 dB per tick.
    const auto* analyzerRaw = processor.apvts.getRawParameterValue (ParameterIds::analyzer);
    if (peakHoldEnabled)
    {
        const int mode = analyzerMode();
        const int channel = processor.analyzerChannel.load (std::memory_order_relaxed);
        if (mode != analyzerModeSeen || channel != analyzerChannelSeen)
        {
            std::fill (peakHoldDb.begin(), peakHoldDb.end(), -90.0f);
            analyzerModeSeen = mode;
            analyzerChannelSeen = channel;
        }
        if (mode != 0 && ! analyzerFrozen)
        {
            for (size_t i = 0; i < peakHoldDb.size() && i < postSpectrumDb.size(); ++i)
                peakHoldDb[i] = juce::jmax (peakHoldDb[i] - 0.15f, postSpectrumDb[i]);
            spectrumPixelsStale = true;
        }
    }

    // 6. Resonance hunter.
    if (resonanceHunterEnabled && (analyzerRaw == nullptr || (int) rawOr (analyzerRaw, 2.0f) != 0) && ! analyzerFrozen)
    {
        huntResonances();
        spectrumPixelsStale = true;   // its markers move with it
    }

    // The spectra as paint shows them, and the rows their lines reach now and reached before
    // (worked out again only when something they come from moved).
    const auto stripsBefore = spectrumStrips;
    const int shownMode = analyzerMode();
    if (shownMode == 0)
        spectrumStrips.clear();
    else if (spectrumPixelsStale || shownMode != spectrumStripsMode
             || spectrumStrips.size() != SpectrumZone::emptyStrips (getWidth()).size())
        updateSpectrumPixels();

    // 7. A/B label: only the letters' strip repaints.
    if (processor.activeABSlot != abSlotSeen)
    {
        abSlotSeen = processor.activeABSlot;
        repaint (abLabelArea (h));
        lastTickRepaint.abLabels = true;
    }

    // 8 to 10. A band switched off by undo, a preset or the host leaves no selection or editor on it.
    auto bandOff = [this] (int band) { return band < 0 || band >= numBands || ! isOn (bandParams[band].on); };
    if (selectedBand >= 0 && bandOff (selectedBand))
        clearSelection();
    if (valueEditor.isVisible() && bandOff (valueEditorBand))
        valueEditor.close();
    if (memoEditor.isVisible() && bandOff (memoBand))
        cancelMemoEditor();

    // 11. The inspector follows its node.
    if (selectedBand >= 0 && ! draggingNode && ! draggingDynHandle)
        inspector.placeNear (nodePosition (selectedBand).toInt(), getLocalBounds());

    // 12. Quiet count-downs.
    if (toastTicks > 0)
        --toastTicks;
    if (toastFlashTicks > 0)
        --toastFlashTicks;
    if (wheelGestureTicks > 0 && --wheelGestureTicks == 0)
        endWheelGesture();

    // 13 to 16. Bypass tint, count-downs with motion, eraser, history position.
    bool motion = ease (bypassAmount, isOn (bypassParam) ? 1.0f : 0.0f, 0.25f);
    // The foreground fades to 30 % while bypassed.
    chalkStrength = 1.0f - 0.7f * bypassAmount;
    for (int* ticks : { &morphTicks, &ghostTicks, &drawFitTicks, &readoutTicks, &mascotTicks })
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

    // 17. Displayed dynamic gains: rise at once, fall smoothly.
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

    // 18. Highlights.
    bool anyBandOn = false;
    for (int j = 0; j < numBands; ++j)
    {
        const bool on = isOn (bandParams[j].on);
        anyBandOn = anyBandOn || on;
        motion |= ease (selectAnim[j], on && j == selectedBand ? 1.0f : 0.0f, 0.35f);
        motion |= ease (hoverAnim[j], on && j == hoveredBand ? 1.0f : 0.0f, 0.35f);
        motion |= ease (dynHoverAnim[j], on && j == hoveredDynHandle ? 1.0f : 0.0f, 0.35f);
        const bool emphasised = on && (j == hoveredBand || j == hoveredDynHandle || j == selectedBand);
        motion |= ease (emphasisAnim[j], emphasised ? 1.0f : 0.0f, 0.25f);
        const bool multi = on && multiSelection[j] && j != selectedBand;
        motion |= ease (multiSelectAnim[j], multi ? 1.0f : 0.0f, 0.35f);
    }

    // 19. A drag whose band was switched off ends here.
    if (dragBand >= 0 && anyDragActive() && bandOff (dragBand))
        endActiveDrag();

    // 20. Listen glow.
    motion |= ease (listenGlow, listening ? 1.0f : 0.0f, 0.35f);
    if (listenGlow <= 0.02f && ! listening)
        listenGlowBand = -1;

    // 21. Add-band preview after the pointer rested on empty board for 6 ticks.
    const bool pointerOnInspector = inspector.isVisible() && inspector.getBounds().contains (mousePosition.toInt());
    const bool restingOnEmptyBoard = mouseOverBoard && toolMode == ToolMode::edit && hoveredBand < 0
                                     && hoveredDynHandle < 0 && ! anyDragActive() && ! lassoActive && ! lassoPending
                                     && ! pointerOnInspector;
    idleTicks = restingOnEmptyBoard ? juce::jmin (6, idleTicks + 1) : 0;
    motion |= ease (addPreviewAlpha, idleTicks >= 6 ? 1.0f : 0.0f, 0.22f);

    // 22. Empty-board hint.
    motion |= ease (emptyHintAlpha, anyBandOn ? 0.0f : 1.0f, 0.35f);

    // 23.
    ++tickCount;

    // 24 to 26. Repaint decision. When only the analyzer moved, what its lines covered before
    // and cover now is enough (with the crosshair's read-out of the level under the pointer).
    const bool analyzerMoving = analyzerMoves();
    const bool animating = ongoingAnimation() && ! animationHoldsStill();
    const bool curvesStale = stateHash (w, h, effectiveSampleRate()) != lastCurveHash;
    if (analyzerReset || motion || animating || curvesStale)
        lastTickRepaint.whole = true;
    else if (analyzerMoving)
    {
        const int width = getWidth(), height = getHeight();
        if (stripsBefore.size() != spectrumStrips.size() || spectrumStrips.size() != SpectrumZone::emptyStrips (width).size())
            lastTickRepaint.whole = true;
        else
        {
            auto area = SpectrumZone::changedArea (stripsBefore, spectrumStrips, width, height);
            if (crosshairShown())
                area.add (crosshairReadoutArea().getIntersection (getLocalBounds()));
            lastTickRepaint.spectrum = area;
            for (const auto& r : area)
                repaint (r);
        }
    }
    if (lastTickRepaint.whole)
        repaint();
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

bool EqDisplay::animationHoldsStill() const
{
    // A fully shown add preview and an open inspector beside the selected band change nothing
    // from one tick to the next: they move with the pointer or a value, which repaint themselves.
    return ! anyDragActive() && toolMode == ToolMode::edit && ! lassoActive && ! lassoPending && toastTicks < 1
           && toastFlashTicks < 1 && listenGlow <= 0.001f && emptyHintAlpha <= 0.02f
           && (addPreviewAlpha <= 0.001f || addPreviewAlpha == 1.0f);
}

bool EqDisplay::ongoingAnimation() const
{
    const bool idle = ! anyDragActive() && toolMode == ToolMode::edit && ! lassoActive && ! lassoPending
                      && toastTicks < 1 && toastFlashTicks < 1 && listenGlow <= 0.001f && addPreviewAlpha <= 0.001f
                      && emptyHintAlpha <= 0.02f && (selectedBand < 0 || ! inspector.isVisible());
    return ! idle;
}
} // namespace kelvane::ui
