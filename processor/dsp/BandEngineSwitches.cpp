// BandEngine: band switches and the hand-over of bands between the kernel and the engine.

#include "processor/dsp/BandEngine.h"

#include <algorithm>

void BandEngine::followBandSwitches (const BandSettings* settings, double rate, bool runs[numBands]) noexcept
{
    const bool fadeIn = ! bandsStartAtOnce;
    bandsStartAtOnce = false;
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[b];
        const bool switchedOn = settings[b].on && ! settings[b].bypass;
        // A plain load first: the exchange (a locked instruction) only when a reset was asked for.
        if (bandResetRequested[b].load (std::memory_order_relaxed) && bandResetRequested[b].exchange (false)
            && (switchedOn || ! bandRunning[b]))
        {
            band.reset();
            dynamicGainDb[b].store (0.0f, std::memory_order_relaxed);
        }
        runs[b] = (switchedOn || bandRunning[b]) && band.followSwitch (switchedOn, rate, fadeIn);
        bandRunning[b] = runs[b];
    }
}

void BandEngine::followKernelHandOver (bool linearPhase, int numSamples) noexcept
{
    const bool follow = linearPhase && kernelHandOver != nullptr && kernelHandOver->numSamples() > 0;
    if (! follow && ! anyBandFollowsKernel)
        return;
    kernelFactor = follow ? std::max (1, numSamples / kernelHandOver->numSamples()) : 1;
    anyBandFollowsKernel = false;
    for (int b = 0; b < numBands; ++b)
    {
        bandFollowsKernel[b] = follow && kernelHandOver->isHandingOver (b);
        anyBandFollowsKernel = anyBandFollowsKernel || bandFollowsKernel[b];
    }
}

void BandEngine::weighAgainstDry (BandProcessor& unit, int b, int start, int len) noexcept
{
    double* w = fadeWeights;
    unit.fade.take (w, len);
    // The oversampler's delay is left out: a few samples against the kernel's 25 ms crossfade.
    if (bandFollowsKernel[b])
    {
        const int lastHostSample = kernelHandOver->numSamples() - 1;
        for (int i = 0; i < len; ++i)
            w[i] *= 1.0 - (double) kernelHandOver->shareAt (b, std::min (lastHostSample, (start + i) / kernelFactor));
    }
    // A lane the band does not use holds its dry input, so the mix leaves it as it is.
    for (int i = 0; i < 2 * len; ++i)
    {
        const double x = dryChunk[i];
        chunk[i] = x + w[i / 2] * (chunk[i] - x);
    }
}

void BandEngine::advanceFadesOutsideCascade (const bool runs[numBands], int numSamples) noexcept
{
    for (int b = 0; b < numBands; ++b)
        if (runs[b] && ! unitInCascade[b])
            bands[b].fade.skip (numSamples);
    if (! anyRetiring)
        return;
    anyRetiring = false;
    for (int b = 0; b < numBands; ++b)
    {
        auto& old = retiring[b];
        if (! old.isRunning())
            continue;
        if (! unitInCascade[numBands + b])
            old.fade.skip (numSamples);
        if (old.fade.isOut())
            old.stop();
        anyRetiring = anyRetiring || old.isRunning();
    }
}
