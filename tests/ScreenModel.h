#pragma once

// A model of what a window shows of a component tree: a kept picture that is painted again only
// inside the areas the components asked to repaint, as the window system does, and a comparison
// with a fresh whole paint of the same state. A partial repaint that leaves anything behind (a
// read-out that moved, a shadow of a panel that went away) shows as pixels that differ.

#include "PictureDifference.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::test
{
// The kept picture of a top-level component (one without a window). Every repaint the component
// or its children ask for reaches the top-level component's cached image, which this model puts
// in place to record the area instead of painting; paintAsked then paints the component into
// the kept picture with the clip reduced to those areas, as a window peer does.
class ScreenModel
{
public:
    explicit ScreenModel (juce::Component& top) : component (top)
    {
        auto recorder = std::make_unique<Recorder> (*this);
        component.setCachedComponentImage (recorder.release());
        screen = wholePaint();
    }

    ~ScreenModel() { component.setCachedComponentImage (nullptr); }

    // Paints what was asked since the last call into the kept picture.
    void paintAsked()
    {
        if (asked.isEmpty())
            return;
        const auto areas = asked;
        asked.clear();
        juce::Graphics g (screen);
        if (! g.reduceClipRegion (areas))
            return;
        // What the window shows under a component that leaves pixels unpainted is not defined:
        // black shows such a fault as a difference.
        g.fillAll (juce::Colours::black);
        component.paintEntireComponent (g, true);
        paintedArea += areas.getBounds().getWidth() * (juce::int64) areas.getBounds().getHeight();
    }

    // The component painted whole, as a window shows it after it repainted everything.
    juce::Image wholePaint() const
    {
        juce::Image image (juce::Image::RGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    // The kept picture against a fresh whole paint, within an area of the component: the pixels
    // that differ by more than `tolerance` levels in some channel.
    PictureDifference compareWithWholePaint (juce::Rectangle<int> area, int tolerance, juce::Image* whole = nullptr) const
    {
        auto fresh = wholePaint();
        const auto d = differenceBeyond (screen, fresh, area, tolerance);
        if (whole != nullptr)
            *whole = fresh;
        return d;
    }

    const juce::Image& keptPicture() const noexcept { return screen; }
    const juce::RectangleList<int>& askedAreas() const noexcept { return asked; }
    // The area of the bounds of every paint so far, in pixels: what the repaints cost.
    juce::int64 paintedPixels() const noexcept { return paintedArea; }

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (ScreenModel& m) : model (m) {}
        // Never asked to paint: the component is top-level, and the model paints it directly.
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            model.asked.add (model.component.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            model.asked.add (area.getIntersection (model.component.getLocalBounds()));
            return false;
        }
        void releaseResources() override {}

        ScreenModel& model;
    };

    juce::Component& component;
    juce::Image screen;
    juce::RectangleList<int> asked;
    juce::int64 paintedArea = 0;
};
} // namespace kelvane::test
