/*
 * Times painting and pointer moves on a crowded board, splitting the paint cost into nodes,
 * handles and sparklines. The processor is filled with bands and prepared, then the board is sized
 * and ticked by hand until the live gain traces have content; the paint and hit-test timings rely
 * on that state. The later paint rows repeat parts of the whole paint through the test access, so
 * their figures are shares of the first one and not additions to it.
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
#include <memory>

namespace
{
using testing_helpers::setParameter;

juce::MouseEvent moveEvent (juce::Component& c, juce::Point<float> p)
{
    // Position and press position are the same point, and both times are the same, so the event
    // reads as a plain move with no drag. The component is both target and originator, so the
    // point is in its own coordinates.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

const BenchSection nodesSection ("42 board: nodes, handles and hit tests", []
{
    std::printf ("board 1300 x 572, 24 bands on (dynamics and live sparklines on 16): us per call\n");
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, 0.0f);
    const int types[] = { FilterType::lowShelf, FilterType::bell, FilterType::bell, FilterType::highShelf };
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto id = [b] (const char* s) { return ParameterIds::bandParameterId (b, s); };
        setParameter (*p, id (ParameterIds::on), 1.0f);
        // The remainder picks the type: bands 0, 4, 8 are low shelves, bands 3, 7, 11 high
        // shelves, and the two between are bells.
        setParameter (*p, id (ParameterIds::type), (float) types[b % 4]);
        // Each band sits about 0.41 octave above the one before; band 10, whose node is hit below,
        // lands near 520 Hz.
        setParameter (*p, id (ParameterIds::freq), 30.0f * std::pow (1.33f, (float) b));
        setParameter (*p, id (ParameterIds::gain), b % 2 == 0 ? 3.0f : -3.0f);
        setParameter (*p, id (ParameterIds::channel), (float) (b % 5));
        if (b < 16)
        {
            setParameter (*p, id (ParameterIds::dynOn), 1.0f);
            setParameter (*p, id (ParameterIds::dynRange), -6.0f);
        }
    }
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);

    kelvane::ui::EqDisplay board (*p);

    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    probe.selectBand (3, false);
    juce::Image image (juce::Image::ARGB, 1300, 572, true);
    // A hundred ticks of made-up gain reduction. The sine keeps each value between 0 and -6 dB,
    // the range set above, and adding b shifts the phase so the bands differ. The values are
    // stored before the tick so that the tick can pick them up.
    for (int t = 0; t < 100; ++t)
    {
        for (int b = 0; b < 16; ++b)
            p->bandEngine.dynamicGainDb[b].store (-3.0f * (1.0f + std::sin (0.2f * (float) t + (float) b)));
        board.timerCallback();
    }
    const double paint = microsecondsPerCall (50, [&]
    {
        juce::Graphics g (image);
        board.paint (g);
    });
    std::printf ("%-34s %9.1f\n", "paint, whole board", paint);
    // All handles are drawn first and all nodes after them. The last argument, b % 5, is the same
    // number the band's channel parameter was given.
    const double foreground = microsecondsPerCall (50, [&]
    {
        juce::Graphics g (image);
        for (int b = 0; b < kelvane::ui::EqDisplay::numBands; ++b)
            probe.drawDynamicHandle (g, b);
        for (int b = 0; b < kelvane::ui::EqDisplay::numBands; ++b)
            probe.drawNode (g, b, b % 5);
    });
    std::printf ("%-34s %9.1f\n", "  of which nodes and handles", foreground);
    // The same handle loop without the nodes: taking this figure from the one above leaves the
    // share of the nodes.
    const double handles = microsecondsPerCall (50, [&]
    {
        juce::Graphics g (image);
        for (int b = 0; b < kelvane::ui::EqDisplay::numBands; ++b)
            probe.drawDynamicHandle (g, b);
    });
    std::printf ("%-34s %9.1f\n", "  of which handles and sparklines", handles);

    // A move over empty board runs every hit test, the curve test included; a move over a node
    // stops after the node and handle tests.
    const juce::Point<float> empty { 650.0f, 40.0f };
    // Asked of the board and not written as a constant, so the pointer lands on band 10's node
    // whatever the layout.
    const auto node = board.nodePosition (10);
    const double overEmpty = microsecondsPerCall (2000, [&] { board.mouseMove (moveEvent (board, empty)); });
    const double overNode = microsecondsPerCall (2000, [&] { board.mouseMove (moveEvent (board, node)); });
    volatile int sink = 0;
    // The probe point is 60 pixels right of the node's centre at the same height, and the volatile
    // sum keeps the result in use.
    const double curve = microsecondsPerCall (2000, [&] { sink = sink + probe.curveAt ({ node.x + 60.0f, node.y }); });
    std::printf ("%-34s %9.2f\n", "mouse move over empty board", overEmpty);
    std::printf ("%-34s %9.2f\n", "mouse move over a node", overNode);
    std::printf ("%-34s %9.2f\n", "curveAt beside a node", curve);
});
} // namespace
