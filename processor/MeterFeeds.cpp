#include "processor/QuorvinaQAudioProcessor.h"

#include <cmath>

namespace
{
// Queues a frame when the feed has filled its ring and then every hop.
void pushSample (float value, std::vector<float>& ring, std::vector<float>& frame, int& writeIndex,
                 int& hopCount, int& filled, AnalyzerFifo& fifo) noexcept
{
    constexpr int size = AnalyzerFifo::frameSize;
    ring[(size_t) writeIndex] = value;
    writeIndex = (writeIndex + 1) % size;

    bool due = false;
    if (filled < size)
        due = ++filled == size;
    else
        due = ++hopCount >= QuorvinaQAudioProcessor::analyzerHop;

    if (due)
    {
        hopCount = 0;
        // Unroll oldest first.
        std::copy (ring.begin() + writeIndex, ring.end(), frame.begin());
        std::copy (ring.begin(), ring.begin() + writeIndex, frame.begin() + (size - writeIndex));
        fifo.push (frame.data());
    }
}

void storePeak (std::atomic<float>& stored, float blockPeak) noexcept
{
    stored.store (juce::jmax (stored.load (std::memory_order_relaxed), blockPeak), std::memory_order_relaxed);
}
} // namespace

float QuorvinaQAudioProcessor::analyzerSample (float left, float right, bool hasRight) const noexcept
{
    float v;
    if (analyzerChannel.load (std::memory_order_relaxed) == 2)
        v = hasRight ? 0.5f * (left - right) : 0.0f;
    else
        v = hasRight ? 0.5f * (left + right) : left;
    return (v >= -10.0f && v <= 10.0f) ? v : 0.0f;
}

void QuorvinaQAudioProcessor::pushPreAnalyzerSample (float value) noexcept
{
    pushSample (value, preAnalyzerRing, preAnalyzerFrame, preAnalyzerWriteIndex, preAnalyzerHopCount,
                preAnalyzerFilled, analyzerPreFifo);
}

void QuorvinaQAudioProcessor::pushPostAnalyzerSample (float value) noexcept
{
    pushSample (value, postAnalyzerRing, postAnalyzerFrame, postAnalyzerWriteIndex, postAnalyzerHopCount,
                postAnalyzerFilled, analyzerPostFifo);
}

void QuorvinaQAudioProcessor::resetAnalyzerRings()
{
    for (auto* v : { &preAnalyzerRing, &preAnalyzerFrame, &postAnalyzerRing, &postAnalyzerFrame })
        std::fill (v->begin(), v->end(), 0.0f);
    preAnalyzerWriteIndex = preAnalyzerHopCount = preAnalyzerFilled = 0;
    postAnalyzerWriteIndex = postAnalyzerHopCount = postAnalyzerFilled = 0;
}

void QuorvinaQAudioProcessor::inputPass (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    float* l = buffer.getWritePointer (0);
    float* r = stereo ? buffer.getWritePointer (1) : nullptr;

    // A NaN or Inf from the host would latch in the oversampler's and the filters' state:
    // it becomes 0 here, before anything else sees it.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }

    float peakL = 0.0f, peakR = 0.0f, sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float xl = l[i];
        const float xr = stereo ? r[i] : xl;
        pushPreAnalyzerSample (analyzerSample (xl, xr, stereo));
        if (dryRingLength >= 1)
        {
            dryRing[0][(size_t) dryWriteIndex] = xl;
            dryRing[1][(size_t) dryWriteIndex] = xr;
            dryWriteIndex = (dryWriteIndex + 1) % dryRingLength;
        }
        peakL = juce::jmax (peakL, std::abs (xl));
        peakR = juce::jmax (peakR, std::abs (xr));
        sumL += xl * xl;
        sumR += xr * xr;
    }

    storePeak (inputPeak[0], peakL);
    storePeak (inputPeak[1], peakR);
    const float rmsL = std::sqrt (sumL / (float) n);
    inputRms[0].exchange (rmsL);
    inputRms[1].exchange (stereo ? std::sqrt (sumR / (float) n) : rmsL);
}

void QuorvinaQAudioProcessor::outputPass (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    const float* l = buffer.getReadPointer (0);
    const float* r = stereo ? buffer.getReadPointer (1) : l;

    float peakL = 0.0f, peakR = 0.0f;
    double sll = 0.0, srr = 0.0, slr = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float xl = l[i], xr = r[i];
        pushPostAnalyzerSample (analyzerSample (xl, xr, stereo));
        peakL = juce::jmax (peakL, std::abs (xl));
        peakR = juce::jmax (peakR, std::abs (xr));
        sll += (double) xl * xl;
        srr += (double) xr * xr;
        slr += (double) xl * xr;
    }

    storePeak (outputPeak[0], peakL);
    storePeak (outputPeak[1], peakR);
    const float rmsL = (float) std::sqrt (sll / n);
    outputRms[0].exchange (rmsL);
    outputRms[1].exchange (stereo ? (float) std::sqrt (srr / n) : rmsL);
    outputIsStereo.exchange (stereo);

    double c = 1.0;
    if (stereo)
    {
        const bool loudL = sll > 1e-10, loudR = srr > 1e-10;
        if (loudL && loudR)
            c = slr / std::sqrt (sll * srr);
        else if (loudL || loudR)
            c = 0.0;
    }
    c = std::isfinite (c) ? juce::jlimit (-1.0, 1.0, c) : 1.0;
    float previous = correlation.load (std::memory_order_relaxed);
    if (! std::isfinite (previous))
        previous = (float) c;
    correlation.exchange (0.9f * previous + 0.1f * (float) c);
}
