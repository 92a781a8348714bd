/*
 * Tracks which rows of the board need repainting, as one row range per strip of columns. A set
 * begins with emptyStrips, and addLine and addArea only ever widen it, so a new position of the
 * lines needs a fresh set. changedArea then combines the old and new sets into a few rectangles.
 */
#include "ui/board/SpectrumZone.h"

#include <cmath>

namespace kelvane::ui::SpectrumZone
{
std::vector<Strip> emptyStrips (int width)
{
    return std::vector<Strip> ((size_t) (width > 0 ? (width + stripWidth - 1) / stripWidth : 0));
}

juce::Range<int> stripColumns (int strip, int width) noexcept
{
    // Both ends are clamped, so at width 100 strip 3 covers 96 to 99 and a later strip is empty
    // rather than negative.
    return { juce::jmin (strip * stripWidth, width), juce::jmin ((strip + 1) * stripWidth, width) };
}

namespace
{
// Empty ranges are skipped, since merging one such as 0, 0 would pull the top up to row 0.
void include (Strip& strip, int top, int bottom) noexcept
{
    if (bottom <= top)
        return;
    if (strip.isEmpty())
        strip = { top, bottom };
    else
        strip = { juce::jmin (strip.top, top), juce::jmax (strip.bottom, bottom) };
}

// Far outside any board, yet safe to turn into an int.
bool usable (float v) noexcept { return std::isfinite (v) && std::abs (v) < 1.0e6f; }
} // namespace

void addLine (std::vector<Strip>& strips, const std::vector<float>& ys, float reach)
{
    const int n = (int) ys.size();
    for (size_t k = 0; k < strips.size(); ++k)
    {
        const auto columns = stripColumns ((int) k, n);
        float low = 0.0f, high = 0.0f;
        bool any = false;
        for (int x = juce::jmax (0, columns.getStart() - 4); x < juce::jmin (n, columns.getEnd() + 4); ++x)
        {
            const float y = ys[(size_t) x];
            if (! usable (y))
                continue;
            low = any ? juce::jmin (low, y) : y;
            high = any ? juce::jmax (high, y) : y;
            any = true;
        }
        // Values from 50.2 to 60.7 with a reach of 4 give rows 46 up to, but not including, 66.
        if (any)
            include (strips[k], (int) std::floor (low - reach), (int) std::ceil (high + reach) + 1);
    }
}

void addArea (std::vector<Strip>& strips, juce::Rectangle<float> area)
{
    if (! (usable (area.getX()) && usable (area.getY()) && usable (area.getRight()) && usable (area.getBottom())))
        return;
    const auto a = area.getSmallestIntegerContainer();
    for (size_t k = 0; k < strips.size(); ++k)
    {
        const int left = (int) k * stripWidth;
        if (a.getRight() > left && a.getX() < left + stripWidth)
            include (strips[k], a.getY(), a.getBottom());
    }
}

juce::RectangleList<int> changedArea (const std::vector<Strip>& before, const std::vector<Strip>& after, int width,
                                      int height)
{
    juce::RectangleList<int> area;
    const juce::Rectangle<int> board (0, 0, width, height);
    juce::Rectangle<int> run;
    int runArea = 0;
    auto flush = [&]
    {
        if (! run.isEmpty())
            area.addWithoutMerging (run);
        run = {};
        runArea = 0;
    };

    for (size_t k = 0; k < before.size() && k < after.size(); ++k)
    {
        // A strip with equal rows before and after still counts, because the line may have moved
        // within them.
        Strip hull = before[k];
        include (hull, after[k].top, after[k].bottom);
        const auto columns = stripColumns ((int) k, width);
        const auto r = juce::Rectangle<int> (columns.getStart(), hull.top, columns.getLength(), hull.bottom - hull.top)
                           .getIntersection (board);
        if (hull.isEmpty() || r.isEmpty())
        {
            // An empty strip ends the run, so no rectangle spans a gap.
            flush();
            continue;
        }
        // Two full strips with rows 100 to 140 and 110 to 150 join: 64 * 50 = 3200 is within 2560
        // * 5 / 4 + 1024 = 4224. With rows 300 to 340 the second would need 15360 and starts a new
        // run.
        const auto joined = run.isEmpty() ? r : run.getUnion (r);
        const int rArea = r.getWidth() * r.getHeight();
        // A joined rectangle may hold a quarter more than its parts (and a strip's worth of
        // slack): few rectangles to copy to the screen, little board painted twice.
        if (run.isEmpty() || joined.getWidth() * joined.getHeight() <= (runArea + rArea) * 5 / 4 + stripWidth * stripWidth)
        {
            run = joined;
            // Adds the part's own area, not the joined one, so slack from earlier joins does not
            // raise the limit.
            runArea += rArea;
        }
        else
        {
            flush();
            run = r;
            runArea = rArea;
        }
    }
    // The last run is still open when the loop ends.
    flush();
    return area;
}
} // namespace kelvane::ui::SpectrumZone
