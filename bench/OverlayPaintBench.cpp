#include "BenchRegistry.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/editor/HelpOverlay.h"
#include "ui/editor/LessonOverlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
// Median time of one full paint of the component into a software image of its size at the
// given window scale, in milliseconds. `fresh`: the overlay's picture is drawn anew each time (on
// showing, a step or a resize); otherwise it is repainted from its buffer, as when something
// beneath it repaints.
double medianPaintMs (juce::Component& c, float scale, bool fresh)
{
    // Painted through a parent, as in the editor: only there does a buffered picture count.
    juce::Component parent;
    parent.setBounds (c.getLocalBounds());
    parent.addAndMakeVisible (c);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    std::vector<double> times;
    for (int run = 0; run < 25; ++run)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (fresh)
            c.repaint();
        const auto start = std::chrono::steady_clock::now();
        parent.paintEntireComponent (g, true);
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    parent.removeChildComponent (&c);
    std::nth_element (times.begin(), times.begin() + (long) times.size() / 2, times.end());
    return times[times.size() / 2];
}

const BenchSection overlayPaintSection ("65 overlays: full repaint", []
{
    ++kelvane::ui::fontUserCount;   // keep the typefaces for the whole section, as an open editor does
    kelvane::ui::HelpOverlay help;
    kelvane::ui::LessonOverlay lesson;
    for (auto* c : std::initializer_list<juce::Component*> { &help, &lesson })
    {
        c->setBounds (0, 0, 1400, 680);
        c->setVisible (true);
    }

    std::printf ("one full paint, 1400 x 680 design space, software renderer: ms (median of 25)\n");
    std::printf ("%-22s %9s %9s %9s %9s\n", "overlay", "new 1.0x", "new 1.6x", "buf 1.0x", "buf 1.6x");
    const auto row = [] (const std::string& name, juce::Component& c)
    {
        std::printf ("%-22s %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), medianPaintMs (c, 1.0f, true),
                     medianPaintMs (c, 1.6f, true), medianPaintMs (c, 1.0f, false), medianPaintMs (c, 1.6f, false));
    };
    row ("cheat sheet", help);
    for (int k = 0; k < (int) lesson.steps.size(); ++k)
    {
        lesson.currentStep = k;
        lesson.repaint();
        row ("lesson step " + std::to_string (k + 1), lesson);
    }
    kelvane::ui::releaseSharedFonts();
});
} // namespace
