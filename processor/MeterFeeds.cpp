#include "processor/QuorvinaQAudioProcessor.h"

#include <cmath>
#include <cstring>

#include "processor/dsp/SectionCascade.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #define KELVANE_WIDE_METERS 1
 #include <immintrin.h>
#else
 #define KELVANE_WIDE_METERS 0
#endif

namespace
{
constexpr int lanes = 8;

// Per-channel block statistics in independent lanes, so the sums vectorise without reassociating
// a single running sum.
struct ChannelStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

struct BlockStats
{
    ChannelStats left, right;
    double crossSum = 0.0;   // sum of left times right
};

inline float finiteOrZero (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : v;
}

struct LaneSums
{
    float peakL[lanes] = {}, peakR[lanes] = {}, sumL[lanes] = {}, sumR[lanes] = {}, sumLR[lanes] = {};
};

#if KELVANE_WIDE_METERS
// The vector part of guardAndMeasure with AVX: the eight lanes in one register, the same
// operations lane by lane, so the same values. Returns the first index not done.
__attribute__ ((target ("avx2"))) inline __m256 finiteOrZeroWide (__m256 v, __m256i exponent) noexcept
{
    const __m256i e = _mm256_and_si256 (_mm256_castps_si256 (v), exponent);
    return _mm256_andnot_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (e, exponent)), v);
}

__attribute__ ((target ("avx2"))) int guardAndMeasureWide (float* l, float* r, int n, LaneSums& s) noexcept
{
    const __m256i exponent = _mm256_set1_epi32 (0x7f800000);
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    __m256 pl = _mm256_setzero_ps(), pr = pl, sl = pl, sr = pl, slr = pl;
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const __m256 a = finiteOrZeroWide (_mm256_loadu_ps (l + i), exponent);
        _mm256_storeu_ps (l + i, a);
        pl = _mm256_max_ps (pl, _mm256_and_ps (a, absMask));
        sl = _mm256_add_ps (sl, _mm256_mul_ps (a, a));
        if (r != nullptr)
        {
            const __m256 b = finiteOrZeroWide (_mm256_loadu_ps (r + i), exponent);
            _mm256_storeu_ps (r + i, b);
            pr = _mm256_max_ps (pr, _mm256_and_ps (b, absMask));
            sr = _mm256_add_ps (sr, _mm256_mul_ps (b, b));
            slr = _mm256_add_ps (slr, _mm256_mul_ps (a, b));
        }
    }
    _mm256_storeu_ps (s.peakL, pl);
    _mm256_storeu_ps (s.peakR, pr);
    _mm256_storeu_ps (s.sumL, sl);
    _mm256_storeu_ps (s.sumR, sr);
    _mm256_storeu_ps (s.sumLR, slr);
    _mm256_zeroupper();
    return i;
}
#endif

// One pass over a block: writes 0 over every infinite or NaN sample of l and r (r null for mono),
// then measures what is left: peaks, sums of squares and the cross sum. Each sum runs in eight
// float lanes (lane j takes the samples i with i % 8 == j) that are added into the double total
// after the samples of the tail, in lane order.
BlockStats guardAndMeasure (float* l, float* r, int n) noexcept
{
    LaneSums lanesOf;
    auto& [peakL, peakR, sumL, sumR, sumLR] = lanesOf;
    int i = 0;
#if KELVANE_WIDE_METERS
    if (SectionCascade::wideKernelSupported())
        i = guardAndMeasureWide (l, r, n, lanesOf);
    else
#endif
#if defined(__SSE2__) || defined(_M_X64)
    {
        const __m128i exponent = _mm_set1_epi32 (0x7f800000);
        const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto guard = [&] (__m128 v) noexcept
        {
            const __m128i e = _mm_and_si128 (_mm_castps_si128 (v), exponent);
            return _mm_andnot_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (e, exponent)), v);
        };
        __m128 pl[2] = { _mm_setzero_ps(), _mm_setzero_ps() }, pr[2] = { pl[0], pl[0] };
        __m128 sl[2] = { pl[0], pl[0] }, sr[2] = { pl[0], pl[0] }, slr[2] = { pl[0], pl[0] };
        for (; i + lanes <= n; i += lanes)
            for (int h = 0; h < 2; ++h)
            {
                const __m128 a = guard (_mm_loadu_ps (l + i + 4 * h));
                _mm_storeu_ps (l + i + 4 * h, a);
                pl[h] = _mm_max_ps (pl[h], _mm_and_ps (a, absMask));
                sl[h] = _mm_add_ps (sl[h], _mm_mul_ps (a, a));
                if (r != nullptr)
                {
                    const __m128 b = guard (_mm_loadu_ps (r + i + 4 * h));
                    _mm_storeu_ps (r + i + 4 * h, b);
                    pr[h] = _mm_max_ps (pr[h], _mm_and_ps (b, absMask));
                    sr[h] = _mm_add_ps (sr[h], _mm_mul_ps (b, b));
                    slr[h] = _mm_add_ps (slr[h], _mm_mul_ps (a, b));
                }
            }
        for (int h = 0; h < 2; ++h)
        {
            _mm_storeu_ps (peakL + 4 * h, pl[h]);
            _mm_storeu_ps (peakR + 4 * h, pr[h]);
            _mm_storeu_ps (sumL + 4 * h, sl[h]);
            _mm_storeu_ps (sumR + 4 * h, sr[h]);
            _mm_storeu_ps (sumLR + 4 * h, slr[h]);
        }
    }
#else
    for (; i + lanes <= n; i += lanes)
        for (int j = 0; j < lanes; ++j)
        {
            const float a = l[i + j] = finiteOrZero (l[i + j]);
            peakL[j] = std::max (peakL[j], std::abs (a));
            sumL[j] += a * a;
            if (r != nullptr)
            {
                const float b = r[i + j] = finiteOrZero (r[i + j]);
                peakR[j] = std::max (peakR[j], std::abs (b));
                sumR[j] += b * b;
                sumLR[j] += a * b;
            }
        }
#endif
    BlockStats s;
    for (; i < n; ++i)
    {
        const float a = l[i] = finiteOrZero (l[i]);
        s.left.peak = std::max (s.left.peak, std::abs (a));
        s.left.sumOfSquares += (double) a * a;
        if (r != nullptr)
        {
            const float b = r[i] = finiteOrZero (r[i]);
            s.right.peak = std::max (s.right.peak, std::abs (b));
            s.right.sumOfSquares += (double) b * b;
            s.crossSum += (double) a * b;
        }
    }
    for (int j = 0; j < lanes; ++j)
    {
        s.left.peak = std::max (s.left.peak, peakL[j]);
        s.left.sumOfSquares += sumL[j];
        s.right.peak = std::max (s.right.peak, peakR[j]);
        s.right.sumOfSquares += sumR[j];
        s.crossSum += sumLR[j];
    }
    // A finite sample above about 1.8e19 has a square beyond the float range, so the float
    // lanes overflow to infinity; such a block is summed again in double.
    const auto sumAgain = [n] (const float* x, const float* y)
    {
        double total = 0.0;
        for (int k = 0; k < n; ++k)
            total += (double) x[k] * y[k];
        return total;
    };
    if (! std::isfinite (s.left.sumOfSquares))
        s.left.sumOfSquares = sumAgain (l, l);
    if (r == nullptr)
        s.right = s.left;
    else
    {
        if (! std::isfinite (s.right.sumOfSquares))
            s.right.sumOfSquares = sumAgain (r, r);
        if (! std::isfinite (s.crossSum))
            s.crossSum = sumAgain (l, r);
    }
    return s;
}

void storePeak (std::atomic<float>& stored, float blockPeak) noexcept
{
    stored.store (juce::jmax (stored.load (std::memory_order_relaxed), blockPeak), std::memory_order_relaxed);
}

// The analyzer signal of one span: mid (or left when mono) or side, out-of-range values as 0.
void analyzerValues (const float* l, const float* r, int n, bool side, float* out) noexcept
{
    const auto inRange = [] (float v) noexcept { return (v >= -10.0f && v <= 10.0f) ? v : 0.0f; };
    // One plain loop per case, so each vectorises.
    if (r == nullptr)
    {
        if (side)
            std::fill (out, out + n, 0.0f);
        else
            for (int i = 0; i < n; ++i)
                out[i] = inRange (l[i]);
    }
    else if (side)
    {
        for (int i = 0; i < n; ++i)
            out[i] = inRange (0.5f * (l[i] - r[i]));
    }
    else
    {
        for (int i = 0; i < n; ++i)
            out[i] = inRange (0.5f * (l[i] + r[i]));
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

        // With nobody reading, the queue stays full and a frame would be dropped anyway: it is
        // not unrolled.
        if (due)
            hopCount = 0;
        if (due && fifo.hasSpace())
        {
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
    // it becomes 0 here, before anything else sees it (in the same pass as the input meters).
    for (int c = 2; c < buffer.getNumChannels(); ++c)
        zeroNonFinite (buffer.getWritePointer (c), n);
    const auto stats = guardAndMeasure (buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr, n);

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

    const auto& left = stats.left;
    const auto& right = stats.right;
    storePeak (inputPeak[0], left.peak);
    storePeak (inputPeak[1], right.peak);
    const float rmsL = (float) std::sqrt (left.sumOfSquares / n);
    inputRms[0].exchange (rmsL);
    inputRms[1].exchange (stereo ? (float) std::sqrt (right.sumOfSquares / n) : rmsL);
}

void QuorvinaQAudioProcessor::outputPass (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;

    // The last guard of the block: nothing that is not a number leaves the plug-in.
    for (int c = 2; c < buffer.getNumChannels(); ++c)
        zeroNonFinite (buffer.getWritePointer (c), n);
    const auto stats = guardAndMeasure (buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr, n);

    const float* l = buffer.getReadPointer (0);
    const float* r = stereo ? buffer.getReadPointer (1) : l;

    feedAnalyzer (AnalyzerFeed::post, l, stereo ? r : nullptr, n);

    const auto& left = stats.left;
    const auto& right = stats.right;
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
            c = stats.crossSum / std::sqrt (sll * srr);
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
