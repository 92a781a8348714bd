/*
 * Times the design of one band's filter sections for a table of types, frequencies and gains, and
 * prints nanoseconds per call. Each table row goes through one helper that repeats the design with
 * a slightly moving gain; no processor or audio is involved.
 */
#include "BenchRegistry.h"
#include "CallTiming.h"

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"

#include <cstdio>

namespace
{
// Nanoseconds per designBandSections call for one band whose gain moves by a hundredth of a dB
// every call, as a gliding band is redesigned once per block.
double nsPerDesign (int type, double rate, float freq, float q, float gainDb)
{
    // Room for the largest band; count tells how many sections the last design filled.
    BiquadSection sections[maxBandSections];
    int count = 0, i = 0;
    volatile double sink = 0.0;
    const int calls = 20000;
    const double us = microsecondsPerCall (calls, [&]
    {
        // The counter runs on through all five runs, and its lowest bit moves a 6 dB gain between
        // 6.00 and 6.01, so no call repeats the input of the one before.
        designBandSections (type, rate, freq, q, gainDb + 0.01f * (float) (i++ & 1), 0, sections, &count);
        // Reading the last section's b0 into a volatile keeps the design from being optimised
        // away; it needs a count of at least 1.
        sink = sink + sections[count - 1].b0;
    });
    // The helper returns microseconds, so 0.25 becomes 250 ns.
    return 1000.0 * us;
}

const BenchSection designSection ("22 filter design: designBandSections", []
{
    std::printf ("one band designed at 48 kHz: ns per call\n");
    std::printf ("%-34s %9s\n", "band", "ns/call");
    using namespace FilterType;
    struct Row { const char* name; int type; float freq, q, gainDb; };
    const Row rows[] = { { "bell +6 dB Q 1, 1 kHz", bell, 1000, 1.0f, 6 },
                         { "low shelf +6 dB Q 0.71, 1 kHz", lowShelf, 1000, 0.71f, 6 },
                         { "high shelf +6 dB Q 0.71, 1 kHz", highShelf, 1000, 0.71f, 6 },
                         { "tilt +6 dB, 1 kHz", tilt, 1000, 0.707f, 6 },
                         { "low shelf +6 dB Q 0.71, 16 kHz", lowShelf, 16000, 0.71f, 6 },
                         { "high shelf +6 dB Q 0.71, 16 kHz", highShelf, 16000, 0.71f, 6 },
                         { "high shelf +12 dB Q 2, 8.5 kHz", highShelf, 8500, 2.0f, 12 },
                         { "high shelf +24 dB Q 2, 12 kHz", highShelf, 12000, 2.0f, 24 },
                         { "tilt +12 dB, 16 kHz", tilt, 16000, 0.707f, 12 } };
    // Every row costs 100,000 designs: five runs of 20,000, of which the fastest run counts.
    for (const auto& row : rows)
        std::printf ("%-34s %9.1f\n", row.name, nsPerDesign (row.type, 48000.0, row.freq, row.q, row.gainDb));
});
} // namespace
