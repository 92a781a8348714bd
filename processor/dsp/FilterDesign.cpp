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

// A point z = e^jw of the unit circle, with the cosines and sines that a second-order polynomial
// in z^-1 needs there.
struct UnitCirclePoint
{
    double c, s, c2, s2;
};

UnitCirclePoint unitCirclePoint (double w) noexcept
{
    return { std::cos (w), std::sin (w), std::cos (2.0 * w), std::sin (2.0 * w) };
}

// |c0 + c1 z^-1 + c2 z^-2|^2 at a point z of the unit circle. Every reading of a section's power
// goes through here: the matched designs' targets, the shelf fit's probes and magnitudeAt.
double polynomialPower (double c0, double c1, double c2, const UnitCirclePoint& z) noexcept
{
    const double re = c0 + c1 * z.c + c2 * z.c2;
    const double im = c1 * z.s + c2 * z.s2;
    return re * re + im * im;
}

// A power p0 + p1 x + p2 x^2 in x = sin^2 (w / 2): the form in which shelves are built from the
// analog shelf, mixed and factored back into sections.
struct PowerPolynomial
{
    double p0 = 0.0, p1 = 0.0, p2 = 0.0;

    double at (double x) const noexcept { return p0 + (p1 + p2 * x) * x; }
};

// The power of c0 + c1 z^-1 + c2 z^-2 as a polynomial in x: it reads (c0 + c1 + c2)^2 at DC and
// (c0 - c1 + c2)^2 at Nyquist, and its x^2 term is 16 c0 c2. factorPower is its inverse.
PowerPolynomial powerPolynomial (double c0, double c1, double c2) noexcept
{
    const double atDc = (c0 + c1 + c2) * (c0 + c1 + c2);
    const double atNyquist = (c0 - c1 + c2) * (c0 - c1 + c2);
    const double curvature = 16.0 * c0 * c2;
    return { atDc, atNyquist - atDc - curvature, curvature };
}

// The real second-order polynomial c0 + c1 z^-1 + c2 z^-2, roots inside the unit circle, whose
// power is p (non-negative for x in 0..1): c0 + c1 + c2 = sqrt (p0), c0 - c1 + c2 = sqrt (p0 + p1 + p2)
// and c0 c2 = p2 / 16.
void factorPower (const PowerPolynomial& p, double& c0, double& c1, double& c2) noexcept
{
    const double s0 = std::sqrt (std::max (0.0, p.p0));
    const double s1 = std::sqrt (std::max (0.0, p.p0 + p.p1 + p.p2));
    const double sum = (s0 + s1) / 2.0;
    c0 = (sum + std::sqrt (std::max (0.0, sum * sum - p.p2 / 4.0))) / 2.0;
    c1 = (s0 - s1) / 2.0;
    c2 = p.p2 / (16.0 * c0);
}

// The analog shelf read through the frequency warping W^2 = 4 x / (1 - d x), x = sin^2 (w / 2):
// its slope at DC is the true one (W = w for small w), it passes the corner exactly (d chosen so
// that W (w0) = w0, always 0 <= d < 1) and it maps 0..Nyquist onto 0..W(pi) monotonically. The
// section's magnitude is therefore the analog shelf's at W: DC, the corner and the shape below it
// as the analog's, monotonic wherever the analog is, and never beyond the analog's range; above
// the corner the shape is compressed (Nyquist reads the analog at W (pi): about 0.78 pi for a low
// corner, 0.92 pi for a corner at 0.9 pi). Both powers are quadratics in x, the numerator's
// without the shelf's gain A^2.
struct WarpedShelfPower
{
    PowerPolynomial numerator, denominator;
};

WarpedShelfPower warpedShelfPower (double w0, double Q, double A, bool highShelf) noexcept
{
    const double x0 = std::sin (w0 / 2.0) * std::sin (w0 / 2.0);
    const double a = w0 * w0;
    const double d = (a - 4.0 * x0) / (a * x0);
    const double xq = 4.0 * A * a / (Q * Q);
    // (k w0^2 - m W^2)^2 + A w0^2 W^2 / Q^2 at W^2 = 4 x / (1 - d x), times (1 - d x)^2.
    const auto power = [&] (double k, double m) noexcept
    {
        const double e0 = k * a, e1 = k * a * d + 4.0 * m;
        PowerPolynomial p;
        p.p0 = e0 * e0;
        p.p1 = xq - 2.0 * e0 * e1;
        p.p2 = e1 * e1 - xq * d;
        return p;
    };
    return { power (highShelf ? 1.0 : A, highShelf ? A : 1.0), power (highShelf ? A : 1.0, highShelf ? 1.0 : A) };
}

// The warped shelf as a stable, minimum-phase section.
BiquadSection warpedShelf (double w0, double Q, double A, bool highShelf) noexcept
{
    const auto power = warpedShelfPower (w0, Q, A, highShelf);
    double b0, b1, b2, c0, c1, c2;
    factorPower (power.numerator, b0, b1, b2);
    factorPower (power.denominator, c0, c1, c2);
    BiquadSection s;
    s.b0 = A * b0 / c0;
    s.b1 = A * b1 / c0;
    s.b2 = A * b2 / c0;
    s.a0 = 1.0;
    s.a1 = c1 / c0;
    s.a2 = c2 / c0;
    return s;
}

// The shelf fit (impulse-invariant poles, numerator matched at DC, the corner and Nyquist) holds
// the analog shape well at most settings, but not everywhere: where its poles alias near Nyquist,
// where its numerator, pinned at three points only, cannot follow a resonant shelf's dip, or
// where it has no exact solution at the corner, it strays from the analog shape below the corner,
// by tens of decibels at worst. There the warped shelf takes over. The change is a smooth share
// of each, never a switch, so that no small move of the corner, gain or Q steps the response. The
// share follows two things:
// - the fit's miss of the analog shape below the corner: all of the fit up to shelfFitExactMissDb
//   (kept bit for bit), none from shelfFitDroppedMissDb on. Kept small, as a fit that misses by
//   more no longer moves one way only where the analog shelf does, nor overshoots as little.
// - where its poles lie (shelfFitFadePosition): all of the fit below shelfFitPolesFadeFrom, none
//   from shelfFitPolesGoneAt on, over about a fifth of an octave (a hundred steps of 0.05 dB of
//   gain). The miss alone is not enough: with its poles high, a boost's high shelf or a cut's low
//   shelf misses by a little at one Q and by decibels a few percent of Q away, while the two
//   shelves differ by several decibels near Nyquist.
constexpr double shelfFitExactMissDb = 0.1;
constexpr double shelfFitDroppedMissDb = 0.7;
constexpr double shelfFitPolesFadeFrom = 0.6 * pi;
constexpr double shelfFitPolesGoneAt = 0.7 * pi;

// 0 below 0, 1 above 1, a cubic with level ends in between.
double smoothStep (double u) noexcept
{
    u = std::clamp (u, 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

// How far the fit strays from the analog shelf below its corner, as its largest power ratio to
// the analog's (at least 1, either way): at a quarter, half and three quarters of the corner, at
// the corner itself (which the fit misses where its numerator has no exact solution) and at the
// analog shelf's own dip or peak below the corner, which a resonant shelf's fit can miss by tens
// of decibels between the fractions. Every point moves smoothly with w0, A and Q, so the miss does.
double shelfFitMiss (const BiquadSection& fit, double w0, double Q, double A, bool highShelf) noexcept
{
    double highest = 1.0, lowest = 1.0;
    const auto readAt = [&] (double w, double c, double s) noexcept
    {
        const UnitCirclePoint z { c, s, c * c - s * s, 2.0 * s * c };
        const double ratio = polynomialPower (fit.b0, fit.b1, fit.b2, z)
                             / (polynomialPower (1.0, fit.a1, fit.a2, z) * FilterDesignDetail::analogShelfPower (w, w0, Q, A, highShelf));
        highest = std::max (highest, ratio);
        lowest = std::min (lowest, ratio);
    };
    // The fractions k w0 / 4, turned on from one cosine and sine.
    const double c1 = std::cos (w0 / 4.0), s1 = std::sin (w0 / 4.0);
    double c = c1, s = s1;
    for (int k = 1; k <= 4; ++k)
    {
        readAt (k * w0 / 4.0, c, s);
        const double turned = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = turned;
    }
    // The analog shelf's power is extreme where k u^2 - 2 s u + k = 0 (u = (w / w0)^2), with
    // k = A (2 - 1/Q^2) and s = 1 + A^2: at u and 1/u, the one below the corner written without
    // cancellation. Without a resonance (Q <= 1/sqrt 2, k <= 0) there is none, and as k falls to 0
    // the point slides to DC, where the fit is exact.
    const double k = A * (2.0 - 1.0 / (Q * Q));
    if (k > 0.0)
    {
        const double sum = 1.0 + A * A;
        const double w = w0 * std::sqrt (k / (sum + std::sqrt (std::max (0.0, sum * sum - k * k))));
        readAt (w, std::cos (w), std::sin (w));
    }
    return std::max (highest, 1.0 / lowest);
}

// Where the fit's poles lie, for the fade: the pole frequency wp itself for a shelf whose poles lie
// above its corner (a boost's high shelf, a cut's low shelf). A shelf whose poles lie below its
// corner (a boost's low shelf, a cut's high shelf) has a fit that holds steadily up to high
// corners, while near Nyquist the warped shelf misses its top by up to 10 dB: its pole frequency
// is drawn a quarter of the way towards the corner (wp^0.75 w0^0.25), so that its fade comes earlier
// and spreads over more gain. The two meet at 0 dB, where wp = w0. Under the old trust line
// (corner and poles below half the band) the position stays below shelfFitPolesFadeFrom.
double shelfFitFadePosition (double wp, double w0) noexcept
{
    return wp < w0 ? wp * std::sqrt (std::sqrt (w0 / wp)) : wp;
}

// The fit's share of a shelf: 1 keeps the fit as it is, 0 leaves the warped shelf. A miss that is
// not a number leaves the fit out.
double shelfFitShare (double missRatio, double fadePosition) noexcept
{
    const double byPoles = 1.0 - smoothStep ((fadePosition - shelfFitPolesFadeFrom) / (shelfFitPolesGoneAt - shelfFitPolesFadeFrom));
    if (! (missRatio <= std::pow (10.0, shelfFitDroppedMissDb / 10.0)))
        return 0.0;
    if (missRatio <= std::pow (10.0, shelfFitExactMissDb / 10.0))
        return byPoles;
    const double missDb = 10.0 * std::log10 (missRatio);
    return byPoles * (1.0 - smoothStep ((missDb - shelfFitExactMissDb) / (shelfFitDroppedMissDb - shelfFitExactMissDb)));
}

// The fit and the warped shelf mixed in the power domain: N = u Nfit + v Nwarped over
// D = u Dfit + v Dwarped. At every frequency the mix lies between the two shelves (the mediant of
// two fractions with positive denominators), so it reads the corner exactly, where both read the
// analog shelf, is nowhere further from the analog shelf than the further of the two, and a boost
// never cuts; both powers stay non-negative quadratics, factored into a stable, minimum-phase
// section. The weights u and v only set where between the two shelves the mix lies at each
// frequency. They are chosen at Nyquist, where the two shelves differ most (the warped shelf reads
// the analog one lower down there): the mix reads Pfit^t Pwarped^(1 - t) there, so that, in
// decibels, it moves evenly from one shelf to the other as the fit's share t goes from 0 to 1. A
// plain mix of the powers would do most of that move at one end, a step where the share moves fast.
BiquadSection mixedShelf (const BiquadSection& fit, double fitShare, double w0, double Q, double A, bool highShelf) noexcept
{
    const auto fitNumerator = powerPolynomial (fit.b0, fit.b1, fit.b2);
    const auto fitDenominator = powerPolynomial (1.0, fit.a1, fit.a2);
    auto warped = warpedShelfPower (w0, Q, A, highShelf);
    warped.numerator = { A * A * warped.numerator.p0, A * A * warped.numerator.p1, A * A * warped.numerator.p2 };

    // The fit's part u Dfit / (u Dfit + v Dwarped) of the mix at Nyquist (x = 1) that puts the mix
    // at the geometric point: (r^t - 1) / (r - 1), r the ratio of the two readings there; t itself
    // where they agree.
    const double fitAtNyquist = fitDenominator.at (1.0), warpedAtNyquist = warped.denominator.at (1.0);
    const double logRatio = std::log ((fitNumerator.at (1.0) / fitAtNyquist) / (warped.numerator.at (1.0) / warpedAtNyquist));
    double share = std::abs (logRatio) > 1e-9 ? std::expm1 (fitShare * logRatio) / std::expm1 (logRatio) : fitShare;
    if (! std::isfinite (share))
        share = fitShare;
    const double u = share / fitAtNyquist, v = (1.0 - share) / warpedAtNyquist;
    const auto mix = [u, v] (const PowerPolynomial& a, const PowerPolynomial& b)
    {
        return PowerPolynomial { u * a.p0 + v * b.p0, u * a.p1 + v * b.p1, u * a.p2 + v * b.p2 };
    };
    double b0, b1, b2, c0, c1, c2;
    factorPower (mix (fitNumerator, warped.numerator), b0, b1, b2);
    factorPower (mix (fitDenominator, warped.denominator), c0, c1, c2);
    BiquadSection s;
    s.b0 = b0 / c0;
    s.b1 = b1 / c0;
    s.b2 = b2 / c0;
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
    return polynomialPower (1.0, a1, a2, unitCirclePoint (w));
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
    // Poles past the fade leave nothing of the fit, so its miss need not be read.
    const double fadePosition = shelfFitFadePosition (wp, p.w0);
    const double share = fadePosition < shelfFitPolesGoneAt ? shelfFitShare (shelfFitMiss (s, p.w0, p.Q, p.A, highShelf), fadePosition) : 0.0;
    if (share == 1.0)
        return s;
    if (share == 0.0)
        return warpedShelf (p.w0, p.Q, p.A, highShelf);
    return mixedShelf (s, share, p.w0, p.Q, p.A, highShelf);
}
} // namespace FilterDesignDetail

double BiquadSection::magnitudeAt (double freqHz, double sampleRate) const noexcept
{
    const auto z = unitCirclePoint (2.0 * pi * freqHz / sampleRate);
    const double den = std::sqrt (polynomialPower (a0, a1, a2, z));
    if (! (den > 1e-9))
        return 1.0;
    return std::sqrt (polynomialPower (b0, b1, b2, z)) / den;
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
