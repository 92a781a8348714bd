/*
 * Checks the level meter from its arithmetic up to its pixels. The first two tests need no
 * component: they run peaks through MeterState::update and convert levels to read-out text and bar
 * fraction. The others share a fixture that stores peaks in a processor, calls the meter's timer
 * callback by hand and then looks at its state, the areas it asked to repaint, the fills it drew
 * or a picture of it. Levels, holds and clip marks carry over from one tick to the next, so tests
 * that record repaints first bring the meter into a known state and install the recorder after
 * that.
 */
#include <gtest/gtest.h>

#include "ChalkTestSupport.h"
#include "EditorPanelTestSupport.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/Palette.h"
#include "ui/editor/IOMeter.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using kelvane::test::mouseEventAt;
using kelvane::test::writePng;
using kelvane::test::RecordedFill;
using kelvane::test::RepaintRecorder;
using kelvane::ui::IOMeter;
using kelvane::ui::Palette;

namespace
{
// Non-finite values stand for a broken signal, which the meter has to treat as silence.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One peak followed by the given number of zero peaks, so update runs silentTicks + 1 times in
// all.
std::vector<float> peaksThenSilence (float peak, int silentTicks)
{
    std::vector<float> peaks { peak };
    peaks.insert (peaks.end(), (size_t) silentTicks, 0.0f);
    return peaks;
}

// What is left of a level after n ticks that each take 7 % off.
float pow93 (int n) { return std::pow (0.93f, (float) n); }
} // namespace

// Runs each sequence from its start state and checks what the last update leaves behind. The
// return value is true even for a steady 0.5 and false for an update that finds the meter already
// at silence.
TEST (IOMeterState, UpdateSequences)
{
    struct Row
    {
        const char* what;
        IOMeter::MeterState start;
        std::vector<float> peaks;
        float level, hold;
        int holdTicks;
        bool lastReturn;
    };
    // A rise covers 75 % of the distance to the peak: from 0.2 towards 0.6 gives 0.2 + 0.75 x 0.4
    // = 0.5. A fall covers 7 % of the distance, towards the peak and not towards zero: from
    // 0.00001 with a peak of 0.000001 it gives 0.000001 + 0.93 x 0.000009 = 0.00000937. A peak
    // that reaches the hold sets the countdown to 45; a lower one takes 1 off, and once the
    // countdown is at 0 the hold shrinks by 4 % a tick, as from 0.5 to 0.48.
    const Row rows[] = {
        { "attack covers 75 %", {}, { 1.0f }, 0.75f, 1.0f, 45, true },
        { "attack twice", {}, { 1.0f, 1.0f }, 0.9375f, 1.0f, 45, true },
        { "rise from a level", { 0.2f, 1.0f, 30 }, { 0.6f }, 0.5f, 1.0f, 29, true },
        { "hold stays 45 ticks", {}, peaksThenSilence (0.5f, 45), 0.375f * pow93 (45), 0.5f, 0, true },
        { "then the hold falls", {}, peaksThenSilence (0.5f, 46), 0.375f * pow93 (46), 0.48f, 0, true },
        { "hold falls 4 % per tick", {}, peaksThenSilence (0.5f, 50), 0.375f * pow93 (50),
          0.5f * std::pow (0.96f, 5.0f), 0, true },
        { "level falls 7 % per tick", {}, peaksThenSilence (0.5f, 10), 0.375f * pow93 (10), 0.5f, 35, true },
        { "silence reaches exactly 0", {}, peaksThenSilence (0.5f, 400), 0.0f, 0.0f, 45, false },
        { "idle at silence", {}, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0f, 45, false },
        { "a lower peak keeps the hold", { 0.0f, 0.8f, 10 }, { 0.4f }, 0.3f, 0.8f, 9, true },
        { "an equal peak rearms the hold", { 0.5f, 0.5f, 3 }, { 0.5f }, 0.5f, 0.5f, 45, true },
        { "NaN counts as 0", { 0.5f, 0.5f, 10 }, { notANumber }, 0.465f, 0.5f, 9, true },
        { "infinity counts as 0", { 0.5f, 0.5f, 10 }, { infinity }, 0.465f, 0.5f, 9, true },
        { "broken state takes the peak", { notANumber, infinity, 3 }, { 0.25f }, 0.25f, 0.25f, 45, true },
        { "tiny level snaps to 0", { 0.00001f, 0.0f, 45 }, { 0.0f }, 0.0f, 0.0f, 45, true },
        { "tiny peak keeps a level", { 0.00001f, 0.00002f, 45 }, { 0.000001f }, 0.00000937f, 0.00002f, 44, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Works on a copy, since update changes the state in place.
        auto state = row.start;
        bool last = false;
        for (float peak : row.peaks)
            last = state.update (peak);
        // The tolerance is relative, because the expected levels run from 1 down to about 0.00001;
        // the small constant covers an expected 0.
        EXPECT_NEAR (state.level, row.level, 2.0e-5f * row.level + 1.0e-10f);
        EXPECT_NEAR (state.hold, row.hold, 2.0e-5f * row.hold + 1.0e-10f);
        EXPECT_EQ (state.level == 0.0f, row.level == 0.0f);   // silence is exactly 0, a level never is
        EXPECT_EQ (state.hold == 0.0f, row.hold == 0.0f);
        EXPECT_EQ (state.holdTicks, row.holdTicks);
        EXPECT_EQ (last, row.lastReturn);
    }
}

// The scale runs from -60 dB to +3 dB, 63 dB in all. A level of 0.5 is -6.02 dB, so its fraction
// is 53.98 / 63 = 0.857.
TEST (IOMeterScale, ReadoutTextsAndBarFractions)
{
    struct Row { float level; const char* text; float fraction; };
    // The text turns to minus infinity from -59.5 dB down, while the fraction reaches 0 only at
    // -60 dB. A level of 0.001059 therefore reads as silence and still has a fraction of about
    // 0.008. Negative and NaN levels, which have no logarithm, count as silence in both.
    const Row rows[] = {
        { 1.0f, "0.0", 60.0f / 63.0f },
        { 0.5f, "-6.0", (60.0f - 6.0206f) / 63.0f },
        { 0.2427f, "-12.3", (60.0f - 12.2987f) / 63.0f },
        { 1.274f, "2.1", (60.0f + 2.1028f) / 63.0f },
        { 1.4125f, "3.0", 1.0f },
        { 4.0f, "12.0", (60.0f + 12.0412f) / 63.0f },   // above the top: the bar caps it at 1
        { 0.001059f, "-\xe2\x88\x9e", (60.0f - 59.5018f) / 63.0f },   // just at or below -59.5 dB
        { 0.00106f, "-59.5", (60.0f - 59.4939f) / 63.0f },
        { 0.001f, "-\xe2\x88\x9e", 0.0f },
        { 0.0000001f, "-\xe2\x88\x9e", 0.0f },
        { 0.0f, "-\xe2\x88\x9e", 0.0f },
        { -0.5f, "-\xe2\x88\x9e", 0.0f },
        { notANumber, "-\xe2\x88\x9e", 0.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.level);
        // The infinity sign is given as UTF-8 bytes, so it needs fromUTF8 to become a single
        // character.
        EXPECT_EQ (IOMeter::readoutText (row.level), juce::String::fromUTF8 (row.text));
        EXPECT_NEAR (IOMeter::levelToFraction (row.level), row.fraction, 1.0e-4f);
    }
}

//==============================================================================
// A 100 x 572 meter on a fresh processor, visible, with the shared fonts held.
class IOMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes a share in the fonts before the meter exists; TearDown gives it back after the
        // meter has gone.
        ++kelvane::ui::fontUserCount;
        meter = std::make_unique<IOMeter> (processor);
        meter->setBounds (0, 0, 100, 572);
        meter->setVisible (true);
    }

    void TearDown() override
    {
        // The meter goes first, while the fonts and the processor it was built with are still
        // there.
        meter.reset();
        kelvane::ui::releaseSharedFonts();
    }

    // One timer step with chosen peaks. Calling the callback directly keeps the tests independent
    // of real time and of a running message loop.
    void tick (float inLeft, float inRight, float outLeft, float outRight)
    {
        processor.inputPeak[0] = inLeft;
        processor.inputPeak[1] = inRight;
        processor.outputPeak[0] = outLeft;
        processor.outputPeak[1] = outRight;
        meter->timerCallback();
    }

    // A click in the middle of the meter, well away from the read-outs at the bottom.
    void click() { meter->mouseDown (mouseEventAt (*meter, { 50.0f, 300.0f })); }

    // Paints into a recorder that keeps the kind, colour and bounds of the fills, for tests that
    // ask what was drawn and not how the pixels look.
    std::vector<RecordedFill> recordPaint()
    {
        return kelvane::test::recordFills ([this] (juce::Graphics& g) { meter->paint (g); }, meter->getWidth(),
                                           meter->getHeight());
    }

    // Rendered at scale 1, so a pixel in the picture has the same coordinates as in the component.
    juce::Image snapshot() { return meter->createComponentSnapshot (meter->getLocalBounds(), true, 1.0f); }


    // Declared before the meter, so it is built first and destroyed last.
    QuorvinaQAudioProcessor processor;
    std::unique_ptr<IOMeter> meter;
};

TEST_F (IOMeterTest, TakesEachPeakOnceAndFeedsTheBars)
{
    tick (0.2f, 0.6f, 0.3f, 0.1f);
    // The meter resets a peak to 0 when it takes it, so the same peak is not counted again on the
    // next tick.
    EXPECT_EQ (processor.inputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor.inputPeak[1].load(), 0.0f);
    EXPECT_EQ (processor.outputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor.outputPeak[1].load(), 0.0f);
    // The input's two channels share one bar, fed by the larger peak: 0.75 x 0.6 = 0.45. The
    // output channels have a bar each, with 0.75 x 0.3 = 0.225 and 0.75 x 0.1 = 0.075.
    EXPECT_FLOAT_EQ (meter->inputMeter.level, 0.45f);   // the louder input channel
    EXPECT_FLOAT_EQ (meter->outputLeftMeter.level, 0.225f);
    EXPECT_FLOAT_EQ (meter->outputRightMeter.level, 0.075f);

    // A broken channel counts as silence and does not hide the other one.
    tick (notANumber, 0.6f, infinity, 0.1f);
    EXPECT_FLOAT_EQ (meter->inputMeter.hold, 0.6f);
    // The infinite peak counts as 0, so the left level just falls a step from 0.225, and no clip
    // mark is set.
    EXPECT_TRUE (std::isfinite (meter->outputLeftMeter.level));
    EXPECT_FALSE (meter->outputClipped);
}

// The mark is set by the raw peak reaching 1.0, on either channel of a side, and not by the
// smoothed level, which gets only 75 % of the way there in one tick.
TEST_F (IOMeterTest, ClipMarksLatchAtZeroDecibelsUntilAClick)
{
    struct Row { const char* what; float inL, inR, outL, outR; bool inputClip, outputClip; };
    const Row rows[] = {
        { "just below 0 dBFS", 0.999f, 0.999f, 0.999f, 0.999f, false, false },
        { "input left at 0 dBFS", 1.0f, 0.0f, 0.0f, 0.0f, true, false },
        { "input right above", 0.0f, 1.5f, 0.0f, 0.0f, true, false },
        { "output left at 0 dBFS", 0.0f, 0.0f, 1.0f, 0.0f, false, true },
        { "output right at 0 dBFS", 0.0f, 0.0f, 0.0f, 1.0f, false, true },
        { "both", 1.0f, 1.0f, 1.0f, 1.0f, true, true },
        { "non-finite counts as silence", notANumber, infinity, infinity, notANumber, false, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The marks latch, so they have to be cleared by hand before the next row.
        meter->inputClipped = meter->outputClipped = false;
        tick (row.inL, row.inR, row.outL, row.outR);
        EXPECT_EQ (meter->inputClipped, row.inputClip);
        EXPECT_EQ (meter->outputClipped, row.outputClip);
        // A hundred silent ticks outlast the 45-tick hold, which shows that the mark does not go
        // away with the hold line.
        for (int i = 0; i < 100; ++i)
            tick (0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ (meter->inputClipped, row.inputClip) << "latched after the signal stops";
        EXPECT_EQ (meter->outputClipped, row.outputClip);
    }

    tick (1.0f, 0.0f, 0.0f, 0.0f);
    // Installed after the clipping tick, so that the recorded areas come from the click alone.
    auto& recorder = RepaintRecorder::installOn (*meter);
    click();
    EXPECT_FALSE (meter->inputClipped);
    EXPECT_FALSE (meter->outputClipped);
    // The marks are the read-outs' colour: only they repaint.
    ASSERT_FALSE (recorder.areas.empty());
    EXPECT_TRUE (meter->readoutArea (0).getUnion (meter->readoutArea (1)).contains (recorder.united()));
    for (int bar = 0; bar < 3; ++bar)
        EXPECT_FALSE (recorder.united().intersects (meter->barArea (bar)));

    recorder.areas.clear();
    click();   // nothing to clear: nothing to repaint
    EXPECT_TRUE (recorder.areas.empty());
}

TEST_F (IOMeterTest, RepaintsOnlyWhenSomethingVisibleMoved)
{
    // The first tick runs before the recorder is in place, so anything it repaints does not count
    // as idle work.
    tick (0.0f, 0.0f, 0.0f, 0.0f);
    auto& recorder = RepaintRecorder::installOn (*meter);
    for (int i = 0; i < 10; ++i)
        tick (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (recorder.areas.empty()) << "an idle meter at silence does not repaint";

    // Only the right output bar and the output read-out moved: the input bar stays as it was.
    tick (0.0f, 0.0f, 0.0f, 0.25f);
    ASSERT_FALSE (recorder.areas.empty());
    // Bars are numbered 0 for the input, 1 for the left output and 2 for the right; read-out 0
    // belongs to the input and 1 to the output.
    EXPECT_TRUE (meter->barArea (2).getUnion (meter->readoutArea (1)).contains (recorder.united()));
    EXPECT_FALSE (recorder.united().intersects (meter->barArea (0)));

    // After the peak has fallen away completely the meter goes quiet again.
    for (int i = 0; i < 400; ++i)
        tick (0.0f, 0.0f, 0.0f, 0.0f);
    // Clears what the fall itself repainted, so the next tick is judged alone.
    recorder.areas.clear();
    tick (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (recorder.areas.empty());

    // A steady level stops repainting once the ballistics have settled.
    for (int i = 0; i < 200; ++i)
        tick (0.5f, 0.5f, 0.5f, 0.5f);
    recorder.areas.clear();
    tick (0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE (recorder.areas.empty());
}

// Keeps one picture up to date by painting just the areas the meter asks for, and compares it
// after each tick with a picture painted from scratch. An area that is missing or too small leaves
// old pixels behind and fails on that very tick.
TEST_F (IOMeterTest, RepaintedRowsBringThePictureUpToAWholePaint)
{
    auto wholePaint = [this]
    {
        juce::Image image (juce::Image::RGB, meter->getWidth(), meter->getHeight(), true);
        juce::Graphics g (image);
        meter->paint (g);
        return image;
    };
    // Brings the meter to silence before the starting picture is taken; from there on, changes
    // reach that picture through recorded areas alone.
    tick (0.0f, 0.0f, 0.0f, 0.0f);
    auto shown = wholePaint();
    auto& recorder = RepaintRecorder::installOn (*meter);

    // Music-like levels that wander, a clip, then silence while the holds and levels fall away.
    juce::Random random (2718);
    std::vector<std::array<float, 4>> peaks;
    for (int i = 0; i < 120; ++i)
    {
        // The base swings between 0.05 and 0.35 and is scaled by 1.2 at most, which keeps this
        // stretch below 0.42 and clear of the clip marks.
        const float base = 0.2f + 0.15f * std::sin ((float) i * 0.2f);
        peaks.push_back ({ base * (0.8f + 0.4f * random.nextFloat()), base * (0.8f + 0.4f * random.nextFloat()),
                           base * (0.6f + 0.4f * random.nextFloat()), base * (0.5f + 0.4f * random.nextFloat()) });
    }
    // Clips both sides at once, so the change of both read-outs to the clip colour has to be
    // covered by repaint areas too.
    peaks.push_back ({ 1.2f, 0.3f, 1.0f, 0.2f });
    // Longer than the 45-tick hold, so the levels fall under a standing hold line first and then
    // the hold lines fall as well.
    peaks.insert (peaks.end(), 150, { 0.0f, 0.0f, 0.0f, 0.0f });

    juce::int64 repainted = 0, bars = 0;
    for (size_t t = 0; t < peaks.size(); ++t)
    {
        recorder.areas.clear();
        tick (peaks[t][0], peaks[t][1], peaks[t][2], peaks[t][3]);
        for (const auto& area : recorder.areas)
        {
            juce::Graphics g (shown);
            // Clips the painting to the requested area, as a partial repaint on screen would.
            g.reduceClipRegion (area);
            meter->paint (g);
            repainted += (juce::int64) area.getWidth() * area.getHeight();
        }
        // Adds up what repainting all three bars in full would have cost on this tick, for the
        // comparison at the end.
        for (int bar = 0; bar < 3; ++bar)
            bars += (juce::int64) meter->barArea (bar).getWidth() * meter->barArea (bar).getHeight();
        // Fatal, because one stale area would make the following ticks fail as well.
        ASSERT_TRUE (kelvane::test::sameImages (shown, wholePaint())) << "after tick " << t;
    }
    // Bars repaint the rows their marks moved through, not the whole bar.
    EXPECT_LT ((double) repainted, 0.25 * (double) bars);
}

//==============================================================================
TEST_F (IOMeterTest, SteadyZeroDecibelsFillsSixtyOfSixtyThreeWithRedOnTop)
{
    // The distance to 1.0 shrinks to a quarter on each tick, so 60 ticks leave nothing that
    // matters.
    for (int i = 0; i < 60; ++i)
        tick (1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR (meter->inputMeter.level, 1.0f, 1.0e-6f);

    const auto fills = recordPaint();
    // The trough's lower end, at 546: it starts at 18 and is 528 high, the meter's 572 less 44.
    const float bottom = 16.0f + 2.0f + 528.0f;
    // Start values far below the meter, so the first dash found replaces them.
    float topRed = 1.0e9f, topDash = 1.0e9f;
    int redGlyphs = 0;
    for (const auto& f : fills)
    {
        if (f.kind == RecordedFill::Kind::glyph && f.hasRgbOf (Palette::chalkRed))
            ++redGlyphs;
        const bool dash = f.hasRgbOf (Palette::chalkRed) || f.hasRgbOf (Palette::chalkYellow)
                       || f.hasRgbOf (kelvane::ui::bandColour (3));
        // The output bars start at x 44 and 70, so a limit of 40 leaves the input bar's dashes.
        if (f.kind != RecordedFill::Kind::path || ! dash || f.bounds.getX() > 40.0f)
            continue;   // input bar dashes only
        topDash = std::min (topDash, f.bounds.getCentreY());
        if (f.hasRgbOf (Palette::chalkRed))
            topRed = std::min (topRed, f.bounds.getCentreY());
    }
    // 0 dB lies 60/63 of the way up: 546 - 502.86 = 43.14. The topmost dash may have its centre
    // from 1 above that to 3.5 below, as dashes come in steps and need not end exactly at the
    // level.
    const float levelTop = bottom - 528.0f * 60.0f / 63.0f;
    EXPECT_GT (topDash, levelTop - 1.0f);
    EXPECT_LT (topDash, levelTop + 3.5f);
    EXPECT_FLOAT_EQ (topRed, topDash);
    // The output is silent and has not clipped, so the three characters of the input read-out are
    // the only red glyphs.
    EXPECT_EQ (redGlyphs, 3) << "the input read-out \"0.0\" in red";
}

// A clip mark outranks the level: its red shows even at silence. Without one, the read-out is dim
// from -59.5 dB down, the same limit at which its text turns to minus infinity.
TEST_F (IOMeterTest, ReadoutColoursFollowLevelAndClip)
{
    struct Row { const char* what; float inLevel; bool inClip; juce::Colour expected; };
    const Row rows[] = {
        { "level", 0.5f, false, Palette::text },
        { "clipped", 0.5f, true, Palette::chalkRed },
        { "silence", 0.0f, false, Palette::dim },
        { "silence after a clip", 0.0f, true, Palette::chalkRed },
        { "at -59.5 dB", 0.001059f, false, Palette::dim },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Sets the state directly, without a tick, so the painted level is exactly the one in the
        // row.
        meter->inputMeter = { row.inLevel, 0.0f, 0 };
        meter->outputLeftMeter = meter->outputRightMeter = { 0.0f, 0.0f, 0 };
        meter->inputClipped = row.inClip;
        meter->outputClipped = false;
        int matching = 0, others = 0;
        // Sorts the glyphs into those of the expected colour and the rest. Dim ones are let
        // through as the output read-out's, so another colour counts as a failure.
        for (const auto& f : recordPaint())
            if (f.kind == RecordedFill::Kind::glyph && ! f.hasRgbOf (row.expected))
                others += f.hasRgbOf (Palette::dim) ? 0 : 1;   // the silent output read-out is dim
            else if (f.kind == RecordedFill::Kind::glyph)
                ++matching;
        EXPECT_GT (matching, 0);
        EXPECT_EQ (others, 0);
    }
}

TEST_F (IOMeterTest, OutputReadoutShowsTheLouderChannel)
{
    // The output read-out's place: x 44 to 92, starting 19 above the bottom.
    const auto readoutArea = juce::Rectangle<int> (44, 572 - 19, 48, 13);
    auto readout = [&] (float left, float right)
    {
        meter->outputLeftMeter = { left, 0.0f, 0 };
        meter->outputRightMeter = { right, 0.0f, 0 };
        // A clipped image shares its pixels with the snapshot it was taken from; the copy stands
        // on its own and holds just the read-out.
        return snapshot().getClippedImage (readoutArea).createCopy();
    };
    // 10 to the power of -0.5 is 0.316, or -10 dB, and 0.1 is -20 dB, so the two texts differ
    // clearly.
    const float minus10 = std::pow (10.0f, -0.5f), minus20 = 0.1f;
    const auto both10 = readout (minus10, minus10);
    EXPECT_TRUE (kelvane::test::sameImages (readout (minus10, minus20), both10));
    EXPECT_TRUE (kelvane::test::sameImages (readout (minus20, minus10), both10));
    // Shows that the comparison can tell two read-outs apart, without which the equalities above
    // would prove little.
    EXPECT_FALSE (kelvane::test::sameImages (readout (minus20, minus20), both10));
}

TEST_F (IOMeterTest, BackgroundIsBuiltOncePerSize)
{
    // The background is made by the first paint, not by the constructor or by setting the size.
    EXPECT_TRUE (meter->getBackground().isNull());
    snapshot();
    // The address of the pixels serves as the image's identity: the same address after another
    // paint means that the background was reused. It is compared and not read through.
    const auto* first = meter->getBackground().getPixelData();
    EXPECT_EQ (meter->getBackground().getBounds(), juce::Rectangle<int> (0, 0, 100, 572));
    tick (0.5f, 0.5f, 0.5f, 0.5f);
    snapshot();
    // A change of level must not rebuild the background, which depends on the size alone.
    EXPECT_EQ (meter->getBackground().getPixelData(), first);

    meter->setSize (120, 600);
    snapshot();
    const auto* resized = meter->getBackground().getPixelData();
    EXPECT_NE (resized, first);
    EXPECT_EQ (meter->getBackground().getBounds(), juce::Rectangle<int> (0, 0, 120, 600));
    snapshot();
    EXPECT_EQ (meter->getBackground().getPixelData(), resized);
}

TEST_F (IOMeterTest, ZeroSizedMeterDrawsNoBarsAndKeepsOneTinyBackground)
{
    meter->setSize (0, 0);
    tick (0.5f, 0.5f, 0.5f, 0.5f);
    // A small image of its own, as a meter without any size gives no picture to paint into.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (image);
        meter->paint (g);
    }
    // The background is kept at 1 x 1 at least, so an empty meter still has a valid image that
    // later paints can reuse.
    EXPECT_EQ (meter->getBackground().getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    const auto* first = meter->getBackground().getPixelData();
    {
        juce::Graphics g (image);
        meter->paint (g);
    }
    EXPECT_EQ (meter->getBackground().getPixelData(), first);
}

TEST_F (IOMeterTest, SameLevelsDrawTheSamePixels)
{
    for (int i = 0; i < 20; ++i)
        tick (0.5f, 0.4f, 0.3f, 0.1f);
    // No tick comes between the two snapshots, so any difference would come from the painting
    // itself.
    EXPECT_TRUE (kelvane::test::sameImages (snapshot(), snapshot()));
}

// The dashes come from one pre-drawn strip: every bar shows them at full strength, whatever its
// neighbour or the caller drew before, so equal levels draw equal bars.
TEST_F (IOMeterTest, EqualLevelsDrawEqualBarsWhateverWasDrawnBefore)
{
    for (int i = 0; i < 20; ++i)
        tick (0.5f, 0.5f, 0.5f, 0.5f);

    const auto paintAfter = [this] (juce::Colour before)
    {
        juce::Image image (juce::Image::ARGB, meter->getWidth(), meter->getHeight(), true);
        juce::Graphics g (image);
        g.setColour (before);
        // Paints through the component's own entry point with the given colour already set. A
        // faint colour left in the context must not dim the dashes, which the second call tries
        // with an alpha of 0.2.
        meter->paintEntireComponent (g, true);
        return image;
    };
    const auto picture = paintAfter (juce::Colours::black);
    EXPECT_TRUE (kelvane::test::sameImages (picture, paintAfter (juce::Colours::red.withAlpha (0.2f))));

    // Inside the troughs, right of the short scale ticks and away from the 0 dB tick, the three
    // bars (at x 8, 44 and 70) have the same pixels, dashes and hold line alike.
    const int zeroTickY = juce::roundToInt (18.0f + (572.0f - 44.0f) * (1.0f - 60.0f / 63.0f));
    int compared = 0, lit = 0;
    for (int y = 20; y < 572 - 26; ++y)
    {
        if (std::abs (y - zeroTickY) <= 3)
            continue;
        // An offset inside the bar, added to the left edge of each one, so the same column of all
        // three is compared.
        for (int x = 9; x < 20; ++x)
        {
            const auto in = picture.getPixelAt (8 + x, y);
            EXPECT_EQ (picture.getPixelAt (44 + x, y), in) << x << ", " << y;
            EXPECT_EQ (picture.getPixelAt (70 + x, y), in) << x << ", " << y;
            ++compared;
            lit += in.getBrightness() > 0.3f ? 1 : 0;
        }
    }
    // Equal but empty bars would pass the comparisons above. At 0.5 the level fills about 86 % of
    // the trough, so a quarter of bright pixels is a modest demand that still leaves room for the
    // gaps between dashes.
    EXPECT_GT (lit, compared / 4);   // the level covers most of the bar
}

// Writes two pictures to look at; what is checked here is whether the clip marks are as each
// picture needs them.
TEST_F (IOMeterTest, PicturesOfTheMeter)
{
    for (int i = 0; i < 20; ++i)
        tick (0.5f, 0.35f, 0.32f, 0.1f);
    // The peaks drop for 12 ticks, fewer than the 45 of the hold, so the hold lines stand above
    // the falling levels in the picture.
    for (int i = 0; i < 12; ++i)
        tick (0.25f, 0.2f, 0.18f, 0.05f);
    EXPECT_FALSE (meter->inputClipped || meter->outputClipped);
    writePng (snapshot(), "iometer-levels.png");

    // The input's left channel reaches exactly 1.0 and the output's left goes above it, which sets
    // both clip marks.
    for (int i = 0; i < 30; ++i)
        tick (1.0f, 0.9f, 1.2f, 0.7f);
    // Lower peaks follow, so the second picture shows the marks still latched over levels that
    // have come down again.
    for (int i = 0; i < 8; ++i)
        tick (0.6f, 0.5f, 0.5f, 0.4f);
    EXPECT_TRUE (meter->inputClipped && meter->outputClipped);
    writePng (snapshot(), "iometer-clipped.png");
}
