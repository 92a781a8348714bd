/*
 * Measures what the top bar costs per timer tick and per paint. The bar's own timer is stopped and
 * its clock replaced by a variable, so ticks are driven by hand and do not wait for real time.
 * During the tick rows a RepaintCounter, installed as the bar's cached image, adds up the repaint
 * requests. It is removed before the paint rows, which draw into an off-screen image under a clip.
 */
#include "BenchRegistry.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkSurfaces.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/chalk/Palette.h"
#include "ui/editor/TopBar.h"

#include "tests/TopBarTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
// Counts what the bar asks to repaint (its own and its children's areas, in its coordinates).
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // A repaint of the whole component brings no rectangle, so area must hold the bar's bounds
    // beforehand; at 1400 x 44 each such request adds 61600 pixels. Returning true lets JUCE carry
    // the repaint on to the parent.
    bool invalidateAll() override
    {
        ++repaints;
        pixels += (long) area.getWidth() * area.getHeight();
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        ++repaints;
        pixels += (long) r.getWidth() * r.getHeight();
        return true;
    }
    void releaseResources() override {}

    juce::Rectangle<int> area;
    long repaints = 0, pixels = 0;
};

// Best of five runs of n calls: microseconds per call.
double microsecondsPerCall (int n, const std::function<void (int)>& call)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        // The index starts again at 0 in each of the five runs, so a callback that depends on it
        // repeats the same pattern.
        for (int i = 0; i < n; ++i)
            call (i);
        const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, us / n);
    }
    return best;
}

const BenchSection topBarSection ("60 top bar", []
{
    QuorvinaQAudioProcessor processor;
    kelvane::ui::KelvaneLookAndFeel lookAndFeel;
    kelvane::ui::TopBar bar (processor);
    bar.stopTimer();
    bar.setLookAndFeel (&lookAndFeel);
    bar.setBounds (0, 0, 1400, 44);
    bar.setVisible (true);
    const kelvane::ui::TopBarTestAccess access (bar);
    juce::uint32 now = 100000;
    access.useClock ([&now] { return now; });
    processor.loadFactoryPreset (1);
    processor.correlation = 0.87f;
    // This tick lets the bar take up the preset and the correlation before the counter is
    // installed, so its repaints are not counted.
    bar.timerCallback();

    auto* counter = new RepaintCounter();
    counter->area = bar.getLocalBounds();
    bar.setCachedComponentImage (counter);   // the bar owns it

    struct Row { const char* name; std::function<void (int)> tick; };
    const Row rows[] = {
        { "idle", [&] (int) { now += 33; bar.timerCallback(); } },
        { "correlation text changes", [&] (int i) {
              now += 33;
              processor.correlation = (i % 2 == 0) ? 0.5f : -0.5f;
              bar.timerCallback(); } },
        { "switch moving (A<->B each 11)", [&] (int i) {
              now += 33;
              // In 2000 ticks this flips the slot 182 times (i = 0, 11, ... 1991), an even number,
              // so each run starts from the same slot.
              if (i % 11 == 0)
                  processor.activeABSlot = 1 - processor.activeABSlot;
              bar.timerCallback(); } },
    };

    std::printf ("timer tick of the 1400 x 44 bar: us per tick, repaints and repainted pixels per tick\n");
    std::printf ("%-32s %9s %9s %9s\n", "ticks", "us/tick", "repaints", "pixels");
    const int ticks = 2000;
    for (const auto& row : rows)
    {
        processor.activeABSlot = 0;
        for (int i = 0; i < 20; ++i)
            bar.timerCallback();
        // Zeroed after the ticks above, so the repaints they ask for stay out of this row's
        // figures.
        counter->repaints = counter->pixels = 0;
        const auto us = microsecondsPerCall (ticks, row.tick);
        // The counters add up over all five runs, 10000 ticks, while the time comes from the
        // fastest run alone.
        const auto calls = 5.0 * ticks;
        std::printf ("%-32s %9.2f %9.3f %9.0f\n", row.name, us, (double) counter->repaints / calls,
                     (double) counter->pixels / calls);
    }

    // This deletes the counter, so the pointer must not be used from here on.
    bar.setCachedComponentImage (nullptr);
    processor.activeABSlot = 0;
    for (int i = 0; i < 20; ++i)
        bar.timerCallback();

    std::printf ("\npaint at scale 1: us per paint\n");
    std::printf ("%-32s %9s\n", "area", "us/paint");
    juce::Image image (juce::Image::ARGB, 1400, 44, true);
    struct PaintRow { const char* name; juce::Rectangle<int> clip; };
    const PaintRow paints[] = {
        { "whole bar with children", bar.getLocalBounds() },
        { "correlation read-out area", access.correlationArea (access.correlationText()).getIntersection (bar.getLocalBounds()) },
        { "A/B switch area", access.abSwitch().getBounds() },
    };
    for (const auto& row : paints)
    {
        const auto us = microsecondsPerCall (200, [&] (int)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (row.clip);
            bar.paintEntireComponent (g, true);
        });
        std::printf ("%-32s %9.1f\n", row.name, us);
    }
    // The background drawn by itself, to show how much of the whole-bar figure it accounts for.
    const auto woodUs = microsecondsPerCall (200, [&] (int)
    {
        juce::Graphics g (image);
        kelvane::ui::drawWoodPanel (g, { 0.0f, 0.0f, 1400.0f, 44.0f }, 461730u, juce::Colour (0xff5a3c22u),
                                    kelvane::ui::Palette::wood);
    });
    std::printf ("%-32s %9.1f\n", "wood panel alone (1400 x 44)", woodUs);
    // The bar only refers to the look-and-feel and does not own it, so it is detached while both
    // still exist.
    bar.setLookAndFeel (nullptr);
});
} // namespace
