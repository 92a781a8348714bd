#include "processor/dsp/KernelDesign.h"

#include "processor/dsp/BandRules.h"
#include "processor/dsp/GuardedJuceFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kernelBaseLength[4] = { 1024, 2048, 4096, 8192 };
// Named apart from the other design files' pi: unity builds put several of them in one unit.
constexpr double kernelPi = juce::MathConstants<double>::pi;
// -90 dB: the deepest a kernel's design magnitude goes, so a stop band stays finite in dB.
const double magnitudeFloor = std::pow (10.0, -4.5);

int nextPowerOfTwoAtLeast (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int lengthForBase (int base, double sampleRate) noexcept
{
    const int k = std::clamp ((int) std::lround (BandRules::hostRate (sampleRate) / 48000.0), 1, 4);
    return nextPowerOfTwoAtLeast (k * base);
}

// The design grid is 8 times finer than the kernel below 8192 samples and 2 times from there on.
int gridFactor (int kernelLength) noexcept
{
    return kernelLength < 8192 ? 8 : 2;
}

// A section's squared magnitude as a function of cos w and cos 2w: evaluating it costs two
// multiply-adds per polynomial once the grid point's cosines are known, shared by every section.
struct SquaredMagnitudeTerms
{
    double n0, n1, n2, d0, d1, d2;

    explicit SquaredMagnitudeTerms (const BiquadSection& s) noexcept
        : n0 (s.b0 * s.b0 + s.b1 * s.b1 + s.b2 * s.b2),
          n1 (2.0 * (s.b0 * s.b1 + s.b1 * s.b2)),
          n2 (2.0 * s.b0 * s.b2),
          d0 (s.a0 * s.a0 + s.a1 * s.a1 + s.a2 * s.a2),
          d1 (2.0 * (s.a0 * s.a1 + s.a1 * s.a2)),
          d2 (2.0 * s.a0 * s.a2)
    {
    }

    double at (double c1, double c2) const noexcept
    {
        const double den = d0 + d1 * c1 + d2 * c2;
        // As BiquadSection::magnitudeAt: a vanishing or undefined denominator counts as unity.
        if (! (den > 1e-18))
            return 1.0;
        return std::max (0.0, n0 + n1 * c1 + n2 * c2) / den;
    }
};

bool isIncluded (const BandSettings& s, bool masked, bool side) noexcept
{
    if (! masked)
        return false;
    return s.channel == ChannelMode::stereo || s.channel == (side ? ChannelMode::side : ChannelMode::mid);
}

// The band's record for a design; false when the band contributes nothing (a high cut at or
// above Nyquist passes everything).
bool describeBand (const BandSettings& settings, double fs, int kernelLength, KernelBandResponse& r) noexcept
{
    const BandSettings s = BandRules::withFiniteValues (settings);
    r = {};

    if (BandRules::isCut (s.type))
    {
        const bool highCut = s.type == FilterType::highCut;
        const float q = BandRules::clampQ (s.q);
        // A high cut at or above Nyquist removes nothing. A low cut there removes everything, so it
        // is designed just below Nyquist instead of being dropped (dropped, it would pass all).
        if (highCut && s.frequency >= fs / 2.0)
            return false;
        const double f = std::min ((double) s.frequency, 0.4995 * fs);
        if (s.slope == FilterSlope::brickwall)
        {
            r.isBrickwall = true;
            r.cutoffHz = f;
            r.highCut = highCut;
            r.transitionWidthHz = brickwallTransitionWidth (fs, kernelLength, q);
            return true;
        }
        designBandSections (s.type, fs, (float) f, q, s.gainDb, s.slope, r.sections, &r.sectionCount);
        return true;
    }

    BandRules::designSections (s, fs, r.sections, &r.sectionCount);
    return true;
}
} // namespace

double BandSettings::linearPhaseMagnitudeAt (double freqHz, double sampleRate, int kernelLength) const noexcept
{
    const double fs = BandRules::hostRate (sampleRate);
    KernelBandResponse r;
    if (! describeBand (*this, fs, kernelLength, r))
        return 1.0;
    if (r.isBrickwall)
        return brickwallMagnitude (freqHz, r.cutoffHz, r.highCut, r.transitionWidthHz);
    return bandMagnitudeAt (r.sections, r.sectionCount, std::min (freqHz, 0.47 * fs), fs);
}

int linearPhaseKernelLength (int resolutionIndex, double sampleRate) noexcept
{
    return lengthForBase (kernelBaseLength[std::clamp (resolutionIndex, 0, 3)], sampleRate);
}

int maxKernelLength (double sampleRate) noexcept
{
    return lengthForBase (kernelBaseLength[3], sampleRate);
}

void computeFirMask (const BandSettings settings[ParameterIds::numBands], bool linearPhase, bool mask[ParameterIds::numBands]) noexcept
{
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        mask[b] = linearPhase && BandRules::rendersInKernel (settings[b]);
    }
}

double brickwallTransitionWidth (double sampleRate, int kernelLength, float q) noexcept
{
    const int L = std::max (2, kernelLength);
    const double qc = std::clamp ((double) q, 0.1, 18.0);
    return sampleRate / ((double) gridFactor (L) * (double) L) * (8.0 - 6.0 * (qc - 0.1) / 17.9);
}

double brickwallMagnitude (double freqHz, double cutoffHz, bool highCut, double transitionWidthHz) noexcept
{
    const double x = highCut ? freqHz - cutoffHz : cutoffHz - freqHz;
    const double h = std::max (transitionWidthHz, 1e-6) / 2.0;
    if (x <= -h)
        return 1.0;
    if (x >= h)
        return magnitudeFloor;
    return magnitudeFloor + (1.0 - magnitudeFloor) * (1.0 + std::cos (kernelPi * (x + h) / (2.0 * h))) / 2.0;
}

void designLinearPhaseKernel (const BandSettings settings[ParameterIds::numBands], const bool mask[ParameterIds::numBands], bool side, double sampleRate,
                              int kernelLength, juce::AudioBuffer<float>& out)
{
    const double fs = BandRules::hostRate (sampleRate);
    const int L = std::max (2, kernelLength);
    const int N = gridFactor (L) * L;
    const int order = juce::roundToInt (std::log2 ((double) N));

    std::vector<KernelBandResponse> records;
    records.reserve (ParameterIds::numBands);
    std::vector<SquaredMagnitudeTerms> sectionTerms;
    sectionTerms.reserve (ParameterIds::numBands * maxBandSections);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        KernelBandResponse r;
        if (! isIncluded (settings[b], mask[b], side) || ! describeBand (settings[b], fs, L, r))
            continue;
        records.push_back (r);
        if (! r.isBrickwall)
            for (int i = 0; i < r.sectionCount; ++i)
                sectionTerms.emplace_back (r.sections[i]);
    }

    // Spectrum: interleaved real/imaginary pairs of bins 0..N/2; the inverse real FFT needs 2N floats.
    std::vector<float> spectrum ((size_t) (2 * N), 0.0f);
    const int numBins = N / 2 + 1;
    for (int j = 0; j < numBins; ++j)
    {
        const double w = 2.0 * kernelPi * (double) j / (double) N;
        const double c1 = std::cos (w), c2 = std::cos (2.0 * w);
        // Squared magnitudes multiply; one square root per grid point instead of one per section.
        double power = 1.0;
        for (const auto& t : sectionTerms)
            power *= t.at (c1, c2);
        double g = std::sqrt (power);
        const double fj = (double) j * fs / (double) N;
        for (const auto& r : records)
            if (r.isBrickwall)
                g *= brickwallMagnitude (fj, r.cutoffHz, r.highCut, r.transitionWidthHz);
        if (! std::isfinite (g))
            g = 1.0;
        spectrum[(size_t) (2 * j)] = (float) std::max (magnitudeFloor, g);
    }

    {
        // The builder thread plans this transform while another thread may be planning its own.
        const GuardedJuceFft fft (order);
        fft->performRealOnlyInverseTransform (spectrum.data());
    }

    if (out.getNumChannels() != 1 || out.getNumSamples() != L)
        out.setSize (1, L);
    float* k = out.getWritePointer (0);
    const int centre = L / 2;
    for (int i = 0; i < L; ++i)
    {
        const int src = ((i - centre) % N + N) % N;
        const double a = 2.0 * kernelPi * (double) i / (double) L;
        const auto window = (float) (0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a)
                                     - 0.01168 * std::cos (3.0 * a));
        k[i] = spectrum[(size_t) src] * window;
    }
    // The window is exactly 1 at the centre in exact arithmetic; keep it so in float too.
    k[centre] = spectrum[0];
}
