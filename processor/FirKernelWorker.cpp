/*
 * Designs linear-phase kernels away from the caller's thread and hands them to the convolver. A
 * posted job waits in a single slot, the thread copies it out, designs mid and then side without a
 * lock, and deposits the pair under dspLock if it still counts. A refused deposit asks the
 * processor's timer for a new job.
 */
#include "processor/FirKernelWorker.h"

#include "processor/dsp/BandRules.h"
#include "processor/dsp/KernelDesign.h"

QuorvinaQAudioProcessor::FirKernelWorker::FirKernelWorker (QuorvinaQAudioProcessor& owner)
    : juce::Thread ("Kelvane EQ FIR kernel builder"), processor (owner)
{
}

QuorvinaQAudioProcessor::FirKernelWorker::~FirKernelWorker()
{
    if (isThreadRunning())
    {
        // The order matters: the job is dropped first so none is taken after the current one, the
        // exit flag is set next, and the signal then ends the wait without its 250 ms timeout.
        cancelJob();
        signalThreadShouldExit();
        jobEvent.signal();
        // No time limit: a design in progress must finish before the processor it writes to goes.
        while (isThreadRunning())
            juce::Thread::sleep (2);
    }
}

void QuorvinaQAudioProcessor::FirKernelWorker::postJob (const KernelJob& job)
{
    {
        const juce::ScopedLock sl (jobLock);
        pendingJob = job;
        hasJob = true;
    }
    jobEvent.signal();
}

// A job already taken runs on; raising the generation is what makes deposit discard its result.
void QuorvinaQAudioProcessor::FirKernelWorker::cancelJob()
{
    const juce::ScopedLock sl (jobLock);
    hasJob = false;
}

void QuorvinaQAudioProcessor::FirKernelWorker::run()
{
    juce::AudioBuffer<float> midKernel, sideKernel;
    while (! threadShouldExit())
    {
        jobEvent.wait (250);
        if (threadShouldExit())
            return;

        // Empties the slot before waiting again. Three posts during one design leave only the
        // last, so one more design follows.
        for (;;)
        {
            KernelJob job;
            {
                const juce::ScopedLock sl (jobLock);
                if (! hasJob)
                    break;
                // Copying the job and clearing the flag under one lock keeps a post that arrives
                // afterwards from being lost.
                job = pendingJob;
                hasJob = false;
            }

            const int length = linearPhaseKernelLength (job.resolution, job.sampleRate);
            // The designs run without any lock; the generation check under dspLock decides later
            // whether their result still counts.
            designLinearPhaseKernel (job.bands, job.firMask, false, job.sampleRate, length, midKernel);
            if (threadShouldExit())
                return;
            designLinearPhaseKernel (job.bands, job.firMask, true, job.sampleRate, length, sideKernel);
            if (threadShouldExit())
                return;

            deposit (job, midKernel, sideKernel);
            designsCompleted.fetch_add (1);
        }
    }
}

void QuorvinaQAudioProcessor::FirKernelWorker::deposit (const KernelJob& job, const juce::AudioBuffer<float>& midKernel,
                                                        const juce::AudioBuffer<float>& sideKernel)
{
    const juce::ScopedLock sl (processor.dspLock);
    const bool linear = processor.phaseModeValue != nullptr && BandRules::isOn (processor.phaseModeValue->load());
    // Only the generation must match. A kernel with an older change counter is still deposited, so
    // steady automation keeps getting updates.
    if (job.generation != processor.kernelGeneration.load() || ! linear || ! processor.isPrepared.load())
        return;

    // Generation 3 with counter 5 gives 0x300000005; the inner casts stop a negative int from
    // spreading its sign into the upper half.
    const auto stamp = ((std::uint64_t) (std::uint32_t) job.generation << 32) | (std::uint32_t) job.changeCounter;
    if (! processor.convolver.depositKernel (midKernel, sideKernel, job.firMask, stamp))
    {
        // Not lost: the next timer tick posts the present settings again.
        processor.kernelJobNeeded = true;
        return;
    }
    // Only needed while linear phase waits for its first kernel; timerCallback reads the stamp to
    // switch the latency on.
    if (processor.firLatencySamples.load() == 0)
        processor.kernelReadyStamp.store (stamp);
}
