#pragma once

// Helpers shared by the chalk kit's tests: a renderer that records every fill it is asked to
// make (so tests can count pieces and read their colours exactly) and image comparison.

#include "TestOutput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelvane::test
{
// The colour the chalk tests draw with.
inline const juce::Colour chalk { 0xfff0ede0u };

// One fill made through the renderer: a path, a rectangle or a glyph, the area it covers
// (before the graphics state's own transform) and the fill it was made with.
struct RecordedFill
{
    enum class Kind { path, rect, glyph };
    Kind kind;
    juce::Rectangle<float> bounds;
    juce::FillType fill;

    bool isColour() const { return fill.isColour(); }
    juce::Colour colour() const { return fill.colour; }
    bool hasRgbOf (juce::Colour c) const
    {
        return isColour() && (colour().getARGB() & 0xffffffu) == (c.getARGB() & 0xffffffu);
    }
};

// A software renderer that draws as usual and also keeps a list of the fills.
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingRenderer (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        fills.push_back ({ RecordedFill::Kind::path, path.getBoundsTransformed (t), stack->fillType });
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        fills.push_back ({ RecordedFill::Kind::rect, r, stack->fillType });
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        fills.push_back ({ RecordedFill::Kind::rect, r.toFloat(), stack->fillType });
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        fills.push_back ({ RecordedFill::Kind::glyph, {}, stack->fillType });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<RecordedFill> fills;
};

// The fills a drawing makes, recorded while it draws into a transparent image of the given size.
template <typename DrawFn>
std::vector<RecordedFill> recordFills (DrawFn&& draw, int width = 200, int height = 200)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    RecordingRenderer renderer (image);
    {
        juce::Graphics g (renderer);
        draw (g);
    }
    return renderer.fills;
}

// A drawing rendered into a transparent ARGB image.
template <typename DrawFn>
juce::Image renderImage (DrawFn&& draw, int width = 200, int height = 200)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// True when the two images have the same size and the same pixels.
inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

inline int countNonTransparentPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
    return n;
}

} // namespace kelvane::test
