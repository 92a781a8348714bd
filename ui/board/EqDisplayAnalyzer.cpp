/*
 * Turns audio frames queued by the processor into smoothed levels per frequency bin, reduces those
 * to one level per pixel column, and draws the columns, the resonance markers and the crosshair.
 * Data runs from pullAnalyzer into the bin vectors, and from there through updateSpectrumPixels
 * into the pixel vectors that the draw methods read; huntResonances takes its picks from the pre
 * spectrum's bins. The flag spectrumPixelsStale links the stages: a changed bin sets it and a
 * rebuild of the columns clears it. The spectrum draw methods skip a vector whose size differs
 * from the width, so the columns must be rebuilt after a resize before the spectra show again.
 */
#include "ui/board/EqDisplay.h"

#include "processor/AnalyzerFifo.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/AnalyzerModes.h"
#include "ui/board/NamedUndoStep.h"
#include "ui/board/SpectrumAnalysis.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkRaster.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/ColumnLineRaster.h"
#include "ui/chalk/Juce7Compat.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/ValueText.h"

#include <algorithm>
#include <cmath>

namespace kelvane::ui
{
namespace
{
namespace sa = SpectrumAnalysis;

// Column plans, the hunted bin range and the picks' frequencies all take their rate from here, so
// a bin stands for the same frequency in each of them.
double analyzerHostRate (const QuorvinaQAudioProcessor& p) noexcept
{
    return sa::analyzerRate (p.currentSampleRate.load (std::memory_order_relaxed));
}

// Path through one y per pixel column on the analyzer's level axis, for the columns of a range.
juce::Path pathThroughColumns (const std::vector<float>& columns, float height, juce::Range<int> range)
{
    // Clipping lets a caller ask for columns beyond either end, as postSpectrumRegion does: with
    // 100 columns, a range of -4 to 104 becomes 0 to 100. No columns at all gives an empty path.
    range = range.getIntersectionWith ({ 0, (int) columns.size() });
    juce::Path path;
    // A point takes three floats in a juce::Path, its marker and two coordinates. The spare eight
    // hold the two lines and the close that postSpectrumRegion appends, which need seven.
    path.preallocateSpace (range.getLength() * 3 + 8);
    for (int i = range.getStart(); i < range.getEnd(); ++i)
    {
        const float y = sa::levelToY (columns[(size_t) i], height);
        if (i == range.getStart())
            path.startNewSubPath ((float) i, y);
        else
            path.lineTo ((float) i, y);
    }
    return path;
}

const juce::String& dotSeparator()
{
    // The bytes are UTF-8 and must go through fromUTF8, because juce::String's plain constructor
    // expects ASCII text.
    static const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");
    return separator;
}
} // namespace

//==============================================================================
float EqDisplay::tiltCompensate (float levelDb, float hz) noexcept { return sa::tiltCompensate (levelDb, hz); }

float EqDisplay::resonanceCutGain (const ResonancePick& pick) noexcept { return sa::resonanceCutGain (pick.prominenceDb); }

// The mapping from bins to columns is cached in columnPlan and depends on the column count, the
// width, the rate and the number of bins. A change in one of them rebuilds it, so spectra of equal
// size converted in one refresh share a single plan.
void EqDisplay::spectrumToPixels (const std::vector<float>& spectrumDb, int pixels, std::vector<float>& out) const
{
    const auto rate = analyzerHostRate (processor);
    if (! columnPlan.fits (pixels, (float) getWidth(), rate, (int) spectrumDb.size()))
        columnPlan = sa::makeColumnPlan (pixels, (float) getWidth(), rate, (int) spectrumDb.size());
    else
        columnPlanReusedFor = sa::ColumnPlan { pixels, (float) getWidth(), rate, (int) spectrumDb.size(), {} };
    sa::spectrumToPixels (spectrumDb, columnPlan, out);
}

//==============================================================================
// Drains the queue whatever the mode, so it never stays full; only a running analyzer turns the
// frames into the spectrum, and a stopped transport lets it sink to rest.
void EqDisplay::pullAnalyzer (AnalyzerFifo& queue, std::vector<float>& spectrumDb)
{
    const auto* analyzerRaw = processor.apvts.getRawParameterValue (ParameterIds::analyzer);
    // Without the parameter the test for mode 0 is skipped, and then just analyzerFrozen can hold
    // the spectrum.
    const bool frozenOrOff = analyzerFrozen || (analyzerRaw != nullptr && (int) rawOr (analyzerRaw, 2.0f) == 0);
    // The queue's pop gets a bare pointer and no size, so the buffer must hold a full frame before
    // the loop below.
    if (analyzerFrame.size() != (size_t) AnalyzerFifo::frameSize)
        analyzerFrame.assign ((size_t) AnalyzerFifo::frameSize, 0.0f);
    // JUCE's frequency-only transform works in place and needs room for twice the transform size,
    // though only the first half is filled with samples.
    if (fftBuffer.size() < (size_t) (2 * sa::fftSize))
        fftBuffer.assign ((size_t) (2 * sa::fftSize), 0.0f);

    // The smaller of the two sizes keeps the loop below inside both the caller's vector and the
    // transform's bins.
    const size_t bins = std::min (spectrumDb.size(), (size_t) sa::spectrumBins);
    int framesRead = 0;
    // Each queued frame takes its own smoothing step, so a call that finds three frames moves the
    // spectrum three steps. When frozen or off, frames are still counted and thrown away.
    while (queue.pop (analyzerFrame.data()))
    {
        ++framesRead;
        if (frozenOrOff)
            continue;
        // A silent frame transforms to nothing at all, so its bins are at the floor without
        // the transform (silence still streams frames while the transport runs).
        const auto range = juce::FloatVectorOperations::findMinAndMax (analyzerFrame.data(), sa::fftSize);
        // Both extremes must be exactly zero, so a single tiny sample is enough to send the frame
        // through the transform.
        const bool silent = range.getStart() == 0.0f && range.getEnd() == 0.0f;
        if (! silent)
        {
            // The window and the transform overwrite their input, hence the copy. It reads fftSize
            // samples, so a frame must never be shorter than that.
            std::copy (analyzerFrame.begin(), analyzerFrame.begin() + sa::fftSize, fftBuffer.begin());
            fftWindow.multiplyWithWindowingTable (fftBuffer.data(), (size_t) sa::fftSize);
            // Passing true limits the work to the non-negative frequencies, whose magnitudes
            // replace the samples from index 0 upwards.
            fft->performFrequencyOnlyForwardTransform (fftBuffer.data(), true);
        }
        for (size_t k = 0; k < bins; ++k)
        {
            const float before = spectrumDb[k];
            // For a silent frame fftBuffer still holds an earlier transform, so it must not be
            // read; a magnitude of zero goes through the same smoothing instead.
            spectrumDb[k] = sa::smoothTowards (before, sa::magnitudeToDb (silent ? 0.0f : fftBuffer[k]));
            // The flag is only ever raised here, so a later bin that stays put can't cancel an
            // earlier change. A spectrum that has stopped moving leaves it alone and costs no
            // rebuild.
            spectrumPixelsStale = spectrumPixelsStale || spectrumDb[k] != before;
        }
    }

    // The decay takes one step per call, and just when no frame came in. A frozen or switched-off
    // analyzer skips it, which keeps the picture as it stood.
    if (framesRead == 0 && ! frozenOrOff)
        for (auto& v : spectrumDb)
        {
            const float before = v;
            v = sa::decayWithoutFrames (v);
            spectrumPixelsStale = spectrumPixelsStale || v != before;
        }
}

// Returns everything derived from the audio to its resting state. The generation stored at the end
// is what cutResonance compares with the processor's, so picks found before a newer generation
// can't be acted on.
void EqDisplay::resetAnalyzer (int generation)
{
    if (analyzerFrame.size() != (size_t) AnalyzerFifo::frameSize)
        analyzerFrame.assign ((size_t) AnalyzerFifo::frameSize, 0.0f);
    // Frames already queued belong to the state being left; if they stayed, the next pullAnalyzer
    // would blend them into the fresh spectra.
    while (processor.analyzerPostFifo.pop (analyzerFrame.data())) {}
    while (processor.analyzerPreFifo.pop (analyzerFrame.data())) {}

    postSpectrumDb.assign ((size_t) sa::spectrumBins, sa::restingDb);
    preSpectrumDb.assign ((size_t) sa::spectrumBins, sa::restingDb);
    peakHoldDb.assign ((size_t) sa::spectrumBins, sa::axisFloorDb);
    // Empty columns make the spectrum draw methods return early until updateSpectrumPixels fills
    // them again.
    preSpectrumPixels.clear();
    peakHoldPixels.clear();
    postSpectrumPixels.clear();
    spectrumStrips.clear();
    spectrumPixelsStale = true;
    resonanceProminence.assign ((size_t) sa::spectrumBins, 0.0f);
    resonancePersistence.assign ((size_t) sa::spectrumBins, 0.0f);
    // Prefix sums need one entry more than there are bins, and huntResonances refuses to run with
    // fewer.
    spectrumPrefixSums.assign ((size_t) sa::spectrumBins + 1, 0.0);
    resonanceFlags.assign ((size_t) sa::spectrumBins, false);
    // Zero counts are enough to retire the old candidates and picks, as loops over them stop at
    // the count.
    resonanceCandidateCount = 0;
    resonancePickCount = 0;
    hoveredResonance = -1;
    analyzerSilent = false;
    analyzerGenerationSeen = generation;
}

//==============================================================================
void EqDisplay::huntResonances()
{
    const int n = (int) preSpectrumDb.size();
    const auto range = sa::huntedBinRange (analyzerHostRate (processor), n);
    // The work vectors get their sizes in resetAnalyzer. If one is too short for the spectrum, or
    // there is no range to hunt, the previous picks stay as they are.
    if (range.isEmpty() || (int) resonanceProminence.size() < n || (int) resonancePersistence.size() < n
        || (int) spectrumPrefixSums.size() < n + 1)
        return;

    // The three steps feed each other and must keep this order: the bins' prominence, persistence
    // and flags first, then candidates from the flagged state, then a spaced selection of those.
    sa::updateResonanceBins (preSpectrumDb.data(), n, range, spectrumPrefixSums.data(), resonanceProminence.data(),
                             resonancePersistence.data(), resonanceFlags);
    resonanceCandidateCount = sa::findResonanceCandidates (resonanceProminence.data(), resonanceFlags, range,
                                                           resonanceCandidates, sa::maxCandidates);
    int bins[sa::maxPicks] {};
    resonancePickCount = sa::pickSpacedBins (resonanceCandidates, resonanceCandidateCount, bins, sa::maxPicks);

    // Bins are evenly spaced from 0 Hz. With a rate of 48000 and a transform of 4096, for
    // instance, the step is about 11.72 Hz and bin 85 stands for about 996 Hz.
    const double binHz = analyzerHostRate (processor) / sa::fftSize;
    for (int p = 0; p < resonancePickCount; ++p)
    {
        const auto bin = (size_t) bins[p];
        auto& pick = resonancePicks[p];
        pick.bin = bins[p];
        pick.frequencyHz = (float) (bins[p] * binHz);
        pick.levelDb = preSpectrumDb[bin];
        pick.prominenceDb = resonanceProminence[bin];
        pick.persistence = resonancePersistence[bin];
    }
    // Slots beyond the count go back to defaults, so no pick from an earlier hunt lingers there.
    for (int p = resonancePickCount; p < sa::maxPicks; ++p)
        resonancePicks[p] = {};
    // The hover is an index into the picks, so a shorter list can leave it past the end.
    if (hoveredResonance >= resonancePickCount)
        hoveredResonance = -1;
}

// A bell on the pick, as one "Cut resonance" step. The transaction opens only when a band is
// free: an empty named transaction would give its name to whatever edit comes next.
void EqDisplay::cutResonance (int pickIndex)
{
    // Refuses a pick from before the latest generation as well as an index outside the current
    // list.
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) != analyzerGenerationSeen || pickIndex < 0
        || pickIndex >= resonancePickCount)
        return;

    // A copy, because the list is shifted further down while this pick's bin is still needed
    // afterwards.
    const auto pick = resonancePicks[pickIndex];
    // The same test the processor's addBand makes when it looks for a band to switch on.
    bool bandFree = false;
    for (const auto& bp : bandParams)
        bandFree = bandFree || (bp.on != nullptr && ! isOn (bp.on));

    // With no free band nothing is added, yet the pick is still removed from the list below.
    if (bandFree)
    {
        // Edits still on their way to the undo manager stay in the step before the cut.
        beginNamedUndoStep (processor, "Cut resonance");
        // The result is checked before it is used, since it indexes selectAnim and the band's
        // parameters.
        const int band = processor.addBand (pick.frequencyHz, resonanceCutGain (pick));
        if (band >= 0 && band < numBands)
        {
            // Type and Q are written before the step is closed, so one undo takes back the whole
            // cut.
            setBandParameter (band, ParameterIds::type, (float) FilterType::bell);
            setBandParameter (band, ParameterIds::q, 8.0f);
            selectBand (band, false);
            selectAnim[band] = -0.4f;
            startMascotReaction (MascotReactionKind::resonanceCut);
        }
        endNamedUndoStep (processor);
    }

    // Closes the gap: with picks A, B and C, cutting index 1 moves C to index 1, lowers the count
    // to 2 and clears slot 2.
    for (int p = pickIndex; p + 1 < resonancePickCount; ++p)
        resonancePicks[p] = resonancePicks[p + 1];
    --resonancePickCount;
    resonancePicks[resonancePickCount] = {};
    // The hover follows its marker down one place, so it never points past the last pick.
    if (hoveredResonance == pickIndex)
        hoveredResonance = -1;
    else if (hoveredResonance > pickIndex)
        --hoveredResonance;
    // Clearing the bin's persistence and flag makes the next hunt start it from nothing, instead
    // of carrying on from the state that produced the marker just used.
    if (pick.bin >= 0 && (size_t) pick.bin < resonancePersistence.size() && (size_t) pick.bin < resonanceFlags.size())
    {
        resonancePersistence[(size_t) pick.bin] = 0.0f;
        resonanceFlags[(size_t) pick.bin] = false;
    }
    // The strips include the markers' areas, so losing a marker calls for a rebuild even when no
    // bin has changed.
    spectrumPixelsStale = true;
    publishHint();
    repaint();
}

//==============================================================================
void EqDisplay::resized()
{
    // The columns follow the width at once, so the first paint after a resize shows the spectra.
    updateSpectrumPixels();
}

void EqDisplay::updateSpectrumPixels()
{
    spectrumPixelsStale = false;
    // The strips below depend on the mode, so the mode they were built for is kept beside them.
    spectrumStripsMode = analyzerMode();
    const int w = getWidth();
    const float h = (float) getHeight();
    spectrumStrips = SpectrumZone::emptyStrips (w);
    // A line needs two columns. Cleared vectors keep the draw methods from using columns of an
    // earlier width.
    if (w < 2)
    {
        postSpectrumPixels.clear();
        preSpectrumPixels.clear();
        peakHoldPixels.clear();
        return;
    }
    // Both spectra are converted whatever the mode; the mode decides just which of them add to the
    // strips.
    spectrumToPixels (postSpectrumDb, w, postSpectrumPixels);
    spectrumToPixels (preSpectrumDb, w, preSpectrumPixels);
    if (peakHoldEnabled)
        spectrumToPixels (peakHoldDb, w, peakHoldPixels);
    else
        peakHoldPixels.clear();

    // The rows the lines of the shown spectra reach, and the resonance markers.
    const int mode = analyzerMode();
    // Works on y positions, not levels, and reuses one member vector so that repeated refreshes
    // needn't allocate.
    auto addLine = [&] (const std::vector<float>& pixels)
    {
        spectrumLineYs.resize (pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            spectrumLineYs[i] = sa::levelToY (pixels[i], h);
        SpectrumZone::addLine (spectrumStrips, spectrumLineYs, SpectrumZone::lineReach);
    };
    if (AnalyzerMode::showsPost (mode))
    {
        addLine (postSpectrumPixels);
        if (peakHoldEnabled)
            addLine (peakHoldPixels);
    }
    if (AnalyzerMode::showsPre (mode))
        addLine (preSpectrumPixels);
    // The square around each marker has to hold its larger, hovered form too, because hovering
    // doesn't enter into this calculation.
    if (mode != AnalyzerMode::off && resonanceHunterEnabled)
        for (int i = 0; i < juce::jmin (resonancePickCount, sa::maxPicks); ++i)
            SpectrumZone::addArea (spectrumStrips, juce::Rectangle<float> (40.0f, 40.0f).withCentre (resonanceMarkerCentre (resonancePicks[i], h)));
}

// Places a pick on a logarithmic axis from 20 Hz to 40 kHz. On a board 800 wide, 1000 Hz gives
// log10(50) / log10(2000), about 0.515, and so x of about 412.
juce::Point<float> EqDisplay::resonanceMarkerCentre (const ResonancePick& pick, float height) const noexcept
{
    const float span = (float) (std::log10 (40000.0) - std::log10 (20.0));
    // The pick holds the bin's raw level, while the drawn columns include the tilt, so it is added
    // here to put the marker on the curve. The limit keeps the marker on the axis.
    const float level = juce::jlimit (sa::axisFloorDb, sa::axisTopDb, tiltCompensate (pick.levelDb, pick.frequencyHz));
    const float x = (std::log10 (juce::jlimit (20.0f, 40000.0f, pick.frequencyHz)) - std::log10 (20.0f)) / span * (float) getWidth();
    return { x, sa::levelToY (level, height) };
}

void EqDisplay::drawPreSpectrum (juce::Image& target, const DeviceGrid& grid,
                                 const std::vector<juce::Rectangle<int>>& areas) const
{
    const int n = getWidth();
    const float height = (float) getHeight();
    // Columns built for another width are skipped rather than drawn stretched or read out of
    // bounds.
    if (n < 2 || (int) preSpectrumPixels.size() != n)
        return;
    // The line goes straight into the image's own pixels, so its points are scaled to the device
    // grid here and no Graphics transform is involved.
    const auto toPixels = grid.toPixels();
    std::vector<juce::Point<float>> line ((size_t) n);
    for (int i = 0; i < n; ++i)
        line[(size_t) i] = juce::Point<float> ((float) i, sa::levelToY (preSpectrumPixels[(size_t) i], height)).transformedBy (toPixels);
    const auto colour = Palette::dim.withAlpha ((juce::uint8) 140);
    // Every area gets the complete line and clips it, so neighbouring areas repainted at different
    // times still join up.
    for (const auto& area : areas)
        drawColumnLine (target, area, line, grid.scale, colour);
}

void EqDisplay::drawPostSpectrum (juce::Graphics& g, ChalkRaster* raster, float width, float height) const
{
    const auto& pixels = postSpectrumPixels;
    const int n = (int) width;
    if (n < 2 || (int) pixels.size() != n)
        return;

    // The chalk outline follows every third column; its seed moves every 8 ticks of a moving
    // analyzer, so it shimmers while the spectrum moves and holds still with it (silent or frozen,
    // the board repaints nothing, and a repaint of any part of it draws the same outline).
    juce::Path outline;
    // At a width of 800 the columns used are 0, 3, 6 and so on up to 798.
    for (int i = 0; i < n; i += 3)
    {
        const juce::Point<float> p ((float) i, sa::levelToY (pixels[(size_t) i], height));
        if (i == 0)
            outline.startNewSubPath (p);
        else
            outline.lineTo (p);
    }
    const auto colour = Palette::chalkWhite.withAlpha ((juce::uint8) 102);
    // Integer division holds the seed for eight ticks: ticks 16 to 23 all give 2 before the
    // constant is mixed in.
    const auto seed = (juce::uint32) (shimmerTicks / 8) ^ 0xA11CEu;
    if (raster != nullptr)
        drawChalkStroke (g, *raster, outline, colour, 1.2f, seed, true);
    else
        drawChalkStroke (g, outline, colour, 1.2f, seed, true);
}

juce::Path EqDisplay::postSpectrumRegion (float height, juce::Range<int> columns) const
{
    // Four columns beyond the range on either side keep the sides the region has there, where
    // the whole one has none, out of the range.
    const int n = (int) postSpectrumPixels.size();
    // The range is half open, so one that ends at 0 or starts at the column count touches nothing.
    if (n < 2 || n != getWidth() || columns.getStart() >= n || columns.getEnd() <= 0)
        return {};
    auto region = pathThroughColumns (postSpectrumPixels, height, { columns.getStart() - 4, columns.getEnd() + 4 });
    // The bounds are taken before the bottom corners are added, and give the line's first and last
    // x. The right corner must come first, since the path ends on that side; the other order would
    // make the edges cross.
    const auto line = region.getBounds();
    region.lineTo (line.getRight(), height);
    region.lineTo (line.getX(), height);
    region.closeSubPath();
    return region;
}

// Fills plain rectangles and doesn't follow the curve itself, so keeping the paint below the line
// depends on the clip already set on the context.
void EqDisplay::fillPostSpectrum (juce::Graphics& g, juce::Rectangle<float> area, float height) const
{
    if (dustTile.isValid())
    {
        // The tile is anchored at the board's origin, not at the area, so dust painted in separate
        // pieces lines up.
        g.setTiledImageFill (dustTile, 0, 0, 0.55f);
        g.fillRect (area);
    }
    // The gradient spans the full height whatever the area, for the same reason. At a height of
    // 400 the alpha is 26 down to y 60, 13 at y 230 and 0 at the bottom.
    g.setGradientFill (juce::ColourGradient (Palette::chalkWhite.withAlpha ((juce::uint8) 26), 0.0f, 0.15f * height,
                                             Palette::chalkWhite.withAlpha ((juce::uint8) 0), 0.0f, height, false));
    g.fillRect (area);
}

void EqDisplay::drawPeakHold (juce::Graphics& g, float width, float height) const
{
    if (peakHoldPixels.size() < 2 || (int) peakHoldPixels.size() != (int) width)
        return;
    // Shortens each channel's distance to white to 62.5 percent: 235 lies 20 below white, which
    // becomes 12.5, and the result is cut to 242.
    auto towardsWhite = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * 0.625f); };
    const auto c = Palette::chalkWhite;
    g.setColour (juce::Colour (towardsWhite (c.getRed()), towardsWhite (c.getGreen()), towardsWhite (c.getBlue()),
                               (juce::uint8) 89));
    g.strokePath (pathThroughColumns (peakHoldPixels, height, { 0, (int) peakHoldPixels.size() }),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void EqDisplay::drawAnalyzerLegend (juce::Graphics& g) const
{
    g.setFont (monoFont (10.0f));
    g.setColour (Palette::dim.withAlpha ((juce::uint8) 230));
    g.drawText ("PRE", juce::Rectangle<float> (8.0f, 6.0f, 32.0f, 12.0f), juce::Justification::topLeft, false);
    g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 191));
    g.drawText ("POST", juce::Rectangle<float> (44.0f, 6.0f, 40.0f, 12.0f), juce::Justification::topLeft, false);
}

// When both spectra show, the tag starts at 88, four pixels beyond the POST box that ends at 84;
// otherwise it takes the legend's place at 8.
void EqDisplay::drawAnalyzerChannelTag (juce::Graphics& g) const
{
    const int channel = processor.analyzerChannel.load (std::memory_order_relaxed);
    if (channel == 0)
        return;
    // After the legend when both spectra show it.
    const float x = AnalyzerMode::showsBoth (shownAnalyzerMode()) ? 88.0f : 8.0f;
    g.setFont (monoFont (10.0f));
    g.setColour (Palette::chalkDim);
    // Zero has already returned, so a value other than 1 is labelled SIDE.
    g.drawText (channel == 1 ? "MID" : "SIDE", juce::Rectangle<float> (x, 6.0f, 36.0f, 12.0f),
                juce::Justification::topLeft, false);
}

void EqDisplay::drawResonanceMarkers (juce::Graphics& g, float height) const
{
    for (int i = 0; i < juce::jmin (resonancePickCount, sa::maxPicks); ++i)
    {
        const auto& pick = resonancePicks[i];
        const auto centre = resonanceMarkerCentre (pick, height);
        const float x = centre.x, y = centre.y;
        const bool hovered = i == hoveredResonance;
        // A marker never fades below 0.3. At full persistence it reaches 0.74, or 0.85 when
        // hovered.
        const float alpha = 0.3f + 0.55f * juce::jlimit (0.0f, 1.0f, pick.persistence) * (hovered ? 1.0f : 0.8f);
        const auto colour = Palette::chalkYellow.withAlpha (alpha);
        // Seeding from the bin keeps a marker's wobble the same across repaints, even when its
        // place in the list changes.
        const auto seed = (juce::uint32) (97 * pick.bin);
        drawChalkStroke (g, makeWobblyCircle ({ x, y }, hovered ? 15.0f : 13.0f, seed + 45242u, 1.6f), colour,
                         hovered ? 1.8f : 1.4f, seed + 45247u, true);
        g.setFont (handFont (11.0f));
        g.setColour (colour);
        g.drawText ("!", juce::Rectangle<float> (x - 6.0f, y - 6.0f, 12.0f, 12.0f), juce::Justification::centred, false);
    }
}

bool EqDisplay::crosshairShown() const noexcept
{
    // The crosshair gives way while a node or dynamics handle is hovered or dragged, and it needs
    // a running analyzer mode.
    return mouseOverBoard && ! draggingNode && ! draggingDynHandle && hoveredBand < 0 && hoveredDynHandle < 0
           && analyzerMode() != AnalyzerMode::off;
}

int EqDisplay::crosshairColumn (float width) const noexcept
{
    // The result is a valid column for any pointer position: on a board 800 wide it lies between 0
    // and 799. A board narrower than two pixels gives 0.
    return width >= 2.0f && mousePosition.x > 0.0f ? juce::jlimit (0, (int) width - 1, (int) mousePosition.x) : 0;
}

void EqDisplay::drawCrosshairLine (juce::Graphics& g, float width, float height) const
{
    if (! crosshairShown())
        return;
    g.setColour (Palette::dim.withAlpha ((juce::uint8) 64));
    g.fillRect (juce::Rectangle<float> ((float) crosshairColumn (width), 0.0f, 1.0f, height));
}

void EqDisplay::drawCrosshairReadout (juce::Graphics& g, float width) const
{
    if (! crosshairShown())
        return;
    const int x = crosshairColumn (width);
    // Frequency comes from the whole column, not the exact pointer position, so it matches both
    // the drawn line and the level read below.
    const float f = xToFreq ((float) x);
    auto text = formatFrequency (f) + dotSeparator() + formatNoteName (f);
    // The size check covers columns that were cleared or not yet built; the text then simply has
    // no level.
    if (AnalyzerMode::showsPost (shownAnalyzerMode()) && (size_t) x < postSpectrumPixels.size())
    {
        // Columns hold tilted levels for display, so the tilt is taken off again to report the
        // level itself.
        const float level = sa::removeTilt (postSpectrumPixels[(size_t) x], f);
        text << dotSeparator() << juce::String (juce::roundToInt (level)) << " dB";
    }

    const auto font = monoFont (10.0f);
    const float l = compat::stringWidth (font, text) + 8.0f;
    const float px = mousePosition.x, py = mousePosition.y;
    float bx = px + 12.0f;
    // The label moves to the pointer's left when it would cross the right margin, and also within
    // 120 pixels of the edge whatever its length: at a width of 800, from beyond x 680.
    if (bx + l > width - 4.0f || px > width - 120.0f)
        bx = px - l - 12.0f;
    // On a board narrower than the label the upper limit would fall below 4; raising it keeps the
    // limits in the order juce::jlimit requires.
    bx = juce::jlimit (4.0f, juce::jmax (width - l - 4.0f, 4.0f), bx);
    const float by = juce::jmax (py - 16.0f, 4.0f);
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 191));
    g.fillRoundedRectangle (juce::Rectangle<float> (bx - 2.0f, by - 1.0f, l, 14.0f), 3.0f);
    g.setFont (font);
    g.setColour (Palette::chalkDim);
    g.drawText (text, juce::Rectangle<float> (bx, by, l, 12.0f), juce::Justification::centredLeft, false);
}
} // namespace kelvane::ui
