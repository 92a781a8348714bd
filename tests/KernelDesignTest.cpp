/*
 * Checks the linear-phase FIR kernels made from band settings, together with the length, mask and
 * brickwall helpers. Settings go into Bands, which refreshes the FIR mask; design() turns both
 * into a mid or side kernel. The kernel is then measured by summing its transform directly and
 * compared in dB with the same bands evaluated as biquad sections. Bands have to be added before
 * design() is called, because the kernel is built from the mask as it stands then.
 */
#include <gtest/gtest.h>

#include "processor/dsp/KernelDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double floorMagnitude = 3.1622776601683795e-5;   // -90 dB

BandSettings band (int type, float freq, float gainDb, float q = 1.0f, int channel = ChannelMode::stereo, int slope = 0)
{
    BandSettings s;
    s.on = true;
    s.type = type;
    s.frequency = freq;
    s.gainDb = gainDb;
    s.q = q;
    s.channel = channel;
    s.slope = slope;
    return s;
}

// Fills the first slot whose band is off, so bands land in slots 0, 1, 2 in the order added. With
// all 24 slots on, an add changes nothing. With no add at all the mask stays all false.
struct Bands
{
    BandSettings settings[24];
    bool mask[24] {};

    void add (const BandSettings& s)
    {
        for (int b = 0; b < 24; ++b)
            if (! settings[b].on)
            {
                settings[b] = s;
                computeFirMask (settings, true, mask);
                return;
            }
    }
};

juce::AudioBuffer<float> design (const Bands& bands, bool side, double rate, int length)
{
    juce::AudioBuffer<float> out;
    designLinearPhaseKernel (bands.settings, bands.mask, side, rate, length, out);
    return out;
}

// Magnitude of a kernel at a frequency, by direct evaluation of its DTFT.
double kernelMagnitudeAt (const juce::AudioBuffer<float>& kernel, double freq, double rate)
{
    // Sums k[i] * e^(-jwi) in double although the taps are float. The kernel's delay affects the
    // phase but not the magnitude: a lone 1 at tap 1024 still gives 1, or 0 dB.
    double re = 0.0, im = 0.0;
    const float* k = kernel.getReadPointer (0);
    for (int i = 0; i < kernel.getNumSamples(); ++i)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * freq / rate * i;
        re += k[i] * std::cos (w);
        im -= k[i] * std::sin (w);
    }
    return std::sqrt (re * re + im * im);
}

// Linear magnitudes multiply where dB values would add. Mask and channel are ignored, so the
// result matches a kernel when the bands that are on all belong in that kernel. No bands gives 1.
double bandsMagnitudeAt (const Bands& bands, double freq, double rate)
{
    double m = 1.0;
    for (const auto& s : bands.settings)
    {
        if (! s.on)
            continue;
        BiquadSection sections[maxBandSections];
        int count = 0;
        designBandSections (s.type, rate, s.frequency, s.q, s.gainDb, s.slope, sections, &count);
        m *= bandMagnitudeAt (sections, count, freq, rate);
    }
    return m;
}

double db (double magnitude) { return 20.0 * std::log10 (magnitude); }
} // namespace

TEST (KernelDesign, KernelLengthFollowsResolutionAndRate)
{
    struct Row { int index; double rate; int expected; };
    // At 48 kHz, index 0 to 3 gives 1024 doubled per step. Higher rates scale that by a power of
    // two: 72 kHz, 1.5 times as fast, doubles 2048 to 4096, and 144 kHz, 3 times as fast, gives 4
    // x 2048 = 8192. A zero, negative or NaN rate counts as 48 kHz, and an index outside 0 to 3 is
    // clamped.
    const Row rows[] = {
        { 0, 48000, 1024 },  { 1, 48000, 2048 },  { 2, 48000, 4096 },  { 3, 48000, 8192 },
        { 0, 44100, 1024 },  { 3, 44100, 8192 },  { 0, 96000, 2048 },  { 3, 96000, 16384 },
        { 1, 192000, 8192 }, { 3, 192000, 32768 }, { 1, 144000, 8192 }, { 1, 72000, 4096 },
        { 1, 0.0, 2048 },    { 1, -5.0, 2048 },   { 1, std::nan (""), 2048 },
        { -1, 48000, 1024 }, { 7, 48000, 8192 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (linearPhaseKernelLength (r.index, r.rate), r.expected) << "index " << r.index << " at " << r.rate;

    const std::pair<double, int> maxRows[] = { { 44100, 8192 }, { 48000, 8192 }, { 88200, 16384 },
                                               { 96000, 16384 }, { 176400, 32768 }, { 192000, 32768 } };
    for (const auto& [rate, expected] : maxRows)
        EXPECT_EQ (maxKernelLength (rate), expected) << rate;
}

TEST (KernelDesign, BrickwallMagnitudeAndTransitionWidth)
{
    // The transition is centred on the cutoff, from 9900 to 10100 Hz, so the rows 101 Hz away sit
    // 1 Hz outside it. At the cutoff the linear gain is halfway between 1 and the floor.
    const double width = 200.0;
    struct Row { const char* name; double freq; bool highCut; double expected; };
    const Row rows[] = {
        { "high cut pass band", 10000.0 - 101.0, true, 1.0 },
        { "high cut stop band", 10000.0 + 101.0, true, floorMagnitude },
        { "high cut at cutoff", 10000.0, true, (1.0 + floorMagnitude) / 2.0 },
        { "low cut pass band", 10000.0 + 101.0, false, 1.0 },
        { "low cut stop band", 10000.0 - 101.0, false, floorMagnitude },
        { "low cut at cutoff", 10000.0, false, (1.0 + floorMagnitude) / 2.0 },
    };
    for (const auto& r : rows)
        EXPECT_NEAR (brickwallMagnitude (r.freq, 10000.0, r.highCut, width), r.expected, 1e-12) << r.name;

    // 8 grid bins at Q 0.1, 2 at Q 18; the grid is fs / (8 L) below 8192 samples, fs / (2 L) from there.
    EXPECT_NEAR (brickwallTransitionWidth (48000.0, 2048, 0.1f), 8.0 * 48000.0 / 16384.0, 1e-6);
    // 8 x 2048 and 2 x 8192 are both 16384, so the two lengths share a bin of 2.93 Hz and a
    // transition of 23.4 Hz; Q 18 narrows it to 5.9 Hz.
    EXPECT_NEAR (brickwallTransitionWidth (48000.0, 8192, 0.1f), 8.0 * 48000.0 / 16384.0, 1e-6);
    EXPECT_NEAR (brickwallTransitionWidth (48000.0, 2048, 18.0f), 2.0 * 48000.0 / 16384.0, 1e-6);
}

TEST (KernelDesign, FirMaskTakesOnlyStaticBandsRoutedStereoMidOrSide)
{
    struct Row { const char* name; void (*change) (BandSettings&); bool linear; bool expected; };
    // Rows start from the same accepted bell and change at most one thing. Ordered comparisons
    // with NaN are false, so the mask has to accept on a drive within the limit; rejecting on a
    // drive above it would let NaN in.
    const Row rows[] = {
        { "plain bell", [] (BandSettings&) {}, true, true },
        { "linear phase off", [] (BandSettings&) {}, false, false },
        { "band off", [] (BandSettings& s) { s.on = false; }, true, false },
        { "bypassed", [] (BandSettings& s) { s.bypass = true; }, true, false },
        { "mid", [] (BandSettings& s) { s.channel = ChannelMode::mid; }, true, true },
        { "side", [] (BandSettings& s) { s.channel = ChannelMode::side; }, true, true },
        { "left", [] (BandSettings& s) { s.channel = ChannelMode::left; }, true, false },
        { "right", [] (BandSettings& s) { s.channel = ChannelMode::right; }, true, false },
        { "dynamics on", [] (BandSettings& s) { s.dynamicsOn = true; }, true, false },
        { "drive 0.001", [] (BandSettings& s) { s.saturationDrive = 0.001f; }, true, true },
        { "drive 0.002", [] (BandSettings& s) { s.saturationDrive = 0.002f; }, true, false },
        { "drive NaN", [] (BandSettings& s) { s.saturationDrive = std::nanf (""); }, true, false },
    };
    for (const auto& r : rows)
    {
        BandSettings settings[24];
        settings[5] = band (FilterType::bell, 1000.0f, 6.0f);
        r.change (settings[5]);
        // Left uninitialised: computeFirMask has to write the false entries as well as the true
        // ones, or mask[4] would be read without a value.
        bool mask[24];
        computeFirMask (settings, r.linear, mask);
        EXPECT_EQ (mask[5], r.expected) << r.name;
        EXPECT_FALSE (mask[4]) << r.name << ": a band that is off";
    }
}

TEST (KernelDesign, NoBandGivesAPureDelayOfHalfTheLength)
{
    Bands none;
    // With no bands the wanted magnitude is 1 at all frequencies, whose inverse transform is a
    // single tap. It sits at length / 2, for example tap 512 of 1024, which is the kernel's delay
    // in samples.
    for (int length : { 1024, 2048, 8192 })
    {
        const auto k = design (none, false, 48000.0, length);
        ASSERT_EQ (k.getNumSamples(), length);
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (k.getSample (0, i), i == length / 2 ? 1.0f : 0.0f, 1e-6f) << "length " << length << " tap " << i;
    }
}

TEST (KernelDesign, KernelIsSymmetricAndMatchesTheBandsMagnitude)
{
    Bands bands;
    bands.add (band (FilterType::bell, 1000.0f, 6.0f, 1.0f));
    bands.add (band (FilterType::lowShelf, 200.0f, -4.0f, 0.7f));
    bands.add (band (FilterType::highCut, 9000.0f, 0.0f, 0.707f, ChannelMode::stereo, FilterSlope::slope24));
    bands.add (band (FilterType::notch, 3000.0f, 0.0f, 4.0f));
    const double rate = 48000.0;
    const int length = linearPhaseKernelLength (2, rate);
    const auto k = design (bands, false, rate, length);

    // The centre tap is 4096 / 2 = 2048, so the pairs run from 2049 and 2047 to 4095 and 1; tap 0
    // has no partner. This symmetry gives all frequencies the same delay.
    for (int i = 1; i < length / 2; ++i)
        ASSERT_NEAR (k.getSample (0, length / 2 + i), k.getSample (0, length / 2 - i), 2e-6f) << "tap offset " << i;

    for (double f : { 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 8000.0, 9000.0, 12000.0 })
        EXPECT_NEAR (db (kernelMagnitudeAt (k, f, rate)), db (bandsMagnitudeAt (bands, f, rate)), 0.15) << f << " Hz";
    // The notch's bottom is held up by the window's resolution, but it is deep.
    EXPECT_LT (db (kernelMagnitudeAt (k, 3000.0, rate)), -30.0);
}

TEST (KernelDesign, MidKernelCarriesStereoAndMidBandsSideKernelStereoAndSide)
{
    struct Row { const char* name; int channel; bool inMid; bool inSide; };
    const Row rows[] = {
        { "stereo", ChannelMode::stereo, true, true },
        { "mid", ChannelMode::mid, true, false },
        { "side", ChannelMode::side, false, true },
    };
    // Mid and side differ here by the side flag alone. A bell shows its full gain at its centre
    // frequency, so 12 dB means the band is in the kernel and 0 dB means it is not.
    for (const auto& r : rows)
    {
        Bands bands;
        bands.add (band (FilterType::bell, 2000.0f, 12.0f, 1.0f, r.channel));
        const auto mid = design (bands, false, 48000.0, 2048);
        const auto side = design (bands, true, 48000.0, 2048);
        EXPECT_NEAR (db (kernelMagnitudeAt (mid, 2000.0, 48000.0)), r.inMid ? 12.0 : 0.0, 0.1) << r.name;
        EXPECT_NEAR (db (kernelMagnitudeAt (side, 2000.0, 48000.0)), r.inSide ? 12.0 : 0.0, 0.1) << r.name;
    }
}

TEST (KernelDesign, CutsAtOrAboveNyquist)
{
    const double rate = 48000.0;
    {
        Bands bands;
        bands.add (band (FilterType::highCut, 30000.0f, 0.0f, 0.707f));
        const auto k = design (bands, false, rate, 2048);
        EXPECT_NEAR (k.getSample (0, 1024), 1.0f, 1e-6f) << "a high cut above Nyquist passes everything";
    }
    // A low cut at or above Nyquist removes (nearly) everything: designed just below Nyquist, not dropped.
    for (float freq : { 23990.0f, 24000.0f, 30000.0f })
    {
        Bands bands;
        bands.add (band (FilterType::lowCut, freq, 0.0f, 0.707f, ChannelMode::stereo, FilterSlope::slope48));
        const auto k = design (bands, false, rate, 2048);
        EXPECT_LT (db (kernelMagnitudeAt (k, 1000.0, rate)), -60.0) << freq;
        EXPECT_LT (db (kernelMagnitudeAt (k, 12000.0, rate)), -20.0) << freq;
    }
}

TEST (KernelDesign, BrickwallStopsAtTheMinus90dBFloor)
{
    const double rate = 48000.0;
    Bands bands;
    // For a brickwall, Q sets the transition width: 18 at this length and rate gives about 5.9 Hz.
    // 4900 and 5100 Hz are therefore well clear of it, while 5000 Hz reads the halfway gain of -6
    // dB.
    bands.add (band (FilterType::highCut, 5000.0f, 0.0f, 18.0f, ChannelMode::stereo, FilterSlope::brickwall));
    const int length = 8192;
    const auto k = design (bands, false, rate, length);
    EXPECT_NEAR (db (kernelMagnitudeAt (k, 1000.0, rate)), 0.0, 0.05);
    EXPECT_NEAR (db (kernelMagnitudeAt (k, 4900.0, rate)), 0.0, 0.1);
    EXPECT_NEAR (db (kernelMagnitudeAt (k, 5000.0, rate)), -6.0, 0.3);
    for (double f : { 5100.0, 8000.0, 15000.0 })
    {
        const double stop = db (kernelMagnitudeAt (k, f, rate));
        EXPECT_LT (stop, -75.0) << f;
        EXPECT_GT (stop, -110.0) << f << ": the floor holds the stop band near -90 dB";
    }
}
