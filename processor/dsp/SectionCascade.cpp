#include "processor/dsp/SectionCascade.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <memory>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
 #define KELVANE_X86 1
 #include <immintrin.h>
#else
 #define KELVANE_X86 0
#endif

SectionCascade::SectionCascade() noexcept
{
    useWideKernel = wideKernelPreferred();
}

bool SectionCascade::wideKernelPreferred() noexcept
{
    static const bool preferred = []
    {
        if (! wideKernelSupported())
            return false;
        // 24 resonant sections (pole radius about 0.95) on a decaying tone, as the bells run them.
        std::unique_ptr<SectionCascade> probe (new SectionCascade (false));
        const double c[5] { 1.01, -1.9, 0.9, -1.9, 0.91 };
        const double zero[2] {};
        for (int i = 0; i < 24; ++i)
            probe->append (c, zero, zero);
        constexpr int n = 512;
        std::unique_ptr<double[]> storage (new double[2 * n + 4]);
        double* xy = storage.get() + ((reinterpret_cast<std::uintptr_t> (storage.get()) % 32) != 0 ? 2 : 0);
        using Clock = std::chrono::steady_clock;
        double best[2] { 1e30, 1e30 };
        // Interleaved rounds, best of each: a busy machine slows both alike.
        for (int round = 0; round < 24; ++round)
            for (int wide = 0; wide < 2; ++wide)
            {
                for (int i = 0; i < 2 * n; ++i)
                    xy[i] = 1e-3 * std::sin (0.01 * i);
                probe->clear();
                for (int i = 0; i < 24; ++i)
                    probe->append (c, zero, zero);
                probe->useWideKernel = wide != 0;
                const auto start = Clock::now();
                probe->process (xy, n, 0, 24);
                best[wide] = std::min (best[wide], std::chrono::duration<double> (Clock::now() - start).count());
            }
        return best[1] < best[0];
    }();
    return preferred;
}

bool SectionCascade::wideKernelSupported() noexcept
{
#if KELVANE_X86 && (defined(__GNUC__) || defined(__clang__))
    static const bool supported = []
    {
        __builtin_cpu_init();   // safe even when first asked from a static initialiser
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return supported;
#else
    return false;
#endif
}

void SectionCascade::append (const double c[5], const double leftState[2], const double rightState[2]) noexcept
{
    append (c, c, leftState, rightState);
}

void SectionCascade::append (const double l[5], const double r[5], const double leftState[2], const double rightState[2]) noexcept
{
    if (count >= maxSections)
        return;
    const int i = count++;
    b0[i][0] = l[0];
    b1[i][0] = l[1];
    b2[i][0] = l[2];
    a1[i][0] = l[3];
    a2[i][0] = l[4];
    b0[i][1] = r[0];
    b1[i][1] = r[1];
    b2[i][1] = r[2];
    a1[i][1] = r[3];
    a2[i][1] = r[4];
    s1[i][0] = leftState[0];
    s2[i][0] = leftState[1];
    s1[i][1] = rightState[0];
    s2[i][1] = rightState[1];
}

void SectionCascade::readState (int i, double leftState[2], double rightState[2]) const noexcept
{
    leftState[0] = s1[i][0];
    leftState[1] = s2[i][0];
    rightState[0] = s1[i][1];
    rightState[1] = s2[i][1];
}

void SectionCascade::clearState (int i) noexcept
{
    s1[i][0] = s1[i][1] = s2[i][0] = s2[i][1] = 0.0;
}

bool SectionCascade::stateIsFinite (int i) const noexcept
{
    return std::isfinite (s1[i][0]) && std::isfinite (s1[i][1]) && std::isfinite (s2[i][0]) && std::isfinite (s2[i][1]);
}

bool SectionCascade::statesAreFinite (int begin, int end) const noexcept
{
    // x * 0 is 0 for every finite x and NaN for Inf or NaN, so the sum is finite exactly when
    // every state is.
    double sum = 0.0;
    for (int i = begin; i < end; ++i)
        sum += (s1[i][0] + s1[i][1] + s2[i][0] + s2[i][1]) * 0.0;
    return sum == 0.0;
}

void SectionCascade::process (double* xy, int n, int begin, int end) noexcept
{
    begin = std::max (0, begin);
    end = std::min (end, count);
    if (n < 1 || begin >= end)
        return;
#if KELVANE_X86
    if (useWideKernel && wideKernelSupported())
        processWide (xy, n, begin, end);
    else
#endif
        processBaseline (xy, n, begin, end);
}

#if KELVANE_X86
namespace
{
//==============================================================================
// Baseline kernel (SSE2, part of every x86-64): one section, both channels, per 128-bit vector.
struct Sse2Section
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    inline __m128d step (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }
};

// Sections [first, first + G) as a wavefront over n samples: at step t section g filters
// sample t - g, reading the value section g - 1 wrote there one step earlier.
template <size_t G>
void runSse2Group (double* xy, int n, int first,
                   double (*b0)[2], double (*b1)[2], double (*b2)[2], double (*a1)[2], double (*a2)[2],
                   double (*s1)[2], double (*s2)[2]) noexcept
{
    constexpr int numSections = (int) G;
    Sse2Section sec[G];
    for (int g = 0; g < numSections; ++g)
    {
        const int i = first + g;
        sec[g] = { _mm_load_pd (b0[i]), _mm_load_pd (b1[i]), _mm_load_pd (b2[i]), _mm_load_pd (a1[i]),
                   _mm_load_pd (a2[i]), _mm_load_pd (s1[i]), _mm_load_pd (s2[i]) };
    }

    // The ramps at both ends of the wavefront, through memory: step t runs the sections that
    // have a sample to filter.
    auto partialSteps = [&] (int tBegin, int tEnd) noexcept
    {
        for (int t = tBegin; t < tEnd; ++t)
            for (int g = std::max (0, t - n + 1); g <= std::min (t, numSections - 1); ++g)
                _mm_store_pd (xy + 2 * (t - g), sec[g].step (_mm_load_pd (xy + 2 * (t - g))));
    };

    if (n < numSections)
    {
        partialSteps (0, n + numSections - 1);
    }
    else
    {
        partialSteps (0, numSections - 1);

        // Steady state: the values between sections stay in registers.
        __m128d carry[G];
        carry[G - 1] = _mm_setzero_pd();
        for (int g = 0; g < numSections - 1; ++g)
            carry[g] = _mm_load_pd (xy + 2 * (numSections - 2 - g));
        for (int t = numSections - 1; t < n; ++t)
        {
            __m128d x = _mm_load_pd (xy + 2 * t);
            for (int g = 0; g < numSections; ++g)
            {
                const __m128d y = sec[g].step (x);
                x = carry[g];
                carry[g] = y;
            }
            _mm_store_pd (xy + 2 * (t - numSections + 1), carry[G - 1]);
        }
        for (int g = 0; g < numSections - 1; ++g)
            _mm_store_pd (xy + 2 * (n - 1 - g), carry[g]);

        partialSteps (n, n + numSections - 1);
    }

    for (int g = 0; g < numSections; ++g)
    {
        _mm_store_pd (s1[first + g], sec[g].s1);
        _mm_store_pd (s2[first + g], sec[g].s2);
    }
}

//==============================================================================
// Wide kernel (AVX2 + FMA): two sections per 256-bit vector, low half the earlier section.
#define KELVANE_WIDE __attribute__ ((target ("avx2,fma")))

KELVANE_WIDE inline __m128d fmaStep (__m128d x, __m128d b0, __m128d b1, __m128d b2, __m128d a1, __m128d a2,
                                     __m128d& s1, __m128d& s2) noexcept
{
    const __m128d y = _mm_fmadd_pd (b0, x, s1);
    s1 = _mm_fnmadd_pd (a1, y, _mm_fmadd_pd (b1, x, s2));
    s2 = _mm_fnmadd_pd (a2, y, _mm_mul_pd (b2, x));
    return y;
}

// One section over the whole buffer (used for a single leftover section).
KELVANE_WIDE void runFmaSingle (double* xy, int n, int i,
                                double (*b0)[2], double (*b1)[2], double (*b2)[2], double (*a1)[2], double (*a2)[2],
                                double (*s1)[2], double (*s2)[2]) noexcept
{
    const __m128d cb0 = _mm_load_pd (b0[i]), cb1 = _mm_load_pd (b1[i]), cb2 = _mm_load_pd (b2[i]);
    const __m128d ca1 = _mm_load_pd (a1[i]), ca2 = _mm_load_pd (a2[i]);
    __m128d z1 = _mm_load_pd (s1[i]), z2 = _mm_load_pd (s2[i]);
    for (int t = 0; t < n; ++t)
        _mm_store_pd (xy + 2 * t, fmaStep (_mm_load_pd (xy + 2 * t), cb0, cb1, cb2, ca1, ca2, z1, z2));
    _mm_store_pd (s1[i], z1);
    _mm_store_pd (s2[i], z2);
}

// The ramps at both ends of a wavefront of G sections, one section at a time through memory:
// step t runs the sections that have a sample to filter.
KELVANE_WIDE void fmaPartialSteps (double* xy, int n, int first, int G, int tBegin, int tEnd,
                                   double (*b0)[2], double (*b1)[2], double (*b2)[2], double (*a1)[2], double (*a2)[2],
                                   double (*s1)[2], double (*s2)[2]) noexcept
{
    for (int t = tBegin; t < tEnd; ++t)
        for (int g = std::max (0, t - n + 1); g <= std::min (t, G - 1); ++g)
        {
            const int i = first + g;
            __m128d z1 = _mm_load_pd (s1[i]), z2 = _mm_load_pd (s2[i]);
            const __m128d y = fmaStep (_mm_load_pd (xy + 2 * (t - g)), _mm_load_pd (b0[i]), _mm_load_pd (b1[i]),
                                       _mm_load_pd (b2[i]), _mm_load_pd (a1[i]), _mm_load_pd (a2[i]), z1, z2);
            _mm_store_pd (xy + 2 * (t - g), y);
            _mm_store_pd (s1[i], z1);
            _mm_store_pd (s2[i], z2);
        }
}

// Sections [first, first + 2P) as a wavefront; pair p holds sections 2p (low) and 2p + 1 (high).
template <size_t P>
KELVANE_WIDE void runWideGroup (double* xy, int n, int first,
                                double (*b0)[2], double (*b1)[2], double (*b2)[2], double (*a1)[2], double (*a2)[2],
                                double (*s1)[2], double (*s2)[2]) noexcept
{
    constexpr int G = (int) (2 * P);
    constexpr int numPairs = (int) P;

    if (n < G)
    {
        fmaPartialSteps (xy, n, first, G, 0, n + G - 1, b0, b1, b2, a1, a2, s1, s2);
        return;
    }

    __m256d cb0[P], cb1[P], cb2[P], ca1[P], ca2[P], z1[P], z2[P], out[P], section[P];
    for (int p = 0; p < numPairs; ++p)
    {
        const int i = first + 2 * p;
        cb0[p] = _mm256_loadu_pd (b0[i]);
        cb1[p] = _mm256_loadu_pd (b1[i]);
        cb2[p] = _mm256_loadu_pd (b2[i]);
        ca1[p] = _mm256_loadu_pd (a1[i]);
        ca2[p] = _mm256_loadu_pd (a2[i]);
        z1[p] = _mm256_loadu_pd (s1[i]);
        z2[p] = _mm256_loadu_pd (s2[i]);
        out[p] = _mm256_setzero_pd();
        section[p] = _mm256_setr_pd (2 * p, 2 * p, 2 * p + 1, 2 * p + 1);
    }

    // One step of the whole wavefront: section g takes section g - 1's output of the step before
    // (section 0 takes x); out[p] then holds section 2p's output low, section 2p + 1's high.
    // A section outside [firstActive, lastActive] keeps its state: the ramps at both ends run as
    // whole vector steps too, and what such a section outputs only ever reaches sections that are
    // outside as well at the next step.
    auto step = [&] (__m128d x, bool ramp, double firstActive, double lastActive) KELVANE_WIDE
    {
        __m256d in[P];
        in[0] = _mm256_permute2f128_pd (_mm256_castpd128_pd256 (x), out[0], 0x20);
        for (int p = 1; p < numPairs; ++p)
            in[p] = _mm256_permute2f128_pd (out[p - 1], out[p], 0x21);
        for (int p = 0; p < numPairs; ++p)
        {
            out[p] = _mm256_fmadd_pd (cb0[p], in[p], z1[p]);
            const __m256d n1 = _mm256_fnmadd_pd (ca1[p], out[p], _mm256_fmadd_pd (cb1[p], in[p], z2[p]));
            const __m256d n2 = _mm256_fnmadd_pd (ca2[p], out[p], _mm256_mul_pd (cb2[p], in[p]));
            if (ramp)
            {
                const __m256d active = _mm256_and_pd (_mm256_cmp_pd (section[p], _mm256_set1_pd (firstActive), _CMP_GE_OQ),
                                                      _mm256_cmp_pd (section[p], _mm256_set1_pd (lastActive), _CMP_LE_OQ));
                z1[p] = _mm256_blendv_pd (z1[p], n1, active);
                z2[p] = _mm256_blendv_pd (z2[p], n2, active);
            }
            else
            {
                z1[p] = n1;
                z2[p] = n2;
            }
        }
    };

    // Filling: at step t, sections 0..t have a sample.
    for (int t = 0; t < G - 1; ++t)
        step (_mm_load_pd (xy + 2 * t), true, 0.0, (double) t);
    // Steady state: every section has one.
    for (int t = G - 1; t < n; ++t)
    {
        step (_mm_load_pd (xy + 2 * t), false, 0.0, 0.0);
        _mm_store_pd (xy + 2 * (t - G + 1), _mm256_extractf128_pd (out[numPairs - 1], 1));
    }
    // Draining: at step t, sections t - n + 1 .. G - 1 still have one.
    for (int t = n; t < n + G - 1; ++t)
    {
        step (_mm_setzero_pd(), true, (double) (t - n + 1), (double) G);
        _mm_store_pd (xy + 2 * (t - G + 1), _mm256_extractf128_pd (out[numPairs - 1], 1));
    }

    for (int p = 0; p < numPairs; ++p)
    {
        _mm256_storeu_pd (s1[first + 2 * p], z1[p]);
        _mm256_storeu_pd (s2[first + 2 * p], z2[p]);
    }
}
} // namespace

void SectionCascade::processBaseline (double* xy, int n, int begin, int end) noexcept
{
    int i = begin;
    for (; end - i >= 4; i += 4)
        runSse2Group<4> (xy, n, i, b0, b1, b2, a1, a2, s1, s2);
    switch (end - i)
    {
        case 3: runSse2Group<3> (xy, n, i, b0, b1, b2, a1, a2, s1, s2); break;
        case 2: runSse2Group<2> (xy, n, i, b0, b1, b2, a1, a2, s1, s2); break;
        case 1: runSse2Group<1> (xy, n, i, b0, b1, b2, a1, a2, s1, s2); break;
        default: break;
    }
}

KELVANE_WIDE void SectionCascade::processWide (double* xy, int n, int begin, int end) noexcept
{
    int i = begin;
    for (; end - i >= 8; i += 8)
        runWideGroup<4> (xy, n, i, b0, b1, b2, a1, a2, s1, s2);
    switch ((end - i) / 2)
    {
        case 3: runWideGroup<3> (xy, n, i, b0, b1, b2, a1, a2, s1, s2); i += 6; break;
        case 2: runWideGroup<2> (xy, n, i, b0, b1, b2, a1, a2, s1, s2); i += 4; break;
        case 1: runWideGroup<1> (xy, n, i, b0, b1, b2, a1, a2, s1, s2); i += 2; break;
        default: break;
    }
    if (i < end)
        runFmaSingle (xy, n, i, b0, b1, b2, a1, a2, s1, s2);

    // Leave no dirty upper register halves behind: the legacy-SSE code that runs next (the
    // oversampler, the rest of the block path) would otherwise pay a penalty on every
    // instruction, which costs more than the whole cascade.
    _mm256_zeroupper();
}

#else // not x86: the plain recurrence

void SectionCascade::processBaseline (double* xy, int n, int begin, int end) noexcept
{
    for (int i = begin; i < end; ++i)
        for (int c = 0; c < 2; ++c)
        {
            double z1 = s1[i][c], z2 = s2[i][c];
            for (int t = 0; t < n; ++t)
            {
                const double x = xy[2 * t + c];
                const double y = b0[i][c] * x + z1;
                z1 = b1[i][c] * x - a1[i][c] * y + z2;
                z2 = b2[i][c] * x - a2[i][c] * y;
                xy[2 * t + c] = y;
            }
            s1[i][c] = z1;
            s2[i][c] = z2;
        }
}

void SectionCascade::processWide (double* xy, int n, int begin, int end) noexcept
{
    processBaseline (xy, n, begin, end);
}
#endif
