// The keys of the board's kept pictures: a picture is made again exactly when something drawn
// into it changed, so a picture kept across a change shows what a board opened on the new state
// shows.

#include "BoardTestSupport.h"

#include "processor/DoodleText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

namespace
{
namespace Ids = ParameterIds;

class BoardPictureKeysTest : public kelvane::test::BoardTest
{
protected:
    // The board painted at a device pixel scale, into an image of its device pixels.
    juce::Image paintAtScale (float scale)
    {
        const auto size = juce::Rectangle<float> ((float) board->getWidth(), (float) board->getHeight())
                              .transformedBy (juce::AffineTransform::scale (scale))
                              .getSmallestIntegerContainer();
        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        board->paint (g);
        return image;
    }

    // Two strokes across the board, in the processor's doodle text.
    void storeDoodles()
    {
        std::vector<DoodleStroke> strokes (2);
        strokes[0].seed = 11;
        strokes[1].seed = 12;
        for (int i = 0; i <= 20; ++i)
        {
            const float t = (float) i / 20.0f;
            strokes[0].points.push_back ({ t, 0.3f + 0.2f * std::sin (6.0f * t) });
            strokes[1].points.push_back ({ 1.0f - t, 0.7f - 0.1f * t });
        }
        processor->setDoodleData (encodeDoodles (strokes));
    }
};

// What the board keeps: its pictures, and the two curve caches they are drawn from.
enum Kept { curvePaths, boardPicture, letters, postFill, gridOverlay, bandShapes, flat, flatPost, sumChalk, liveSum, dynamicSum,
            doodles, nodeSprites, numKept };
const char* const keptNames[numKept] = { "curve paths", "board", "letters", "post fill", "grid overlay", "band shapes",
                                         "flat", "flat post", "sum chalk", "live sum", "dynamic sum", "doodles",
                                         "node sprites" };

class BoardPictureKeysTableTest : public BoardPictureKeysTest
{
protected:
    struct Builds
    {
        int count[numKept] {};
    };

    Builds builds() const
    {
        Builds b;
        b.count[curvePaths] = probe->curveRebuildCount;
        b.count[boardPicture] = probe->boardLayer.builds;
        b.count[letters] = probe->underLayer.builds;
        b.count[postFill] = probe->postUnderLayer.builds;
        b.count[gridOverlay] = probe->overlayLayer.builds;
        b.count[bandShapes] = probe->curvesLayer.builds;
        b.count[flat] = probe->flatLayer.builds;
        b.count[flatPost] = probe->flatPostLayer.builds;
        b.count[sumChalk] = probe->sumChalk.builds;
        b.count[liveSum] = probe->liveSum.builds;
        b.count[dynamicSum] = probe->dynamicSumBuilds;
        b.count[doodles] = probe->doodleLayer.builds;
        for (const auto& sprite : probe->nodeSprites)
            b.count[nodeSprites] += sprite.builds;
        return b;
    }

    // A new processor and board: Pre+Post with two strokes of doodles and four bands (bells at
    // 200 Hz and 1 kHz, a low cut and a high shelf), settled and painted until the flat pictures
    // are made.
    void openSettledBoard (const std::function<void()>& setup)
    {
        probe.reset();
        board.reset();
        gestures.reset();
        processor = testing_helpers::makePrepared (48000.0, 512);
        gestures = std::make_unique<kelvane::test::GestureCounter> (*processor);
        storeDoodles();
        openBoard();
        switchEveryBandOff();
        setParameter (Ids::analyzer, 3.0f);
        setBand (0, FilterType::bell, 200.0f, 6.0f, 1.0f);
        setBand (1, FilterType::bell, 1000.0f, -4.0f, 2.0f);
        setBand (2, FilterType::lowCut, 60.0f, 0.0f, 0.7f, FilterSlope::slope24);
        setBand (3, FilterType::highShelf, 6000.0f, 3.0f, 0.7f);
        if (setup)
            setup();
        settleAt (1.0f);
    }

    // Ticks until the board asks for no repaint (at most 30 ticks, painting at the scale after
    // each that asked), then paints twice more so that pictures made only once the still parts
    // held between two paints are made.
    void settleAt (float scale)
    {
        for (int i = 0; i < 30; ++i)
        {
            tick();
            if (! probe->lastTickRepaint.any())
                break;
            (void) paintAtScale (scale);
        }
        (void) paintAtScale (scale);
        (void) paintAtScale (scale);
    }
};
} // namespace

// The output-limit hatch of linear phase stands at the host's Nyquist frequency: two rates whose
// limits round to one pixel column still draw the hatch and its line a fraction of a pixel apart.
TEST_F (BoardPictureKeysTest, TheGridOverlayFollowsTheExactOutputLimit)
{
    setParameter (Ids::phaseMode, 1.0f);
    processor->currentSampleRate = 44100.0;
    (void) paintBoard();
    processor->currentSampleRate = 44000.0;
    const auto kept = paintBoard();

    openBoard();
    EXPECT_TRUE (kelvane::test::sameImages (kept, paintBoard()));
}

// Below one device pixel per unit two board widths can cover the same pixels; the doodles stand
// at fractions of the width, so a board one unit wider draws them elsewhere all the same.
TEST_F (BoardPictureKeysTest, TheDoodleLayerFollowsTheBoardSizeAtEveryScale)
{
    storeDoodles();
    openBoard (1303, boardHeight);
    board->setDoodleMode (true);
    (void) paintAtScale (0.75f);
    board->setBounds (0, 0, 1304, boardHeight);
    const auto kept = paintAtScale (0.75f);

    openBoard (1304, boardHeight);
    board->setDoodleMode (true);
    EXPECT_TRUE (kelvane::test::sameImages (kept, paintAtScale (0.75f)));
}

// One input changed at a time: exactly the pictures that draw it are made again, every other one
// holds. A band's rows change band 1 (the 1 kHz bell) unless they say otherwise.
TEST_F (BoardPictureKeysTableTest, EachInputRemakesExactlyThePicturesThatDrawIt)
{
    auto band = [this] (int b, const char* suffix, float v) { setParameter (bandId (b, suffix), v); };
    const auto nodeOf = [this] (int b) { return board->nodePosition (b); };
    // Everything the curve key holds reaches the curves, the band shapes, the resting sum and the
    // flat pictures they lie in.
    const std::initializer_list<Kept> curve { curvePaths, bandShapes, flat, flatPost, sumChalk };
    auto with = [] (std::initializer_list<Kept> a, std::initializer_list<Kept> b)
    {
        std::vector<Kept> all (a);
        all.insert (all.end(), b);
        return all;
    };
    const std::vector<Kept> allButLive { curvePaths, boardPicture, letters, postFill, gridOverlay, bandShapes, flat, flatPost,
                                         sumChalk, doodles, nodeSprites };

    struct Row
    {
        const char* input;
        std::vector<Kept> remade;
        std::function<void()> change;
        std::function<void()> setup = {};
        float scale = 1.0f;   // the device pixel scale of the paints after the change
    };
    const Row rows[] = {
        { "nothing", {}, [] {} },
        { "board width", allButLive, [&] { board->setBounds (0, 0, 1200, boardHeight); } },
        { "board height", allButLive, [&] { board->setBounds (0, 0, boardWidth, 500); } },
        { "device pixel scale", { boardPicture, letters, postFill, gridOverlay, bandShapes, flat, flatPost, sumChalk, doodles, nodeSprites },
          [] {}, {}, 1.25f },
        { "A/B slot", { letters, postFill, flat, flatPost }, [&] { processor->activeABSlot = 1; } },
        { "analyzer mode (Pre+Post to Post: no legend)", { flat, flatPost }, [&] { setParameter (Ids::analyzer, 2.0f); } },
        { "analyzer channel", { flat, flatPost }, [&] { processor->analyzerChannel = 1; } },
        { "display range", with (curve, { gridOverlay, nodeSprites }), [&] { probe->setDisplayRange (12.0f); } },
        { "note snap", { gridOverlay, flat, flatPost }, [&] { probe->noteSnapEnabled = true; } },
        { "phase mode", with (curve, { gridOverlay }), [&] { setParameter (Ids::phaseMode, 1.0f); } },
        { "host sample rate", curve, [&] { processor->currentSampleRate = 44100.0; } },
        { "host sample rate under linear phase", with (curve, { gridOverlay }), [&] { processor->currentSampleRate = 44100.0; },
          [&] { setParameter (Ids::phaseMode, 1.0f); } },
        { "oversampling", curve, [&] { processor->currentOversamplingFactor = 4; } },
        { "proportional Q", curve, [&] { setParameter (Ids::proportionalQ, 1.0f); } },
        { "band on", with (curve, { nodeSprites }), [&] { band (5, Ids::on, 1.0f); } },
        { "band bypass", with (curve, { nodeSprites }), [&] { band (1, Ids::bypass, 1.0f); } },
        { "band frequency", with (curve, { nodeSprites }), [&] { band (1, Ids::freq, 1500.0f); } },
        { "band gain", with (curve, { nodeSprites }), [&] { band (1, Ids::gain, 5.0f); } },
        { "band Q", curve, [&] { band (1, Ids::q, 0.5f); } },
        { "band type", curve, [&] { band (1, Ids::type, (float) FilterType::lowShelf); } },
        { "band slope (the low cut)", curve, [&] { band (2, Ids::slope, (float) FilterSlope::slope48); } },
        { "band channel", curve, [&] { band (1, Ids::channel, (float) ChannelMode::mid); } },
        { "band saturation drive", curve, [&] { band (1, Ids::satDrive, 0.5f); } },
        // The sum is drawn live from then on: out of the flat pictures, into a picture of its own,
        // with the dynamic sum beside it.
        { "band dynamics", { curvePaths, bandShapes, flat, flatPost, liveSum, dynamicSum }, [&] { band (1, Ids::dynOn, 1.0f); } },
        { "band dynamic range (drawn live)", {}, [&] { band (1, Ids::dynRange, -12.0f); }, [&] { band (1, Ids::dynOn, 1.0f); } },
        { "engine dynamic gain", { dynamicSum }, [&] { processor->bandEngine.dynamicGainDb[1] = -3.0f; },
          [&] { band (1, Ids::dynOn, 1.0f); } },
        { "band hovered", { bandShapes, flat, flatPost, nodeSprites }, [&] { pointerMove (nodeOf (1)); } },
        { "band selected (already hovered)", { bandShapes, flat, flatPost, nodeSprites }, [&]
          {
              pointerDown (nodeOf (1));
              pointerUp();
          }, [&] { pointerMove (nodeOf (1)); } },
        // The other bands dim while one is listened to.
        { "listen glow (on a selected band)", { bandShapes, flat, flatPost, nodeSprites },
          [&] { pointerDown (nodeOf (1), juce::ModifierKeys::altModifier); }, [&]
          {
              pointerMove (nodeOf (1));
              pointerDown (nodeOf (1));
              pointerUp();
          } },
        { "bypass tint", { bandShapes, flat, flatPost, nodeSprites }, [&] { setParameter (Ids::globalBypass, 1.0f); } },
        { "peak hold", {}, [&] { probe->setPeakHold (true); } },
        { "resonance hunter", {}, [&] { probe->setResonanceHunter (true); } },
        // A marker (on a frozen analyzer, which keeps it) is drawn where the analyzer's lines are,
        // never into a kept picture.
        { "resonance marker, hovered", {}, [&]
          {
              probe->resonancePicks[0] = { 200, 4687.5f, -30.0f, 12.0f, 1.0f };
              probe->resonancePickCount = 1;
              probe->spectrumPixelsStale = true;
              pointerMove (probe->resonanceMarkerCentre (probe->resonancePicks[0], (float) boardHeight));
          }, [&]
          {
              probe->setResonanceHunter (true);
              probe->analyzerFrozen = true;
          } },
        { "doodles", { doodles }, [&]
          {
              processor->setDoodleData (encodeDoodles ({ DoodleStroke { 5, { { 0.2f, 0.2f }, { 0.4f, 0.6f } } } }));
          } },
    };

    for (const auto& row : rows)
    {
        openSettledBoard (row.setup);
        const auto before = builds();
        row.change();
        settleAt (row.scale);
        const auto after = builds();
        for (int k = 0; k < numKept; ++k)
        {
            const bool expected = std::find (row.remade.begin(), row.remade.end(), (Kept) k) != row.remade.end();
            EXPECT_EQ (after.count[k] > before.count[k], expected)
                << row.input << ": the " << keptNames[k] << (expected ? " was not made again" : " was made again");
        }
    }
}

// The add preview's curve is kept while the pointer rests: made again exactly when the pointer,
// the axes or the design of the band it previews changes, never for what only colours it.
TEST_F (BoardPictureKeysTest, TheAddPreviewCurveFollowsWhatItIsDrawnFrom)
{
    struct Row
    {
        const char* input;
        bool remade;
        std::function<void()> change;
        std::function<void()> setup = {};
    };
    const Row rows[] = {
        { "nothing", false, [] {} },
        { "pointer moved", true, [&] { pointerMove ({ 700.0f, 121.0f }); } },
        { "board width", true, [&] { board->setBounds (0, 0, 1200, boardHeight); } },
        { "board height", true, [&] { board->setBounds (0, 0, boardWidth, 500); } },
        { "display range", true, [&] { probe->setDisplayRange (12.0f); } },
        { "phase mode", true, [&] { setParameter (Ids::phaseMode, 1.0f); } },
        { "host sample rate", true, [&] { processor->currentSampleRate = 44100.0; } },
        { "oversampling", true, [&] { processor->currentOversamplingFactor = 4; } },
        { "proportional Q", true, [&] { setParameter (Ids::proportionalQ, 1.0f); } },
        { "linear-phase resolution under linear phase", true, [&] { setParameter (Ids::linearResolution, 3.0f); },
          [&] { setParameter (Ids::phaseMode, 1.0f); } },
        { "a band's gain", false, [&] { setParameter (bandId (1, Ids::gain), 5.0f); } },
        { "bypass tint", false, [&] { setParameter (Ids::globalBypass, 1.0f); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.input);
        openBoard();
        if (row.setup)
            row.setup();
        pointerMove ({ 700.0f, 120.0f });
        for (int i = 0; i < 30; ++i)
        {
            tick();
            (void) paintBoard();
        }
        ASSERT_EQ (probe->addPreviewAlpha, 1.0f);
        const int before = probe->addPreviewCurve.builds;
        row.change();
        for (int i = 0; i < 20; ++i)
        {
            tick();
            (void) paintBoard();
        }
        EXPECT_EQ (probe->addPreviewCurve.builds > before, row.remade);
        // What it shows is what a board that never kept it draws.
        const auto kept = paintBoard();
        probe->addPreviewCurve = {};
        EXPECT_TRUE (kelvane::test::sameImages (kept, paintBoard()));
    }
}
