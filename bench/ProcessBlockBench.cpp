/*
 * Prints the cost of processBlock for three oversampling choices at two block sizes, then again
 * for 2x and 4x with the delta monitor on. Each figure comes from a new processor, configured and
 * prepared before nsPerStereoSample times it, so no state carries over from one figure to the
 * next.
 */
#include "BenchRegistry.h"
#include "ProcessorTiming.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"

#include <cstdio>

namespace
{
double measure (int osIndex, int blockSize, bool deltaMonitor = false)
{
    QuorvinaQAudioProcessor p;
    p.deltaMonitorEnabled = deltaMonitor;
    auto* os = p.apvts.getParameter (ParameterIds::oversampling);
    os->setValueNotifyingHost (os->convertTo0to1 ((float) osIndex));
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);
    return nsPerStereoSample (p, blockSize);
}

const BenchSection processBlockSection ("10 processBlock", []
{
    std::printf ("processBlock, default bands (4 flat bells), 48 kHz stereo: ns per stereo sample\n");
    std::printf ("%-14s %10s %10s\n", "oversampling", "block 32", "block 512");
    const char* names[] = { "Off", "2x", "4x" };
    for (int os = 0; os < 3; ++os)
        std::printf ("%-14s %10.1f %10.1f\n", names[os], measure (os, 32), measure (os, 512));
    // The delta monitor takes its difference inside the oversampled block: a copy and a subtraction.
    const char* deltaNames[] = { "", "2x delta on", "4x delta on" };
    // The names are indexed by the oversampling choice, so the first entry only fills the place of
    // Off, which this loop leaves out.
    for (int os = 1; os < 3; ++os)
        std::printf ("%-14s %10.1f %10.1f\n", deltaNames[os], measure (os, 32, true), measure (os, 512, true));
});
} // namespace
