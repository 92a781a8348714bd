#include "CallTiming.h"
#include "BenchRegistry.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/editor/SavePresetPrompt.h"
#include "ui/editor/TimetableBrowser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
// Paints a component's own paint into an image of its size, clipped to an area.
double paintMicroseconds (juce::Component& c, juce::Rectangle<int> clip, int repeats)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    return microsecondsPerCall (repeats, [&]
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        c.paint (g);
    });
}

// What opening the timetable and moving over it cost: the layout runs on open and resize, a
// hover change repaints the two cells concerned, the whole sheet only on open.
const BenchSection timetableSection ("60 timetable and save prompt", []
{
    QuorvinaQAudioProcessor processor;
    kelvane::ui::TimetableBrowser browser (processor);
    browser.setBounds (0, 0, 1400, 680);
    for (int i = 0; i < 11; ++i)
        browser.userPresetNames.add ("User preset " + juce::String (i + 1));
    browser.layoutCells();
    processor.currentPresetIndex = 3;

    const auto cell = [&] (int i) { return browser.getCells()[(size_t) i].area.getSmallestIntegerContainer(); };

    std::printf ("1400 x 680, 19 factory and 11 user presets: us per call\n");
    std::printf ("%-40s %10.1f\n", "layoutCells", microsecondsPerCall (2000, [&] { browser.layoutCells(); }));
    std::printf ("%-40s %10.1f\n", "paint, whole timetable", paintMicroseconds (browser, browser.getLocalBounds(), 20));
    browser.hoveredCell = 7;
    std::printf ("%-40s %10.1f\n", "paint, one period cell (hover)", paintMicroseconds (browser, cell (7), 200));
    browser.hoveredCell = 22;
    std::printf ("%-40s %10.1f\n", "paint, one after-school cell (hover)", paintMicroseconds (browser, cell (22), 200));
    std::printf ("%-40s %10.1f\n", "paint, current period cell (ring)", paintMicroseconds (browser, cell (3), 200));

    kelvane::ui::SavePresetPrompt prompt;
    prompt.setBounds (0, 0, 1400, 680);
    std::printf ("%-40s %10.1f\n", "save prompt paint, whole", paintMicroseconds (prompt, prompt.getLocalBounds(), 50));
});
} // namespace
