#include <gtest/gtest.h>

#include "processor/dsp/BandRules.h"
#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    // A steep low shelf near Nyquist, where the fit's poles would pass 0.98 pi: still stable, finite.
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

namespace
{
// The analog shelves behind a shelf band as the band engine designs it (the corner clamped to
// 0.45 fs), one per section: a Low or High Shelf is one shelf, a tilt its low shelf of +gain/2
// and high shelf of -gain/2 at Q 0.707.
struct AnalogShelves
{
    struct Shelf
    {
        double q, A;
        bool high;
    };

    double rate, w0;
    Shelf shelves[2];
    int count = 1;

    AnalogShelves (int type, double sampleRate, float freq, float q, float gainDb)
        : rate (sampleRate), w0 (2.0 * pi * BandRules::designFrequency (freq, sampleRate) / sampleRate)
    {
        const double g = gainDb;
        if (type == FilterType::tilt)
        {
            shelves[0] = { 0.707, std::pow (10.0, g / 2.0 / 40.0), false };
            shelves[1] = { 0.707, std::pow (10.0, -g / 2.0 / 40.0), true };
            count = 2;
        }
        else
        {
            shelves[0] = { (double) q, std::pow (10.0, g / 40.0), type == FilterType::highShelf };
        }
    }

    double sectionDb (int i, double f) const
    {
        const auto& s = shelves[i];
        return 10.0 * std::log10 (FilterDesignDetail::analogShelfPower (2.0 * pi * std::min (f, 0.5 * rate) / rate, w0, s.q, s.A, s.high));
    }

    double db (double f) const
    {
        return count == 1 ? sectionDb (0, f) : sectionDb (0, f) + sectionDb (1, f);
    }

    // Without a resonance (Q <= 1/sqrt 2) the analog shelf moves one way only.
    bool monotonic (int i) const { return shelves[i].q <= 0.70711; }
};

// A shelf or tilt band as the band engine designs it (frequency clamped to 0.45 fs), read in dB.
struct ShelfBand
{
    int type;
    float freq, q, gainDb;

    Design at (double rate) const
    {
        return Design (type, rate, BandRules::designFrequency (freq, rate), q, gainDb);
    }

    // The analog prototype's level at f: the tilt is its two Q 0.707 shelves.
    double analogDb (double f, double rate) const
    {
        return AnalogShelves (type, rate, freq, q, gainDb).db (f);
    }

    // +1 where the band should lift the level at f, -1 where it should lower it: a tilt lifts
    // the lows and lowers the highs for a positive gain.
    double direction (double f, double rate) const
    {
        const double sign = gainDb > 0.0 ? 1.0 : -1.0;
        if (type == FilterType::tilt && f > BandRules::designFrequency (freq, rate))
            return -sign;
        return sign;
    }

    // The level the corner reads: half the gain, the tilt's pivot 0 dB.
    double cornerDb() const { return type == FilterType::tilt ? 0.0 : gainDb / 2.0; }

    // A shelf of low Q moves one way only from DC to Nyquist.
    bool rises() const
    {
        if (type == FilterType::tilt)
            return gainDb < 0.0;
        return (type == FilterType::highShelf) == (gainDb > 0.0);
    }

    std::string name (double rate) const
    {
        const char* names[] = { "", "low shelf", "", "", "", "high shelf", "", "tilt" };
        char text[96];
        std::snprintf (text, sizeof (text), "%s %+g dB Q %g at %g Hz, %g Hz", names[type], gainDb, q, freq, rate);
        return text;
    }
};

// Log-spaced from 10 Hz to just below Nyquist.
std::vector<double> sweepFrequencies (double rate, int steps = 500)
{
    std::vector<double> f;
    for (int i = 0; i <= steps; ++i)
        f.push_back (10.0 * std::pow (0.4999 * rate / 10.0, i / (double) steps));
    return f;
}

const float shelfCorners[] = { 1000, 2000, 5000, 8000, 10000, 12000, 14000, 15000, 16000, 17000, 18000, 19000, 20000 };
const int shelfTypes[] = { FilterType::lowShelf, FilterType::highShelf, FilterType::tilt };
} // namespace

TEST (FilterDesign, ShelvesNeverTurnAgainstTheirGainAndReadHalfItAtTheCorner)
{
    // Every Q, gains up to 30 dB, corners up to 20 kHz at the two host rates: a boost never cuts
    // and a cut never boosts by more than 0.25 dB beyond what its analog prototype itself does
    // (nothing at Q 0.71 and below; a resonant shelf overshoots), and the corner reads half the gain.
    int failures = 0;
    for (double rate : { 44100.0, 48000.0 })
        for (int type : shelfTypes)
            for (float gain : { -30.0f, -18.0f, -12.0f, -6.0f, -3.0f, 3.0f, 6.0f, 12.0f, 18.0f, 30.0f })
                for (float q : { 0.1f, 0.3f, 0.71f, 2.0f, 6.0f, 18.0f })
                    for (float corner : shelfCorners)
                    {
                        if (type == FilterType::tilt && q != 0.71f)
                            continue;   // the tilt ignores Q
                        const ShelfBand band { type, corner, q, gain };
                        const Design d = band.at (rate);
                        double against = 0.0, analogAgainst = 0.0;
                        for (double f : sweepFrequencies (rate))
                            against = std::max (against, -band.direction (f, rate) * d.db (f, rate));
                        // Ten times as fine: the overshoot of a Q 18 shelf is a few percent wide.
                        for (double f : sweepFrequencies (rate, 5000))
                            analogAgainst = std::max (analogAgainst, -band.direction (f, rate) * band.analogDb (f, rate));
                        const double cornerError = d.db (BandRules::designFrequency (corner, rate), rate) - band.cornerDb();
                        if ((against > analogAgainst + 0.25 || std::abs (cornerError) > 0.01) && failures++ < 10)
                            ADD_FAILURE() << band.name (rate) << ": against the gain by " << against << " dB (analog "
                                          << analogAgainst << "), corner off by " << cornerError << " dB";
                    }
    EXPECT_EQ (failures, 0);
}

TEST (FilterDesign, ShelvesBelowHalfTheCornerReadAsAtTwiceTheRate)
{
    // Below half the corner a band reads within 1 dB of the same band designed at twice the rate,
    // and a shelf of Q 0.71 or less moves one way only (no step back of more than 0.15 dB). Q up to
    // 1 and gains up to 18 dB, and 30 dB at Q 0.71: beyond, the fit at twice the rate itself strays
    // from the analog shape (a resonant or very wide steep shelf, corner or not near Nyquist).
    struct Shape { float q, maxGain; };
    int failures = 0;
    for (double rate : { 44100.0, 48000.0 })
        for (int type : shelfTypes)
            for (const Shape shape : { Shape { 0.1f, 18.0f }, Shape { 0.3f, 18.0f }, Shape { 0.71f, 30.0f }, Shape { 1.0f, 18.0f } })
                for (float gain : { -30.0f, -18.0f, -12.0f, -6.0f, -3.0f, 3.0f, 6.0f, 12.0f, 18.0f, 30.0f })
                    for (float corner : shelfCorners)
                    {
                        if (std::abs (gain) > shape.maxGain || (type == FilterType::tilt && shape.q != 0.71f))
                            continue;
                        const ShelfBand band { type, corner, shape.q, gain };
                        const Design d = band.at (rate), twice = band.at (2.0 * rate);
                        const double halfCorner = 0.5 * BandRules::designFrequency (corner, rate);
                        double apart = 0.0, stepBack = 0.0, furthest = band.rises() ? -1e9 : 1e9;
                        for (double f : sweepFrequencies (rate))
                        {
                            const double level = d.db (f, rate);
                            if (f <= halfCorner)
                                apart = std::max (apart, std::abs (level - twice.db (f, 2.0 * rate)));
                            furthest = band.rises() ? std::max (furthest, level) : std::min (furthest, level);
                            stepBack = std::max (stepBack, std::abs (level - furthest));
                        }
                        const bool monotonicExpected = shape.q <= 0.71f;
                        if ((apart > 1.0 || (monotonicExpected && stepBack > 0.15)) && failures++ < 10)
                            ADD_FAILURE() << band.name (rate) << ": " << apart << " dB from twice the rate below half the corner, "
                                          << "steps back by " << stepBack << " dB";
                    }
    EXPECT_EQ (failures, 0);
}

TEST (FilterDesign, BoostingHighShelfNearNyquistReadsTheAnalogShape)
{
    // +12 dB at 15 kHz, Q 0.71, at the host rate: the fit alone read -2.91 dB at 5 kHz and -2.33 dB
    // at 10 kHz (44.1 kHz), -1.50 dB at 5 kHz (48 kHz); at twice the rate the band reads +0.10 and
    // +2.17 dB.
    struct Row { double rate, at, atLeastDb, twiceRateDb; };
    const Row rows[] = { { 44100, 1000, -0.25, 0.0 }, { 44100, 5000, -0.25, 0.10 }, { 44100, 10000, -0.25, 2.17 },
                         { 48000, 1000, -0.25, 0.0 }, { 48000, 5000, -0.25, 0.13 }, { 48000, 10000, -0.25, 2.21 } };
    const ShelfBand band { FilterType::highShelf, 15000, 0.71f, 12 };
    for (const auto& row : rows)
    {
        const double level = band.at (row.rate).db (row.at, row.rate);
        EXPECT_GE (level, row.atLeastDb) << band.name (row.rate) << " at " << row.at;
        EXPECT_NEAR (level, row.twiceRateDb, 0.3) << band.name (row.rate) << " at " << row.at;
        EXPECT_NEAR (band.at (2.0 * row.rate).db (row.at, 2.0 * row.rate), row.twiceRateDb, 0.01) << "twice the rate at " << row.at;
    }
}

TEST (FilterDesign, ShelvesTheFitHoldsKeepTheirCoefficients)
{
    // Where the matched fit holds the analog shape, its coefficients stay as they were, so stored
    // sessions sound the same: corners well below Nyquist, oversampled rates, and shelves near
    // Nyquist whose fit still reads the analog shape (the last two rows).
    struct Row
    {
        std::string name;
        int type;
        double rate;
        float freq, q, gainDb;
        BiquadSection expected[2];
    };
    const Row rows[] = {
        { "low shelf +6 at 1 kHz, 48 kHz", FilterType::lowShelf, 48000, 1000, 0.707f, 6,
          { { 1.0326522031058778, -1.8389443597180011, 0.82868192788671469, 1.0, -1.8445236622112493, 0.85574512973790917 } } },
        { "high shelf -10 at 2 kHz, 48 kHz", FilterType::highShelf, 48000, 2000, 0.707f, -10,
          { { 0.35229079611328878, -0.53374411497369312, 0.21499926442169398, 1.0, -1.7239910208688141, 0.7575369664301036 } } },
        { "tilt +12 at 1 kHz, 48 kHz", FilterType::tilt, 48000, 1000, 1, 12,
          { { 1.0326522038250736, -1.8389443566220762, 0.82868192403034957, 1.0, -1.8445236589951133, 0.85574512650110202 },
            { 0.51755210133419483, -0.92165543488990231, 0.41532480106169622, 1.0, -1.8445236589951133, 0.85574512650110202 } } },
        { "high shelf +12 at 10 kHz, 96 kHz", FilterType::highShelf, 96000, 10000, 0.71f, 12,
          { { 2.8820144357449222, -3.9413201482992055, 1.504997569922971, 1.0, -0.82626335902938486, 0.27195521639807235 } } },
        { "high shelf +12 at 15 kHz, 192 kHz", FilterType::highShelf, 192000, 15000, 0.71f, 12,
          { { 3.1218837095473586, -4.7416569023158788, 1.9147613042533487, 1.0, -1.0816055838626459, 0.37659369534747428 } } },
        { "low shelf -18 at 20 kHz, 192 kHz", FilterType::lowShelf, 192000, 20000, 0.71f, -18,
          { { 0.60917720864839164, -0.89319806382607658, 0.35414230700845895, 1.0, -0.65576987497343386, 0.2127643654638593 } } },
        { "high shelf -3 at 14 kHz, 48 kHz", FilterType::highShelf, 48000, 14000, 0.71f, -3,
          { { 0.87410181403234177, -0.04987606201451722, 0.043911798999876461, 1.0, -0.22556779856237313, 0.093705349580074176 } } },
        { "high shelf +3 at 13 kHz, 48 kHz", FilterType::highShelf, 48000, 13000, 0.71f, 3,
          { { 1.158461085358264, -0.36245461192133949, 0.1414040255421094, 1.0, -0.13591072466825338, 0.073321223647287229 } } },
    };
    for (const auto& row : rows)
    {
        const Design d (row.type, row.rate, row.freq, row.q, row.gainDb);
        ASSERT_EQ (d.count, row.type == FilterType::tilt ? 2 : 1) << row.name;
        for (int i = 0; i < d.count; ++i)
        {
            const auto& s = d.sections[i];
            const auto& e = row.expected[i];
            EXPECT_DOUBLE_EQ (s.b0, e.b0) << row.name << " section " << i;
            EXPECT_DOUBLE_EQ (s.b1, e.b1) << row.name << " section " << i;
            EXPECT_DOUBLE_EQ (s.b2, e.b2) << row.name << " section " << i;
            EXPECT_EQ (s.a0, 1.0) << row.name << " section " << i;
            EXPECT_DOUBLE_EQ (s.a1, e.a1) << row.name << " section " << i;
            EXPECT_DOUBLE_EQ (s.a2, e.a2) << row.name << " section " << i;
        }
    }
}

namespace
{
// One sweep of the designer in fine steps: the corner in 1/1000 octave from 20 Hz to 20 kHz, the
// gain in 0.05 dB from -30 to +30 dB or the Q in 1 % from 0.1 to 18, the other two held.
struct SweepLine
{
    enum class Swept { corner, gain, q };

    int type;
    double rate;
    Swept swept;
    float freq, q, gainDb;

    // The band at step i, or false past the end of the sweep.
    bool at (int i, ShelfBand& band) const
    {
        band = { type, freq, q, gainDb };
        switch (swept)
        {
            case Swept::corner: band.freq = (float) (20.0 * std::pow (2.0, i / 1000.0)); return i <= 9966;
            case Swept::gain:   band.gainDb = (float) (-30.0 + 0.05 * i); return i <= 1200;
            case Swept::q:      band.q = (float) (0.1 * std::pow (1.01, i)); return band.q <= 18.0f;
        }
        return false;
    }

    std::string name() const
    {
        const char* types[] = { "", "low shelf", "", "", "", "high shelf", "", "tilt" };
        const char* sweeps[] = { "corner 20 Hz..20 kHz", "gain -30..+30 dB", "Q 0.1..18" };
        char text[128];
        std::snprintf (text, sizeof (text), "%s at %g Hz, %s, corner %g Hz, %+g dB, Q %g", types[type], rate, sweeps[(int) swept],
                       (double) freq, (double) gainDb, (double) q);
        return text;
    }
};

// The sweeps cover what used to step: corners and pole frequencies past half the rate, big
// boosts and cuts, Q from 0.1 to 18, tilts, at the host rates and at twice them (2x
// oversampling), among them the settings where users heard the shelf click.
std::vector<SweepLine> sweepLines()
{
    using namespace FilterType;
    const auto C = SweepLine::Swept::corner, G = SweepLine::Swept::gain, Q = SweepLine::Swept::q;
    return {
        { highShelf, 96000, C, 0, 2.0f, 24.0f },   { highShelf, 48000, C, 0, 2.0f, 12.0f },
        { lowShelf, 48000, C, 0, 2.0f, -18.0f },   { lowShelf, 44100, C, 0, 2.0f, -3.0f },
        { highShelf, 44100, C, 0, 0.71f, 24.0f },  { lowShelf, 44100, C, 0, 6.0f, 12.0f },
        { lowShelf, 88200, C, 0, 0.1f, 30.0f },    { highShelf, 192000, C, 0, 18.0f, -30.0f },
        { highShelf, 48000, C, 0, 18.0f, -12.0f }, { tilt, 44100, C, 0, 0.707f, 30.0f },
        { tilt, 48000, C, 0, 0.707f, -24.0f },

        { highShelf, 96000, G, 12000, 2.0f, 0 },   { lowShelf, 44100, G, 12000, 18.0f, 0 },
        { highShelf, 48000, G, 19000, 18.0f, 0 },  { lowShelf, 88200, G, 16000, 18.0f, 0 },
        { lowShelf, 44100, G, 16000, 0.71f, 0 },   { highShelf, 48000, G, 19000, 0.1f, 0 },
        { highShelf, 44100, G, 16000, 2.0f, 0 },   { lowShelf, 48000, G, 8500, 2.0f, 0 },
        { highShelf, 44100, G, 5000, 6.0f, 0 },    { lowShelf, 96000, G, 19000, 0.71f, 0 },
        { tilt, 44100, G, 12000, 0.707f, 0 },      { tilt, 48000, G, 19000, 0.707f, 0 },
        { tilt, 96000, G, 16000, 0.707f, 0 },      { highShelf, 44100, G, 17500, 8.0f, 0 },
        { highShelf, 48000, G, 19000, 8.0f, 0 },

        { lowShelf, 44100, Q, 16000, 0, 12.0f },   { highShelf, 44100, Q, 12000, 0, 24.0f },
        { highShelf, 48000, Q, 12000, 0, 24.0f },  { highShelf, 96000, Q, 16000, 0, 24.0f },
        { highShelf, 88200, Q, 19000, 0, 24.0f },  { lowShelf, 48000, Q, 12000, 0, -24.0f },
        { lowShelf, 44100, Q, 19000, 0, -6.0f },   { highShelf, 44100, Q, 19000, 0, 6.0f },
        { lowShelf, 44100, Q, 8500, 0, -24.0f },   { highShelf, 48000, Q, 19000, 0, 3.0f },
        { lowShelf, 44100, Q, 4000, 0, 30.0f },    { highShelf, 192000, Q, 12000, 0, -30.0f },
        { lowShelf, 96000, Q, 19000, 0, -24.0f },  { highShelf, 44100, Q, 8500, 0, 12.0f },
        { highShelf, 48000, Q, 7000, 0, 30.0f },   { lowShelf, 88200, Q, 12000, 0, -30.0f },
    };
}

// What one sweep found: its largest step beyond the analog shelf's, and the shape it kept.
struct SweepFindings
{
    double stepBeyondAnalog = 0.0;    // dB
    std::string stepWhere;
    double missBelowCorner = 0.0;     // dB, sections whose analog shelf is monotonic
    std::string missWhere;
    double cornerMiss = 0.0;          // dB
    int unstable = 0;
    std::string unstableWhere;
};

// Reads each step at 1/12-octave points from 20 Hz up to Nyquist, as the engine and the board
// read a band. A step may move the response by at most 0.1 dB more than it moves the analog
// shelf. A design may hold a narrow resonance a little off the analog one (the warped shelf
// squeezes the top, near Nyquist by up to a third of an octave), so that its flank moves faster
// there than the analog's at the same frequency: a move is held against the analog's largest
// move within a quarter octave, with a quarter to spare. A switch between two designs steps by
// decibels where the analog moves by hundredths.
SweepFindings sweep (const SweepLine& line)
{
    constexpr double stepLimitDb = 0.1, analogSpare = 1.25;
    constexpr int neighbourhoodSteps = 12;   // a quarter octave in steps of 1/48 octave
    const double rate = line.rate;
    std::vector<double> reads;
    for (double f = 20.0; f < 0.5 * rate; f *= std::pow (2.0, 1.0 / 12.0))
        reads.push_back (f);

    SweepFindings found;
    std::vector<double> levels (reads.size()), analog (reads.size()), lastLevels, lastAnalog;
    ShelfBand band {}, lastBand {};
    for (int i = 0; line.at (i, band); ++i)
    {
        const Design d = band.at (rate);
        const AnalogShelves shelves (band.type, rate, band.freq, band.q, band.gainDb);
        const double corner = BandRules::designFrequency (band.freq, rate);
        const auto here = [&]
        {
            char text[96];
            std::snprintf (text, sizeof (text), "corner %.1f Hz, %+.2f dB, Q %.3f", band.freq, band.gainDb, band.q);
            return std::string (text);
        };

        for (int s = 0; s < d.count; ++s)
        {
            const auto& c = d.sections[s];
            const bool stable = std::abs (c.a2) < 1.0 && std::abs (c.a1) < 1.0 + c.a2;
            const bool finite = std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) && std::isfinite (c.a1) && std::isfinite (c.a2);
            if (! (stable && finite) && found.unstable++ == 0)
                found.unstableWhere = here() + ", section " + std::to_string (s);
        }
        const double cornerMiss = std::abs (d.db (corner, rate) - band.cornerDb());
        found.cornerMiss = std::max (found.cornerMiss, cornerMiss);

        for (size_t k = 0; k < reads.size(); ++k)
        {
            levels[k] = d.db (reads[k], rate);
            analog[k] = shelves.db (reads[k]);
            if (reads[k] < corner)
                for (int s = 0; s < d.count; ++s)
                {
                    if (! shelves.monotonic (s))
                        continue;
                    const double miss = std::abs (toDb (d.sections[s].magnitudeAt (reads[k], rate)) - shelves.sectionDb (s, reads[k]));
                    if (miss > found.missBelowCorner)
                    {
                        found.missBelowCorner = miss;
                        found.missWhere = here() + " at " + std::to_string ((int) reads[k]) + " Hz, section " + std::to_string (s);
                    }
                }
        }

        if (i > 0)
        {
            const AnalogShelves lastShelves (lastBand.type, rate, lastBand.freq, lastBand.q, lastBand.gainDb);
            for (size_t k = 0; k < reads.size(); ++k)
            {
                const double move = std::abs (levels[k] - lastLevels[k]);
                double analogMove = std::abs (analog[k] - lastAnalog[k]);
                if (move <= stepLimitDb + analogSpare * analogMove)
                    continue;
                for (int j = -neighbourhoodSteps; j <= neighbourhoodSteps; ++j)
                {
                    const double f = reads[k] * std::pow (2.0, j / 48.0);
                    analogMove = std::max (analogMove, std::abs (shelves.db (f) - lastShelves.db (f)));
                }
                const double beyond = move - analogSpare * analogMove;
                if (beyond > found.stepBeyondAnalog)
                {
                    found.stepBeyondAnalog = beyond;
                    char text[96];
                    std::snprintf (text, sizeof (text), " at %.0f Hz: %+.2f -> %+.2f dB (analog %+.2f -> %+.2f dB)", reads[k],
                                   lastLevels[k], levels[k], lastAnalog[k], analog[k]);
                    found.stepWhere = here() + text;
                }
            }
        }
        lastLevels = levels;
        lastAnalog = analog;
        lastBand = band;
    }
    return found;
}

// The sweeps take a second or two; the three tests below read the same findings.
const std::vector<SweepFindings>& sweepFindings()
{
    static const std::vector<SweepFindings> findings = []
    {
        std::vector<SweepFindings> all;
        for (const auto& line : sweepLines())
            all.push_back (sweep (line));
        return all;
    }();
    return findings;
}
} // namespace

TEST (FilterDesign, ShelvesMoveSmoothlyWithCornerGainAndQ)
{
    const auto lines = sweepLines();
    const auto& findings = sweepFindings();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_LE (findings[i].stepBeyondAnalog, 0.1) << lines[i].name() << ": steps at " << findings[i].stepWhere;
}

TEST (FilterDesign, ShelfSweepsKeepTheAnalogShapeBelowTheCornerAndReadTheCorner)
{
    // Below the corner every section stays within 1 dB of its analog shelf wherever that moves one
    // way only (Q up to 1/sqrt 2: the tilt's sections, the gentle shelves); every corner reads half
    // the gain (the tilt's pivot 0 dB).
    const auto lines = sweepLines();
    const auto& findings = sweepFindings();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_LE (findings[i].missBelowCorner, 1.0) << lines[i].name() << ": " << findings[i].missWhere;
        EXPECT_LE (findings[i].cornerMiss, 0.01) << lines[i].name();
    }
}

TEST (FilterDesign, ShelfSweepsDesignStableFiniteSections)
{
    const auto lines = sweepLines();
    const auto& findings = sweepFindings();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ (findings[i].unstable, 0) << lines[i].name() << ": first at " << findings[i].unstableWhere;
}

TEST (FilterDesign, ShelfSettingsThatClickedNoLongerStep)
{
    // Pairs one small step apart where a host's automation or a dragged node clicked, read at one
    // frequency at the processing rate (the first two at 48 kHz with 2x oversampling): the two
    // readings move at most 0.15 dB more than the analog shelf does, and each stays within 1 dB of
    // the analog shelf below the corner and 2 dB above it. Before, they stepped by 2.6 to 6.2 dB.
    struct Row
    {
        double rate;
        ShelfBand before, after;
        double at;
    };
    using namespace FilterType;
    const Row rows[] = {
        { 96000, { highShelf, 12025, 2.0f, 24.0f }, { highShelf, 12033, 2.0f, 24.0f }, 6000 },
        { 96000, { highShelf, 12000, 2.0f, 24.0f }, { highShelf, 12000, 2.0f, 24.1f }, 6000 },
        { 48000, { lowShelf, 7140, 2.0f, -18.0f }, { lowShelf, 7148, 2.0f, -18.0f }, 5000 },
        { 48000, { highShelf, 8491, 2.0f, 12.0f }, { highShelf, 8497, 2.0f, 12.0f }, 6000 },
        { 44100, { lowShelf, 16000, 4.12f, 12.0f }, { lowShelf, 16000, 4.13f, 12.0f }, 20000 },
    };
    for (const auto& row : rows)
    {
        const double before = row.before.at (row.rate).db (row.at, row.rate), after = row.after.at (row.rate).db (row.at, row.rate);
        const double analogBefore = row.before.analogDb (row.at, row.rate), analogAfter = row.after.analogDb (row.at, row.rate);
        const double limit = row.at < row.before.freq ? 1.0 : 2.0;
        const auto name = row.before.name (row.rate) + " -> " + row.after.name (row.rate) + " at " + std::to_string ((int) row.at) + " Hz";
        EXPECT_LE (std::abs (after - before), 0.15 + std::abs (analogAfter - analogBefore)) << name << ": " << before << " -> " << after << " dB";
        EXPECT_NEAR (before, analogBefore, limit) << name;
        EXPECT_NEAR (after, analogAfter, limit) << name;
    }
}
