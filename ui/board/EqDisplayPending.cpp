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
} // namespace kelvane::ui
