// The board's paint: deterministic pictures, each banner and layer changing pixels only where it
// stands, the static overlay's contents, and pictures of the board's states for a person to see.

#include "BoardTestSupport.h"

#include "ui/board/BoardPictures.h"
#include "ui/chalk/ChalkSurfaces.h"

#include <algorithm>
#include <functional>

namespace
{
using kelvane::test::BoardTest;
using kelvane::test::diffBounds;
using kelvane::test::writePng;
using kelvane::test::recordFills;
using kelvane::test::RecordedFill;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
using kelvane::ui::VisibleRuns;
namespace Ids = ParameterIds;

} // namespace

class BoardPaintTest : public BoardTest
{
protected:
    void eightBands()
    {
        const float freqs[8] = { 40.0f, 120.0f, 400.0f, 1000.0f, 2500.0f, 5000.0f, 9000.0f, 16000.0f };
        const int types[8] = { FilterType::lowCut, FilterType::lowShelf, FilterType::bell, FilterType::bell,
                               FilterType::notch, FilterType::bell, FilterType::highShelf, FilterType::highCut };
        const float gains[8] = { 0.0f, 4.0f, -6.0f, 5.0f, 0.0f, 8.0f, -3.0f, 0.0f };
        for (int b = 0; b < 8; ++b)
            setBand (b, types[b], freqs[b], gains[b], b == 4 ? 6.0f : 1.0f, 1);
    }
};

TEST_F (BoardPaintTest, TwoPaintsOfOneStateAreIdentical)
{
    eightBands();
    probe->selectAnim[3] = 1.0f;   // the selected band's chalk stroke is seeded too
    const auto a = paintBoard();
    const auto b = paintBoard();
    EXPECT_TRUE (diffBounds (a, b).isEmpty()) << diffBounds (a, b).toString();
    writePng (a, "board-8-bands.png");

    openBoard();
    eightBands();
    probe->selectAnim[3] = 1.0f;
    EXPECT_TRUE (diffBounds (a, paintBoard()).isEmpty());   // and a new board draws it the same way
}

TEST_F (BoardPaintTest, BannersAndLayersChangePixelsOnlyInTheirOwnArea)
{
    eightBands();
    const float w = (float) boardWidth, h = (float) boardHeight;
    const float nyquistX = board->freqToX (24000.0f);

    struct Row
    {
        const char* what;
        std::function<void()> change;
        juce::Rectangle<int> area;
    };
    const Row rows[] = {
        // In doodle mode, where the bypass tint of the curves does not show.
        { "BYPASSED", [this] { probe->bypassAmount = 1.0f; }, juce::Rectangle<float> ((w - 88) / 2, 10, 88, 20).getSmallestIntegerContainer() },
        { "DELTA", [this] { processor->deltaMonitorEnabled = true; }, juce::Rectangle<float> ((w - 88) / 2, 34, 88, 20).getSmallestIntegerContainer() },
        { "FROZEN", [this] { board->keyPressed (juce::KeyPress ('f', {}, 'f')); }, juce::Rectangle<int> ((int) w - 64, 6, 56, 12) },
        { "A/B slot", [this] { processor->activeABSlot = 1; }, BoardTestAccess::abLabelArea (h) },
        { "note snap", [this] { probe->noteSnapEnabled = true; }, juce::Rectangle<int> (0, (int) h - 13, (int) w, 13) },
        { "Nyquist hatch", [this] { setParameter (Ids::phaseMode, 1.0f); },
          juce::Rectangle<int> ((int) nyquistX - 12, 0, (int) w - (int) nyquistX + 12, (int) h) },
        { "lasso", [this] { pointerDown ({ 300.0f, 100.0f }); pointerDrag ({ 500.0f, 250.0f }); },
          juce::Rectangle<int> (297, 97, 206, 156) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        openBoard();
        // The phase mode moves linear-phase curves too; keep only bands that stay IIR (Left channel).
        for (int b = 0; b < 8; ++b)
            setParameter (bandId (b, Ids::channel), (float) ChannelMode::left);
        setParameter (Ids::phaseMode, 0.0f);
        processor->deltaMonitorEnabled = false;
        processor->activeABSlot = 0;
        if (juce::String (row.what) == "BYPASSED")
            probe->toolMode = EqDisplay::ToolMode::doodle;
        // The phase mode is also a curve input, and new curves draw their chalk with new seeds:
        // the hatch is compared on the static overlay it belongs to.
        const bool overlayOnly = juce::String (row.what) == "Nyquist hatch";
        (void) paintBoard();
        const auto before = overlayOnly ? probe->overlayLayer.image.createCopy() : paintBoard();
        row.change();
        const auto after = paintBoard();
        const auto changed = diffBounds (before, overlayOnly ? probe->overlayLayer.image : after);
        EXPECT_FALSE (changed.isEmpty());
        EXPECT_TRUE (row.area.contains (changed)) << changed.toString() << " outside " << row.area.toString();
    }
}

TEST_F (BoardPaintTest, NyquistHatchOnlyInLinearPhaseBelowEightyKilohertz)
{
    for (int b = 0; b < 4; ++b)
        setParameter (bandId (b, Ids::on), 0.0f);
    struct Row { double rate; float phase; bool hatch; };
    const Row rows[] = { { 48000.0, 1.0f, true }, { 44100.0, 1.0f, true }, { 96000.0, 1.0f, false },
                         { 48000.0, 0.0f, false }, { 0.0, 1.0f, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        SCOPED_TRACE (row.phase);
        processor->currentSampleRate = row.rate;
        setParameter (Ids::phaseMode, row.phase);
        const auto fills = recordFills ([&] (juce::Graphics& g) { probe->drawNyquistHatch (g, 1300.0f, 572.0f); }, 1300, 572);
        EXPECT_EQ (! fills.empty(), row.hatch);
    }

    processor->currentSampleRate = 48000.0;
    setParameter (Ids::phaseMode, 1.0f);
    const auto image = paintBoard();
    writePng (image, "board-linear-phase.png");
}

TEST_F (BoardPaintTest, GainLabelsFollowTheDisplayRange)
{
    // Frequency labels "20" .. "40k" are 28 glyphs; the gain labels add the rest.
    struct Row { float range; int gainGlyphs; };
    const Row rows[] = { { 24.0f, 17 }, { 12.0f, 13 }, { 6.0f, 9 } };   // ±6 ±12 ±18 0 / ±3 ±6 ±9 0 / ±2 ±4 0
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.range);
        probe->setDisplayRange (row.range);
        const auto fills = recordFills ([&] (juce::Graphics& g) { probe->drawGrid (g, 1300.0f, 572.0f); }, 1300, 572);
        const auto glyphs = std::count_if (fills.begin(), fills.end(), [] (const RecordedFill& f) { return f.kind == RecordedFill::Kind::glyph; });
        EXPECT_EQ (glyphs, 28 + row.gainGlyphs);
    }
}

TEST_F (BoardPaintTest, EmptyBoardAndUndecodablePicturePaintWithoutACrash)
{
    openBoard (0, 0);
    const auto image = paintBoard();
    EXPECT_EQ (image.getWidth(), 1);
    EXPECT_EQ (probe->boardLayer.image.getWidth(), 1);
    tick (3);

    const char garbage[] = "not a picture at all";
    EXPECT_FALSE (kelvane::ui::BoardPictures::decode (garbage, sizeof (garbage)).isValid());
    EXPECT_FALSE (kelvane::ui::BoardPictures::decode (nullptr, 0).isValid());
    // A real picture cut short after its header.
    juce::MemoryBlock truncated;
    {
        juce::MemoryOutputStream out (truncated, false);
        juce::Image small (juce::Image::ARGB, 64, 64, true);
        juce::Graphics (small).fillAll (juce::Colours::white);
        juce::PNGImageFormat().writeImageToStream (small, out);
    }
    truncated.setSize (60);
    EXPECT_FALSE (kelvane::ui::BoardPictures::decode (truncated.getData(), truncated.getSize()).isValid());
    juce::Image target (juce::Image::ARGB, 50, 50, true);
    juce::Graphics g (target);
    BoardTestAccess::drawPicture (g, {}, { 0.0f, 0.0f, 50.0f, 50.0f }, 0.55f);
    EXPECT_EQ (kelvane::test::countNonTransparentPixels (target), 0);

    // The embedded pictures decode, scaled down to what the board shows.
    const auto& pictures = kelvane::ui::BoardPictures::get();
    for (const auto* picture : { &pictures.wordmark, &pictures.umbrella, &pictures.face, &pictures.dutySign })
    {
        EXPECT_TRUE (picture->isValid());
        EXPECT_EQ (picture->getWidth(), kelvane::ui::BoardPictures::keptSize);
    }
}

// At any window or display scale the kept pictures are made at the device's pixels: the board and
// its grid, copied from them, are the very pixels drawing them straight at that scale gives (within
// the rounding of blending a layer), where a picture made at scale 1 and stretched would be blurred.
TEST_F (BoardPaintTest, KeptPicturesAreMadeAtTheDevicePixels)
{
    setParameter (Ids::analyzer, 0.0f);
    for (const float scale : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        openBoard();
        const auto device = juce::AffineTransform::scale (scale);
        const auto pixels = juce::Rectangle<float> (1300.0f, 572.0f).transformedBy (device).getSmallestIntegerContainer();
        juce::Image painted (juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true);
        for (int i = 0; i < 2; ++i)   // the second paint copies the flattened pictures
        {
            juce::Graphics g (painted);
            g.addTransform (device);
            board->paint (g);
        }
        for (const auto* kept : { &probe->boardLayer, &probe->underLayer, &probe->overlayLayer, &probe->curvesLayer,
                                  &probe->flatLayer })
            EXPECT_EQ (kept->image.getBounds(), pixels);

        juce::Image direct (juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true);
        {
            juce::Graphics g (direct);
            g.addTransform (device);
            kelvane::ui::drawBoardSurface (g, { 0.0f, 0.0f, 1300.0f, 572.0f });
            probe->drawBoardLayer (g, 1300.0f, 572.0f);
            probe->drawGrid (g, 1300.0f, 572.0f);
        }
        // Rows around the +18 dB line, right of the maker's picture and clear of every curve.
        const auto area = juce::Rectangle<float> (300.0f, 40.0f, 600.0f, 70.0f).transformedBy (device).getSmallestIntegerContainer();
        int largest = 0, lines = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = painted.getPixelAt (x, y), b = direct.getPixelAt (x, y);
                for (const int d : { a.getRed() - b.getRed(), a.getGreen() - b.getGreen(), a.getBlue() - b.getBlue() })
                    largest = juce::jmax (largest, std::abs (d));
                lines += a.getBrightness() > direct.getPixelAt (x, area.getY()).getBrightness() + 0.05f ? 1 : 0;
            }
        EXPECT_LE (largest, 2);
        EXPECT_GT (lines, 100);   // the grid's chalk lies in the area
    }
}

TEST_F (BoardPaintTest, PicturesOfTheBoardStates)
{
    using kelvane::test::colourDistanceNear;
    using kelvane::test::differingPixelsNear;
    const float w = (float) board->getWidth(), h = (float) board->getHeight();
    const juce::Point<float> bannerCentre { w / 2.0f, 20.0f };

    // The default state: four bands at 0 dB, each node in its band's chalk.
    const auto flat = paintBoard();
    writePng (flat, "board-flat.png");
    for (int b = 0; b < 4; ++b)
        EXPECT_LE (colourDistanceNear (flat, board->nodePosition (b), 8.0f, kelvane::ui::bandColour (b)), 40) << "node " << b;

    eightBands();
    tick (20);
    const auto plain = paintBoard();
    const auto node3 = board->nodePosition (3);
    setParameter (Ids::globalBypass, 1.0f);
    tick (20);
    const auto bypassed = paintBoard();
    writePng (bypassed, "board-bypassed.png");
    // The banner in red chalk; the nodes faded so far that none shows its band's colour.
    EXPECT_LE (colourDistanceNear (bypassed, bannerCentre, 10.0f, kelvane::ui::Palette::chalkRed), 40);
    EXPECT_GT (colourDistanceNear (plain, bannerCentre, 10.0f, kelvane::ui::Palette::chalkRed), 80);
    EXPECT_LE (colourDistanceNear (plain, node3, 8.0f, kelvane::ui::bandColour (3)), 40);
    EXPECT_GT (colourDistanceNear (bypassed, node3, 8.0f, kelvane::ui::bandColour (3)), 60);
    setParameter (Ids::globalBypass, 0.0f);
    tick (20);

    // Alt held on band 3's node listens to it; the release ends it.
    pointerDown (node3, kelvane::test::leftButton.withFlags (juce::ModifierKeys::altModifier));
    tick (20);
    const auto listen = paintBoard();
    writePng (listen, "board-listen.png");
    pointerUp();
    tick (20);
    const auto listened = paintBoard();
    // A frame round the whole board and the band's column; both go when listening ends.
    for (const juce::Point<float> frame : { juce::Point<float> (1.5f, h / 2.0f), { w - 1.5f, h / 2.0f }, { w / 3.0f, 1.5f } })
        EXPECT_GT (differingPixelsNear (listen, listened, frame, 1.0f), 0) << "frame at " << frame.toString();
    EXPECT_GT (differingPixelsNear (listen, listened, { node3.x, h * 0.8f }, 2.0f), 0) << "the band's column";
    EXPECT_EQ (differingPixelsNear (listen, listened, { board->freqToX (100.0f), h * 0.8f }, 2.0f), 0) << "beside the column";

    probe->noteSnapEnabled = true;
    const auto snapping = paintBoard();
    writePng (snapping, "board-note-snap.png");
    probe->noteSnapEnabled = false;
    // The piano ruler along the bottom edge and nothing else.
    const auto ruler = diffBounds (snapping, paintBoard());
    EXPECT_FALSE (ruler.isEmpty());
    EXPECT_GE (ruler.getY(), (int) h - 14) << ruler.toString();

    (void) paintBoard();
    // The sum as it ran at 1 kHz before the change.
    const auto& before = probe->sumCurve;
    ASSERT_FALSE (before.empty());
    const auto oldAt1k = *std::min_element (before.begin(), before.end(), [this] (auto a, auto b)
                                            { return std::abs (a.x - board->freqToX (1000.0f)) < std::abs (b.x - board->freqToX (1000.0f)); });
    board->snapshotCurve();
    setParameter (bandId (3, Ids::gain), -8.0f);
    setParameter (bandId (5, Ids::freq), 3000.0f);
    setParameter (bandId (1, Ids::gain), 9.0f);
    tick (3);
    const auto morph = paintBoard();
    writePng (morph, "board-morph.png");
    // The old curve still shows where it ran; once the morph and its ghost are over it is gone.
    ASSERT_TRUE (settle());
    EXPECT_GT (differingPixelsNear (morph, paintBoard(), oldAt1k, 2.0f), 0);
}

TEST_F (BoardPaintTest, LayersBlendedThroughTheirVisibleRunsMatchTheWholeLayer)
{
    struct Row { const char* what; int w, h; juce::Image::PixelFormat target; juce::Rectangle<int> area; std::function<void (juce::Graphics&)> draw; float opacity = 1.0f; juce::Point<int> origin {}; };
    auto dots = [] (juce::Graphics& g)
    {
        // Visible pixels a few clear ones apart and more apart.
        g.setColour (juce::Colours::white);
        for (int x : { 3, 6, 14, 30, 31, 60 })
            g.fillRect (x, 5, 1, 1);
    };
    const Row rows[] = {
        { "line to the right edge", 1300, 40, juce::Image::RGB, {}, [] (juce::Graphics& g) { g.setColour (juce::Colours::white.withAlpha (0.4f)); g.drawLine (0, 20, 1300, 21, 1.5f); } },
        { "corner pixel, width not a multiple of 8", 1299, 37, juce::Image::RGB, {}, [] (juce::Graphics& g) { g.setColour (juce::Colours::red); g.fillRect (1298, 36, 1, 1); } },
        { "faint wide fill", 640, 200, juce::Image::RGB, {}, [] (juce::Graphics& g) { g.setColour (juce::Colours::green.withAlpha (0.02f)); g.fillEllipse (10, 10, 600, 180); } },
        { "scattered pixels", 80, 10, juce::Image::RGB, {}, dots },
        { "scattered pixels, area starting between runs", 80, 10, juce::Image::RGB, { 4, 2, 27, 6 }, dots },
        { "ellipse onto ARGB, an area in the middle", 640, 200, juce::Image::ARGB, { 100, 50, 33, 90 }, [] (juce::Graphics& g) { g.setColour (juce::Colours::orange.withAlpha (0.6f)); g.drawEllipse (10, 10, 600, 180, 3.0f); } },
        { "line at half opacity", 1300, 40, juce::Image::RGB, {}, [] (juce::Graphics& g) { g.setColour (juce::Colours::white.withAlpha (0.8f)); g.drawLine (0, 20, 1300, 31, 2.5f); }, 0.5f },
        { "ellipse at an opacity the renderer copies at", 640, 200, juce::Image::RGB, {}, [] (juce::Graphics& g) { g.setColour (juce::Colours::orange.withAlpha (0.6f)); g.drawEllipse (10, 10, 600, 180, 3.0f); }, 0.996f },
        { "placed at an offset, an area cutting it, at an opacity", 200, 60, juce::Image::RGB, { 50, 0, 400, 50 }, [] (juce::Graphics& g) { g.setColour (juce::Colours::white.withAlpha (0.8f)); g.drawLine (0, 5, 200, 55, 2.5f); }, 0.7f, { 37, 11 } },
        { "nothing", 100, 100, juce::Image::RGB, {}, [] (juce::Graphics&) {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::Image layer (juce::Image::ARGB, row.w, row.h, true);
        {
            juce::Graphics g (layer);
            row.draw (g);
        }
        if (juce::String (row.what).startsWith ("scattered"))
        {
            // Colour left in a pixel of alpha 0 still adds to what lies under it.
            const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readWrite);
            *reinterpret_cast<juce::uint32*> (data.getPixelPointer (45, 6)) = 0x00080808u;
        }
        const auto area = row.area.isEmpty() ? layer.getBounds() : row.area;
        const VisibleRuns runs (layer);
        auto background = [&]
        {
            juce::Image i (row.target, row.w + row.origin.x + 5, row.h + row.origin.y + 5, true);
            juce::Graphics (i).fillAll (juce::Colour (0xc0223428u));
            return i;
        };
        auto whole = background(), blended = background();
        {
            juce::Graphics g (whole);
            g.reduceClipRegion (area);
            g.setOpacity (row.opacity);
            g.drawImageAt (layer, row.origin.x, row.origin.y);
        }
        runs.blendOnto (blended, layer, area, row.origin, row.opacity);
        EXPECT_TRUE (diffBounds (whole, blended).isEmpty()) << diffBounds (whole, blended).toString();
        EXPECT_TRUE (layer.getBounds().contains (runs.getBounds()));
        EXPECT_EQ (row.w == 100, runs.isEmpty());
    }
}
