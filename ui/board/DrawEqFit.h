#pragma once

#include "ui/board/EqDisplay.h"

#include <array>
#include <functional>
#include <vector>

// The Draw EQ curve fit as plain functions of their inputs, so the fit is tested on synthetic
// strokes without a board. The board (EqDisplayDrawEq.cpp) adds what only it knows: the bands it
// keeps outside the drawn region and the rates its fitted bands are evaluated at.
namespace kelvane::ui::drawfit
{
inline constexpr int gridSize = 240;

using GridDb = std::array<float, gridSize>;
using GridFlags = std::array<bool, gridSize>;

// f_i = 20 x 2000^(i / 239), i = 0..239: 20 Hz to 40 kHz, computed in double and stored as float.
float gridFrequency (int index) noexcept;
// The grid point nearest to a frequency: round (ln (f / 20) / ln 2000 x 239), limited to 0..239.
int gridPointOf (float hz) noexcept;

// A stroke sampled on the fitting grid.
struct DrawTarget
{
    GridDb targetDb {};         // +range at the board's top edge, -range at its bottom edge
    GridFlags mask {};          // the stroke gives a value here (drawn or gap-filled)
    GridFlags onBottomEdge {};  // the stroke lies on the bottom edge: any response below -range meets it
    int lo = -1, hi = -1;       // first and last masked point
    bool valid = false;         // the masked region spans at least 8 grid steps
};

// Samples a drawn curve (one y per pixel column, NaN where nothing was drawn) at the grid:
// grid point i reads column round ((log10 f_i - log10 20) / (log10 40000 - log10 20) x width)
// when that column exists and holds a value, as target = R - 2R y / max (height, 1). Gaps of one
// to seven grid points between drawn points are filled linearly; longer gaps stay empty.
DrawTarget targetFromCurve (const std::vector<float>& curve, float width, float height, float rangeDb);

// Writes a fitted band's response in dB at every grid frequency.
using GridResponse = std::function<void (const EqDisplay::FittedBand& band, GridDb& responseDb)>;

// Fits the residual (target minus the kept bands, on the masked points) with at most one low
// edge band (only when lo <= 12), one high edge band (only when hi >= 227) and ten bells, after a
// 1-2-3-2-1 smoothing; three refinement passes then move each bell's gain by 0.7 of the residual
// at its centre, and bells below 0.5 dB are dropped. Order: low edge, high edge, bells. Where the
// stroke lies on the bottom edge a positive residual reads as 0, so nothing boosts below a cut.
// proportionalQ divides each bell's Q by 0.55 + 0.45 x min (|gain|, 15) / 15.
std::vector<EqDisplay::FittedBand> fitResidual (const DrawTarget& target, GridDb residualDb, bool proportionalQ,
                                                const GridResponse& response);

// One fitted band designed once, then read at any frequency. IIR: a Bell's Q is multiplied by the
// board's proportional-Q factor for its gain and clamped to 0.1..18, the frequency is limited to
// 20 Hz .. min (0.45 rate, 40 kHz), cuts are designed at 24 dB/oct, and the sections are read no
// higher than 0.47 of the rate. Linear phase: the kernel's own response at the host rate.
struct FittedBandDesign
{
    bool linearPhase = false;
    BandSettings settings;
    double hostSampleRate = 48000.0;
    int kernelLength = 0;
    double sampleRate = 48000.0;
    BiquadSection sections[maxBandSections];
    int numSections = 0;

    // 20 log10 of the magnitude, at least -100 (and -100 for a magnitude that is not positive).
    float responseDb (double hz) const noexcept;
};

FittedBandDesign designFittedBand (const EqDisplay::FitResponseContext& context, const EqDisplay::FittedBand& band);

// The band's response at every grid frequency, designing it once.
void fittedBandGridResponse (const EqDisplay::FitResponseContext& context, const EqDisplay::FittedBand& band,
                             GridDb& responseDb);
} // namespace kelvane::ui::drawfit
