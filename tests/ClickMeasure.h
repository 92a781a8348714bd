#pragma once

// The click measure of switches made while a sine plays, as `khost clicks` takes it: the largest
// second difference |x[n] - 2 x[n-1] + x[n-2]| of the output from the first switch on, over that
// of the steady output. A click or a jump shows far above the steady sine's; a fade of a few
// milliseconds stays close to it. Where a switch changes the level, the steady output is the
// louder one: the largest second difference over the steadyLength samples before each switch and
// at the end of the output.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace click_measure
{
inline double secondDifference (const std::vector<float>& x, size_t n)
{
    return std::abs ((double) x[n] - 2.0 * x[n - 1] + x[n - 2]);
}

inline double largestSecondDifference (const std::vector<float>& x, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t n = std::max<size_t> (from, 2); n < std::min (to, x.size()); ++n)
        largest = std::max (largest, secondDifference (x, n));
    return largest;
}

// switches: the output samples at which the switches were made, in order.
inline double clickRatio (const std::vector<float>& out, const std::vector<size_t>& switches, size_t steadyLength)
{
    double steady = largestSecondDifference (out, out.size() - steadyLength, out.size());
    for (size_t s : switches)
        steady = std::max (steady, largestSecondDifference (out, s - steadyLength, s));
    return steady > 0.0 ? largestSecondDifference (out, switches.front(), out.size()) / steady : 0.0;
}
} // namespace click_measure
