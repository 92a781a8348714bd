// The Draw EQ fit as plain functions over its own types: the grid, the stroke sampled onto it,
// the fit of a residual and the response of a fitted band, on synthetic strokes without any board.

#include "processor/dsp/KernelDesign.h"
#include "ui/board/DrawEqFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
namespace fit = kelvane::ui::drawfit;
using fit::FittedBand;

constexpr float width = 1300.0f, height = 572.0f, range = 24.0f;
const float nan = std::numeric_limits<float>::quiet_NaN();

// The column grid point i reads: the board's x of its frequency.
int columnOf (int gridPoint) { return (int) std::lround ((double) gridPoint / 239.0 * (double) width); }
float yOf (float db) { return (range - db) * height / (2.0f * range); }

std::vector<float> emptyCurve() { return std::vector<float> ((size_t) width, nan); }

// A stroke drawn through every column whose frequency lies in [fromHz, toHz], at dbAt (hz).
template <typename Shape>
std::vector<float> strokeOf (float fromHz, float toHz, Shape dbAt)
{
    auto curve = emptyCurve();
    for (int x = 0; x < (int) width; ++x)
    {
        const float hz = 20.0f * std::pow (2000.0f, (float) x / width);
        if (hz >= fromHz && hz <= toHz)
            curve[(size_t) x] = juce::jlimit (0.0f, height, yOf (dbAt (hz)));
    }
    return curve;
}

fit::FitResponseContext iirContext()
{
    fit::FitResponseContext context;
    context.sampleRate = 48000.0;
    context.hostSampleRate = 48000.0;
    return context;
}

std::vector<FittedBand> fitStroke (const std::vector<float>& curve, bool proportionalQ = false,
                                   float rangeDb = range)
{
    const auto target = fit::targetFromCurve (curve, width, height, rangeDb);
    const auto context = iirContext();
    return fit::fitResidual (target, target.targetDb, proportionalQ, [&] (const FittedBand& band, fit::GridDb& out)
                             { fit::fittedBandGridResponse (context, band, out); });
}

// The summed response of fitted bands on the grid.
fit::GridDb sumOf (const std::vector<FittedBand>& bands)
{
    fit::GridDb sum {}, one {};
    for (const auto& band : bands)
    {
        fit::fittedBandGridResponse (iirContext(), band, one);
        for (int i = 0; i < fit::gridSize; ++i)
            sum[(size_t) i] += one[(size_t) i];
    }
    return sum;
}
} // namespace

TEST (DrawEqFit, GridRunsFrom20HzTo40kHzAndFindsItsOwnPoints)
{
    EXPECT_FLOAT_EQ (fit::gridFrequency (0), 20.0f);
    EXPECT_NEAR (fit::gridFrequency (239), 40000.0f, 0.01f);
    for (int i = 0; i < fit::gridSize; ++i)
        ASSERT_EQ (fit::gridPointOf (fit::gridFrequency (i)), i);
    EXPECT_EQ (fit::gridPointOf (5.0f), 0);
    EXPECT_EQ (fit::gridPointOf (96000.0f), 239);
    EXPECT_EQ (fit::gridPointOf (std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST (DrawEqFit, StrokeMapsOntoTheGridWithShortGapsFilled)
{
    // Top edge, middle and bottom edge give +range, 0 and -range.
    auto curve = emptyCurve();
    for (int i = 40; i <= 60; ++i)
        curve[(size_t) columnOf (i)] = i < 50 ? 0.0f : (i == 50 ? height / 2.0f : height);
    auto t = fit::targetFromCurve (curve, width, height, range);
    ASSERT_TRUE (t.valid);
    EXPECT_EQ (t.lo, 40);
    EXPECT_EQ (t.hi, 60);
    EXPECT_FLOAT_EQ (t.targetDb[40], 24.0f);
    EXPECT_FLOAT_EQ (t.targetDb[50], 0.0f);
    EXPECT_FLOAT_EQ (t.targetDb[60], -24.0f);
    EXPECT_FALSE (t.onBottomEdge[50]);
    EXPECT_TRUE (t.onBottomEdge[60]);

    // Drawn points at 100, 108 (seven missing: filled) and 117 (eight missing: left open).
    curve = emptyCurve();
    curve[(size_t) columnOf (100)] = yOf (8.0f);
    curve[(size_t) columnOf (108)] = yOf (0.0f);
    curve[(size_t) columnOf (117)] = yOf (-4.0f);
    t = fit::targetFromCurve (curve, width, height, range);
    for (int i = 100; i <= 108; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (t.mask[(size_t) i]);
        EXPECT_NEAR (t.targetDb[(size_t) i], 8.0f - (float) (i - 100), 1.0e-4f);
    }
    for (int i = 109; i <= 116; ++i)
        EXPECT_FALSE (t.mask[(size_t) i]) << i;
    EXPECT_TRUE (t.valid);
    EXPECT_EQ (t.hi, 117);

    // The 40 kHz point lies one column beyond the board: a full-width stroke ends at 238.
    curve.assign ((size_t) width, height / 2.0f);
    t = fit::targetFromCurve (curve, width, height, range);
    EXPECT_EQ (t.lo, 0);
    EXPECT_EQ (t.hi, 238);
}

TEST (DrawEqFit, TooShortOrEmptyStrokesAreInvalid)
{
    struct Row { const char* what; int firstPoint, lastPoint; bool valid; };
    const Row rows[] = {
        { "a click", 120, 120, false },
        { "seven steps", 120, 127, false },
        { "eight steps", 120, 128, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto curve = emptyCurve();
        for (int x = columnOf (row.firstPoint); x <= columnOf (row.lastPoint); ++x)
            curve[(size_t) x] = yOf (6.0f);
        const auto t = fit::targetFromCurve (curve, width, height, range);
        EXPECT_EQ (t.valid, row.valid);
        if (! row.valid)
        {
            EXPECT_TRUE (fitStroke (curve).empty());
        }
    }
    EXPECT_FALSE (fit::targetFromCurve (emptyCurve(), width, height, range).valid);
    EXPECT_FALSE (fit::targetFromCurve ({}, width, height, range).valid);
}

TEST (DrawEqFit, StructureOfTheFit)
{
    auto count = [] (const std::vector<FittedBand>& bands, int type)
    { return (int) std::count_if (bands.begin(), bands.end(), [type] (const FittedBand& b) { return b.type == type; }); };

    struct Row
    {
        const char* what;
        std::vector<float> curve;
        int lowEdgeType, highEdgeType;   // -1: none expected
    };
    const Row rows[] = {
        { "flat stroke: nothing", strokeOf (100.0f, 5000.0f, [] (float) { return 0.0f; }), -1, -1 },
        { "deep drop at the low end: a low cut",
          strokeOf (20.0f, 2000.0f, [] (float hz) { return hz < 80.0f ? -24.0f : 0.0f; }), FilterType::lowCut, -1 },
        { "lift at the low end: a low shelf",
          strokeOf (20.0f, 2000.0f, [] (float hz) { return hz < 100.0f ? 6.0f : 0.0f; }), FilterType::lowShelf, -1 },
        { "deep drop at the top: a high cut",
          strokeOf (1000.0f, 40000.0f, [] (float hz) { return hz > 12000.0f ? -24.0f : 0.0f; }), -1, FilterType::highCut },
        { "lift at the top: a high shelf",
          strokeOf (1000.0f, 40000.0f, [] (float hz) { return hz > 10000.0f ? 5.0f : 0.0f; }), -1, FilterType::highShelf },
        { "starts above 29 Hz and ends below 27 kHz: no edge band",
          strokeOf (35.0f, 24000.0f, [] (float hz) { return hz < 60.0f || hz > 15000.0f ? -24.0f : 0.0f; }), -1, -1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto bands = fitStroke (row.curve);
        const int cuts = count (bands, FilterType::lowCut) + count (bands, FilterType::lowShelf);
        const int highs = count (bands, FilterType::highCut) + count (bands, FilterType::highShelf);
        EXPECT_EQ (cuts, row.lowEdgeType < 0 ? 0 : 1);
        EXPECT_EQ (highs, row.highEdgeType < 0 ? 0 : 1);
        if (row.lowEdgeType >= 0)
        {
            ASSERT_FALSE (bands.empty());
            EXPECT_EQ (bands.front().type, row.lowEdgeType);
        }
        if (row.highEdgeType >= 0)
        {
            EXPECT_EQ (bands[(size_t) (row.lowEdgeType >= 0 ? 1 : 0)].type, row.highEdgeType);
        }
        for (const auto& band : bands)
            if (band.type == FilterType::bell)
            {
                EXPECT_GE (std::abs (band.gainDb), 0.5f);
                EXPECT_LE (std::abs (band.gainDb), 30.0f);
                EXPECT_GE (band.q, 0.4f);
                EXPECT_LE (band.q, 12.0f);
            }
        if (std::string (row.what).rfind ("flat", 0) == 0)
        {
            EXPECT_TRUE (bands.empty());
        }
    }

    // A zig-zag asks for far more than ten bells; ten is the most.
    const auto zigzag = fitStroke (strokeOf (60.0f, 15000.0f, [] (float hz)
                                             { return std::fmod (std::log2 (hz) * 3.0f, 2.0f) < 1.0f ? 12.0f : -12.0f; }));
    EXPECT_EQ (count (zigzag, FilterType::bell), 10);
    EXPECT_EQ (zigzag.size(), 10u);
}

TEST (DrawEqFit, GainAndQStayWithinTheirLimits)
{
    // Residuals beyond what a stroke can draw (kept bands can add to them) clamp to 30 dB.
    fit::DrawTarget t;
    t.lo = 60;
    t.hi = 180;
    t.valid = true;
    for (int i = t.lo; i <= t.hi; ++i)
        t.mask[(size_t) i] = true;
    fit::GridDb residual {};
    for (int i = 110; i <= 130; ++i)
        residual[(size_t) i] = 50.0f;
    residual[170] = -20.0f;   // one point wide: the narrowest bell
    const auto context = iirContext();
    const auto bands = fit::fitResidual (t, residual, false, [&] (const FittedBand& band, fit::GridDb& out)
                                         { fit::fittedBandGridResponse (context, band, out); });
    ASSERT_FALSE (bands.empty());
    for (const auto& band : bands)
    {
        EXPECT_LE (std::abs (band.gainDb), 30.0f);
        EXPECT_GE (band.q, 0.4f);
        EXPECT_LE (band.q, 12.0f);
    }
    EXPECT_FLOAT_EQ (bands.front().gainDb, 30.0f);
}

TEST (DrawEqFit, ProportionalQDividesTheMeasuredQ)
{
    // A 3 dB plateau: the processor widens a 3 dB bell by 0.55 + 0.45 x 3 / 15 = 0.64, so the
    // fitted Q is the measured one divided by 0.64.
    fit::DrawTarget t;
    t.lo = 60;
    t.hi = 180;
    t.valid = true;
    for (int i = t.lo; i <= t.hi; ++i)
        t.mask[(size_t) i] = true;
    fit::GridDb residual {};
    for (int i = 100; i <= 120; ++i)
        residual[(size_t) i] = 3.0f;
    const auto context = iirContext();
    auto run = [&] (bool proportional)
    {
        return fit::fitResidual (t, residual, proportional, [&] (const FittedBand& band, fit::GridDb& out)
                                 { fit::fittedBandGridResponse (context, band, out); });
    };
    const auto plain = run (false), proportional = run (true);
    ASSERT_FALSE (plain.empty());
    ASSERT_FALSE (proportional.empty());
    EXPECT_EQ (plain.front().frequencyHz, proportional.front().frequencyHz);
    EXPECT_NEAR (proportional.front().q, plain.front().q / 0.64f, 1.0e-3f);
}

TEST (DrawEqFit, RecoversABandSetTracedFromItsResponse)
{
    // The stroke follows the summed response of three known bands; the fitted bands' sum must
    // stay within 1 dB of it over the drawn region (the tolerance this test sets).
    const std::vector<FittedBand> known {
        { FilterType::bell, 180.0f, 6.0f, 1.0f },
        { FilterType::bell, 1200.0f, -5.0f, 2.0f },
        { FilterType::highShelf, 8000.0f, 4.0f, 0.707f },
    };
    const auto knownSum = sumOf (known);
    auto curve = emptyCurve();
    for (int x = 0; x < (int) width; ++x)
    {
        const float hz = 20.0f * std::pow (2000.0f, (float) x / width);
        if (hz < 40.0f || hz > 20000.0f)
            continue;
        float db = 0.0f;
        for (const auto& band : known)
            db += fit::designFittedBand (iirContext(), band).responseDb (hz);
        curve[(size_t) x] = yOf (db);
    }
    const auto bands = fitStroke (curve);
    const auto fitted = sumOf (bands);
    const auto t = fit::targetFromCurve (curve, width, height, range);
    float worst = 0.0f;
    for (int i = t.lo; i <= t.hi; ++i)
        worst = std::max (worst, std::abs (fitted[(size_t) i] - knownSum[(size_t) i]));
    EXPECT_LT (worst, 1.0f) << bands.size() << " bands";
    EXPECT_LE (bands.size(), 10u);
}

TEST (DrawEqFit, StrokeAlongTheBottomEdgeGivesACutAndNoBoostBelowIt)
{
    // Bottom edge up to 60 Hz, then flat. Below the edge the cut's response already meets the
    // stroke, so no bell may boost there to pull it back up to -24 dB; bells at the knee (where
    // the stroke is at 0 dB) may shape it either way.
    const float edgeEndHz = 60.0f;
    const auto bands = fitStroke (strokeOf (20.0f, 3000.0f, [=] (float hz) { return hz < edgeEndHz ? -24.0f : 0.0f; }));
    ASSERT_FALSE (bands.empty());
    ASSERT_EQ (bands.front().type, FilterType::lowCut);
    EXPECT_GT (bands.front().frequencyHz, 50.0f);
    EXPECT_LT (bands.front().frequencyHz, 80.0f);
    for (const auto& band : bands)
        if (band.type == FilterType::bell && band.gainDb > 0.0f)
        {
            EXPECT_GE (band.frequencyHz, edgeEndHz) << "boost of " << band.gainDb << " dB";
        }
}

TEST (DrawEqFit, FittedBandResponseFollowsTheContextsProportionalQ)
{
    // With proportional Q on, an IIR bell is designed with its Q times 0.55 + 0.45 x |gain| / 15
    // (0.73 at 6 dB): the same picture as that Q with the switch off. Only bells are widened.
    // A linear-phase bell is widened by the kernel's own rule, so it too changes off its centre.
    auto withProportionalQ = [] (fit::FitResponseContext context, bool on)
    {
        context.proportionalQ = on;
        return context;
    };
    auto linearPhase = iirContext();
    linearPhase.linearPhase = true;
    linearPhase.kernelLength = linearPhaseKernelLength (1, 48000.0);

    struct Row
    {
        const char* what;
        fit::FitResponseContext contextA;
        FittedBand bandA;
        fit::FitResponseContext contextB;
        FittedBand bandB;
        bool same;
    };
    const Row rows[] = {
        { "IIR bell: the factor folds into Q", withProportionalQ (iirContext(), true),
          { FilterType::bell, 1000.0f, 6.0f, 1.0f }, withProportionalQ (iirContext(), false),
          { FilterType::bell, 1000.0f, 6.0f, 1.0f * (0.55f + 0.45f * 6.0f / 15.0f) }, true },
        { "IIR shelf: untouched", withProportionalQ (iirContext(), true), { FilterType::highShelf, 4000.0f, 3.0f, 0.707f },
          withProportionalQ (iirContext(), false), { FilterType::highShelf, 4000.0f, 3.0f, 0.707f }, true },
        { "IIR bell: the switch matters", withProportionalQ (iirContext(), true), { FilterType::bell, 1000.0f, 3.0f, 1.0f },
          withProportionalQ (iirContext(), false), { FilterType::bell, 1000.0f, 3.0f, 1.0f }, false },
        { "linear-phase bell: the switch matters", withProportionalQ (linearPhase, true),
          { FilterType::bell, 1000.0f, 3.0f, 1.0f }, withProportionalQ (linearPhase, false),
          { FilterType::bell, 1000.0f, 3.0f, 1.0f }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        fit::GridDb a {}, b {};
        fit::fittedBandGridResponse (row.contextA, row.bandA, a);
        fit::fittedBandGridResponse (row.contextB, row.bandB, b);
        float largest = 0.0f;
        for (int i = 0; i < fit::gridSize; ++i)
            largest = std::max (largest, std::abs (a[(size_t) i] - b[(size_t) i]));
        if (row.same)
        {
            EXPECT_EQ (largest, 0.0f);
        }
        else
        {
            EXPECT_GT (largest, 0.2f);
        }
    }
}
