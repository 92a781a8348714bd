#include "BenchRegistry.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Usage: kelvane_bench [filter]   runs the sections whose key contains the filter.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto entries = BenchSection::all();
    std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.key < b.key; });
    for (const auto& e : entries)
    {
        if (argc > 1 && e.key.find (argv[1]) == std::string::npos)
            continue;
        std::printf ("\n== %s ==\n", e.key.c_str());
        e.run();
        std::fflush (stdout);
    }
    return 0;
}
