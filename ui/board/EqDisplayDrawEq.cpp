/*
 * Turns a curve drawn freehand across the board into EQ bands. While the chalk is down, each
 * pointer position goes into drawnCurve, which holds one y pixel per column and NaN where nothing
 * was drawn. Lifting it fits bands to that curve, replaces the bands lying in the drawn frequency
 * range and empties the curve for the next stroke. drawLastIndex and drawLastY link one sample to
 * the next, and an index of -1 means the stroke has no previous sample.
 */
#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/DrawEqFit.h"

#include <cmath>
#include <limits>

namespace kelvane::ui
{
namespace
{
// The drawn target holds one entry per pixel column; a board resized since it was made starts it
// over, empty.
void matchDrawnCurveToWidth (std::vector<float>& curve, int width)
{
    // At least one column even at zero width, so the curve is never empty after this call.
    const auto columns = (size_t) juce::jmax (1, width);
    if (curve.size() != columns)
        curve.assign (columns, std::numeric_limits<float>::quiet_NaN());
}
} // namespace

// Entering and leaving both discard whatever is drawn; only finishDrawnStroke applies it. Asking
// for the state already in force returns early, so the callback reports real changes only.
void EqDisplay::setDrawEqMode (bool on)
{
    if (on == (toolMode == ToolMode::drawEq))
        return;

    if (on)
    {
        // Doodle mode is left through its own setter, which commits an unfinished doodle and
        // notifies its listener. That setter puts toolMode back to edit, so the two setters cannot
        // call each other endlessly.
        if (toolMode == ToolMode::doodle)
            setDoodleMode (false);
        commitMemoEditor();
        clearSelection();
        valueEditor.close();
        toolMode = ToolMode::drawEq;
        startMascotReaction (MascotReactionKind::drawEqOn);
        drawnCurve.assign ((size_t) juce::jmax (getWidth(), 1), std::numeric_limits<float>::quiet_NaN());
        drawingCurve = false;
        drawLastIndex = -1;
        if (isShowing())
            grabKeyboardFocus();
    }
    else
    {
        toolMode = ToolMode::edit;
        drawnCurve.clear();
        drawingCurve = false;
        drawLastIndex = -1;
        updateCursor();
    }

    publishHint();
    if (onDrawModeChanged)
        onDrawModeChanged (toolMode == ToolMode::drawEq);
    repaint();
}

//==============================================================================
// The pointer in Draw EQ mode: a press starts a stroke, a drag extends it, and lifting the chalk
// fits and applies what was drawn.

void EqDisplay::startDrawnStroke (juce::Point<float> p)
{
    matchDrawnCurveToWidth (drawnCurve, getWidth());
    drawingCurve = true;
    ++drawStrokeCount;
    drawLastIndex = -1;
    recordDrawnCurve (p);
    repaint();
}

void EqDisplay::continueDrawnStroke (juce::Point<float> p)
{
    // A drag that no press in this mode began is ignored.
    if (! drawingCurve)
        return;
    matchDrawnCurveToWidth (drawnCurve, getWidth());
    recordDrawnCurve (p);
    repaint();
}

void EqDisplay::finishDrawnStroke()
{
    drawingCurve = false;
    drawLastIndex = -1;
    applyDrawnCurve();
}

//==============================================================================
void EqDisplay::recordDrawnCurve (juce::Point<float> position)
{
    if (drawnCurve.empty())
        return;
    const int last = (int) drawnCurve.size() - 1;
    // Clamped to the first and last column, so a pointer dragged past the board's edge keeps
    // writing to the edge column.
    const int c = juce::roundToInt (juce::jlimit (0.0f, (float) last, finiteOr (position.x, 0.0f)));
    const float y = juce::jlimit (0.0f, (float) getHeight(), finiteOr (position.y, 0.0f));

    // A fast pointer skips columns; the line between two samples fills them.
    if (drawLastIndex < 0 || drawLastIndex > last || drawLastIndex == c)
    {
        // Only this column is written when there is no usable previous sample: at a stroke's
        // start, or when a narrower board has put the old index out of range. A repeat in the same
        // column also lands here, as its span of 0 would divide by zero below.
        drawnCurve[(size_t) c] = y;
    }
    else
    {
        const int step = c > drawLastIndex ? 1 : -1;
        const float span = (float) (c - drawLastIndex);
        for (int i = drawLastIndex;; i += step)
        {
            // From column 10 at y 100 to column 14 at y 120 the span is 4, so column 11 gets 100 +
            // 20 * 1 / 4 = 105. Moving left, offset and span are both negative and the fraction
            // still runs from 0 to 1.
            drawnCurve[(size_t) i] = drawLastY + (y - drawLastY) * (float) (i - drawLastIndex) / span;
            if (i == c)
                break;
        }
    }
    drawLastY = y;
    drawLastIndex = c;
    mousePosition = position;
    mouseOverBoard = true;
}

// Computes the fit without touching any band. The result stays invalid when there is no curve or
// no usable target, and applyDrawnCurve then leaves the bands alone.
EqDisplay::DrawFit EqDisplay::fitDrawnCurve() const
{
    DrawFit fit;
    if (drawnCurve.empty())
        return fit;

    const auto target = drawfit::targetFromCurve (drawnCurve, (float) getWidth(), (float) getHeight(), displayRangeDb);
    if (! target.valid)
        return fit;
    fit.lowHz = drawfit::gridFrequency (target.lo);
    fit.highHz = drawfit::gridFrequency (target.hi);
    fit.valid = true;

    // The bands that stay shape the target first, each by at most 6 dB either way.
    auto residual = target.targetDb;
    const double rate = effectiveSampleRate();
    for (int b = 0; b < numBands; ++b)
    {
        const auto band = bandSettings (b);
        // Bands in the region are skipped because applyDrawnCurve removes them by the same test;
        // the two must agree, or the fit would count a band that is about to go.
        if (! band.on || band.bypass || bandInRegion (b, fit.lowHz, fit.highHz))
            continue;
        const float gain = BandRules::isCut (band.type) ? 0.0f : band.gainDb;
        for (int i = target.lo; i <= target.hi; ++i)
        {
            if (! target.mask[(size_t) i])
                continue;
            const double magnitude = bandMagnitude (b, band.type, band.slope, band.frequency, gain, band.q,
                                                    drawfit::gridFrequency (i), rate);
            const float db = (float) BandRules::magnitudeToDb (magnitude);
            // A staying band that gives +9 dB here takes off only 6, so a target of 4 dB leaves -2
            // dB for the new bands.
            residual[(size_t) i] -= juce::jlimit (-6.0f, 6.0f, db);
        }
    }

    FitResponseContext context;
    context.sampleRate = rate;
    context.linearPhase = isOn (phaseParam);
    context.hostSampleRate = hostSampleRate();
    context.kernelLength = linearPhaseLength();
    context.proportionalQ = isOn (propQParam);
    context.workspace = &linearPhaseWorkspace;

    // In linear phase the response is evaluated for the whole set of candidate bands at once;
    // otherwise each band is evaluated on its own.
    if (context.linearPhase)
        fit.bands = drawfit::fitResidualTogether (target, residual, context.proportionalQ,
                                                  [&context] (const std::vector<FittedBand>& bands, drawfit::GridDb& out)
                                                  { drawfit::linearPhaseSetGridResponse (context, bands, out); });
    else
        fit.bands = drawfit::fitResidual (target, residual, isOn (propQParam),
                                          [&context] (const FittedBand& band, drawfit::GridDb& out)
                                          { drawfit::fittedBandGridResponse (context, band, out); });
    return fit;
}

// Low cuts and low shelves count when the region reaches below their frequency, high ones when it
// reaches above. A low cut at 80 Hz is in a 50 to 200 Hz region but not in a 100 to 1000 Hz one.
// Bells, notches and band passes must lie inside, ends included; other types never count.
bool EqDisplay::bandInRegion (int band, float lowHz, float highHz) const
{
    if (band < 0 || band >= numBands)
        return false;
    const auto settings = bandSettings (band);
    const float f = settings.frequency;
    const int type = settings.type;
    if (type == FilterType::lowCut || type == FilterType::lowShelf)
        return lowHz < f;
    if (type == FilterType::highShelf || type == FilterType::highCut)
        return highHz > f;
    if (type == FilterType::bell || type == FilterType::notch || type == FilterType::bandPass)
        return lowHz <= f && f <= highHz;
    return false;
}

void EqDisplay::applyDrawnCurve()
{
    const auto fit = fitDrawnCurve();
    if (fit.valid)
    {
        // A wheel or nudge burst still holds a gesture that the removals and additions would nest in.
        endWheelGesture();
        snapshotCurve();

        std::vector<int> regionBands;
        int freeBands = 0;
        for (int b = 0; b < numBands; ++b)
        {
            if (! isOn (bandParams[b].on))
                ++freeBands;
            else if (bandInRegion (b, fit.lowHz, fit.highHz))
                regionBands.push_back (b);
        }
        // Slots of the bands to be removed can be used again, so a fully occupied board with two
        // bands in the region still has room for two.
        freeBands += (int) regionBands.size();

        // Only a change opens "Draw EQ": an empty step would lend its name to the next edit.
        if (! regionBands.empty() || (! fit.bands.empty() && freeBands > 0))
        {
            auto& apvts = processor.apvts;
            // Edits still on their way to the state tree belong to the step before this one.
            (void) apvts.copyState();
            processor.undoManager.beginNewTransaction ("Draw EQ");

            for (int b : regionBands)
            {
                // Memos are stored by slot number, so the old text has to go before a fitted band
                // can take the slot.
                clearMemo (b);
                processor.removeBand (b);
            }

            for (const auto& band : fit.bands)
            {
                const int index = processor.addBand (band.frequencyHz, band.gainDb);
                // A negative index means no band was added; the remaining fitted bands are
                // dropped.
                if (index < 0)
                    break;
                setBandParameter (index, ParameterIds::type, (float) band.type);
                setBandParameter (index, ParameterIds::freq, band.frequencyHz);
                setBandParameter (index, ParameterIds::q, band.q);
                if (BandRules::hasGain (band.type))
                    setBandParameter (index, ParameterIds::gain, band.gainDb);
                if (BandRules::isCut (band.type))
                    setBandParameter (index, ParameterIds::slope, (float) FilterSlope::slope24);
                selectAnim[index] = -0.4f;
            }

            // Parameter changes reach the undo manager only when the state tree is flushed;
            // flushing now keeps them in this step together with the memos.
            (void) apvts.copyState();
        }

        // Copied before the reset below wipes the drawn curve.
        drawFitCurve = drawnCurve;
        drawFitTicks = 20;
    }

    // Runs after a failed fit too. The mode stays on, and the next stroke starts from an empty
    // curve.
    drawnCurve.assign ((size_t) juce::jmax (getWidth(), 1), std::numeric_limits<float>::quiet_NaN());
    drawingCurve = false;
    drawLastIndex = -1;
    repaint();
}

// Samples every second column, and a NaN there breaks the line. With columns 0, 2 and 6 drawn and
// 4 empty, the path has two separate pieces.
juce::Path EqDisplay::drawnCurvePath (const std::vector<float>& curve) const
{
    juce::Path path;
    bool open = false;
    for (size_t i = 0; i < curve.size(); i += 2)
    {
        const float y = curve[i];
        if (! std::isfinite (y))
        {
            open = false;
            continue;
        }
        if (open)
            path.lineTo ((float) i, y);
        else
            path.startNewSubPath ((float) i, y);
        open = true;
    }
    return path;
}
} // namespace kelvane::ui
