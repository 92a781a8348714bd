#include "ui/board/EqDisplay.h"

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
void EqDisplay::selectBand (int, bool) {}
void EqDisplay::enableDynamics (int) {}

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
// EqDisplayKeys.cpp
bool EqDisplay::keyPressed (const juce::KeyPress&) { return false; }
void EqDisplay::clearAllBands() {}
void EqDisplay::selectAdjacentBand (bool) {}
juce::String EqDisplay::hintText() const { return {}; }
void EqDisplay::publishHint() {}
void EqDisplay::applyQuickEntry (const juce::String&) {}
void EqDisplay::quickEntryNextBand() {}

//==============================================================================
// EqDisplayMenus.cpp
const EqDisplay::Recipe EqDisplay::recipes[5] = {
    { "Rumble cut", 0, 30.0f, 0.0f, 0.707f, 1, false, 0.0f },
    { "De-mud", 2, 250.0f, -2.5f, 1.0f, 0, false, 0.0f },
    { "De-harsh", 2, 3200.0f, 0.0f, 2.0f, 0, true, -6.0f },
    { "De-esser", 2, 7500.0f, 0.0f, 3.0f, 0, true, -8.0f },
    { "Air", 5, 12000.0f, 2.5f, 0.7f, 0, false, 0.0f },
};
void EqDisplay::showBandMenu (int, juce::Point<int>) {}
void EqDisplay::showCanvasMenu (juce::Point<float>, juce::Point<int>) {}

//==============================================================================
// EqDisplayDoodles.cpp
void EqDisplay::startEraser() {}
void EqDisplay::clearMemo (int) {}
} // namespace kelvane::ui
