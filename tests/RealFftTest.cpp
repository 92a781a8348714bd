/*
 * Compares RealFft with a plain double-precision transform computed from the definition, then
 * inverts the result and expects the input back multiplied by the size. A second test calls both
 * directions before prepare and expects the buffers to stay as they were.
 */
#include <gtest/gtest.h>

#include "processor/dsp/RealFft.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// The discrete Fourier transform by its definition, in double.
std::vector<std::complex<double>> directTransform (const std::vector<float>& x)
{
    const int n = (int) x.size();
    // Real input makes the upper bins mirror the lower ones as conjugates, so n / 2 + 1 bins
    // suffice: 9 for n = 16.
    std::vector<std::complex<double>> bins ((size_t) (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        for (int t = 0; t < n; ++t)
            bins[(size_t) k] += (double) x[(size_t) t] * std::polar (1.0, -2.0 * M_PI * k * t / n);
    return bins;
}
} // namespace

TEST (RealFft, ForwardIsTheDiscreteTransformAndInverseUndoesItScaledBySize)
{
    for (int order : { 4, 10 })
    {
        RealFft fft (order);
        fft.prepare();
        const int n = fft.size();
        ASSERT_EQ (n, 1 << order);
        std::mt19937 rng ((unsigned) order);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = dist (rng);
        std::copy (x.begin(), x.end(), fft.time());
        fft.forward();

        const auto expected = directTransform (x);
        for (int k = 0; k <= n / 2; ++k)
        {
            // Real and imaginary parts alternate, so bin 3 sits at 6 and 7. The tolerance grows
            // with n because each bin is a sum of n terms.
            EXPECT_NEAR (fft.spectrum()[2 * k], expected[(size_t) k].real(), 1e-4 * n) << "order " << order << " bin " << k;
            EXPECT_NEAR (fft.spectrum()[2 * k + 1], expected[(size_t) k].imag(), 1e-4 * n) << "order " << order << " bin " << k;
        }

        fft.inverse();
        for (int t = 0; t < n; ++t)
            EXPECT_NEAR (fft.time()[t] / (float) n, x[(size_t) t], 1e-5f) << "order " << order << " sample " << t;
    }
}

TEST (RealFft, UnpreparedTransformsLeaveTheBuffersAlone)
{
    RealFft fft (10);
    ASSERT_FALSE (fft.isPrepared());
    // Were forward to run, this single 1 would make spectrum()[0] equal 1, the sum of the samples.
    fft.time()[3] = 1.0f;
    fft.forward();
    fft.inverse();
    EXPECT_EQ (fft.time()[3], 1.0f);
    EXPECT_EQ (fft.spectrum()[0], 0.0f);
    fft.prepare();
    EXPECT_TRUE (fft.isPrepared());
}
