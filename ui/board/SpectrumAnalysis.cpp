/*
 * Turns a spectrum into smoothed, tilted pixel columns and picks out resonances that last. For
 * drawing, makeColumnPlan maps each column to a span of bins, spectrumToPixels reads the levels
 * through that plan, and smoothColumns finishes them. For hunting, huntedBinRange sets the limits,
 * updateResonanceBins advances the per-bin arrays, findResonanceCandidates ranks the flagged peaks
 * and pickSpacedBins thins them out. Nothing is kept here between calls: persistence and flags
 * belong to the caller and must be passed back unchanged at the next step.
 */
#include "ui/board/SpectrumAnalysis.h"

#include "processor/dsp/BandRules.h"

#include <algorithm>
#include <cmath>

namespace kelvane::ui::SpectrumAnalysis
{
namespace
{
const double log10Of20 = std::log10 (20.0);
const double log10Of40000 = std::log10 (40000.0);
} // namespace

double analyzerRate (double hostRate) noexcept
{
    return BandRules::hostRate (hostRate);
}

float magnitudeToDb (float magnitude) noexcept
{
    // The small offset keeps the logarithm finite for a magnitude of 0, which gives -180 dB and is
    // then lifted to -100.
    const float m = magnitude / magnitudeScale + 1.0e-9f;
    return std::max (20.0f * std::log10 (m), -100.0f);
}

float smoothTowards (float currentDb, float frameDb) noexcept
{
    // Peaks rise fast and sink slowly: one step from -60 towards -20 gives -44, while one from -20
    // towards -60 gives only -24.
    const float rate = frameDb > currentDb ? 0.4f : 0.1f;
    return currentDb + (frameDb - currentDb) * rate;
}

float decayWithoutFrames (float currentDb) noexcept
{
    return std::max (currentDb - 1.5f, restingDb);
}

float levelToY (float levelDb, float height) noexcept
{
    // NaN is tested first because clamp would pass it through. At height 100, -42 dB lands at 4 +
    // 48 = 52.
    const float v = std::isnan (levelDb) ? axisFloorDb : std::clamp (levelDb, axisFloorDb, axisTopDb);
    return 0.04f * height - (v - axisTopDb) * 0.96f * height / (axisTopDb - axisFloorDb);
}

float tiltCompensate (float levelDb, float hz) noexcept
{
    // At 4 kHz, two octaves up, -45 dB has weight 0.5 and is shown as -45 + 0.5 * 9 = -40.5.
    const float weight = std::clamp ((levelDb + 60.0f) / 30.0f, 0.0f, 1.0f);
    return levelDb + weight * 4.5f * std::log2 (std::max (hz, 1.0f) / 1000.0f);
}

float removeTilt (float shownDb, float hz) noexcept
{
    // The weight depends on the untilted level, so it is found by two fixed-point steps.
    const float t = 4.5f * std::log2 (std::max (hz, 1.0f) / 1000.0f);
    // The result is close, not exact, where the weight lies between 0 and 1: -40.5 shown at 4 kHz
    // gives w = 0.35, then 0.545, and so about -45.4 for a true -45.
    float w = std::clamp ((shownDb - t + 60.0f) / 30.0f, 0.0f, 1.0f);
    w = std::clamp ((shownDb - w * t + 60.0f) / 30.0f, 0.0f, 1.0f);
    return std::max (axisFloorDb, shownDb - w * t);
}

float boardFrequencyAt (float x, float boardWidth) noexcept
{
    float t = x / std::max (1.0f, boardWidth);
    // Interpolates in the logarithm of the frequency, so the middle of the board is about 894 Hz,
    // the geometric mean of 20 and 40000.
    t = std::isnan (t) ? 0.0f : std::clamp (t, 0.0f, 1.0f);
    return (float) std::pow (10.0, log10Of20 + (double) t * (log10Of40000 - log10Of20));
}

ColumnPlan makeColumnPlan (int pixels, float boardWidth, double hostRate, int bins)
{
    ColumnPlan plan;
    plan.pixels = std::max (0, pixels);
    plan.boardWidth = boardWidth;
    plan.hostRate = hostRate;
    plan.bins = bins;
    // The arguments are stored before this exit, so fits can still recognise a plan that has no
    // columns.
    if (bins < 4 || plan.pixels < 2)
        return plan;

    const double rate = analyzerRate (hostRate);
    const float binsPerHz = (float) (2.0 * bins / rate);
    const float nyquist = (float) (rate / 2.0);
    plan.columns.resize ((size_t) plan.pixels);
    for (int i = 0; i < plan.pixels; ++i)
    {
        auto& c = plan.columns[(size_t) i];
        const float f = boardFrequencyAt ((float) i, boardWidth);
        c.shown = ! (f > nyquist);
        c.tiltOctaves = std::log2 (std::max (f, 1.0f) / 1000.0f);
        const float lo = boardFrequencyAt ((float) i - 0.5f, boardWidth) * binsPerHz;
        const float hi = boardFrequencyAt ((float) i + 0.5f, boardWidth) * binsPerHz;
        // Low columns are narrower than a bin. With 1024 bins at 48 kHz on a board 1000 wide, this
        // holds up to roughly 3.1 kHz.
        c.interpolated = hi - lo < 1.0f;
        if (c.interpolated)
        {
            const float centre = (lo + hi) / 2.0f;
            // The clamp keeps DC out: at 20 Hz the centre is about 0.85, so first is 1, the
            // fraction clamps to 0 and bin 1 is read alone. At the top bin, last equals first.
            c.first = std::clamp ((int) std::floor (centre), 1, bins - 1);
            c.last = std::min (c.first + 1, bins - 1);
            c.fraction = std::clamp (centre - (float) c.first, 0.0f, 1.0f);
        }
        else
        {
            // Rounding outwards takes in bins the column only partly covers: 200.3 to 202.6 reads
            // bins 200 to 203.
            c.first = std::clamp ((int) std::floor (lo), 1, bins - 1);
            c.last = std::clamp ((int) std::ceil (hi), 1, bins - 1);
        }
    }
    return plan;
}

bool ColumnPlan::fits (int p, float w, double rate, int b) const noexcept
{
    // The pixel count is clamped as in makeColumnPlan, so a negative one still matches. A NaN
    // width or rate never fits.
    return pixels == std::max (0, p) && boardWidth == w && hostRate == rate && bins == b;
}

void spectrumToPixels (const std::vector<float>& spectrumDb, const ColumnPlan& plan, std::vector<float>& out)
{
    const int n = plan.pixels;
    out.assign ((size_t) n, axisFloorDb);
    const int size = (int) spectrumDb.size();
    // The plan's indices were clamped to plan.bins and are used unchecked below, so a plan for
    // another size could read past the spectrum.
    if (size < 4 || n < 2 || size != plan.bins || plan.columns.size() != (size_t) n)
        return;

    const float* bins = spectrumDb.data();
    for (int i = 0; i < n; ++i)
    {
        const auto& c = plan.columns[(size_t) i];
        if (! c.shown)
            continue;
        float v = axisFloorDb;
        if (c.interpolated)
            v = bins[c.first] + (bins[c.last] - bins[c.first]) * c.fraction;
        else
            for (int k = c.first; k <= c.last; ++k)
                v = std::max (v, bins[k]);
        // tiltCompensate, with the frequency's octaves from 1 kHz worked out once.
        const float weight = std::clamp ((v + 60.0f) / 30.0f, 0.0f, 1.0f);
        out[(size_t) i] = v + weight * 4.5f * c.tiltOctaves;
    }

    smoothColumns (out);
}

void spectrumToPixels (const std::vector<float>& spectrumDb, int pixels, float boardWidth, double hostRate,
                       std::vector<float>& out)
{
    spectrumToPixels (spectrumDb, makeColumnPlan (pixels, boardWidth, hostRate, (int) spectrumDb.size()), out);
}

void smoothColumns (std::vector<float>& columns) noexcept
{
    const size_t n = columns.size();
    if (n < 5)
        return;
    // Each column is smoothed from the unsmoothed values: a sliding window of the last raw ones.
    float p0 = columns[0], p1 = columns[1], p2 = columns[2], p3 = columns[3];
    // Writing in place is possible because p0 to p3 hold raw values already overwritten. A lone
    // spike of 9 on zeros becomes 1, 2, 3, 2, 1.
    for (size_t i = 2; i + 2 < n; ++i)
    {
        const float p4 = columns[i + 2];
        columns[i] = (p0 + 2.0f * p1 + 3.0f * p2 + 2.0f * p3 + p4) / 9.0f;
        p0 = p1;
        p1 = p2;
        p2 = p3;
        p3 = p4;
    }
}

BinRange huntedBinRange (double hostRate, int bins) noexcept
{
    if (bins < 8)
        return {};
    // At 48 kHz a bin is 23.4 Hz wide, so 1024 bins give the range 4 to 682.
    const double binHz = analyzerRate (hostRate) / fftSize;
    // At high host rates 100 Hz falls below the first bin; DC is never a resonance.
    const int low = std::clamp ((int) (100.0 / binHz), 1, bins - 1);
    const int high = std::clamp ((int) (16000.0 / binHz), 0, bins - 1);
    return { low, high };
}

void updateResonanceBins (const float* spectrum, int n, BinRange range, double* prefixSums, float* prominence,
                          float* persistence, std::vector<bool>& flags) noexcept
{
    if (n < 1 || range.isEmpty() || range.low < 0 || range.high >= n || (int) flags.size() < n)
        return;
    prefixSums[0] = 0.0;
    // The sums cover the whole spectrum, not just the range, because neighbourhoods reach past its
    // ends. Each mean then costs one subtraction, however wide it is.
    for (int k = 0; k < n; ++k)
        prefixSums[k + 1] = prefixSums[k] + (double) spectrum[k];

    for (int i = range.low; i <= range.high; ++i)
    {
        // Bin 100 is compared with the mean of bins 71 to 141, itself included.
        const int a = std::clamp ((int) std::lround (0.70710678 * i), 0, n - 1);
        const int b = std::clamp ((int) std::lround (1.41421356 * i), a, n - 1);
        const double mean = (prefixSums[b + 1] - prefixSums[a]) / (double) (b - a + 1);
        prominence[i] = (float) ((double) spectrum[i] - mean);
        // A moving average of how often the bin stands out: from 0 it takes 46 prominent steps in
        // a row to pass 0.6, so short notes are not flagged.
        persistence[i] = 0.98f * persistence[i] + 0.02f * (prominence[i] > 8.0f ? 1.0f : 0.0f);
        if (persistence[i] > 0.6f)
            flags[(size_t) i] = true;
        else if (persistence[i] < 0.4f)
            flags[(size_t) i] = false;
    }
}

int findResonanceCandidates (const float* prominence, const std::vector<bool>& flags, BinRange range,
                             int* candidates, int maxCount) noexcept
{
    if (range.isEmpty() || range.low < 0 || range.high >= (int) flags.size())
        return 0;
    int count = 0;
    for (int i = range.low; i <= range.high && count < maxCount; ++i)
    {
        if (! flags[(size_t) i])
            continue;
        const float p = prominence[i];
        // Equality passes, so every flagged bin of a flat top becomes a candidate; pickSpacedBins
        // later drops the close ones.
        const float left = i > range.low ? prominence[i - 1] : p;
        const float right = i < range.high ? prominence[i + 1] : p;
        if (p >= left && p >= right)
            candidates[count++] = i;
    }
    if (count >= 2)
        std::stable_sort (candidates, candidates + count,
                          [prominence] (int x, int y) { return prominence[x] > prominence[y]; });
    return count;
}

int pickSpacedBins (const int* candidates, int count, int* picks, int maxCount) noexcept
{
    int taken = 0;
    for (int c = 0; c < count && taken < maxCount; ++c)
    {
        const int bin = candidates[c];
        if (bin < 1)
            continue;
        bool tooClose = false;
        // The order of the candidates decides who wins: once bin 100 is taken, 125 (0.322 octaves)
        // is skipped and 126 (0.333424) is kept.
        for (int p = 0; p < taken && ! tooClose; ++p)
            tooClose = std::abs (std::log2 ((double) bin / (double) picks[p])) < 1.0 / 3.0;
        if (! tooClose)
            picks[taken++] = bin;
    }
    return taken;
}

float resonanceCutGain (float prominenceDb) noexcept
{
    // NaN gets the smallest cut, -2 dB; a prominence of 10 gives -6, and 20 or more gives -12.
    const float p = std::isnan (prominenceDb) ? 0.0f : prominenceDb;
    return -std::clamp (0.6f * p, 2.0f, 12.0f);
}
} // namespace kelvane::ui::SpectrumAnalysis
