#include "CallTiming.h"
#include "BenchRegistry.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/BoardTestAccess.h"
#include "tests/ProcessorTestHelpers.h"
#include "tests/TestMouseEvents.h"
#include "ui/board/EqDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
using testing_helpers::setParameter;

// A processor prepared at 48 kHz with numActive bells on and every other band off.
std::unique_ptr<QuorvinaQAudioProcessor> makeProcessorWithBells (int numActive)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, 0.0f);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto id = [b] (const char* s) { return ParameterIds::bandParameterId (b, s); };
        setParameter (*p, id (ParameterIds::on), b < numActive ? 1.0f : 0.0f);
        setParameter (*p, id (ParameterIds::type), (float) FilterType::bell);
        // Each band lies 1.9 times above the one before, so 8 active bells run from 60 Hz to about
        // 5.4 kHz.
        setParameter (*p, id (ParameterIds::freq), 60.0f * std::pow (1.9f, (float) b));
        setParameter (*p, id (ParameterIds::gain), b % 2 == 0 ? 4.0f : -4.0f);
    }
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    return p;
}

const BenchSection boardTimerSection ("40 board: timer tick and curve key", []
{
    std::printf ("board 1300 x 572, 8 bells on, analyzer silent: us per call\n");
    auto p = makeProcessorWithBells (8);
    kelvane::ui::EqDisplay board (*p);
    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    juce::Image image (juce::Image::RGB, 1300, 572, true);
    // Runs at least two ticks, then more for as long as the last one asked for a whole repaint,
    // 200 at most. Each request is answered with a paint, as a window would do, so that the board
    // comes to rest before the timing.
    for (int i = 0; i < 200 && (i < 2 || probe.lastTickRepaint.whole); ++i)
    {
        board.timerCallback();
        if (probe.lastTickRepaint.whole)
        {
            juce::Graphics g (image);
            board.paint (g);
        }
    }

    // Counts timed ticks that weren't idle after all, so the printed number tells how far the
    // figure is that of a resting board.
    int repaints = 0;
    const double tick = microsecondsPerCall (2000, [&]
    {
        board.timerCallback();
        repaints += probe.lastTickRepaint.whole ? 1 : 0;
    });
    // Adding into a volatile keeps the compiler from dropping calls whose results nobody reads.
    volatile juce::uint32 sink = 0;
    const double hash = microsecondsPerCall (20000, [&] { sink = sink + probe.stateHash (1300.0f, 572.0f, 48000.0); });
    // Every kept picture's key a paint works out (the dynamic sum's only with a dynamic band).
    const kelvane::ui::DeviceGrid grid;
    volatile juce::uint64 keySink = 0;
    // One call works out eight keys, so the figure is the cost of them together.
    const double keys = microsecondsPerCall (20000, [&]
    {
        keySink = keySink + probe.boardLayerKey (grid) + probe.underLayerKey (grid) + probe.postUnderLayerKey (grid)
                  + probe.overlayLayerKey (grid) + probe.curvesLayerKey (grid) + probe.sumChalkKey (grid)
                  + probe.flatLayersKey (grid) + probe.doodleLayerKey (grid);
    });
    std::printf ("%-28s %9.2f   (whole-board repaints asked: %d of 10000 ticks)\n", "idle timer tick", tick, repaints);
    std::printf ("%-28s %9.2f\n", "stateHash", hash);
    std::printf ("%-28s %9.2f\n", "picture keys of a paint", keys);
});

// The pointer over the empty board: the add preview and the crosshair follow it, and each move
// asks to repaint only what they covered and cover now.
const BenchSection boardPointerSection ("42 board: pointer over the empty board", []
{
    std::printf ("board 1300 x 572, 8 bells on, analyzer Pre+Post and silent, add preview shown\n");
    auto p = makeProcessorWithBells (8);
    setParameter (*p, ParameterIds::analyzer, 3.0f);
    kelvane::ui::EqDisplay board (*p);
    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    juce::Image image (juce::Image::RGB, 1300, 572, true);
    // Hands a pointer event with no button held straight to the handler, as there is no window to
    // deliver one.
    auto moveTo = [&board] (juce::Point<float> at) { board.mouseMove (kelvane::test::mouseEventAt (board, at, {}, 0)); };
    moveTo ({ 650.0f, 120.0f });
    for (int i = 0; i < 30; ++i)
    {
        board.timerCallback();
        juce::Graphics g (image);
        board.paint (g);
    }

    int whole = 0;
    juce::int64 tickArea = 0;
    // Setting BENCH_LONG in the environment, to whatever value, raises the count passed from 2000
    // to 100000.
    const double resting = microsecondsPerCall (std::getenv ("BENCH_LONG") ? 100000 : 2000, [&]
    {
        board.timerCallback();
        whole += probe.lastTickRepaint.whole ? 1 : 0;
        for (const auto& r : probe.lastTickRepaint.marks)
            tickArea += r.getWidth() * r.getHeight();
    });
    std::printf ("%-44s %9.2f us   (whole-board repaints asked: %d, mark pixels asked: %lld, of 10000 ticks)\n",
                 "resting: timer tick", resting, whole, (long long) tickArea);

    // Moves along a short stroke and back; each asks for the preview's and the crosshair's areas.
    juce::int64 moveArea = 0;
    int moves = 0, step = 0;
    juce::RectangleList<int> asked;
    const double move = microsecondsPerCall (500, [&]
    {
        // Emptied first, so the areas read after the move are those asked for by this move alone.
        probe.lastTickRepaint = {};
        // step grows between this line and the next: the first move goes to (650, 120.5), the 39th
        // to (764, 139.5) and the 40th to (767, 120), after which the path starts over.
        const float x = 650.0f + 3.0f * (float) (step++ % 40);
        moveTo ({ x, 120.0f + 0.5f * (float) (step % 40) });
        for (const auto& r : probe.lastTickRepaint.marks)
            moveArea += r.getWidth() * r.getHeight();
        asked = probe.lastTickRepaint.marks;
        ++moves;
    });
    // The board has 743600 pixels, so an average of 7436 per move prints as 1.0 %. Dividing by
    // moves, counted inside the lambda, holds however often the helper calls it.
    std::printf ("%-44s %9.2f us   (asks for %.1f %% of the board per move, %d rectangles)\n", "moving: mouse move with its marks",
                 move, 100.0 * (double) moveArea / (double) moves / (1300.0 * 572.0), asked.getNumRectangles());

    const double paintAsked = microsecondsPerCall (200, [&]
    {
        juce::Graphics g (image);
        // The clip limits drawing to what the last timed move asked for, the part a window would
        // repaint.
        g.reduceClipRegion (asked);
        board.paint (g);
    });
    std::printf ("%-44s %9.2f us\n", "moving: paint of one move's areas", paintAsked);
    const double paintWhole = microsecondsPerCall (50, [&]
    {
        juce::Graphics g (image);
        board.paint (g);
    });
    std::printf ("%-44s %9.2f us\n", "moving: paint of the whole board (for scale)", paintWhole);
});

void paintInto (kelvane::ui::EqDisplay& board, juce::Image& image)
{
    juce::Graphics g (image);
    board.paint (g);
}

const BenchSection boardPaintSection ("41 board: repaint", []
{
    std::printf ("board 1300 x 572 (the 1400 x 680 editor at scale 1), 8 bells on, analyzer Pre+Post\n");
    std::printf ("(stand-in spectra: two sloping lines, drawn as the analyzer draws real ones)\n");
    std::printf ("%-44s %9s\n", "repaint", "ms");
    auto p = makeProcessorWithBells (8);
    setParameter (*p, ParameterIds::analyzer, 3.0f);
    kelvane::ui::EqDisplay board (*p);
    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    // The post line falls from -30 dB to about -60.7 dB over the 1024 points, and the pre line
    // lies 6 dB above it. No tick runs in this section, so the analyzer doesn't replace them.
    for (int i = 0; i < 1024; ++i)
    {
        probe.postSpectrumDb[(size_t) i] = -30.0f - 0.03f * (float) i;
        probe.preSpectrumDb[(size_t) i] = -24.0f - 0.03f * (float) i;
    }
    probe.updateSpectrumPixels();
    // The window's software peer paints into an opaque RGB image.
    juce::Image image (juce::Image::RGB, 1300, 572, true);
    paintInto (board, image);
    auto ms = [] (double us) { return us / 1000.0; };

    const double full = microsecondsPerCall (10, [&]
    {
        // Going through pointers clears the probe's own pictures and not copies of them. The chalk
        // and the curves key are reset as well, so that each paint starts without kept results.
        for (auto* picture : { &probe.boardLayer, &probe.underLayer, &probe.postUnderLayer, &probe.overlayLayer,
                               &probe.curvesLayer, &probe.flatLayer, &probe.flatPostLayer })
            *picture = {};
        probe.sumChalk = {};
        probe.lastCurvesKey = 0;
        paintInto (board, image);
    });
    std::printf ("%-44s %9.2f\n", "full (every cache rebuilt)", ms (full));

    const double moving = microsecondsPerCall (50, [&] { paintInto (board, image); });
    std::printf ("%-44s %9.2f\n", "moving parts only (caches valid)", ms (moving));

    auto* gain = p->apvts.getParameter (ParameterIds::bandParameterId (2, ParameterIds::gain));
    int step = 0;
    // The gain alternates between 3 and 4 dB, so each paint meets a changed curve. step is shared
    // with the measurements below, where the alternation carries on.
    const double automated = microsecondsPerCall (30, [&]
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 ((step++ % 2 == 0) ? 3.0f : 4.0f));
        paintInto (board, image);
    });
    std::printf ("%-44s %9.2f\n", "automation (curves rebuilt, sum drawn live)", ms (automated));

    probe.wheelGestureBand = 2;   // a running edit draws the sum live
    const double live = microsecondsPerCall (30, [&]
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 ((step++ % 2 == 0) ? 3.0f : 4.0f));
        paintInto (board, image);
    });
    // -1 ends the gesture; if it stayed set, the rows below would still draw the sum live.
    probe.wheelGestureBand = -1;
    std::printf ("%-44s %9.2f\n", "wheel burst (curves rebuilt, sum drawn live)", ms (live));

    setParameter (*p, ParameterIds::bandParameterId (3, ParameterIds::dynOn), 1.0f);
    const double dynamic = microsecondsPerCall (30, [&] { paintInto (board, image); });
    std::printf ("%-44s %9.2f\n", "one dynamic band, its gain holding", ms (dynamic));

    const double dynamicMoving = microsecondsPerCall (30, [&]
    {
        // With no audio running the engine doesn't write this gain, so the bench stores it itself.
        // The index has to be 3, the band made dynamic above.
        p->bandEngine.dynamicGainDb[3].store ((step++ % 2 == 0) ? -2.0f : -3.0f);
        paintInto (board, image);
    });
    std::printf ("%-44s %9.2f\n", "one dynamic band, its gain moving", ms (dynamicMoving));
});
} // namespace

namespace
{
// A processor prepared at a rate with 24 bands on in linear phase at a resolution: bells, shelves,
// a notch and two cuts spread from 25 Hz up, none dynamic, so the kernel carries every one.
std::unique_ptr<QuorvinaQAudioProcessor> makeLinearPhaseProcessor (double rate, int resolution)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, 0.0f);
    setParameter (*p, ParameterIds::phaseMode, 1.0f);
    setParameter (*p, ParameterIds::linearResolution, (float) resolution);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto id = [b] (const char* s) { return ParameterIds::bandParameterId (b, s); };
        // The single bands are tested first: 11 and 23 both leave 3 when divided by 4 and would
        // otherwise become high shelves. Band 5 is a low shelf, band 7 a high shelf, and even
        // bands other than 0 are bells.
        const int type = b == 0 ? FilterType::lowCut : b == 23 ? FilterType::highCut : b == 11 ? FilterType::notch
                         : b % 4 == 1 ? FilterType::lowShelf : b % 4 == 3 ? FilterType::highShelf : FilterType::bell;
        setParameter (*p, id (ParameterIds::on), 1.0f);
        setParameter (*p, id (ParameterIds::type), (float) type);
        setParameter (*p, id (ParameterIds::slope), (float) FilterSlope::slope48);
        // Band 23 ends near 17.6 kHz, which is below half the rate even at 48 kHz.
        setParameter (*p, id (ParameterIds::freq), 25.0f * std::pow (1.33f, (float) b));
        setParameter (*p, id (ParameterIds::gain), b % 2 == 0 ? 3.0f : -3.0f);
        setParameter (*p, id (ParameterIds::q), b == 11 ? 8.0f : 1.0f);
    }
    p->setRateAndBufferSizeDetails (rate, 512);
    p->prepareToPlay (rate, 512);
    return p;
}

const BenchSection linearPhaseCurvesSection ("44 board: linear-phase curves", []
{
    std::printf ("board 1300 x 572, 24 bands on in linear phase (bells, shelves, a notch, two 48 dB/oct cuts): ms per call\n");
    std::printf ("%-10s %-9s %12s %12s %12s %12s %12s\n", "rate", "res", "res switch", "automation", "node drag",
                 "wheel step", "add preview");
    struct Case { double rate; int resolution; const char* name; };
    for (const auto& c : { Case { 48000.0, 1, "Medium" }, Case { 48000.0, 3, "Maximum" }, Case { 96000.0, 3, "Maximum" } })
    {
        // Each case gets a new processor and board, so no curve kept from another rate or
        // resolution is reused.
        auto p = makeLinearPhaseProcessor (c.rate, c.resolution);
        kelvane::ui::EqDisplay board (*p);
        kelvane::ui::BoardTestAccess probe { board };
        board.stopTimer();
        board.setBounds (0, 0, 1300, 572);
        juce::Image image (juce::Image::RGB, 1300, 572, true);
        paintInto (board, image);
        auto ms = [] (double us) { return us / 1000.0; };
        int step = 0;

        // Every band's curve anew: the resolution goes to the next one and back.
        auto* resolution = p->apvts.getParameter (ParameterIds::linearResolution);
        const double switched = microsecondsPerCall (4, [&]
        {
            // At 3 the neighbour is 2, otherwise it is the next one up: Medium alternates between
            // 2 and 1, Maximum between 2 and 3. Half of the calls therefore draw at the neighbour
            // and not at the resolution named in the row.
            const int r = (step++ % 2 == 0) ? (c.resolution == 3 ? 2 : c.resolution + 1) : c.resolution;
            resolution->setValueNotifyingHost (resolution->convertTo0to1 ((float) r));
            paintInto (board, image);
        });
        // Puts the row's own resolution back and paints untimed, so that this rebuild stays out of
        // the automation figure.
        resolution->setValueNotifyingHost (resolution->convertTo0to1 ((float) c.resolution));
        paintInto (board, image);

        // One band's gain moved by the host: its curve and the sum anew.
        auto* gain = p->apvts.getParameter (ParameterIds::bandParameterId (6, ParameterIds::gain));
        const double automated = microsecondsPerCall (20, [&]
        {
            gain->setValueNotifyingHost (gain->convertTo0to1 ((step++ % 2 == 0) ? 3.0f : 4.0f));
            paintInto (board, image);
        });

        // A node dragged: each step a drag event, a timer tick and a paint.
        const auto node = board.nodePosition (8);
        board.mouseDown (kelvane::test::mouseEventAt (board, node));
        const double dragged = microsecondsPerCall (20, [&]
        {
            // The offset counts from the node's starting point and not from the last position, so
            // the drag stays within 20 to 26 px across and 0 to 32 px down. Successive steps land
            // on different points, so each one moves the node.
            const auto at = node + juce::Point<float> (20.0f + (float) (step % 7), 8.0f * (float) (step % 5));
            ++step;
            board.mouseDrag (kelvane::test::mouseEventAt (board, at, kelvane::test::leftButton, 1, node));
            board.timerCallback();
            paintInto (board, image);
        });
        // The release ends the drag, and 40 untimed ticks let its after-effects settle before the
        // wheel is timed.
        board.mouseUp (kelvane::test::mouseEventAt (board, node + juce::Point<float> (20.0f, 0.0f), kelvane::test::leftButton, 1, node));
        for (int i = 0; i < 40; ++i)
            board.timerCallback();

        // A wheel gesture: the curve drawn live while the wheel turns.
        probe.wheelGestureBand = 6;
        // The gesture band set above and the band behind gain have to be the same, 6 here, for the
        // edit to count as that band's gesture.
        const double wheel = microsecondsPerCall (20, [&]
        {
            gain->setValueNotifyingHost (gain->convertTo0to1 ((step++ % 2 == 0) ? 3.0f : 4.0f));
            paintInto (board, image);
        });
        probe.wheelGestureBand = -1;

        // The pointer over the board: the add preview follows it.
        board.mouseMove (kelvane::test::mouseEventAt (board, { 650.0f, 120.0f }, {}, 0));
        for (int i = 0; i < 30; ++i)
            board.timerCallback();
        // No tick runs in this loop: the figure covers the mouse move and the paint after it.
        const double moved = microsecondsPerCall (20, [&]
        {
            const float x = 400.0f + 3.0f * (float) (step++ % 40);
            board.mouseMove (kelvane::test::mouseEventAt (board, { x, 120.0f }, {}, 0));
            paintInto (board, image);
        });
        std::printf ("%-10.0f %-9s %12.2f %12.2f %12.2f %12.2f %12.2f\n", c.rate, c.name, ms (switched), ms (automated),
                     ms (dragged), ms (wheel), ms (moved));
    }
});
} // namespace
