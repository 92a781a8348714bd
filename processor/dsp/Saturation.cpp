#include "processor/dsp/Saturation.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define KELVANE_SATURATION_SSE2 1
#else
 #define KELVANE_SATURATION_SSE2 0
#endif

namespace
{
// Just below where the continued fraction reaches 1 (6.297), so it never exceeds 1 in single
// precision; beyond it the input is held there.
constexpr float tanhClamp = 6.29f;

// Continued-fraction coefficients: numerator x (n0 + n1 x^2 + n2 x^4 + n3 x^6 + x^8),
// denominator d0 + d1 x^2 + d2 x^4 + d3 x^6 + d4 x^8. In a namespace of their own, opened only
// in the two functions that evaluate the fraction: such short names must not reach other code.
namespace tanhFraction
{
constexpr float n0 = 34459425.0f, n1 = 4729725.0f, n2 = 135135.0f, n3 = 990.0f;
constexpr float d0 = 34459425.0f, d1 = 16216200.0f, d2 = 945945.0f, d3 = 13860.0f, d4 = 45.0f;
} // namespace tanhFraction
} // namespace

float fastTanh (float x) noexcept
{
    using namespace tanhFraction;
    x = std::clamp (x, -tanhClamp, tanhClamp);
    const float x2 = x * x;
    const float p = x * (n0 + x2 * (n1 + x2 * (n2 + x2 * (n3 + x2))));
    const float q = d0 + x2 * (d1 + x2 * (d2 + x2 * (d3 + x2 * d4)));
    return p / q;
}

float saturationShape (float v, float character) noexcept
{
    const float t = fastTanh (0.5f * v);
    const float full = (2.0f * t) / (1.0f + t * t);
    return v < 0.0f ? character * t + (1.0f - character) * full : full;
}

#if KELVANE_SATURATION_SSE2
namespace
{
inline __m128 shape4 (__m128 v, __m128 c) noexcept
{
    using namespace tanhFraction;
    __m128 x = _mm_mul_ps (_mm_set1_ps (0.5f), v);
    x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-tanhClamp)), _mm_set1_ps (tanhClamp));
    const __m128 x2 = _mm_mul_ps (x, x);
    auto madd = [] (__m128 a, __m128 b, __m128 k) { return _mm_add_ps (_mm_mul_ps (a, b), k); };
    __m128 p = _mm_add_ps (_mm_set1_ps (n3), x2);
    p = madd (x2, p, _mm_set1_ps (n2));
    p = madd (x2, p, _mm_set1_ps (n1));
    p = madd (x2, p, _mm_set1_ps (n0));
    p = _mm_mul_ps (x, p);
    __m128 q = _mm_mul_ps (x2, _mm_set1_ps (d4));
    q = madd (x2, _mm_add_ps (_mm_set1_ps (d3), q), _mm_set1_ps (d2));
    q = madd (x2, q, _mm_set1_ps (d1));
    q = madd (x2, q, _mm_set1_ps (d0));
    const __m128 t = _mm_div_ps (p, q);
    const __m128 full = _mm_div_ps (_mm_mul_ps (_mm_set1_ps (2.0f), t), _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (t, t)));
    const __m128 blended = _mm_add_ps (_mm_mul_ps (c, t), _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), c), full));
    const __m128 negative = _mm_cmplt_ps (v, _mm_setzero_ps());
    return _mm_or_ps (_mm_and_ps (negative, blended), _mm_andnot_ps (negative, full));
}
} // namespace
#endif

void saturationShape4 (const float in[4], float out[4], float character) noexcept
{
#if KELVANE_SATURATION_SSE2
    _mm_storeu_ps (out, shape4 (_mm_loadu_ps (in), _mm_set1_ps (character)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = saturationShape (in[i], character);
#endif
}

void saturationShapeBlock (const float* driven, float previousDriven, float* shaped, int n, float character) noexcept
{
    int i = 0;
#if KELVANE_SATURATION_SSE2
    const __m128 c = _mm_set1_ps (character), half = _mm_set1_ps (0.5f);
    if (n >= 4)
    {
        // The previous samples of the first vector: previousDriven, then driven[0..2].
        __m128 before = _mm_set_ps (driven[2], driven[1], driven[0], previousDriven);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 d = _mm_loadu_ps (driven + i);
            if (i > 0)
                before = _mm_loadu_ps (driven + i - 1);
            const __m128 m = _mm_mul_ps (_mm_add_ps (d, before), half);
            _mm_storeu_ps (shaped + i, _mm_mul_ps (_mm_add_ps (shape4 (m, c), shape4 (d, c)), half));
        }
    }
#endif
    for (; i < n; ++i)
    {
        const float previous = i > 0 ? driven[i - 1] : previousDriven;
        const float m = (driven[i] + previous) * 0.5f;
        shaped[i] = (saturationShape (m, character) + saturationShape (driven[i], character)) * 0.5f;
    }
}
