#include "processor/dsp/LinearPhaseBandResponse.h"

#include "processor/dsp/BandRules.h"

#include <algorithm>
#include <cmath>

namespace
{
// The response is kept at 2^responseOversampling points per kernel-length bin.
constexpr int responseOversampling = 2;

int orderAtLeast (int n) noexcept
{
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}
} // namespace

void LinearPhaseBandResponse::Workspace::prepare (int kernelLength)
{
    if (designer != nullptr && designer->kernelLength() == kernelLength)
        return;
    designer = std::make_unique<KernelDesigner> (kernelLength);
    responseOrder = orderAtLeast (kernelLength) + responseOversampling;
    responseFft = std::make_unique<GuardedJuceFft> (responseOrder);
    kernel.resize ((size_t) kernelLength);
}

LinearPhaseBandResponse::LinearPhaseBandResponse (const BandSettings& band, double rate, int length, Workspace& workspace)
    : LinearPhaseBandResponse (&band, 1, rate, length, workspace)
{
}

LinearPhaseBandResponse::LinearPhaseBandResponse (const BandSettings* bands, int numBands, double rate, int length,
                                                  Workspace& workspace)
    : sampleRate (BandRules::hostRate (rate)), kernelLength (std::max (2, length))
{
    for (int b = 0; b < numBands; ++b)
    {
        KernelBandResponse record;
        if (describeBand (bands[b], sampleRate, kernelLength, record))
            records.push_back (record);
    }
    if (records.empty())
        return;

    workspace.prepare (kernelLength);
    auto& kernel = workspace.kernel;
    workspace.designer->design (records.data(), (int) records.size(), sampleRate, kernel.data());

    // The kernel centred on index 0 (its left half wrapped to the end): the transform is then the
    // zero-phase response, real but for rounding, with no delay to take out.
    const int M = 1 << workspace.responseOrder;
    auto& buffer = workspace.spectrum;
    buffer.assign ((size_t) (2 * M), 0.0f);
    const int centre = kernelLength / 2;
    for (int i = 0; i < kernelLength; ++i)
        buffer[(size_t) ((i - centre + M) % M)] = kernel[(size_t) i];
    (*workspace.responseFft)->performRealOnlyForwardTransform (buffer.data(), true);

    // Exact magnitudes at the points, signed by the real part so that a zero crossing of the
    // response interpolates through zero instead of folding.
    const int half = M / 2;
    zeroPhase.resize ((size_t) (half + 4));
    for (int k = 0; k <= half; ++k)
    {
        const float re = buffer[(size_t) (2 * k)], im = buffer[(size_t) (2 * k + 1)];
        zeroPhase[(size_t) (k + 1)] = std::copysign (std::hypot (re, im), re);
    }
    // The response is even about 0 Hz and about Nyquist.
    zeroPhase[0] = zeroPhase[2];
    zeroPhase[(size_t) (half + 2)] = zeroPhase[(size_t) half];
    zeroPhase[(size_t) (half + 3)] = zeroPhase[(size_t) (half - 1)];
    pointsPerHz = (double) M / sampleRate;
}

bool LinearPhaseBandResponse::isFor (const BandSettings& band, double rate, int length) const noexcept
{
    return isFor (&band, 1, rate, length);
}

bool LinearPhaseBandResponse::isFor (const BandSettings* bands, int numBands, double rate, int length) const noexcept
{
    const double fs = BandRules::hostRate (rate);
    const int L = std::max (2, length);
    if (fs != sampleRate || L != kernelLength)
        return false;
    size_t matched = 0;
    for (int b = 0; b < numBands; ++b)
    {
        KernelBandResponse other;
        if (! describeBand (bands[b], fs, L, other))
            continue;
        if (matched >= records.size() || ! (records[matched] == other))
            return false;
        ++matched;
    }
    return matched == records.size();
}

double LinearPhaseBandResponse::magnitudeAt (double freqHz) const noexcept
{
    if (zeroPhase.empty())
        return 1.0;
    const double nyquist = 0.5 * sampleRate;
    const double f = freqHz > 0.0 ? std::min (freqHz, nyquist) : (freqHz <= 0.0 ? 0.0 : nyquist);
    const double position = f * pointsPerHz;
    const int last = (int) zeroPhase.size() - 4;   // the point at Nyquist
    const int i = std::min ((int) position, last);
    const double t = position - (double) i;

    // Four-point (cubic) Lagrange interpolation over the points i - 1 .. i + 2.
    const float* y = zeroPhase.data() + i;
    const double tm1 = t - 1.0, tm2 = t - 2.0, tp1 = t + 1.0;
    const double value = -t * tm1 * tm2 / 6.0 * y[0] + tp1 * tm1 * tm2 / 2.0 * y[1] - tp1 * t * tm2 / 2.0 * y[2]
                         + tp1 * t * tm1 / 6.0 * y[3];
    return std::abs (value);
}

double BandSettings::linearPhaseMagnitudeAt (double freqHz, double sampleRate, int kernelLength) const
{
    LinearPhaseBandResponse::Workspace workspace;
    return LinearPhaseBandResponse (*this, sampleRate, kernelLength, workspace).magnitudeAt (freqHz);
}
