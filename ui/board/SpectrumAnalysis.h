#pragma once

#include <vector>

// The arithmetic of the board's analyzer and resonance hunter: magnitudes to smoothed decibels,
// the fixed level axis with its tilt, a spectrum resampled to pixel columns, and the hunter's
// per-bin prominence, persistence and picks. Pure functions over the arrays they are given, so
// the board and the tests share them; the board keeps the state and forwards to these.
namespace kelvane::ui::SpectrumAnalysis
{
// Bins of a spectrum (2048-point FFT, bins 0 .. 1023) and the window's normalisation: with the
// mean-1 Hann window a sine of amplitude 1 peaks at 1024, so /512 puts a 0 dBFS sine at +6 dB.
constexpr int fftSize = 2048;
constexpr int spectrumBins = fftSize / 2;
constexpr float magnitudeScale = 512.0f;

// Where a spectrum rests: no signal at all, and the bottom of the drawn level axis.
constexpr float restingDb = -120.0f;
constexpr float axisFloorDb = -90.0f;
constexpr float axisTopDb = 6.0f;

// The most resonances marked at once, and candidates collected per step.
constexpr int maxPicks = 5;
constexpr int maxCandidates = 32;

// The host rate the analyzer works at: the rate itself, 48 kHz when it is not positive or finite.
double analyzerRate (double hostRate) noexcept;

// Level of one FFT magnitude: max (20 log10 (magnitude / 512 + 1e-9), -100).
float magnitudeToDb (float magnitude) noexcept;

// One bin's smoothing step towards a new frame's level: current + 0.4 (db - current) when db is
// above (attack), current + 0.1 (db - current) otherwise (release).
float smoothTowards (float currentDb, float frameDb) noexcept;

// One tick without frames: max (current - 1.5, -120), so 0 dB sinks to the resting level in 80.
float decayWithoutFrames (float currentDb) noexcept;

// The analyzer's level axis, independent of the display range: +6 dB at 0.04 H, -90 dB at H;
// y = 0.04 H - (clamp (v, -90, 6) - 6) 0.96 H / 96.
float levelToY (float levelDb, float height) noexcept;

// Displayed level: v + clamp ((v + 60) / 30, 0, 1) 4.5 log2 (max (f, 1) / 1000). Raised 4.5 dB
// per octave around 1 kHz, weighted by the level so that -60 dB and below are never tilted.
float tiltCompensate (float levelDb, float hz) noexcept;

// The level a displayed (tilted) value came from, as the crosshair reads it: with
// t = 4.5 log2 (max (f, 1) / 1000), w = clamp ((v - t + 60) / 30, 0, 1), then once more
// w = clamp ((v - w t + 60) / 30, 0, 1); the level is max (-90, v - w t).
float removeTilt (float shownDb, float hz) noexcept;

// The board's frequency at x on a board boardWidth wide: 20 Hz 2000^clamp (x / max (W, 1), 0, 1).
float boardFrequencyAt (float x, float boardWidth) noexcept;

// A spectrum (bin k at k rate / 2048) as `pixels` columns of a board boardWidth wide, tilted:
// - column i sits at f = boardFrequencyAt (i) and stays at -90 above the host Nyquist;
// - its bin span runs from boardFrequencyAt (i - 0.5) e to boardFrequencyAt (i + 0.5) e with
//   e = 2 size / rate bins per Hz; a span under one bin interpolates linearly at its centre,
//   a wider one takes the maximum of its bins, so narrow peaks stay visible; bin 0 (DC) never
//   shows;
// - then the columns are smoothed with smoothColumns.
// out becomes `pixels` values of -90 (and no more) when the spectrum has fewer than 4 bins or
// pixels < 2.
void spectrumToPixels (const std::vector<float>& spectrumDb, int pixels, float boardWidth, double hostRate,
                       std::vector<float>& out);

// What spectrumToPixels works out per column from the board alone (frequency, bin span, the
// tilt's octaves), kept so a spectrum redrawn every tick costs no powers or logarithms.
struct ColumnPlan
{
    struct Column
    {
        bool shown = false;          // at or below the host Nyquist
        bool interpolated = false;   // under one bin wide: between first and last at fraction
        int first = 1, last = 1;
        float fraction = 0.0f;
        float tiltOctaves = 0.0f;    // log2 (max (f, 1) / 1000)
    };
    int pixels = 0;
    float boardWidth = 0.0f;
    double hostRate = 0.0;
    int bins = 0;
    std::vector<Column> columns;

    // True when the plan was made for these arguments.
    bool fits (int pixels, float boardWidth, double hostRate, int bins) const noexcept;
};
ColumnPlan makeColumnPlan (int pixels, float boardWidth, double hostRate, int bins);
// spectrumToPixels for a spectrum of plan.bins bins with a plan made beforehand.
void spectrumToPixels (const std::vector<float>& spectrumDb, const ColumnPlan& plan, std::vector<float>& out);

// With 5 columns or more, columns 2 .. n - 3 become (p[i-2] + 2 p[i-1] + 3 p[i] + 2 p[i+1] +
// p[i+2]) / 9 of the unsmoothed values; the two columns at each end stay as they are.
void smoothColumns (std::vector<float>& columns) noexcept;

// The hunted bins at a host rate: 100 Hz to 16 kHz, never DC (low is at least 1, at any rate).
// Empty (low >= high) when fewer than 8 bins are given or the span holds no bin.
struct BinRange
{
    int low = 0;
    int high = 0;

    bool isEmpty() const noexcept { return low >= high; }
};
BinRange huntedBinRange (double hostRate, int bins) noexcept;

// One hunter step over spectrum[0 .. n-1] for the bins of range. prefixSums (n + 1 doubles)
// becomes S[k + 1] = S[k] + spectrum[k]; for each bin i of the range, with
// a = clamp (round (0.70710678 i), 0, n - 1) and b = clamp (round (1.41421356 i), a, n - 1):
// prominence[i] = spectrum[i] - (S[b + 1] - S[a]) / (b - a + 1) (level above its half-octave
// neighbourhood), persistence[i] = 0.98 persistence[i] + 0.02 (prominence[i] > 8 dB), and the
// flag is set above 0.6 and cleared below 0.4 (kept in between).
void updateResonanceBins (const float* spectrum, int n, BinRange range, double* prefixSums, float* prominence,
                          float* persistence, std::vector<bool>& flags) noexcept;

// Flagged bins of the range whose prominence is not below either neighbour's (a neighbour
// outside the range counts as equal), from low to high, at most maxCount; returns the count.
// They are ordered by prominence, highest first, equal prominences in ascending bin order.
int findResonanceCandidates (const float* prominence, const std::vector<bool>& flags, BinRange range,
                             int* candidates, int maxCount) noexcept;

// Takes candidates in order, skipping any within a third of an octave of one already taken
// (|log2 (bin / taken bin)| < 1/3, in floating point), at most maxCount; returns the count.
int pickSpacedBins (const int* candidates, int count, int* picks, int maxCount) noexcept;

// Gain of the bell that cuts a resonance: -clamp (0.6 prominence, 2, 12) dB.
float resonanceCutGain (float prominenceDb) noexcept;
} // namespace kelvane::ui::SpectrumAnalysis
