/*
 * Runs the registered benchmark sections in key order, or a single named case when --case leads
 * the arguments. Case mode stores the kernel choice before the case runs and returns 2 for an
 * unknown name, while section mode takes the first argument as a filter on the keys.
 */
#include "BenchRegistry.h"

#include "processor/dsp/SectionCascade.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Usage: kelvane_bench [filter]                  runs the sections whose key contains the filter.
//        kelvane_bench --case NAME [--secs S] [--kernel wide|baseline]
//                                                 runs one peer-comparison case and prints
//                                                 ns_per_stereo_sample=<x> last.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 2 && std::strcmp (argv[1], "--case") == 0)
    {
        double seconds = 3.0;
        // Options come in pairs, so a last flag without a value is ignored.
        for (int a = 3; a + 1 < argc; a += 2)
        {
            if (std::strcmp (argv[a], "--secs") == 0)
                seconds = std::atof (argv[a + 1]);
            else if (std::strcmp (argv[a], "--kernel") == 0)
                benchCascadeKernel() = std::strcmp (argv[a + 1], "wide") == 0 ? 1 : 0;
        }
        for (const auto& c : BenchCase::all())
            if (c.name == argv[2])
            {
                // atof gives 0 for text that isn't a number, which ends up as the default of 3
                // seconds here.
                const double ns = c.run (seconds > 0.0 ? seconds : 3.0);
                std::printf ("case %s, cascade kernel %s\nns_per_stereo_sample=%.2f\n", argv[2],
                             (benchCascadeKernel() >= 0 ? benchCascadeKernel() == 1 : SectionCascade::wideKernelPreferred())
                                 ? "AVX2+FMA" : "baseline SSE2", ns);
                return 0;
            }
        std::fprintf (stderr, "unknown case %s; cases:", argv[2]);
        for (const auto& c : BenchCase::all())
            std::fprintf (stderr, " %s", c.name.c_str());
        std::fprintf (stderr, "\n");
        return 2;
    }

    // Sorts a copy by key, since the language doesn't fix the order in which static objects of
    // different source files register.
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
