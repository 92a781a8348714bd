#include "ui/board/DrawEqFit.h"

#include "processor/dsp/BandRules.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace kelvane::ui::drawfit
{
namespace
{
const std::array<float, gridSize>& gridFrequencies()
{
    static const auto table = []
    {
        std::array<float, gridSize> f {};
        for (int i = 0; i < gridSize; ++i)
            f[(size_t) i] = (float) (20.0 * std::pow (2000.0, (double) i / (double) (gridSize - 1)));
        return f;
    }();
    return table;
}

constexpr float maxFittedGainDb = 30.0f;

float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }
} // namespace

float gridFrequency (int index) noexcept
{
    return gridFrequencies()[(size_t) juce::jlimit (0, gridSize - 1, index)];
}

int gridPointOf (float hz) noexcept
{
    if (! (hz > 0.0f) || ! std::isfinite (hz))
        return hz > 0.0f ? gridSize - 1 : 0;
    const double position = std::log ((double) hz / 20.0) / std::log (2000.0) * (double) (gridSize - 1);
    return juce::jlimit (0, gridSize - 1, (int) std::lround (position));
}

//==============================================================================
DrawTarget targetFromCurve (const std::vector<float>& curve, float width, float height, float rangeDb)
{
    DrawTarget t;
    if (curve.empty())
        return t;

    const double log20 = std::log10 (20.0), span = std::log10 (40000.0) - log20;
    const float r = rangeDb, h = std::max (height, 1.0f);
    for (int i = 0; i < gridSize; ++i)
    {
        const double f = juce::jlimit (20.0, 40000.0, (double) gridFrequency (i));
        const long x = std::lround ((std::log10 (f) - log20) / span * (double) width);
        if (x < 0 || x >= (long) curve.size() || ! std::isfinite (curve[(size_t) x]))
            continue;
        const float y = curve[(size_t) x];
        t.targetDb[(size_t) i] = r - 2.0f * r * y / h;
        t.mask[(size_t) i] = true;
        t.onBottomEdge[(size_t) i] = y >= height;
    }

    // Fill short gaps between consecutive drawn points; a filled point lies on the bottom edge
    // only when both its ends do.
    int previous = -1;
    const GridFlags drawn = t.mask;
    for (int e = 0; e < gridSize; ++e)
    {
        if (! drawn[(size_t) e])
            continue;
        const int c = previous;
        previous = e;
        if (c < 0 || e - c < 2 || e - c > 8)
            continue;
        for (int i = c + 1; i < e; ++i)
        {
            const float a = (float) (i - c) / (float) (e - c);
            t.targetDb[(size_t) i] = t.targetDb[(size_t) c] + (t.targetDb[(size_t) e] - t.targetDb[(size_t) c]) * a;
            t.mask[(size_t) i] = true;
            t.onBottomEdge[(size_t) i] = t.onBottomEdge[(size_t) c] && t.onBottomEdge[(size_t) e];
        }
    }

    for (int i = 0; i < gridSize; ++i)
        if (t.mask[(size_t) i])
        {
            if (t.lo < 0)
                t.lo = i;
            t.hi = i;
        }
    t.valid = t.lo >= 0 && t.hi - t.lo >= 8;
    return t;
}

//==============================================================================
namespace
{
// One fit of a residual: the bands taken so far, each subtracted from the residual as it is
// taken, so every step reads what the bands before it left. With a set response the residual is
// worked out anew from all the bands at every step instead.
class ResidualFit
{
public:
    ResidualFit (const DrawTarget& drawn, const GridDb& residualDb, const GridResponse& bandResponse,
                 const GridSetResponse& setResponse)
        : target (drawn), residual (residualDb), unfitted (residualDb), response (bandResponse), together (setResponse)
    {
    }

    // Smoothing from the unsmoothed values, only where the whole window is drawn.
    void smoothWhereDrawn()
    {
        const GridDb raw = residual;
        for (int i = std::max (target.lo, 2); i <= std::min (target.hi, gridSize - 3); ++i)
            if (drawn (i - 2) && drawn (i) && drawn (i + 2))
                residual[(size_t) i] = (raw[(size_t) i - 2] + 2.0f * raw[(size_t) i - 1] + 3.0f * raw[(size_t) i]
                                        + 2.0f * raw[(size_t) i + 1] + raw[(size_t) i + 2]) / 9.0f;
        unfitted = residual;
    }

    // Edge bands: a cut for a deep drop (below -14 dB on average), else a shelf above 1.5 dB.
    void fitEdgeBands()
    {
        const int lo = target.lo, hi = target.hi;
        if (lo <= 12)
            fitEdge (meanOver (lo, std::min (lo + 12, hi)), lo, hi, +1, FilterType::lowCut, FilterType::lowShelf);
        if (hi >= 227)
            fitEdge (meanOver (std::max (lo, hi - 12), hi), hi, lo, -1, FilterType::highCut, FilterType::highShelf);
    }

    // Bells at the largest remaining deviation, as wide as the deviation stays above half its peak.
    void fitBells (bool proportionalQ)
    {
        firstBell = bands.size();
        for (int n = 0; n < 10; ++n)
        {
            int m = -1;
            float peak = 0.0f;
            for (int i = target.lo; i <= target.hi; ++i)
                if (drawn (i) && (m < 0 || std::abs (value (i)) > peak))
                {
                    m = i;
                    peak = std::abs (value (i));
                }
            if (m < 0 || peak < 0.75f)
                break;

            const float half = peak / 2.0f;
            int a = m, b = m;
            while (a > target.lo && drawn (a - 1) && std::abs (value (a - 1)) > half)
                --a;
            while (b < target.hi && drawn (b + 1) && std::abs (value (b + 1)) > half)
                ++b;

            const float gain = limitGain (value (m));
            // The processor widens low-gain bells by this factor; dividing it out keeps the measured width.
            const float k = proportionalQ ? BandRules::proportionalQFactor (gain) : 1.0f;
            const float fm = gridFrequency (m);
            const float q = fm / std::max (0.05f * fm, gridFrequency (b) - gridFrequency (a)) / k;
            append (FilterType::bell, m, gain, juce::jlimit (0.4f, 12.0f, q));
        }
    }

    // Refinement: the bells overlap, so each takes 0.7 of what is left at its centre.
    void refineBells()
    {
        for (int pass = 0; pass < 3; ++pass)
            for (size_t j = firstBell; j < bands.size(); ++j)
            {
                auto& bell = bands[j];
                const int i = gridPointOf (bell.frequencyHz);
                if (! drawn (i))
                    continue;
                const float delta = 0.7f * value (i);
                if (std::abs (delta) < 0.05f)
                    continue;
                bell.gainDb = limitGain (bell.gainDb + delta);
                subtract ({ FilterType::bell, bell.frequencyHz, delta, bell.q });
            }
    }

    // The bands, less the bells too faint to hear.
    std::vector<FittedBand> takeBands()
    {
        bands.erase (std::remove_if (bands.begin() + (std::ptrdiff_t) firstBell, bands.end(),
                                     [] (const FittedBand& band) { return std::abs (band.gainDb) < 0.5f; }),
                     bands.end());
        return std::move (bands);
    }

private:
    const DrawTarget& target;
    GridDb residual;
    GridDb unfitted;   // the residual before any band was taken
    const GridResponse& response;
    const GridSetResponse& together;
    std::vector<FittedBand> bands;
    size_t firstBell = 0;
    GridDb bandDb {};

    static float limitGain (float db) noexcept { return juce::jlimit (-maxFittedGainDb, maxFittedGainDb, db); }

    bool drawn (int i) const noexcept { return target.mask[(size_t) i]; }

    // The residual as the fit reads it: 0 off the stroke, and 0 where the stroke lies on the
    // bottom edge and the response is already below it.
    float value (int i) const noexcept
    {
        if (! drawn (i))
            return 0.0f;
        const float v = residual[(size_t) i];
        return target.onBottomEdge[(size_t) i] && v > 0.0f ? 0.0f : v;
    }

    float meanOver (int from, int to) const noexcept
    {
        float sum = 0.0f;
        for (int i = from; i <= to; ++i)
            sum += value (i);
        return sum / (float) (to - from + 1);
    }

    // Takes a band that was just appended, or a refinement's change of a bell that is already
    // among the bands, off the residual.
    void subtract (const FittedBand& band)
    {
        if (together)
        {
            together (bands, bandDb);
            for (int i = 0; i < gridSize; ++i)
                residual[(size_t) i] = unfitted[(size_t) i] - bandDb[(size_t) i];
            return;
        }
        response (band, bandDb);
        for (int i = 0; i < gridSize; ++i)
            residual[(size_t) i] -= bandDb[(size_t) i];
    }

    void append (int type, int point, float gainDb, float q)
    {
        const FittedBand band { type, gridFrequency (point), gainDb, q };
        bands.push_back (band);
        subtract (band);
    }

    // One edge's band, walking inwards from `start` (by `step`, never past `stop`) to where the
    // drop ends (a cut) or falls below half the edge's mean (a shelf).
    void fitEdge (float mean, int start, int stop, int step, int cutType, int shelfType)
    {
        int o = start;
        if (mean < -14.0f)
        {
            while (o != stop && value (o) < -6.0f)
                o += step;
            append (cutType, o, 0.0f, 0.707f);
        }
        else if (std::abs (mean) > 1.5f)
        {
            while (o != stop && std::abs (value (o)) > std::abs (mean) / 2.0f)
                o += step;
            append (shelfType, o, limitGain (mean), 0.707f);
        }
    }
};
} // namespace

namespace
{
std::vector<FittedBand> runFit (const DrawTarget& target, const GridDb& residual, bool proportionalQ,
                                const GridResponse& response, const GridSetResponse& together)
{
    if (! target.valid)
        return {};

    ResidualFit fit (target, residual, response, together);
    fit.smoothWhereDrawn();
    fit.fitEdgeBands();
    fit.fitBells (proportionalQ);
    fit.refineBells();
    return fit.takeBands();
}
} // namespace

std::vector<FittedBand> fitResidual (const DrawTarget& target, GridDb residual, bool proportionalQ,
                                     const GridResponse& response)
{
    return runFit (target, residual, proportionalQ, response, {});
}

std::vector<FittedBand> fitResidualTogether (const DrawTarget& target, GridDb residual, bool proportionalQ,
                                             const GridSetResponse& response)
{
    return runFit (target, residual, proportionalQ, {}, response);
}

//==============================================================================
float FittedBandDesign::responseDb (double hz) const noexcept
{
    const double magnitude = linearPhase ? linearPhaseResponse.magnitudeAt (hz)
                                         : bandMagnitudeAt (sections, numSections, std::min (hz, 0.47 * sampleRate),
                                                            sampleRate);
    return (float) BandRules::magnitudeToDb (magnitude);
}

namespace
{
// A fitted band as the band it becomes: cuts at 24 dB/oct, proportional Q as the context says.
BandSettings settingsOf (const FitResponseContext& context, const FittedBand& band) noexcept
{
    BandSettings s;
    s.type = band.type;
    s.frequency = finiteOr (band.frequencyHz, 1000.0f);
    s.gainDb = finiteOr (band.gainDb, 0.0f);
    s.q = finiteOr (band.q, 0.707f);
    s.slope = FilterSlope::slope24;
    s.dynamicsOn = false;
    s.proportionalQ = context.proportionalQ;
    return s;
}
} // namespace

FittedBandDesign designFittedBand (const FitResponseContext& context, const FittedBand& band)
{
    FittedBandDesign d;
    d.sampleRate = context.sampleRate > 0.0 && std::isfinite (context.sampleRate) ? context.sampleRate : 48000.0;
    d.linearPhase = context.linearPhase;
    d.settings = settingsOf (context, band);
    if (d.linearPhase)
    {
        LinearPhaseBandResponse::Workspace ownWorkspace;
        d.linearPhaseResponse = LinearPhaseBandResponse (d.settings, context.hostSampleRate, context.kernelLength,
                                                         context.workspace != nullptr ? *context.workspace : ownWorkspace);
    }
    else
        BandRules::designSections (d.settings, d.sampleRate, d.sections, &d.numSections);
    return d;
}

void fittedBandGridResponse (const FitResponseContext& context, const FittedBand& band, GridDb& responseDb)
{
    const auto design = designFittedBand (context, band);
    for (int i = 0; i < gridSize; ++i)
        responseDb[(size_t) i] = design.responseDb ((double) gridFrequency (i));
}

void linearPhaseSetGridResponse (const FitResponseContext& context, const std::vector<FittedBand>& bands,
                                 GridDb& responseDb)
{
    std::vector<BandSettings> settings;
    settings.reserve (bands.size());
    for (const auto& band : bands)
        settings.push_back (settingsOf (context, band));
    LinearPhaseBandResponse::Workspace ownWorkspace;
    const LinearPhaseBandResponse response (settings.data(), (int) settings.size(), context.hostSampleRate,
                                            context.kernelLength,
                                            context.workspace != nullptr ? *context.workspace : ownWorkspace);
    for (int i = 0; i < gridSize; ++i)
        responseDb[(size_t) i] = (float) BandRules::magnitudeToDb (response.magnitudeAt ((double) gridFrequency (i)));
}
} // namespace kelvane::ui::drawfit
