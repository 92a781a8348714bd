#pragma once

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/LinearPhaseBandResponse.h"

#include <array>
#include <functional>
#include <vector>

// The Draw EQ curve fit as plain functions of their inputs and its own small types, so the fit
// is tested on synthetic strokes without a board. The board (EqDisplayDrawEq.cpp) supplies what
// only it knows: the stroke, the bands it keeps outside the drawn region and the rates and
// switches its fitted bands are evaluated with; it applies the fitted bands it gets back.
namespace kelvane::ui::drawfit
{
inline constexpr int gridSize = 240;

// One band of a fit; the gain is 0 for the cuts.
struct FittedBand
{
    int type = 2;   // FilterType
    float frequencyHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
};

// The result of fitting a stroke: the bands in the order low edge, high edge, bells, and the
// grid frequencies of the first and last drawn grid point. Not valid when no usable region was
// drawn, and then nothing is to be applied.
struct DrawFit
{
    std::vector<FittedBand> bands;
    float lowHz = 20.0f;
    float highHz = 40000.0f;
    bool valid = false;
};

// What evaluating a fitted band needs: the oversampled rate IIR bands run at, the phase mode,
// the host rate and kernel length a linear-phase band is realised with, whether proportional
// Q widens bells, and the workspace linear-phase responses are built in (each design makes its
// own when there is none).
struct FitResponseContext
{
    double sampleRate = 48000.0;
    bool linearPhase = false;
    double hostSampleRate = 48000.0;
    int kernelLength = 0;
    bool proportionalQ = false;
    LinearPhaseBandResponse::Workspace* workspace = nullptr;
};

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
using GridResponse = std::function<void (const FittedBand& band, GridDb& responseDb)>;

// Fits the residual (target minus the kept bands, on the masked points) with at most one low
// edge band (only when lo <= 12), one high edge band (only when hi >= 227) and ten bells, after a
// 1-2-3-2-1 smoothing; three refinement passes then move each bell's gain by 0.7 of the residual
// at its centre, and bells below 0.5 dB are dropped. Order: low edge, high edge, bells. Where the
// stroke lies on the bottom edge a positive residual reads as 0, so nothing boosts below a cut.
// proportionalQ divides each bell's Q by 0.55 + 0.45 x min (|gain|, 15) / 15.
std::vector<FittedBand> fitResidual (const DrawTarget& target, GridDb residualDb, bool proportionalQ,
                                     const GridResponse& response);

// Writes the response in dB at every grid frequency of fitted bands played together.
using GridSetResponse = std::function<void (const std::vector<FittedBand>& bands, GridDb& responseDb)>;

// The same fit, reading the bands it has taken as they sound together: after each band it takes
// and each refinement step the residual is the smoothed one less the response of all of them at
// once. For the linear-phase engine, whose window smears bands into each other, so that their
// responses in dB do not add where they lie closer than its main lobe.
std::vector<FittedBand> fitResidualTogether (const DrawTarget& target, GridDb residualDb, bool proportionalQ,
                                             const GridSetResponse& response);

// One fitted band designed once, then read at any frequency. IIR: with proportional Q on, a
// Bell's Q is multiplied by 0.55 + 0.45 x min (|gain|, 15) / 15; a Bell's Q is clamped to 0.1..18,
// the frequency is limited to 20 Hz .. min (0.45 rate, 40 kHz), cuts are designed at 24 dB/oct,
// and the sections are read no higher than 0.47 of the rate. Linear phase: the response of the
// band's own kernel at the host rate and the context's kernel length, proportional Q as the
// context says.
struct FittedBandDesign
{
    bool linearPhase = false;
    BandSettings settings;
    LinearPhaseBandResponse linearPhaseResponse;
    double sampleRate = 48000.0;
    BiquadSection sections[maxBandSections];
    int numSections = 0;

    // 20 log10 of the magnitude, at least -100 (and -100 for a magnitude that is not positive).
    float responseDb (double hz) const noexcept;
};

FittedBandDesign designFittedBand (const FitResponseContext& context, const FittedBand& band);

// The band's response at every grid frequency, designing it once.
void fittedBandGridResponse (const FitResponseContext& context, const FittedBand& band, GridDb& responseDb);

// The response of fitted bands played together by the linear-phase engine at every grid
// frequency: one kernel of them all, at the context's host rate and kernel length.
void linearPhaseSetGridResponse (const FitResponseContext& context, const std::vector<FittedBand>& bands,
                                 GridDb& responseDb);
} // namespace kelvane::ui::drawfit
