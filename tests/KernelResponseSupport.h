#pragma once

// What the linear-phase engine plays, read off its kernel: the kernel designLinearPhaseKernel
// makes for a set of bands, and the kernel's magnitude by direct evaluation of its transform in
// double precision. Tests compare what the board draws with these.

#include "processor/ParameterIds.h"
#include "processor/dsp/KernelDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace kelvane::test
{
// The mid kernel of these bands (at most 24, in bands 0, 1, ...; each switched on and kept in
// the kernel as the engine's mask decides) at a rate and kernel length.
inline juce::AudioBuffer<float> linearPhaseKernelOf (const std::vector<BandSettings>& bands, double rate, int length)
{
    BandSettings settings[ParameterIds::numBands];
    for (size_t b = 0; b < bands.size() && b < (size_t) ParameterIds::numBands; ++b)
    {
        settings[b] = bands[b];
        settings[b].on = true;
    }
    bool mask[ParameterIds::numBands];
    computeFirMask (settings, true, mask);
    juce::AudioBuffer<float> kernel;
    designLinearPhaseKernel (settings, mask, false, rate, length, kernel);
    return kernel;
}

// The kernel's magnitude at each frequency. The phase steps by a rotation, renewed from a fresh
// sine and cosine every 256 taps so that its rounding never builds up.
inline std::vector<double> kernelMagnitudesAt (const juce::AudioBuffer<float>& kernel, const std::vector<double>& freqs,
                                               double rate)
{
    std::vector<double> out;
    out.reserve (freqs.size());
    const float* k = kernel.getReadPointer (0);
    const int n = kernel.getNumSamples();
    for (double f : freqs)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
        const std::complex<double> step (std::cos (w), -std::sin (w));
        std::complex<double> sum, phase;
        for (int i = 0; i < n; ++i)
        {
            if ((i & 255) == 0)
                phase = std::polar (1.0, -w * (double) i);
            sum += (double) k[i] * phase;
            phase *= step;
        }
        out.push_back (std::abs (sum));
    }
    return out;
}

// The kernel's level in dB at one frequency (-400 for a magnitude of 0).
inline double kernelLevelDb (const juce::AudioBuffer<float>& kernel, double hz, double rate)
{
    const double m = kernelMagnitudesAt (kernel, { hz }, rate)[0];
    return m > 0.0 ? 20.0 * std::log10 (m) : -400.0;
}
} // namespace kelvane::test
