#include "processor/dsp/FilterDesign.h"

#include "processor/dsp/BandSettings.h"

#include <algorithm>
#include <cmath>

const int sectionsPerSlope[7] = { 1, 2, 3, 4, 6, 8, 8 };

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// Bilinear low-pass (High Cut) or high-pass (Low Cut) section with pre-warped K = tan(pi f / fs).
BiquadSection cutSection (double K, double Qi, bool highPass) noexcept
{
    BiquadSection s;
    if (highPass)
    {
        const double d = 1.0 + K / Qi + K * K;
        s.b0 = s.b2 = 1.0 / d;
        s.b1 = -2.0 / d;
        s.a1 = 2.0 * (K * K - 1.0) / d;
        s.a2 = (1.0 - K / Qi + K * K) / d;
    }
    else
    {
        const double invK = 1.0 / K;
        const double d = 1.0 + invK / Qi + invK * invK;
        s.b0 = s.b2 = 1.0 / d;
        s.b1 = 2.0 / d;
        s.a1 = 2.0 * (1.0 - invK * invK) / d;
        s.a2 = (1.0 - invK / Qi + invK * invK) / d;
    }
    s.a0 = 1.0;
    return s;
}

int designCut (double sampleRate, double freqHz, double q, int slope, bool highPass, BiquadSection* out) noexcept
{
    const int n = sectionsPerSlope[std::clamp (slope, 0, 6)];
    const double K = std::tan (pi * freqHz / sampleRate);
    for (int i = 0; i < n; ++i)
    {
        // Section Q values of an order-2n Butterworth; the band's Q reshapes only the corner's
        // resonance (the last, highest-Q section), and q = 0.7071 gives a plain Butterworth.
        double Qi = 1.0 / (2.0 * std::cos ((2.0 * i + 1.0) * pi / (4.0 * n)));
        if (i == n - 1)
            Qi *= std::clamp (q / 0.7071, 0.3, 4.0);
        out[i] = cutSection (K, Qi, highPass);
    }
    return n;
}

BiquadSection designNotchOrBandPass (double sampleRate, double freqHz, double q, bool bandPass) noexcept
{
    const double C = 1.0 / std::tan (pi * freqHz / sampleRate);
    const double d = 1.0 + C / q + C * C;
    BiquadSection s;
    if (bandPass)
    {
        s.b0 = C / (q * d);
        s.b1 = 0.0;
        s.b2 = -s.b0;
    }
    else
    {
        s.b0 = s.b2 = (1.0 + C * C) / d;
        s.b1 = 2.0 * (1.0 - C * C) / d;
    }
    s.a0 = 1.0;
    s.a1 = 2.0 * (1.0 - C * C) / d;
    s.a2 = (1.0 - C / q + C * C) / d;
    return s;
}

struct MatchedPrep
{
    double A, Q, w0;
};

MatchedPrep matchedPreparation (double sampleRate, double freqHz, double q, double gainDb) noexcept
{
    const double g = std::clamp (gainDb, -72.0, 72.0);
    MatchedPrep p;
    p.A = std::pow (10.0, g / 40.0);
    p.Q = std::clamp (q, 0.001, 100.0);
    p.w0 = std::clamp (2.0 * pi * freqHz / std::max (1.0, sampleRate), 1e-6, 0.995 * pi);
    return p;
}

// At 0 dB the matched numerator is the denominator itself: setting it exactly keeps a flat band
// exactly flat instead of flat to rounding.
BiquadSection flatSection (BiquadSection s) noexcept
{
    s.b0 = 1.0;
    s.b1 = s.a1;
    s.b2 = s.a2;
    s.a0 = 1.0;
    return s;
}

double analogPeakingPower (double w, double w0, double Q, double A) noexcept
{
    const double d = w0 * w0 - w * w;
    const double num = d * d + (w0 * w * A / Q) * (w0 * w * A / Q);
    const double den = d * d + (w0 * w / (Q * A)) * (w0 * w / (Q * A));
    return num / std::max (1e-300, den);
}

// The shelf fit (impulse-invariant poles, numerator matched at DC, the corner and Nyquist) is
// trusted outright while both its corner and its pole frequency lie in the lower half of the band.
// Above, the poles alias and the numerator, pinned at three points only, can swing far from the
// analog shape between them: a boost that cuts by tens of decibels below its corner. There the fit
// is kept only when it reads the analog shape within shelfFitToleranceDb at a quarter, half and
// three quarters of the corner and at the corner itself.
constexpr double shelfFitTrustedBelow = 0.5 * pi;
constexpr double shelfFitToleranceDb = 0.1;

// The squared magnitude of c0 + c1 z^-1 + c2 z^-2 at z = e^jw as a quadratic in x = sin^2 (w / 2).
double powerAt (double c0, double c1, double c2, double x) noexcept
{
    const double atDc = (c0 + c1 + c2) * (c0 + c1 + c2);
    const double atNyquist = (c0 - c1 + c2) * (c0 - c1 + c2);
    const double curvature = 16.0 * c0 * c2;
    return atDc + (atNyquist - atDc - curvature) * x + curvature * x * x;
}

bool shelfFitHoldsShape (const BiquadSection& fit, double w0, double Q, double A, bool highShelf) noexcept
{
    const double limit = std::pow (10.0, shelfFitToleranceDb / 10.0);
    for (double fraction : { 0.25, 0.5, 0.75, 1.0 })
    {
        const double w = fraction * w0;
        const double x = std::sin (w / 2.0) * std::sin (w / 2.0);
        const double ratio = powerAt (fit.b0, fit.b1, fit.b2, x)
                             / (powerAt (1.0, fit.a1, fit.a2, x) * FilterDesignDetail::analogShelfPower (w, w0, Q, A, highShelf));
        if (! (ratio <= limit && ratio * limit >= 1.0))
            return false;
    }
    return true;
}

// The real second-order polynomial c0 + c1 z^-1 + c2 z^-2, roots inside the unit circle, whose
// squared magnitude at z = e^jw is p0 + p1 x + p2 x^2 with x = sin^2 (w / 2) (non-negative for x in
// 0..1): c0 + c1 + c2 = sqrt (p0), c0 - c1 + c2 = sqrt (p0 + p1 + p2) and c0 c2 = p2 / 16.
void factorPower (double p0, double p1, double p2, double& c0, double& c1, double& c2) noexcept
{
    const double s0 = std::sqrt (std::max (0.0, p0));
    const double s1 = std::sqrt (std::max (0.0, p0 + p1 + p2));
    const double sum = (s0 + s1) / 2.0;
    c0 = (sum + std::sqrt (std::max (0.0, sum * sum - p2 / 4.0))) / 2.0;
    c1 = (s0 - s1) / 2.0;
    c2 = p2 / (16.0 * c0);
}

// The analog shelf read through the frequency warping W^2 = 4 x / (1 - d x), x = sin^2 (w / 2):
// its slope at DC is the true one (W = w for small w), it passes the corner exactly (d chosen so
// that W (w0) = w0, always 0 <= d < 1) and it maps 0..Nyquist onto 0..W(pi) monotonically. The
// section's magnitude is therefore the analog shelf's at W: DC, the corner and the shape below it
// as the analog's, monotonic wherever the analog is, and never beyond the analog's range; above
// the corner the shape is compressed a little (Nyquist reads the analog at W (pi): about 0.78 pi
// for a low corner, 0.92 pi for a corner at 0.9 pi). Both the numerator and the denominator power
// are quadratics in x, factored into a stable, minimum-phase section.
BiquadSection warpedShelf (double w0, double Q, double A, bool highShelf) noexcept
{
    const double x0 = std::sin (w0 / 2.0) * std::sin (w0 / 2.0);
    const double a = w0 * w0;
    const double d = (a - 4.0 * x0) / (a * x0);
    const double xq = 4.0 * A * a / (Q * Q);
    // (k w0^2 - m W^2)^2 + A w0^2 W^2 / Q^2 at W^2 = 4 x / (1 - d x), times (1 - d x)^2.
    const auto power = [&] (double k, double m, double& p0, double& p1, double& p2) noexcept
    {
        const double e0 = k * a, e1 = k * a * d + 4.0 * m;
        p0 = e0 * e0;
        p1 = xq - 2.0 * e0 * e1;
        p2 = e1 * e1 - xq * d;
    };
    double n0, n1, n2, d0, d1, d2;
    power (highShelf ? 1.0 : A, highShelf ? A : 1.0, n0, n1, n2);
    power (highShelf ? A : 1.0, highShelf ? 1.0 : A, d0, d1, d2);
    double b0, b1, b2, c0, c1, c2;
    factorPower (n0, n1, n2, b0, b1, b2);
    factorPower (d0, d1, d2, c0, c1, c2);
    BiquadSection s;
    s.b0 = A * b0 / c0;
    s.b1 = A * b1 / c0;
    s.b2 = A * b2 / c0;
    s.a0 = 1.0;
    s.a1 = c1 / c0;
    s.a2 = c2 / c0;
    return s;
}
} // namespace

namespace FilterDesignDetail
{
double denominatorPower (double a1, double a2, double w) noexcept
{
    const double re = 1.0 + a1 * std::cos (w) + a2 * std::cos (2.0 * w);
    const double im = a1 * std::sin (w) + a2 * std::sin (2.0 * w);
    return re * re + im * im;
}

void matchPoles (double w, double Q, double& a1, double& a2) noexcept
{
    Q = std::max (Q, 1e-9);
    const double alpha = w / (2.0 * Q);
    a2 = std::exp (-2.0 * alpha);
    if (Q >= 0.5)
    {
        a1 = -2.0 * std::exp (-alpha) * std::cos (w * std::sqrt (std::max (0.0, 1.0 - 1.0 / (4.0 * Q * Q))));
    }
    else
    {
        const double beta = w * std::sqrt (std::max (0.0, 1.0 / (4.0 * Q * Q) - 1.0));
        a1 = -(std::exp (-alpha - beta) + std::exp (beta - alpha));
    }
}

void solveNumerator (double P0, double Pw, double Ppi, double w, double& b0, double& b1, double& b2) noexcept
{
    const double s0 = std::sqrt (std::max (0.0, P0));
    const double spi = std::sqrt (std::max (0.0, Ppi));
    b1 = (s0 - spi) / 2.0;
    const double r = (s0 + spi) / 2.0; // b0 + b2

    const double c = std::cos (w), s = std::sin (w);
    const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double m = (1.0 - c2) / 2.0;
    const double o = (s2 / 2.0) * (s2 / 2.0) + m * m;

    // t = b0 - b2 is the larger root of the quadratic that makes the numerator's squared
    // magnitude at w equal Pw; DC and Nyquist are already matched through s0 and spi.
    double t = 0.0;
    if (o > 1e-24)
    {
        const double re = b1 * c + r * (1.0 + c2) / 2.0;
        const double im = -(b1 * s + r * s2 / 2.0);
        const double p = 2.0 * (im * s2 / 2.0 + re * m);
        const double disc = p * p - 4.0 * o * (re * re + im * im - std::max (0.0, Pw));
        t = (std::sqrt (std::max (0.0, disc)) - p) / (2.0 * o);
    }
    b0 = (r + t) / 2.0;
    b2 = (r - t) / 2.0;
}

double analogShelfPower (double w, double w0, double Q, double A, bool highShelf) noexcept
{
    double N = A * w0 * w0 - w * w;
    double D = w0 * w0 - A * w * w;
    if (highShelf)
        std::swap (N, D);
    const double X = A * w0 * w0 * w * w / (Q * Q);
    return A * A * (N * N + X) / std::max (1e-300, D * D + X);
}

BiquadSection designBell (double sampleRate, double freqHz, double q, double gainDb) noexcept
{
    const auto p = matchedPreparation (sampleRate, freqHz, q, gainDb);
    BiquadSection s;
    matchPoles (p.w0, p.Q * p.A, s.a1, s.a2);
    if (p.A == 1.0)
        return flatSection (s);
    const double P0 = denominatorPower (s.a1, s.a2, 0.0) * analogPeakingPower (0.0, p.w0, p.Q, p.A);
    const double Pw = denominatorPower (s.a1, s.a2, p.w0) * analogPeakingPower (p.w0, p.w0, p.Q, p.A);
    const double Ppi = denominatorPower (s.a1, s.a2, pi) * analogPeakingPower (pi, p.w0, p.Q, p.A);
    solveNumerator (P0, Pw, Ppi, p.w0, s.b0, s.b1, s.b2);
    s.a0 = 1.0;
    return s;
}

BiquadSection designShelf (double sampleRate, double freqHz, double q, double gainDb, bool highShelf) noexcept
{
    const auto p = matchedPreparation (sampleRate, freqHz, q, gainDb);
    const double sqrtA = std::sqrt (p.A);
    const double wp = std::min (highShelf ? p.w0 * sqrtA : p.w0 / sqrtA, 0.98 * pi);
    BiquadSection s;
    matchPoles (wp, p.Q, s.a1, s.a2);
    if (p.A == 1.0)
        return flatSection (s);
    const double P0 = denominatorPower (s.a1, s.a2, 0.0) * analogShelfPower (0.0, p.w0, p.Q, p.A, highShelf);
    const double Pw = denominatorPower (s.a1, s.a2, p.w0) * analogShelfPower (p.w0, p.w0, p.Q, p.A, highShelf);
    const double Ppi = denominatorPower (s.a1, s.a2, pi) * analogShelfPower (pi, p.w0, p.Q, p.A, highShelf);
    solveNumerator (P0, Pw, Ppi, p.w0, s.b0, s.b1, s.b2);
    s.a0 = 1.0;
    if (std::max (p.w0, wp) <= shelfFitTrustedBelow)
        return s;
    if (shelfFitHoldsShape (s, p.w0, p.Q, p.A, highShelf))
        return s;
    return warpedShelf (p.w0, p.Q, p.A, highShelf);
}
} // namespace FilterDesignDetail

double BiquadSection::magnitudeAt (double freqHz, double sampleRate) const noexcept
{
    const double w = 2.0 * pi * freqHz / sampleRate;
    const double c = std::cos (w), s = std::sin (w);
    const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double denRe = a0 + a1 * c + a2 * c2;
    const double denIm = a1 * s + a2 * s2;
    const double den = std::sqrt (denRe * denRe + denIm * denIm);
    if (! (den > 1e-9))
        return 1.0;
    const double numRe = b0 + b1 * c + b2 * c2;
    const double numIm = b1 * s + b2 * s2;
    return std::sqrt (numRe * numRe + numIm * numIm) / den;
}

double bandMagnitudeAt (const BiquadSection* sections, int numSections, double freqHz, double sampleRate) noexcept
{
    double m = 1.0;
    for (int i = 0; i < numSections; ++i)
        m *= sections[i].magnitudeAt (freqHz, sampleRate);
    return m;
}

void designBandSections (int type, double sampleRate, float freqHz, float q, float gainDb, int slope,
                         BiquadSection* out, int* numSections) noexcept
{
    using namespace FilterDesignDetail;
    *numSections = 1;
    const double f = freqHz, Q = q, g = gainDb;
    switch (type)
    {
        case FilterType::lowCut:    *numSections = designCut (sampleRate, f, Q, slope, true, out); break;
        case FilterType::highCut:   *numSections = designCut (sampleRate, f, Q, slope, false, out); break;
        case FilterType::notch:     out[0] = designNotchOrBandPass (sampleRate, f, Q, false); break;
        case FilterType::bandPass:  out[0] = designNotchOrBandPass (sampleRate, f, Q, true); break;
        case FilterType::lowShelf:  out[0] = designShelf (sampleRate, f, Q, g, false); break;
        case FilterType::highShelf: out[0] = designShelf (sampleRate, f, Q, g, true); break;
        case FilterType::tilt:
            // Pivots at the band frequency: the lows rise by half the gain, the highs fall by half.
            out[0] = designShelf (sampleRate, f, 0.707, g / 2.0, false);
            out[1] = designShelf (sampleRate, f, 0.707, -g / 2.0, true);
            *numSections = 2;
            break;
        default:                    out[0] = designBell (sampleRate, f, Q, g); break;
    }
}
