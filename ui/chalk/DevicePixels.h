#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// Where a component's drawing lands in device pixels: how many pixels one unit is, and where the
// component's origin lies between two pixels. A picture made on the grid of the context it is
// drawn into is copied pixel for pixel, so a cached drawing is as crisp as a direct one at every
// window and display scale, and lands on the very pixels the direct one would.
struct DeviceGrid
{
    float scale = 1.0f;
    juce::Point<float> fraction;   // from 0 up to (not including) 1 in each direction

    // The grid a context paints the component on: the context's pixel scale, and the fraction
    // of the component's origin in its window when the context is the window's (0 otherwise:
    // a snapshot starts on a whole pixel).
    static DeviceGrid of (const juce::Component& component, juce::Graphics& g);

    // From component units to the pixels of a picture made on this grid.
    juce::AffineTransform toPixels() const noexcept;
    // The pixels an area of the component touches.
    juce::Rectangle<int> pixelsOf (juce::Rectangle<float> area) const noexcept;
    // The pixel column or row a component x or y lies in.
    int column (float x) const noexcept;
    int row (float y) const noexcept;
    // Every pixel a component of this size touches, from pixel (0, 0).
    juce::Rectangle<int> pixelsOfSize (int width, int height) const noexcept;

    bool operator== (const DeviceGrid& other) const noexcept
    {
        return scale == other.scale && fraction == other.fraction;
    }
    bool operator!= (const DeviceGrid& other) const noexcept { return ! operator== (other); }
};

// While it lives, the context's units are the pixels of pictures made on the grid (its clip and
// its place in the window stay), and an image drawn at a whole position is copied, not filtered.
class ScopedDevicePixels
{
public:
    ScopedDevicePixels (juce::Graphics& g, const DeviceGrid& grid);

private:
    juce::Graphics::ScopedSaveState saved;
};

// Makes `picture` a cleared image of the format covering a component of the size on the grid,
// keeping the one it holds when that already fits. True when it was made anew or cleared.
void preparePicture (juce::Image& picture, const DeviceGrid& grid, int width, int height, juce::Image::PixelFormat format);

// An opaque component's window paints every pixel it touches with the component alone, those its
// edges cover only in part included. In an opaque picture made on the grid, this copies into each
// such edge row and column of the picture the row or column beside it, so the component's look
// reaches out over those pixels instead of a blend with the picture's black.
void extendOverPartPixels (juce::Image& picture, const DeviceGrid& grid, int width, int height);

// Copies the pixels of an area of `target` from a picture whose top-left pixel lies at
// `origin`, as a copy through a Graphics at full opacity does; between pictures of one format
// row by row, for none of its clip work.
void copyPicturePixels (juce::Image& target, const juce::Image& picture, juce::Rectangle<int> area,
                        juce::Point<int> origin = {});
} // namespace kelvane::ui
