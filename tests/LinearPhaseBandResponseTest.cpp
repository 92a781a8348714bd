// A linear-phase band's drawn magnitude against the magnitude of the kernel the engine designs
// from that band alone, read off the kernel itself by its transform.

#include <gtest/gtest.h>

#include "KernelResponseSupport.h"

#include "processor/dsp/KernelDesign.h"
#include "processor/dsp/LinearPhaseBandResponse.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using kelvane::test::kernelLevelDb;
using kelvane::test::kernelMagnitudesAt;
using kelvane::test::linearPhaseKernelOf;

BandSettings kernelBand (int type, float freq, float gainDb, float q, int slope = 0)
{
    BandSettings s;
    s.on = true;
    s.type = type;
    s.frequency = freq;
    s.gainDb = gainDb;
    s.q = q;
    s.slope = slope;
    return s;
}

double levelOf (double m) { return m > 0.0 ? 20.0 * std::log10 (m) : -400.0; }

// Frequencies a board reads, 20 Hz to Nyquist at 50 per decade, Nyquist itself, and 41 points
// across the band's own frequency a tenth of the window's main lobe apart (the lobe is 8 fs / L
// wide): the response is read between the points it keeps, anywhere.
std::vector<double> probeFrequencies (double rate, int length, double bandHz)
{
    std::vector<double> freqs;
    for (double f = 20.0; f < 0.5 * rate; f *= std::pow (10.0, 1.0 / 50.0))
        freqs.push_back (f);
    freqs.push_back (0.5 * rate);
    const double lobe = 8.0 * rate / (double) length;
    for (int k = -20; k <= 20; ++k)
    {
        const double f = bandHz + (double) k * lobe / 10.0;
        if (f > 0.0 && f <= 0.5 * rate)
            freqs.push_back (f);
    }
    return freqs;
}
} // namespace

// Where the kernel is above -40 dB the drawing is within 0.5 dB of it; where the kernel is
// below -40 dB the drawing is below -30 dB. Bells, notches, cuts of several slopes (the brickwall
// included) and shelves, low and narrow, at every resolution and at 44.1, 48 and 96 kHz.
TEST (LinearPhaseBandResponse, FollowsTheKernelsOwnMagnitude)
{
    struct Row { const char* what; BandSettings band; };
    const Row rows[] = {
        { "bell +6 dB 60 Hz Q 1", kernelBand (FilterType::bell, 60.0f, 6.0f, 1.0f) },
        { "bell -12 dB 35 Hz Q 4", kernelBand (FilterType::bell, 35.0f, -12.0f, 4.0f) },
        { "bell +18 dB 3 kHz Q 18", kernelBand (FilterType::bell, 3000.0f, 18.0f, 18.0f) },
        { "notch 1 kHz Q 10", kernelBand (FilterType::notch, 1000.0f, 0.0f, 10.0f) },
        { "notch 50 Hz Q 2", kernelBand (FilterType::notch, 50.0f, 0.0f, 2.0f) },
        { "low cut 100 Hz 48 dB/oct", kernelBand (FilterType::lowCut, 100.0f, 0.0f, 0.71f, FilterSlope::slope48) },
        { "low cut 30 Hz 12 dB/oct", kernelBand (FilterType::lowCut, 30.0f, 0.0f, 0.71f, FilterSlope::slope12) },
        { "low cut 80 Hz 96 dB/oct Q 4", kernelBand (FilterType::lowCut, 80.0f, 0.0f, 4.0f, FilterSlope::slope96) },
        { "low cut 60 Hz brickwall", kernelBand (FilterType::lowCut, 60.0f, 0.0f, 0.71f, FilterSlope::brickwall) },
        { "high cut 300 Hz 24 dB/oct", kernelBand (FilterType::highCut, 300.0f, 0.0f, 0.71f, FilterSlope::slope24) },
        { "high cut 12 kHz brickwall Q 18", kernelBand (FilterType::highCut, 12000.0f, 0.0f, 18.0f, FilterSlope::brickwall) },
        { "low shelf +9 dB 40 Hz", kernelBand (FilterType::lowShelf, 40.0f, 9.0f, 0.71f) },
        { "high shelf -15 dB 150 Hz Q 2", kernelBand (FilterType::highShelf, 150.0f, -15.0f, 2.0f) },
    };
    LinearPhaseBandResponse::Workspace workspace;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int resolution = 0; resolution < 4; ++resolution)
        {
            const int length = linearPhaseKernelLength (resolution, rate);
            for (const auto& row : rows)
            {
                SCOPED_TRACE (std::string (row.what) + " at " + std::to_string ((int) rate) + " Hz, L = " + std::to_string (length));
                const LinearPhaseBandResponse drawn (row.band, rate, length, workspace);
                const auto freqs = probeFrequencies (rate, length, row.band.frequency);
                const auto heard = kernelMagnitudesAt (linearPhaseKernelOf ({ row.band }, rate, length), freqs, rate);
                double worst = 0.0, worstAt = 0.0, loudestQuiet = -400.0, quietAt = 0.0;
                for (size_t i = 0; i < freqs.size(); ++i)
                {
                    const double d = levelOf (drawn.magnitudeAt (freqs[i])), h = levelOf (heard[i]);
                    if (h > -40.0 && std::abs (d - h) > worst)
                    {
                        worst = std::abs (d - h);
                        worstAt = freqs[i];
                    }
                    if (h <= -40.0 && d > loudestQuiet)
                    {
                        loudestQuiet = d;
                        quietAt = freqs[i];
                    }
                }
                EXPECT_LT (worst, 0.5) << "dB off at " << worstAt << " Hz";
                EXPECT_LT (loudestQuiet, -30.0) << "dB drawn at " << quietAt << " Hz, where the kernel is below -40 dB";
            }
        }
}

// The one-shot reading is the same rule: the heard level of a low bell, a narrow notch and a
// steep low cut, which the window of a short kernel smears (the designed sections would say
// +6 dB, below -90 dB, -3 dB and -48 dB).
TEST (LinearPhaseBandResponse, OneReadingGivesWhatTheKernelPlays)
{
    struct Row { const char* what; BandSettings band; double rate; int resolution; double atHz; double heardDb; };
    const auto bell = kernelBand (FilterType::bell, 60.0f, 6.0f, 1.0f);
    const auto notch = kernelBand (FilterType::notch, 1000.0f, 0.0f, 10.0f);
    const auto cut = kernelBand (FilterType::lowCut, 100.0f, 0.0f, 0.71f, FilterSlope::slope48);
    const Row rows[] = {
        { "bell 60 Hz, Low", bell, 48000.0, 0, 60.0, 3.12 },
        { "bell 60 Hz, Medium", bell, 48000.0, 1, 60.0, 4.21 },
        { "bell 60 Hz, High", bell, 48000.0, 2, 60.0, 5.22 },
        { "bell 60 Hz, Maximum", bell, 48000.0, 3, 60.0, 5.75 },
        { "notch 1 kHz, Low", notch, 48000.0, 0, 1000.0, -5.5 },
        { "notch 1 kHz, Medium", notch, 48000.0, 1, 1000.0, -9.3 },
        { "notch 1 kHz, Maximum", notch, 48000.0, 3, 1000.0, -19.9 },
        { "low cut at its cutoff, Medium", cut, 48000.0, 1, 100.0, -4.48 },
        { "low cut an octave down, Medium", cut, 48000.0, 1, 50.0, -23.1 },
        { "low cut an octave down, Maximum", cut, 48000.0, 3, 50.0, -44.7 },
        { "bell 60 Hz, Medium at 44.1 kHz", bell, 44100.0, 1, 60.0, 4.36 },
        { "bell 60 Hz, Medium at 96 kHz", bell, 96000.0, 1, 60.0, 4.21 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int length = linearPhaseKernelLength (row.resolution, row.rate);
        const double heard = kernelLevelDb (linearPhaseKernelOf ({ row.band }, row.rate, length), row.atHz, row.rate);
        EXPECT_NEAR (heard, row.heardDb, 0.1) << "the kernel itself";
        EXPECT_NEAR (levelOf (row.band.linearPhaseMagnitudeAt (row.atHz, row.rate, length)), heard, 0.05);
    }
}

// A response holds for the settings that give the same design: a cut ignores its gain, a bell
// does not; a new rate or kernel length is a new response. A band the kernel leaves out (a high
// cut at or above Nyquist) is flat, and every reading beyond Nyquist is the one at Nyquist.
TEST (LinearPhaseBandResponse, HoldsForTheSameDesignAndReadsNyquistBeyondIt)
{
    const auto cut = kernelBand (FilterType::lowCut, 80.0f, 0.0f, 0.71f, FilterSlope::slope24);
    LinearPhaseBandResponse::Workspace workspace;
    const LinearPhaseBandResponse response (cut, 48000.0, 2048, workspace);
    auto withGain = cut;
    withGain.gainDb = 9.0f;
    auto otherChannel = cut;
    otherChannel.channel = ChannelMode::side;
    auto moved = cut;
    moved.frequency = 81.0f;
    EXPECT_TRUE (response.isFor (cut, 48000.0, 2048));
    EXPECT_TRUE (response.isFor (withGain, 48000.0, 2048)) << "a cut has no gain";
    EXPECT_TRUE (response.isFor (otherChannel, 48000.0, 2048)) << "a band is drawn alone, whatever its channel";
    EXPECT_FALSE (response.isFor (moved, 48000.0, 2048));
    EXPECT_FALSE (response.isFor (cut, 44100.0, 2048));
    EXPECT_FALSE (response.isFor (cut, 48000.0, 4096));
    EXPECT_TRUE (LinearPhaseBandResponse (cut, 0.0, 2048, workspace).isFor (cut, 48000.0, 2048)) << "an unknown rate is 48 kHz";

    const auto bell = kernelBand (FilterType::bell, 1000.0f, 3.0f, 1.0f);
    auto louder = bell;
    louder.gainDb = 4.0f;
    EXPECT_FALSE (LinearPhaseBandResponse (bell, 48000.0, 2048, workspace).isFor (louder, 48000.0, 2048));

    const LinearPhaseBandResponse passing (kernelBand (FilterType::highCut, 30000.0f, 0.0f, 0.71f, FilterSlope::slope48), 48000.0, 2048,
                                           workspace);
    for (double hz : { 0.0, 1000.0, 24000.0, 40000.0 })
        EXPECT_EQ (passing.magnitudeAt (hz), 1.0) << hz;
    EXPECT_EQ (LinearPhaseBandResponse().magnitudeAt (1000.0), 1.0);

    const LinearPhaseBandResponse shelf (kernelBand (FilterType::highShelf, 8000.0f, 6.0f, 0.71f), 44100.0, 1024, workspace);
    const double atNyquist = shelf.magnitudeAt (22050.0);
    const double heardAtNyquist = kernelMagnitudesAt (linearPhaseKernelOf ({ kernelBand (FilterType::highShelf, 8000.0f, 6.0f, 0.71f) },
                                                                           44100.0, 1024),
                                                      { 22050.0 }, 44100.0)[0];
    EXPECT_NEAR (levelOf (atNyquist), levelOf (heardAtNyquist), 0.05);
    for (double hz : { 30000.0, 40000.0, std::nan ("") })
        EXPECT_EQ (shelf.magnitudeAt (hz), atNyquist) << hz;
    EXPECT_EQ (shelf.magnitudeAt (-5.0), shelf.magnitudeAt (0.0));
}
