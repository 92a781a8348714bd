/*
 * Measures what the board's spectrum analyzer costs: first the queue drain, peak hold and
 * resonance search of a tick, then painting the board in each analyzer mode. Prepared frames of
 * noise with two steady tones are pushed straight into the processor's queues, so no audio has to
 * run. The tick part calls the steps one by one through the test probe, while the paint part fills
 * the spectra through the board's own timer callback. Both stop the board's timer first, so that
 * ticks come from the bench alone.
 */
#include "BenchRegistry.h"

#include "processor/AnalyzerFifo.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/BoardTestAccess.h"
#include "ui/board/EqDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

void setAnalyzerParameter (QuorvinaQAudioProcessor& p, const juce::String& id, float value)
{
    // setValueNotifyingHost expects a value normalised to 0..1, hence the conversion. The id has
    // to name an existing parameter, as the pointer is used directly.
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

std::unique_ptr<QuorvinaQAudioProcessor> makeAnalyzerProcessor (double rate)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setAnalyzerParameter (*p, ParameterIds::oversampling, 0.0f);
    setAnalyzerParameter (*p, ParameterIds::analyzer, 3.0f);
    p->setRateAndBufferSizeDetails (rate, 512);
    p->prepareToPlay (rate, 512);
    return p;
}

// Noise with a few resonances, so the hunter has peaks to track.
std::vector<std::vector<float>> makeFrames (int count)
{
    // A fixed seed gives the same frames each time, so figures can be compared from run to run.
    juce::Random random (99);
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < count; ++f)
    {
        std::vector<float> frame ((size_t) AnalyzerFifo::frameSize);
        for (int n = 0; n < AnalyzerFifo::frameSize; ++n)
            frame[(size_t) n] = 0.05f * (random.nextFloat() * 2.0f - 1.0f)
                                + 0.1f * (float) std::sin (0.3 * n) + 0.05f * (float) std::sin (1.1 * n);
        frames.push_back (std::move (frame));
    }
    return frames;
}

struct Figures
{
    double mean = 0.0, worst = 0.0;
};

// The analyzer part of the board's tick: both queues drained and analysed, peak hold, hunter.
// perTick frames are queued on each queue (untimed) before every measured tick.
Figures analyzerTick (double rate, int perTick, int ticks)
{
    auto p = makeAnalyzerProcessor (rate);
    kelvane::ui::EqDisplay board (*p);
    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    probe.setPeakHold (true);
    probe.setResonanceHunter (true);
    const auto frames = makeFrames (64);

    Figures figures;
    double total = 0.0;
    for (int t = -5; t < ticks; ++t)
    {
        for (int i = 0; i < perTick; ++i)
        {
            // The mask wraps the index within the 64 frames, negative values too: t = -5 with 3
            // frames per tick starts at -15 & 63 = 49. The offset of 7 below gives the two queues
            // different frames.
            p->analyzerPostFifo.push (frames[(size_t) ((t * perTick + i) & 63)].data());
            p->analyzerPreFifo.push (frames[(size_t) ((t * perTick + i + 7) & 63)].data());
        }
        const auto start = Clock::now();
        probe.pullAnalyzer (p->analyzerPostFifo, probe.postSpectrumDb);
        probe.pullAnalyzer (p->analyzerPreFifo, probe.preSpectrumDb);
        // The held peak sinks by 0.15 dB per tick unless the new spectrum is higher: -20 dB held
        // against -30 dB new becomes -20.15 dB. This has to follow the post pull, whose result it
        // reads.
        for (size_t k = 0; k < probe.peakHoldDb.size(); ++k)
            probe.peakHoldDb[k] = std::max (probe.peakHoldDb[k] - 0.15f, probe.postSpectrumDb[k]);
        probe.huntResonances();
        const double us = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        if (t < 0)
            continue;   // warm-up: FFT plans, caches
        total += us;
        figures.worst = std::max (figures.worst, us);
    }
    figures.mean = total / ticks;
    return figures;
}

const BenchSection analyzerSection ("41 board: analyzer tick and paint", []
{
    std::printf ("board analyzer, both queues, peak hold and hunter on: us per tick (mean / worst)\n");
    struct Row { const char* what; double rate; int perTick; };
    const Row rows[] = { { "tick at 48 kHz (3 frames)", 48000.0, 3 },
                         { "tick at 192 kHz (12 frames)", 192000.0, 12 },
                         { "drain of full queues (32)", 48000.0, AnalyzerFifo::capacity } };
    for (const auto& r : rows)
    {
        // The full-queue row handles 32 frames per queue in each tick, so it makes do with 50
        // ticks where the others take 300.
        const auto f = analyzerTick (r.rate, r.perTick, r.perTick == AnalyzerFifo::capacity ? 50 : 300);
        std::printf ("%-32s %9.1f %9.1f\n", r.what, f.mean, f.worst);
    }

    // The whole board repainted with both spectra, the peak line, markers and the crosshair.
    auto p = makeAnalyzerProcessor (48000.0);
    kelvane::ui::EqDisplay board (*p);
    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    probe.setPeakHold (true);
    probe.setResonanceHunter (true);
    const auto frames = makeFrames (64);
    // Eighty ticks build up the spectra, the peak line and the markers before the first paint.
    for (int t = 0; t < 80; ++t)
    {
        for (int i = 0; i < 3; ++i)
        {
            p->analyzerPostFifo.push (frames[(size_t) ((3 * t + i) & 63)].data());
            p->analyzerPreFifo.push (frames[(size_t) ((3 * t + i + 7) & 63)].data());
        }
        board.timerCallback();
    }
    probe.mouseOverBoard = true;
    probe.mousePosition = { 640.0f, 200.0f };
    juce::Image image (juce::Image::ARGB, 1300, 572, true);
    auto paintOnce = [&]
    {
        juce::Graphics g (image);
        board.paint (g);
    };
    // The first paint isn't timed, so work caused by the mode change just before stays out of the
    // figure. After that the best of five averages over 20 paints counts.
    auto bestPaint = [&]
    {
        paintOnce();
        double best = 1e30;
        for (int run = 0; run < 5; ++run)
        {
            const auto start = Clock::now();
            for (int i = 0; i < 20; ++i)
                paintOnce();
            best = std::min (best, std::chrono::duration<double, std::micro> (Clock::now() - start).count() / 20.0);
        }
        return best;
    };
    struct PaintRow { const char* what; float mode; };
    for (const auto& r : { PaintRow { "paint, analyzer Off", 0.0f }, PaintRow { "paint, Pre", 1.0f },
                           PaintRow { "paint, Post with peak hold", 2.0f }, PaintRow { "paint, Pre+Post with peak hold", 3.0f } })
    {
        setAnalyzerParameter (*p, ParameterIds::analyzer, r.mode);
        std::printf ("%-32s %9.1f   (%d resonance markers)\n", r.what, bestPaint(), probe.resonancePickCount);
    }
});
} // namespace
