/*
 * Checks a convolver that filters mid and side with kernels centred in a fixed frame, mostly
 * against a plain time-domain convolution or a delayed copy of the input. A kernel reaches the
 * sound in two ways: installNow deposits, takes and installs it at once, while a bare
 * depositKernel leaves it for the next process call to take and crossfade in. The convolver keeps
 * its history from one run call to the next, so a test that needs a clean start resets it or
 * prepares a new one. The slot and flush tests play no audio and step the slot states by hand.
 */
#include <gtest/gtest.h>

#include "processor/dsp/KernelDesign.h"
#include "processor/dsp/LinearPhaseConvolver.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Half the 8192-sample frame used at 48 kHz plus one block: 4096 + 512 = 4608 samples. A kernel
// whose peak sits at the frame's centre delays the sound by exactly this much.
constexpr int latency48k = 8192 / 2 + 512;

// The seed fixes the samples, so a failing comparison can be repeated. One generator fills the
// channels in turn, which makes left and right differ and gives the side signal something to
// carry.
juce::AudioBuffer<float> noise (int channels, int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, dist (rng));
    return b;
}

// A kernel that just delays and scales. The callers put the impulse at length / 2, so centring in
// the frame gives the full latency: 2048 taps begin at (8192 - 2048) / 2 = 3072, and 3072 + 1024 +
// 512 = 4608.
juce::AudioBuffer<float> impulseKernel (int length, int position, float gain = 1.0f)
{
    juce::AudioBuffer<float> k (1, length);
    // A new AudioBuffer holds undefined samples, so the taps around the impulse must be cleared
    // before it is set.
    k.clear();
    k.setSample (0, position, gain);
    return k;
}

// Runs a buffer through the convolver in blocks of the given sizes (cycled), in place on a copy.
juce::AudioBuffer<float> run (LinearPhaseConvolver& conv, const juce::AudioBuffer<float>& input,
                              const std::vector<int>& blockSizes, bool stereo = true)
{
    juce::AudioBuffer<float> out (input);
    int pos = 0, which = 0;
    while (pos < out.getNumSamples())
    {
        // The pattern 3, 700, 129, 1, 2048 begins blocks at samples 0, 3, 703, 832 and 833, then
        // repeats from 2881. The last block is cut to what is left.
        const int n = std::min (blockSizes[(size_t) which++ % blockSizes.size()], out.getNumSamples() - pos);
        // The view points into the memory of out from pos on, so process writes its result
        // straight over the copied input.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        conv.process (view, n, stereo);
        pos += n;
    }
    return out;
}

// Installs kernels at once, as the first kernel after a switch to linear phase is.
void installNow (LinearPhaseConvolver& conv, const juce::AudioBuffer<float>& mid, const juce::AudioBuffer<float>& side,
                 std::uint64_t stamp = 1)
{
    const bool mask[24] {};
    ASSERT_TRUE (conv.depositKernel (mid, side, mask, stamp));
    // Taking makes the deposited kernel the crossfade's target; installing then ends that
    // crossfade before it begins, so the next block plays the kernel at full weight. The three
    // steps work only in this order.
    conv.takeNewestReadyKernel();
    conv.installTargetNow();
}

// GoogleTest builds a new fixture for each test, so no kernel, slot or history passes from one
// test to another. At 48 kHz the frame is 8192 samples and the crossfade 1200.
struct PreparedConvolver : ::testing::Test
{
    void SetUp() override { conv.prepare (48000.0, 512, 2); }
    LinearPhaseConvolver conv;
};

// Direct convolution of mid and side with kernels centred in the frame, delayed by one block.
juce::AudioBuffer<float> directConvolution (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& midKernel,
                                            const juce::AudioBuffer<float>& sideKernel, int frameLength)
{
    const int n = input.getNumSamples();
    std::vector<double> mid ((size_t) n), side ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Left 1 and right 0.5 give mid 0.75 and side 0.25, and the sum and difference at the end
        // return 1 and 0.5. The halving belongs here alone; a second one at the output would lose
        // 6 dB.
        mid[(size_t) i] = 0.5 * ((double) input.getSample (0, i) + input.getSample (1, i));
        side[(size_t) i] = 0.5 * ((double) input.getSample (0, i) - input.getSample (1, i));
    }
    const auto convolve = [&] (const std::vector<double>& x, const juce::AudioBuffer<float>& k)
    {
        const int lk = k.getNumSamples();
        // A kernel shorter than the frame sits in its middle: 1500 taps in 8192 begin at 3346, and
        // the extra block moves the first tap to 3858.
        const int start = (frameLength - lk) / 2 + LinearPhaseConvolver::blockLength;
        std::vector<double> y ((size_t) n, 0.0);
        const float* h = k.getReadPointer (0);
        // Each tap adds a delayed and scaled copy of the input. Because i begins at start + t, x
        // is never read before index 0, so the time before the input counts as silence.
        for (int t = 0; t < lk; ++t)
            if (h[t] != 0.0f)
                for (int i = start + t; i < n; ++i)
                    y[(size_t) i] += h[t] * x[(size_t) (i - start - t)];
        return y;
    };
    const auto ym = convolve (mid, midKernel), ys = convolve (side, sideKernel);
    juce::AudioBuffer<float> out (2, n);
    for (int i = 0; i < n; ++i)
    {
        out.setSample (0, i, (float) (ym[(size_t) i] + ys[(size_t) i]));
        out.setSample (1, i, (float) (ym[(size_t) i] - ys[(size_t) i]));
    }
    return out;
}
} // namespace

TEST (LinearPhaseConvolver, LatencyIsHalfTheFramePlusOneBlockAtEveryRate)
{
    // The frame is 8192 samples at the two lower rates, 16384 at 96 kHz and 32768 at 192 kHz; half
    // of each plus 512 gives the expected values.
    const std::pair<double, int> rows[] = { { 44100, 4608 }, { 48000, 4608 }, { 96000, 8704 }, { 192000, 16896 } };
    for (const auto& [rate, expected] : rows)
    {
        LinearPhaseConvolver conv;
        conv.prepare (rate, 512, 2);
        EXPECT_EQ (conv.getFrameLength() / 2 + LinearPhaseConvolver::blockLength, expected) << rate;
        // The crossfade is fixed in time, not in samples: 0.025 s is 1200 samples at 48 kHz and
        // 4800 at 192 kHz.
        EXPECT_EQ (conv.getCrossfadeLength(), (int) std::lround (rate * 0.025)) << rate;
    }
}

TEST_F (PreparedConvolver, EqualsDirectConvolutionForAnyBlockSize)
{
    // Kernels of different lengths and contents for mid and side: the side one fills the whole
    // frame (every partition), the mid one only the partitions around the centre.
    // Scaled so the output stays well inside the +-10 clamp.
    auto midKernel = noise (1, 1500, 11);
    auto sideKernel = noise (1, 8192, 12);
    midKernel.applyGain (0.05f);
    sideKernel.applyGain (0.02f);
    installNow (conv, midKernel, sideKernel);
    const auto input = noise (2, 12000, 13);
    const auto expected = directConvolution (input, midKernel, sideKernel, conv.getFrameLength());

    // Sizes at, just below and just above the internal block of 512, single samples, calls far
    // longer than the 512 given to prepare, and a mix that keeps shifting where calls end within
    // an internal block.
    const std::vector<std::vector<int>> blockPatterns = { { 512 }, { 1 }, { 64 }, { 511 }, { 513 }, { 4096 },
                                                          { 12000 }, { 3, 700, 129, 1, 2048 } };
    for (const auto& pattern : blockPatterns)
    {
        // Clears the history the previous pattern left behind. The kernels were installed once,
        // before the loop, so the comparison also needs them to survive a reset.
        conv.reset();
        const auto out = run (conv, input, pattern);
        double worst = 0.0, scale = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                worst = std::max (worst, (double) std::abs (out.getSample (c, i) - expected.getSample (c, i)));
                scale = std::max (scale, (double) std::abs (expected.getSample (c, i)));
            }
        // The limit follows the loudest expected sample: 2e-6 * 64 is 1.28e-4 of that peak, room
        // for float transforms against a sum in double.
        EXPECT_LT (worst, 2e-6 * scale * 64) << "first block size " << pattern[0] << ", pattern of " << pattern.size();
    }
}

TEST_F (PreparedConvolver, PureDelayAfterPrepareAndWithNoBands)
{
    const auto input = noise (2, 9000, 5);
    const auto check = [&] (const char* name)
    {
        conv.reset();
        const auto out = run (conv, input, { 300 });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                // The first 4608 output samples must be silence; from there on the output is the
                // input from 4608 samples earlier.
                const float expected = i >= latency48k ? input.getSample (c, i - latency48k) : 0.0f;
                ASSERT_NEAR (out.getSample (c, i), expected, 1e-5f) << name << " channel " << c << " sample " << i;
            }
    };
    check ("after prepare");
    BandSettings settings[24];
    bool mask[24] {};
    // With a mask that is false throughout, the design has to come out as a unit impulse at the
    // centre, so the same check must hold as straight after prepare.
    conv.buildKernelNow (settings, mask, 48000.0, 1);
    check ("no bands");
}

TEST_F (PreparedConvolver, CrossfadeTakes25MillisecondsAndIsContinuous)
{
    // From a pure delay to half the gain, on a constant input: the output falls in a straight line.
    juce::AudioBuffer<float> dc (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (dc.getWritePointer (c), 0.5f, 512);
    std::vector<float> out;
    // Twelve blocks are 6144 samples, more than the latency of 4608, so the output has settled at
    // 0.5 before the new kernel arrives.
    for (int b = 0; b < 12; ++b)
    {
        auto block = run (conv, dc, { 512 });
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
    }
    const bool mask[24] {};
    // The impulse is at the centre, as in the kernel already playing, so the delay stays the same
    // and just the gain changes during the crossfade.
    const auto half = impulseKernel (8192, 4096, 0.5f);
    ASSERT_TRUE (conv.depositKernel (half, half, mask, 7));

    // One block of 512 moves the crossfade by 512 / 1200 = 0.427, two by 0.853. The third would
    // reach 1536, so the fade ends inside that block, at sample 1200.
    const float expectedPositions[] = { 512.0f / 1200.0f, 1024.0f / 1200.0f };
    for (int b = 0; b < 4; ++b)
    {
        auto block = run (conv, dc, { 512 });
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        if (b < 2)
        {
            EXPECT_NEAR (conv.getCrossfadePosition(), expectedPositions[b], 1e-5f) << "block " << b;
            EXPECT_GE (conv.getSlotInUse(), 0);
        }
    }
    EXPECT_EQ (conv.getSlotInUse(), -1) << "the third block completes the crossfade and installs the kernel";
    EXPECT_NEAR (out.back(), 0.25f, 1e-5f);
    // Falling from 0.5 to 0.25 over 1200 samples is about 0.00021 per sample. A jump at a block
    // edge or at the end of the fade would exceed that slope; the 1e-5 allows for rounding.
    for (size_t i = 12 * 512 + 1; i < out.size(); ++i)
        ASSERT_LE (std::abs (out[i] - out[i - 1]), 0.25f / 1200.0f + 1e-5f) << "sample " << i;
}

TEST_F (PreparedConvolver, KernelArrivingMidCrossfadeFreezesTheMixAndFadesOnFromIt)
{
    juce::AudioBuffer<float> dc (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (dc.getWritePointer (c), 1.0f, 512);
    for (int b = 0; b < 12; ++b)
        run (conv, dc, { 512 });
    const bool mask[24] {};
    const auto zeroGain = impulseKernel (8192, 4096, 0.0f);
    const auto doubleGain = impulseKernel (8192, 4096, 2.0f);
    ASSERT_TRUE (conv.depositKernel (zeroGain, zeroGain, mask, 1));
    auto first = run (conv, dc, { 512 });
    EXPECT_NEAR (conv.getCrossfadePosition(), 512.0f / 1200.0f, 1e-5f);
    // After 512 of 1200 samples towards silence the output stands near 1 - 0.427 = 0.573. This is
    // the level the second fade has to start from.
    const float reached = first.getSample (0, 511);
    ASSERT_TRUE (conv.depositKernel (doubleGain, doubleGain, mask, 2));
    auto second = run (conv, dc, { 512 });
    // The new crossfade starts where the frozen one stood (no jump) and heads for the new kernel.
    EXPECT_NEAR (second.getSample (0, 0), reached, 0.01f);
    // The position reads 0.427 again, not 0.853: the second kernel began a crossfade of its own
    // instead of carrying the first one on.
    EXPECT_NEAR (conv.getCrossfadePosition(), 512.0f / 1200.0f, 1e-5f);
    for (int b = 0; b < 3; ++b)
        second = run (conv, dc, { 512 });
    EXPECT_NEAR (second.getSample (0, 511), 2.0f, 1e-4f);
}

TEST_F (PreparedConvolver, SlotsKeepTheNewestKernelAndReuseTheOldestReadyOne)
{
    const bool mask[24] {};
    const auto k = impulseKernel (2048, 1024);
    ASSERT_TRUE (conv.depositKernel (k, k, mask, 10));
    conv.takeNewestReadyKernel();                        // slot 0 in use
    ASSERT_TRUE (conv.depositKernel (k, k, mask, 11));   // slot 1
    ASSERT_TRUE (conv.depositKernel (k, k, mask, 12));   // slot 2
    EXPECT_EQ (conv.slots[0].state.load(), KernelSlot::inUse);
    ASSERT_TRUE (conv.depositKernel (k, k, mask, 13));   // no slot free: replaces the older ready one
    EXPECT_EQ (conv.slots[1].stamp.load(), 13u);
    EXPECT_EQ (conv.slots[2].stamp.load(), 12u);

    // Slot 1 now holds stamp 13 and slot 2 holds 12, so the choice has to follow the stamp and not
    // the slot's index or the order of filling.
    conv.takeNewestReadyKernel();
    EXPECT_EQ (conv.getSlotInUse(), 1);
    EXPECT_EQ (conv.slots[0].state.load(), KernelSlot::free) << "the frozen crossfade released its slot";
    EXPECT_EQ (conv.slots[2].state.load(), KernelSlot::free) << "an older ready kernel is dropped";
}

TEST_F (PreparedConvolver, FlushRetiresOnlyKernelsOfOlderGenerations)
{
    const bool mask[24] {};
    const auto k = impulseKernel (2048, 1024);
    // The generation fills the upper 32 bits and a counter the lower ones. Compared as whole
    // numbers, generation 2 with counter 3 is newer than generation 1 with counter 40, although
    // its counter is smaller.
    const std::uint64_t oldGeneration = (1ull << 32) | 40u, newGeneration = (2ull << 32) | 3u;
    ASSERT_TRUE (conv.depositKernel (k, k, mask, oldGeneration));
    ASSERT_TRUE (conv.depositKernel (k, k, mask, newGeneration));
    // The limit is stored before the flag, so whoever sees the request also finds the stamp that
    // goes with it. 2 << 32 lies above every stamp of generation 1 and below the new kernel's.
    conv.flushStamp.store (2ull << 32);
    conv.flushRequested.store (true);
    conv.applyPendingFlush();
    EXPECT_EQ (conv.slots[0].state.load(), KernelSlot::free);
    EXPECT_EQ (conv.slots[1].state.load(), KernelSlot::ready);
    EXPECT_FALSE (conv.flushRequested.load());
}

TEST_F (PreparedConvolver, OutputBeyondTenOrNotANumberIsWrittenAsZero)
{
    juce::AudioBuffer<float> input (2, 6000);
    for (int i = 0; i < 6000; ++i)
    {
        input.setSample (0, i, 20.0f);
        input.setSample (1, i, i % 2 == 0 ? std::nanf ("") : 1.0f);
    }
    const auto out = run (conv, input, { 512 });
    // A comparison with NaN is false, so this one condition fails both for a NaN and for a value
    // beyond 10. The loop begins where the first input sample comes out.
    for (int c = 0; c < 2; ++c)
        for (int i = latency48k; i < 6000; ++i)
            ASSERT_TRUE (std::abs (out.getSample (c, i)) <= 10.0f) << "channel " << c << " sample " << i;
}

TEST_F (PreparedConvolver, FirstBlockAfterFeedingHistoryIsTheDelayedInput)
{
    const auto input = noise (2, 20000, 3);
    // Zero-latency mode up to sample 9000 (feedHistory), linear phase from there.
    juce::AudioBuffer<float> head (2, 9000);
    for (int c = 0; c < 2; ++c)
        head.copyFrom (c, 0, input, c, 0, 9000);
    for (int pos = 0; pos < 9000; pos += 1000)
    {
        juce::AudioBuffer<float> view (head.getArrayOfWritePointers(), 2, pos, 1000);
        conv.feedHistory (view, 1000);
    }
    juce::AudioBuffer<float> tail (2, 11000);
    for (int c = 0; c < 2; ++c)
        tail.copyFrom (c, 0, input, c, 9000, 11000);
    // The first output sample here is input sample 9000 - 4608 = 4392, which the convolver has
    // seen through feedHistory alone. The two phases use different block sizes, 1000 and 333, so
    // neither may depend on the other's.
    const auto out = run (conv, tail, { 333 });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 11000; ++i)
            ASSERT_NEAR (out.getSample (c, i), input.getSample (c, 9000 + i - latency48k), 1e-5f)
                << "channel " << c << " sample " << i;
}

// Zero-latency mode keeps its history in the time domain and transforms it only while a switch is
// coming, a few blocks per call. Whether the switch finds the spectra complete, partly done or
// not begun, the first linear-phase blocks must be exactly those of a convolver that ran in linear
// phase all along.
TEST (LinearPhaseConvolverHistory, SwitchAfterAnyWarmUpEqualsAConvolverThatRanAllAlong)
{
    auto midKernel = noise (1, 4000, 21);
    auto sideKernel = noise (1, 8192, 22);
    midKernel.applyGain (0.03f);
    sideKernel.applyGain (0.02f);
    const auto input = noise (2, 30000, 23);
    const int switchAt = 20000;

    LinearPhaseConvolver reference;
    reference.prepare (48000.0, 512, 2);
    installNow (reference, midKernel, sideKernel);
    const auto expected = run (reference, input, { 512 });

    struct Row { const char* name; int blockSize; int warmCalls; };
    // warmCalls: how many of the last zero-latency calls had a switch coming (-1: all of them).
    const Row rows[] = { { "cold all along", 512, 0 }, { "warm all along", 512, -1 }, { "one warm call", 512, 1 },
                         { "two warm calls of 64", 64, 2 }, { "warm for the last 40 calls of 64", 64, 40 },
                         { "odd blocks, three warm calls", 333, 3 } };
    for (const auto& row : rows)
    {
        LinearPhaseConvolver conv;
        conv.prepare (48000.0, 512, 2);
        installNow (conv, midKernel, sideKernel);
        juce::AudioBuffer<float> out (input);
        std::vector<int> starts;
        // The starts are listed first so that the loop below can count calls back from the switch.
        // Sample 20000 is no multiple of 512, 64 or 333, so the last call before the switch is a
        // short one.
        for (int pos = 0; pos < switchAt; pos += row.blockSize)
            starts.push_back (pos);
        for (size_t k = 0; k < starts.size(); ++k)
        {
            const int n = std::min (row.blockSize, switchAt - starts[k]);
            // starts.size() - k counts the calls left, this one included. With blocks of 64 there
            // are 313 calls, so 40 warm calls begin at k = 273; with warmCalls 0 the count never
            // gets that low.
            const bool warm = row.warmCalls < 0 || (int) (starts.size() - k) <= row.warmCalls;
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, starts[k], n);
            conv.feedHistory (view, n, warm);
        }
        for (int pos = switchAt; pos < input.getNumSamples(); pos += row.blockSize)
        {
            const int n = std::min (row.blockSize, input.getNumSamples() - pos);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, pos, n);
            conv.process (view, n, true);
        }
        // Exact equality, with no tolerance: neither the warm-up nor the caller's block size may
        // change the arithmetic, although the reference ran in blocks of 512 throughout.
        for (int c = 0; c < 2; ++c)
            for (int i = switchAt; i < input.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << row.name << ", channel " << c << " sample " << i;
    }
}

TEST_F (PreparedConvolver, MonoBufferRunsOnlyTheMidChannel)
{
    const auto midKernel = impulseKernel (2048, 1024, 0.5f);
    // The side gain of 3 differs widely from the mid gain of 0.5, so any share of the side path in
    // the output would show at once.
    const auto sideKernel = impulseKernel (2048, 1024, 3.0f);
    installNow (conv, midKernel, sideKernel);
    juce::AudioBuffer<float> mono (1, 6000);
    for (int i = 0; i < 6000; ++i)
        mono.setSample (0, i, std::sin (0.01f * (float) i));
    const auto out = run (conv, mono, { 256 }, false);
    for (int i = latency48k; i < 6000; ++i)
        ASSERT_NEAR (out.getSample (0, i), 0.5f * mono.getSample (0, i - latency48k), 1e-5f) << i;
}

TEST_F (PreparedConvolver, ConcurrentDepositsNeverLoseTheNewestKernel)
{
    // A builder deposits kernels of rising stamps as fast as it can while the audio thread runs
    // blocks: at the end the newest kernel must be the one that plays.
    const bool mask[24] {};
    const int numKernels = 60;
    std::atomic<bool> builderDone { false };
    std::thread builder ([&]
    {
        for (int s = 1; s <= numKernels; ++s)
        {
            const auto k = impulseKernel (1024, 512, (float) s / (float) numKernels);
            // A refused deposit is tried again with the same stamp, so every stamp gets in and the
            // last one, with gain 60 / 60 = 1, is certain to have been deposited.
            while (! conv.depositKernel (k, k, mask, (std::uint64_t) s))
                std::this_thread::yield();
        }
        builderDone = true;
    });
    juce::AudioBuffer<float> dc (2, 128);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (dc.getWritePointer (c), 1.0f, 128);
    // This thread plays the audio thread's part, taking kernels and starting crossfades while the
    // builder is still filling slots.
    while (! builderDone.load())
        run (conv, dc, { 128 });
    builder.join();
    juce::AudioBuffer<float> out;
    // 200 blocks of 128 are 25600 samples, well past the latency and a full crossfade. Were kernel
    // 59 still playing, the output would be 59 / 60 = 0.983, far outside the tolerance.
    for (int b = 0; b < 200; ++b)
        out = run (conv, dc, { 128 });
    EXPECT_NEAR (out.getSample (0, 127), 1.0f, 1e-4f);
    EXPECT_NEAR (out.getSample (1, 127), 1.0f, 1e-4f);
}
