#pragma once

// The per-block arithmetic of a dynamic band: levels, time constants, the automatic-threshold
// tracker, the gain computer with its soft knee and range, and the gain ballistics. Pure
// functions (the tracker works on the state it is given), so the band engine and the tests share
// them.
namespace BandDynamics
{
// Below this broadband (automatic threshold) or band (manual threshold) level a band is silent.
constexpr float silenceDb = -70.0f;

// Level of a linear envelope in dBFS: 20 log10 (envelope + 1e-6), at least -100.
float levelDb (float envelope) noexcept;

// Per-sample one-pole coefficient of a time constant: exp (-1 / max (1, T fs / 1000)).
float timeCoefficient (double milliseconds, double sampleRate) noexcept;

// The automatic-threshold tracker: the band's typical level relative to the whole signal. It
// rises with 20 s and falls with 2 s, re-seeds after more than 3 s of broadband silence or of the
// band staying more than 15 dB under its tracked level.
struct LevelTracker
{
    float& trackedLevelDb;
    bool& valid;
    int& holdSamples;

    void update (float relativeLevelDb, float broadbandLevelDb, int numSamples, double sampleRate) noexcept;
};

// The threshold the gain computer compares against with the automatic threshold: the tracked
// level plus 3.5 dB for a cut, minus 3.5 dB for a boost, within [-80, +12].
float automaticThresholdDb (float trackedLevelDb, float rangeDb) noexcept;

// Target dynamic gain in dB. A cut (range <= 0) pulls the band down by the whole overshoot above
// the threshold, at most by the range; a boost (range > 0) raises it by the whole shortfall below
// the threshold, at most by the range. The knee spans 3 dB either side of the threshold.
float targetGainDb (float levelDb, float thresholdDb, float rangeDb) noexcept;

// One block of gain ballistics: towards a larger target with 0.4 times the attack, towards a
// smaller one with the release; a result that is not finite is 0.
float gainAfterBlock (float currentDb, float targetDb, double attackSamples, double releaseSamples, int numSamples) noexcept;
} // namespace BandDynamics
