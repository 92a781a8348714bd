// The strips of rows the analyzer's lines reach, and the area a change of them repaints.

#include "ui/board/SpectrumZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace sz = kelvane::ui::SpectrumZone;

TEST (SpectrumZone, StripsHoldTheRowsOfTheirColumnsAndTheirNeighboursWidenedByTheReach)
{
    // A line at row 100 everywhere but two spikes: up to 40 at column 35 (strip 1, near strip 0)
    // and down to 300 at column 140 (strip 4).
    std::vector<float> ys (200, 100.0f);
    ys[35] = 40.0f;
    ys[140] = 300.0f;
    ys[70] = std::numeric_limits<float>::quiet_NaN();
    auto strips = sz::emptyStrips (200);
    ASSERT_EQ (strips.size(), 7u);   // 200 columns of 32: the last strip holds 8
    sz::addLine (strips, ys, 4.0f);

    struct Row { int strip; int top, bottom; };
    const Row rows[] = {
        { 0, 36, 105 },    // column 35 is within four columns of strip 0's last
        { 1, 36, 105 },
        { 2, 96, 105 },    // the NaN adds nothing
        { 3, 96, 105 },
        { 4, 96, 305 },
        { 5, 96, 105 },
        { 6, 96, 105 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.strip);
        EXPECT_EQ (strips[(size_t) r.strip].top, r.top);
        EXPECT_EQ (strips[(size_t) r.strip].bottom, r.bottom);
    }

    sz::addArea (strips, { 60.0f, 400.0f, 10.0f, 20.0f });   // within strip 1 and strip 2
    EXPECT_EQ (strips[1].bottom, 420);
    EXPECT_EQ (strips[2].bottom, 420);
    EXPECT_EQ (strips[3].bottom, 105);
}

TEST (SpectrumZone, AChangeRepaintsBothLinesAndEverythingBetweenThemAndLittleElse)
{
    const int width = 320, height = 500;
    auto before = sz::emptyStrips (width), after = sz::emptyStrips (width);
    for (size_t k = 0; k < before.size(); ++k)
    {
        before[k] = { 100 + 7 * (int) k, 130 + 7 * (int) k };
        after[k] = { 150 - 3 * (int) k, 180 - 3 * (int) k };
    }
    after[4] = {};                   // nothing drawn in strip 4 any more
    after[9] = { 480, 560 };         // reaching past the bottom edge
    const auto area = sz::changedArea (before, after, width, height);

    int total = 0;
    for (const auto& r : area)
    {
        total += r.getWidth() * r.getHeight();
        EXPECT_TRUE (juce::Rectangle<int> (width, height).contains (r));
    }
    for (size_t k = 0; k < before.size(); ++k)
    {
        SCOPED_TRACE ((int) k);
        const auto columns = sz::stripColumns ((int) k, width);
        const int top = after[k].isEmpty() ? before[k].top : juce::jmin (before[k].top, after[k].top);
        const int bottom = juce::jmin (height, after[k].isEmpty() ? before[k].bottom : juce::jmax (before[k].bottom, after[k].bottom));
        for (int x = columns.getStart(); x < columns.getEnd(); x += 5)
            for (int y = top; y < bottom; y += 3)
                ASSERT_TRUE (area.containsPoint ({ x, y })) << x << ", " << y;
    }
    // Joined strips cost at most a quarter more than the hulls they join, and only a few remain.
    int hulls = 0;
    for (size_t k = 0; k < before.size(); ++k)
    {
        const int top = after[k].isEmpty() ? before[k].top : juce::jmin (before[k].top, after[k].top);
        const int bottom = juce::jmin (height, after[k].isEmpty() ? before[k].bottom : juce::jmax (before[k].bottom, after[k].bottom));
        hulls += sz::stripColumns ((int) k, width).getLength() * (bottom - top);
    }
    EXPECT_LE (total, hulls * 5 / 4 + (int) before.size() * sz::stripWidth * sz::stripWidth);
    EXPECT_LE (area.getNumRectangles(), 5);

    EXPECT_TRUE (sz::changedArea (sz::emptyStrips (width), sz::emptyStrips (width), width, height).isEmpty());
}
} // namespace
