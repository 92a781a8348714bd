// The board's analyzer: frames from the processor's queues into spectra, peak hold, the
// resonance hunter and its one-click cut, the repaint the analyzer asks for, and pictures.

#include "BoardTestSupport.h"

#include "processor/AnalyzerFifo.h"
#include "ui/board/SpectrumAnalysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using kelvane::test::BoardTest;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
namespace Ids = ParameterIds;

constexpr int frameSize = AnalyzerFifo::frameSize;

// A frame of a sine centred on a bin (at any rate, bin k completes k cycles in the frame).
std::vector<float> sineFrame (double bin, float amplitude, double phase = 0.0)
{
    std::vector<float> frame ((size_t) frameSize);
    for (int n = 0; n < frameSize; ++n)
        frame[(size_t) n] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * bin * n / frameSize + phase);
    return frame;
}

int loudestBin (const std::vector<float>& spectrum)
{
    return (int) (std::max_element (spectrum.begin() + 1, spectrum.end()) - spectrum.begin());
}

// A flat spectrum at a floor level with narrow one-bin peaks above it.
std::vector<float> spectrumWithPeaks (float floorDb, std::initializer_list<std::pair<int, float>> peaks)
{
    std::vector<float> spectrum (1024, floorDb);
    for (const auto& [bin, height] : peaks)
        spectrum[(size_t) bin] = floorDb + height;
    return spectrum;
}

// A musical-looking frame: pink noise (a lighter low end and more air after the EQ) with a few
// resonances on bin centres, strong before the EQ, one of them cut after it.
std::vector<float> sceneFrame (int index, bool post, juce::Random& random)
{
    std::vector<float> frame ((size_t) frameSize, 0.0f);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, low = 0.0, high = 0.0, previous = 0.0;
    for (int n = -512; n < frameSize; ++n)
    {
        const double white = random.nextFloat() * 2.0 - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        double pink = (b0 + b1 + b2 + white * 0.1848) * 0.05;
        if (post)
        {
            low += (pink - low) * 0.0104;                 // about 80 Hz
            high = 0.7 * (high + pink - previous);        // a little extra air
            previous = pink;
            pink = pink - low + 0.6 * high;
        }
        if (n >= 0)
            frame[(size_t) n] = (float) pink;
    }
    auto addSine = [&] (double bin, double amplitude, double phase)
    {
        for (int n = 0; n < frameSize; ++n)
            frame[(size_t) n] += (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * bin * n / frameSize
                                                                + phase + index * 0.9));
    };
    addSine (8.0, post ? 0.05 : 0.1, 0.3);
    addSine (106.0, post ? 0.004 : 0.04, 1.1);
    addSine (220.0, 0.02, 2.0);
    return frame;
}
} // namespace

class BoardAnalyzerTest : public BoardTest
{
protected:
    void setMode (int mode) { setParameter (Ids::analyzer, (float) mode); }

    static void push (AnalyzerFifo& queue, const std::vector<float>& frame, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            queue.push (frame.data());
    }

    // Ticks with `perTick` frames of the given content queued before each tick, on both queues.
    void feed (int ticks, const std::vector<float>& post, const std::vector<float>& pre, int perTick = 3)
    {
        for (int t = 0; t < ticks; ++t)
        {
            push (processor->analyzerPostFifo, post, perTick);
            push (processor->analyzerPreFifo, pre, perTick);
            tick();
        }
    }

    // Ticks feeding the scene frames a real signal would give, about 3 per queue per tick.
    void feedScene (int ticks)
    {
        for (int t = 0; t < ticks; ++t)
        {
            for (int f = 0; f < 3; ++f)
            {
                const auto pre = sceneFrame (sceneIndex, false, random);
                const auto post = sceneFrame (sceneIndex, true, random);
                ++sceneIndex;
                processor->analyzerPreFifo.push (pre.data());
                processor->analyzerPostFifo.push (post.data());
            }
            tick();
        }
    }

    int bandsOn()
    {
        int n = 0;
        for (int b = 0; b < Ids::numBands; ++b)
            n += parameterValue (bandId (b, Ids::on)) > 0.5f ? 1 : 0;
        return n;
    }

    std::vector<int> pickBins() const
    {
        std::vector<int> bins;
        for (int p = 0; p < probe->resonancePickCount; ++p)
            bins.push_back (probe->resonancePicks[p].bin);
        return bins;
    }

    void hunt (const std::vector<float>& spectrum, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            probe->preSpectrumDb = spectrum;
            probe->huntResonances();
        }
    }

    void prepareAt (double rate)
    {
        processor->setRateAndBufferSizeDetails (rate, 512);
        processor->prepareToPlay (rate, 512);
        tick();
    }

    juce::Random random { 1234 };
    int sceneIndex = 0;
};

//==============================================================================
TEST_F (BoardAnalyzerTest, SineAtABinPeaksAtThatBinItsXAndItsLevel)
{
    struct Row { double bin; float amplitude; float expectedDb; };
    const Row rows[] = { { 100.0, 1.0f, 6.02f },      // 0 dBFS reads +6 dB, the top of the axis
                         { 300.0, 0.1f, -13.98f },
                         { 700.0, 0.01f, -33.98f },
                         { 12.0, 0.5f, 0.0f } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.bin);
        openBoard();
        setMode (3);
        const auto post = sineFrame (r.bin, r.amplitude, 0.4);
        const auto pre = sineFrame (r.bin + 37.0, r.amplitude);
        feed (15, post, pre);
        EXPECT_EQ (loudestBin (probe->postSpectrumDb), (int) r.bin);
        EXPECT_NEAR (probe->postSpectrumDb[(size_t) r.bin], r.expectedDb, 0.05f);
        EXPECT_EQ (loudestBin (probe->preSpectrumDb), (int) r.bin + 37);

        (void) paintBoard();
        const auto& pixels = probe->postSpectrumPixels;
        ASSERT_EQ ((int) pixels.size(), boardWidth);
        const int column = (int) (std::max_element (pixels.begin(), pixels.end()) - pixels.begin());
        const float hz = (float) (r.bin * 48000.0 / 2048.0);
        EXPECT_NEAR ((float) column, board->freqToX (hz), 2.5f);
        // The column shows the tilted level, less what the 5-tap smoothing takes off a narrow peak:
        // at most two thirds of its height above the floor where columns are wider than a bin.
        const float tilted = BoardTestAccess::tiltCompensate (r.expectedDb, hz);
        EXPECT_LE (pixels[(size_t) column], tilted + 0.05f);
        EXPECT_GT (pixels[(size_t) column], -90.0f + (tilted + 90.0f) / 3.0f);
    }
}

TEST_F (BoardAnalyzerTest, SineThroughTheProcessorShowsInBothSpectra)
{
    for (int b = 0; b < Ids::numBands; ++b)
        setParameter (bandId (b, Ids::on), 0.0f);
    juce::AudioBuffer<float> buffer (2, 1600);
    int64_t n = 0;
    for (int t = 0; t < 20; ++t)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++n)
        {
            const float s = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * (double) n / 2048.0);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        testing_helpers::process (*processor, buffer);
        tick();
    }
    // Half scale reads 0 dB; the frames cut the sine at any phase, and a bin-centred sine has no leakage.
    for (const auto* spectrum : { &probe->preSpectrumDb, &probe->postSpectrumDb })
    {
        EXPECT_EQ (loudestBin (*spectrum), 100);
        EXPECT_NEAR ((*spectrum)[100], 0.0f, 0.1f);
    }
}

TEST_F (BoardAnalyzerTest, SilentFramesPullTheSpectraDownAsTheirTransformWould)
{
    setMode (3);
    feed (10, sineFrame (100, 0.5f), sineFrame (200, 0.5f));
    const auto post = probe->postSpectrumDb, pre = probe->preSpectrumDb;
    const std::vector<float> silence ((size_t) AnalyzerFifo::frameSize, 0.0f);
    feed (1, silence, silence, 1);
    // A transform of nothing is 0 in every bin, which reads as the -100 dB floor.
    for (size_t k = 0; k < post.size(); ++k)
    {
        ASSERT_FLOAT_EQ (probe->postSpectrumDb[k], kelvane::ui::SpectrumAnalysis::smoothTowards (post[k], -100.0f)) << k;
        ASSERT_FLOAT_EQ (probe->preSpectrumDb[k], kelvane::ui::SpectrumAnalysis::smoothTowards (pre[k], -100.0f)) << k;
    }
}

TEST_F (BoardAnalyzerTest, WithoutFramesTheSpectraSinkPerTickToTheFloor)
{
    setMode (2);
    feed (15, sineFrame (100, 1.0f), sineFrame (200, 1.0f));
    const auto before = probe->postSpectrumDb;
    tick();
    for (size_t k = 0; k < before.size(); ++k)
        ASSERT_FLOAT_EQ (probe->postSpectrumDb[k], std::max (before[k] - 1.5f, -120.0f)) << "bin " << k;
    tick (79);
    EXPECT_GT (probe->postSpectrumDb[100], -120.0f);
    tick (5);
    for (const auto* spectrum : { &probe->preSpectrumDb, &probe->postSpectrumDb })
        EXPECT_EQ (*std::max_element (spectrum->begin(), spectrum->end()), -120.0f);
}

TEST_F (BoardAnalyzerTest, FrozenOrOffDrainsTheQueuesAndLeavesTheAnalyzerAlone)
{
    struct Row { const char* what; std::function<void()> stop, resume; };
    const Row rows[] = {
        { "frozen", [this] { probe->analyzerFrozen = true; },
          [this] { probe->analyzerFrozen = false; } },
        { "Off", [this] { setMode (0); }, [this] { setMode (3); } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        openBoard();
        setMode (3);
        probe->setPeakHold (true);
        probe->setResonanceHunter (true);
        feed (10, sineFrame (100, 1.0f), sineFrame (200, 0.5f));
        r.stop();
        tick();   // an Off mode restarts the peak line once; from here on nothing may move
        const auto post = probe->postSpectrumDb, pre = probe->preSpectrumDb, peak = probe->peakHoldDb;
        const auto persistence = probe->resonancePersistence;

        feed (5, sineFrame (300, 1.0f), sineFrame (400, 1.0f), 10);
        EXPECT_EQ (processor->analyzerPostFifo.getNumReady(), 0);
        EXPECT_EQ (processor->analyzerPreFifo.getNumReady(), 0);
        tick (3);   // no frames: no decay either
        EXPECT_EQ (probe->postSpectrumDb, post);
        EXPECT_EQ (probe->preSpectrumDb, pre);
        EXPECT_EQ (probe->peakHoldDb, peak);
        EXPECT_EQ (probe->resonancePersistence, persistence);

        // Resuming smooths on from the values kept.
        r.resume();
        tick();
        EXPECT_FLOAT_EQ (probe->postSpectrumDb[100], post[100] - 1.5f);
    }
}

TEST_F (BoardAnalyzerTest, ANewGenerationResetsEverythingInTheSameTickAndNothingIsDrawnOrCutBefore)
{
    setMode (3);
    probe->setPeakHold (true);
    probe->setResonanceHunter (true);
    feed (10, sineFrame (100, 1.0f), sineFrame (200, 1.0f));
    probe->resonancePicks[0] = { 200, 4687.5f, 6.0f, 20.0f, 1.0f };
    probe->resonancePickCount = 1;
    probe->hoveredResonance = 0;
    push (processor->analyzerPostFifo, sineFrame (50, 1.0f), 5);
    push (processor->analyzerPreFifo, sineFrame (50, 1.0f), 5);

    processor->prepareToPlay (96000.0, 512);
    ASSERT_NE (processor->analyzerGeneration.load(), probe->analyzerGenerationSeen);

    // Before the board has seen the new generation: no spectrum drawn (the board looks as with
    // the analyzer Off), no cut.
    const auto beforeTheReset = paintBoard();
    setMode (0);
    EXPECT_TRUE (kelvane::test::sameImages (beforeTheReset, paintBoard()));
    setMode (3);
    const int on = bandsOn();
    probe->cutResonance (0);
    EXPECT_EQ (bandsOn(), on);
    EXPECT_EQ (probe->resonancePickCount, 1);

    tick();
    EXPECT_EQ (probe->analyzerGenerationSeen, processor->analyzerGeneration.load());
    EXPECT_TRUE (probe->lastTickRepaint.whole);
    EXPECT_EQ (processor->analyzerPostFifo.getNumReady(), 0);
    EXPECT_EQ (processor->analyzerPreFifo.getNumReady(), 0);
    // The frames queued under the old rate were dropped, not analysed.
    EXPECT_EQ (*std::max_element (probe->postSpectrumDb.begin(), probe->postSpectrumDb.end()), -120.0f);
    EXPECT_EQ (*std::max_element (probe->preSpectrumDb.begin(), probe->preSpectrumDb.end()), -120.0f);
    // The restarted peak line already took its first fall of this tick.
    EXPECT_LE (*std::max_element (probe->peakHoldDb.begin(), probe->peakHoldDb.end()), -90.0f);
    EXPECT_EQ (probe->resonancePickCount, 0);
    EXPECT_EQ (probe->hoveredResonance, -1);
    EXPECT_EQ (*std::max_element (probe->resonancePersistence.begin(), probe->resonancePersistence.end()), 0.0f);
}

TEST_F (BoardAnalyzerTest, AFullQueueDropsFramesWithoutHarmAndTheNextDrainKeepsUp)
{
    setMode (2);
    // With nobody reading, a second of audio fills the queues and the rest is dropped.
    juce::AudioBuffer<float> buffer (2, 48000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float s = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / 2048.0);
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, s);
    }
    testing_helpers::process (*processor, buffer);
    EXPECT_EQ (processor->analyzerPostFifo.getNumReady(), AnalyzerFifo::capacity);
    EXPECT_FALSE (processor->analyzerPostFifo.push (sineFrame (3, 1.0f).data()));

    tick();
    EXPECT_EQ (processor->analyzerPostFifo.getNumReady(), 0);
    EXPECT_EQ (processor->analyzerPreFifo.getNumReady(), 0);
    EXPECT_EQ (loudestBin (probe->postSpectrumDb), 100);
    EXPECT_NEAR (probe->postSpectrumDb[100], 0.0f, 0.1f);

    // Then a tick's worth of audio at a time: every tick drains what arrived.
    juce::AudioBuffer<float> tickBuffer (2, 1600);
    tickBuffer.clear();
    for (int t = 0; t < 5; ++t)
    {
        testing_helpers::process (*processor, tickBuffer);
        EXPECT_GE (processor->analyzerPostFifo.getNumReady(), 3);
        tick();
        EXPECT_EQ (processor->analyzerPostFifo.getNumReady(), 0);
    }
}

//==============================================================================
TEST_F (BoardAnalyzerTest, PeakHoldFallsPerTickAndRestartsOnAModeOrChannelChange)
{
    struct Row { const char* what; std::function<void()> change; bool off; };
    const Row rows[] = {
        { "mode Pre+Post", [this] { setMode (3); }, false },
        { "mode Off", [this] { setMode (0); }, true },
        { "channel Mid", [this] { processor->analyzerChannel = 1; }, false },
        { "channel Side", [this] { processor->analyzerChannel = 2; }, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        openBoard();
        setMode (2);
        processor->analyzerChannel = 0;
        probe->setPeakHold (true);
        feed (15, sineFrame (100, 1.0f), sineFrame (100, 1.0f));
        const float held = probe->peakHoldDb[100];
        EXPECT_NEAR (held, 6.02f, 0.05f);

        tick (10);   // no frames: the spectrum sinks 1.5 dB a tick, the hold 0.15
        EXPECT_NEAR (probe->peakHoldDb[100], held - 1.5f, 1e-3f);
        EXPECT_LT (probe->postSpectrumDb[100], held - 14.0f);

        r.change();
        tick();
        if (r.off)
        {
            EXPECT_EQ (*std::max_element (probe->peakHoldDb.begin(), probe->peakHoldDb.end()), -90.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (probe->peakHoldDb[100], probe->postSpectrumDb[100]);
        }
    }
}

//==============================================================================
TEST_F (BoardAnalyzerTest, HunterPicksANarrowPeakAfterItPersistsAndHoldsItThroughTheHysteresis)
{
    const auto peak = spectrumWithPeaks (-60.0f, { { 100, 20.0f } });
    const auto flat = spectrumWithPeaks (-60.0f, {});
    hunt (peak, 45);
    EXPECT_EQ (probe->resonancePickCount, 0);
    hunt (peak, 1);
    ASSERT_EQ (pickBins(), std::vector<int> { 100 });
    const auto& pick = probe->resonancePicks[0];
    EXPECT_FLOAT_EQ (pick.frequencyHz, 100.0f * 48000.0f / 2048.0f);
    EXPECT_FLOAT_EQ (pick.levelDb, -40.0f);
    EXPECT_NEAR (pick.prominenceDb, 20.0f - 20.0f / 71.0f, 1e-3f);
    EXPECT_NEAR (pick.persistence, 1.0f - std::pow (0.98f, 46.0f), 1e-4f);

    // Just flagged, it stays marked 20 more steps after the peak goes; a long-standing one 45.
    hunt (flat, 20);
    EXPECT_EQ (probe->resonancePickCount, 1);
    hunt (flat, 1);
    EXPECT_EQ (probe->resonancePickCount, 0);

    hunt (peak, 400);
    hunt (flat, 45);
    EXPECT_EQ (probe->resonancePickCount, 1);
    hunt (flat, 1);
    EXPECT_EQ (probe->resonancePickCount, 0);
}

TEST_F (BoardAnalyzerTest, HunterTableOfSpectra)
{
    struct Row { const char* what; std::vector<float> spectrum; std::vector<int> picks; };
    std::vector<float> hump (1024, -60.0f);
    for (int k = 1; k < 1024; ++k)
        hump[(size_t) k] += 14.0f * std::exp (-std::pow (std::log2 (k / 200.0), 2.0) / (2.0 * 0.5 * 0.5));
    const Row rows[] = {
        { "narrow peak", spectrumWithPeaks (-60.0f, { { 100, 20.0f } }), { 100 } },
        { "too small a peak", spectrumWithPeaks (-60.0f, { { 100, 7.0f } }), {} },
        { "broad hump", hump, {} },
        { "outside 100 Hz to 16 kHz", spectrumWithPeaks (-60.0f, { { 3, 30.0f }, { 700, 30.0f } }), {} },
        // Seven peaks: the five most prominent, none within a third of an octave of another.
        { "seven peaks", spectrumWithPeaks (-70.0f, { { 20, 30.0f }, { 24, 35.0f }, { 50, 25.0f }, { 100, 20.0f },
                                                      { 200, 28.0f }, { 400, 15.0f }, { 600, 22.0f } }),
          { 24, 200, 50, 600, 100 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        openBoard();
        hunt (r.spectrum, 100);
        EXPECT_EQ (pickBins(), r.picks);
        for (int p = 1; p < probe->resonancePickCount; ++p)
            EXPECT_GE (probe->resonancePicks[p - 1].prominenceDb, probe->resonancePicks[p].prominenceDb);
    }
}

TEST_F (BoardAnalyzerTest, HuntedBinsFollowTheHostRate)
{
    struct Row { double rate; int bin; bool picked; };
    const Row rows[] = {
        { 48000.0, 3, false },    // 70 Hz
        { 96000.0, 3, true },     // 141 Hz
        { 48000.0, 400, true },   // 9.4 kHz
        { 96000.0, 400, false },  // 18.8 kHz
        { 384000.0, 30, true },   // 5.6 kHz
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.rate) + " Hz, bin " + juce::String (r.bin));
        prepareAt (r.rate);
        hunt (spectrumWithPeaks (-70.0f, { { r.bin, 30.0f } }), 60);
        EXPECT_EQ (pickBins(), r.picked ? std::vector<int> { r.bin } : std::vector<int> {});
        if (r.picked)
        {
            EXPECT_FLOAT_EQ (probe->resonancePicks[0].frequencyHz, (float) (r.bin * r.rate / 2048.0));
        }
    }
}

TEST_F (BoardAnalyzerTest, At384KilohertzNoPickSitsAtDc)
{
    prepareAt (384000.0);
    // DC and the lowest bins far above everything, then a falling slope with a peak on it.
    std::vector<float> spectrum (1024, -80.0f);
    spectrum[0] = 6.0f;
    spectrum[1] = -10.0f;
    spectrum[2] = -40.0f;
    spectrum[40] = -30.0f;
    hunt (spectrum, 80);
    ASSERT_GE (probe->resonancePickCount, 1);
    for (int p = 0; p < probe->resonancePickCount; ++p)
        EXPECT_GE (probe->resonancePicks[p].bin, 1);
    EXPECT_EQ (probe->resonancePersistence[0], 0.0f);
}

//==============================================================================
TEST_F (BoardAnalyzerTest, CutResonanceAddsASelectedBellAsOneStep)
{
    probe->setResonanceHunter (true);
    hunt (spectrumWithPeaks (-60.0f, { { 100, 20.0f } }), 50);
    ASSERT_EQ (probe->resonancePickCount, 1);
    const auto pick = probe->resonancePicks[0];
    const float gain = BoardTestAccess::resonanceCutGain (pick);
    EXPECT_NEAR (gain, -0.6f * pick.prominenceDb, 1e-4f);
    // The pointer rests on the marker, then clicks it.
    const auto marker = probe->resonanceMarkerCentre (pick, (float) boardHeight);
    pointerMove (marker);
    ASSERT_EQ (probe->hoveredResonance, 0);

    flushToUndo();
    processor->undoManager.clearUndoHistory();
    gestures->reset();
    const int on = bandsOn();
    pointerDown (marker);
    pointerUp();

    ASSERT_EQ (bandsOn(), on + 1);
    const int band = on;   // the first free band: bands 1 to 4 are on by default
    EXPECT_EQ (parameterValue (bandId (band, Ids::on)), 1.0f);
    EXPECT_EQ ((int) parameterValue (bandId (band, Ids::type)), (int) FilterType::bell);
    EXPECT_NEAR (parameterValue (bandId (band, Ids::freq)), pick.frequencyHz, 0.5f);
    EXPECT_NEAR (parameterValue (bandId (band, Ids::gain)), gain, 0.051f);
    EXPECT_NEAR (parameterValue (bandId (band, Ids::q)), 8.0f, 0.01f);
    EXPECT_EQ (gestures->openGestures(), 0);
    EXPECT_GE (gestures->begins (bandId (band, Ids::q)), 1);
    EXPECT_EQ (probe->selectAnim[band], -0.4f);

    EXPECT_EQ (probe->resonancePickCount, 0);
    EXPECT_EQ (probe->hoveredResonance, -1);
    EXPECT_EQ (probe->resonancePersistence[100], 0.0f);
    EXPECT_FALSE (probe->resonanceFlags[100]);

    flushToUndo();
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Cut resonance");
    processor->undoManager.undo();
    EXPECT_EQ (bandsOn(), on);
    EXPECT_FALSE (processor->undoManager.canUndo());

    // The hunter reads the spectrum before the EQ: the same resonance is marked anew, later.
    hunt (spectrumWithPeaks (-60.0f, { { 100, 20.0f } }), 45);
    EXPECT_EQ (probe->resonancePickCount, 0);
    hunt (spectrumWithPeaks (-60.0f, { { 100, 20.0f } }), 1);
    EXPECT_EQ (probe->resonancePickCount, 1);
}

TEST_F (BoardAnalyzerTest, CutResonanceWithEveryBandOnOnlyRemovesTheMarker)
{
    for (int b = 0; b < Ids::numBands; ++b)
        setParameter (bandId (b, Ids::on), 1.0f);
    probe->setResonanceHunter (true);
    probe->resonancePicks[0] = { 50, 1171.875f, -30.0f, 12.0f, 0.9f };
    probe->resonancePicks[1] = { 100, 2343.75f, -35.0f, 15.0f, 0.8f };
    probe->resonancePicks[2] = { 200, 4687.5f, -40.0f, 10.0f, 0.7f };
    probe->resonancePickCount = 3;
    probe->resonancePersistence[100] = 0.8f;
    probe->resonanceFlags[100] = true;
    pointerMove (probe->resonanceMarkerCentre (probe->resonancePicks[2], (float) boardHeight));
    ASSERT_EQ (probe->hoveredResonance, 2);

    flushToUndo();
    processor->undoManager.clearUndoHistory();
    gestures->reset();
    probe->cutResonance (1);

    EXPECT_EQ (gestures->totalBegins(), 0);
    EXPECT_EQ (probe->resonancePickCount, 2);
    EXPECT_EQ (probe->resonancePicks[0].bin, 50);
    EXPECT_EQ (probe->resonancePicks[1].bin, 200);
    EXPECT_EQ (probe->hoveredResonance, 1);   // still on the marker it was on
    EXPECT_EQ (probe->resonancePersistence[100], 0.0f);
    EXPECT_FALSE (probe->resonanceFlags[100]);

    // No empty "Cut resonance" step is left open to name the next edit.
    setParameter (bandId (3, Ids::gain), 4.0f);
    flushToUndo();
    ASSERT_TRUE (processor->undoManager.canUndo());
    EXPECT_NE (processor->undoManager.getUndoDescription(), "Cut resonance");

    // Indices that hold no pick do nothing.
    for (int index : { -1, 2, 5 })
    {
        probe->cutResonance (index);
        EXPECT_EQ (probe->resonancePickCount, 2) << index;
    }
}

//==============================================================================
TEST_F (BoardAnalyzerTest, ASilentFrozenOrOffAnalyzerAsksForNoRepaint)
{
    setMode (3);
    setBand (0, FilterType::bell, 1000.0f, 3.0f);   // no empty-board hint animating
    (void) paintBoard();
    ASSERT_TRUE (settle());
    tick (3);
    EXPECT_FALSE (probe->lastTickRepaint.any());

    // A value sinking to -90 asks for one more repaint once there, then none.
    probe->postSpectrumDb[100] = -87.0f;
    tick();
    EXPECT_TRUE (probe->lastTickRepaint.any());
    (void) paintBoard();
    tick();
    EXPECT_EQ (probe->postSpectrumDb[100], -90.0f);
    EXPECT_TRUE (probe->lastTickRepaint.any());
    (void) paintBoard();
    tick();
    EXPECT_FALSE (probe->lastTickRepaint.any());

    struct Row { const char* what; std::function<void()> stop; };
    const Row rows[] = { { "frozen", [this] { probe->analyzerFrozen = true; } },
                         { "Off", [this] { setMode (0); } } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        probe->analyzerFrozen = false;
        setMode (3);
        feed (3, sineFrame (100, 1.0f), sineFrame (100, 1.0f));
        EXPECT_TRUE (probe->lastTickRepaint.any());
        r.stop();
        (void) paintBoard();
        tick();
        (void) paintBoard();
        feed (3, sineFrame (100, 1.0f), sineFrame (100, 1.0f));
        EXPECT_FALSE (probe->lastTickRepaint.any());
        EXPECT_FALSE (probe->analyzerSilent);
    }
}

//==============================================================================
TEST_F (BoardAnalyzerTest, ChannelTagAndLegendDrawInTheirOwnPlace)
{
    setMode (3);
    for (int b = 0; b < Ids::numBands; ++b)
        setParameter (bandId (b, Ids::on), 0.0f);
    struct Row { const char* what; int mode, channel; juce::Rectangle<int> area; };
    const Row rows[] = { { "MID beside the legend", 3, 1, { 88, 6, 36, 12 } },
                         { "SIDE alone", 2, 2, { 8, 6, 36, 12 } },
                         { "SIDE with the analyzer Off", 0, 2, { 8, 6, 36, 12 } } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        setMode (r.mode);
        processor->analyzerChannel = 0;
        const auto before = paintBoard();
        processor->analyzerChannel = r.channel;
        const auto changed = kelvane::test::diffBounds (before, paintBoard());
        EXPECT_FALSE (changed.isEmpty());
        EXPECT_TRUE (r.area.contains (changed)) << changed.toString();
    }
}

TEST_F (BoardAnalyzerTest, CrosshairOnlyOverFreeBoardWithTheAnalyzerOn)
{
    // The pointer comes onto the board (a move, or a press and drag) and leaves it again; the
    // crosshair is the full-height line at the pointer, so the column there differs between the
    // two pictures at the top and bottom edges exactly when it is drawn.
    const juce::Point<float> free { 640.0f, 300.0f };
    struct Row { const char* what; int mode; std::function<juce::Point<float>()> enter; bool drawn; };
    const Row rows[] = {
        { "pointer over the board", 3, [&] { pointerMove (free); return free; }, true },
        { "Pre only: no level, still a crosshair", 1, [&] { pointerMove (free); return free; }, true },
        { "analyzer Off", 0, [&] { pointerMove (free); return free; }, false },
        { "over a node", 3, [this] { pointerMove (board->nodePosition (0)); return board->nodePosition (0); }, false },
        { "over a dynamic handle", 3, [this]
          {
              // A range of +12 dB puts the handle well clear of its node.
              setParameter (bandId (1, Ids::dynOn), 1.0f);
              setParameter (bandId (1, Ids::dynRange), 12.0f);
              pointerMove (probe->dynTargetPosition (1));
              return probe->dynTargetPosition (1);
          }, false },
        { "dragging a node", 3, [&] { pointerDown (board->nodePosition (0)); pointerDrag (free); return free; }, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        openBoard();
        setMode (r.mode);
        feed (5, sineFrame (100, 0.5f), sineFrame (100, 0.5f));
        const auto at = r.enter();
        ASSERT_EQ (probe->hoveredBand >= 0 || probe->hoveredDynHandle >= 0 || probe->draggingNode, ! r.drawn && r.mode != 0);
        const auto over = paintBoard();
        if (probe->draggingNode)
            pointerUp();
        board->mouseExit (kelvane::test::mouseEventAt (*board, at));
        const auto away = paintBoard();

        const int x = (int) at.x;
        const bool line = over.getPixelAt (x, 2) != away.getPixelAt (x, 2)
                          && over.getPixelAt (x, boardHeight - 3) != away.getPixelAt (x, boardHeight - 3);
        EXPECT_EQ (line, r.drawn);
        if (r.drawn)
        {
            // Over free board nothing else changes: the line at the pointer and the read-out box to
            // its right, above it.
            const auto changed = kelvane::test::diffBounds (over, away);
            EXPECT_EQ (changed.getY(), 0);
            EXPECT_EQ (changed.getBottom(), boardHeight);
            EXPECT_EQ (changed.getX(), 640);
            EXPECT_GT (changed.getRight(), 640 + 12 + 60);
        }
    }
    // Off the left edge the line stays at x = 0.
    setMode (3);
    pointerMove ({ -20.0f, 300.0f });
    const auto over = paintBoard();
    board->mouseExit (kelvane::test::mouseEventAt (*board, { -20.0f, 300.0f }));
    EXPECT_NE (over.getPixelAt (0, 100), paintBoard().getPixelAt (0, 100));
}

// The largest difference of any colour channel between two pictures of one size.
static int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                 p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}

//==============================================================================
// The screen as a window keeps it: what was painted before stays where a tick asks for nothing.
TEST_F (BoardAnalyzerTest, AMovingAnalyzerRepaintsOnlyWhatItChangedAndThatIsEnough)
{
    struct Row { const char* what; float scale; bool peakAndHunter, pointer; };
    const Row rows[] = {
        { "Pre+Post at scale 1", 1.0f, false, false },
        { "with the peak line, the markers and, under the pointer, the crosshair", 1.0f, true, true },
        { "at scale 1.3, strips between device pixels", 1.3f, true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        openBoard();
        setBand (0, FilterType::lowCut, 80.0f, 0.0f, 0.71f);
        setBand (1, FilterType::bell, 2500.0f, -8.0f, 6.0f);
        setBand (2, FilterType::highShelf, 8000.0f, 3.0f, 0.7f);
        setMode (3);
        probe->setPeakHold (row.peakAndHunter);
        probe->setResonanceHunter (row.peakAndHunter);
        if (row.pointer)
            pointerMove ({ 700.0f, 240.0f });
        feedScene (75);

        const auto size = juce::Rectangle<float> (1300.0f, 572.0f).transformedBy (juce::AffineTransform::scale (row.scale))
                              .getSmallestIntegerContainer();
        auto paintInto = [&] (juce::Image& image, const juce::RectangleList<int>* area)
        {
            juce::Graphics g (image);
            if (area != nullptr)
            {
                juce::RectangleList<int> pixels;
                for (const auto& r : *area)
                    pixels.add (r.toFloat().transformedBy (juce::AffineTransform::scale (row.scale)).getSmallestIntegerContainer());
                g.reduceClipRegion (pixels);
            }
            g.addTransform (juce::AffineTransform::scale (row.scale));
            board->paint (g);
        };
        juce::Image screen (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        paintInto (screen, nullptr);
        int partialTicks = 0;
        for (int t = 0; t < 12; ++t)
        {
            feedScene (1);
            const auto& asked = probe->lastTickRepaint;
            if (asked.whole)
            {
                paintInto (screen, nullptr);
                continue;
            }
            ++partialTicks;
            ASSERT_FALSE (asked.spectrum.isEmpty());
            int area = 0;
            for (const auto& r : asked.spectrum)
                area += r.getWidth() * r.getHeight();
            EXPECT_LT (area, boardWidth * boardHeight / 2);
            EXPECT_LT (asked.spectrum.getNumRectangles(), 20);

            paintInto (screen, &asked.spectrum);
            juce::Image whole (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
            paintInto (whole, nullptr);
            // Shapes drawn across the seam of two asked rectangles may round a level apart.
            ASSERT_LE (largestDifference (screen, whole), 2) << "tick " << t;
        }
        EXPECT_GE (partialTicks, 10);
    }
}

//==============================================================================
TEST_F (BoardAnalyzerTest, Pictures)
{
    setBand (0, FilterType::lowCut, 80.0f, 0.0f, 0.71f);
    setBand (1, FilterType::bell, 2500.0f, -8.0f, 6.0f);
    setBand (2, FilterType::highShelf, 8000.0f, 3.0f, 0.7f);
    setParameter (bandId (3, Ids::on), 0.0f);

    setMode (3);
    processor->analyzerChannel = 1;
    feedScene (40);
    kelvane::test::writePng (paintBoard(), "board-analyzer-prepost.png");
    processor->analyzerChannel = 0;

    openBoard();
    setMode (2);
    probe->setPeakHold (true);
    feedScene (30);
    // A loud moment leaves its peak line above the spectrum that follows.
    for (int t = 0; t < 4; ++t)
    {
        auto loud = sceneFrame (sceneIndex++, true, random);
        for (auto& s : loud)
            s *= 3.0f;
        push (processor->analyzerPostFifo, loud, 3);
        tick();
    }
    feedScene (25);
    kelvane::test::writePng (paintBoard(), "board-analyzer-peakhold.png");

    openBoard();
    setMode (3);
    feedScene (30);
    probe->analyzerFrozen = true;
    feedScene (5);
    kelvane::test::writePng (paintBoard(), "board-analyzer-frozen.png");

    openBoard();
    setMode (3);
    probe->setResonanceHunter (true);
    feedScene (70);
    EXPECT_GE (probe->resonancePickCount, 2);
    pointerMove (probe->resonanceMarkerCentre (probe->resonancePicks[0], (float) boardHeight));
    EXPECT_EQ (probe->hoveredResonance, 0);
    kelvane::test::writePng (paintBoard(), "board-resonance-picks.png");
    // Crosshair near the right edge: the read-out box flips to the left of the line.
    pointerMove ({ (float) boardWidth - 30.0f, 120.0f });
    kelvane::test::writePng (paintBoard(), "board-analyzer-crosshair-right.png");
}
