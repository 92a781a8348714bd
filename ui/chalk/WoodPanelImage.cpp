#include "ui/chalk/WoodPanelImage.h"

#include "ui/chalk/ChalkSurfaces.h"

#include <cmath>

namespace kelvane::ui
{

WoodPanelImage::WoodPanelImage (juce::uint32 s, juce::Colour f, juce::Colour gr) noexcept
    : seed (s), fill (f), grain (gr)
{
}

void WoodPanelImage::draw (juce::Graphics& g, int width, int height)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (width <= 0 || height <= 0 || ! std::isfinite (scale) || ! (scale > 0.0f))
        return;

    const int pw = juce::roundToInt ((float) width * scale);
    const int ph = juce::roundToInt ((float) height * scale);
    if (pw <= 0 || ph <= 0)
        return;

    if (image.getWidth() != pw || image.getHeight() != ph || imageScale != scale)
    {
        image = juce::Image (juce::Image::RGB, pw, ph, false);
        imageScale = scale;
        juce::Graphics wood (image);
        wood.addTransform (juce::AffineTransform::scale ((float) pw / (float) width, (float) ph / (float) height));
        drawWoodPanel (wood, { 0.0f, 0.0f, (float) width, (float) height }, seed, fill, grain);
    }

    // At the scale it was drawn for this is a plain copy of pixels; an image is drawn with the
    // current colour's opacity, which the panel must not take from whatever was drawn before.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) width / (float) pw, (float) height / (float) ph));
}

} // namespace kelvane::ui
