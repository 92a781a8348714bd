/*
 * Times fitting bands to a drawn curve in three phase and rate modes, then rendering, erasing and
 * committing doodle strokes. Both halves write the board's drawing state straight through the test
 * access instead of sending mouse events, so the code must keep strokes and point total in step by
 * itself. Each mode gets a new processor and board, and the doodle half uses one more pair. The
 * order in the doodle half matters, because the commit timing shortens the last stroke and puts it
 * back afterwards.
 */
#include "CallTiming.h"
#include "BenchRegistry.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/BoardTestAccess.h"
#include "tests/ProcessorTestHelpers.h"
#include "ui/board/EqDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using testing_helpers::setParameter;

// 24 bands on, spread from 30 Hz up, every third a tilt (never replaced by a stroke), at a rate
// and, in linear phase, a resolution.
std::unique_ptr<QuorvinaQAudioProcessor> makeProcessorWithAllBands (bool linearPhase, double rate = 48000.0,
                                                                    int resolution = 1)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, 0.0f);
    setParameter (*p, ParameterIds::phaseMode, linearPhase ? 1.0f : 0.0f);
    setParameter (*p, ParameterIds::linearResolution, (float) resolution);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto id = [b] (const char* s) { return ParameterIds::bandParameterId (b, s); };
        setParameter (*p, id (ParameterIds::on), 1.0f);
        // Remainder 2 makes bands 2, 5, 8 and so on up to 23 tilts: 8 tilts and 16 bells among 24
        // bands.
        setParameter (*p, id (ParameterIds::type), (float) (b % 3 == 2 ? FilterType::tilt : FilterType::bell));
        setParameter (*p, id (ParameterIds::freq), 30.0f * std::pow (1.33f, (float) b));
        setParameter (*p, id (ParameterIds::gain), b % 2 == 0 ? 3.0f : -3.0f);
    }
    // Mode, resolution and bands are set before this, so preparation already sees the setup to be
    // measured.
    p->setRateAndBufferSizeDetails (rate, 512);
    p->prepareToPlay (rate, 512);
    return p;
}

// A wavy stroke over the columns of [fromX, toX); NaN elsewhere.
std::vector<float> wavyStroke (int width, int height, int fromX, int toX)
{
    // One entry per pixel column; NaN marks a column the stroke did not touch.
    std::vector<float> curve ((size_t) width, std::numeric_limits<float>::quiet_NaN());
    // The range is clamped to the width, so columns outside the board are never written. The two
    // sines add at most 0.3 to either side of the middle, which on 572 pixels keeps the curve
    // between about 114 and 458.
    for (int x = std::max (0, fromX); x < std::min (width, toX); ++x)
        curve[(size_t) x] = (float) height * (0.5f + 0.2f * std::sin ((float) x * 0.02f) + 0.1f * std::sin ((float) x * 0.071f));
    return curve;
}

const BenchSection drawEqSection ("45 board: Draw EQ fit, doodle layer and eraser", []
{
    std::printf ("board 1300 x 572, 24 bands on (16 bells, 8 tilts): ms per fit (target under 50 ms)\n");
    struct Mode { const char* name; bool linearPhase; double rate; int resolution; };
    const Mode modes[] = { { "minimum phase", false, 48000.0, 1 },
                           { "linear phase", true, 48000.0, 1 },
                           { "lin. 96k Max", true, 96000.0, 3 } };
    for (const auto& mode : modes)
    {
        auto p = makeProcessorWithAllBands (mode.linearPhase, mode.rate, mode.resolution);
        kelvane::ui::EqDisplay board (*p);
        kelvane::ui::BoardTestAccess probe { board };
        board.stopTimer();
        board.setBounds (0, 0, 1300, 572);

        struct Row { const char* what; int fromX, toX; };
        // The short stroke fills columns 390 to 859, which is 470 values, and leaves the other 830
        // as NaN.
        const Row rows[] = { { "full-width stroke", 0, 1300 }, { "200 Hz - 5 kHz stroke", 390, 860 } };
        for (const auto& row : rows)
        {
            probe.drawnCurve = wavyStroke (1300, 572, row.fromX, row.toX);
            size_t bands = 0;
            // Five runs of five fits on the same curve; the band count kept for the printout is
            // that of the last fit.
            const double us = microsecondsPerCall (5, [&] { bands = probe.fitDrawnCurve().bands.size(); });
            std::printf ("%-14s %-24s %9.2f ms   (%zu fitted bands)\n", mode.name, row.what, us / 1000.0, bands);
        }
    }

    std::printf ("doodles, 10 strokes of 2000 points (20,000 in all): us per call\n");
    auto p = makeProcessorWithAllBands (false);
    kelvane::ui::EqDisplay board (*p);
    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    probe.doodleStrokes.clear();
    for (int s = 0; s < 10; ++s)
    {
        DoodleStroke stroke;
        stroke.seed = 11 + s;
        // Each stroke runs from 0.05 to just under 0.95 across, and each lies 0.08 lower than the
        // last. The lowest, s = 9, stays between 0.79 and 0.85, well above the eraser point used
        // below at 570 of 572 pixels.
        for (int i = 0; i < 2000; ++i)
            stroke.points.push_back ({ 0.05f + 0.9f * (float) i / 2000.0f,
                                       0.1f + 0.08f * (float) s + 0.03f * std::sin ((float) i * 0.05f) });
        probe.doodleStrokes.push_back (stroke);
    }
    // The strokes were pushed in directly, so their total, 10 times 2000, has to be set by hand.
    probe.doodlePointTotal = 20000;
    const double render = microsecondsPerCall (3, [&] { probe.renderDoodleLayer(); });
    // A miss tests every segment of every stroke: the worst case of a drag of the eraser.
    const double miss = microsecondsPerCall (200, [&] { probe.eraseDoodleAt ({ 650.0f, 570.0f }); });
    // Releasing a 20-point stroke with 19,980 points on the board: the layer only takes the new stroke.
    const auto last = probe.doodleStrokes.back();
    // Cutting 20 points from the last stroke leaves 19,980, so a 20-point commit brings the board
    // back to exactly 20,000.
    probe.doodleStrokes.back().points.resize (1980);
    probe.doodlePointTotal = 19980;
    // Drawn again so that the layer matches the shortened stroke before the commits add to it.
    probe.renderDoodleLayer();
    const double commit = microsecondsPerCall (20, [&]
    {
        // Every call rebuilds the state of a stroke just finished, commits it, then takes the
        // added stroke off and resets the total, so each repeat starts from the same 19,980
        // points. The layer is not redrawn in between, so the same stroke is drawn over itself.
        probe.doodleDrawing = true;
        probe.currentDoodle.points.clear();
        for (int i = 0; i < 20; ++i)
            probe.currentDoodle.points.push_back ({ 0.2f + 0.01f * (float) i, 0.95f });
        probe.commitDoodleStroke();
        probe.doodleStrokes.pop_back();
        probe.doodlePointTotal = 19980;
    });
    // Puts the full stroke back, so that the count printed below is for the original set.
    probe.doodleStrokes.back() = last;
    probe.doodlePointTotal = 20000;
    std::printf ("%-40s %12.1f\n", "renderDoodleLayer", render);
    std::printf ("%-40s %12.1f\n", "commitDoodleStroke (save included)", commit);
    std::printf ("%-40s %12.1f   (strokes left: %zu)\n", "eraseDoodleAt, missing every stroke", miss,
                 probe.doodleStrokes.size());
});
} // namespace
