#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelvane::ui
{
// A graphics context that draws nothing. It keeps what a drawing would cover (every operation's
// bounds, widened for anti-aliasing and rounded out to cells of a few units; a large path, such
// as a curve across the board, as just the cells its outline crosses) and a key of everything it
// would draw (operations, shapes, fills, fonts, glyphs and transforms), so a caller can tell
// whether a drawing changed and which area it covered, from the drawing code itself: no second
// copy of its geometry to drift apart from it.
//
//     CoverageRecorder recorder (getLocalBounds());
//     { juce::Graphics g (recorder); drawSomething (g); }
//     recorder.look(), recorder.area()
class CoverageRecorder : public juce::LowLevelGraphicsContext
{
public:
    // What a recording keeps: the key alone costs a hash of each operation; the area costs as
    // much again for a small shape and an edge table for a large path, so a caller that only
    // wants to know whether a drawing changed asks for the key alone.
    enum class Keeps
    {
        lookAndArea,
        lookOnly
    };

    // Drawing beyond `limits` (the component's own bounds, in its units) covers nothing.
    explicit CoverageRecorder (juce::Rectangle<int> limits, Keeps keeps = Keeps::lookAndArea);

    // Everything drawn so far, as a key: equal keys, equal pictures.
    juce::uint64 look() const noexcept { return key; }
    // Where it was drawn: whole cells, merged into at most maxRectangles, within the limits
    // (empty when only the look was kept).
    juce::RectangleList<int> area() const;
    // True when nothing visible was drawn (always, when only the look was kept).
    bool isEmpty() const noexcept { return ! anyCovered; }

    // The size of a cell, in units, and the most rectangles an area is made of.
    static constexpr int cellSize = 8;
    static constexpr int maxRectangles = 3;

    //==============================================================================
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override;
    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;
    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override;
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<float> clip;   // in the recorder's own units
        juce::FillType fill;
        float opacity = 1.0f;
        juce::Font font;
    };

    // True when the current fill puts anything on screen; adds the fill to the key.
    bool fillShows();
    void addWord (juce::uint64 word) noexcept;
    void addFloat (float value) noexcept;
    void addTransformToKey (const juce::AffineTransform& t) noexcept;
    // True when drawing over an area (in the recorder's units) can put a pixel within the clip
    // and the limits; a drawing that cannot counts for nothing, not even in the key.
    bool reaches (juce::Rectangle<float> area) const;
    // Marks the cells an area in the recorder's units touches (widened for anti-aliasing).
    void cover (juce::Rectangle<float> area);
    // A large path: the cells its shape reaches, found on a grid of cells.
    void coverPath (const juce::Path& path, const juce::AffineTransform& toUnits);
    // The cells of a row, made at the first cover; marks the drawing as covering something.
    juce::uint8* cellRow (int row);

    juce::Rectangle<int> limits;
    bool keepsArea = true;
    int columns = 0, rows = 0;
    std::vector<juce::uint8> cells;
    bool anyCovered = false;
    juce::uint64 key = 14695981039346656037ull;
    State state;
    std::vector<State> saved;
};
} // namespace kelvane::ui
