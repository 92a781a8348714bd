/*
 * Convolves audio with a long kernel cut into partitions of B samples, by overlap-save in the
 * frequency domain, as mid and side or as mono. Incoming samples fill a time-domain block; when it
 * is full, it is transformed into a ring of spectra, multiplied with the kernel partitions and
 * played during the next block. New kernels arrive through depositKernel in atomic slots, are
 * picked up at a block boundary and crossfaded in, then become the installed kernel. While process
 * is not running, feedHistory keeps the input history going so that process can resume with valid
 * output. Call prepare before either of them: both do nothing until then.
 */
#include "processor/dsp/LinearPhaseConvolver.h"

#include "processor/dsp/KernelDesign.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// The transform frame holds two blocks: transformBlock writes B samples at its start and B more
// from sample B on, and accumulate reads its result from the second half.
constexpr int B = LinearPhaseConvolver::blockLength;
constexpr int K = LinearPhaseConvolver::numBins;
constexpr int N = LinearPhaseConvolver::fftLength;

// Interleaved (re, im) bins of a real FFT into the split layout of a partition, and back.
void interleavedToSplit (const float* interleaved, float* split) noexcept
{
    for (int k = 0; k < K; ++k)
    {
        split[k] = interleaved[2 * k];
        split[K + k] = interleaved[2 * k + 1];
    }
}

void splitToInterleaved (const float* split, float* interleaved) noexcept
{
    for (int k = 0; k < K; ++k)
    {
        interleaved[2 * k] = split[k];
        interleaved[2 * k + 1] = split[K + k];
    }
}

// acc += kernel x history, bin by bin, complex, split layout.
void multiplyAccumulate (const float* __restrict kernel, const float* __restrict x, float* __restrict accRe,
                         float* __restrict accIm) noexcept
{
    // The real parts fill the first K floats of a partition and the imaginary parts the next K.
    // For one bin, (1 + 2i)(3 + 4i) adds 3 - 8 = -5 to accRe and 4 + 6 = 10 to accIm. The
    // __restrict pointers require that the kernel, history and accumulator do not overlap.
    const float* kr = kernel;
    const float* ki = kernel + K;
    const float* xr = x;
    const float* xi = x + K;
    for (int k = 0; k < K; ++k)
    {
        accRe[k] += kr[k] * xr[k] - ki[k] * xi[k];
        accIm[k] += kr[k] * xi[k] + ki[k] * xr[k];
    }
}

// The convolver writes every sample beyond +-10 or not a number as 0.
inline float sanitise (float v) noexcept
{
    // A value that is not a number fails both comparisons and so becomes 0; exactly 10 or -10
    // passes unchanged.
    return (v >= -10.0f && v <= 10.0f) ? v : 0.0f;
}
} // namespace

//==============================================================================
void LinearPhaseConvolver::ConvolverChannel::allocate (int spectraSize, int partitions)
{
    numPartitions = std::max (1, partitions);
    // Two blocks more than the partitions: backfillHistory may go back numPartitions completed
    // blocks, the oldest of these is transformed together with the block before it, and one more
    // block is being filled.
    blocks.assign ((size_t) (numPartitions + 2) * B, 0.0f);
    output.assign ((size_t) B, 0.0f);
    crossfadeOutput.assign ((size_t) B, 0.0f);
    history.assign ((size_t) spectraSize, 0.0f);
    splitAccumulator.assign ((size_t) (2 * K), 0.0f);
    // Blocks from spectraFrom up to, but not including, blocksDone have their spectra in the
    // history; with both at 0 nothing is left to backfill.
    blocksDone = spectraFrom = 0;
}

// Returns the channel to silence without allocating. The accumulator and crossfadeOutput keep
// their old contents, as accumulate overwrites both before anything reads them.
void LinearPhaseConvolver::ConvolverChannel::clear() noexcept
{
    // A cleared history is silence before block 0, and the spectrum of silence is zero: it is
    // complete as it stands.
    std::fill (blocks.begin(), blocks.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    std::fill (history.begin(), history.end(), 0.0f);
    blocksDone = spectraFrom = 0;
}

//==============================================================================
LinearPhaseConvolver::LinearPhaseConvolver()
{
    // Sizes the frame and the installed spectra before prepare has run, because kernelToPartitions
    // depends on frameLength, numPartitions and spectraSize. The spectra stay zero here; the pure
    // delay is installed by prepare.
    frameLength = maxKernelLength (sampleRate);
    numPartitions = std::max (1, (frameLength + B - 1) / B);
    spectraSize = numPartitions * floatsPerPartition;
    midSpectra.assign ((size_t) spectraSize, 0.0f);
    sideSpectra.assign ((size_t) spectraSize, 0.0f);
}

// Sizes everything for the rate and leaves a pure delay playing. It reallocates the spectra and
// overwrites the slot states whoever owns them, so neither process nor depositKernel may run at
// the same time.
void LinearPhaseConvolver::prepare (double newSampleRate, int blockSize, int)
{
    handOver.prepare (blockSize);
    audioFft.prepare();
    kernelFft.prepare();
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 48000.0;
    frameLength = maxKernelLength (sampleRate);
    // Rounded up, so a frame that is not a multiple of B still gets a partition for its last
    // samples.
    numPartitions = std::max (1, (frameLength + B - 1) / B);
    spectraSize = numPartitions * floatsPerPartition;
    // The crossfade takes 25 ms: 48000 x 0.025 = 1200 samples at 48 kHz.
    crossfadeLength = std::max (1, (int) std::lround (sampleRate * 0.025));

    mid.allocate (spectraSize, numPartitions);
    side.allocate (spectraSize, numPartitions);
    midSpectra.assign ((size_t) spectraSize, 0.0f);
    sideSpectra.assign ((size_t) spectraSize, 0.0f);
    for (auto& slot : slots)
    {
        slot.midSpectra.assign ((size_t) spectraSize, 0.0f);
        slot.sideSpectra.assign ((size_t) spectraSize, 0.0f);
        slot.midRange = slot.sideRange = {};
        std::fill (std::begin (slot.firMask), std::end (slot.firMask), false);
        slot.stamp.store (0, std::memory_order_relaxed);
        slot.state.store (KernelSlot::free, std::memory_order_release);
    }
    slotInUse = -1;
    crossfadePosition = 0.0f;

    prepared = true;
    installPureDelay();
    reset();
}

// Installs a kernel of a single 1 at the frame's centre, so the audio passes unchanged but with
// the delay of a centred kernel. It carries no band, hence the zero shares. It allocates a buffer
// and writes the installed spectra directly, so it does not belong on the audio thread.
void LinearPhaseConvolver::installPureDelay()
{
    juce::AudioBuffer<float> delay (1, frameLength);
    delay.clear();
    delay.setSample (0, frameLength / 2, 1.0f);
    midRange = kernelToPartitions (delay, midSpectra);
    sideRange = kernelToPartitions (delay, sideSpectra);
    std::fill (std::begin (installedShare), std::end (installedShare), 0.0f);
    crossfadePosition = 0.0f;
    freeSlotInUse();
    playInstalledKernel();
}

// Clears the audio and any crossfade but keeps the installed kernel. Kernels waiting in ready
// slots are dropped; the compare-and-swap leaves a slot in `filling` to the builder, whose kernel
// can still arrive afterwards.
void LinearPhaseConvolver::reset() noexcept
{
    mid.clear();
    side.clear();
    inputPosition = outputPosition = 0;
    outputReady = false;
    primePending = false;
    crossfadePosition = 0.0f;
    freeSlotInUse();
    playInstalledKernel();
    for (auto& slot : slots)
    {
        int expected = KernelSlot::ready;
        slot.state.compare_exchange_strong (expected, KernelSlot::free, std::memory_order_acq_rel);
    }
}

// Drops the crossfade's target without mixing it in; commitCrossfade is the way to keep what the
// fade had reached. Does nothing when no crossfade is running.
void LinearPhaseConvolver::freeSlotInUse() noexcept
{
    if (slotInUse >= 0)
        slots[slotInUse].state.store (KernelSlot::free, std::memory_order_release);
    slotInUse = -1;
}

// Designs the mid and side kernels here and installs them at once, with no slot and no crossfade.
// It writes the spectra that process reads, so the two must not run together.
void LinearPhaseConvolver::buildKernelNow (const BandSettings settings[numBands], const bool mask[numBands], double rate,
                                           int resolutionIndex)
{
    const double fs = (std::isfinite (rate) && rate > 0.0) ? rate : 48000.0;
    const int L = linearPhaseKernelLength (resolutionIndex, fs);
    juce::AudioBuffer<float> kernel;
    designLinearPhaseKernel (settings, mask, false, fs, L, kernel);
    midRange = kernelToPartitions (kernel, midSpectra);
    designLinearPhaseKernel (settings, mask, true, fs, L, kernel);
    sideRange = kernelToPartitions (kernel, sideSpectra);
    // A masked band is carried in full and the others not at all, as no earlier kernel is mixed
    // in.
    for (int b = 0; b < numBands; ++b)
        installedShare[b] = mask[b] ? 1.0f : 0.0f;
    crossfadePosition = 0.0f;
    freeSlotInUse();
    playInstalledKernel();
}

// Describes an output block played by the installed kernel alone. With from equal to to, the share
// from + c (to - from) stays the same whatever c is, so the zero position and step are merely tidy
// values.
void LinearPhaseConvolver::playInstalledKernel() noexcept
{
    std::copy (std::begin (installedShare), std::end (installedShare), playing.from);
    std::copy (std::begin (installedShare), std::end (installedShare), playing.to);
    playing.c0 = playing.step = 0.0f;
}

// Cuts a kernel into B-sample partitions and transforms each into split layout. The spectra are
// zeroed first, so partitions without content read as silence whatever the vector held before.
// With B = 512 and a frame of 8192 samples, the pure delay's 1 at sample 4096 falls in partition 8
// of 16 and the returned range is { 8, 9 }. An empty kernel gives an empty range.
PartitionRange LinearPhaseConvolver::kernelToPartitions (const juce::AudioBuffer<float>& kernel, std::vector<float>& spectra)
{
    kernelFft.prepare();   // nothing to do once the convolver is prepared
    if ((int) spectra.size() != spectraSize)
        spectra.assign ((size_t) spectraSize, 0.0f);
    else
        std::fill (spectra.begin(), spectra.end(), 0.0f);
    if (kernel.getNumChannels() < 1 || kernel.getNumSamples() < 1)
        return {};

    // A kernel longer than the frame loses its tail; a shorter one is centred, which keeps the
    // delay the same for every length. A kernel of 4096 samples in a frame of 16384 starts at
    // 6144, so its middle falls at 6144 + 2048 = 8192, the frame's middle.
    const int kernelLength = std::min (frameLength, kernel.getNumSamples());
    const int offset = std::max (0, (frameLength - kernelLength) / 2);
    const float* k = kernel.getReadPointer (0);
    // Starts empty, with begin past the last partition, so the min and max below work from the
    // first partition found. A zero partition between two filled ones stays inside the range, with
    // its spectrum left at zero.
    PartitionRange range { numPartitions, 0 };
    for (int p = 0; p < numPartitions; ++p)
    {
        const int first = std::max (p * B, offset);
        const int last = std::min (p * B + B, offset + kernelLength);
        if (first >= last)
            continue;
        float* t = kernelFft.time();
        // The kernel's samples take the first half of the frame and zeros the rest, so the
        // wrap-around of the circular convolution falls in the half that accumulate discards.
        std::fill (t, t + N, 0.0f);
        bool allZero = true;
        for (int i = first; i < last; ++i)
        {
            const float v = k[i - offset];
            t[i - p * B] = v;
            allZero = allZero && v == 0.0f;
        }
        // A partition of zeros has a spectrum of zeros: no transform, and the audio thread skips it.
        if (allZero)
            continue;
        kernelFft.forward();
        interleavedToSplit (kernelFft.spectrum(), spectra.data() + (size_t) p * floatsPerPartition);
        range.begin = std::min (range.begin, p);
        range.end = std::max (range.end, p + 1);
    }
    return range.isEmpty() ? PartitionRange {} : range;
}

// Claims a slot, fills it with the transformed kernels and publishes it as `ready`. A free slot is
// preferred; otherwise the oldest waiting kernel is overwritten, since a newer one replaces it
// anyway. The slot in `inUse` is left alone. Returns false before prepare or when no slot could be
// claimed, and the kernel is then not delivered. It transforms with kernelFft, apart from the
// audio thread's audioFft.
bool LinearPhaseConvolver::depositKernel (const juce::AudioBuffer<float>& midKernel, const juce::AudioBuffer<float>& sideKernel,
                                          const bool mask[numBands], std::uint64_t stamp)
{
    if (! prepared)
        return false;

    // The audio thread may take or free a ready slot between the scan and the compare-and-swap,
    // or hold one for a moment while it checks its stamp: rescan a few times before giving up.
    int claimed = -1;
    for (int attempt = 0; attempt < 64 && claimed < 0; ++attempt)
    {
        for (int i = 0; i < numSlots && claimed < 0; ++i)
        {
            int expected = KernelSlot::free;
            if (slots[i].state.compare_exchange_strong (expected, KernelSlot::filling, std::memory_order_acq_rel))
                claimed = i;
        }
        if (claimed >= 0)
            break;

        int oldest = -1;
        std::uint64_t oldestStamp = 0;
        for (int i = 0; i < numSlots; ++i)
        {
            if (slots[i].state.load (std::memory_order_acquire) != KernelSlot::ready)
                continue;
            const auto s = slots[i].stamp.load (std::memory_order_relaxed);
            if (oldest < 0 || s < oldestStamp)
            {
                oldest = i;
                oldestStamp = s;
            }
        }
        if (oldest >= 0)
        {
            // The slot may have changed hands since the scan; if so the exchange fails and the
            // next attempt scans again.
            int expected = KernelSlot::ready;
            if (slots[oldest].state.compare_exchange_strong (expected, KernelSlot::filling, std::memory_order_acq_rel))
                claimed = oldest;
        }
        if (claimed < 0)
            std::this_thread::yield();
    }
    if (claimed < 0)
        return false;

    auto& slot = slots[claimed];
    slot.midRange = kernelToPartitions (midKernel, slot.midSpectra);
    slot.sideRange = kernelToPartitions (sideKernel, slot.sideSpectra);
    std::copy (mask, mask + numBands, slot.firMask);
    // A stamp of 0 asks for the next number of the convolver's own counter. It is stored before
    // the release of `ready`, which makes the stamp, ranges, mask and spectra visible together.
    slot.stamp.store (stamp != 0 ? stamp : stampCounter.fetch_add (1) + 1, std::memory_order_relaxed);
    slot.state.store (KernelSlot::ready, std::memory_order_release);
    return true;
}

//==============================================================================
void LinearPhaseConvolver::freeReadySlotIfOlder (int index, std::uint64_t limit) noexcept
{
    // The slot is held as `inUse` for a moment so that the builder cannot refill it between
    // reading the stamp and deciding. A stamp equal to the limit is kept and goes back to `ready`.
    auto& slot = slots[index];
    int expected = KernelSlot::ready;
    if (! slot.state.compare_exchange_strong (expected, KernelSlot::inUse, std::memory_order_acq_rel))
        return;
    const bool stale = slot.stamp.load (std::memory_order_relaxed) < limit;
    slot.state.store (stale ? KernelSlot::free : KernelSlot::ready, std::memory_order_release);
}

// Makes the newest waiting kernel the target of a new crossfade. If the builder reclaims the slot
// between the scan and the exchange, nothing changes and the next block tries again.
void LinearPhaseConvolver::takeNewestReadyKernel() noexcept
{
    int newest = -1;
    std::uint64_t newestStamp = 0;
    for (int i = 0; i < numSlots; ++i)
    {
        if (slots[i].state.load (std::memory_order_acquire) != KernelSlot::ready)
            continue;
        const auto s = slots[i].stamp.load (std::memory_order_relaxed);
        // On equal stamps the later slot wins.
        if (newest < 0 || s >= newestStamp)
        {
            newest = i;
            newestStamp = s;
        }
    }
    if (newest < 0)
        return;

    int expected = KernelSlot::ready;
    if (! slots[newest].state.compare_exchange_strong (expected, KernelSlot::inUse, std::memory_order_acq_rel))
        return;
    // Owned now: the stamp cannot change any more (the builder may have refilled it since the scan).
    newestStamp = slots[newest].stamp.load (std::memory_order_relaxed);

    // A crossfade still running is frozen into the installed kernel first, so the new fade starts
    // from what is being heard instead of jumping back to the older kernel.
    commitCrossfade();
    slotInUse = newest;
    crossfadePosition = 0.0f;

    for (int i = 0; i < numSlots; ++i)
        if (i != newest)
            freeReadySlotIfOlder (i, newestStamp);
}

// Ends a crossfade where it stands: the installed spectra become the mix at position x and the
// slot is freed.
void LinearPhaseConvolver::commitCrossfade() noexcept
{
    if (slotInUse < 0)
        return;
    auto& slot = slots[slotInUse];
    const float x = crossfadePosition;
    // Convolution is linear: the mix of the two kernels plays exactly what the crossfade had reached.
    const auto mix = [x] (std::vector<float>& current, const std::vector<float>& target, PartitionRange range)
    {
        const size_t begin = (size_t) range.begin * LinearPhaseConvolver::floatsPerPartition;
        const size_t end = (size_t) range.end * LinearPhaseConvolver::floatsPerPartition;
        for (size_t i = begin; i < end; ++i)
            current[i] = (1.0f - x) * current[i] + x * target[i];
    };
    // The union covers both kernels: a partition only one of them fills still has to be scaled,
    // and outside the union both are zero.
    const auto midUnion = midRange.unionWith (slot.midRange);
    const auto sideUnion = sideRange.unionWith (slot.sideRange);
    mix (midSpectra, slot.midSpectra, midUnion);
    mix (sideSpectra, slot.sideSpectra, sideUnion);
    midRange = midUnion;
    // At x = 0.25 a band that only the target has goes from share 0 to 0.25, and one that only the
    // installed kernel has goes from 1 to 0.75.
    sideRange = sideUnion;
    // The mix carries a band that one kernel has at the weight the crossfade had reached.
    for (int b = 0; b < numBands; ++b)
        installedShare[b] += x * ((slot.firMask[b] ? 1.0f : 0.0f) - installedShare[b]);
    // Freed after the mix has read the slot, because the builder may start overwriting it at once.
    slot.state.store (KernelSlot::free, std::memory_order_release);
    slotInUse = -1;
    crossfadePosition = 0.0f;
}

// Completes a crossfade: the target becomes the installed kernel and the slot goes back to the
// builder with the old spectra in it.
void LinearPhaseConvolver::installTargetNow() noexcept
{
    if (slotInUse < 0)
        return;
    auto& slot = slots[slotInUse];
    // Exchanged, not copied: the audio thread never allocates, and the slot is overwritten in full
    // by its next fill anyway.
    midSpectra.swap (slot.midSpectra);
    sideSpectra.swap (slot.sideSpectra);
    std::swap (midRange, slot.midRange);
    std::swap (sideRange, slot.sideRange);
    for (int b = 0; b < numBands; ++b)
        installedShare[b] = slot.firMask[b] ? 1.0f : 0.0f;
    slot.state.store (KernelSlot::free, std::memory_order_release);
    slotInUse = -1;
    crossfadePosition = 0.0f;
}

// Takes up a flush request once. A target older than the flush stamp stops fading in and stays at
// the weight it had reached; ready kernels older than the stamp are freed.
void LinearPhaseConvolver::applyPendingFlush() noexcept
{
    if (! flushRequested.exchange (false, std::memory_order_acquire))
        return;
    const auto limit = flushStamp.load (std::memory_order_acquire);
    if (slotInUse >= 0 && slots[slotInUse].stamp.load (std::memory_order_relaxed) < limit)
        commitCrossfade();
    for (int i = 0; i < numSlots; ++i)
        if (i != slotInUse)
            freeReadySlotIfOlder (i, limit);
}

//==============================================================================
void LinearPhaseConvolver::transformBlock (ConvolverChannel& ch, long long index) noexcept
{
    float* t = audioFft.time();
    // Overlap-save transforms each block together with the one before it; before block 0 there is
    // silence. The spectrum goes to the ring place index modulo numPartitions, over the block
    // numPartitions earlier, which no partition needs any more.
    if (index > 0)
        std::copy (ch.block (index - 1), ch.block (index - 1) + B, t);
    else
        std::fill (t, t + B, 0.0f);
    std::copy (ch.block (index), ch.block (index) + B, t + B);
    audioFft.forward();
    interleavedToSplit (audioFft.spectrum(), ch.history.data() + (size_t) (index % numPartitions) * floatsPerPartition);
}

// Counts the filled block as done. Without a transform the earlier spectra no longer reach up to
// the newest block, so spectraFrom moves to the end and backfillHistory has to rebuild them from
// the stored samples.
void LinearPhaseConvolver::completeBlock (ConvolverChannel& ch, bool transform) noexcept
{
    ++ch.blocksDone;
    if (transform)
        transformBlock (ch, ch.blocksDone - 1);
    else
        ch.spectraFrom = ch.blocksDone;
}

// Transforms stored blocks from the newest missing one backwards, at most maxBlocks of them, and
// stops at the oldest block a kernel partition can reach.
void LinearPhaseConvolver::backfillHistory (ConvolverChannel& ch, long long maxBlocks) noexcept
{
    const long long oldestNeeded = std::max (0LL, ch.blocksDone - numPartitions);
    for (; maxBlocks > 0 && ch.spectraFrom > oldestNeeded; --maxBlocks)
        transformBlock (ch, --ch.spectraFrom);
}

void LinearPhaseConvolver::accumulate (ConvolverChannel& ch, const std::vector<float>& spectra, PartitionRange range,
                                       float* out) noexcept
{
    float* accRe = ch.splitAccumulator.data();
    float* accIm = accRe + K;
    std::fill (accRe, accRe + 2 * K, 0.0f);
    // Partition p is paired with the block p blocks before the newest, wrapping round the ring:
    // with 8 partitions and the newest at 2, partition 5 uses place (2 - 5 + 8) % 8 = 5. An empty
    // range leaves the accumulator at zero and so gives silence.
    const int h = std::max (0, ch.historyIndex());
    for (int p = range.begin; p < range.end; ++p)
    {
        const int x = (h - p + numPartitions) % numPartitions;
        multiplyAccumulate (spectra.data() + (size_t) p * floatsPerPartition,
                            ch.history.data() + (size_t) x * floatsPerPartition, accRe, accIm);
    }
    splitToInterleaved (accRe, audioFft.spectrum());
    audioFft.inverse();
    // Overlap-save keeps the second half; the transform pair leaves everything scaled by N.
    const float* y = audioFft.time() + B;
    constexpr float scale = 1.0f / (float) N;
    for (int i = 0; i < B; ++i)
        out[i] = y[i] * scale;
}

// Renders one output block of a channel. During a crossfade both kernels run over the same
// history, which doubles the convolution work, and their outputs are mixed sample by sample. c is
// a copy, so mid and side can start from the same position and fade together.
void LinearPhaseConvolver::renderBlock (ConvolverChannel& ch, const std::vector<float>& current, PartitionRange currentRange,
                                        const std::vector<float>* targetSpectra, PartitionRange targetRange, float c,
                                        float step) noexcept
{
    float* out = ch.output.data();
    accumulate (ch, current, currentRange, out);
    if (targetSpectra == nullptr)
        return;
    float* t = ch.crossfadeOutput.data();
    accumulate (ch, *targetSpectra, targetRange, t);
    for (int i = 0; i < B; ++i)
    {
        out[i] = (1.0f - c) * out[i] + c * t[i];
        c = std::min (1.0f, c + step);
    }
}

// Renders the output for the last completed block again, so that process can start playing in the
// middle of a block. With no block completed there is nothing to convolve and the output is
// silence.
void LinearPhaseConvolver::primeOutput (ConvolverChannel& ch, const std::vector<float>& spectra, PartitionRange range) noexcept
{
    if (ch.blocksDone == 0)
    {
        std::fill (ch.output.begin(), ch.output.end(), 0.0f);
        return;
    }
    // Whatever zero-latency mode has not transformed yet is transformed now.
    backfillHistory (ch, ch.blocksDone);
    accumulate (ch, spectra, range, ch.output.data());
}

// Replaces the buffer's audio in place with the convolved signal, in runs that may be of any
// length relative to B, and records for the band engine what each sample carries.
void LinearPhaseConvolver::process (juce::AudioBuffer<float>& buffer, int numSamples, bool stereo) noexcept
{
    applyPendingFlush();
    handOver.begin();
    if (! prepared || numSamples < 1 || buffer.getNumChannels() < 1)
    {
        // Closes the record with no piece in it, so every band reads as not carried and the band
        // engine does not act on the previous call's shares.
        handOver.end (0);
        return;
    }
    const int n = std::min (numSamples, buffer.getNumSamples());
    // Without the side, channel 0 alone is processed and a second channel stays as it came.
    const bool withSide = stereo && buffer.getNumChannels() >= 2;

    if (primePending)
    {
        primeOutput (mid, midSpectra, midRange);
        if (withSide)
            primeOutput (side, sideSpectra, sideRange);
        playInstalledKernel();
        // The output starts at the input's place within the block, which keeps the delay of one
        // block that normal playing has.
        outputPosition = inputPosition;
        outputReady = true;
        primePending = false;
    }
    // The block left over from the last call goes on from outputPosition: at a step of 1/1200, 128
    // samples in, its crossfade starts this call 128/1200 = 0.107 further on.
    handOver.play (0, playing, outputReady ? outputPosition : 0);

    float* left = buffer.getWritePointer (0);
    float* right = withSide ? buffer.getWritePointer (1) : nullptr;

    int done = 0;
    while (done < n)
    {
        // A run ends where the input block is full or the output block is used up, so the exchange
        // never crosses the end of either.
        int run = std::min (n - done, B - inputPosition);
        if (outputReady)
            run = std::min (run, B - outputPosition);

        if (right != nullptr)
            exchangeStereo (left + done, right + done, run);
        else
            exchangeMono (left + done, run);

        done += run;
        inputPosition += run;
        if (outputReady)
        {
            outputPosition += run;
            if (outputPosition >= B)
            {
                outputPosition = 0;
                outputReady = false;
            }
        }

        if (inputPosition == B)
        {
            renderNextBlock (withSide);
            // When the call ends exactly here, this piece starts at the call's length and plays no
            // sample; the record skips it and the next call plays it again from sample 0.
            handOver.play (done, playing, 0);
        }
    }
    handOver.end (n);
}

void LinearPhaseConvolver::exchangeStereo (float* l, float* r, int run) noexcept
{
    // The input is stored before the output is written, because both share the same buffer.
    // Halving here lets m + s and m - s restore left and right without further scaling.
    float* midIn = mid.filling() + inputPosition;
    float* sideIn = side.filling() + inputPosition;
    for (int i = 0; i < run; ++i)
    {
        midIn[i] = (l[i] + r[i]) * 0.5f;
        sideIn[i] = (l[i] - r[i]) * 0.5f;
    }
    if (! outputReady)
    {
        std::fill (l, l + run, 0.0f);
        std::fill (r, r + run, 0.0f);
        return;
    }
    const float* midOut = mid.output.data() + outputPosition;
    const float* sideOut = side.output.data() + outputPosition;
    for (int i = 0; i < run; ++i)
    {
        const float m = midOut[i], s = sideOut[i];
        l[i] = sanitise (m + s);
        r[i] = sanitise (m - s);
    }
}

void LinearPhaseConvolver::exchangeMono (float* l, int run) noexcept
{
    std::copy (l, l + run, mid.filling() + inputPosition);
    if (! outputReady)
    {
        std::fill (l, l + run, 0.0f);
        return;
    }
    const float* midOut = mid.output.data() + outputPosition;
    for (int i = 0; i < run; ++i)
        l[i] = sanitise (midOut[i]);
}

// Runs at each full input block: picks up a kernel, completes the block, renders, then moves the
// crossfade on. Completing comes before rendering because the kernel's first partition is
// multiplied with the newest block.
void LinearPhaseConvolver::renderNextBlock (bool withSide) noexcept
{
    takeNewestReadyKernel();
    const KernelSlot* target = slotInUse >= 0 ? &slots[slotInUse] : nullptr;
    const float step = target != nullptr ? 1.0f / (float) crossfadeLength : 0.0f;
    // What the block carries, for the band engine: written before the install below moves the
    // installed kernel on.
    for (int b = 0; b < numBands; ++b)
    {
        playing.from[b] = installedShare[b];
        playing.to[b] = target != nullptr ? (target->firMask[b] ? 1.0f : 0.0f) : installedShare[b];
    }
    playing.c0 = crossfadePosition;
    playing.step = step;
    completeBlock (mid, true);
    if (withSide)
        completeBlock (side, true);
    renderBlock (mid, midSpectra, midRange, target != nullptr ? &target->midSpectra : nullptr,
                 target != nullptr ? target->midRange : PartitionRange {}, crossfadePosition, step);
    if (withSide)
        renderBlock (side, sideSpectra, sideRange, target != nullptr ? &target->sideSpectra : nullptr,
                     target != nullptr ? target->sideRange : PartitionRange {}, crossfadePosition, step);
    if (target != nullptr)
    {
        // With 512-sample blocks and a 1200-sample crossfade the position goes 0.427, 0.853, then
        // 1. The third block already reaches the target in full within itself, so installing the
        // target after it causes no jump.
        crossfadePosition = std::min (1.0f, crossfadePosition + (float) B * step);
        if (crossfadePosition >= 1.0f)
            installTargetNow();
    }
    inputPosition = 0;
    outputPosition = 0;
    outputReady = true;
}

// Records input without producing output, so the convolver can take over later. Until a switch is
// coming it stores plain samples and does no transforms; once switchComing is set, new blocks are
// transformed as they fill and older ones are caught up gradually.
void LinearPhaseConvolver::feedHistory (const juce::AudioBuffer<float>& input, int numSamples, bool switchComing) noexcept
{
    if (! prepared || input.getNumChannels() < 1 || numSamples < 1)
        return;
    const int n = std::min (numSamples, input.getNumSamples());
    const float* left = input.getReadPointer (0);
    const float* right = input.getNumChannels() >= 2 ? input.getReadPointer (1) : nullptr;

    int done = 0;
    while (done < n)
    {
        const int run = std::min (n - done, B - inputPosition);
        float* midIn = mid.filling() + inputPosition;
        if (right != nullptr)
        {
            float* sideIn = side.filling() + inputPosition;
            for (int i = 0; i < run; ++i)
            {
                midIn[i] = (left[done + i] + right[done + i]) * 0.5f;
                sideIn[i] = (left[done + i] - right[done + i]) * 0.5f;
            }
        }
        else
        {
            std::copy (left + done, left + done + run, midIn);
        }
        done += run;
        inputPosition += run;
        if (inputPosition == B)
        {
            completeBlock (mid, switchComing);
            if (right != nullptr)
                completeBlock (side, switchComing);
            inputPosition = 0;
        }
    }
    if (switchComing)
    {
        // A few transforms per call: the history is complete well within the kernel build that a
        // switch waits for, without a burst in any one callback.
        const long long budget = 2 + n / 64;
        backfillHistory (mid, budget);
        if (right != nullptr)
            backfillHistory (side, budget);
    }
    // Any rendered output belongs to a time now past, so it is dropped and the next process call
    // primes a new block.
    outputPosition = 0;
    outputReady = false;
    primePending = true;
}
