#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/KernelHandOver.h"
#include "processor/dsp/KernelSlot.h"
#include "processor/dsp/RealFft.h"

// Renders the linear-phase bands: converts the block to mid and side, convolves each with its own
// kernel by uniformly partitioned overlap-save FFT convolution (512-sample blocks, 1024-point
// FFTs) and converts back, in place. Every kernel is centred in a frame of maxKernelLength
// samples, so the latency is frameLength / 2 + 512 whatever the resolution.
//
// New kernels arrive from the kernel builder through three lock-free slots (see KernelSlot) and
// replace the current kernel with a 25 ms crossfade at a block boundary; the first kernel after a
// switch to linear phase is installed at once. In zero-latency mode feedHistory keeps the input
// history current, so the first linear-phase block already has its full output. It keeps it in the
// time domain, which costs no transforms; only while a switch to linear phase is on its way does it
// also bring the history's spectra up to date, a few blocks per call, so the first linear block
// finds them ready (or transforms the few still missing).
//
// Partition spectra are stored per 512-sample partition as 1026 floats: the real parts of the
// 513 non-negative-frequency bins, then their imaginary parts (split, so the multiply-accumulate
// runs in plain vector loops).
class LinearPhaseConvolver
{
public:
    static constexpr int blockLength = 512;
    static constexpr int fftLength = 1024;
    static constexpr int numBins = fftLength / 2 + 1;
    static constexpr int floatsPerPartition = 2 * numBins;
    static constexpr int numSlots = 3;
    static constexpr int numBands = KernelSlot::numBands;

    LinearPhaseConvolver();

    // Sizes everything for a rate and for calls of up to blockSize samples, installs a pure delay
    // and resets. Message thread, under the processor's dspLock, while the audio thread is stopped.
    void prepare (double sampleRate, int blockSize, int numChannels);
    // Clears the audio history and frees every slot; the installed kernel stays.
    void reset() noexcept;
    // Designs the mid and side kernels of the masked bands and installs them at once, without a
    // crossfade (prepare).
    void buildKernelNow (const BandSettings settings[numBands], const bool mask[numBands], double sampleRate, int resolutionIndex);

    // Audio thread, linear-phase mode: convolves channels 0 and 1 (mid only without stereo) in place.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, bool stereo) noexcept;
    // Audio thread, zero-latency mode: keeps the mid/side input history current, audio unchanged.
    // switchComing: linear phase has been asked for, so the history's spectra are brought up to
    // date as well (spread over the calls until linear phase starts).
    void feedHistory (const juce::AudioBuffer<float>& input, int numSamples, bool switchComing = false) noexcept;
    // Audio thread: takes a flush request of the timer and retires kernels older than its stamp.
    void applyPendingFlush() noexcept;
    // Audio thread: starts a crossfade to the newest ready kernel and frees older ready ones.
    void takeNewestReadyKernel() noexcept;
    // Audio thread: makes the crossfade target current at once (start of linear phase).
    void installTargetNow() noexcept;

    // Builder side (under the processor's dspLock): claims a slot, writes the kernels' partitions,
    // the mask and the stamp and marks it ready. A stamp of 0 takes the next value of stampCounter.
    // Returns false when no slot could be claimed (the caller must post the job again).
    bool depositKernel (const juce::AudioBuffer<float>& midKernel, const juce::AudioBuffer<float>& sideKernel,
                        const bool mask[numBands], std::uint64_t stamp);
    // Cuts a kernel, centred in the frame, into 512-sample partitions and transforms each; returns
    // the range of partitions that are not all zero. Uses kernelFft (never the audio thread).
    PartitionRange kernelToPartitions (const juce::AudioBuffer<float>& kernel, std::vector<float>& spectra);

    bool isPrepared() const noexcept { return prepared; }
    int getFrameLength() const noexcept { return frameLength; }
    int getNumPartitions() const noexcept { return numPartitions; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getSlotInUse() const noexcept { return slotInUse; }
    float getCrossfadePosition() const noexcept { return crossfadePosition; }
    // How much of each band the output of the last process call carried, sample by sample (audio
    // thread). The band engine skips the bands carried throughout and runs those handed over at
    // the rest of the weight, so a band moving between the two engines is neither doubled nor
    // lost while its new kernel is built, and crossfades between them with the kernel.
    const KernelHandOver& getHandOver() const noexcept { return handOver; }

    // Hand-over slots; see KernelSlot for who may touch what.
    KernelSlot slots[numSlots];
    // Stamp source for deposits without a stamp.
    std::atomic<std::uint64_t> stampCounter { 0 };
    // Written by the timer before it raises flushRequested (release); the audio thread reads it
    // after taking the flag. Kernels with a smaller stamp are stale.
    std::atomic<std::uint64_t> flushStamp { 0 };
    std::atomic<bool> flushRequested { false };

private:
    struct ConvolverChannel
    {
        // The last numPartitions + 2 input blocks in the time domain, the newest one being filled:
        // every block the history holds, the block before the oldest (overlap-save transforms a
        // block together with its predecessor) and the block being filled.
        std::vector<float> blocks;
        std::vector<float> output;            // the block being played
        std::vector<float> crossfadeOutput;   // the crossfade target's block
        std::vector<float> history;  // ring of input-block spectra, the frequency-domain delay line
        std::vector<float> splitAccumulator;   // real parts, then imaginary parts, of the sum
        int numPartitions = 1;
        // Input blocks completed since the last clear; the history holds the spectra of blocks
        // [spectraFrom, blocksDone), which is complete once it reaches back numPartitions blocks.
        long long blocksDone = 0, spectraFrom = 0;

        void allocate (int spectraSize, int partitions);
        void clear() noexcept;
        float* block (long long index) noexcept
        {
            return blocks.data() + (size_t) (index % (numPartitions + 2)) * (size_t) blockLength;
        }
        float* filling() noexcept { return block (blocksDone); }
        // History slot of the newest completed block, -1 before the first.
        int historyIndex() const noexcept { return blocksDone > 0 ? (int) ((blocksDone - 1) % numPartitions) : -1; }
    };

    void commitCrossfade() noexcept;
    // Ends the block being filled; its spectrum joins the history when transform is set.
    void completeBlock (ConvolverChannel& ch, bool transform) noexcept;
    // Transforms missing spectra of the history, newest first, at most maxBlocks of them.
    void backfillHistory (ConvolverChannel& ch, long long maxBlocks) noexcept;
    void transformBlock (ConvolverChannel& ch, long long index) noexcept;
    // The sum over the partitions of kernel times history, back in the time domain: the B output
    // samples of the newest block into out.
    void accumulate (ConvolverChannel& ch, const std::vector<float>& spectra, PartitionRange range, float* out) noexcept;
    void renderBlock (ConvolverChannel& ch, const std::vector<float>& current, PartitionRange currentRange,
                      const std::vector<float>* target, PartitionRange targetRange, float c, float step) noexcept;
    void primeOutput (ConvolverChannel& ch, const std::vector<float>& spectra, PartitionRange range) noexcept;
    // Steps of process (inline, defined in LinearPhaseConvolver.cpp). One run within the current
    // block: the input goes into the block being filled as mid and side (mid alone in mono), the
    // output comes from the block being played.
    inline void exchangeStereo (float* left, float* right, int run) noexcept;
    inline void exchangeMono (float* left, int run) noexcept;
    // The block being filled is complete: its spectrum joins the history and the next output block
    // is rendered, crossfading towards the newest ready kernel.
    void renderNextBlock (bool withSide) noexcept;
    // Frees a ready slot whose stamp is below limit. Claims it first, so a slot the builder has
    // meanwhile refilled with a newer kernel is never freed on the strength of an old stamp.
    void freeReadySlotIfOlder (int index, std::uint64_t limit) noexcept;
    void freeSlotInUse() noexcept;
    void installPureDelay();
    // The block being played carries what the installed kernel carries.
    void playInstalledKernel() noexcept;

    RealFft audioFft { 10 };
    RealFft kernelFft { 10 };
    ConvolverChannel mid, side;
    std::vector<float> midSpectra, sideSpectra;
    PartitionRange midRange, sideRange;
    // How much of each band the installed spectra carry: 0 or 1, or where a crossfade was frozen
    // part-way the weight it had reached.
    float installedShare[numBands] {};
    KernelHandOver::Block playing;   // what the output block being played carries
    KernelHandOver handOver;
    double sampleRate = 48000.0;
    int frameLength = 0;
    int numPartitions = 1;
    int spectraSize = floatsPerPartition;
    int crossfadeLength = 1;
    int inputPosition = 0, outputPosition = 0;
    bool outputReady = false;
    bool primePending = false;
    bool prepared = false;
    int slotInUse = -1;
    float crossfadePosition = 0.0f;
};
