#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

// The best of five runs of `count` calls, in microseconds per call: the least disturbed run is
// the one to compare from run to run.
inline double microsecondsPerCall (int count, const std::function<void()>& call)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            call();
        const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, us / count);
    }
    return best;
}
