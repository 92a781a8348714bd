/*
 * Decides on each timer tick whether linear phase is being entered, kept or left, and keeps the
 * kernel jobs and the reported latency in step with that. On entry the latency stays at zero until
 * the worker has deposited a kernel of the current generation. On leaving, a new generation makes
 * older designs worthless and the convolver is asked to flush. buildInitialKernel sets the same
 * state directly, without the worker.
 */
#include "processor/QuorvinaQAudioProcessor.h"

#include "processor/FirKernelWorker.h"
#include "processor/dsp/BandRules.h"
#include "processor/dsp/KernelDesign.h"

namespace
{
// Must keep the layout that FirKernelWorker::deposit uses, since the upper half is compared as the
// generation.
std::uint64_t makeStamp (int generation, int counter) noexcept
{
    return ((std::uint64_t) (std::uint32_t) generation << 32) | (std::uint32_t) counter;
}
} // namespace

void QuorvinaQAudioProcessor::timerCallback()
{
    if (! isPrepared.load())
        return;
    const juce::ScopedLock sl (dspLock);
    // Checked again because the processor may have been released while this call waited for the
    // lock.
    if (! isPrepared.load())
        return;

    const bool linear = phaseModeValue != nullptr && BandRules::isOn (phaseModeValue->load());
    const int osLatency = maxOversamplingLatency.load();

    if (linear)
    {
        if (! linearPhaseActive)
        {
            kernelJobNeeded = true;
            linearPhaseActive = true;
            kernelReadyStamp = 0;
            installKernelPending = false;
        }

        // Read before the settings are copied: a change counted later differs from the posted
        // counter and causes another job on the next tick.
        const int counter = kernelChangeCounter.load();
        const int generation = kernelGeneration.load();

        // Any kernel of the current generation switches linear phase on, not only one for the newest
        // counter: under continuous automation the counter moves on every tick and an exact match
        // would never come. Newer kernels then arrive through the usual crossfade.
        const auto ready = kernelReadyStamp.load();
        if (firLatencySamples.load() == 0 && ready != 0 && (ready >> 32) == (std::uint32_t) generation)
        {
            // Uses the longest kernel for the sample rate, not the chosen resolution's, so
            // changing the resolution leaves the latency alone.
            const int frameLatency = maxKernelLength (kernelSampleRate.load()) / 2 + LinearPhaseConvolver::blockLength;
            // The flag is stored before the latency: a block that sees the new latency also sees it.
            installKernelPending = true;
            setLatencySamples (osLatency + frameLatency);
            firLatencySamples.store (frameLatency, std::memory_order_release);
            kernelReadyStamp = 0;
        }

        if (kernelJobNeeded || counter != lastPostedKernelCounter)
        {
            KernelJob job;
            bandEngine.snapshotSettings (job.bands);
            computeFirMask (job.bands, true, job.firMask);
            job.sampleRate = kernelSampleRate.load();
            job.resolution = choiceIndexFromRaw (linearResolutionValue, 1, 1);
            job.changeCounter = counter;
            job.generation = generation;
            // This takes jobLock inside dspLock, so the worker must never ask for dspLock while it
            // holds jobLock.
            if (kernelWorker != nullptr)
                kernelWorker->postJob (job);
            lastPostedKernelCounter = counter;
            kernelJobNeeded = false;
        }
        return;
    }

    if (linearPhaseActive)
    {
        kernelJobNeeded = true;
        linearPhaseActive = false;
        // Cancelling removes only a job not yet taken; the raised generation turns away one
        // already being designed.
        const int generation = kernelGeneration.fetch_add (1) + 1;
        if (kernelWorker != nullptr)
            kernelWorker->cancelJob();
        // The stamp is stored before the request, so a reader that sees the request with acquire
        // order also sees its stamp.
        convolver.flushStamp.store (makeStamp (generation, 0), std::memory_order_release);
        convolver.flushRequested.store (true, std::memory_order_release);
    }
    kernelReadyStamp = 0;
    installKernelPending = false;
    if (firLatencySamples.load() != 0)
    {
        setLatencySamples (osLatency);
        firLatencySamples.store (0, std::memory_order_release);
    }
}

// Designs the kernel in the calling thread and records the counter as posted, so with linear phase
// on, the first tick does not order the same kernel again.
void QuorvinaQAudioProcessor::buildInitialKernel (double sampleRate, bool linearPhase)
{
    BandSettings settings[numBands];
    bandEngine.snapshotSettings (settings);
    bool mask[numBands];
    computeFirMask (settings, linearPhase, mask);
    convolver.buildKernelNow (settings, mask, sampleRate, choiceIndexFromRaw (linearResolutionValue, 1, 1));

    // Half the frame plus one block, as in timerCallback; without linear phase or a prepared frame
    // the latency is 0.
    firLatencySamples = (linearPhase && convolver.isPrepared() && convolver.getFrameLength() > 0)
                            ? convolver.getFrameLength() / 2 + LinearPhaseConvolver::blockLength
                            : 0;

    lastPostedKernelCounter = kernelChangeCounter.load();
    kernelJobNeeded = ! linearPhase;
    linearPhaseActive = linearPhase;
}
