/*
 * Filters one shared input through up to maxDetectors detectors and follows the level of each,
 * four at a time. The state lives in parallel arrays: add copies a detector into the next slot,
 * run advances the slots in place, and read hands back the filter states and the envelope. A block
 * therefore goes clear, add, run, read, and the caller keeps the Detector between blocks if the
 * envelope is to continue. runGroup exists as an SSE2 and a scalar version with the same
 * recursion, so a change to one belongs in the other.
 */
#include "processor/dsp/DetectorBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define KELVANE_DETECTOR_SSE2 1
#else
 #define KELVANE_DETECTOR_SSE2 0
#endif

int DetectorBank::add (const Detector& d) noexcept
{
    if (count >= maxDetectors)
        return -1;
    const int i = count++;
    b0[i] = d.b0;
    b1[i] = d.b1;
    b2[i] = d.b2;
    a1[i] = d.a1;
    a2[i] = d.a2;
    ls1[i] = d.leftState[0];
    ls2[i] = d.leftState[1];
    rs1[i] = d.rightState[0];
    rs2[i] = d.rightState[1];
    env[i] = d.envelope;
    attack[i] = d.attack;
    release[i] = d.release;
    // The square root is taken once here, not per sample. A per-sample release of 0.81 gives 0.9,
    // so the envelope keeps more of its distance to the input at each step.
    farRelease[i] = std::sqrt (std::max (0.0f, d.release));
    limit[i] = d.inputLimit;
    return i;
}

void DetectorBank::read (int i, Detector& d) const noexcept
{
    d.leftState[0] = ls1[i];
    d.leftState[1] = ls2[i];
    d.rightState[0] = rs1[i];
    d.rightState[1] = rs2[i];
    d.envelope = env[i];
}

void DetectorBank::run (const float* left, const float* right, int n) noexcept
{
    if (count == 0 || n < 1)
        return;
    // Pad the last group with silent identity detectors.
    const int padded = std::min (maxDetectors, (count + 3) & ~3);
    // Five detectors pad to eight. Padding leaves count alone, so a later add simply overwrites
    // these slots.
    for (int i = count; i < padded; ++i)
    {
        b0[i] = 1.0f;
        b1[i] = b2[i] = a1[i] = a2[i] = 0.0f;
        ls1[i] = ls2[i] = rs1[i] = rs2[i] = env[i] = 0.0f;
        attack[i] = release[i] = farRelease[i] = 0.0f;
        limit[i] = 0.0f;
    }

    // Chunks only bound the scratch buffers; states and envelopes carry over in the arrays, so 600
    // samples run as 256, 256 and 88 without a seam.
    for (int start = 0; start < n; start += chunkLength)
    {
        const int len = std::min (chunkLength, n - start);
        for (int k = 0; k < len; ++k)
        {
            const float l = left[start + k];
            // Cleaned once per chunk, before the recursive filters, where a single NaN would stay
            // in the state.
            leftChunk[k] = std::isfinite (l) ? l : 0.0f;
            if (right != nullptr)
            {
                const float r = right[start + k];
                rightChunk[k] = std::isfinite (r) ? r : 0.0f;
            }
        }
        for (int first = 0; first < padded; first += 4)
        {
            if (right != nullptr)
                runGroup<true> (first, len);
            else
                runGroup<false> (first, len);
        }
    }
}

#if KELVANE_DETECTOR_SSE2
template <bool stereo>
void DetectorBank::runGroup (int first, int n) noexcept
{
    const __m128 cb0 = _mm_load_ps (b0 + first), cb1 = _mm_load_ps (b1 + first), cb2 = _mm_load_ps (b2 + first);
    const __m128 ca1 = _mm_load_ps (a1 + first), ca2 = _mm_load_ps (a2 + first);
    const __m128 aA = _mm_load_ps (attack + first), aR = _mm_load_ps (release + first);
    const __m128 aFar = _mm_load_ps (farRelease + first), lim = _mm_load_ps (limit + first);
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 half = _mm_set1_ps (0.5f), zero = _mm_setzero_ps();
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 l1 = _mm_load_ps (ls1 + first), l2 = _mm_load_ps (ls2 + first);
    __m128 r1 = _mm_load_ps (rs1 + first), r2 = _mm_load_ps (rs2 + first);
    __m128 e = _mm_load_ps (env + first);

    auto select = [] (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    // |y| when it lies within the limit, else 0 (a NaN fails the comparison).
    auto limited = [&] (__m128 y)
    {
        const __m128 m = _mm_and_ps (y, absMask);
        return _mm_and_ps (m, _mm_cmple_ps (m, lim));
    };

    for (int k = 0; k < n; ++k)
    {
        const __m128 xl = _mm_set1_ps (leftChunk[k]);
        const __m128 yl = _mm_add_ps (_mm_mul_ps (cb0, xl), l1);
        // The order matters: l1 takes the old l2, which the next line then replaces.
        l1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (cb1, xl), _mm_mul_ps (ca1, yl)), l2);
        l2 = _mm_sub_ps (_mm_mul_ps (cb2, xl), _mm_mul_ps (ca2, yl));
        __m128 x = limited (yl);
        if constexpr (stereo)
        {
            const __m128 xr = _mm_set1_ps (rightChunk[k]);
            const __m128 yr = _mm_add_ps (_mm_mul_ps (cb0, xr), r1);
            r1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (cb1, xr), _mm_mul_ps (ca1, yr)), r2);
            r2 = _mm_sub_ps (_mm_mul_ps (cb2, xr), _mm_mul_ps (ca2, yr));
            x = _mm_max_ps (x, limited (yr));
        }
        const __m128 rising = _mm_cmpgt_ps (x, e);
        // With e = 1, an input of 0.4 is 0.6 below and takes the far coefficient; 0.6 is only 0.4
        // below and takes the plain release.
        const __m128 far = _mm_cmpgt_ps (_mm_sub_ps (e, x), _mm_mul_ps (e, half));
        const __m128 coefficient = select (rising, aA, select (far, aFar, aR));
        e = _mm_add_ps (x, _mm_mul_ps (coefficient, _mm_sub_ps (e, x)));
        // A NaN fails both comparisons, so the mask clears it to 0 along with negative and
        // infinite values.
        e = _mm_and_ps (e, _mm_and_ps (_mm_cmpge_ps (e, zero), _mm_cmple_ps (e, largest)));
    }

    // In mono the right states are stored back as loaded.
    _mm_store_ps (ls1 + first, l1);
    _mm_store_ps (ls2 + first, l2);
    _mm_store_ps (rs1 + first, r1);
    _mm_store_ps (rs2 + first, r2);
    _mm_store_ps (env + first, e);
}
#else
template <bool stereo>
void DetectorBank::runGroup (int first, int n) noexcept
{
    // One detector at a time over the whole chunk, which suits scalar code; the lanes share
    // nothing but the input.
    for (int i = first; i < first + 4; ++i)
    {
        float l1 = ls1[i], l2 = ls2[i], r1 = rs1[i], r2 = rs2[i], e = env[i];
        const float farCoefficient = farRelease[i];
        for (int k = 0; k < n; ++k)
        {
            const float xl = leftChunk[k];
            const float yl = b0[i] * xl + l1;
            l1 = b1[i] * xl - a1[i] * yl + l2;
            l2 = b2[i] * xl - a2[i] * yl;
            float x = std::abs (yl) <= limit[i] ? std::abs (yl) : 0.0f;
            if constexpr (stereo)
            {
                const float xr = rightChunk[k];
                const float yr = b0[i] * xr + r1;
                r1 = b1[i] * xr - a1[i] * yr + r2;
                r2 = b2[i] * xr - a2[i] * yr;
                x = std::max (x, std::abs (yr) <= limit[i] ? std::abs (yr) : 0.0f);
            }
            const float coefficient = x > e ? attack[i] : (e - x > e * 0.5f ? farCoefficient : release[i]);
            e = x + coefficient * (e - x);
            // Negated so that a NaN envelope also resets to 0 and cannot persist into later
            // samples.
            if (! (e >= 0.0f && e <= std::numeric_limits<float>::max()))
                e = 0.0f;
        }
        ls1[i] = l1;
        ls2[i] = l2;
        rs1[i] = r1;
        rs2[i] = r2;
        env[i] = e;
    }
}
#endif
