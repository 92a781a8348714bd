#include "processor/QuorvinaQAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int lanes = 8;

// Per-channel block statistics in independent lanes, so the compiler can vectorise the loops
// without reassociating a single running sum.
struct ChannelStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

ChannelStats measure (const float* x, int n) noexcept
{
    float peak[lanes] = {}, sum[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int j = 0; j < lanes; ++j)
        {
            const float v = x[i + j];
            peak[j] = std::max (peak[j], std::abs (v));
            sum[j] += v * v;
        }
    ChannelStats s;
    for (; i < n; ++i)
    {
        s.peak = std::max (s.peak, std::abs (x[i]));
        s.sumOfSquares += (double) x[i] * x[i];
    }
    for (int j = 0; j < lanes; ++j)
    {
        s.peak = std::max (s.peak, peak[j]);
        s.sumOfSquares += sum[j];
    }
    // A finite sample above about 1.8e19 has a square beyond the float range, so the float
    // lanes overflow to infinity; such a block is summed again in double.
    if (! std::isfinite (s.sumOfSquares))
    {
        s.sumOfSquares = 0.0;
        for (int k = 0; k < n; ++k)
            s.sumOfSquares += (double) x[k] * x[k];
    }
    return s;
}

double crossSum (const float* l, const float* r, int n) noexcept
{
    float sum[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int j = 0; j < lanes; ++j)
            sum[j] += l[i + j] * r[i + j];
    double total = 0.0;
    for (; i < n; ++i)
        total += (double) l[i] * r[i];
    for (float s : sum)
        total += s;
    if (! std::isfinite (total))
    {
        total = 0.0;
        for (int k = 0; k < n; ++k)
            total += (double) l[k] * r[k];
    }
    return total;
}

void storePeak (std::atomic<float>& stored, float blockPeak) noexcept
{
    stored.store (juce::jmax (stored.load (std::memory_order_relaxed), blockPeak), std::memory_order_relaxed);
}

// The analyzer signal of one span: mid (or left when mono) or side, out-of-range values as 0.
void analyzerValues (const float* l, const float* r, int n, bool side, float* out) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float v;
        if (r == nullptr)
            v = side ? 0.0f : l[i];
        else
            v = side ? 0.5f * (l[i] - r[i]) : 0.5f * (l[i] + r[i]);
        out[i] = (v >= -10.0f && v <= 10.0f) ? v : 0.0f;
    }
}
} // namespace

void QuorvinaQAudioProcessor::feedAnalyzer (AnalyzerFeed feed, const float* l, const float* r, int n) noexcept
{
    constexpr int size = analyzerFrameSize;
    auto& ring = feed == AnalyzerFeed::pre ? preAnalyzerRing : postAnalyzerRing;
    auto& frame = feed == AnalyzerFeed::pre ? preAnalyzerFrame : postAnalyzerFrame;
    auto& writeIndex = feed == AnalyzerFeed::pre ? preAnalyzerWriteIndex : postAnalyzerWriteIndex;
    auto& hopCount = feed == AnalyzerFeed::pre ? preAnalyzerHopCount : postAnalyzerHopCount;
    auto& filled = feed == AnalyzerFeed::pre ? preAnalyzerFilled : postAnalyzerFilled;
    auto& fifo = feed == AnalyzerFeed::pre ? analyzerPreFifo : analyzerPostFifo;
    const bool side = analyzerChannel.load (std::memory_order_relaxed) == 2;

    // Spans end at the ring's end or where a frame falls due: the first once the ring has filled
    // after a reset, then one every hop.
    while (n > 0)
    {
        const int untilDue = filled < size ? size - filled : analyzerHop - hopCount;
        const int span = juce::jmin (n, untilDue, size - writeIndex);
        analyzerValues (l, r, span, side, ring.data() + writeIndex);
        writeIndex = (writeIndex + span) % size;
        l += span;
        if (r != nullptr)
            r += span;
        n -= span;

        bool due;
        if (filled < size)
        {
            filled += span;
            due = filled == size;
        }
        else
        {
            hopCount += span;
            due = hopCount >= analyzerHop;
        }

        if (due)
        {
            hopCount = 0;
            // Unroll oldest first.
            std::memcpy (frame.data(), ring.data() + writeIndex, sizeof (float) * (size_t) (size - writeIndex));
            std::memcpy (frame.data() + (size - writeIndex), ring.data(), sizeof (float) * (size_t) writeIndex);
            fifo.push (frame.data());
        }
    }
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

    // A NaN or Inf from the host would latch in the oversampler's and the filters' state:
    // it becomes 0 here, before anything else sees it.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        zeroNonFinite (buffer.getWritePointer (c), n);

    const float* l = buffer.getReadPointer (0);
    const float* r = stereo ? buffer.getReadPointer (1) : l;

    feedAnalyzer (AnalyzerFeed::pre, l, stereo ? r : nullptr, n);

    if (dryRingLength >= 1)
    {
        // Blocks never exceed the ring (the path runs at most maxBlockSize samples at once).
        const int first = juce::jmin (n, dryRingLength - dryWriteIndex);
        for (int c = 0; c < 2; ++c)
        {
            const float* x = c == 0 ? l : r;
            std::memcpy (dryRing[c].data() + dryWriteIndex, x, sizeof (float) * (size_t) first);
            std::memcpy (dryRing[c].data(), x + first, sizeof (float) * (size_t) (n - first));
        }
        dryWriteIndex = (dryWriteIndex + n) % dryRingLength;
    }

    const auto left = measure (l, n);
    const auto right = stereo ? measure (r, n) : left;
    storePeak (inputPeak[0], left.peak);
    storePeak (inputPeak[1], right.peak);
    const float rmsL = (float) std::sqrt (left.sumOfSquares / n);
    inputRms[0].exchange (rmsL);
    inputRms[1].exchange (stereo ? (float) std::sqrt (right.sumOfSquares / n) : rmsL);
}

void QuorvinaQAudioProcessor::outputPass (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    const float* l = buffer.getReadPointer (0);
    const float* r = stereo ? buffer.getReadPointer (1) : l;

    feedAnalyzer (AnalyzerFeed::post, l, stereo ? r : nullptr, n);

    const auto left = measure (l, n);
    const auto right = stereo ? measure (r, n) : left;
    storePeak (outputPeak[0], left.peak);
    storePeak (outputPeak[1], right.peak);
    const float rmsL = (float) std::sqrt (left.sumOfSquares / n);
    outputRms[0].exchange (rmsL);
    outputRms[1].exchange (stereo ? (float) std::sqrt (right.sumOfSquares / n) : rmsL);
    outputIsStereo.exchange (stereo);

    double c = 1.0;
    if (stereo)
    {
        const double sll = left.sumOfSquares, srr = right.sumOfSquares;
        const bool loudL = sll > 1e-10, loudR = srr > 1e-10;
        if (loudL && loudR)
            c = crossSum (l, r, n) / std::sqrt (sll * srr);
        else if (loudL || loudR)
            c = 0.0;
    }
    c = std::isfinite (c) ? juce::jlimit (-1.0, 1.0, c) : 1.0;
    float previous = correlation.load (std::memory_order_relaxed);
    if (! std::isfinite (previous))
        previous = (float) c;
    correlation.exchange (0.9f * previous + 0.1f * (float) c);
}

void zeroNonFinite (float* x, int n) noexcept
{
    // An exponent of all ones is Inf or NaN; the bit test vectorises where std::isfinite does not.
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        x[i] = (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : x[i];
    }
}
