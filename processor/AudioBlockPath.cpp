#include "processor/QuorvinaQAudioProcessor.h"

#include "processor/FirKernelWorker.h"
#include "processor/dsp/BandRules.h"
#include "processor/dsp/KernelDesign.h"
#include "processor/dsp/SwitchFade.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
int positiveModulo (int value, int length) noexcept
{
    const int m = value % length;
    return m < 0 ? m + length : m;
}
} // namespace

void QuorvinaQAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const double fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    const int block = samplesPerBlock >= 1 ? samplesPerBlock : 512;

    ++analyzerGeneration;
    currentSampleRate = fs;
    isPrepared = false;

    const juce::ScopedLock sl (dspLock);

    kernelSampleRate = fs;
    resetAnalyzerRings();
    ++analyzerGeneration;
    ++kernelGeneration;
    kernelReadyStamp = 0;
    installKernelPending = false;
    if (kernelWorker != nullptr)
        kernelWorker->cancelJob();

    const int osIndex = choiceIndexFromRaw (oversamplingValue, 0, 1);
    processingFactor = oversamplingFactorForIndex (osIndex);
    currentOversamplingFactor = processingFactor;

    const int numChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    maxBlockSize = juce::jmax (block, 32768);

    for (int stages = 1; stages <= 2; ++stages)
        oversamplers[(size_t) stages] = makeBlockPathOversampler (numChannels, stages, maxBlockSize);
    flatPathReference.prepare (numChannels, maxBlockSize);
    activeOversampler = (osIndex == 1 || osIndex == 2) ? oversamplers[(size_t) osIndex].get() : nullptr;

    std::fill (std::begin (oversamplingLatency), std::end (oversamplingLatency), 0);
    oversamplingLatency[2] = (int) std::ceil (oversamplers[1]->getLatencyInSamples());
    oversamplingLatency[4] = (int) std::ceil (oversamplers[2]->getLatencyInSamples());
    const int osLatency = juce::jmax (oversamplingLatency[2], oversamplingLatency[4]);
    maxOversamplingLatency = osLatency;

    for (auto& history : alignmentDelay)
        history.assign ((size_t) (2 * osLatency), 0.0f);

    // The dry ring must hold the longest block the path runs (blocks are cut to maxBlockSize)
    // plus the largest delay it is read at.
    dryRingLength = maxBlockSize + maxKernelLength (fs) / 2 + osLatency + 513;
    for (auto& ring : dryRing)
        ring.assign ((size_t) dryRingLength, 0.0f);
    for (auto& dry : delayedDry)
        dry.assign ((size_t) maxBlockSize, 0.0f);
    dryWriteIndex = 0;

    bandEngine.prepare (fs * processingFactor, maxBlockSize * 4, numChannels);
    bandEngine.reset();

    // The gain starts at its present target instead of ramping up from silence after every prepare.
    outputGainStage.setGainLinear (outputGainLinear());
    outputGainStage.prepare ({ fs * processingFactor, (juce::uint32) (maxBlockSize * 4), (juce::uint32) numChannels });
    outputGainStage.setRampDurationSeconds (0.05);

    const bool linear = phaseModeValue != nullptr && BandRules::isOn (phaseModeValue->load());
    convolver.prepare (fs, maxBlockSize, numChannels);

    buildInitialKernel (fs, linear);

    factorChangePending = false;
    fadeInRemaining = 0;
    factorFadeLength = switchFadeLength (fs);
    bypassGain = (bypassValue != nullptr && BandRules::isOn (bypassValue->load())) ? 0.0f : 1.0f;

    const int latency = firLatencySamples.load() + osLatency;
    if (getLatencySamples() != latency)
        setLatencySamples (latency);

    isPrepared = true;
}

void QuorvinaQAudioProcessor::releaseResources()
{
    isPrepared = false;
    const juce::ScopedLock sl (dspLock);
    ++kernelGeneration;
    if (kernelWorker != nullptr)
        kernelWorker->cancelJob();
    kernelReadyStamp = 0;
    installKernelPending = false;
    bandEngine.reset();
    convolver.reset();
}

void QuorvinaQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    if (n < 1)
        return;

    juce::ScopedNoDenormals noDenormals;

    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, n);

    // Every ring and buffer of the path is sized for maxBlockSize samples; a longer block is
    // run in pieces of that size rather than dropped. A piece also ends where an oversampling
    // change falls due, so the new factor takes over at that sample, not a block later.
    const int chunk = maxBlockSize > 0 ? maxBlockSize : n;
    for (int start = 0, len = 0; start < n; start += len)
    {
        noteOversamplingChoice();
        len = juce::jmin (chunk, n - start, samplesBeforeFactorChange());
        if (start == 0 && len == n)
        {
            processChunk (buffer);
        }
        else
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
            processChunk (piece);
        }
    }
}

void QuorvinaQAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    inputPass (buffer);

    const bool bypassed = bypassValue != nullptr && BandRules::isOn (bypassValue->load (std::memory_order_relaxed));
    const bool fullyBypassed = bypassed && bypassGain <= 0.0f;

    double rate = getSampleRate();
    if (! (rate > 0.0))
        rate = 44100.0;
    const int capturedFactor = processingFactor;
    // Acquire: the timer raises installKernelPending before it publishes the new latency.
    const int firLatency = firLatencySamples.load (std::memory_order_acquire);
    const int osLatency = maxOversamplingLatency.load (std::memory_order_relaxed);

    bool firMask[numBands] = {};
    runLinearPhaseStage (buffer, firLatency > 0, firMask);
    resetBandsLeavingKernel (firMask);

    const bool deltaOn = deltaMonitorEnabled.load (std::memory_order_relaxed);
    int usedLatency = 0;
    if (! fullyBypassed)
    {
        runBandEngineStage (buffer, rate * capturedFactor, firLatency > 0 ? firMask : nullptr, deltaOn, firLatency);
        usedLatency = oversamplingLatency[capturedFactor];
    }
    else
    {
        // What enters the alignment delay while fully bypassed is the bypass source at the kernel's
        // latency, so what the delay replays when bypass is released is that source too: the dry
        // input, or silence under the delta monitor, never a stale wet signal.
        playBypassSource (buffer, firLatency, deltaOn);
    }
    followFactorChange (buffer, ! fullyBypassed);

    applyAlignmentDelay (buffer, numChannels, juce::jlimit (0, osLatency, osLatency - usedLatency));

    // Fully bypassed, the output is the bypass source at the whole latency: the alignment ring would
    // otherwise replay its last wet samples right after the crossfade reached dry.
    const float bypassTarget = bypassed ? 0.0f : 1.0f;
    if (fullyBypassed)
    {
        playBypassSource (buffer, firLatency + osLatency, deltaOn);
    }
    else if (bypassGain != bypassTarget)
    {
        readBypassSource (n, firLatency + osLatency, deltaOn);
        crossfadeBypass (buffer, bypassed, rate);
    }
    if (deltaOn)
        applyDeltaMonitor (buffer);

    outputPass (buffer);
}

void QuorvinaQAudioProcessor::runLinearPhaseStage (juce::AudioBuffer<float>& buffer, bool linearPhase,
                                                   bool firMask[numBands]) noexcept
{
    const int n = buffer.getNumSamples();
    if (linearPhase)
    {
        if (installKernelPending.exchange (false))
        {
            convolver.applyPendingFlush();
            convolver.takeNewestReadyKernel();
            convolver.installTargetNow();
        }
        convolver.process (buffer, n, buffer.getNumChannels() >= 2);
        // The engine skips the bands of the kernel being played, not those of the present settings:
        // a band moving between the engines is neither doubled nor lost while its kernel is built.
        // A band the kernel carries only in part the engine runs at the rest (its hand-over).
        for (int b = 0; b < numBands; ++b)
            firMask[b] = convolver.getHandOver().carriesThroughout (b);
    }
    else
    {
        // The history reads the input without changing it, so it is fed straight from the buffer.
        // Its spectra are kept only while a switch to linear phase is coming.
        convolver.applyPendingFlush();
        convolver.feedHistory (buffer, n, phaseModeValue != nullptr && BandRules::isOn (phaseModeValue->load (std::memory_order_relaxed)));
    }
}

void QuorvinaQAudioProcessor::resetBandsLeavingKernel (const bool firMask[numBands]) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        if (bandsInKernel[b] && ! firMask[b])
            bandEngine.bandResetRequested[b].store (true);
        bandsInKernel[b] = firMask[b];
    }
}

void QuorvinaQAudioProcessor::noteOversamplingChoice() noexcept
{
    const int requestedIndex = choiceIndexFromRaw (oversamplingValue, 0, 1);
    if (oversamplingFactorForIndex (requestedIndex) != processingFactor && ! factorChangePending)
    {
        // The fade-out starts where a fade-in still under way has got to.
        factorFadeOutFrom = (float) factorChangeGain (0);
        fadeInRemaining = 0;
        factorChangePending = true;
        pendingOversamplingIndex = juce::jlimit (0, 2, requestedIndex);
        factorChangePosition = 0;
        const int newFactor = oversamplingFactorForIndex (pendingOversamplingIndex);
        factorChangeAt = factorFadeLength + maxOversamplingLatency.load (std::memory_order_relaxed) - oversamplingLatency[newFactor];
    }
}

int QuorvinaQAudioProcessor::samplesBeforeFactorChange() const noexcept
{
    return factorChangePending ? juce::jmax (1, factorChangeAt - factorChangePosition) : std::numeric_limits<int>::max();
}

double QuorvinaQAudioProcessor::factorChangeGain (int i) const noexcept
{
    if (factorChangePending)
    {
        const int k = factorChangePosition + i;
        return k < factorFadeLength ? factorFadeOutFrom * (1.0 - switchFadeShape ((double) k / factorFadeLength)) : 0.0;
    }
    if (fadeInRemaining > 0)
    {
        const int k = fadeInLength() - fadeInRemaining + i - fadeInDelay;
        return k < 0 ? 0.0 : switchFadeShape ((double) k / factorFadeLength);
    }
    return 1.0;
}

void QuorvinaQAudioProcessor::followFactorChange (juce::AudioBuffer<float>& buffer, bool pathRan) noexcept
{
    const int n = buffer.getNumSamples();
    if (! factorChangePending && fadeInRemaining <= 0)
        return;
    // On the processed signal before the alignment delay, so the delay's history is silent too
    // when the factor and with it the delay change.
    if (pathRan)
        for (int i = 0; i < n; ++i)
        {
            const float g = (float) factorChangeGain (i);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
    if (! factorChangePending)
    {
        fadeInRemaining = juce::jmax (0, fadeInRemaining - n);
        return;
    }
    factorChangePosition += n;
    if (factorChangePosition < factorChangeAt)
        return;

    processingFactor = oversamplingFactorForIndex (pendingOversamplingIndex);
    activeOversampler = (pendingOversamplingIndex == 1 || pendingOversamplingIndex == 2)
                            ? oversamplers[(size_t) pendingOversamplingIndex].get()
                            : nullptr;
    currentOversamplingFactor = processingFactor;
    if (activeOversampler != nullptr)
        activeOversampler->reset();
    factorChangePending = false;
    // The new oversampler starts from rest: its output begins only after its delay, and the
    // fade-in begins there.
    fadeInDelay = oversamplingLatency[processingFactor];
    fadeInRemaining = fadeInLength();
}

void QuorvinaQAudioProcessor::runBandEngineStage (juce::AudioBuffer<float>& buffer, double processingRate,
                                                  const bool* firMask, bool deltaOn, int firLatency) noexcept
{
    juce::dsp::AudioBlock<float> hostBlock (buffer);
    juce::dsp::AudioBlock<float> block = activeOversampler != nullptr ? activeOversampler->processSamplesUp (hostBlock)
                                                                      : hostBlock;

    // In linear phase the engine's block has been through the kernel: the detectors listen to the
    // flat path instead, the input the engine hears in zero-latency mode.
    const bool linearPhase = firLatency > 0;
    const bool detectorsNeedReference = linearPhase && bandEngine.detectorsListen();
    float* dryChannels[2] = { delayedDry[0].data(), delayedDry[1].data() };
    const juce::dsp::AudioBlock<float> alignedDry (dryChannels, hostBlock.getNumChannels(), hostBlock.getNumSamples());
    if (linearPhase && (deltaOn || detectorsNeedReference))
        readDelayedDry ((int) hostBlock.getNumSamples(), firLatency);
    const int factorIndex = processingFactor == 4 ? 2 : (processingFactor == 2 ? 1 : 0);
    const auto reference = flatPathReference.make (block, linearPhase ? &alignedDry : nullptr, factorIndex,
                                                   deltaOn || detectorsNeedReference);

    bandEngine.process (block, processingRate, firMask, detectorsNeedReference ? &reference : nullptr);

    // A gain of exactly 1 that is not gliding passes every sample unchanged: skipped.
    outputGainStage.setGainLinear (outputGainLinear());
    if (outputGainStage.isSmoothing() || outputGainStage.getGainLinear() != 1.0f)
    {
        juce::dsp::ProcessContextReplacing<float> context (block);
        outputGainStage.process (context);
    }

    // The delta monitor takes its difference here, before the downsampler: output and reference
    // then leave through the same filters, whose phase and top-octave roll-off cancel instead of
    // being heard as the EQ's effect.
    if (deltaOn)
        block -= reference;

    if (activeOversampler != nullptr)
        activeOversampler->processSamplesDown (hostBlock);
}

void QuorvinaQAudioProcessor::crossfadeBypass (juce::AudioBuffer<float>& buffer, bool bypassed, double rate) noexcept
{
    const float bypassTarget = bypassed ? 0.0f : 1.0f;
    const int n = buffer.getNumSamples();
    const int dryChannels = juce::jmin (2, buffer.getNumChannels());
    const float step = 1.0f / (float) juce::jmax (1.0, rate * 0.01);
    float g = bypassGain;
    float* out[2] = { buffer.getWritePointer (0), dryChannels >= 2 ? buffer.getWritePointer (1) : nullptr };
    for (int i = 0; i < n; ++i)
    {
        g = bypassTarget > g ? juce::jmin (bypassTarget, g + step) : juce::jmax (bypassTarget, g - step);
        for (int c = 0; c < dryChannels; ++c)
            out[c][i] = g * out[c][i] + (1.0f - g) * delayedDry[c][(size_t) i];
    }
    bypassGain = g;
    // Fully bypassed, the bands start from a cleared state when bypass is released.
    if (bypassed && bypassGain <= 0.0f)
        requestResetOfAllBands();
}

void QuorvinaQAudioProcessor::applyDeltaMonitor (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float db = deltaGainDb.load (std::memory_order_relaxed);
    if (! std::isfinite (db))
        db = 0.0f;
    const float target = std::pow (10.0f, juce::jlimit (-12.0f, 12.0f, db) / 20.0f);
    deltaGain += (target - deltaGain) * 0.3f;
    if (! std::isfinite (deltaGain))
        deltaGain = target;
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), deltaGain, n);
}

float QuorvinaQAudioProcessor::outputGainLinear() const noexcept
{
    float gainDb = outputGainValue != nullptr ? outputGainValue->load (std::memory_order_relaxed) : 0.0f;
    if (! std::isfinite (gainDb))
        gainDb = 0.0f;
    return std::pow (10.0f, juce::jlimit (-24.0f, 24.0f, gainDb) / 20.0f);
}

void QuorvinaQAudioProcessor::readDelayedDry (int numSamples, int dryDelay) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        float* dest = delayedDry[c].data();
        if (dryRingLength < 1)
        {
            std::fill (dest, dest + numSamples, 0.0f);
            continue;
        }
        const float* ring = dryRing[c].data();
        int index = positiveModulo (dryWriteIndex - numSamples - dryDelay, dryRingLength);
        int done = 0;
        while (done < numSamples)
        {
            const int span = juce::jmin (numSamples - done, dryRingLength - index);
            std::copy (ring + index, ring + index + span, dest + done);
            done += span;
            index = 0;
        }
    }
}

void QuorvinaQAudioProcessor::readBypassSource (int numSamples, int dryDelay, bool deltaOn) noexcept
{
    if (! deltaOn)
    {
        readDelayedDry (numSamples, dryDelay);
        return;
    }
    for (auto& dry : delayedDry)
        std::fill (dry.begin(), dry.begin() + numSamples, 0.0f);
}

void QuorvinaQAudioProcessor::playBypassSource (juce::AudioBuffer<float>& buffer, int dryDelay, bool deltaOn) noexcept
{
    const int n = buffer.getNumSamples();
    readBypassSource (n, dryDelay, deltaOn);
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, delayedDry[c].data(), n);
}

void QuorvinaQAudioProcessor::applyAlignmentDelay (juce::AudioBuffer<float>& buffer, int numChannels, int delaySamples) noexcept
{
    const int osLatency = maxOversamplingLatency.load (std::memory_order_relaxed);
    if (osLatency <= 0)
        return;
    const int D = osLatency;
    const int channels = juce::jmin (2, numChannels);
    for (int c = 0; c < channels; ++c)
        if ((int) alignmentDelay[c].size() != 2 * D)
            return;

    // The output is the stream (the last D input samples, then this block) read delaySamples
    // back: block copies instead of a ring stepped sample by sample.
    const int n = buffer.getNumSamples();
    const int d = juce::jlimit (0, D, delaySamples);
    for (int c = 0; c < channels; ++c)
    {
        float* history = alignmentDelay[c].data();
        float* next = history + D;
        float* x = buffer.getWritePointer (c);
        if (n >= D)
        {
            std::memcpy (next, x + n - D, sizeof (float) * (size_t) D);
        }
        else
        {
            std::memcpy (next, history + n, sizeof (float) * (size_t) (D - n));
            std::memcpy (next + D - n, x, sizeof (float) * (size_t) n);
        }
        if (d > 0)
        {
            if (n > d)
                std::memmove (x + d, x, sizeof (float) * (size_t) (n - d));
            std::memcpy (x, history + D - d, sizeof (float) * (size_t) juce::jmin (d, n));
        }
        std::memcpy (history, next, sizeof (float) * (size_t) D);
    }
}
