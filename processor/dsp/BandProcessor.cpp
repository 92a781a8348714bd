#include "processor/dsp/BandProcessor.h"

#include "processor/dsp/BandRules.h"
#include "processor/dsp/Saturation.h"

#include <algorithm>
#include <cmath>

namespace
{
bool allFinite (const BiquadSection& s) noexcept
{
    return std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2)
           && std::isfinite (s.a0) && std::isfinite (s.a1) && std::isfinite (s.a2) && s.a0 != 0.0;
}

// Single-precision band pass of 0 dB peak gain; false when a coefficient is not finite.
bool bandPassCoefficients (double sampleRate, float freqHz, float q, std::array<float, 6>& out) noexcept
{
    const float C = 1.0f / std::tan (3.1415927f * freqHz / (float) sampleRate);
    const float d = 1.0f + C / q + C * C;
    out = { C / (q * d), 0.0f, -C / (q * d), 1.0f, 2.0f * (1.0f - C * C) / d, (1.0f - C / q + C * C) / d };
    return std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); });
}

// One-pole glide per block with a 50 ms time constant, exact for any block length.
inline float glideCoefficient (int numSamples, double fs) noexcept
{
    return (float) std::exp (-(double) std::max (1, numSamples) / std::max (1.0, 0.05 * fs));
}
} // namespace

void SectionFilter::setCoefficients (const BiquadSection& s) noexcept
{
    const double inv = 1.0 / s.a0;
    b0 = s.b0 * inv;
    b1 = s.b1 * inv;
    b2 = s.b2 * inv;
    a1 = s.a1 * inv;
    a2 = s.a2 * inv;
}

void BandProcessor::prepare (double sampleRate)
{
    for (auto& s : sections)
        s = SectionFilter {};
    for (auto* f : { &detectorFilters[0], &detectorFilters[1], &saturationFilters[0], &saturationFilters[1] })
    {
        f->setIdentity();
        f->clear();
    }
    lastDesign = {};
    lastBandPassRate = 0.0;
    reset();
    stop();
}

void BandProcessor::stop() noexcept
{
    running = stopping = false;
    fade.clear();
}

bool BandProcessor::followSwitchChange (bool switchedOn, double fs, bool fadeIn) noexcept
{
    // A fade-out that ended with the last block stopped the band, whatever comes now.
    if (stopping && fade.isOut())
        stop();
    if (switchedOn)
    {
        if (! running)
        {
            // A band coming back starts at its targets from silent filters, with no glide.
            reset();
            running = true;
            if (fadeIn)
                fade.inFromZero (switchFadeLength (fs));
        }
        else if (stopping)
        {
            fade.towards (1.0, switchFadeLength (fs));
        }
        stopping = false;
        return true;
    }
    if (! running)
        return false;
    if (! stopping)
    {
        stopping = true;
        fade.towards (0.0, switchFadeLength (fs));
    }
    if (fade.isOut())
    {
        stop();
        return false;
    }
    return true;
}

void BandProcessor::reset() noexcept
{
    clearSectionStates();
    for (auto* f : { &detectorFilters[0], &detectorFilters[1], &saturationFilters[0], &saturationFilters[1] })
        f->clear();
    for (int c = 0; c < 2; ++c)
        satPrevShaped[c] = satDcOut[c] = satPrevDriven[c] = 0.0f;
    fade.clear();
    stopping = false;
    envelope = 0.0f;
    trackerHoldSamples = 0;
    smoothedGainDb = 0.0f;
    trackedLevelDb = -60.0f;
    gainSmoothingStarted = shapeSmoothingStarted = saturationSmoothingStarted = false;
    topologyKnown = false;
    trackerValid = false;
    settled = false;
}

void BandProcessor::clearSectionStates() noexcept
{
    for (auto& s : sections)
        s.clear();
}

bool BandProcessor::sectionStatesAreFinite() const noexcept
{
    return std::all_of (sections.begin(), sections.end(),
                        [] (const SectionFilter& s) { return std::isfinite (s.s1) && std::isfinite (s.s2); });
}

BandProcessor::UpdateInputs BandProcessor::updateInputsOf (const BandSettings& s, double fs, float dynamicGain,
                                                           int numSamples) noexcept
{
    UpdateInputs inputs;
    inputs.gainDb = s.gainDb;
    inputs.frequency = s.frequency;
    inputs.q = s.q;
    inputs.drive = s.saturationDrive;
    inputs.character = s.saturationCharacter;
    inputs.dynamicGainDb = dynamicGain;
    inputs.type = s.type;
    inputs.slope = s.slope;
    inputs.channel = s.channel;
    inputs.numSamples = numSamples;
    inputs.proportionalQ = s.proportionalQ;
    inputs.rate = fs;
    return inputs;
}

BandProcessor::GlidePosition BandProcessor::glidePosition() const noexcept
{
    return { smoothedGainDb, smoothedLog2Frequency, smoothedLogQ, smoothedDrive, smoothedCharacter };
}

void BandProcessor::update (const BandSettings& s, double fs, float dynamicGain, int numSamples) noexcept
{
    const UpdateInputs inputs = updateInputsOf (s, fs, dynamicGain, numSamples);
    if (settled && inputs == lastUpdateInputs)
        return;
    const bool wasStarted = gainSmoothingStarted && shapeSmoothingStarted && saturationSmoothingStarted && topologyKnown;
    const GlidePosition previous = glidePosition();
    const float k = glideCoefficient (numSamples, fs);

    const float designGain = glideGain (s.gainDb, dynamicGain, k);
    const GlidedShape shape = glideShape (s.frequency, s.q, fs, k);
    // Proportional Q narrows a bell as its gain, dynamic gain included, grows.
    const float qd = BandRules::designQ (s.type, shape.q, designGain, s.proportionalQ);
    const bool topologyChanged = restartOnTopologyChange (s, fs);
    redesignSections (s, fs, shape.frequency, qd, designGain);
    redesignBandPasses (fs, shape.frequency, shape.q);
    dcBlockCoefficient = (float) std::clamp (1.0 - 10.0 * juce::MathConstants<double>::pi / fs, 0.0, 0.9999);
    glideSaturation (s.saturationDrive, s.saturationCharacter, k);

    // Settled: this update moved no glide, so repeating it with the same inputs changes nothing.
    settled = wasStarted && ! topologyChanged && glidePosition() == previous;
    lastUpdateInputs = inputs;
}

float BandProcessor::glideGain (float gainDb, float dynamicGain, float k) noexcept
{
    const float target = std::isfinite (gainDb) ? gainDb : (gainSmoothingStarted ? smoothedGainDb : 0.0f);
    if (! gainSmoothingStarted)
    {
        smoothedGainDb = target;
        gainSmoothingStarted = true;
    }
    smoothedGainDb = (1.0f - k) * target + k * smoothedGainDb;
    const float dg = std::isfinite (dynamicGain) ? dynamicGain : 0.0f;
    return std::clamp (smoothedGainDb + dg, -72.0f, 72.0f);
}

BandProcessor::GlidedShape BandProcessor::glideShape (float frequency, float q, double fs, float k) noexcept
{
    float fT = frequency, qT = q;
    if (! std::isfinite (fT))
        fT = shapeSmoothingStarted ? std::exp2 (smoothedLog2Frequency) : 1000.0f;
    if (! std::isfinite (qT))
        qT = shapeSmoothingStarted ? std::exp (smoothedLogQ) : 1.0f;
    fT = BandRules::designFrequency (fT, fs);
    qT = BandRules::clampQ (qT);

    // Frequency and Q glide in the log domain, so a sweep moves evenly across octaves.
    const float log2FT = std::log2 (fT), logQT = std::log (qT);
    if (! shapeSmoothingStarted)
    {
        smoothedLog2Frequency = log2FT;
        smoothedLogQ = logQT;
        shapeSmoothingStarted = true;
    }
    smoothedLog2Frequency = (1.0f - k) * log2FT + k * smoothedLog2Frequency;
    smoothedLogQ = (1.0f - k) * logQT + k * smoothedLogQ;
    return { BandRules::designFrequency (std::exp2 (smoothedLog2Frequency), fs), BandRules::clampQ (std::exp (smoothedLogQ)) };
}

BandSettings BandProcessor::handOverTopology (const BandSettings& s, bool heard, BandProcessor& retiring, double fs) noexcept
{
    if (! topologyKnown || ! topologyDiffers (s))
        return s;
    if (stopping || retiring.isRunning())
    {
        BandSettings own = s;
        own.type = lastType;
        own.channel = lastChannel;
        own.slope = lastSlope;
        return own;
    }
    // The new filter starts from silence: instead of a jump from the old output to it, the old
    // sections play on beside it and fade out while it fades in.
    if (heard && (! isFlat || saturationActive) && ! fade.isOut())
    {
        retiring = *this;
        retiring.fade.towards (0.0, switchFadeLength (fs));
    }
    return s;
}

bool BandProcessor::restartOnTopologyChange (const BandSettings& s, double fs) noexcept
{
    const bool topologyChanged = topologyDiffers (s);
    if (topologyKnown && topologyChanged)
    {
        clearSectionStates();
        fade.inFromZero (switchFadeLength (fs));
    }
    lastType = s.type;
    lastChannel = s.channel;
    lastSlope = s.slope;
    topologyKnown = true;
    return topologyChanged;
}

void BandProcessor::redesignSections (const BandSettings& s, double fs, float f, float qd, float designGain) noexcept
{
    designFrequency = f;
    designQ = qd;
    designGainDb = designGain;

    // Only the inputs that the type uses go into the key, so a settled band is not redesigned.
    DesignKey key;
    key.type = s.type;
    key.slope = BandRules::isCut (s.type) ? s.slope : 0;
    key.rate = fs;
    key.frequency = f;
    key.q = qd;
    const bool usesGain = BandRules::hasGain (s.type);
    key.gainDb = usesGain ? designGain : 0.0f;
    // A flat band is left out of the cascade; its state would only hold rounding residue, and
    // a fade between equal dry and wet signals changes nothing.
    isFlat = usesGain && designGain == 0.0f;
    if (isFlat)
        clearSectionStates();

    if (key == lastDesign)
        return;
    BiquadSection designed[maxSections];
    int count = 1;
    designBandSections (s.type, fs, f, qd, designGain, s.slope, designed, &count);
    sectionCount = std::clamp (count, 1, maxSections);
    for (int i = 0; i < sectionCount; ++i)
        if (allFinite (designed[i]))
        {
            sections[(size_t) (2 * i)].setCoefficients (designed[i]);
            sections[(size_t) (2 * i + 1)].setCoefficients (designed[i]);
        }
    lastDesign = key;
    ++designCount;
}

void BandProcessor::redesignBandPasses (double fs, float f, float smoothedQ) noexcept
{
    // The detector (Q 2) and saturation (Q up to 3) band passes follow the glided frequency.
    const float satQ = std::min (3.0f, smoothedQ);
    if (f == lastBandPassFrequency && satQ == lastSaturationQ && fs == lastBandPassRate)
        return;
    std::array<float, 6> bp;
    if (bandPassCoefficients (fs, f, 2.0f, bp))
        for (auto& filter : detectorFilters)
            filter.setCoefficients (bp);
    if (bandPassCoefficients (fs, f, satQ, bp))
        for (auto& filter : saturationFilters)
            filter.setCoefficients (bp);
    lastBandPassFrequency = f;
    lastSaturationQ = satQ;
    lastBandPassRate = fs;
}

void BandProcessor::glideSaturation (float driveTarget, float characterTarget, float k) noexcept
{
    float dT = std::clamp (driveTarget, 0.0f, 1.0f);
    float cT = std::clamp (characterTarget, 0.0f, 1.0f);
    if (! std::isfinite (driveTarget))
        dT = saturationSmoothingStarted ? smoothedDrive : 0.0f;
    if (! std::isfinite (characterTarget))
        cT = saturationSmoothingStarted ? smoothedCharacter : 0.5f;
    if (! saturationSmoothingStarted)
    {
        smoothedDrive = dT;
        smoothedCharacter = cT;
        saturationSmoothingStarted = true;
    }
    smoothedCharacter = (1.0f - k) * cT + k * smoothedCharacter;
    smoothedDrive = (1.0f - k) * dT + k * smoothedDrive;
    if (smoothedDrive < 0.0005f && dT <= 0.001f)
        smoothedDrive = 0.0f;
    const bool wasActive = saturationActive;
    saturationActive = smoothedDrive > 0.001f;
    // Switched off, the layer's filters and shaper start again from silence when it next comes on.
    if (wasActive && ! saturationActive)
    {
        for (auto& filter : saturationFilters)
            filter.clear();
        for (int c = 0; c < 2; ++c)
            satPrevShaped[c] = satDcOut[c] = satPrevDriven[c] = 0.0f;
    }
    drive = smoothedDrive;
    character = smoothedCharacter;
    saturationMix = drive / 2.0f;
}

void BandProcessor::prepareDetector (const BandSettings& s, double fs) noexcept
{
    if (shapeSmoothingStarted && fs == lastBandPassRate)
        return;
    // After a reset the next update starts at the target frequency; otherwise it keeps gliding
    // from the smoothed one.
    float f = shapeSmoothingStarted ? std::exp2 (smoothedLog2Frequency) : s.frequency;
    if (! std::isfinite (f))
        f = 1000.0f;
    f = BandRules::designFrequency (f, fs);
    std::array<float, 6> bp;
    if (bandPassCoefficients (fs, f, 2.0f, bp))
        for (auto& filter : detectorFilters)
            filter.setCoefficients (bp);
}

float BandProcessor::saturate (int c, float x) noexcept
{
    const float u = saturationFilters[c].processSample (x);
    const float d = (1.0f + 24.0f * drive) * u;
    const float m = (d + satPrevDriven[c]) * 0.5f;
    satPrevDriven[c] = d;
    // The shaper at the half-sample point and at the sample, averaged, tames aliasing.
    const float y = (saturationShape (m, character) + saturationShape (d, character)) * 0.5f;
    const float out = dcBlockCoefficient * satDcOut[c] + y - satPrevShaped[c];
    satPrevShaped[c] = y;
    satDcOut[c] = out;
    return out;
}

void BandProcessor::addSaturationLayer (const double* dry, double* wet, int n, int laneMask) noexcept
{
    // Three passes: the band pass and the DC blocker are recursions, which wait on themselves
    // sample by sample, so both lanes run side by side in them; the shaper between them has no
    // recursion and runs four samples to a vector.
    const bool run[2] { (laneMask & 1) != 0, (laneMask & 2) != 0 };
    if (! (run[0] || run[1]))
        return;
    constexpr int piece = 256;
    alignas (16) float driven[2][piece];
    alignas (16) float shaped[2][piece];
    const float gain = 1.0f + 24.0f * drive, a = dcBlockCoefficient;
    const double mix = saturationMix;

    // A lane that does not run keeps its state untouched: it filters a copy fed with silence.
    FloatBiquad f0 = saturationFilters[0], f1 = saturationFilters[1];
    float prevDriven[2] { satPrevDriven[0], satPrevDriven[1] };
    float prevShaped0 = satPrevShaped[0], prevShaped1 = satPrevShaped[1];
    float dc0 = satDcOut[0], dc1 = satDcOut[1];
    const double in0 = run[0] ? 1.0 : 0.0, in1 = run[1] ? 1.0 : 0.0;

    for (int start = 0; start < n; start += piece)
    {
        const int len = std::min (piece, n - start);
        const double* in = dry + 2 * start;
        for (int i = 0; i < len; ++i)
        {
            driven[0][i] = gain * f0.processSample ((float) (in0 * in[2 * i]));
            driven[1][i] = gain * f1.processSample ((float) (in1 * in[2 * i + 1]));
        }
        for (int c = 0; c < 2; ++c)
            if (run[c])
            {
                saturationShapeBlock (driven[c], prevDriven[c], shaped[c], len, character);
                prevDriven[c] = driven[c][len - 1];
            }
            else
            {
                std::fill (shaped[c], shaped[c] + len, 0.0f);
            }
        double* out = wet + 2 * start;
        for (int i = 0; i < len; ++i)
        {
            dc0 = a * dc0 + shaped[0][i] - prevShaped0;
            prevShaped0 = shaped[0][i];
            dc1 = a * dc1 + shaped[1][i] - prevShaped1;
            prevShaped1 = shaped[1][i];
            out[2 * i] += (double) dc0 * mix * in0;
            out[2 * i + 1] += (double) dc1 * mix * in1;
        }
    }

    // A state that overflowed would latch the layer at NaN: it starts again from silence.
    auto store = [this] (int c, FloatBiquad& f, float lastDriven, float prev, float dc)
    {
        if (! std::isfinite (f.s1 + f.s2 + dc + prev))
        {
            f.clear();
            lastDriven = prev = dc = 0.0f;
        }
        saturationFilters[c] = f;
        satPrevDriven[c] = lastDriven;
        satPrevShaped[c] = prev;
        satDcOut[c] = dc;
    };
    if (run[0])
        store (0, f0, prevDriven[0], prevShaped0, dc0);
    if (run[1])
        store (1, f1, prevDriven[1], prevShaped1, dc1);
}

double BandProcessor::processChannel (int c, double x) noexcept
{
    const float sat = saturationActive ? saturate (c, (float) x) : 0.0f;
    double y = sections[(size_t) c].processSample (x);
    for (int s = 1; s < sectionCount; ++s)
        y = sections[(size_t) (2 * s + c)].processSample (y);
    if (saturationActive)
        y += (double) sat * (double) saturationMix;
    if (fade.isWeighing())
        y = x + fade.weight() * (y - x);
    return y;
}
