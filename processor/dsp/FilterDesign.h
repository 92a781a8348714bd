#pragma once

// Band filter design: turns a band's type, frequency, Q, gain and slope into at most eight
// second-order sections. Stateless and allocation-free; the band engine runs these sections, the
// linear-phase kernel samples their magnitude and the board draws with the same sections, so the
// drawn curve and the sound agree. Everything is designed, stored and evaluated in double
// precision: single precision puts low bands at high processing rates onto the unit circle
// (a 20 Hz high cut at 768 kHz has a pole on z = 1 in float).

// One second-order section, (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2). Every section
// the designer writes has a0 = 1. The default is a unity section.
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    // The section's magnitude at freqHz for a sampleRate; 1 where the denominator vanishes
    // (or is not a number), so a product over a band's sections never divides by zero.
    double magnitudeAt (double freqHz, double sampleRate) const noexcept;
};

constexpr int maxBandSections = 8;

// Sections of a Low Cut or High Cut per FilterSlope index 0..6 ("Brickwall" runs as 96 dB/oct
// here; a true brickwall exists only in linear phase).
extern const int sectionsPerSlope[7];

// Designs one band into out[0..n-1] (the caller owns room for maxBandSections) and writes n
// into numSections. Types outside 0..7 are designed as a Bell; gain is ignored by the cuts, the
// notch and the band pass; slope only matters to the cuts. Callers pass freqHz below half the
// sample rate and q of at least 0.1 (the cuts, notch and band pass do not clamp them).
void designBandSections (int type, double sampleRate, float freqHz, float q, float gainDb, int slope,
                         BiquadSection* out, int* numSections) noexcept;

// The magnitude of a whole band: the product of its sections' magnitudes.
double bandMagnitudeAt (const BiquadSection* sections, int numSections, double freqHz, double sampleRate) noexcept;

// Building blocks of the magnitude-matched bell and shelves (w in radians per sample).
namespace FilterDesignDetail
{
    // |1 + a1 z^-1 + a2 z^-2|^2 at z = e^jw.
    double denominatorPower (double a1, double a2, double w) noexcept;
    // Poles by impulse invariance of an analog resonance at w with quality Q.
    void matchPoles (double w, double Q, double& a1, double& a2) noexcept;
    // The numerator whose squared magnitude is P0 at DC, Pw at w and Ppi at Nyquist.
    void solveNumerator (double P0, double Pw, double Ppi, double w, double& b0, double& b1, double& b2) noexcept;
    // Squared magnitude of the analog shelf (gain A^2) at angular frequency w.
    double analogShelfPower (double w, double w0, double Q, double A, bool highShelf) noexcept;
    BiquadSection designBell (double sampleRate, double freqHz, double q, double gainDb) noexcept;
    // The matched shelf where it holds the analog shape below the corner; where it strays (poles
    // near Nyquist, a resonant shelf's dip it cannot follow), a smooth mix of it and the analog
    // shelf read through a frequency warping exact at DC and at the corner, down to that shelf
    // alone. Continuous in every input: no small move of the corner, gain or Q steps the response.
    BiquadSection designShelf (double sampleRate, double freqHz, double q, double gainDb, bool highShelf) noexcept;
}
