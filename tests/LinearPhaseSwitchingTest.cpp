/*
 * Drives the whole processor through its switches between zero-latency and linear-phase mode and
 * checks reported latency, level, continuity and threading. Three parties share the work:
 * timerCallback posts kernel jobs and changes the latency, a builder thread designs the kernels,
 * and the audio block installs or crossfades them. Most tests call the timer by hand and play
 * audio on the same thread, so they decide when each step happens and wait just for the builder.
 * settleKernels repeats that cycle until nothing new is posted, and the tests read the processor's
 * own counters and slots to see how far it has come.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"
#include "processor/FirKernelWorker.h"
#include "processor/dsp/FilterDesign.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace testing_helpers;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
// 4096 + 512 = 4608 samples, the share linear phase adds at 48 kHz. The oversampling share is
// reported on top of it.
constexpr int firLatency48k = 8192 / 2 + 512;

// The processor's audio, streamed block by block from a signal function, kept back to back.
struct Player
{
    // Held by reference, so the processor has to outlive the player.
    QuorvinaQAudioProcessor& p;
    // Takes the absolute sample index, so a test can ask for the input at any earlier moment, such
    // as k - latency, without having stored it.
    std::function<float (int channel, long k)> signal = [] (int, long) { return 0.0f; };
    long position = 0;
    // Output sample k of a channel is at out[c][k], because position and the vectors grow together
    // and are never reset.
    std::vector<float> out[2] {};

    void run (long samples, int blockSize = 512)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        while (samples > 0)
        {
            const int n = (int) std::min<long> (samples, blockSize);
            // The last block may be shorter: 20000 samples in blocks of 256 end with one of 32.
            // The final argument lets the buffer shrink without giving up its memory.
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, signal (c, position + i));
            process (p, buffer);
            for (int c = 0; c < 2; ++c)
                out[c].insert (out[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
            position += n;
            samples -= n;
        }
    }
};

// The condition is tested before the time limit, so one that already holds returns without
// sleeping. It runs again on every poll and may do work itself, such as ticking the timer.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition())
    {
        // Unsigned subtraction keeps the elapsed time right even when the millisecond counter
        // wraps past zero during the wait.
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// Ticks the timer as the message thread would, lets the builder deliver whatever the tick posted
// and plays audio so crossfades finish, until a tick posts nothing new.
void settleKernels (QuorvinaQAudioProcessor& p, Player& player)
{
    for (int round = 0; round < 50; ++round)
    {
        const int postedBefore = p.lastPostedKernelCounter;
        // Read before the tick because a job that was already owed can be posted without the
        // counter changing; comparing counters alone would miss it.
        const bool neededBefore = p.kernelJobNeeded;
        p.timerCallback();
        const bool posted = p.linearPhaseActive && (neededBefore || p.lastPostedKernelCounter != postedBefore);
        // The kernel of exactly this job has been deposited once a slot carries its stamp (an older
        // job still in the builder may finish first).
        const auto stamp = ((std::uint64_t) (std::uint32_t) p.kernelGeneration.load() << 32)
                           | (std::uint32_t) p.lastPostedKernelCounter;
        if (posted)
        {
            // No audio plays during this wait, since the player runs on this same thread, so the
            // kernel stays in its slot until it is found there.
            ASSERT_TRUE (waitFor ([&]
            {
                for (const auto& slot : p.convolver.slots)
                    if (slot.stamp.load() == stamp)
                        return true;
                return false;
            }));
        }
        // This second tick lets the timer act on the kernel that has just arrived. The 4096
        // samples after it cover the 1200 of a crossfade at 48 kHz.
        p.timerCallback();
        player.run (4096);
        if (! posted)
            return;
    }
    FAIL() << "kernels never settled";
}

// The rate is fixed at 48 kHz, so the frequency is right just for tests prepared at that rate. The
// phase is computed in double, which keeps it exact for large k.
float sineSignal (long k, double freq, double amplitude = 0.25)
{
    return (float) (amplitude * std::sin (2.0 * pi * freq * (double) k / 48000.0));
}

// Level in dB of the last `length` samples of a channel relative to a sine of the given amplitude.
double levelDb (const std::vector<float>& x, long length, double amplitude = 0.25)
{
    // Needs at least length samples in x. The callers pass 4800, which holds 100 whole cycles of 1
    // kHz or 200 of 2 kHz, so no part of a cycle tilts the mean.
    double sum = 0.0;
    for (size_t i = x.size() - (size_t) length; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    // The mean square of a sine is half its squared amplitude, 0.03125 for 0.25, so an unchanged
    // sine reads 0 dB and one of twice the amplitude 6.02 dB.
    return 10.0 * std::log10 (sum / (double) length / (amplitude * amplitude / 2.0));
}

// Bands count from 1 in the parameter names: n = 1 and "freq" give b1_freq. Channel, slope and
// bypass keep whatever value they had.
void setBand (QuorvinaQAudioProcessor& p, int n, int type, float freq, float gain, float q)
{
    const auto id = [n] (const char* s) { return "b" + juce::String (n) + "_" + s; };
    setParameter (p, id ("on"), 1.0f);
    setParameter (p, id ("type"), (float) type);
    setParameter (p, id ("freq"), freq);
    setParameter (p, id ("gain"), gain);
    setParameter (p, id ("q"), q);
}

// Has to come before setBand, which switches its band on again; called afterwards it would silence
// the bands under test.
void turnOffDefaultBands (QuorvinaQAudioProcessor& p)
{
    for (int n = 1; n <= 4; ++n)
        setParameter (p, "b" + juce::String (n) + "_on", 0.0f);
}
} // namespace

TEST (LinearPhaseSwitching, LatencyChangesOnlyOnceTheFirstKernelIsThere)
{
    auto p = makePrepared (48000.0, 512, 1);
    Player player { *p };
    const int osLatency = p->maxOversamplingLatency.load();
    setParameter (*p, "g_phase", 1.0f);
    EXPECT_EQ (p->getLatencySamples(), osLatency) << "nothing changes before the timer runs";
    p->timerCallback();
    EXPECT_EQ (p->getLatencySamples(), osLatency) << "the first tick only posts a job";
    EXPECT_EQ (p->firLatencySamples.load(), 0);

    // The condition ticks the timer itself, because the latency changes within a tick and not when
    // the builder finishes.
    ASSERT_TRUE (waitFor ([&] { p->timerCallback(); return p->firLatencySamples.load() > 0; }));
    EXPECT_EQ (p->getLatencySamples(), osLatency + firLatency48k);
    EXPECT_TRUE (p->installKernelPending.load());
    // One block is enough: the pending flag is cleared by the audio side, and the kernel must be
    // in place for the first block that runs at the new latency.
    player.run (512);
    EXPECT_FALSE (p->installKernelPending.load()) << "the block that runs the new latency installs the kernel";
    EXPECT_EQ (p->convolver.getSlotInUse(), -1) << "installed at once, not crossfaded";

    // Resolution and oversampling changes keep the latency.
    setParameter (*p, "g_linres", 3.0f);
    settleKernels (*p, player);
    setParameter (*p, "g_os", 2.0f);
    settleKernels (*p, player);
    EXPECT_EQ (p->getLatencySamples(), osLatency + firLatency48k);

    setParameter (*p, "g_phase", 0.0f);
    // Read before the tick, which raises the generation by one so that kernels stamped with the
    // old one can be told apart and dropped.
    const int generation = p->kernelGeneration.load();
    p->timerCallback();
    EXPECT_EQ (p->getLatencySamples(), osLatency) << "back within one tick";
    EXPECT_EQ (p->kernelGeneration.load(), generation + 1);
    // Still set because no audio block has run since the tick; the timer merely asks for the
    // flush.
    EXPECT_TRUE (p->convolver.flushRequested.load());
}

TEST (LinearPhaseSwitching, ReportedLatencyEqualsTheMeasuredDelayInBothModes)
{
    struct Row { int os; bool linear; double worstDb; };
    // The limits are error energy against signal energy: -90 dB is about 0.003 percent in
    // amplitude, -30 dB about 3 percent.
    const Row rows[] = { { 0, false, -90.0 }, { 0, true, -90.0 }, { 1, false, -30.0 }, { 1, true, -30.0 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE ("os " + std::to_string (r.os) + (r.linear ? " linear" : " zero latency"));
        auto p = makePrepared (48000.0, 480, r.os);
        Player player { *p };
        // The low tones differ between channels, so swapped channels would show. The 3100 Hz tone
        // makes the test sharp: a delay wrong by one sample turns it by 0.41 radians and brings
        // the error to about -16 dB, beyond both limits.
        player.signal = [] (int c, long k) { return sineSignal (k, c == 0 ? 220.0 : 330.0) + sineSignal (k, 3100.0, 0.1); };
        setParameter (*p, "g_phase", r.linear ? 1.0f : 0.0f);
        settleKernels (*p, player);
        ASSERT_EQ (p->firLatencySamples.load() > 0, r.linear);
        // Half a second is played and just its second half compared, by which time the latency and
        // any crossfade have passed.
        player.run (24000, 480);
        const int latency = p->getLatencySamples();
        double error = 0.0, energy = 0.0;
        for (int c = 0; c < 2; ++c)
            for (long k = player.position - 12000; k < player.position; ++k)
            {
                const double d = player.out[c][(size_t) k] - player.signal (c, k - latency);
                error += d * d;
                energy += (double) player.signal (c, k) * player.signal (c, k);
            }
        // The tiny constant keeps the logarithm finite should the error be exactly zero.
        EXPECT_LT (10.0 * std::log10 (error / energy + 1e-30), r.worstDb);
    }
}

TEST (LinearPhaseSwitching, PrepareInLinearPhaseReportsItsLatencyAtOnce)
{
    // Built by hand instead of with makePrepared, because the phase mode has to be set before the
    // very first prepareToPlay.
    auto p = std::make_unique<QuorvinaQAudioProcessor>();
    setParameter (*p, "g_phase", 1.0f);
    p->setRateAndBufferSizeDetails (96000.0, 512);
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (p->firLatencySamples.load(), 16384 / 2 + 512);
    EXPECT_EQ (p->getLatencySamples(), p->maxOversamplingLatency.load() + 16384 / 2 + 512);
    // The latency is already in force when prepareToPlay returns, and no job is left over for the
    // timer.
    EXPECT_FALSE (p->kernelJobNeeded);

    setParameter (*p, "g_phase", 0.0f);
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (p->getLatencySamples(), p->maxOversamplingLatency.load());
    // After a prepare in zero-latency mode the flag stays set: a kernel is still owed for a later
    // switch to linear phase.
    EXPECT_TRUE (p->kernelJobNeeded);
}

TEST (LinearPhaseSwitching, ImpulseResponseIsSymmetricAboutTheLatencyAndMatchesTheBands)
{
    auto p = makePrepared (48000.0, 512, 0);
    turnOffDefaultBands (*p);
    setBand (*p, 1, FilterType::bell, 1000.0f, 6.0f, 1.0f);
    setBand (*p, 2, FilterType::lowShelf, 150.0f, -5.0f, 0.7f);
    setBand (*p, 3, FilterType::highShelf, 6000.0f, 3.0f, 0.7f);
    setParameter (*p, "g_linres", 2.0f);
    setParameter (*p, "g_phase", 1.0f);
    // Preparing again after the settings are made puts the processor in linear phase with these
    // bands from its first block, with no timer tick or crossfade in the measured output.
    p->prepareToPlay (48000.0, 512);
    Player player { *p };
    player.run (16384);
    const long start = player.position;
    // start is captured by value and counts in the player's absolute positions, so the impulse
    // falls on the first sample of the next run.
    player.signal = [start] (int c, long k) { return k == start && c == 0 ? 1.0f : 0.0f; };
    player.run (16384);

    const int latency = p->getLatencySamples();
    // Taken after the last run, since appending to the vector can move its memory and would leave
    // an earlier pointer dangling.
    const float* h = player.out[0].data() + start;
    ASSERT_GT (std::abs (h[latency]), 0.5f);
    // A symmetric response is what makes the phase linear. 2999 samples to either side stay inside
    // the recording, as the centre lies at 4608 or later.
    for (int i = 1; i < 3000; ++i)
        ASSERT_NEAR (h[latency + i], h[latency - i], 1e-5f) << "offset " << i;

    // Magnitude at a few frequencies against the minimum-phase design of the same bands.
    struct Band { int type; float f, g, q; };
    const Band bands[] = { { FilterType::bell, 1000, 6, 1 }, { FilterType::lowShelf, 150, -5, 0.7f }, { FilterType::highShelf, 6000, 3, 0.7f } };
    for (double f : { 100.0, 150.0, 400.0, 1000.0, 3000.0, 6000.0, 12000.0 })
    {
        double re = 0.0, im = 0.0;
        // One term of a Fourier transform, taken at f. The latency turns the phase but leaves the
        // magnitude alone, so the response need not be shifted back first.
        for (int i = 0; i < 16384; ++i)
        {
            re += h[i] * std::cos (2.0 * pi * f * i / 48000.0);
            im -= h[i] * std::sin (2.0 * pi * f * i / 48000.0);
        }
        double expected = 1.0;
        for (const auto& b : bands)
        {
            BiquadSection s[maxBandSections];
            int count = 0;
            // The design takes q before gain, while the rows above list gain before q. The
            // magnitudes of bands in series multiply, hence the running product.
            designBandSections (b.type, 48000.0, b.f, b.q, b.g, 0, s, &count);
            expected *= bandMagnitudeAt (s, count, f, 48000.0);
        }
        // re * re + im * im is already a power, so it takes a factor of 10 where the expected
        // magnitude takes 20.
        EXPECT_NEAR (10.0 * std::log10 (re * re + im * im), 20.0 * std::log10 (expected), 0.15) << f << " Hz";
    }
}

TEST (LinearPhaseSwitching, SwitchingToLinearPhaseAndBackIsClickFree)
{
    // A constant input passes every flat band unchanged: any gap, silent block or jump at a switch
    // shows as a step in the output.
    auto p = makePrepared (48000.0, 256, 0);
    Player player { *p };
    player.signal = [] (int, long) { return 0.5f; };
    player.run (20000, 256);
    setParameter (*p, "g_phase", 1.0f);
    // Audio has to run between the ticks, as it would in a host, so that the switch falls in the
    // middle of playing sound. The short sleep gives the builder time to finish.
    for (int tick = 0; tick < 400 && p->firLatencySamples.load() == 0; ++tick)
    {
        p->timerCallback();
        player.run (256, 256);
        juce::Thread::sleep (1);
    }
    ASSERT_GT (p->firLatencySamples.load(), 0);
    player.run (20000, 256);
    setParameter (*p, "g_phase", 0.0f);
    p->timerCallback();
    player.run (20000, 256);

    // The first 10000 samples are left out because the output starts from silence. Both switches
    // come after sample 20000 and are fully covered.
    for (int c = 0; c < 2; ++c)
        for (size_t i = 10000; i < player.out[c].size(); ++i)
            ASSERT_NEAR (player.out[c][i], 0.5f, 1e-3f) << "channel " << c << " sample " << i;
}

TEST (LinearPhaseSwitching, BandMovingIntoTheEngineIsNeitherDoubledNorLostWhileItsKernelIsBuilt)
{
    auto p = makePrepared (48000.0, 512, 0);
    turnOffDefaultBands (*p);
    setBand (*p, 1, FilterType::bell, 1000.0f, 12.0f, 1.0f);
    setParameter (*p, "g_phase", 1.0f);
    p->prepareToPlay (48000.0, 512);
    Player player { *p };
    player.signal = [] (int, long k) { return sineSignal (k, 1000.0); };
    player.run (24000);
    EXPECT_NEAR (levelDb (player.out[0], 4800), 12.0, 0.2);

    // The right channel's level once the band runs in the engine depends on the engine's routing;
    // it must never exceed the band's gain (doubled it would read 24 dB).
    struct Row { const char* name; const char* parameter; float value; float previous; double left, rightAtMost; };
    const Row rows[] = {
        { "routed to Left", "b1_chan", 1.0f, 0.0f, 12.0, 12.2 },
        { "bypassed", "b1_byp", 1.0f, 0.0f, 0.0, 0.2 },
    };
    for (const auto& r : rows)
    {
        // The setting changes while the kernel in play was designed for the old one. Were the
        // engine to pick the band up now, its 12 dB would count twice and read 24 dB.
        setParameter (*p, r.parameter, r.value);
        // No timer tick: the kernel in play still carries the band, so the engine must not run it.
        player.run (24000);
        EXPECT_NEAR (levelDb (player.out[0], 4800), 12.0, 0.2) << r.name << ", left, before the new kernel";
        EXPECT_NEAR (levelDb (player.out[1], 4800), 12.0, 0.2) << r.name << ", right, before the new kernel";
        settleKernels (*p, player);
        player.run (24000);
        EXPECT_NEAR (levelDb (player.out[0], 4800), r.left, 0.2) << r.name << ", left, with the new kernel";
        EXPECT_LT (levelDb (player.out[1], 4800), r.rightAtMost) << r.name << ", right, with the new kernel";

        // Restoring the old value puts the band back in the kernel, so the next row starts from
        // the same state and the return path is tested too.
        setParameter (*p, r.parameter, r.previous);
        settleKernels (*p, player);
        player.run (24000);
        EXPECT_NEAR (levelDb (player.out[0], 4800), 12.0, 0.2) << r.name << ", back in the kernel";
    }
}

TEST (LinearPhaseSwitching, LinearPhaseEngagesAndKernelsKeepUpUnderContinuousAutomation)
{
    auto p = makePrepared (48000.0, 512, 0);
    turnOffDefaultBands (*p);
    setBand (*p, 1, FilterType::bell, 2000.0f, 0.0f, 1.0f);
    Player player { *p };
    player.signal = [] (int, long k) { return sineSignal (k, 2000.0); };
    setParameter (*p, "g_phase", 1.0f);

    // The gain moves on every tick, as host automation does: the counter never stands still.
    float gain = 0.0f;
    // Each tick changes the gain, running through 0 to 12 dB, so a job is nearly always out of
    // date when its kernel arrives. A switch that waited for an up-to-date kernel would run into
    // the limit of 3000 ticks.
    for (int tick = 0; tick < 3000 && p->firLatencySamples.load() == 0; ++tick)
    {
        gain = (float) (tick % 13);
        setParameter (*p, "b1_gain", gain);
        p->timerCallback();
        player.run (768);
        juce::Thread::sleep (2);
    }
    ASSERT_GT (p->firLatencySamples.load(), 0) << "linear phase never engaged";

    // No sleep here: ticks and audio run as fast as they can, so settings change faster than the
    // builder may be able to follow.
    for (int tick = 0; tick < 40; ++tick)
    {
        gain = (float) (tick % 7);
        setParameter (*p, "b1_gain", gain);
        p->timerCallback();
        player.run (768);
    }
    // The loop above ends on 39 % 7 = 4 dB and never goes beyond 6, so a leftover kernel from it
    // cannot pass for the 9 dB expected here.
    setParameter (*p, "b1_gain", 9.0f);
    settleKernels (*p, player);
    player.run (24000);
    EXPECT_NEAR (levelDb (player.out[0], 4800), 9.0, 0.2) << "the last kernel matches the last setting";
}

TEST (LinearPhaseSwitching, KernelRelevantParametersPostJobsOthersDoNot)
{
    auto p = makePrepared (48000.0, 512, 0);
    setParameter (*p, "g_phase", 1.0f);
    p->prepareToPlay (48000.0, 512);
    // Takes care of whatever the prepare left to post, so that the first row sees the effect of
    // its own parameter alone.
    p->timerCallback();
    struct Row { const char* id; float value; bool posts; };
    // Values stay set from row to row, so the order counts: b1_dyn_thr and b1_sat_chr move while
    // b1_dyn_on and b1_sat_drv still have their initial values.
    const Row rows[] = {
        { "b1_dyn_thr", -30.0f, false }, { "b1_sat_chr", 0.9f, false }, { "g_os", 2.0f, false },
        { "b1_dyn_on", 1.0f, true },     { "b1_sat_drv", 0.5f, true },  { "b1_freq", 700.0f, true },
        { "g_propq", 1.0f, true },
    };
    for (const auto& r : rows)
    {
        const int before = p->lastPostedKernelCounter;
        setParameter (*p, r.id, r.value);
        p->timerCallback();
        EXPECT_EQ (p->lastPostedKernelCounter != before, r.posts) << r.id;
    }
}

TEST (LinearPhaseSwitching, AudioTimerAndBuilderRunTogether)
{
    // The three threads at once: an audio thread, the timer on this thread with parameter edits,
    // and the builder. Run under ThreadSanitizer in CI.
    auto p = makePrepared (48000.0, 256, 1);
    turnOffDefaultBands (*p);
    setBand (*p, 1, FilterType::bell, 1000.0f, 6.0f, 1.0f);
    std::atomic<bool> stop { false };
    // The buffers belong to this thread alone; it shares just the processor and the stop flag with
    // the test.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        long k = 0;
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, sineSignal (k + i, 440.0));
            k += 256;
            p->processBlock (buffer, midi);
            std::this_thread::yield();
        }
    });
    for (int tick = 0; tick < 150; ++tick)
    {
        // Linear phase goes on at tick 0, off at 50 and on again at 100, while gain and channel
        // keep changing, so switches meet kernels that are still being built.
        if (tick % 50 == 0)
            setParameter (*p, "g_phase", tick % 100 == 0 ? 1.0f : 0.0f);
        setParameter (*p, "b1_gain", (float) (tick % 10));
        setParameter (*p, "b1_chan", tick % 3 == 0 ? 1.0f : 0.0f);
        p->timerCallback();
        juce::Thread::sleep (2);
    }
    stop = true;
    // The thread uses p and stop by reference, and destroying a thread that has not been joined
    // ends the program, so the join has to come before the test returns.
    audio.join();
    SUCCEED();
}

TEST (LinearPhaseSwitching, DestroyingTheProcessorWaitsForADesignInProgress)
{
    auto p = makePrepared (192000.0, 512, 0);
    setParameter (*p, "g_linres", 3.0f);
    setParameter (*p, "g_phase", 1.0f);
    p->timerCallback();   // posts a 32768-tap design at 192 kHz
    // Gives the builder a moment to begin, so that the processor is likely to be destroyed in the
    // middle of the design.
    juce::Thread::sleep (1);
    // The destructor has to wait for the builder; otherwise the design would go on writing into
    // freed memory. Getting past this line without a crash or a hang is the whole test.
    p.reset();
    SUCCEED();
}

TEST (LinearPhaseSwitching, AudioThreadDoesNotAllocateWhileKernelsArrive)
{
    if (! ScopedAllocationCount::available())
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";
    auto p = makePrepared (48000.0, 256, 1);
    setParameter (*p, "g_phase", 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    long allocations = 0;
    const auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, sineSignal (b * 256 + i, 500.0));
            // The count covers the process call alone. The buffer is filled before it starts, so
            // work done by the test itself is not added.
            ScopedAllocationCount count;
            process (*p, buffer);
            allocations += count.count();
        }
    };
    // The switch into linear phase (installed at once), then kernels crossfaded in, then the way back.
    for (int tick = 0; tick < 2000 && p->firLatencySamples.load() == 0; ++tick)
    {
        // Ticks stay outside the count, as they belong to the message thread. The two blocks after
        // each tick make sure that the one installing the first kernel is counted.
        p->timerCallback();
        play (2);
        juce::Thread::sleep (1);
    }
    ASSERT_GT (p->firLatencySamples.load(), 0);
    for (float gain : { 3.0f, -4.0f, 6.0f })
    {
        setParameter (*p, "b2_gain", gain);
        // Read before the tick: a design that finished before the read would be missed and the
        // wait would run into its timeout.
        const int designs = p->kernelWorker->designsCompleted.load();
        p->timerCallback();
        ASSERT_TRUE (waitFor ([&] { return p->kernelWorker->designsCompleted.load() > designs; }));
        // Twelve blocks of 256 are 3072 samples, so the count takes in picking up the kernel, the
        // 1200 samples of crossfade and the installation at its end.
        play (12);
    }
    setParameter (*p, "g_phase", 0.0f);
    p->timerCallback();
    // The way back is counted as well: these blocks carry out the flush the tick has asked for.
    play (12);
    EXPECT_EQ (allocations, 0);
}
