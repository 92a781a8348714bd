#include "processor/dsp/LinearPhaseConvolver.h"

void LinearPhaseConvolver::prepare (double, int, int)
{
    prepared = false;
    frameLength = 0;
}

void LinearPhaseConvolver::reset() noexcept {}

void LinearPhaseConvolver::buildKernelNow (const BandSettings*, const bool*, double, int) {}

void LinearPhaseConvolver::process (juce::AudioBuffer<float>&, int, bool) noexcept {}

void LinearPhaseConvolver::applyPendingFlush() noexcept {}

void LinearPhaseConvolver::takeNewestReadyKernel() noexcept {}

void LinearPhaseConvolver::installTargetNow() noexcept {}

void LinearPhaseConvolver::feedHistory (const juce::AudioBuffer<float>&, int) noexcept {}
