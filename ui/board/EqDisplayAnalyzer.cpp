#include "ui/board/EqDisplay.h"

#include "processor/AnalyzerFifo.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/NamedUndoStep.h"
#include "ui/board/SpectrumAnalysis.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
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

double analyzerHostRate (const QuorvinaQAudioProcessor& p) noexcept
{
    return sa::analyzerRate (p.currentSampleRate.load (std::memory_order_relaxed));
}

// Path through one y per pixel column on the analyzer's level axis.
juce::Path pathThroughColumns (const std::vector<float>& columns, float height)
{
    juce::Path path;
    path.preallocateSpace ((int) columns.size() * 3 + 8);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const float y = sa::levelToY (columns[i], height);
        if (i == 0)
            path.startNewSubPath (0.0f, y);
        else
            path.lineTo ((float) i, y);
    }
    return path;
}

const juce::String& dotSeparator()
{
    static const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");
    return separator;
}
} // namespace

//==============================================================================
float EqDisplay::tiltCompensate (float levelDb, float hz) noexcept { return sa::tiltCompensate (levelDb, hz); }

float EqDisplay::resonanceCutGain (const ResonancePick& pick) noexcept { return sa::resonanceCutGain (pick.prominenceDb); }

void EqDisplay::spectrumToPixels (const std::vector<float>& spectrumDb, int pixels, std::vector<float>& out) const
{
    sa::spectrumToPixels (spectrumDb, pixels, (float) getWidth(), analyzerHostRate (processor), out);
}

//==============================================================================
// Drains the queue whatever the mode, so it never stays full; only a running analyzer turns the
// frames into the spectrum, and a stopped transport lets it sink to rest.
void EqDisplay::pullAnalyzer (AnalyzerFifo& queue, std::vector<float>& spectrumDb)
{
    const auto* analyzerRaw = processor.apvts.getRawParameterValue (ParameterIds::analyzer);
    const bool frozenOrOff = analyzerFrozen || (analyzerRaw != nullptr && (int) rawOr (analyzerRaw, 2.0f) == 0);
    if (analyzerFrame.size() != (size_t) AnalyzerFifo::frameSize)
        analyzerFrame.assign ((size_t) AnalyzerFifo::frameSize, 0.0f);
    if (fftBuffer.size() < (size_t) (2 * sa::fftSize))
        fftBuffer.assign ((size_t) (2 * sa::fftSize), 0.0f);

    const size_t bins = std::min (spectrumDb.size(), (size_t) sa::spectrumBins);
    int framesRead = 0;
    while (queue.pop (analyzerFrame.data()))
    {
        ++framesRead;
        if (frozenOrOff)
            continue;
        std::copy (analyzerFrame.begin(), analyzerFrame.begin() + sa::fftSize, fftBuffer.begin());
        fftWindow.multiplyWithWindowingTable (fftBuffer.data(), (size_t) sa::fftSize);
        fft->performFrequencyOnlyForwardTransform (fftBuffer.data(), true);
        for (size_t k = 0; k < bins; ++k)
            spectrumDb[k] = sa::smoothTowards (spectrumDb[k], sa::magnitudeToDb (fftBuffer[k]));
    }

    if (framesRead == 0 && ! frozenOrOff)
        for (auto& v : spectrumDb)
            v = sa::decayWithoutFrames (v);
}

void EqDisplay::resetAnalyzer (int generation)
{
    if (analyzerFrame.size() != (size_t) AnalyzerFifo::frameSize)
        analyzerFrame.assign ((size_t) AnalyzerFifo::frameSize, 0.0f);
    while (processor.analyzerPostFifo.pop (analyzerFrame.data())) {}
    while (processor.analyzerPreFifo.pop (analyzerFrame.data())) {}

    postSpectrumDb.assign ((size_t) sa::spectrumBins, sa::restingDb);
    preSpectrumDb.assign ((size_t) sa::spectrumBins, sa::restingDb);
    peakHoldDb.assign ((size_t) sa::spectrumBins, sa::axisFloorDb);
    spectrumPixels.clear();
    peakHoldPixels.clear();
    postSpectrumPixels.clear();
    resonanceProminence.assign ((size_t) sa::spectrumBins, 0.0f);
    resonancePersistence.assign ((size_t) sa::spectrumBins, 0.0f);
    spectrumPrefixSums.assign ((size_t) sa::spectrumBins + 1, 0.0);
    resonanceFlags.assign ((size_t) sa::spectrumBins, false);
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
    if (range.isEmpty() || (int) resonanceProminence.size() < n || (int) resonancePersistence.size() < n
        || (int) spectrumPrefixSums.size() < n + 1)
        return;

    sa::updateResonanceBins (preSpectrumDb.data(), n, range, spectrumPrefixSums.data(), resonanceProminence.data(),
                             resonancePersistence.data(), resonanceFlags);
    resonanceCandidateCount = sa::findResonanceCandidates (resonanceProminence.data(), resonanceFlags, range,
                                                           resonanceCandidates, sa::maxCandidates);
    int bins[sa::maxPicks] {};
    resonancePickCount = sa::pickSpacedBins (resonanceCandidates, resonanceCandidateCount, bins, sa::maxPicks);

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
    for (int p = resonancePickCount; p < sa::maxPicks; ++p)
        resonancePicks[p] = {};
    if (hoveredResonance >= resonancePickCount)
        hoveredResonance = -1;
}

// A bell on the pick, as one "Cut resonance" step. The transaction opens only when a band is
// free: an empty named transaction would give its name to whatever edit comes next.
void EqDisplay::cutResonance (int pickIndex)
{
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) != analyzerGenerationSeen || pickIndex < 0
        || pickIndex >= resonancePickCount)
        return;

    const auto pick = resonancePicks[pickIndex];
    // The same test the processor's addBand makes when it looks for a band to switch on.
    bool bandFree = false;
    for (const auto& bp : bandParams)
        bandFree = bandFree || (bp.on != nullptr && ! isOn (bp.on));

    if (bandFree)
    {
        // Edits still on their way to the undo manager stay in the step before the cut.
        beginNamedUndoStep (processor, "Cut resonance");
        const int band = processor.addBand (pick.frequencyHz, resonanceCutGain (pick));
        if (band >= 0 && band < numBands)
        {
            setBandParameter (band, ParameterIds::type, (float) FilterType::bell);
            setBandParameter (band, ParameterIds::q, 8.0f);
            selectBand (band, false);
            selectAnim[band] = -0.4f;
            startMascotReaction (MascotReactionKind::resonanceCut);
        }
        endNamedUndoStep (processor);
    }

    for (int p = pickIndex; p + 1 < resonancePickCount; ++p)
        resonancePicks[p] = resonancePicks[p + 1];
    --resonancePickCount;
    resonancePicks[resonancePickCount] = {};
    // The hover follows its marker down one place, so it never points past the last pick.
    if (hoveredResonance == pickIndex)
        hoveredResonance = -1;
    else if (hoveredResonance > pickIndex)
        --hoveredResonance;
    if (pick.bin >= 0 && (size_t) pick.bin < resonancePersistence.size() && (size_t) pick.bin < resonanceFlags.size())
    {
        resonancePersistence[(size_t) pick.bin] = 0.0f;
        resonanceFlags[(size_t) pick.bin] = false;
    }
    publishHint();
    repaint();
}

//==============================================================================
void EqDisplay::drawSpectrum (juce::Graphics& g, float width, float height, const std::vector<float>& spectrumDb,
                              bool post) const
{
    const int n = (int) width;
    if (n < 2)
        return;
    spectrumToPixels (spectrumDb, n, spectrumPixels);
    const auto line = pathThroughColumns (spectrumPixels, height);

    if (! post)
    {
        g.setColour (Palette::dim.withAlpha ((juce::uint8) 140));
        g.strokePath (line, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    auto region = line;
    region.lineTo ((float) (n - 1), height);
    region.lineTo (0.0f, height);
    region.closeSubPath();
    {
        // The region is rasterised once, as the clip, and both fills cover it; where the board
        // is drawn one unit to a pixel, the board already filled (postFillBoard) is copied instead.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (region);
        if (postFillBoardUsable (g))
        {
            g.setOpacity (1.0f);
            g.drawImageAt (postFillBoard, 0, 0);
        }
        else
            fillPostSpectrum (g, region.getBounds(), height);
    }

    // The chalk outline follows every third column; its seed moves every 8 ticks, so it shimmers.
    juce::Path outline;
    for (int i = 0; i < n; i += 3)
    {
        const juce::Point<float> p ((float) i, sa::levelToY (spectrumPixels[(size_t) i], height));
        if (i == 0)
            outline.startNewSubPath (p);
        else
            outline.lineTo (p);
    }
    drawChalkStroke (g, outline, Palette::chalkWhite.withAlpha ((juce::uint8) 102), 1.2f,
                     (juce::uint32) (tickCount / 8) ^ 0xA11CEu, true);
}

void EqDisplay::fillPostSpectrum (juce::Graphics& g, juce::Rectangle<float> area, float height) const
{
    if (dustTile.isValid())
    {
        g.setTiledImageFill (dustTile, 0, 0, 0.55f);
        g.fillRect (area);
    }
    g.setGradientFill (juce::ColourGradient (Palette::chalkWhite.withAlpha ((juce::uint8) 26), 0.0f, 0.15f * height,
                                             Palette::chalkWhite.withAlpha ((juce::uint8) 0), 0.0f, height, false));
    g.fillRect (area);
}

bool EqDisplay::postFillBoardUsable (juce::Graphics& g) const
{
    // What lies under the spectrum must be exactly the board and its letters, drawn unscaled.
    return postFillBoard.isValid() && postFillBoard.getWidth() == getWidth() && postFillBoard.getHeight() == getHeight()
           && postFillBoardSlot == processor.activeABSlot && postFillBoardBuild == boardLayerBuildCount
           && mascotTicks < 1 && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

void EqDisplay::updatePostFillBoard()
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1 || ! boardLayer.isValid())
        return;
    if (postFillBoard.isValid() && postFillBoard.getWidth() == w && postFillBoard.getHeight() == h
        && postFillBoardSlot == processor.activeABSlot && postFillBoardBuild == boardLayerBuildCount)
        return;
    postFillBoardSlot = processor.activeABSlot;
    postFillBoardBuild = boardLayerBuildCount;
    // The same steps paint takes under the spectrum, over the whole board.
    postFillBoard = juce::Image (juce::Image::RGB, w, h, false);
    juce::Graphics g (postFillBoard);
    g.setOpacity (1.0f);
    g.drawImageAt (boardLayer, 0, 0);
    drawABLetters (g, (float) h);
    fillPostSpectrum (g, { 0.0f, 0.0f, (float) w, (float) h }, (float) h);
}

void EqDisplay::drawPeakHold (juce::Graphics& g, float width, float height) const
{
    spectrumToPixels (peakHoldDb, (int) width, peakHoldPixels);
    if (peakHoldPixels.size() < 2)
        return;
    auto towardsWhite = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * 0.625f); };
    const auto c = Palette::chalkWhite;
    g.setColour (juce::Colour (towardsWhite (c.getRed()), towardsWhite (c.getGreen()), towardsWhite (c.getBlue()),
                               (juce::uint8) 89));
    g.strokePath (pathThroughColumns (peakHoldPixels, height),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void EqDisplay::drawAnalyzerOverlay (juce::Graphics& g, float height) const
{
    const int mode = analyzerMode();
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) != analyzerGenerationSeen || mode == 0)
        return;
    if (resonanceHunterEnabled)
        drawResonanceMarkers (g, height);
    if (mode == 3)
    {
        g.setFont (monoFont (10.0f));
        g.setColour (Palette::dim.withAlpha ((juce::uint8) 230));
        g.drawText ("PRE", juce::Rectangle<float> (8.0f, 6.0f, 32.0f, 12.0f), juce::Justification::topLeft, false);
        g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 191));
        g.drawText ("POST", juce::Rectangle<float> (44.0f, 6.0f, 40.0f, 12.0f), juce::Justification::topLeft, false);
    }
}

void EqDisplay::drawAnalyzerChannelTag (juce::Graphics& g) const
{
    const int channel = processor.analyzerChannel.load (std::memory_order_relaxed);
    if (channel == 0)
        return;
    const float x = analyzerMode() == 3 ? 88.0f : 8.0f;
    g.setFont (monoFont (10.0f));
    g.setColour (Palette::chalkDim);
    g.drawText (channel == 1 ? "MID" : "SIDE", juce::Rectangle<float> (x, 6.0f, 36.0f, 12.0f),
                juce::Justification::topLeft, false);
}

void EqDisplay::drawResonanceMarkers (juce::Graphics& g, float height) const
{
    const float w = (float) getWidth();
    const float span = (float) (std::log10 (40000.0) - std::log10 (20.0));
    for (int i = 0; i < juce::jmin (resonancePickCount, sa::maxPicks); ++i)
    {
        const auto& pick = resonancePicks[i];
        const float level = juce::jlimit (sa::axisFloorDb, sa::axisTopDb, tiltCompensate (pick.levelDb, pick.frequencyHz));
        const float y = sa::levelToY (level, height);
        const float x = (std::log10 (juce::jlimit (20.0f, 40000.0f, pick.frequencyHz)) - std::log10 (20.0f)) / span * w;
        const bool hovered = i == hoveredResonance;
        const float alpha = 0.3f + 0.55f * juce::jlimit (0.0f, 1.0f, pick.persistence) * (hovered ? 1.0f : 0.8f);
        const auto colour = Palette::chalkYellow.withAlpha (alpha);
        const auto seed = (juce::uint32) (97 * pick.bin);
        drawChalkStroke (g, makeWobblyCircle ({ x, y }, hovered ? 15.0f : 13.0f, seed + 45242u, 1.6f), colour,
                         hovered ? 1.8f : 1.4f, seed + 45247u, true);
        g.setFont (handFont (11.0f));
        g.setColour (colour);
        g.drawText ("!", juce::Rectangle<float> (x - 6.0f, y - 6.0f, 12.0f, 12.0f), juce::Justification::centred, false);
    }
}

void EqDisplay::drawCrosshair (juce::Graphics& g, float width, float height) const
{
    const int mode = analyzerMode();
    if (! mouseOverBoard || draggingNode || draggingDynHandle || hoveredBand >= 0 || hoveredDynHandle >= 0 || mode == 0)
        return;

    int x = 0;
    if (width >= 2.0f && mousePosition.x > 0.0f)
        x = juce::jlimit (0, (int) width - 1, (int) mousePosition.x);
    g.setColour (Palette::dim.withAlpha ((juce::uint8) 64));
    g.fillRect (juce::Rectangle<float> ((float) x, 0.0f, 1.0f, height));

    const float f = xToFreq ((float) x);
    auto text = formatFrequency (f) + dotSeparator() + formatNoteName (f);
    if (processor.analyzerGeneration.load (std::memory_order_relaxed) == analyzerGenerationSeen
        && (mode == 2 || mode == 3) && (size_t) x < postSpectrumPixels.size())
    {
        const float level = sa::removeTilt (postSpectrumPixels[(size_t) x], f);
        text << dotSeparator() << juce::String (juce::roundToInt (level)) << " dB";
    }

    const auto font = monoFont (10.0f);
    const float l = compat::stringWidth (font, text) + 8.0f;
    const float px = mousePosition.x, py = mousePosition.y;
    float bx = px + 12.0f;
    if (bx + l > width - 4.0f || px > width - 120.0f)
        bx = px - l - 12.0f;
    bx = juce::jlimit (4.0f, juce::jmax (width - l - 4.0f, 4.0f), bx);
    const float by = juce::jmax (py - 16.0f, 4.0f);
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 191));
    g.fillRoundedRectangle (juce::Rectangle<float> (bx - 2.0f, by - 1.0f, l, 14.0f), 3.0f);
    g.setFont (font);
    g.setColour (Palette::chalkDim);
    g.drawText (text, juce::Rectangle<float> (bx, by, l, 12.0f), juce::Justification::centredLeft, false);
}
} // namespace kelvane::ui
