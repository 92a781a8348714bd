#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"

// Members of the board whose behaviour is still to be written. Each keeps an empty (or default-
// returning) body here until its owning file defines it; whoever writes that file deletes the
// stub below and defines the member there. The heading above each group names that file.

namespace kelvane::ui
{
//==============================================================================
// EqDisplayNodes.cpp
void EqDisplay::startMascotReaction (MascotReactionKind) {}
void EqDisplay::drawNode (juce::Graphics&, int, int) const {}
void EqDisplay::drawDynamicHandle (juce::Graphics&, int) const {}
void EqDisplay::drawMemoLabel (juce::Graphics&, int) const {}
void EqDisplay::drawValueToast (juce::Graphics&) const {}
void EqDisplay::drawDragReadout (juce::Graphics&) const {}
void EqDisplay::drawAddBandPreview (juce::Graphics&) const {}
void EqDisplay::drawEmptyHint (juce::Graphics&, float) const {}
void EqDisplay::drawQuickEntryPreview (juce::Graphics&, float) const {}
void EqDisplay::drawMascotReaction (juce::Graphics&) const {}

//==============================================================================
// EqDisplayGestures.cpp
void EqDisplay::mouseMove (const juce::MouseEvent&) {}
void EqDisplay::mouseExit (const juce::MouseEvent&) {}
void EqDisplay::mouseDown (const juce::MouseEvent&) {}
void EqDisplay::mouseDrag (const juce::MouseEvent&) {}
void EqDisplay::mouseUp (const juce::MouseEvent&) {}
void EqDisplay::mouseDoubleClick (const juce::MouseEvent&) {}
void EqDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void EqDisplay::modifierKeysChanged (const juce::ModifierKeys&) {}
int EqDisplay::nodeAt (juce::Point<float>, float) const { return -1; }
int EqDisplay::dynHandleAt (juce::Point<float>, float) const { return -1; }
int EqDisplay::curveAt (juce::Point<float>) const { return -1; }
int EqDisplay::resonanceAt (juce::Point<float>) const { return -1; }
void EqDisplay::updateCursor() {}
// Stands in for the full selection (inspector and all) so the keys and menus select bands.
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
    publishHint();
    repaint();
}
void EqDisplay::enableDynamics (int) {}
// Stands in for the restoring cancel: closes what the drag opened, so no gesture stays open.
void EqDisplay::cancelActiveDrag() { endActiveDrag(); }

//==============================================================================
// EqDisplayAnalyzer.cpp
void EqDisplay::pullAnalyzer (AnalyzerFifo&, std::vector<float>&) {}
// Stands in for the full reset: without remembering the generation the timer would reset and
// repaint on every tick.
void EqDisplay::resetAnalyzer (int generation)
{
    analyzerGenerationSeen = generation;
    std::fill (postSpectrumDb.begin(), postSpectrumDb.end(), -120.0f);
    std::fill (preSpectrumDb.begin(), preSpectrumDb.end(), -120.0f);
    std::fill (peakHoldDb.begin(), peakHoldDb.end(), -90.0f);
}
void EqDisplay::huntResonances() {}
void EqDisplay::cutResonance (int) {}
float EqDisplay::resonanceCutGain (const ResonancePick&) noexcept { return 0.0f; }
float EqDisplay::tiltCompensate (float levelDb, float) noexcept { return levelDb; }
void EqDisplay::spectrumToPixels (const std::vector<float>&, int, std::vector<float>&) const {}
void EqDisplay::drawSpectrum (juce::Graphics&, float, float, const std::vector<float>&, bool) const {}
void EqDisplay::drawPeakHold (juce::Graphics&, float, float) const {}
void EqDisplay::drawAnalyzerOverlay (juce::Graphics&, float) const {}
void EqDisplay::drawAnalyzerChannelTag (juce::Graphics&) const {}
void EqDisplay::drawResonanceMarkers (juce::Graphics&, float) const {}
void EqDisplay::drawCrosshair (juce::Graphics&, float, float) const {}

//==============================================================================
} // namespace kelvane::ui
