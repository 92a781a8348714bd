#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{

// A wooden bar (drawWoodPanel) kept as an image at the device pixel scale it is shown at: the
// grain strokes and the shade cost milliseconds, while a bar repaints small parts of itself
// often (a hint, a read-out). Drawn anew only when the bar's size or the scale changes.
class WoodPanelImage
{
public:
    WoodPanelImage (juce::uint32 seed, juce::Colour fill, juce::Colour grain) noexcept;

    // Fills (0, 0, width, height) of the context with the panel, as drawWoodPanel over that area.
    void draw (juce::Graphics& g, int width, int height);

    // The panel as last drawn, at `getScale()` device pixels per unit (null before the first draw).
    const juce::Image& getImage() const noexcept { return image; }
    float getScale() const noexcept { return imageScale; }

private:
    juce::uint32 seed;
    juce::Colour fill, grain;
    juce::Image image;
    float imageScale = 0.0f;
};

} // namespace kelvane::ui
