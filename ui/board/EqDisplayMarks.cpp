#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/CoverageRecorder.h"
#include "ui/chalk/Palette.h"

namespace kelvane::ui
{
void EqDisplay::drawMark (juce::Graphics& g, Mark mark) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Doodle mode hides everything but the bypass banner.
    if (toolMode == ToolMode::doodle && mark != Mark::bypassedBanner)
        return;
    switch (mark)
    {
        case Mark::emptyHint: drawEmptyHint (g, w); break;
        case Mark::addPreview: drawAddBandPreview (g); break;
        case Mark::quickEntryPreview: drawQuickEntryPreview (g, w); break;
        case Mark::crosshairLine: drawCrosshairLine (g, w, h); break;
        case Mark::crosshairReadout: drawCrosshairReadout (g, w); break;
        case Mark::valueToast: drawValueToast (g); break;
        case Mark::dragReadout: drawDragReadout (g); break;
        case Mark::lasso:
            if (lassoActive)
                drawLasso (g);
            break;
        case Mark::listenFrame:
            if (listenGlow > 0.02f)
                drawListenFrame (g, w, h);
            break;
        case Mark::frozenBanner:
            if (analyzerFrozen)
                drawFrozenBanner (g, w);
            break;
        case Mark::deltaBanner:
            if (processor.deltaMonitorEnabled.load (std::memory_order_relaxed))
                drawDeltaBanner (g, w);
            break;
        case Mark::inspectorFrame:
            if (inspector.isVisible())
                drawInspectorShadow (g);
            break;
        case Mark::bypassedBanner:
            if (bypassAmount > 0.05f)
                drawBypassedBanner (g, w);
            break;
        case Mark::memoLabels:
            // Paint draws each label right after its node; here they only say where they lie.
            for (int b = 0; b < numBands; ++b)
                if (isOn (bandParams[b].on))
                    drawMemoLabel (g, b);
            break;
        case Mark::dynamicsOfferLabel:
            // Paint draws it with its band's handle.
            if (const int b = hoveredDynHandle; b >= 0 && b < numBands && offersDynamics (b))
                drawDynamicsOfferLabel (g, b, tintForBypass (bandColour (b)), nodePosition (b));
            break;
        case Mark::analyzerLabels:
            // Drawn into the board's pictures with the grid; a change shows once its area repaints.
            if (shownAnalyzerMode() == 3)
                drawAnalyzerLegend (g);
            drawAnalyzerChannelTag (g);
            break;
        case Mark::count: break;
    }
}

void EqDisplay::repaintChangedMarks (bool wholeAsked)
{
    const auto record = [this] (Mark mark, CoverageRecorder::Keeps keeps)
    {
        CoverageRecorder recorder (getLocalBounds(), keeps);
        {
            juce::Graphics g (recorder);
            drawMark (g, mark);
        }
        return ShownMark { recorder.look(), recorder.area() };
    };
    for (int m = 0; m < (int) Mark::count; ++m)
    {
        // Most marks hold still at most ticks: their look alone tells, and only a changed one is
        // drawn again for its area.
        auto& shown = shownMarks[m];
        if (record ((Mark) m, CoverageRecorder::Keeps::lookOnly).look == shown.look)
            continue;
        auto now = record ((Mark) m, CoverageRecorder::Keeps::lookAndArea);
        if (! wholeAsked)
        {
            // What it covered, and what it covers now.
            for (const auto* list : { &shown.area, &now.area })
                for (const auto& r : *list)
                {
                    repaint (r);
                    lastTickRepaint.marks.add (r);
                }
        }
        shown = std::move (now);
    }
}
} // namespace kelvane::ui
