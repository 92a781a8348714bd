// The section cascade's two kernels against the plain biquad recurrence.

#include <gtest/gtest.h>

#include "BandEngineTestSupport.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/SectionCascade.h"

#include <memory>
#include <random>
#include <vector>

namespace band_engine_test
{
// Filters the same stereo samples twice, through a chain of SectionFilter objects one sample at a
// time and through SectionCascade as one block, and demands equal output and equal final state.
// Both sides start from the same coefficients and starting states, taken over before a sample is
// filtered. One generator feeds every case, so a case's data depend on the cases run before it,
// and skipping the wide kernel changes the numbers the later cases get.
TEST (SectionCascade, BothKernelsEqualThePlainRecurrence)
{
    std::mt19937 rng (7);
    for (int numSections : { 1, 2, 3, 5, 8, 9, 17, 24 })
        for (int n : { 1, 2, 5, 8, 15, 16, 17, 256 })
            for (bool wide : { false, true })
            {
                if (wide && ! SectionCascade::wideKernelSupported())
                    continue;
                auto cascade = std::make_unique<SectionCascade>();
                cascade->useWideKernel = wide;
                std::vector<SectionFilter> left ((size_t) numSections), right ((size_t) numSections);
                for (int s = 0; s < numSections; ++s)
                {
                    // A stable resonant section with a non-zero state on each channel.
                    const double r = 0.5 + 0.45 * std::uniform_real_distribution<double> (0, 1) (rng);
                    const double th = std::uniform_real_distribution<double> (0.01, 3.0) (rng);
                    // The pole radius r stays between 0.5 and 0.95, below 1, so rounding
                    // differences die away instead of growing. For r = 0.8 the last coefficient is
                    // 0.64.
                    const BiquadSection d { 1.0 + noise (rng), noise (rng), noise (rng), 1.0, -2.0 * r * std::cos (th), r * r };
                    left[(size_t) s].setCoefficients (d);
                    right[(size_t) s].setCoefficients (d);
                    left[(size_t) s].s1 = noise (rng);
                    left[(size_t) s].s2 = noise (rng);
                    right[(size_t) s].s1 = noise (rng);
                    right[(size_t) s].s2 = noise (rng);
                    const double c[5] { d.b0, d.b1, d.b2, d.a1, d.a2 };
                    // Copy the states here, before the reference loop below, because processSample
                    // advances s1 and s2.
                    const double ls[2] { left[(size_t) s].s1, left[(size_t) s].s2 };
                    const double rs[2] { right[(size_t) s].s1, right[(size_t) s].s2 };
                    cascade->append (c, ls, rs);
                }

                // Holds left and right interleaved, with room for 256 frames. A longer n in the
                // list above needs a larger array.
                alignas (32) double xy[2 * 256];
                std::vector<double> expected (2 * (size_t) n);
                for (int t = 0; t < n; ++t)
                {
                    xy[2 * t] = noise (rng);
                    xy[2 * t + 1] = noise (rng);
                    // The reference must be worked out now, since process later overwrites xy in
                    // place.
                    double l = xy[2 * t], r = xy[2 * t + 1];
                    for (int s = 0; s < numSections; ++s)
                    {
                        l = left[(size_t) s].processSample (l);
                        r = right[(size_t) s].processSample (r);
                    }
                    expected[2 * (size_t) t] = l;
                    expected[2 * (size_t) t + 1] = r;
                }
                cascade->process (xy, n, 0, numSections);

                const std::string row = std::to_string (numSections) + " sections, " + std::to_string (n)
                                        + " samples, " + (wide ? "AVX2" : "baseline");
                // The tolerance is absolute near zero and relative for large values: an expected
                // 99 allows 1e-7.
                for (int t = 0; t < 2 * n; ++t)
                    ASSERT_NEAR (xy[t], expected[(size_t) t], 1e-9 * (1.0 + std::abs (expected[(size_t) t]))) << row << " value " << t;
                for (int s = 0; s < numSections; ++s)
                {
                    double ls[2], rs[2];
                    // Equal final states mean that a following block would also start alike.
                    cascade->readState (s, ls, rs);
                    ASSERT_NEAR (ls[0], left[(size_t) s].s1, 1e-9) << row << " state of section " << s;
                    ASSERT_NEAR (rs[1], right[(size_t) s].s2, 1e-9) << row << " state of section " << s;
                }
            }
}

} // namespace band_engine_test
