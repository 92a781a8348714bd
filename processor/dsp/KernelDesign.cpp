#include "processor/dsp/KernelDesign.h"

#include "processor/dsp/BandRules.h"

#include <algorithm>
#include <cmath>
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
} // namespace

bool KernelBandResponse::operator== (const KernelBandResponse& other) const noexcept
{
    if (isBrickwall != other.isBrickwall || cutoffHz != other.cutoffHz || highCut != other.highCut
        || transitionWidthHz != other.transitionWidthHz || sectionCount != other.sectionCount)
        return false;
    for (int i = 0; i < sectionCount && i < maxBandSections; ++i)
    {
        const auto& a = sections[i];
        const auto& b = other.sections[i];
        if (a.b0 != b.b0 || a.b1 != b.b1 || a.b2 != b.b2 || a.a0 != b.a0 || a.a1 != b.a1 || a.a2 != b.a2)
            return false;
    }
    return true;
}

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

KernelDesigner::KernelDesigner (int kernelLength)
    : length (std::max (2, kernelLength)),
      gridSize (gridFactor (length) * length),
      gridFft (juce::roundToInt (std::log2 ((double) gridSize)))
{
    const int numBins = gridSize / 2 + 1;
    gridCosines.resize ((size_t) (2 * numBins));
    for (int j = 0; j < numBins; ++j)
    {
        const double w = 2.0 * kernelPi * (double) j / (double) gridSize;
        gridCosines[(size_t) (2 * j)] = std::cos (w);
        gridCosines[(size_t) (2 * j + 1)] = std::cos (2.0 * w);
    }
    window.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double a = 2.0 * kernelPi * (double) i / (double) length;
        window[(size_t) i] = (float) (0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a)
                                      - 0.01168 * std::cos (3.0 * a));
    }
}

void KernelDesigner::design (const KernelBandResponse* records, int numRecords, double sampleRate, float* kernel)
{
    const double fs = BandRules::hostRate (sampleRate);
    const int L = length, N = gridSize;

    std::vector<SquaredMagnitudeTerms> sectionTerms;
    sectionTerms.reserve ((size_t) std::max (0, numRecords) * maxBandSections);
    for (int r = 0; r < numRecords; ++r)
        if (! records[r].isBrickwall)
            for (int i = 0; i < records[r].sectionCount; ++i)
                sectionTerms.emplace_back (records[r].sections[i]);

    // Spectrum: interleaved real/imaginary pairs of bins 0..N/2; the inverse real FFT needs 2N floats.
    spectrum.assign ((size_t) (2 * N), 0.0f);
    const int numBins = N / 2 + 1;
    for (int j = 0; j < numBins; ++j)
    {
        const double c1 = gridCosines[(size_t) (2 * j)], c2 = gridCosines[(size_t) (2 * j + 1)];
        // Squared magnitudes multiply; one square root per grid point instead of one per section.
        double power = 1.0;
        for (const auto& t : sectionTerms)
            power *= t.at (c1, c2);
        double g = std::sqrt (power);
        const double fj = (double) j * fs / (double) N;
        for (int r = 0; r < numRecords; ++r)
            if (records[r].isBrickwall)
                g *= brickwallMagnitude (fj, records[r].cutoffHz, records[r].highCut, records[r].transitionWidthHz);
        if (! std::isfinite (g))
            g = 1.0;
        spectrum[(size_t) (2 * j)] = (float) std::max (magnitudeFloor, g);
    }

    gridFft->performRealOnlyInverseTransform (spectrum.data());

    const int centre = L / 2;
    for (int i = 0; i < L; ++i)
    {
        const int src = ((i - centre) % N + N) % N;
        kernel[i] = spectrum[(size_t) src] * window[(size_t) i];
    }
    // The window is exactly 1 at the centre in exact arithmetic; keep it so in float too.
    kernel[centre] = spectrum[0];
}

void designLinearPhaseKernel (const BandSettings settings[ParameterIds::numBands], const bool mask[ParameterIds::numBands], bool side, double sampleRate,
                              int kernelLength, juce::AudioBuffer<float>& out)
{
    const double fs = BandRules::hostRate (sampleRate);
    const int L = std::max (2, kernelLength);

    std::vector<KernelBandResponse> records;
    records.reserve (ParameterIds::numBands);
    for (int b = 0; b < ParameterIds::numBands; ++b)
    {
        KernelBandResponse r;
        if (isIncluded (settings[b], mask[b], side) && describeBand (settings[b], fs, L, r))
            records.push_back (r);
    }

    if (out.getNumChannels() != 1 || out.getNumSamples() != L)
        out.setSize (1, L);
    KernelDesigner (L).design (records.data(), (int) records.size(), fs, out.getWritePointer (0));
}
