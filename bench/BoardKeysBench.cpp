/*
 * Times what one key press and one hint update cost on a board of fixed size, then what a snapshot
 * and a clearing of all bands cost. The body is a lambda held with its title in a namespace-scope
 * BenchSection. The processor gets its bands and is prepared before the board is built on it, and
 * the board's timer is stopped so that ticks don't mix with the timings. Clearing comes last
 * because it takes away the bands the other timings use.
 */
#include "CallTiming.h"
#include "BenchRegistry.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/BoardTestAccess.h"
#include "ui/board/EqDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
void setBandValue (QuorvinaQAudioProcessor& p, int band, const char* suffix, float value)
{
    auto* param = p.apvts.getParameter (ParameterIds::bandParameterId (band, suffix));
    // The host-facing setter takes a value from 0 to 1, so the real value, such as 60 Hz, is first
    // mapped through the parameter's own range.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

const BenchSection boardKeysSection ("41 board: keys and hints", []
{
    std::printf ("board 1300 x 572, 8 bells on, band 0 selected: us per call\n");
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        setBandValue (*p, b, ParameterIds::on, b < 8 ? 1.0f : 0.0f);
        setBandValue (*p, b, ParameterIds::type, (float) FilterType::bell);
        // Steps of 1.9 put band 0 at 60 Hz, band 1 at 114 Hz and band 7, the last one on, near 5.4
        // kHz.
        setBandValue (*p, b, ParameterIds::freq, 60.0f * std::pow (1.9f, (float) b));
    }
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);

    kelvane::ui::EqDisplay board (*p);

    kelvane::ui::BoardTestAccess probe { board };
    board.stopTimer();
    board.setBounds (0, 0, 1300, 572);
    probe.selectBand (0, false);
    int hintCalls = 0;
    board.onHint = [&hintCalls] (const juce::String&) { ++hintCalls; };

    // The volatile sum keeps the compiler from dropping calls whose result is otherwise unused.
    volatile int sink = 0;
    const double hint = microsecondsPerCall (20000, [&] { sink = sink + probe.hintText().length(); });
    const double publish = microsecondsPerCall (20000, [&] { probe.publishHint(); });
    bool up = true;
    const double nudge = microsecondsPerCall (2000, [&]
    {
        // Up and down alternate, so the 10,000 presses (five runs of 2000) are half one way and
        // half the other, instead of pushing the gain to the end of its range.
        board.keyPressed (juce::KeyPress (up ? juce::KeyPress::upKey : juce::KeyPress::downKey));
        up = ! up;
    });
    probe.endWheelGesture();
    const double tab = microsecondsPerCall (2000, [&] { board.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)); });

    std::printf ("%-28s %9.2f\n", "hintText (selection)", hint);
    std::printf ("%-28s %9.2f\n", "publishHint", publish);
    std::printf ("%-28s %9.2f   (held-open gesture, toast, hint)\n", "gain nudge key", nudge);
    std::printf ("%-28s %9.2f\n", "Tab to the next band", tab);

    // ALL CLEAR takes the eraser's picture of the board (a full paint) before removing the bands;
    // the board has been painted once before, as on screen, so its cached layers exist.
    {
        juce::Image image (juce::Image::ARGB, 1300, 572, true);
        juce::Graphics g (image);
        board.paint (g);
    }
    // Timed on its own so that it can be set against the clearAllBands figure, which includes such
    // a picture.
    const auto snapshotStart = std::chrono::steady_clock::now();
    (void) board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f);
    const auto snapshotMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - snapshotStart).count();
    std::printf ("%-28s %9.2f ms\n", "board snapshot", snapshotMs);
    const auto start = std::chrono::steady_clock::now();
    // A single call, since a second one would find no bands left to clear.
    board.clearAllBands();
    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%-28s %9.2f ms (once, eraser picture included)\n", "clearAllBands, 8 bands", ms);
});
} // namespace
