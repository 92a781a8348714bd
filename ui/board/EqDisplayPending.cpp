#include "ui/board/EqDisplay.h"

// Members of the board whose behaviour is still to be written. Each keeps an empty (or default-
// returning) body here until its owning file defines it; whoever writes that file deletes the
// stub below and defines the member there. The heading above each group names that file.

namespace kelvane::ui
{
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
// Until the full key map exists, Escape at least cancels a running drag.
bool EqDisplay::keyPressed (const juce::KeyPress& key)
{
    return key == juce::KeyPress::escapeKey && cancelActiveDrag();
}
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
// EqDisplayDrawEq.cpp
void EqDisplay::setDrawEqMode (bool) {}
void EqDisplay::recordDrawnCurve (juce::Point<float>) {}
EqDisplay::DrawFit EqDisplay::fitDrawnCurve() const { return {}; }
float EqDisplay::fittedBandResponse (const FitResponseContext&, const FittedBand&, float) { return 0.0f; }
bool EqDisplay::bandInRegion (int, float, float) const { return false; }
void EqDisplay::applyDrawnCurve() {}
juce::Path EqDisplay::drawnCurvePath (const std::vector<float>&) const { return {}; }

//==============================================================================
// EqDisplayDoodles.cpp
void EqDisplay::setDoodleMode (bool) {}
void EqDisplay::addDoodlePoint (juce::Point<float>, bool) {}
void EqDisplay::commitDoodleStroke() {}
void EqDisplay::eraseDoodleAt (juce::Point<float>) {}
void EqDisplay::saveDoodles() {}
void EqDisplay::clearDoodles() {}
juce::Path EqDisplay::doodlePath (const DoodleStroke&, float, float) { return {}; }
void EqDisplay::renderDoodleLayer() {}
void EqDisplay::drawDoodleLayer (juce::Graphics&, float) const {}
void EqDisplay::startEraser() {}
void EqDisplay::drawEraser (juce::Graphics&, float, float) const {}
void EqDisplay::drawEraserBlock (juce::Graphics&, juce::Rectangle<float>, juce::uint32) const {}
juce::String EqDisplay::memoKey (int band) { return "b" + juce::String (band + 1) + "_memo"; }
juce::String EqDisplay::getMemo (int) const { return {}; }
void EqDisplay::setMemo (int, const juce::String&) {}
void EqDisplay::eraseMemo (int) {}
void EqDisplay::clearMemo (int) {}
void EqDisplay::commitMemoEditor() {}
void EqDisplay::cancelMemoEditor() {}
} // namespace kelvane::ui
