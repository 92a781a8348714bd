/*
 * Times the 24-band engine in three sections: whole processBlock calls under different band loads,
 * the per-block update of bare band processors, and processBlock while bands or oversampling keep
 * switching. The first and third get their processor from one factory, which sets the parameters
 * before preparing it, and then set the cascade kernel themselves. The second skips the processor
 * and drives band objects with its own settings. Sections register during static initialisation
 * and run later, when the bench program calls them. The timing loops written here keep the best of
 * several runs, so interruptions by the system largely drop out.
 */
#include "BenchRegistry.h"
#include "ProcessorTiming.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/ProcessorTestHelpers.h"
#include "processor/dsp/BandProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// The last three kinds are the bells setup with one feature added, so the difference from the "24
// bells" row is what that feature costs.
enum class Bands { bells, cuts96, dynamicBells, saturatedBells, listenedBells };

using testing_helpers::setParameter;

// numActive bands on: bells of +-3 dB spread over the spectrum, or 96 dB/oct cuts (low cuts
// below 30 Hz, high cuts above 18 kHz, so the signal still passes); every other band off.
std::unique_ptr<QuorvinaQAudioProcessor> makeProcessor (Bands kind, int numActive, int osIndex, int blockSize)
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, (float) osIndex);
    for (int b = 0; b < BandEngine::numBands; ++b)
    {
        const auto id = [b] (const char* s) { return ParameterIds::bandParameterId (b, s); };
        setParameter (*p, id ("on"), b < numActive ? 1.0f : 0.0f);
        if (kind != Bands::cuts96)
        {
            setParameter (*p, id ("type"), (float) FilterType::bell);
            // A factor of 1.3 per band leads from 40 Hz at band 0 to about 16.7 kHz at band 23,
            // still below half the 48 kHz rate.
            setParameter (*p, id ("freq"), 40.0f * std::pow (1.3f, (float) b));
            setParameter (*p, id ("gain"), b % 2 == 0 ? 3.0f : -3.0f);
            setParameter (*p, id ("q"), 1.5f);
            // Dynamics with the automatic threshold; saturation at drive 0.5.
            setParameter (*p, id ("dyn_on"), kind == Bands::dynamicBells ? 1.0f : 0.0f);
            setParameter (*p, id ("sat_drv"), kind == Bands::saturatedBells ? 0.5f : 0.0f);
        }
        else
        {
            const bool low = b % 2 == 0;
            setParameter (*p, id ("type"), (float) (low ? FilterType::lowCut : FilterType::highCut));
            // Band 0 becomes a low cut at 20 Hz, band 1 a high cut at 18100 Hz, band 2 a low cut
            // at 22 Hz.
            setParameter (*p, id ("freq"), low ? 20.0f + (float) b : 18000.0f + 100.0f * (float) b);
            setParameter (*p, id ("slope"), (float) FilterSlope::slope96);
            setParameter (*p, id ("q"), 0.7071f);
        }
    }
    // With no host to do it, the rate and block size that the processor reports have to be set
    // here.
    p->setRateAndBufferSizeDetails (48000.0, blockSize);
    p->prepareToPlay (48000.0, blockSize);
    // Listening is set on the engine itself, after it is prepared. Half of numActive lands on an
    // active band: 24 gives band 12.
    if (kind == Bands::listenedBells)
        p->bandEngine.listenBand = numActive / 2;
    return p;
}

double measure (Bands kind, int numActive, int osIndex, int blockSize, bool wideKernel = true)
{
    auto p = makeProcessor (kind, numActive, osIndex, blockSize);
    // A request for the wide kernel falls back to the baseline where the CPU lacks support, so
    // true never selects a kernel that can't run.
    p->bandEngine.cascade.useWideKernel = wideKernel && SectionCascade::wideKernelSupported();
    return nsPerStereoSample (*p, blockSize);
}

const BenchSection processBlockSection ("20 band engine: processBlock", []
{
    std::printf ("whole processBlock, 48 kHz stereo, glides settled: ns per stereo host sample\n");
    std::printf ("cascade kernel: %s (supported: %s)\n", SectionCascade::wideKernelPreferred() ? "AVX2+FMA" : "baseline SSE2",
                 SectionCascade::wideKernelSupported() ? "AVX2+FMA" : "baseline SSE2");
    std::printf ("%-22s %9s %9s %9s %9s %9s %9s\n", "bands", "Off/32", "Off/512", "2x/32", "2x/512", "4x/32", "4x/512");
    struct Row { const char* name; Bands kind; int count; };
    const Row rows[] = { { "0 bells", Bands::bells, 0 }, { "1 bell", Bands::bells, 1 }, { "4 bells", Bands::bells, 4 },
                         { "8 bells", Bands::bells, 8 }, { "24 bells", Bands::bells, 24 },
                         { "24 cuts 96 dB/oct", Bands::cuts96, 24 },
                         { "24 bells, dynamics", Bands::dynamicBells, 24 },
                         { "24 bells, drive 0.5", Bands::saturatedBells, 24 },
                         { "24 bells, listening", Bands::listenedBells, 24 } };
    for (const auto& row : rows)
    {
        std::printf ("%-22s", row.name);
        // The loop order has to match the header: oversampling outside, block size inside, giving
        // Off/32, Off/512, 2x/32 and so on. Each cell builds a new processor, so no filter state
        // carries over.
        for (int os = 0; os < 3; ++os)
            for (int block : { 32, 512 })
                std::printf (" %9.1f", measure (row.kind, row.count, os, block));
        std::printf ("\n");
    }

    std::printf ("\n24 bells, Off, block 512, by kernel: ns per stereo host sample\n");
    std::printf ("%-22s %9.1f\n", "baseline SSE2", measure (Bands::bells, 24, 0, 512, false));
    // Without support, measure would run the baseline again under this label, so the row is left
    // out.
    if (SectionCascade::wideKernelSupported())
        std::printf ("%-22s %9.1f\n", "AVX2+FMA", measure (Bands::bells, 24, 0, 512, true));
});

// Microseconds to update 24 active bands once (one block): glide, redesign when moved, band
// passes. "moving" changes every band's gain each block, so every band is redesigned.
const BenchSection updateSection ("21 band engine: update", []
{
    std::printf ("update of 24 active bands at 48 kHz, block 512: us per block\n");
    std::printf ("%-28s %9s\n", "bands", "us/block");
    struct Row { const char* name; int type; int slope; bool moving; };
    const Row rows[] = { { "24 bells, moving", FilterType::bell, 0, true },
                         { "24 bells, settled", FilterType::bell, 0, false },
                         { "24 shelves, moving", FilterType::lowShelf, 0, true },
                         { "24 cuts 96 dB/oct, moving", FilterType::highCut, FilterSlope::slope96, true },
                         { "24 cuts 96 dB/oct, settled", FilterType::highCut, FilterSlope::slope96, false } };
    for (const auto& row : rows)
    {
        // New band objects for each row, so no glide or design is left from the row before.
        std::vector<BandProcessor> bands (BandEngine::numBands);
        std::vector<BandSettings> settings (BandEngine::numBands);
        for (int b = 0; b < BandEngine::numBands; ++b)
        {
            bands[(size_t) b].prepare (48000.0);
            settings[(size_t) b].on = true;
            settings[(size_t) b].type = row.type;
            settings[(size_t) b].slope = row.slope;
            settings[(size_t) b].frequency = 40.0f * std::pow (1.3f, (float) b);
            settings[(size_t) b].gainDb = 4.0f;
        }
        // Settle first: a settled band's glide stops moving and its design is skipped.
        for (int i = 0; i < 4000; ++i)
            for (int b = 0; b < BandEngine::numBands; ++b)
                bands[(size_t) b].update (settings[(size_t) b], 48000.0, 0.0f, 512);

        double best = 1e30;
        const int blocks = 2000;
        for (int run = 0; run < 5; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < blocks; ++i)
            {
                // Flipping between 4 and -4 dB gives a new target in each block. As 2000 is even,
                // a run ends on -4 and the next starts on 4, so the flips carry on across runs.
                // Writing the gains falls inside the timed span.
                if (row.moving)
                    for (auto& s : settings)
                        s.gainDb = (i % 2 == 0) ? 4.0f : -4.0f;
                for (int b = 0; b < BandEngine::numBands; ++b)
                    bands[(size_t) b].update (settings[(size_t) b], 48000.0, 0.0f, 512);
            }
            const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            // One block updates the whole set of bands, so the figure is per block and not per
            // band.
            best = std::min (best, us / blocks);
        }
        std::printf ("%-28s %9.2f\n", row.name, best);
    }
});
// What a switch costs: processBlock while switches keep coming, every block, against the same
// bands switching nothing. A switched band runs a 5 ms fade (a segment of its own, weighed against
// its input sample by sample); after a type change its retiring copy runs beside it for the fade.
// An oversampling change fades the whole path out and in.
double nsPerStereoSampleSwitching (QuorvinaQAudioProcessor& p, int blockSize, const std::function<void (int)>& beforeBlock)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Integer division: 48000 / 512 gives 93 blocks, or 47616 samples. The result is divided by
    // blocks * blockSize and not by 48000, so the dropped remainder doesn't skew it.
    const int blocks = 48000 / blockSize;
    double best = 1e30;
    // The first two of the seven runs warm up; the best of the other five counts.
    for (int run = 0; run < 7; ++run)
    {
        double ns = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            // The switch is made outside the clock, so setting parameters isn't charged to
            // processBlock. The index goes on across runs: with 93 blocks, starting again at 0
            // would put even block 0 right after even block 92, and nothing would switch there.
            beforeBlock (run * blocks + b);
            // processBlock works in place, so the input is written anew each time; otherwise the
            // bands would filter their own output. The right channel gets twice the frequency of
            // the left.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.25f * std::sin (0.001f * (float) (b * blockSize + i) * (float) (c + 1)));
            const auto start = std::chrono::steady_clock::now();
            p.processBlock (buffer, midi);
            ns += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        }
        if (run > 1)
            best = std::min (best, ns / (blocks * blockSize));
    }
    return best;
}

const BenchSection switchSection ("22 band engine: switches", []
{
    std::printf ("whole processBlock, 24 bells, 48 kHz stereo, block 512, a switch before every block:\n"
                 "ns per stereo host sample (a 5 ms fade covers 240 of the 512 host samples)\n");
    std::printf ("%-34s %9s %9s %9s\n", "switch", "Off", "2x", "4x");
    using Flip = std::function<void (QuorvinaQAudioProcessor&, int)>;
    const auto bandParameter = [] (QuorvinaQAudioProcessor& p, int band, const char* suffix, float value)
    {
        setParameter (p, ParameterIds::bandParameterId (band, suffix), value);
    };
    struct Row { const char* name; Flip flip; };
    // Each flip takes its state from the parity of i. The bells start switched on, so the on/off
    // rows switch at i = 0 already; the type rows first set Bell again, and that idle call falls
    // into the warm-up.
    const Row rows[] = {
        { "none", [] (QuorvinaQAudioProcessor&, int) {} },
        { "1 band on/off", [&] (QuorvinaQAudioProcessor& p, int i) { bandParameter (p, 12, "on", (float) (i % 2)); } },
        { "24 bands on/off", [&] (QuorvinaQAudioProcessor& p, int i)
          {
              for (int b = 0; b < BandEngine::numBands; ++b)
                  bandParameter (p, b, "on", (float) (i % 2));
          } },
        { "1 band Bell/Low Shelf", [&] (QuorvinaQAudioProcessor& p, int i)
          { bandParameter (p, 12, "type", (float) (i % 2 == 0 ? FilterType::bell : FilterType::lowShelf)); } },
        { "24 bands Bell/Low Shelf", [&] (QuorvinaQAudioProcessor& p, int i)
          {
              for (int b = 0; b < BandEngine::numBands; ++b)
                  bandParameter (p, b, "type", (float) (i % 2 == 0 ? FilterType::bell : FilterType::lowShelf));
          } },
    };
    for (const auto& row : rows)
    {
        std::printf ("%-34s", row.name);
        for (int os = 0; os < 3; ++os)
        {
            auto p = makeProcessor (Bands::bells, 24, os, 512);
            // This table runs the preferred kernel, which can differ from the supported one that
            // measure uses.
            p->bandEngine.cascade.useWideKernel = SectionCascade::wideKernelPreferred();
            std::printf (" %9.1f", nsPerStereoSampleSwitching (*p, 512, [&] (int i) { row.flip (*p, i); }));
        }
        std::printf ("\n");
    }
    // Every block starts an oversampling change (2x and 4x by turns): fade-out, silence, the
    // change in the middle of the block, fade-in.
    auto p = makeProcessor (Bands::bells, 24, 1, 512);
    p->bandEngine.cascade.useWideKernel = SectionCascade::wideKernelPreferred();
    // The two factors share one figure, and the Off column stays blank. The processor starts at 2x
    // and i = 0 asks for 4x, so the first call is already a change.
    std::printf ("%-34s %9s %9.1f\n", "g_os 2x/4x", "", nsPerStereoSampleSwitching (*p, 512, [&] (int i)
    {
        setParameter (*p, ParameterIds::oversampling, i % 2 == 0 ? 2.0f : 1.0f);
    }));
});
} // namespace
