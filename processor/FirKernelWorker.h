#pragma once

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"

#include <atomic>

// One linear-phase kernel to design: the band settings and mask of the moment it was posted and
// the stamp parts that decide, at deposit time, whether its result still counts.
struct KernelJob
{
    BandSettings bands[ParameterIds::numBands];
    bool firMask[ParameterIds::numBands] {};
    double sampleRate = 48000.0;
    int resolution = 1;
    int changeCounter = 0;
    int generation = 0;
};

// The kernel builder: designs the mid and side kernels of the newest posted job on its own thread
// and deposits them into a convolver slot under the processor's dspLock. It holds at most one job;
// posting replaces a job not yet taken, so a parameter sweep costs one design at a time.
// Lock order: jobLock is taken alone (to take a job) and dspLock alone (to deposit), never both.
class QuorvinaQAudioProcessor::FirKernelWorker : public juce::Thread
{
public:
    explicit FirKernelWorker (QuorvinaQAudioProcessor& owner);
    // Cancels the pending job, asks the thread to exit and waits for a design in progress to end.
    ~FirKernelWorker() override;

    void run() override;

    // Replaces the pending job and wakes the thread (message thread; may be called under dspLock).
    void postJob (const KernelJob& job);
    // Drops a job that was not taken yet.
    void cancelJob();

    // Number of job designs finished (deposited or discarded): lets tests see coalescing.
    std::atomic<int> designsCompleted { 0 };

private:
    void deposit (const KernelJob& job, const juce::AudioBuffer<float>& midKernel,
                  const juce::AudioBuffer<float>& sideKernel);

    QuorvinaQAudioProcessor& processor;
    juce::CriticalSection jobLock;
    juce::WaitableEvent jobEvent;   // automatic reset
    KernelJob pendingJob;
    bool hasJob = false;            // guarded by jobLock

    JUCE_DECLARE_NON_COPYABLE (FirKernelWorker)
};
