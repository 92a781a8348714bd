#pragma once

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>

// The vocabulary of a band, each rule stated once. The band engine, the kernel design, the
// processor's band calls, the board and the inspector all decide through these what a band is,
// whether it is on, what it is designed with and how a reading turns into decibels, so what is
// drawn, what is offered and what is heard never disagree. Pure functions of their inputs; the
// smallest are inline, as every reader of a band calls them several times per band.
namespace BandRules
{
// A switch-like parameter (0..1) is on above 0.5; 0.5 itself and a value that is not a number
// are off.
inline bool isOn (float switchValue) noexcept
{
    return switchValue > 0.5f;
}

// A choice parameter's index: the value truncated toward zero and clamped to 0..maxIndex; the
// fallback when the value is not finite.
inline int choiceIndex (float value, int fallback, int maxIndex) noexcept
{
    // Clamped before the conversion, so no value is too large for an int.
    return std::isfinite (value) ? (int) std::clamp (value, 0.0f, (float) maxIndex) : fallback;
}

// A raw "type" value as a FilterType, as the band engine reads it: truncated and clamped to
// 0..7, Bell when not finite. A negative value is therefore a Low Cut, one above 7 a Tilt.
inline int filterType (float typeValue) noexcept
{
    return choiceIndex (typeValue, FilterType::bell, FilterType::tilt);
}

// Low Cut and High Cut: they have a slope and no gain.
inline bool isCut (int type) noexcept
{
    return type == FilterType::lowCut || type == FilterType::highCut;
}

// The types whose design uses the gain: Low Shelf, Bell, High Shelf and Tilt (the cuts, the
// notch and the band pass ignore it).
inline bool hasGain (int type) noexcept
{
    return type == FilterType::lowShelf || type == FilterType::bell || type == FilterType::highShelf
           || type == FilterType::tilt;
}

// Dynamics move a band's gain, so they apply to exactly the types that have one.
inline bool supportsDynamics (int type) noexcept
{
    return hasGain (type);
}

// The frequency a band is designed at: fc = 20 when hz < 20, else min (hz, min (0.45 fs, 40000)),
// so every design stays below Nyquist.
float designFrequency (float hz, double sampleRate) noexcept;
// The Q range of the parameter, 0.1 to 18.
inline float clampQ (float q) noexcept
{
    return std::clamp (q, 0.1f, 18.0f);
}

// Proportional Q: 0.55 + 0.45 x min (|gain|, 15) / 15, so 0.55 at 0 dB and 1 from 15 dB on; a
// gain that is not finite counts as 0 dB.
float proportionalQFactor (float gainDb) noexcept;
// The Q a band is designed with: clampQ (q x proportionalQFactor (gain)) for a Bell with
// proportional Q on, clampQ (q) for every other band.
float designQ (int type, float q, float gainDb, bool proportionalQ) noexcept;
// Designs a band's sections at a rate from its type, frequency, Q, gain, slope and proportional
// Q, through designFrequency and designQ. The values must be finite (withFiniteValues).
void designSections (const BandSettings& band, double sampleRate, BiquadSection* out, int* numSections) noexcept;

// Q of the band pass a band is auditioned through: max (1, q) for Bell, Notch and Band Pass, so a
// wide bell is still heard as a band; 0.9 for the shelves, the cuts and the tilt.
float listenQ (int type, float q) noexcept;

// The shape a band added at a frequency gets: below 80 Hz a Low Cut at Q 0.707, above 16 kHz a
// High Cut at Q 0.707, otherwise a Bell at Q 1.
struct AddedBandShape
{
    int type = FilterType::bell;
    float q = 1.0f;
};
AddedBandShape addedBandShape (float freqHz) noexcept;

// 20 log10 of a linear magnitude, at least -100 dB; -100 for a magnitude that is not positive
// or not finite, so no reading ever yields an infinite level.
double magnitudeToDb (double magnitude) noexcept;

// The host rate the linear-phase engine designs at and the board evaluates it at: 48 kHz while
// the rate is not known (not above 0 or not finite).
double hostRate (double sampleRate) noexcept;

// A band's settings with every value that is not finite replaced by what the band acts with
// then: the engine starts a band from 1000 Hz, 0 dB and Q 1; a range, threshold or time that is
// not a number leaves the band without dynamic gain (range 0); drive 0 and character 0.5. Readers
// without a glide of their own (the kernel design, the listen stage, the board) read through it.
inline BandSettings withFiniteValues (BandSettings band) noexcept
{
    const BandSettings defaults;
    const auto finiteOr = [] (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; };
    band.frequency = finiteOr (band.frequency, defaults.frequency);
    band.gainDb = finiteOr (band.gainDb, defaults.gainDb);
    band.q = finiteOr (band.q, defaults.q);
    band.thresholdDb = finiteOr (band.thresholdDb, defaults.thresholdDb);
    band.rangeDb = finiteOr (band.rangeDb, 0.0f);
    band.attackMs = finiteOr (band.attackMs, defaults.attackMs);
    band.releaseMs = finiteOr (band.releaseMs, defaults.releaseMs);
    band.saturationDrive = finiteOr (band.saturationDrive, 0.0f);
    band.saturationCharacter = finiteOr (band.saturationCharacter, defaults.saturationCharacter);
    return band;
}

// The linear-phase engine renders a band that is on, not bypassed, routed Stereo, Mid or Side,
// with dynamics off and a drive of at most 0.001 (a drive that is not a number does not qualify);
// every other band stays in the band engine in both modes.
bool rendersInKernel (const BandSettings& band) noexcept;
} // namespace BandRules
