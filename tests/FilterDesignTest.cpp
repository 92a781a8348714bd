#include <gtest/gtest.h>

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

struct Design
{
    BiquadSection sections[maxBandSections];
    int count = 0;

    Design (int type, double rate, float freq, float q, float gainDb, int slope = 0)
    {
        designBandSections (type, rate, freq, q, gainDb, slope, sections, &count);
    }

    double db (double freq, double rate) const
    {
        return 20.0 * std::log10 (bandMagnitudeAt (sections, count, freq, rate));
    }
};

double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

// Magnitude of an order-2n Butterworth cut at f with the bilinear transform's warped frequency.
double butterworthDb (bool highPass, int n, double f, double fc, double rate)
{
    const double ratio = std::tan (pi * f / rate) / std::tan (pi * fc / rate);
    const double x = highPass ? 1.0 / ratio : ratio;
    return -10.0 * std::log10 (1.0 + std::pow (x, 4.0 * n));
}

// The analog peaking prototype's magnitude at Nyquist (the matched bell keeps it there).
double analogBellDbAtNyquist (double rate, double f0, double q, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * f0 / rate, w = pi;
    const double d = w0 * w0 - w * w;
    const double T = (d * d + std::pow (w0 * w * A / q, 2.0)) / (d * d + std::pow (w0 * w / (q * A), 2.0));
    return 10.0 * std::log10 (T);
}

// Bilinear band pass of 0 dB peak: the analog (s / Q) / (s^2 + s / Q + 1) at the warped frequency.
double bandPassDb (double f, double f0, double q, double rate)
{
    const double W = std::tan (pi * f / rate) / std::tan (pi * f0 / rate);
    return -10.0 * std::log10 (1.0 + q * q * std::pow (W - 1.0 / W, 2.0));
}

struct ResponseRow
{
    std::string name;
    int type;
    double rate;
    float freq, q, gainDb;
    int slope;
    double at;          // Hz
    double expectedDb;
    double toleranceDb;
};

std::vector<ResponseRow> responseRows()
{
    using namespace FilterType;
    std::vector<ResponseRow> rows = {
        { "bell +12 centre", bell, 48000, 1000, 1, 12, 0, 1000, 12.0, 1e-6 },
        { "bell +12 DC", bell, 48000, 1000, 1, 12, 0, 0, 0.0, 1e-6 },
        { "bell +12 Nyquist", bell, 48000, 1000, 1, 12, 0, 24000, analogBellDbAtNyquist (48000, 1000, 1, 12), 1e-6 },
        { "bell -9 centre Q4", bell, 96000, 5000, 4, -9, 0, 5000, -9.0, 1e-6 },
        { "bell +12 centre at 18 kHz", bell, 44100, 18000, 2, 12, 0, 18000, 12.0, 1e-6 },
        { "bell 0 dB is flat", bell, 48000, 1000, 3, 0, 0, 777, 0.0, 1e-12 },
        { "bell +90 designed as +72", bell, 48000, 1000, 1, 90, 0, 1000, 72.0, 1e-6 },
        { "low shelf +6 DC", lowShelf, 48000, 1000, 0.707f, 6, 0, 0, 6.0, 1e-6 },
        { "low shelf +6 corner", lowShelf, 48000, 1000, 0.707f, 6, 0, 1000, 3.0, 1e-6 },
        { "low shelf +6 top", lowShelf, 48000, 1000, 0.707f, 6, 0, 23999, 0.0, 0.01 },
        { "high shelf +6 DC", highShelf, 48000, 1000, 0.707f, 6, 0, 0, 0.0, 1e-6 },
        { "high shelf +6 corner", highShelf, 48000, 1000, 0.707f, 6, 0, 1000, 3.0, 1e-6 },
        { "high shelf +6 top", highShelf, 48000, 1000, 0.707f, 6, 0, 23999, 6.0, 0.01 },
        { "high shelf -10 top", highShelf, 48000, 2000, 0.707f, -10, 0, 24000, -10.0, 0.001 },
        { "tilt +12 DC", tilt, 48000, 1000, 1, 12, 0, 0, 6.0, 1e-6 },
        { "tilt +12 pivot", tilt, 48000, 1000, 1, 12, 0, 1000, 0.0, 1e-6 },
        { "tilt +12 Nyquist", tilt, 48000, 1000, 1, 12, 0, 24000, -6.0, 0.001 },
        { "notch centre", notch, 48000, 1000, 2, 0, 0, 1000, -200.0, 120.0 },   // far below -80 dB
        { "notch far below", notch, 48000, 1000, 2, 0, 0, 50, 0.0, 0.01 },
        { "band pass centre", bandPass, 48000, 1000, 2, 0, 0, 1000, 0.0, 1e-9 },
        { "band pass octave below", bandPass, 48000, 1000, 2, 0, 0, 500, bandPassDb (500, 1000, 2, 48000), 1e-9 },
        { "high cut 24 corner", highCut, 48000, 1000, 0.7071f, 0, FilterSlope::slope24, 1000, -3.0103, 0.005 },
        { "high cut 24 octave above", highCut, 48000, 1000, 0.7071f, 0, FilterSlope::slope24, 2000,
          butterworthDb (false, 2, 2000, 1000, 48000), 1e-6 },
        { "low cut 12 corner", lowCut, 48000, 100, 0.7071f, 0, FilterSlope::slope12, 100, -3.0103, 0.005 },
        { "low cut 12 octave below", lowCut, 48000, 100, 0.7071f, 0, FilterSlope::slope12, 50, -12.30, 0.01 },
        // q = 2.83 raises the corner section's Q fourfold: the corner reads Q0 * 4 Q1.
        { "high cut 24 resonant corner", highCut, 48000, 1000, 2.83f, 0, FilterSlope::slope24, 1000,
          toDb (0.5411961 * 4.0 * 1.3065630), 0.001 },
        // Low bands at high processing rates stay exact in double precision.
        { "bell +12 at 20 Hz, 192k, DC", bell, 192000, 20, 1, 12, 0, 0, 0.0, 1e-6 },
        { "bell +12 at 20 Hz, 192k, centre", bell, 192000, 20, 1, 12, 0, 20, 12.0, 1e-6 },
        { "high cut 20 Hz at 768k, DC", highCut, 768000, 20, 0.7071f, 0, FilterSlope::slope12, 0, 0.0, 1e-6 },
        { "high cut 20 Hz at 768k, corner", highCut, 768000, 20, 0.7071f, 0, FilterSlope::slope96, 20, -3.0103, 0.005 },
    };

    // Every slope of both cuts against the warped Butterworth response, in band and stopband.
    for (int slope = -1; slope <= 7; ++slope)
        for (bool high : { true, false })
        {
            const int n = sectionsPerSlope[std::max (0, std::min (6, slope))];
            const double fc = 1000.0;
            for (double f : { 250.0, 707.0, 1414.0, 4000.0 })
            {
                const double expected = butterworthDb (high, n, f, fc, 48000);
                if (expected < -250.0)
                    continue;
                rows.push_back ({ std::string (high ? "low cut" : "high cut") + " slope " + std::to_string (slope)
                                      + " at " + std::to_string ((int) f),
                                  high ? lowCut : highCut, 48000, (float) fc, 0.7071f, 0, slope, f, expected,
                                  1e-3 + 1e-6 * std::abs (expected) });
            }
        }
    return rows;
}
} // namespace

TEST (FilterDesign, MagnitudesMatchTheirTargets)
{
    for (const auto& row : responseRows())
    {
        const Design d (row.type, row.rate, row.freq, row.q, row.gainDb, row.slope);
        EXPECT_NEAR (d.db (row.at, row.rate), row.expectedDb, row.toleranceDb) << row.name;
    }
}

TEST (FilterDesign, CutSlopesInDbPerOctave)
{
    // Far from the corner and far from Nyquist the stopband falls 12 dB/oct per section.
    for (int slope = 0; slope <= 6; ++slope)
    {
        const int n = sectionsPerSlope[slope];
        const Design high (FilterType::highCut, 768000, 100, 0.7071f, 0, slope);
        const Design low (FilterType::lowCut, 768000, 10000, 0.7071f, 0, slope);
        EXPECT_NEAR (high.db (1600, 768000) - high.db (3200, 768000), 12.0 * n, 0.05 * n) << "high cut slope " << slope;
        EXPECT_NEAR (low.db (625, 768000) - low.db (312.5, 768000), 12.0 * n, 0.05 * n) << "low cut slope " << slope;
    }
}

TEST (FilterDesign, SectionCountsAndTypeFallback)
{
    struct Row { int type, slope, expectedCount; };
    const Row rows[] = {
        { FilterType::lowCut, -3, 1 }, { FilterType::lowCut, 0, 1 }, { FilterType::lowCut, 1, 2 },
        { FilterType::lowCut, 2, 3 }, { FilterType::highCut, 3, 4 }, { FilterType::highCut, 4, 6 },
        { FilterType::highCut, 5, 8 }, { FilterType::highCut, 6, 8 }, { FilterType::highCut, 9, 8 },
        { FilterType::tilt, 5, 2 }, { FilterType::bell, 5, 1 }, { FilterType::notch, 6, 1 },
        { 42, 3, 1 }, { -1, 3, 1 },
    };
    for (const auto& r : rows)
    {
        const Design d (r.type, 48000, 1000, 1, 6, r.slope);
        EXPECT_EQ (d.count, r.expectedCount) << "type " << r.type << " slope " << r.slope;
    }

    // An unknown type is a bell.
    const Design unknown (42, 48000, 1000, 1, 6);
    const Design bell (FilterType::bell, 48000, 1000, 1, 6);
    for (double f : { 100.0, 1000.0, 10000.0 })
        EXPECT_DOUBLE_EQ (unknown.db (f, 48000), bell.db (f, 48000));
}

TEST (FilterDesign, FlatMatchedDesignsAreExactlyUnity)
{
    for (int type : { (int) FilterType::bell, (int) FilterType::lowShelf, (int) FilterType::highShelf, (int) FilterType::tilt })
    {
        const Design d (type, 48000, 1000, 2, 0.0f);
        for (int i = 0; i < d.count; ++i)
        {
            const auto& s = d.sections[i];
            EXPECT_EQ (s.b0, s.a0) << "type " << type;
            EXPECT_EQ (s.b1, s.a1) << "type " << type;
            EXPECT_EQ (s.b2, s.a2) << "type " << type;
            EXPECT_EQ (s.magnitudeAt (3333, 48000), 1.0) << "type " << type;
        }
    }
}

TEST (FilterDesign, MagnitudeIsOneWhereTheDenominatorVanishes)
{
    const BiquadSection integrator { 1.0, 0.0, 0.0, 1.0, -2.0, 1.0 };   // double pole on z = 1
    EXPECT_EQ (integrator.magnitudeAt (0.0, 48000), 1.0);
    const BiquadSection nan { 1.0, 0.0, 0.0, std::nan (""), 0.0, 0.0 };
    EXPECT_EQ (nan.magnitudeAt (1000.0, 48000), 1.0);
}

TEST (FilterDesign, MatchedDesignsCapTheirFrequencies)
{
    // A bell just below Nyquist is designed at 0.995 pi and still peaks at its gain there.
    const Design high (FilterType::bell, 48000, 23900, 1, 12);
    const Design capped (FilterType::bell, 48000, (float) (0.995 * 24000), 1, 12);
    EXPECT_NEAR (high.db (10000, 48000), capped.db (10000, 48000), 1e-9);
    // A steep low shelf near Nyquist has its poles capped at 0.98 pi: still stable, finite.
    const Design shelf (FilterType::lowShelf, 48000, 23000, 0.707f, 24);
    EXPECT_LT (std::abs (shelf.sections[0].a2), 1.0);
    EXPECT_TRUE (std::isfinite (shelf.db (1000, 48000)));
}

TEST (FilterDesign, EveryDesignIsStableAcrossRatesAndFrequencies)
{
    // The band engine clamps the frequency to 20 Hz .. min(40 kHz, 0.45 rate) and Q to 0.1 .. 18.
    int failures = 0;
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 768000.0 })
    {
        const double fMax = std::min (40000.0, 0.45 * rate);
        for (int type = 0; type <= 7; ++type)
            for (int slope : { 0, 3, 6 })
                for (float q : { 0.1f, 0.7071f, 18.0f })
                    for (float gain : { -30.0f, -6.0f, 0.0f, 6.0f, 30.0f })
                        for (double f = 20.0; f <= fMax * 1.0001; f *= 1.25)
                        {
                            const Design d (type, rate, (float) std::min (f, fMax), q, gain, slope);
                            for (int i = 0; i < d.count; ++i)
                            {
                                const auto& s = d.sections[i];
                                // Both poles inside the unit circle: the stability triangle.
                                const bool stable = std::abs (s.a2) < 1.0 && std::abs (s.a1) < 1.0 + s.a2;
                                const bool finite = std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2)
                                                    && std::isfinite (s.a1) && std::isfinite (s.a2);
                                if ((! stable || ! finite) && failures++ < 10)
                                    ADD_FAILURE() << "type " << type << " slope " << slope << " q " << q << " gain " << gain
                                                  << " f " << f << " rate " << rate << " section " << i
                                                  << " a1 " << s.a1 << " a2 " << s.a2;
                            }
                        }
    }
    EXPECT_EQ (failures, 0);
}
