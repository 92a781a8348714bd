// BandEngine: the dynamics pass (detectors, automatic thresholds, dynamic gain).

#include "processor/dsp/BandEngine.h"
#include "processor/dsp/BandDynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

// What the steps of one dynamics pass share: the block, the coefficients they work out only when
// something needs them (a block of plain bands costs no exp at all) and each detecting band's
// attack and release in samples.
struct BandEngine::DynamicsBlock
{
    int n;
    double fs;
    float blockDecay = -1.0f;
    float defaultAttack = -1.0f, defaultRelease = -1.0f;
    double attackSamples[numBands] {}, releaseSamples[numBands] {};

    // Idle envelopes and gains fade with 200 ms per block; below floor they are 0.
    float decayed (float v, float floor) noexcept
    {
        if (v == 0.0f)
            return 0.0f;
        if (blockDecay < 0.0f)
            blockDecay = (float) std::exp (-(double) n / std::max (1.0, 0.2 * fs));
        v *= blockDecay;
        return std::abs (v) < floor ? 0.0f : v;
    }

    // The 4 ms attack and 60 ms release of the broadband detector and of automatic thresholds.
    void needDefaultTimes() noexcept
    {
        if (defaultAttack < 0.0f)
        {
            defaultAttack = BandDynamics::timeCoefficient (4.0, fs);
            defaultRelease = BandDynamics::timeCoefficient (60.0, fs);
        }
    }
};

void BandEngine::runDynamics (const float* left, const float* right, int n, double fs,
                              const BandSettings settings[numBands]) noexcept
{
    DynamicsBlock block { n, fs };
    const int metered = meteredBand.load (std::memory_order_relaxed);

    detectors.clear();
    for (int b = 0; b < numBands; ++b)
    {
        detectorOfBand[b] = -1;
        const auto& s = settings[b];
        const bool isActive = s.on && ! s.bypass;
        if (isActive && (s.dynamicsOn || b == metered))
            queueBandDetector (b, s, block);
        else
            restBandDetector (b, isActive, block);
    }

    const float broadbandLevelDb = runDetectors (left, right, block);

    for (int b = 0; b < numBands; ++b)
        if (detectorOfBand[b] >= 0)
            updateDynamicGain (b, settings[b], broadbandLevelDb, block);
}

void BandEngine::restBandDetector (int b, bool isActive, DynamicsBlock& block) noexcept
{
    auto& band = bands[b];
    if (isActive)
    {
        // The detector stops: it starts from silence and re-seeds its tracker next time.
        band.detectorFilters[0].clear();
        band.detectorFilters[1].clear();
        band.trackerValid = false;
    }
    band.envelope = block.decayed (band.envelope, 1.0e-8f);
    dynamicGainDb[b].store (block.decayed (dynamicGainDb[b].load (std::memory_order_relaxed), 1.0e-4f),
                            std::memory_order_relaxed);
}

void BandEngine::queueBandDetector (int b, const BandSettings& s, DynamicsBlock& block) noexcept
{
    const double fs = block.fs;
    // The attack and release parameters apply to a manual threshold only.
    const bool manualTimes = s.dynamicsOn && ! s.dynamicsAuto;
    const double attackMs = manualTimes ? std::clamp (std::isfinite (s.attackMs) ? (double) s.attackMs : 2.0, 0.1, 200.0) : 4.0;
    const double releaseMs = manualTimes ? std::clamp (std::isfinite (s.releaseMs) ? (double) s.releaseMs : 100.0, 5.0, 2000.0) : 60.0;
    block.attackSamples[b] = attackMs * fs / 1000.0;
    block.releaseSamples[b] = releaseMs * fs / 1000.0;

    auto& band = bands[b];
    band.prepareDetector (s, fs);
    DetectorBank::Detector d;
    const auto& f = band.detectorFilters[0];
    d.b0 = f.b0;
    d.b1 = f.b1;
    d.b2 = f.b2;
    d.a1 = f.a1;
    d.a2 = f.a2;
    d.leftState[0] = band.detectorFilters[0].s1;
    d.leftState[1] = band.detectorFilters[0].s2;
    d.rightState[0] = band.detectorFilters[1].s1;
    d.rightState[1] = band.detectorFilters[1].s2;
    d.envelope = band.envelope;
    block.needDefaultTimes();
    d.attack = manualTimes ? BandDynamics::timeCoefficient (attackMs, fs) : block.defaultAttack;
    d.release = manualTimes ? BandDynamics::timeCoefficient (releaseMs, fs) : block.defaultRelease;
    d.inputLimit = 10.0f;
    detectorOfBand[b] = detectors.add (d);
}

float BandEngine::runDetectors (const float* left, const float* right, DynamicsBlock& block) noexcept
{
    if (detectors.size() == 0)
    {
        // Only band detectors read the broadband level: while none runs, the broadband detector
        // rests and fades like an idle band envelope, so plain bands pay nothing for it.
        broadbandEnvelope = block.decayed (broadbandEnvelope, 1.0e-8f);
        return BandDynamics::levelDb (broadbandEnvelope);
    }

    DetectorBank::Detector broadband;
    broadband.envelope = broadbandEnvelope;
    broadband.attack = block.defaultAttack;
    broadband.release = block.defaultRelease;
    broadband.inputLimit = std::numeric_limits<float>::max();   // the input as it is
    const int broadbandIndex = detectors.add (broadband);

    detectors.run (left, right, block.n);
    DetectorBank::Detector d;
    detectors.read (broadbandIndex, d);
    broadbandEnvelope = d.envelope;
    for (int b = 0; b < numBands; ++b)
    {
        if (detectorOfBand[b] < 0)
            continue;
        detectors.read (detectorOfBand[b], d);
        auto& band = bands[b];
        band.detectorFilters[0].s1 = d.leftState[0];
        band.detectorFilters[0].s2 = d.leftState[1];
        band.detectorFilters[1].s1 = d.rightState[0];
        band.detectorFilters[1].s2 = d.rightState[1];
        band.envelope = d.envelope;
    }
    return BandDynamics::levelDb (broadbandEnvelope);
}

void BandEngine::updateDynamicGain (int b, const BandSettings& s, float broadbandLevelDb, DynamicsBlock& block) noexcept
{
    auto& band = bands[b];
    const float bandLevel = BandDynamics::levelDb (band.envelope);
    bandLevelDb[b].store (bandLevel, std::memory_order_relaxed);
    const float rel = bandLevel - broadbandLevelDb;
    BandDynamics::LevelTracker { band.trackedLevelDb, band.trackerValid, band.trackerHoldSamples }
        .update (rel, broadbandLevelDb, block.n, block.fs);

    const float current = dynamicGainDb[b].load (std::memory_order_relaxed);
    if (! s.dynamicsOn)
    {
        // The metered band: measured, not acted on.
        dynamicGainDb[b].store (block.decayed (current, 1.0e-4f), std::memory_order_relaxed);
        return;
    }

    const float range = std::isfinite (s.rangeDb) ? s.rangeDb : 0.0f;
    float threshold, compared;
    bool silent;
    if (s.dynamicsAuto)
    {
        threshold = BandDynamics::automaticThresholdDb (band.trackedLevelDb, range);
        compared = rel;
        silent = broadbandLevelDb < BandDynamics::silenceDb;
    }
    else
    {
        threshold = std::isfinite (s.thresholdDb) ? s.thresholdDb : -20.0f;
        compared = bandLevel;
        silent = bandLevel < BandDynamics::silenceDb;
    }
    const float target = silent ? 0.0f : BandDynamics::targetGainDb (compared, threshold, range);
    const float gain = BandDynamics::gainAfterBlock (current, target, block.attackSamples[b], block.releaseSamples[b], block.n);
    dynamicGainDb[b].store (gain, std::memory_order_relaxed);
}
