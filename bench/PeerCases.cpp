#include "BenchRegistry.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "tests/ProcessorTestHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

// The cases the peer comparison runs (kelvane_bench --case NAME): the same work as the peer's
// cases, timed the same way, so the two figures divide into a fair ratio. Stereo, 48 kHz, blocks
// of 512, white noise of +-0.25 written between calls; only processBlock is timed; the median of
// five runs of the given seconds each.
namespace
{
using testing_helpers::setParameter;

struct CaseOptions
{
    int oversampling = 0;   // "g_os" choice
    bool dynamics = false, drive = false;
    int blockSize = 512;
};

// 24 bells, +3 and -3 dB alternating, Q 1, log-spaced from 30 Hz to 16 kHz; or every band off.
std::unique_ptr<QuorvinaQAudioProcessor> makeCaseProcessor (bool bells, bool linearPhase, CaseOptions options = {})
{
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, ParameterIds::oversampling, (float) options.oversampling);
    setParameter (*p, ParameterIds::phaseMode, linearPhase ? 1.0f : 0.0f);
    setParameter (*p, ParameterIds::linearResolution, 1.0f);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        const auto id = [b] (const char* suffix) { return ParameterIds::bandParameterId (b, suffix); };
        setParameter (*p, id (ParameterIds::on), bells ? 1.0f : 0.0f);
        setParameter (*p, id (ParameterIds::type), (float) FilterType::bell);
        setParameter (*p, id (ParameterIds::freq), 30.0f * std::pow (16000.0f / 30.0f, (float) b / 23.0f));
        setParameter (*p, id (ParameterIds::gain), b % 2 == 0 ? 3.0f : -3.0f);
        setParameter (*p, id (ParameterIds::q), 1.0f);
        setParameter (*p, id (ParameterIds::dynOn), options.dynamics ? 1.0f : 0.0f);
        setParameter (*p, id (ParameterIds::satDrive), options.drive ? 0.5f : 0.0f);
    }
    p->setRateAndBufferSizeDetails (48000.0, options.blockSize);
    p->prepareToPlay (48000.0, options.blockSize);
    if (benchCascadeKernel() >= 0)
        p->bandEngine.cascade.useWideKernel = benchCascadeKernel() == 1 && SectionCascade::wideKernelSupported();
    return p;
}

double runCase (QuorvinaQAudioProcessor& p, double seconds, int block = 512)
{
    const long blocks = std::max (1L, (long) (seconds * 48000.0) / block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    unsigned seed = 1;
    double times[5];
    for (auto& t : times)
    {
        double ns = 0.0;
        for (long b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
            {
                float* x = buffer.getWritePointer (c);
                for (int k = 0; k < block; ++k)
                {
                    seed = seed * 1664525u + 1013904223u;
                    x[k] = ((float) (seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
                }
            }
            const auto start = std::chrono::steady_clock::now();
            p.processBlock (buffer, midi);
            ns += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        }
        t = ns / ((double) blocks * block);
    }
    std::sort (std::begin (times), std::end (times));
    return times[2];
}

const BenchCase offCase ("off", [] (double seconds) { return runCase (*makeCaseProcessor (false, false), seconds); });
const BenchCase iirCase ("24-iir", [] (double seconds) { return runCase (*makeCaseProcessor (true, false), seconds); });
// The zero-latency case on each cascade kernel, whatever prepare chose.
double runOnKernel (bool wide, double seconds)
{
    auto p = makeCaseProcessor (true, false);
    p->bandEngine.cascade.useWideKernel = wide && SectionCascade::wideKernelSupported();
    return runCase (*p, seconds);
}
const BenchCase iirSse2Case ("24-iir-sse2", [] (double seconds) { return runOnKernel (false, seconds); });
const BenchCase iirWideCase ("24-iir-wide", [] (double seconds) { return runOnKernel (true, seconds); });
const BenchCase firCase ("24-fir", [] (double seconds) { return runCase (*makeCaseProcessor (true, true), seconds); });

// Further cases for checking that nothing else got slower (oversampling, dynamics, drive, short blocks).
double runWith (CaseOptions options, double seconds)
{
    return runCase (*makeCaseProcessor (true, false, options), seconds, options.blockSize);
}
const BenchCase iir2xCase ("24-iir-2x", [] (double seconds) { return runWith ({ 1, false, false, 512 }, seconds); });
const BenchCase iir4xCase ("24-iir-4x", [] (double seconds) { return runWith ({ 2, false, false, 512 }, seconds); });
const BenchCase iir32Case ("24-iir-block32", [] (double seconds) { return runWith ({ 0, false, false, 32 }, seconds); });
const BenchCase dynamicsCase ("24-dynamics", [] (double seconds) { return runWith ({ 0, true, false, 512 }, seconds); });
const BenchCase drive4xCase ("24-drive-4x-block32", [] (double seconds) { return runWith ({ 2, false, true, 32 }, seconds); });
} // namespace
