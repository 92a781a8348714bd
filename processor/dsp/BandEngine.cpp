#include "processor/dsp/BandEngine.h"

#include "processor/dsp/BandRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #define KELVANE_WIDE_CHUNKS 1
 #include <immintrin.h>
 #define KELVANE_WIDE __attribute__ ((target ("avx2,fma")))
#else
 #define KELVANE_WIDE_CHUNKS 0
#endif

namespace
{
#if KELVANE_WIDE_CHUNKS
// The AVX2 forms of loadChunk and storeChunk below, eight and four samples a step; the same
// values, since the conversions are exact (in) or rounded alike (out). Their first index not done.
KELVANE_WIDE int loadChunkWide (const float* left, const float* right, double* xy, int n) noexcept
{
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m256 l = _mm256_loadu_ps (left + i);
        __m256 r = right != nullptr ? _mm256_loadu_ps (right + i) : zero;
        l = _mm256_and_ps (l, _mm256_cmp_ps (_mm256_and_ps (l, absMask), largest, _CMP_LE_OQ));
        r = _mm256_and_ps (r, _mm256_cmp_ps (_mm256_and_ps (r, absMask), largest, _CMP_LE_OQ));
        const __m256 lo = _mm256_unpacklo_ps (l, r), hi = _mm256_unpackhi_ps (l, r);   // per 128-bit lane
        _mm256_storeu_pd (xy + 2 * i, _mm256_cvtps_pd (_mm256_castps256_ps128 (lo)));
        _mm256_storeu_pd (xy + 2 * i + 4, _mm256_cvtps_pd (_mm256_castps256_ps128 (hi)));
        _mm256_storeu_pd (xy + 2 * i + 8, _mm256_cvtps_pd (_mm256_extractf128_ps (lo, 1)));
        _mm256_storeu_pd (xy + 2 * i + 12, _mm256_cvtps_pd (_mm256_extractf128_ps (hi, 1)));
    }
    _mm256_zeroupper();
    return i;
}

KELVANE_WIDE inline __m256d withinTenOrZero (__m256d v, __m256d absMask, __m256d limit) noexcept
{
    return _mm256_and_pd (v, _mm256_cmp_pd (_mm256_and_pd (v, absMask), limit, _CMP_LE_OQ));
}

KELVANE_WIDE int storeChunkWide (const double* xy, float* left, float* right, int n) noexcept
{
    const __m256d absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    const __m256d limit = _mm256_set1_pd (10.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm256_cvtpd_ps (withinTenOrZero (_mm256_loadu_pd (xy + 2 * i), absMask, limit));       // L0 R0 L1 R1
        const __m128 b = _mm256_cvtpd_ps (withinTenOrZero (_mm256_loadu_pd (xy + 2 * i + 4), absMask, limit));   // L2 R2 L3 R3
        _mm_storeu_ps (left + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        if (right != nullptr)
            _mm_storeu_ps (right + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    _mm256_zeroupper();
    return i;
}
#endif

// Interleaves the block's channels into doubles (0 for an absent right channel); a sample that
// is not finite enters as 0.
void loadChunk (const float* left, const float* right, double* xy, int n) noexcept
{
    int i = 0;
#if KELVANE_WIDE_CHUNKS
    if (SectionCascade::wideKernelSupported())
        i = loadChunkWide (left, right, xy, n);
#endif
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
    {
        __m128 l = _mm_loadu_ps (left + i);
        __m128 r = right != nullptr ? _mm_loadu_ps (right + i) : zero;
        l = _mm_and_ps (l, _mm_cmple_ps (_mm_and_ps (l, absMask), largest));   // false for NaN and Inf
        r = _mm_and_ps (r, _mm_cmple_ps (_mm_and_ps (r, absMask), largest));
        const __m128 lo = _mm_unpacklo_ps (l, r), hi = _mm_unpackhi_ps (l, r);
        _mm_store_pd (xy + 2 * i, _mm_cvtps_pd (lo));
        _mm_store_pd (xy + 2 * i + 2, _mm_cvtps_pd (_mm_movehl_ps (lo, lo)));
        _mm_store_pd (xy + 2 * i + 4, _mm_cvtps_pd (hi));
        _mm_store_pd (xy + 2 * i + 6, _mm_cvtps_pd (_mm_movehl_ps (hi, hi)));
    }
#endif
    for (; i < n; ++i)
    {
        const float l = left[i], r = right != nullptr ? right[i] : 0.0f;
        xy[2 * i] = std::isfinite (l) ? l : 0.0f;
        xy[2 * i + 1] = std::isfinite (r) ? r : 0.0f;
    }
}

// Writes the interleaved doubles back; a value beyond +-10 or not a number is written as 0.
void storeChunk (const double* xy, float* left, float* right, int n) noexcept
{
    int i = 0;
#if KELVANE_WIDE_CHUNKS
    if (SectionCascade::wideKernelSupported())
        i = storeChunkWide (xy, left, right, n);
#endif
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d absMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd (10.0);
    auto guard = [&] (__m128d v) { return _mm_and_pd (v, _mm_cmple_pd (_mm_and_pd (v, absMask), limit)); };
    for (; i + 4 <= n; i += 4)
    {
        const __m128d a = guard (_mm_load_pd (xy + 2 * i)), b = guard (_mm_load_pd (xy + 2 * i + 2));
        const __m128d c = guard (_mm_load_pd (xy + 2 * i + 4)), d = guard (_mm_load_pd (xy + 2 * i + 6));
        _mm_storeu_ps (left + i, _mm_movelh_ps (_mm_cvtpd_ps (_mm_unpacklo_pd (a, b)), _mm_cvtpd_ps (_mm_unpacklo_pd (c, d))));
        if (right != nullptr)
            _mm_storeu_ps (right + i, _mm_movelh_ps (_mm_cvtpd_ps (_mm_unpackhi_pd (a, b)), _mm_cvtpd_ps (_mm_unpackhi_pd (c, d))));
    }
#endif
    for (; i < n; ++i)
    {
        const double l = xy[2 * i], r = xy[2 * i + 1];
        left[i] = std::abs (l) <= 10.0 ? (float) l : 0.0f;
        if (right != nullptr)
            right[i] = std::abs (r) <= 10.0 ? (float) r : 0.0f;
    }
}

// The lanes hold mid and side ((L + R) / 2, (L - R) / 2) while a Mid or Side segment runs; the
// way back, M + S and M - S, is exact for samples that came in as floats.
inline void toMidSide (double* xy, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const double l = xy[2 * i], r = xy[2 * i + 1];
        xy[2 * i] = (l + r) * 0.5;
        xy[2 * i + 1] = (l - r) * 0.5;
    }
}

inline void toLeftRight (double* xy, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const double m = xy[2 * i], sd = xy[2 * i + 1];
        xy[2 * i] = m + sd;
        xy[2 * i + 1] = m - sd;
    }
}

// Positions in ParameterIds::bandSuffixes.
enum CacheIndex { pOn, pByp, pFreq, pGain, pQ, pType, pSlope, pChan,
                  pDynOn, pDynAuto, pDynThr, pDynRng, pDynAtk, pDynRel, pSatDrv, pSatChr };
static_assert (pSatChr + 1 == ParameterIds::numParametersPerBand);

float readRaw (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

int readChoice (const std::atomic<float>* p, int fallback, int maxIndex) noexcept
{
    return BandRules::choiceIndex (readRaw (p, (float) fallback), fallback, maxIndex);
}

bool readSwitch (const std::atomic<float>* p, bool fallback) noexcept
{
    return p != nullptr ? BandRules::isOn (p->load (std::memory_order_relaxed)) : fallback;
}
} // namespace

BandEngine::BandEngine()
{
    for (int b = 0; b < numBands; ++b)
    {
        dynamicGainDb[b].store (0.0f);
        bandLevelDb[b].store (-120.0f);
        bandResetRequested[b].store (false);
    }
}

void BandEngine::cacheParameters (juce::AudioProcessorValueTreeState& state)
{
    for (int b = 0; b < numBands; ++b)
        for (int p = 0; p < numParametersPerBand; ++p)
            parameterCache[(size_t) b][(size_t) p] =
                state.getRawParameterValue (ParameterIds::bandParameterId (b, ParameterIds::bandSuffixes[p]));
    proportionalQValue = state.getRawParameterValue (ParameterIds::proportionalQ);
}

BandSettings BandEngine::readBandSettings (int band) const noexcept
{
    BandSettings s;
    if (band < 0 || band >= numBands)
        return s;
    const auto& c = parameterCache[(size_t) band];
    s.on = readSwitch (c[pOn], s.on);
    s.bypass = readSwitch (c[pByp], s.bypass);
    s.frequency = readRaw (c[pFreq], s.frequency);
    s.gainDb = readRaw (c[pGain], s.gainDb);
    s.q = readRaw (c[pQ], s.q);
    s.type = readChoice (c[pType], s.type, 7);
    s.slope = readChoice (c[pSlope], s.slope, 6);
    s.channel = readChoice (c[pChan], s.channel, 4);
    s.dynamicsOn = readSwitch (c[pDynOn], s.dynamicsOn);
    s.dynamicsAuto = readSwitch (c[pDynAuto], s.dynamicsAuto);
    s.thresholdDb = readRaw (c[pDynThr], s.thresholdDb);
    s.rangeDb = readRaw (c[pDynRng], s.rangeDb);
    s.attackMs = readRaw (c[pDynAtk], s.attackMs);
    s.releaseMs = readRaw (c[pDynRel], s.releaseMs);
    s.saturationDrive = readRaw (c[pSatDrv], s.saturationDrive);
    s.saturationCharacter = readRaw (c[pSatChr], s.saturationCharacter);
    s.proportionalQ = readSwitch (proportionalQValue, s.proportionalQ);
    return s;
}

void BandEngine::snapshotSettings (BandSettings out[numBands]) const noexcept
{
    for (int b = 0; b < numBands; ++b)
        out[b] = readBandSettings (b);
}

const BandSettings* BandEngine::refreshSettings() noexcept
{
    const auto bitsOf = [] (const std::atomic<float>* p) noexcept
    {
        // A missing parameter reads as a NaN pattern no parameter holds, and never changes.
        if (p == nullptr)
            return 0xffffffffu;
        const float v = p->load (std::memory_order_relaxed);
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };
    const std::uint32_t propQ = bitsOf (proportionalQValue);
    for (int b = 0; b < numBands; ++b)
    {
        std::uint32_t raw[numParametersPerBand + 1];
        std::uint32_t difference = settingsValid[b] ? 0u : 1u;
        for (int p = 0; p < numParametersPerBand; ++p)
        {
            raw[p] = bitsOf (parameterCache[(size_t) b][(size_t) p]);
            difference |= raw[p] ^ settingsRawBits[b][p];
        }
        raw[numParametersPerBand] = propQ;
        difference |= propQ ^ settingsRawBits[b][numParametersPerBand];
        if (difference == 0)
            continue;
        // A value that moves between the comparison and the read-out differs from the copy at the
        // next block, so the band is read out again then.
        std::memcpy (settingsRawBits[b], raw, sizeof raw);
        currentSettings[b] = readBandSettings (b);
        settingsValid[b] = true;
        const auto& s = currentSettings[b];
        const std::uint32_t bit = 1u << b;
        dynamicBands = s.on && ! s.bypass && s.dynamicsOn ? dynamicBands | bit : dynamicBands & ~bit;
    }
    return currentSettings;
}

void BandEngine::prepare (double sampleRate, int, int)
{
    preparedRate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    for (auto* group : { bands, retiring })
        for (int b = 0; b < numBands; ++b)
            group[b].prepare (preparedRate);

    const float C = 1.0f / std::tan (3.1415927f * 1000.0f / (float) preparedRate);
    const float d = 1.0f + C + C * C;
    const std::array<float, 6> bandPass { C / d, 0.0f, -C / d, 1.0f, 2.0f * (1.0f - C * C) / d, (1.0f - C + C * C) / d };
    for (auto& f : listenFilters)
    {
        f.setCoefficients (bandPass);
        f.clear();
    }
    lastListenBand = -1;
    listenMix = 0.0f;
}

void BandEngine::reset() noexcept
{
    for (auto* group : { bands, retiring })
        for (int b = 0; b < numBands; ++b)
        {
            group[b].reset();
            group[b].stop();
        }
    std::fill (std::begin (bandRunning), std::end (bandRunning), false);
    anyRetiring = false;
    // Nothing played before: the bands switched on start at once, without a fade.
    bandsStartAtOnce = true;
    for (auto& g : dynamicGainDb)
        g.store (0.0f, std::memory_order_relaxed);
    broadbandEnvelope = 0.0f;
}

bool BandEngine::detectorsListen() const noexcept
{
    // The settings of the last block, not the parameters themselves: reading every band's raw
    // values again would cost more than the rare block it is late by when dynamics come on.
    if (dynamicBands != 0)
        return true;
    const int metered = meteredBand.load (std::memory_order_relaxed);
    return metered >= 0 && metered < numBands && settingsValid[metered] && currentSettings[metered].on
           && ! currentSettings[metered].bypass;
}

void BandEngine::process (juce::dsp::AudioBlock<float>& block, double sampleRate, const bool* firMask,
                          const juce::dsp::AudioBlock<float>* detectorInput) noexcept
{
    const int n = (int) block.getNumSamples();
    const int numChannels = (int) block.getNumChannels();
    if (n < 1 || numChannels < 1)
        return;
    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
    float* left = block.getChannelPointer (0);
    float* right = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;

    const BandSettings* settings = refreshSettings();

    // Active bands, and bands fading out after a switch-off.
    bool runs[numBands];
    followBandSwitches (settings, rate, runs);

    if (detectorInput != nullptr && (int) detectorInput->getNumSamples() == n && detectorInput->getNumChannels() >= 1)
        runDynamics (detectorInput->getChannelPointer (0),
                     right != nullptr && detectorInput->getNumChannels() >= 2 ? detectorInput->getChannelPointer (1) : nullptr,
                     n, rate, settings);
    else
        runDynamics (left, right, n, rate, settings);

    for (int b = 0; b < numBands; ++b)
        if (runs[b])
            updateBand (b, settings[b], rate, n, ! (firMask != nullptr && firMask[b]));

    // A flat band is left out unless it adds a saturation layer.
    bool filters[numBands];
    for (int b = 0; b < numBands; ++b)
        filters[b] = runs[b] && (! bands[b].isFlat || bands[b].saturationActive) && ! (firMask != nullptr && firMask[b]);
    followKernelHandOver (firMask != nullptr, n);

    gatherCascade (filters, firMask, right != nullptr);
    runCascade (left, right, n);
    scatterCascadeState();
    advanceFadesOutsideCascade (runs, n);

    applyListen (left, right, n, rate, settings);
}

void BandEngine::routeBand (BandProcessor& band, int channelMode, double& xL, double& xR, bool hasRight) noexcept
{
    switch (channelMode)
    {
        case ChannelMode::left:
            xL = band.processChannel (0, xL);
            break;
        case ChannelMode::right:
            if (hasRight)
                xR = band.processChannel (1, xR);
            break;
        case ChannelMode::mid:
            if (hasRight)
            {
                const double m = (xL + xR) * 0.5, side = (xL - xR) * 0.5;
                const double mid = band.processChannel (0, m);
                xL = mid + side;
                xR = mid - side;
            }
            else
            {
                xL = band.processChannel (0, xL);
            }
            break;
        case ChannelMode::side:
            if (hasRight)
            {
                const double mid = (xL + xR) * 0.5, sd = (xL - xR) * 0.5;
                const double side = band.processChannel (1, sd);
                xL = mid + side;
                xR = mid - side;
            }
            break;
        default:
            xL = band.processChannel (0, xL);
            if (hasRight)
                xR = band.processChannel (1, xR);
            break;
    }
}

void BandEngine::gatherCascade (const bool* bandFilters, const bool* firMask, bool hasRight) noexcept
{
    cascade.clear();
    numSegments = 0;
    std::fill (std::begin (unitInCascade), std::end (unitInCascade), false);
    std::fill (std::begin (unitTurnedNonFinite), std::end (unitTurnedNonFinite), false);
    for (int b = 0; b < numBands; ++b)
    {
        // A retiring band plays beside its band, so its segment comes first: it filters the band's
        // input and hands on what it adds, and the band's segment adds that to its own output.
        const auto& old = retiring[b];
        const bool oldFilters = anyRetiring && old.isRunning() && (! old.isFlat || old.saturationActive)
                                && ! (firMask != nullptr && firMask[b]);
        const int oldSegment = oldFilters && gatherUnit (numBands + b, hasRight) ? numSegments - 1 : -1;
        const bool bandHasSegment = bandFilters[b] && gatherUnit (b, hasRight);
        if (oldSegment >= 0 && bandHasSegment)
        {
            segments[oldSegment].handsOnItsChange = true;
            segments[numSegments - 1].addsRetiringChange = true;
        }
    }
}

bool BandEngine::gatherUnit (int u, bool hasRight) noexcept
{
    static constexpr double identity[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };
    static constexpr double silentState[2] { 0.0, 0.0 };

    auto& band = unit (u);
    // Lane c carries channel path c. Mid and Side bands work on mid and side lanes; on a mono
    // block a Mid band filters the single channel, and Right and Side bands have nothing to do.
    int lanes = 3;
    bool midSide = false;
    switch (band.lastChannel)
    {
        case ChannelMode::left:  lanes = 1; break;
        case ChannelMode::right: lanes = hasRight ? 2 : 0; break;
        case ChannelMode::mid:   lanes = 1; midSide = hasRight; break;
        case ChannelMode::side:  lanes = hasRight ? 2 : 0; midSide = hasRight; break;
        default: break;
    }
    if (lanes == 0)
        return false;
    unitInCascade[u] = true;
    unitLanes[u] = lanes;

    const int begin = cascade.size();
    // A flat band here only adds its saturation layer; its sections would pass the input.
    const int numSections = band.isFlat ? 0 : band.sectionCount;
    for (int s = 0; s < numSections; ++s)
    {
        const auto& l = band.sections[(size_t) (2 * s)];
        const auto& r = band.sections[(size_t) (2 * s + 1)];
        const double leftCoefficients[5] { l.b0, l.b1, l.b2, l.a1, l.a2 };
        const double rightCoefficients[5] { r.b0, r.b1, r.b2, r.a1, r.a2 };
        const double leftState[2] { l.s1, l.s2 };
        const double rightState[2] { r.s1, r.s2 };
        cascade.append ((lanes & 1) != 0 ? leftCoefficients : identity, (lanes & 2) != 0 ? rightCoefficients : identity,
                        (lanes & 1) != 0 ? leftState : silentState, (lanes & 2) != 0 ? rightState : silentState);
    }
    unitRanges[u] = { begin, cascade.size() };

    // A band that must see its own input and output runs as a segment of its own: while it fades
    // against its input (its own fades, a hand-over with the kernel, a retiring band beside it),
    // and while it adds a saturation layer of its input.
    const int b = u % numBands;
    const bool solo = u >= numBands || band.fade.isWeighing() || bandFollowsKernel[b]
                      || (anyRetiring && retiring[b].isRunning()) || band.saturationActive;
    const bool extendsLast = ! solo && numSegments > 0 && segments[numSegments - 1].soloUnit < 0
                             && segments[numSegments - 1].midSide == midSide;
    if (extendsLast)
        segments[numSegments - 1].end = cascade.size();
    else
        segments[numSegments++] = { begin, cascade.size(), solo ? u : -1, midSide };
    return true;
}

void BandEngine::runCascade (float* left, float* right, int numSamples) noexcept
{
    if (numSegments == 0)
    {
        // Nothing filters: the trip through doubles would only apply the output guard, which
        // works the same on the floats (every float is a double exactly).
        for (float* x : { left, right })
            if (x != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    x[i] = (x[i] >= -10.0f && x[i] <= 10.0f) ? x[i] : 0.0f;
        return;
    }

    const bool hasRight = right != nullptr;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int len = std::min (chunkLength, numSamples - start);
        loadChunk (left + start, hasRight ? right + start : nullptr, chunk, len);
        for (int g = 0; g < numSegments; ++g)
            runSegment (segments[g], start, len, hasRight);
        clearBandsTurnedNonFinite();
        storeChunk (chunk, left + start, hasRight ? right + start : nullptr, len);
    }
}

void BandEngine::runSegment (const Segment& seg, int start, int len, bool hasRight) noexcept
{
    if (seg.handsOnItsChange)
        std::copy (chunk, chunk + 2 * len, retiringInput);
    if (seg.midSide)
        toMidSide (chunk, len);
    if (seg.soloUnit < 0)
        cascade.process (chunk, len, seg.begin, seg.end);
    else
        runSoloUnit (seg, start, len, hasRight);
    if (seg.midSide)
        toLeftRight (chunk, len);
    // Side by side: the retiring band's change waits for its band, which filters the same input.
    if (seg.handsOnItsChange)
        for (int i = 0; i < 2 * len; ++i)
        {
            retiringChange[i] = chunk[i] - retiringInput[i];
            chunk[i] = retiringInput[i];
        }
    if (seg.addsRetiringChange)
        for (int i = 0; i < 2 * len; ++i)
            chunk[i] += retiringChange[i];
}

void BandEngine::runSoloUnit (const Segment& seg, int start, int len, bool hasRight) noexcept
{
    const int u = seg.soloUnit;
    auto& band = unit (u);
    std::copy (chunk, chunk + 2 * len, dryChunk);
    cascade.process (chunk, len, seg.begin, seg.end);
    if (band.saturationActive)
        band.addSaturationLayer (dryChunk, chunk, len, unitLanes[u] & (hasRight ? 3 : 1));
    if (band.fade.isWeighing() || bandFollowsKernel[u % numBands])
        weighAgainstDry (band, u % numBands, start, len);
}

void BandEngine::clearBandsTurnedNonFinite() noexcept
{
    // A band whose state overflowed would stay latched at Inf or NaN (and silent after the
    // output guard): it is cleared at once and starts again from silence.
    for (int u = 0; u < numUnits && ! cascade.statesAreFinite (0, cascade.size()); ++u)
    {
        if (! unitInCascade[u])
            continue;
        for (int s = unitRanges[u].begin; s < unitRanges[u].end; ++s)
            if (! cascade.stateIsFinite (s))
            {
                for (int k = unitRanges[u].begin; k < unitRanges[u].end; ++k)
                    cascade.clearState (k);
                unitTurnedNonFinite[u] = true;
                break;
            }
    }
}

void BandEngine::scatterCascadeState() noexcept
{
    for (int u = 0; u < (anyRetiring ? numUnits : numBands); ++u)
    {
        if (! unitInCascade[u])
            continue;
        auto& band = unit (u);
        for (int s = unitRanges[u].begin; s < unitRanges[u].end; ++s)
        {
            double leftState[2], rightState[2];
            cascade.readState (s, leftState, rightState);
            const int section = s - unitRanges[u].begin;
            auto& l = band.sections[(size_t) (2 * section)];
            auto& r = band.sections[(size_t) (2 * section + 1)];
            if ((unitLanes[u] & 1) != 0)
            {
                l.s1 = leftState[0];
                l.s2 = leftState[1];
            }
            if ((unitLanes[u] & 2) != 0)
            {
                r.s1 = rightState[0];
                r.s2 = rightState[1];
            }
        }
        if (unitTurnedNonFinite[u])
        {
            band.reset();
            // A retiring band is only ever on its way out.
            if (u >= numBands)
                band.stop();
            ++nonFiniteBandResets;
        }
    }
}
