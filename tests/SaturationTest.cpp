// The band saturation's fast tanh.

#include <gtest/gtest.h>

#include "processor/dsp/Saturation.h"

#include <cmath>

// Sweeps fastTanh from -30 to 30 in steps of 0.0001 against std::tanh, then checks saturationShape
// and its four-lane form against worked values.
TEST (FastTanh, StaysWithinTheAudibleFloorAndKeepsItsShape)
{
    double largestError = 0.0;
    // Starts below the range of tanh, so the first comparison passes.
    float previous = -2.0f;
    for (int i = -300000; i <= 300000; ++i)
    {
        const float x = (float) i * 1.0e-4f;
        const float t = fastTanh (x);
        largestError = std::max (largestError, std::abs ((double) t - std::tanh ((double) x)));
        ASSERT_GE (t, previous - 5.0e-7f) << "not monotonic (to rounding) at " << x;
        ASSERT_LE (std::abs (t), 1.0f) << x;
        ASSERT_EQ (fastTanh (-x), -t) << x;
        previous = t;
    }
    EXPECT_LT (largestError, 1.0e-5);   // below -100 dBFS

    // The shape: odd at character 0, the negative half at half drive at character 1, and the
    // four-at-once version equal to the scalar one.
    struct Row { float v, character, expected; };
    // At character 0.5 the negative half is an even mix of half and full drive: for v = -2, 0.5 *
    // -0.7616 + 0.5 * -0.9640 = -0.8628.
    const Row rows[] = { { 1.0f, 0.0f, (float) std::tanh (1.0) }, { -1.0f, 0.0f, (float) std::tanh (-1.0) },
                         { 2.0f, 1.0f, (float) std::tanh (2.0) }, { -2.0f, 1.0f, (float) std::tanh (-1.0) },
                         { -2.0f, 0.5f, (float) (0.5 * std::tanh (-1.0) + 0.5 * std::tanh (-2.0)) },
                         { 30.0f, 0.3f, 1.0f }, { -30.0f, 1.0f, -1.0f } };
    for (const auto& row : rows)
    {
        EXPECT_NEAR (saturationShape (row.v, row.character), row.expected, 2.0e-5f) << row.v << " at character " << row.character;
        // The lanes take both signs, half the value and zero, for example 2, -2, 1 and 0, so
        // swapped lanes would show.
        const float in[4] { row.v, -row.v, 0.5f * row.v, 0.0f };
        float out[4];
        saturationShape4 (in, out, row.character);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (out[k], saturationShape (in[k], row.character), 1.0e-7f) << row.v << " lane " << k;
    }
}
