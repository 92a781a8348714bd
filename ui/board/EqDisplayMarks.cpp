#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/AnalyzerModes.h"
#include "ui/chalk/CoverageRecorder.h"
#include "ui/chalk/Palette.h"

namespace kelvane::ui
{
// The one place each mark is drawn from, with the rules that hold for marks as such: doodle mode
// hides every mark but the bypass banner, and the lasso, the listen frame, the banners, the
// inspector's frame and the analyzer's legend show by the conditions below. The other marks (the
// offer words, the memos, the hint, the previews, the crosshair, the toast and the read-out) work
// out in their own draw functions whether they show, from the values they draw by.
void EqDisplay::drawMark (juce::Graphics& g, Mark mark) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (toolMode == ToolMode::doodle && mark != Mark::bypassedBanner)
        return;
    switch (mark)
    {
        case Mark::dynamicsOfferLabel: drawDynamicsOfferLabel (g); break;
        case Mark::memoLabels: drawMemoLabels (g); break;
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
        case Mark::analyzerLabels:
            if (AnalyzerMode::showsBoth (shownAnalyzerMode()))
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
