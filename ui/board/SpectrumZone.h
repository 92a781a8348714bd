#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the analyzer's lines lie on the board: per strip of columns, the rows its lines may
// touch and the post spectrum's edge may cross. Above a strip's rows the board shows what holds
// still, below them the same with the post spectrum's fill; only the rows between are drawn anew
// when the spectrum moves. Board units throughout.
namespace kelvane::ui::SpectrumZone
{
// One strip: rows from top (inclusive) to bottom (exclusive); empty when bottom <= top.
struct Strip
{
    int top = 0;
    int bottom = 0;

    bool isEmpty() const noexcept { return bottom <= top; }
    bool operator== (const Strip& other) const noexcept { return top == other.top && bottom == other.bottom; }
};

inline constexpr int stripWidth = 32;

// How far a line through column values reaches beyond the values it joins: half the widest pen
// (the post outline's 1.2), the anti-aliased edge, the chalk's wobble along its segments and the
// outline's vertex every third column, with room to spare.
inline constexpr float lineReach = 4.0f;

// ceil (width / stripWidth) empty strips; none for a width below 1.
std::vector<Strip> emptyStrips (int width);

// The columns strip k covers on a board `width` wide.
juce::Range<int> stripColumns (int strip, int width) noexcept;

// Adds the rows a line through (x, ys[x]) for each column x reaches to every strip: the range
// of ys over the strip's columns and four columns on either side, widened by `reach`. Values
// that are not finite add nothing.
void addLine (std::vector<Strip>& strips, const std::vector<float>& ys, float reach);

// Adds the rows of an area to the strips whose columns it overlaps.
void addArea (std::vector<Strip>& strips, juce::Rectangle<float> area);

// What changes on screen when the strips go from `before` to `after` (both of one size): per
// strip the rows from the highest top to the lowest bottom of the two (between two lines the
// fill changes too), within the board, with neighbouring strips joined where that adds little
// area, so a repaint asks for a handful of rectangles.
juce::RectangleList<int> changedArea (const std::vector<Strip>& before, const std::vector<Strip>& after, int width,
                                      int height);
} // namespace kelvane::ui::SpectrumZone
