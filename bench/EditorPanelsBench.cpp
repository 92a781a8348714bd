/*
 * Times the timer ticks and paints of the context bar and the in/out meter, each alone on its own
 * processor. State is written straight into the processor, a tick lets the component react, and
 * paints go to an off-screen image, either whole or clipped to the area a change would touch.
 * Quiet cases are timed apart from changing ones, so the cost of a change can be read as a
 * difference. Its timing helper passes the call index on, which the changing cases use to vary
 * their input.
 */
#include "BenchRegistry.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/IOMeter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
// Best time per call in ns over several runs of `calls` calls each.
template <typename Fn>
double nsPerCall (int calls, Fn&& fn, int runs = 5)
{
    // Far above any real time, so the first run always replaces it.
    double best = 1e30;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        // The index starts again from 0 in every run, so each run sees the same series of inputs.
        for (int i = 0; i < calls; ++i)
            fn (i);
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, ns / calls);
    }
    return best;
}

// Paints the component with its children into the image, clipped to the area.
void paintArea (juce::Component& c, juce::Image& image, juce::Rectangle<int> area)
{
    juce::Graphics g (image);
    // The clip is set before painting, so JUCE can skip children that lie outside the area; that
    // is what makes the partial paints cheaper.
    g.reduceClipRegion (area);
    c.paintEntireComponent (g, false);
}

// Holds the shared fonts as an open editor does.
struct FontUse
{
    // The count goes up here and the release in the destructor pairs with it, so an instance must
    // live as long as anything that draws with the fonts.
    FontUse() { ++kelvane::ui::fontUserCount; }
    ~FontUse() { kelvane::ui::releaseSharedFonts(); }
};

const BenchSection contextBarSection ("60 context bar", []
{
    // Declared first and therefore destroyed last, after the bar that uses the fonts.
    FontUse fonts;
    QuorvinaQAudioProcessor p;
    kelvane::ui::KelvaneLookAndFeel lookAndFeel;
    kelvane::ui::ContextBar bar (p);
    bar.setLookAndFeel (&lookAndFeel);
    bar.setBounds (0, 0, 1400, 64);
    bar.setHint (juce::String::fromUTF8 ("Drag to move \xc2\xb7 wheel: Q \xc2\xb7 right-click: menu"));
    juce::Image image (juce::Image::ARGB, 1400, 64, true);

    std::printf ("%-44s %12s\n", "context bar, 1400 x 64", "per call");
    std::printf ("%-44s %9.0f ns\n", "timer tick, nothing changed",
                 nsPerCall (200000, [&] (int) { bar.timerCallback(); }));
    // The latency flips between 0 and 4096 samples with the lowest bit of i, so ticks in a run
    // keep meeting a new value and can't take the unchanged path.
    std::printf ("%-44s %9.0f ns\n", "timer tick, latency text changed",
                 nsPerCall (20000, [&] (int i) { p.firLatencySamples = (i & 1) * 4096; bar.timerCallback(); }));
    // The last call had an odd index and left 4096 behind.
    p.firLatencySamples = 0;
    std::printf ("%-44s %9.1f us\n", "paint, whole bar with its controls",
                 nsPerCall (200, [&] (int) { paintArea (bar, image, bar.getLocalBounds()); }) / 1000.0);
    std::printf ("%-44s %9.1f us\n", "paint, hint area only (setHint)",
                 nsPerCall (500, [&] (int) { paintArea (bar, image, bar.getHintArea()); }) / 1000.0);
    // The area is widened by 4 pixels on every side.
    std::printf ("%-44s %9.1f us\n", "paint, latency area only",
                 nsPerCall (500, [&] (int) { paintArea (bar, image, bar.getLatencyArea().expanded (4)); }) / 1000.0);
    bar.setLookAndFeel (nullptr);
});

const BenchSection meterSection ("61 in/out meter", []
{
    FontUse fonts;
    QuorvinaQAudioProcessor p;
    kelvane::ui::IOMeter meter (p);
    meter.setBounds (0, 0, 100, 572);
    juce::Image image (juce::Image::ARGB, 100, 572, true);
    // Sets four different peaks, then ticks, so the meter sees them at once: 0.5 gives 0.5 and
    // 0.45 in, 0.4 and 0.35 out.
    auto feed = [&p, &meter] (float v)
    {
        p.inputPeak[0] = v;
        p.inputPeak[1] = v * 0.9f;
        p.outputPeak[0] = v * 0.8f;
        p.outputPeak[1] = v * 0.7f;
        meter.timerCallback();
    };

    std::printf ("%-44s %12s\n", "in/out meter, 100 x 572", "per call");
    for (int i = 0; i < 500; ++i)
        meter.timerCallback();   // settle to silence
    std::printf ("%-44s %9.0f ns\n", "timer tick, idle at silence",
                 nsPerCall (200000, [&] (int) { meter.timerCallback(); }));
    paintArea (meter, image, meter.getLocalBounds());   // builds the background once
    std::printf ("%-44s %9.1f us\n", "paint at silence (background cached)",
                 nsPerCall (500, [&] (int) { paintArea (meter, image, meter.getLocalBounds()); }) / 1000.0);

    // The input climbs from 0.3 to about 0.47 in seven steps and starts over, so the level differs
    // on every call.
    std::printf ("%-44s %9.0f ns\n", "timer tick, signal",
                 nsPerCall (200000, [&] (int i) { feed (0.3f + 0.2f * (float) (i % 7) / 7.0f); }));
    // Holding 0.5, about -6 dB, for 200 ticks brings the meter to a steady level before the paint
    // is timed.
    for (int i = 0; i < 200; ++i)
        feed (0.5f);
    std::printf ("%-44s %9.1f us\n", "paint, levels near -6 dB (background cached)",
                 nsPerCall (200, [&] (int) { paintArea (meter, image, meter.getLocalBounds()); }) / 1000.0);
    std::printf ("%-44s %9.1f us\n", "paint with a background rebuild (resize)",
                 nsPerCall (50, [&] (int i)
                 {
                     // The height alternates between 572 and 571, so from the second call on each
                     // paint follows a real size change. The image is 572 high and holds both.
                     meter.setSize (100, 572 - (i & 1));
                     paintArea (meter, image, meter.getLocalBounds());
                 }) / 1000.0);
});
} // namespace
