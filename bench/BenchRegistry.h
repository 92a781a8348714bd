#pragma once

#include <functional>
#include <string>
#include <vector>

// Each bench/*.cpp registers its sections with a static BenchSection; the program runs them in
// order of their keys and prints plain tables a person can compare from run to run.
struct BenchSection
{
    BenchSection (std::string key, std::function<void()> run)
    {
        all().push_back ({ std::move (key), std::move (run) });
    }

    struct Entry
    {
        std::string key;
        std::function<void()> run;
    };

    static std::vector<Entry>& all()
    {
        static std::vector<Entry> entries;
        return entries;
    }
};

// A named case for the peer comparison: runs once for about the given seconds per run and
// returns ns per stereo sample of the whole processBlock.
struct BenchCase
{
    BenchCase (std::string name, std::function<double (double)> run)
    {
        all().push_back ({ std::move (name), std::move (run) });
    }

    struct Entry
    {
        std::string name;
        std::function<double (double)> run;
    };

    static std::vector<Entry>& all()
    {
        static std::vector<Entry> entries;
        return entries;
    }
};

// --kernel wide|baseline: the cascade kernel every case processor runs, whatever the timing at
// start-up chose (under callgrind that timing means nothing); -1 leaves the choice alone.
inline int& benchCascadeKernel()
{
    static int kernel = -1;
    return kernel;
}
