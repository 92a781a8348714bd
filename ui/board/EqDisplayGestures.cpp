#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/ParameterWrites.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/ValueText.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
constexpr float nodeHitRadius = 18.0f;
constexpr float handleHitRadius = 14.0f;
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
            e = juce::jmin (p.getDistanceFrom (node.translated (0.0f, -handleChevronOffset)),
                            p.getDistanceFrom (node.translated (0.0f, handleChevronOffset)));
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
    int found = -1;
    float best = 14.0f;
    for (int i = 0; i < juce::jmin (resonancePickCount, SpectrumAnalysis::maxPicks); ++i)
    {
        const float d = p.getDistanceFrom (resonanceMarkerCentre (resonancePicks[i], (float) getHeight()));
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

bool EqDisplay::pointerOnSelectedNode() const noexcept
{
    return toolMode == ToolMode::edit && mouseOverBoard && selectedBand >= 0 && hoveredBand == selectedBand
           && ! draggingNode && ! draggingDynHandle;
}

void EqDisplay::mouseMove (const juce::MouseEvent& e)
{
    pointerAt (e.position);
}

void EqDisplay::pointerAt (juce::Point<float> p)
{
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
    const bool arrivedOnNode = n >= 0 && n != hoveredBand;
    if (n != hoveredBand || d != hoveredDynHandle || c != hoveredCurveBand || r != hoveredResonance)
    {
        hoveredBand = n;
        hoveredDynHandle = d;
        hoveredCurveBand = c;
        hoveredResonance = r;
        publishHint();
        repaint();
    }

    // Moving onto the selected node brings a hidden inspector back. Only the arrival does: a
    // panel hidden while the pointer sits on the node (Escape) stays hidden under the moves that
    // follow, the framework's own move at the hide among them.
    if (arrivedOnNode && pointerOnSelectedNode() && ! inspector.isShown())
    {
        inspector.placeNear (nodePosition (selectedBand).toInt(), getLocalBounds());
        inspector.fadeIn();
    }
    updateCursor();
    // The crosshair and the add preview follow the pointer.
    repaintChangedMarks();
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
    repaintChangedMarks (true);
}

void EqDisplay::modifierKeysChanged (const juce::ModifierKeys&)
{
    publishHint();
}

//==============================================================================
// The three pointer handlers find the press state and hand the event to its step: Draw EQ and
// doodle strokes (EqDisplayDrawEq.cpp, EqDisplayDoodles.cpp), the band drags
// (EqDisplayBandDrags.cpp), and the menus, selection toggle, marker and lasso below.

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();
    const auto p = e.position;

    if (toolMode == ToolMode::drawEq)
    {
        if (! e.mods.isPopupMenu())
            startDrawnStroke (p);
        return;
    }
    if (toolMode == ToolMode::doodle)
    {
        startDoodleStroke (p, e.mods.isPopupMenu() || (e.mods.isLeftButtonDown() && e.mods.isAltDown()));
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
        openMenuAt (p, e.getScreenPosition());
    else if (const int h = dynHandleAt (p, handleHitRadius); h >= 0)
        startHandleDrag (h, p);
    else if (const int n = nodeAt (p, nodeHitRadius); n >= 0)
    {
        if (e.mods.isAltDown())
            startListenDrag (n, p);
        else if (e.mods.isCommandDown())
            toggleInSelection (n);
        else
            startNodeDrag (n, p);
    }
    else if (const int r = resonanceAt (p); r >= 0)
        pressResonanceMarker (r);
    else if (const int k = curveAt (p); k >= 0)
        startQDrag (k, p);
    else
        startLasso (p);
}

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (toolMode == ToolMode::drawEq)
    {
        continueDrawnStroke (p);
        return;
    }
    if (toolMode == ToolMode::doodle)
    {
        continueDoodleStroke (p);
        return;
    }

    inspector.noteActivity();
    // The crosshair follows the pointer through a drag, as it does between drags.
    mousePosition = p;
    repaintChangedMarks();
    if (selectionToggled)
        return;

    const bool beyondThreshold = juce::roundToInt (p.getDistanceFrom (pressPosition)) > dragThresholdPixels;
    if (lassoPending || lassoActive)
    {
        moveLasso (p, beyondThreshold);
        return;
    }
    if (dragBand < 0 || ! anyDragActive() || ! openDragGestures (beyondThreshold))
        return;

    if (draggingDynHandle)
        moveHandleDrag (p);
    else if (listening)
        moveListenDrag (p, e.mods.isShiftDown());
    else if (qDragging)
        moveQDrag (p);
    else
        moveNodeDrag (p, e.mods);
}

void EqDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (toolMode == ToolMode::drawEq)
    {
        finishDrawnStroke();
        return;
    }
    if (toolMode == ToolMode::doodle)
    {
        finishDoodleStroke();
        return;
    }

    selectionToggled = false;
    if (lassoActive)
        finishLasso();
    else
    {
        // A click on empty board without a lasso drops the selection.
        if (lassoPending)
        {
            lassoPending = false;
            clearSelection();
            repaint();
        }
        releaseActiveDrag();
    }
    // The framework sends no move after a release where the pointer stands still, so what lies
    // under it now (the previews, the crosshair, the hover) is taken here; one released outside
    // the board is told by the exit that follows.
    if (getLocalBounds().toFloat().contains (e.position))
        pointerAt (e.position);
    publishHint();
    repaint();
}

//==============================================================================
// Presses that start no band drag, and the lasso.

void EqDisplay::openMenuAt (juce::Point<float> p, juce::Point<int> screenPosition)
{
    const int n = nodeAt (p, nodeHitRadius);
    if (n < 0)
    {
        showCanvasMenu (p, screenPosition);
        return;
    }
    selectBand (n, false);
    inspector.noteActivity();
    showBandMenu (n, screenPosition);
}

void EqDisplay::toggleInSelection (int band)
{
    if (multiSelection[band])
    {
        multiSelection.clearBit (band);
        if (band == selectedBand)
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
        multiSelection.setBit (band);
        selectBand (band, true);
    }
    selectionToggled = true;
    publishHint();
    repaint();
}

void EqDisplay::pressResonanceMarker (int pick)
{
    cutResonance (pick);
    pressCutResonance = true;
    publishHint();
    repaint();
}

void EqDisplay::startLasso (juce::Point<float> p)
{
    lassoPending = true;
    lassoStart = p;
    publishHint();
}

void EqDisplay::moveLasso (juce::Point<float> p, bool beyondThreshold)
{
    if (lassoPending && ! lassoActive && beyondThreshold)
        lassoActive = true;
    if (lassoActive)
    {
        lassoArea = juce::Rectangle<float> (lassoStart, p);
        repaint();
    }
}

void EqDisplay::finishLasso()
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

//==============================================================================
// The value toast.

void EqDisplay::showToast (int band, const juce::String& frequencyText, const juce::String& detailText, int groupSize)
{
    toastBand = band;
    toastFrequencyText = frequencyText;
    // The detail stands two spaces after a frequency, whatever kind of toast it is.
    toastDetailText = frequencyText.isEmpty() ? detailText : "  " + detailText;
    if (groupSize >= 2)
        toastDetailText << middleDot() << juce::String (groupSize) << " bands";
    toastTicks = 45;
}

juce::String EqDisplay::qToastText (float q)
{
    return "Q " + juce::String (q, 2) + middleDot() + juce::String (bandwidthOctaves (q), 2) + " oct";
}

juce::String EqDisplay::rangeToastText (float rangeDb)
{
    return "RANGE " + formatGain (rangeDb);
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
                selectNewBand (index);
        }
    }
    else
    {
        selectBand (n, false);
        valueEditorBand = n;
        const auto node = nodePosition (n).toInt();
        const int x = juce::jlimit (4, juce::jmax (4, getWidth() - 154), node.x - 75);
        int y = node.y - 38 >= 4 ? node.y - 38 : node.y + 16;
        y = juce::jmin (y, getHeight() - 26);
        valueEditor.openFieldEditor ({ x, y, 150, 22 }, bandSettings (n).frequency);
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

    inspector.noteActivity();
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
        if (auto* param = bandParameter (band, ParameterIds::dynRange))
            writePlainValue (*param, range);
        showToast (band, {}, rangeToastText (bandSettings (band).rangeDb));
        repaint();
        return;
    }

    if (! beginWheelGesture (band, ParameterIds::q))
        return;
    const float k = e.mods.isShiftDown() || e.mods.isAltDown() ? 0.5f : 2.0f;
    const float q = BandRules::clampQ (bandSettings (band).q * (1.0f + juce::jlimit (-0.15f, 0.15f, k * step)));
    if (auto* param = bandParameter (band, ParameterIds::q))
        writePlainValue (*param, q);
    showToast (band, {}, qToastText (bandSettings (band).q));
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
        hideInspector();
    else
    {
        inspector.showBand (band);
        inspector.placeNear (nodePosition (band).toInt(), getLocalBounds());
    }
    publishHint();
    repaint();
}

void EqDisplay::selectNewBand (int band)
{
    selectBand (band, false);
    // The new node pops in from below its selected size.
    selectAnim[band] = -0.4f;
}

void EqDisplay::hideInspector()
{
    inspector.dropBand();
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
} // namespace kelvane::ui
