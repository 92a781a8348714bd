#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/ValueText.h"

#include <cmath>
#include <limits>

namespace kelvane::ui
{
namespace
{
constexpr float nodeHitRadius = 18.0f;
constexpr float handleHitRadius = 14.0f;
constexpr float chevronOffset = 15.0f;   // the two grab points of a band without dynamics
constexpr int dragThresholdPixels = 3;

juce::String middleDot() { return juce::String::fromUTF8 (" \xc2\xb7 "); }
} // namespace

//==============================================================================
// Hit tests. A candidate replaces the current one only when strictly closer, so on equal
// distances the lower band index wins.

int EqDisplay::nodeAt (juce::Point<float> p, float radius) const
{
    int found = -1;
    float best = radius;
    for (int b = 0; b < numBands; ++b)
    {
        if (! isOn (bandParams[b].on))
            continue;
        const float d = p.getDistanceFrom (nodePosition (b));
        if (d < best)
        {
            best = d;
            found = b;
        }
    }
    return found;
}

int EqDisplay::dynHandleAt (juce::Point<float> p, float radius) const
{
    int found = -1;
    float best = radius;
    for (int b = 0; b < numBands; ++b)
    {
        const auto& bp = bandParams[b];
        if (! isOn (bp.on) || ! bandSupportsDynamics (b) || isOn (bp.bypass))
            continue;
        const auto node = nodePosition (b);
        // A press near the node itself always counts as the node.
        const float dn = p.getDistanceFrom (node) - 2.0f;
        float e;
        if (isOn (bp.dynOn))
            e = p.getDistanceFrom (dynTargetPosition (b));
        else
            e = juce::jmin (p.getDistanceFrom (node.translated (0.0f, -chevronOffset)),
                            p.getDistanceFrom (node.translated (0.0f, chevronOffset)));
        if (e < best && e < dn)
        {
            best = e;
            found = b;
        }
    }
    return found;
}

int EqDisplay::curveAt (juce::Point<float> p) const
{
    int found = -1;
    float best = 6.0f;
    const float f = xToFreq (p.x);
    const double rate = effectiveSampleRate();
    for (int b = 0; b < numBands; ++b)
    {
        const auto band = bandSettings (b);
        if (! band.on || band.bypass)
            continue;
        // Near the node the node wins; far from it the band's own curve is too flat to aim at.
        const float dx = std::abs (p.x - nodePosition (b).x);
        if (! (dx >= 18.0f && dx <= 240.0f))
            continue;
        const double m = bandMagnitude (b, band.type, band.slope, band.frequency, band.gainDb, band.q, f, rate);
        const float level = (float) BandRules::magnitudeToDb (m);
        const float d = std::abs (p.y - dbToY (level));
        if (d < best)
        {
            best = d;
            found = b;
        }
    }
    return found;
}

int EqDisplay::resonanceAt (juce::Point<float> p) const
{
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) != analyzerGenerationSeen
        || ! resonanceHunterEnabled || resonancePickCount <= 0)
        return -1;
    const float h = (float) getHeight();
    int found = -1;
    float best = 14.0f;
    for (int i = 0; i < juce::jmin (resonancePickCount, 5); ++i)
    {
        const auto& pick = resonancePicks[i];
        const float t = juce::jlimit (-90.0f, 6.0f, tiltCompensate (pick.levelDb, pick.frequencyHz));
        const juce::Point<float> marker { freqToX (pick.frequencyHz), 0.04f * h + (6.0f - t) * 0.96f * h / 96.0f };
        const float d = p.getDistanceFrom (marker);
        if (d < best)
        {
            best = d;
            found = i;
        }
    }
    return found;
}

//==============================================================================
void EqDisplay::updateCursor()
{
    if (hoveredDynHandle >= 0)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (hoveredBand >= 0)
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else if (hoveredCurveBand >= 0)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (hoveredResonance >= 0)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void EqDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    mousePosition = p;
    mouseOverBoard = true;
    if (toolMode != ToolMode::edit)
    {
        // The board draws its own chalk stick in these modes.
        setMouseCursor (juce::MouseCursor::NoCursor);
        repaint();
        return;
    }

    // The costlier tests run only when the cheaper ones found nothing.
    const int n = nodeAt (p, nodeHitRadius);
    const int d = dynHandleAt (p, handleHitRadius);
    const int c = n < 0 && d < 0 ? curveAt (p) : -1;
    const int r = n < 0 && d < 0 && c < 0 ? resonanceAt (p) : -1;
    if (n != hoveredBand || d != hoveredDynHandle || c != hoveredCurveBand || r != hoveredResonance)
    {
        hoveredBand = n;
        hoveredDynHandle = d;
        hoveredCurveBand = c;
        hoveredResonance = r;
        publishHint();
        repaint();
    }

    // Resting the pointer on the selected node brings a hidden inspector back.
    const bool inspectorShown = inspector.isVisible() && inspector.fadeTarget > 0.5f;
    if (hoveredBand >= 0 && hoveredBand == selectedBand && ! draggingNode && ! draggingDynHandle && ! inspectorShown)
    {
        inspector.placeNear (nodePosition (selectedBand).toInt(), getLocalBounds());
        inspector.fadeIn();
    }
    updateCursor();
}

void EqDisplay::mouseExit (const juce::MouseEvent&)
{
    mouseOverBoard = false;
    if (toolMode == ToolMode::edit)
    {
        hoveredBand = hoveredDynHandle = hoveredCurveBand = hoveredResonance = -1;
        idleTicks = 0;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        publishHint();
    }
    repaint();
}

void EqDisplay::modifierKeysChanged (const juce::ModifierKeys&)
{
    publishHint();
}

//==============================================================================
namespace
{
// Dims the inspector while the board is pressed on, or gives it back its opacity.
void setInspectorDimmed (BandInspector& inspector, bool dim)
{
    if (inspector.dimmed == dim)
        return;
    inspector.dimmed = dim;
    inspector.applyAlpha();
}
} // namespace

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();
    const auto p = e.position;

    if (toolMode == ToolMode::drawEq)
    {
        if (e.mods.isPopupMenu())
            return;
        const auto w = (size_t) juce::jmax (1, getWidth());
        if (drawnCurve.size() != w)
            drawnCurve.assign (w, std::numeric_limits<float>::quiet_NaN());
        drawingCurve = true;
        ++drawStrokeCount;
        drawLastIndex = -1;
        recordDrawnCurve (p);
        repaint();
        return;
    }
    if (toolMode == ToolMode::doodle)
    {
        if (e.mods.isPopupMenu() || (e.mods.isLeftButtonDown() && e.mods.isAltDown()))
        {
            doodleErasing = true;
            eraseDoodleAt (p);
        }
        else
        {
            doodleDrawing = true;
            currentDoodle.points.clear();
            ++doodleStrokeCount;
            currentDoodle.seed = (std::int32_t) (97u * (juce::uint32) doodleStrokes.size()
                                                 + 2654435761u * (juce::uint32) doodleStrokeCount + 11u);
            addDoodlePoint (p, true);
        }
        mousePosition = p;
        mouseOverBoard = true;
        repaint();
        return;
    }

    endWheelGesture();
    // The second press of a double-click whose first press cut a marker does nothing: one click
    // on a marker is one cut.
    if (e.getNumberOfClicks() > 1 && pressCutResonance)
        return;
    pressCutResonance = false;
    pressPosition = p;

    if (e.mods.isPopupMenu())
    {
        const int n = nodeAt (p, nodeHitRadius);
        if (n < 0)
        {
            showCanvasMenu (p, e.getScreenPosition());
            return;
        }
        selectBand (n, false);
        inspector.idleTicks = 0;
        showBandMenu (n, e.getScreenPosition());
        return;
    }

    if (const int h = dynHandleAt (p, handleHitRadius); h >= 0)
    {
        if (h != selectedBand)
            selectBand (h, false);
        dragBand = h;
        draggingDynHandle = true;
        const auto& bp = bandParams[h];
        dragStartRange = bandSettings (h).rangeDb;
        dragStartDynOn = isOn (bp.dynOn);
        const auto node = nodePosition (h);
        juce::Point<float> grabbed;
        if (dragStartDynOn)
            grabbed = dynTargetPosition (h);
        else
        {
            const auto above = node.translated (0.0f, -chevronOffset), below = node.translated (0.0f, chevronOffset);
            grabbed = p.getDistanceFrom (below) < p.getDistanceFrom (above) ? below : above;
        }
        dynHandleOffset = grabbed - p;
        // The range moves by the pointer's travel from where the press found it: the stored range,
        // or, without dynamics, the range the grabbed chevron stands for.
        const float dbPerPixel = 2.0f * displayRangeDb / (float) juce::jmax (1, getHeight());
        dragStartHandleRange = dragStartDynOn ? dragStartRange : (node.y - grabbed.y) * dbPerPixel;
        dynGesturePending = true;
        setInspectorDimmed (inspector, true);
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        publishHint();
        return;
    }

    if (const int n = nodeAt (p, nodeHitRadius); n >= 0)
    {
        if (e.mods.isAltDown())
        {
            selectBand (n, false);
            listening = true;
            listenGlowBand = n;
            dragBand = n;
            dragStartFreq = bandSettings (n).frequency;
            dragStartGain = bandGainDb (n);
            dragOffset = nodePosition (n) - p;
            dragGesturePending = true;
            processor.bandEngine.listenBand.store (n, std::memory_order_relaxed);
            startMascotReaction (MascotReactionKind::listen);
            setInspectorDimmed (inspector, true);
            publishHint();
            return;
        }
        if (e.mods.isCommandDown())
        {
            if (multiSelection[n])
            {
                multiSelection.clearBit (n);
                if (n == selectedBand)
                {
                    const int highest = multiSelection.getHighestBit();
                    if (highest >= 0)
                        selectBand (highest, true);
                    else
                        clearSelection();
                }
            }
            else
            {
                multiSelection.setBit (n);
                selectBand (n, true);
            }
            selectionToggled = true;
            publishHint();
            repaint();
            return;
        }

        // Pressing one node of a multi-selection moves the whole group.
        const bool keep = multiSelection[n] && multiSelection.countNumberOfSetBits() > 1;
        selectBand (n, keep);
        dragBand = n;
        draggingNode = true;
        dragStartFreq = bandSettings (n).frequency;
        dragStartGain = bandGainDb (n);
        dragOffset = nodePosition (n) - p;
        dragGesturePending = true;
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
        setInspectorDimmed (inspector, true);
        publishHint();
        return;
    }

    if (const int r = resonanceAt (p); r >= 0)
    {
        cutResonance (r);
        pressCutResonance = true;
        publishHint();
        repaint();
        return;
    }

    if (const int k = curveAt (p); k >= 0)
    {
        selectBand (k, false);
        dragBand = k;
        qDragging = true;
        qDragStartQ = bandSettings (k).q;
        qDragStartDistance = std::abs (p.x - nodePosition (k).x);
        dragGesturePending = true;
        setInspectorDimmed (inspector, true);
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        publishHint();
        return;
    }

    lassoPending = true;
    lassoStart = p;
    publishHint();
}

//==============================================================================
namespace
{
// Sets a parameter inside a gesture the caller holds open; nothing for a missing parameter.
void setInOpenGesture (juce::RangedAudioParameter* param, float value)
{
    if (param != nullptr)
        param->setValueNotifyingHost (param->convertTo0to1 (param->getNormalisableRange().snapToLegalValue (value)));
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

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (toolMode == ToolMode::drawEq)
    {
        if (! drawingCurve)
            return;
        const auto w = (size_t) juce::jmax (1, getWidth());
        if (drawnCurve.size() != w)
            drawnCurve.assign (w, std::numeric_limits<float>::quiet_NaN());
        recordDrawnCurve (p);
        repaint();
        return;
    }
    if (toolMode == ToolMode::doodle)
    {
        if (doodleErasing)
            eraseDoodleAt (p);
        else if (doodleDrawing)
            addDoodlePoint (p, false);
        mousePosition = p;
        mouseOverBoard = true;
        repaint();
        return;
    }

    inspector.idleTicks = 0;
    if (selectionToggled)
        return;

    const bool beyondThreshold = juce::roundToInt (p.getDistanceFrom (pressPosition)) > dragThresholdPixels;
    if (lassoPending || lassoActive)
    {
        if (lassoPending && ! lassoActive && beyondThreshold)
            lassoActive = true;
        if (lassoActive)
        {
            lassoArea = juce::Rectangle<float> (lassoStart, p);
            repaint();
        }
        return;
    }

    if (dragBand < 0 || ! anyDragActive())
        return;
    const int band = dragBand;
    const float h = (float) juce::jmax (1, getHeight());
    const float dbPerPixel = 2.0f * displayRangeDb / h;
    const auto& mods = e.mods;

    if (draggingDynHandle)
    {
        if (dynGesturePending)
        {
            if (! beyondThreshold)
                return;
            beginGesture (bandParameter (band, ParameterIds::dynRange));
            dynGesturePending = false;
        }
        if (! isOn (bandParams[band].dynOn))
            enableDynamics (band);
        const float range = juce::jlimit (-24.0f, 24.0f, dragStartHandleRange + (pressPosition.y - p.y) * dbPerPixel);
        setInOpenGesture (bandParameter (band, ParameterIds::dynRange), range);
        toastBand = band;
        toastFrequencyText = {};
        toastDetailText = "RANGE " + formatGain (range);
        toastTicks = 45;
        repaint();
        return;
    }

    if (dragGesturePending)
    {
        if (! beyondThreshold)
            return;
        if (listening)
            beginGesture (bandParameter (band, ParameterIds::freq));
        else if (qDragging)
            beginGesture (bandParameter (band, ParameterIds::q));
        else
            for (int b : groupDragBands)
            {
                beginGesture (bandParameter (b, ParameterIds::freq));
                beginGesture (bandParameter (b, ParameterIds::gain));
            }
        dragGesturePending = false;
    }

    if (listening)
    {
        float f = xToFreq (p.x + dragOffset.x);
        bool snapped = false;
        const int mode = analyzerMode();
        const int n = (int) postSpectrumPixels.size();
        if (! mods.isShiftDown() && processor.analyzerGeneration.load (std::memory_order_relaxed) == analyzerGenerationSeen
            && n >= 10 && (mode == 2 || mode == 3))
        {
            const int c = juce::jlimit (1, n - 2, (int) freqToX (f));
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
            if (peak >= 0)
            {
                f = xToFreq ((float) peak);
                snapped = true;
            }
        }
        f = juce::jlimit (20.0f, 40000.0f, f);
        setInOpenGesture (bandParameter (band, ParameterIds::freq), f);
        toastBand = band;
        toastFrequencyText = formatFrequency (f);
        toastDetailText = "  " + formatNoteName (f);
        toastTicks = 45;
        if (snapped)
            toastFlashTicks = 6;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        repaint();
        return;
    }

    if (qDragging)
    {
        const float distance = std::abs (p.x - nodePosition (band).x);
        const float q = juce::jlimit (0.1f, 18.0f, qDragStartQ * std::pow (2.0f, (qDragStartDistance - distance) / 60.0f));
        setInOpenGesture (bandParameter (band, ParameterIds::q), q);
        toastBand = band;
        toastFrequencyText = {};
        toastDetailText = "Q " + juce::String (q, 2) + middleDot() + juce::String (bandwidthOctaves (q), 2) + " oct";
        toastTicks = 45;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        repaint();
        return;
    }

    // Node drag. The gain moves by the pointer's travel from the stored gain, never from the
    // drawn node, which stands clamped at the edge when the gain lies beyond the view.
    float f = xToFreq (p.x + dragOffset.x);
    float g = mods.isShiftDown() ? dragStartGain : dragStartGain + (pressPosition.y - p.y) * dbPerPixel;
    if (mods.isCommandDown())
        f = dragStartFreq;
    if (mods.isAltDown())
    {
        f = dragStartFreq + 0.25f * (f - dragStartFreq);
        g = dragStartGain + 0.25f * (g - dragStartGain);
    }
    bool snapped = false;
    if (noteSnapEnabled && ! mods.isShiftDown() && ! mods.isCommandDown() && f > 0.0f)
    {
        const double note = std::round (12.0 * std::log2 ((double) f / 440.0) + 69.0);
        f = (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0));
        snapped = true;
    }
    f = juce::jlimit (20.0f, 40000.0f, f);
    g = juce::jlimit (-30.0f, 30.0f, g);
    setInOpenGesture (bandParameter (band, ParameterIds::freq), f);
    if (! BandRules::isCut (bandType (band)))
        setInOpenGesture (bandParameter (band, ParameterIds::gain), g);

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

    toastBand = band;
    toastFrequencyText = formatFrequency (f);
    toastDetailText = "  " + formatGain (g);
    if (groupSize >= 2)
        toastDetailText += middleDot() + juce::String ((int) groupSize) + " bands";
    toastTicks = 45;
    if (snapped)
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
void EqDisplay::mouseUp (const juce::MouseEvent&)
{
    if (toolMode == ToolMode::drawEq)
    {
        drawingCurve = false;
        drawLastIndex = -1;
        applyDrawnCurve();
        return;
    }
    if (toolMode == ToolMode::doodle)
    {
        doodleErasing = false;
        commitDoodleStroke();
        publishHint();
        repaint();
        return;
    }

    selectionToggled = false;
    if (lassoActive)
    {
        multiSelection.clear();
        int primary = -1;
        float lowest = 0.0f;
        for (int b = 0; b < numBands; ++b)
        {
            if (! isOn (bandParams[b].on) || ! lassoArea.contains (nodePosition (b)))
                continue;
            multiSelection.setBit (b);
            const float f = bandSettings (b).frequency;
            if (primary < 0 || f < lowest)
            {
                primary = b;
                lowest = f;
            }
        }
        lassoActive = lassoPending = false;
        if (primary < 0)
        {
            clearSelection();
            repaint();
        }
        else
            selectBand (primary, true);
    }
    else
    {
        if (lassoPending)
        {
            lassoPending = false;
            clearSelection();
            repaint();
        }

        const bool dragWasActive = anyDragActive();
        if (listening)
        {
            if (dragBand >= 0 && ! dragGesturePending)
                endGesture (bandParameter (dragBand, ParameterIds::freq));
            processor.bandEngine.listenBand.store (-1, std::memory_order_relaxed);
        }
        if (draggingDynHandle && ! dynGesturePending && dragBand >= 0)
        {
            endGesture (bandParameter (dragBand, ParameterIds::dynRange));
            // Dragging the handle back onto the node switches dynamics off.
            if (bandParams[dragBand].dynRange != nullptr && std::abs (bandSettings (dragBand).rangeDb) < 0.5f)
                setBandParameter (dragBand, ParameterIds::dynOn, 0.0f);
        }
        if (qDragging && ! dragGesturePending && dragBand >= 0)
            endGesture (bandParameter (dragBand, ParameterIds::q));
        if (draggingNode && ! dragGesturePending && dragBand >= 0)
        {
            for (int b : groupDragBands)
            {
                endGesture (bandParameter (b, ParameterIds::freq));
                endGesture (bandParameter (b, ParameterIds::gain));
            }
            const auto band = bandSettings (dragBand);
            if (band.on && ! BandRules::isCut (band.type))
            {
                readoutBand = dragBand;
                readoutGainDb = band.gainDb;
                readoutPosition = nodePosition (dragBand);
                readoutTicks = 12;
                ++releaseCount;
                readoutSeed = 97u * (juce::uint32) dragBand + 131u * (juce::uint32) releaseCount + 7u;
                if (std::abs (readoutGainDb) >= 9.0f)
                    startMascotReaction (MascotReactionKind::bigGain);
            }
        }
        if (dragWasActive)
        {
            setInspectorDimmed (inspector, false);
            if (selectedBand >= 0 && inspector.isVisible())
                inspector.placeNear (nodePosition (selectedBand).toInt(), getLocalBounds());
            if (toastTicks > 0)
                toastTicks = juce::jmin (toastTicks, 24);
        }
        draggingNode = draggingDynHandle = dragGesturePending = dynGesturePending = listening = qDragging = false;
        dragBand = -1;
        updateCursor();
    }
    publishHint();
    repaint();
}

//==============================================================================
void EqDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (toolMode != ToolMode::edit)
        return;
    endWheelGesture();
    const auto p = e.position;
    const int n = nodeAt (p, nodeHitRadius);
    if (n < 0)
    {
        // A double-click on a resonance marker is one cut, not a cut and a new band.
        if (! pressCutResonance)
        {
            const int index = processor.addBand (xToFreq (p.x), juce::jlimit (-30.0f, 30.0f, yToDb (p.y)));
            if (index >= 0)
            {
                selectBand (index, false);
                // The new node pops in from below its selected size.
                selectAnim[index] = -0.4f;
            }
        }
    }
    else
    {
        selectBand (n, false);
        valueEditorBand = n;
        valueEditor.field = NodeValueEditor::freq;
        valueEditor.mode = 0;
        const auto node = nodePosition (n).toInt();
        const int x = juce::jlimit (4, juce::jmax (4, getWidth() - 154), node.x - 75);
        int y = node.y - 38 >= 4 ? node.y - 38 : node.y + 16;
        y = juce::jmin (y, getHeight() - 26);
        valueEditor.setBounds (x, y, 150, 22);
        valueEditor.setVisible (true);
        valueEditor.toFront (true);
        valueEditor.startTimer (33);
        valueEditor.setFieldText (bandSettings (n).frequency);
        if (valueEditor.editor.isShowing())
            valueEditor.editor.grabKeyboardFocus();
        valueEditor.repaint();
    }
    repaint();
}

//==============================================================================
void EqDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (toolMode != ToolMode::edit)
        return;
    // Mid-drag too: beginWheelGesture refuses a parameter the drag holds before anything is
    // written, so no gesture nests in the drag's.
    const int band = hoveredBand >= 0 ? hoveredBand : selectedBand;
    if (band < 0 || band >= numBands || ! isOn (bandParams[band].on))
        return;

    inspector.idleTicks = 0;
    const float step = wheel.deltaY * (wheel.isSmooth ? 0.5f : 1.0f);
    if (! std::isfinite (step))
        return;
    const auto& bp = bandParams[band];
    // Alt that holds a listen drag is the listen key: the wheel stays on Q, as its hint says.
    if (e.mods.isAltDown() && bandSupportsDynamics (band) && ! listening)
    {
        if (! beginWheelGesture (band, ParameterIds::dynRange))
            return;
        if (! isOn (bp.dynOn))
            enableDynamics (band);
        const float range = juce::jlimit (-24.0f, 24.0f, bandSettings (band).rangeDb + 6.0f * step);
        setInOpenGesture (bandParameter (band, ParameterIds::dynRange), range);
        toastBand = band;
        toastFrequencyText = {};
        toastDetailText = "RANGE " + formatGain (range);
        toastTicks = 45;
        repaint();
        return;
    }

    if (! beginWheelGesture (band, ParameterIds::q))
        return;
    const float k = e.mods.isShiftDown() || e.mods.isAltDown() ? 0.5f : 2.0f;
    const float q = BandRules::clampQ (bandSettings (band).q * (1.0f + juce::jlimit (-0.15f, 0.15f, k * step)));
    setInOpenGesture (bandParameter (band, ParameterIds::q), q);
    toastBand = band;
    toastFrequencyText = {};
    toastDetailText = "Q " + juce::String (q, 2) + middleDot() + juce::String (bandwidthOctaves (q), 2) + " oct";
    toastTicks = 45;
    repaint();
}

//==============================================================================
void EqDisplay::selectBand (int band, bool keepMultiSelection)
{
    selectedBand = band;
    if (! keepMultiSelection)
    {
        multiSelection.clear();
        if (band >= 0)
            multiSelection.setBit (band);
    }
    processor.bandEngine.meteredBand.store (band, std::memory_order_relaxed);

    if (band < 0)
    {
        if (inspector.isVisible())
        {
            inspector.detachWhenHidden = true;
            inspector.fadeTarget = 0.0f;
        }
        else
        {
            inspector.bandIndex = -1;
            inspector.attachToBand();
        }
    }
    else
    {
        if (band == inspector.bandIndex && inspector.isVisible())
        {
            inspector.idleTicks = 0;
            inspector.detachWhenHidden = false;
            inspector.fadeTarget = 1.0f;
        }
        else
        {
            inspector.detachWhenHidden = false;
            inspector.pinned = false;
            inspector.bandIndex = band;
            inspector.pinButton.setToggleState (false, juce::dontSendNotification);
            inspector.attachToBand();
            inspector.idleTicks = 0;
            inspector.resized();
            inspector.fadeTarget = 1.0f;
            if (! inspector.isVisible())
            {
                inspector.fadeLevel = 0.0f;
                inspector.applyAlpha();
                inspector.setVisible (true);
            }
            inspector.repaint();
        }
        inspector.placeNear (nodePosition (band).toInt(), getLocalBounds());
    }
    publishHint();
    repaint();
}

void EqDisplay::enableDynamics (int band)
{
    if (band < 0 || band >= numBands)
        return;
    setBandParameter (band, ParameterIds::dynOn, 1.0f);
    const float level = processor.bandEngine.bandLevelDb[band].load (std::memory_order_relaxed);
    // A silent band gets a moderate threshold; a NaN level counts as silent.
    const float threshold = level > -90.0f ? juce::jlimit (-60.0f, -3.0f, level) : -24.0f;
    setBandParameter (band, ParameterIds::dynThreshold, threshold);
}

//==============================================================================
bool EqDisplay::cancelActiveDrag()
{
    if (dragBand < 0 || ! anyDragActive())
        return false;
    const int band = dragBand;
    if (listening)
    {
        if (! dragGesturePending)
        {
            auto* param = bandParameter (band, ParameterIds::freq);
            setInOpenGesture (param, dragStartFreq);
            endGesture (param);
        }
        processor.bandEngine.listenBand.store (-1, std::memory_order_relaxed);
        listening = false;
        dragGesturePending = false;
    }
    else if (draggingNode)
    {
        if (! dragGesturePending)
            for (size_t i = 0; i < groupDragBands.size(); ++i)
            {
                const int b = groupDragBands[i];
                auto* freq = bandParameter (b, ParameterIds::freq);
                auto* gain = bandParameter (b, ParameterIds::gain);
                if (isOn (bandParams[b].on))
                {
                    setInOpenGesture (freq, groupStartFreqs[i]);
                    if (! BandRules::isCut (bandType (b)))
                        setInOpenGesture (gain, groupStartGains[i]);
                }
                // Every gesture the drag opened closes, whether or not its band is still on.
                endGesture (freq);
                endGesture (gain);
            }
        draggingNode = false;
        dragGesturePending = false;
    }
    else if (draggingDynHandle)
    {
        if (! dynGesturePending)
        {
            auto* param = bandParameter (band, ParameterIds::dynRange);
            setInOpenGesture (param, dragStartRange);
            endGesture (param);
            if (! dragStartDynOn)
                setBandParameter (band, ParameterIds::dynOn, 0.0f);
        }
        draggingDynHandle = false;
        dynGesturePending = false;
    }
    else if (qDragging)
    {
        if (! dragGesturePending)
        {
            auto* param = bandParameter (band, ParameterIds::q);
            setInOpenGesture (param, qDragStartQ);
            endGesture (param);
        }
        qDragging = false;
        dragGesturePending = false;
    }
    dragBand = -1;
    setInspectorDimmed (inspector, false);
    repaint();
    return true;
}
} // namespace kelvane::ui
