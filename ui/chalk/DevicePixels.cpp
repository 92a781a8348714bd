/*
 * Ties a component's drawing to the device pixels it lands on, so a cached picture can be copied
 * instead of resampled. DeviceGrid::of reads the scale and part-pixel origin; preparePicture sizes
 * and clears a picture from them, and extendOverPartPixels then patches its edges once it has been
 * painted. ScopedDevicePixels puts a context into that picture's pixel units, while
 * copyPicturePixels moves pixels between two images. Use an equal grid for these steps, since
 * picture size and edge positions both follow from scale and fraction.
 */
#include "ui/chalk/DevicePixels.h"

#include <cmath>
#include <cstring>

namespace kelvane::ui
{
DeviceGrid DeviceGrid::of (const juce::Component& component, juce::Graphics& g)
{
    DeviceGrid grid;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (std::isfinite (scale) && scale > 0.0f)
        grid.scale = scale;

    if (auto* peer = component.getPeer())
    {
        const auto& window = peer->getComponent();
        const auto platform = (float) peer->getPlatformScaleFactor();
        // The platform factor turns window units into physical pixels: an origin 5 units in at a
        // factor of 1.5 lands at 7.5, giving a fraction of 0.5. With no peer the fraction stays 0.
        const auto origin = window.getLocalPoint (&component, juce::Point<float>()) * platform;
        const auto unit = window.getLocalPoint (&component, juce::Point<float> (1.0f, 0.0f)) * platform - origin;
        // The window's geometry explains the context only when it gives the context's scale.
        if (! window.isTransformed() && std::abs (unit.getDistanceFromOrigin() - grid.scale) < 1.0e-3f
            && std::isfinite (origin.x) && std::isfinite (origin.y))
            grid.fraction = { origin.x - std::floor (origin.x), origin.y - std::floor (origin.y) };
    }
    return grid;
}

juce::AffineTransform DeviceGrid::toPixels() const noexcept
{
    // The fraction is already in pixels, so it is added after scaling: at scale 1.5 and fraction
    // 0.5, x = 3 becomes 5.
    return juce::AffineTransform::scale (scale).translated (fraction.x, fraction.y);
}

juce::Rectangle<int> DeviceGrid::pixelsOf (juce::Rectangle<float> area) const noexcept
{
    return area.transformedBy (toPixels()).getSmallestIntegerContainer();
}

int DeviceGrid::column (float x) const noexcept
{
    // A plain cast would round towards zero and put -0.25 in column 0; floor puts it in column -1.
    return (int) std::floor (x * scale + fraction.x);
}

int DeviceGrid::row (float y) const noexcept
{
    return (int) std::floor (y * scale + fraction.y);
}

juce::Rectangle<int> DeviceGrid::pixelsOfSize (int width, int height) const noexcept
{
    // Width 4 at scale 1.5 and fraction 0.5 ends at 6.5, so it needs 7 pixels. The minimum of 1
    // keeps the image valid for an empty component.
    return { 0, 0, juce::jmax (1, (int) std::ceil ((float) width * scale + fraction.x)),
             juce::jmax (1, (int) std::ceil ((float) height * scale + fraction.y)) };
}

ScopedDevicePixels::ScopedDevicePixels (juce::Graphics& g, const DeviceGrid& grid) : saved (g)
{
    // On a grid of scale 1 at a whole pixel this adds nothing, and the context stays the plain
    // translated one whose copies and clips are exact; elsewhere the product of the context's
    // transform and this one is a translation within rounding, which the renderer copies at
    // whole pixels once told not to filter.
    g.addTransform (grid.toPixels().inverted());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
}

void preparePicture (juce::Image& picture, const DeviceGrid& grid, int width, int height, juce::Image::PixelFormat format)
{
    const auto size = grid.pixelsOfSize (width, height);
    if (picture.isValid() && picture.getFormat() == format && picture.getBounds() == size)
        picture.clear (size);
    else
        picture = juce::Image (format, size.getWidth(), size.getHeight(), true);
}

void extendOverPartPixels (juce::Image& picture, const DeviceGrid& grid, int width, int height)
{
    const int w = picture.getWidth(), h = picture.getHeight();
    // An edge is filled from its neighbour, so two pixels are needed in each direction.
    if (w < 2 || h < 2)
        return;
    // Where the component's far edges fall, in the picture's pixels.
    const float right = (float) width * grid.scale + grid.fraction.x;
    const float bottom = (float) height * grid.scale + grid.fraction.y;
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
    auto copyRow = [&data, w] (int to, int from) { std::memcpy (data.getLinePointer (to), data.getLinePointer (from), (size_t) (w * data.pixelStride)); };
    auto copyColumn = [&data, h] (int to, int from)
    {
        for (int y = 0; y < h; ++y)
            std::memcpy (data.getPixelPointer (to, y), data.getPixelPointer (from, y), (size_t) data.pixelStride);
    };
    // A fraction above 0 means the component starts inside column 0 and covers it only in part.
    if (grid.fraction.x > 0.0f)
        copyColumn (0, 1);
    // With the far edge at 6.5 in a picture 7 wide, column 6 is part covered and takes column 5.
    if (right < (float) w && right > (float) (w - 1))
        copyColumn (w - 1, w - 2);
    // Rows come after columns so that corners are filled too: pixel (0, 0) takes (0, 1), which
    // already holds (1, 1).
    if (grid.fraction.y > 0.0f)
        copyRow (0, 1);
    if (bottom < (float) h && bottom > (float) (h - 1))
        copyRow (h - 1, h - 2);
}

void copyPicturePixels (juce::Image& target, const juce::Image& picture, juce::Rectangle<int> area, juce::Point<int> origin)
{
    // Clipping to both images keeps the raw row copies below inside their memory.
    area = area.getIntersection (target.getBounds()).getIntersection (picture.getBounds() + origin);
    if (area.isEmpty())
        return;
    if (target.getFormat() != picture.getFormat())
    {
        juce::Graphics g (target);
        g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), area.getX() - origin.x,
                     area.getY() - origin.y, area.getWidth(), area.getHeight());
        return;
    }
    const juce::Image::BitmapData dest (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                        juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (picture, area.getX() - origin.x, area.getY() - origin.y, area.getWidth(),
                                       area.getHeight());
    // The formats match here, so one pixel stride serves both images; rows are copied singly
    // because line strides may differ.
    const auto bytes = (size_t) (area.getWidth() * dest.pixelStride);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (dest.getLinePointer (y), src.getLinePointer (y), bytes);
}
} // namespace kelvane::ui
