#pragma once

#include <juce_core/juce_core.h>

// The one place a parameter's identity is written: the band count, the per-band suffixes and the
// global ids. Every site that names a parameter builds the id through these, so the layout, the
// band engine, the presets, the state code and the editor cannot drift apart. Depends on juce_core
// only, so the DSP code may include it too.
namespace ParameterIds
{
inline constexpr int numBands = 24;
inline constexpr int numParametersPerBand = 16;

// Per-band suffixes, in the order of the layout (and of BandEngine's cached raw values).
inline constexpr const char* on = "on";
inline constexpr const char* bypass = "byp";
inline constexpr const char* freq = "freq";
inline constexpr const char* gain = "gain";
inline constexpr const char* q = "q";
inline constexpr const char* type = "type";
inline constexpr const char* slope = "slope";
inline constexpr const char* channel = "chan";
inline constexpr const char* dynOn = "dyn_on";
inline constexpr const char* dynAuto = "dyn_auto";
inline constexpr const char* dynThreshold = "dyn_thr";
inline constexpr const char* dynRange = "dyn_rng";
inline constexpr const char* dynAttack = "dyn_atk";
inline constexpr const char* dynRelease = "dyn_rel";
inline constexpr const char* satDrive = "sat_drv";
inline constexpr const char* satCharacter = "sat_chr";

inline constexpr const char* bandSuffixes[numParametersPerBand] = {
    on, bypass, freq, gain, q, type, slope, channel,
    dynOn, dynAuto, dynThreshold, dynRange, dynAttack, dynRelease, satDrive, satCharacter
};

// Global parameters.
inline constexpr const char* outputGain = "g_output";
inline constexpr const char* proportionalQ = "g_propq";
inline constexpr const char* oversampling = "g_os";
inline constexpr const char* phaseMode = "g_phase";
inline constexpr const char* linearResolution = "g_linres";
inline constexpr const char* globalBypass = "g_bypass";
inline constexpr const char* analyzer = "g_analyzer";

// "b" + band number (1..24) + "_" + suffix, for a zero-based band index.
inline juce::String bandParameterId (int band, const char* suffix)
{
    return "b" + juce::String (band + 1) + "_" + suffix;
}
} // namespace ParameterIds
