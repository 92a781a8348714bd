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
