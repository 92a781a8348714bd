#include "BenchRegistry.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/EqDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
void setParameter (QuorvinaQAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A processor prepared at 48 kHz with numActive bells on and every other band off.
std::unique_ptr<QuorvinaQAudioProcessor> makeProcessor (int numActive)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, 0.0f);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto id = [b] (const char* s) { return ParameterIds::bandParameterId (b, s); };
        setParameter (*p, id (ParameterIds::on), b < numActive ? 1.0f : 0.0f);
        setParameter (*p, id (ParameterIds::type), (float) FilterType::bell);
        setParameter (*p, id (ParameterIds::freq), 60.0f * std::pow (1.9f, (float) b));
        setParameter (*p, id (ParameterIds::gain), b % 2 == 0 ? 4.0f : -4.0f);
    }
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    return p;
}

// Best of five runs of `count` calls, in microseconds per call.
double microsecondsPerCall (int count, const std::function<void()>& call)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            call();
        const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, us / count);
    }
    return best;
}

const BenchSection boardTimerSection ("40 board: timer tick and curve key", []
{
    std::printf ("board 1300 x 572, 8 bells on, analyzer silent: us per call\n");
    auto p = makeProcessor (8);
    kelvane::ui::EqDisplay board (*p);
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    {
        juce::Image image (juce::Image::ARGB, 1300, 572, true);
        juce::Graphics g (image);
        board.paint (g);
    }
    for (int i = 0; i < 200 && (i < 2 || board.lastTickRepaint.whole); ++i)
        board.timerCallback();

    int repaints = 0;
    const double tick = microsecondsPerCall (2000, [&]
    {
        board.timerCallback();
        repaints += board.lastTickRepaint.whole ? 1 : 0;
    });
    volatile juce::uint32 sink = 0;
    const double hash = microsecondsPerCall (20000, [&] { sink = sink + board.stateHash (1300.0f, 572.0f, 48000.0); });
    std::printf ("%-28s %9.2f   (whole-board repaints asked: %d of 10000 ticks)\n", "idle timer tick", tick, repaints);
    std::printf ("%-28s %9.2f\n", "stateHash", hash);
});
} // namespace
