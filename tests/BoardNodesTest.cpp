// The board's per-band foreground: nodes, channel tags, dynamic handles, the value toast, the
// drag readout, the previews, the empty-board hint and the mascot reactions. Drawings are
// compared by the bounding box of the pixels they cover; the states worth seeing are written as
// PNGs under the build tree's test-output folder.

#include "BoardPanelTestSupport.h"
#include "BoardTestSupport.h"
#include "KernelResponseSupport.h"

#include <cmath>
#include <vector>

using kelvane::ui::EqDisplay;

namespace
{
using Mark = kelvane::ui::BoardTestAccess::Mark;
using FilterType::lowCut, FilterType::lowShelf, FilterType::bell, FilterType::highShelf, FilterType::highCut;

// The smallest rectangle holding every pixel whose alpha is at least minAlpha.
juce::Rectangle<int> coveredBox (const juce::Image& image, int minAlpha = 1)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() >= minAlpha)
            {
                x0 = juce::jmin (x0, x);
                y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x);
                y1 = juce::jmax (y1, y);
            }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Where a thin line crosses a column of a drawing: the middle of the column's pixels, weighted by
// their alpha (NaN when nothing is drawn there).
float lineCentreInColumn (const juce::Image& image, int x)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double weight = 0.0, sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const double a = data.getPixelColour (x, y).getAlpha();
        weight += a;
        sum += a * ((double) y + 0.5);
    }
    return weight > 0.0 ? (float) (sum / weight) : std::nanf ("");
}

class BoardNodesTest : public kelvane::test::BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        switchEveryBandOff();
    }

    // One drawing of the board on a transparent image of the board's size.
    template <typename Draw>
    juce::Image drawn (Draw&& draw)
    {
        juce::Image image (juce::Image::ARGB, board->getWidth(), board->getHeight(), true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

};

//==============================================================================
TEST_F (BoardNodesTest, NodeRadiusFollowsHoverSelectionAndThePopOfANewBand)
{
    setBand (0, bell, 1000.0f, 0.0f);
    struct Row { const char* name; float hover, select; float radius; };
    const Row rows[] = {
        { "new band", 0.0f, -0.4f, 3.6f },
        { "plain", 0.0f, 0.0f, 6.0f },
        { "hovered", 1.0f, 0.0f, 7.0f },
        { "selected", 0.0f, 1.0f, 9.0f },
        { "selected and hovered", 1.0f, 1.0f, 10.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        probe->hoverAnim[0] = row.hover;
        probe->selectAnim[0] = row.select;
        // The disc is the only opaque part: its box is the node's diameter.
        const auto disc = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawNode (g, 0, 0); }), 255);
        EXPECT_NEAR ((float) disc.getWidth(), 2.0f * row.radius, 2.0f);
        EXPECT_NEAR ((float) disc.getCentreX(), board->nodePosition (0).x, 1.5f);
    }
}

TEST_F (BoardNodesTest, ChannelTagSitsUpperRightInsideTheBoard)
{
    struct Row { const char* name; float freq, gain; };
    const Row rows[] = { { "middle", 1000.0f, 0.0f }, { "top-left corner", 20.0f, 24.0f }, { "top-right corner", 40000.0f, 24.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setBand (0, bell, row.freq, row.gain, 1.0f, 0, 4);
        const auto stereo = drawn ([&] (juce::Graphics& g) { probe->drawNode (g, 0, 0); });
        const auto side = drawn ([&] (juce::Graphics& g) { probe->drawNode (g, 0, 4); });
        // Pixels the tag adds: where the two images differ.
        juce::Image diff (juce::Image::ARGB, side.getWidth(), side.getHeight(), true);
        for (int y = 0; y < side.getHeight(); ++y)
            for (int x = 0; x < side.getWidth(); ++x)
                if (side.getPixelAt (x, y) != stereo.getPixelAt (x, y))
                    diff.setPixelAt (x, y, juce::Colours::white);
        const auto tag = coveredBox (diff);
        ASSERT_FALSE (tag.isEmpty());
        EXPECT_GE (tag.getX(), 2);
        EXPECT_GE (tag.getY(), 2);
        EXPECT_LE (tag.getRight(), board->getWidth() - 2);
        const auto node = board->nodePosition (0);
        if (row.freq == 1000.0f)
        {
            EXPECT_GT (tag.getX(), (int) node.x);
            EXPECT_LT (tag.getBottom(), (int) node.y);
        }
    }
}

TEST_F (BoardNodesTest, TheToastMovesBelowANodeAtTheTopAndBesideAnOpenInspector)
{
    setBand (0, bell, 1000.0f, 0.0f);
    probe->toastBand = 0;
    probe->toastTicks = 45;
    probe->toastFrequencyText = "1.00k";
    probe->toastDetailText = "  +0.0 dB";
    const auto node = board->nodePosition (0);
    const auto free = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::valueToast); }));
    ASSERT_FALSE (free.isEmpty());
    EXPECT_LT (free.getBottom(), (int) node.y);

    probe->inspector.setBounds (juce::Rectangle<int> (free.getCentreX() - 100, free.getY() - 30, 388, 154));
    probe->inspector.setVisible (true);
    const auto beside = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::valueToast); }));
    EXPECT_FALSE (beside.intersects (probe->inspector.getBounds()));
    EXPECT_EQ (beside.getY(), free.getY());
    probe->inspector.setVisible (false);

    setParameter (bandId (0, ParameterIds::gain), 24.0f);
    const auto below = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::valueToast); }));
    EXPECT_GT (below.getY(), (int) board->nodePosition (0).y + 30);
}

// A band's memo and "DRAG FOR DYNAMIC EQ" under its hovered chevron neither overlap nor touch:
// the words make way (to the other side of the node, or past the memo at the board's edge), and
// so they do for the selected band's memo beside the hovered band. Touching is a pixel of one
// beside (or on) a pixel of the other.
TEST_F (BoardNodesTest, TheDynamicsOfferWordsNeitherOverlapNorTouchAMemo)
{
    struct Row
    {
        const char* what;
        float hz, db;
        float chevron;   // the grab point the pointer rests on, above (-15) or below (+15) the node
        const char* memo;
        const char* selectedMemo;   // a memo of band 1, selected, beside band 0
    };
    const Row rows[] = {
        { "mid-board, upper chevron", 1000.0f, 0.0f, -15.0f, "kick body", nullptr },
        { "mid-board, lower chevron", 1000.0f, 0.0f, 15.0f, "kick body", nullptr },
        { "a long memo", 400.0f, 3.0f, -15.0f, "a long memo that runs on and on until it is cut", nullptr },
        { "near the bottom edge", 3000.0f, -22.5f, -15.0f, "harsh vocal", nullptr },
        { "near the top edge", 300.0f, 23.0f, 15.0f, "air", nullptr },
        { "at the left edge", 22.0f, 0.0f, -15.0f, "rumble", nullptr },
        { "the selected band's memo beside", 1000.0f, 0.0f, -15.0f, nullptr, "snare crack" },
    };
    const int rowHeight = 110;
    juce::Image sheet (juce::Image::RGB, 420, rowHeight * (int) std::size (rows), true);
    int y = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        openBoard();
        setBand (0, bell, row.hz, row.db);
        processor->apvts.state.setProperty (kelvane::ui::BoardTestAccess::memoKey (0), row.memo, nullptr);
        if (row.selectedMemo != nullptr)
        {
            setBand (1, bell, row.hz * 1.25f, row.db + 0.5f);
            processor->apvts.state.setProperty (kelvane::ui::BoardTestAccess::memoKey (1), row.selectedMemo, nullptr);
            probe->selectBand (1, false);
        }
        const auto node = board->nodePosition (0);
        pointerMove (node.translated (0.0f, row.chevron));
        ASSERT_EQ (probe->hoveredDynHandle, 0);
        tick (20);

        const auto words = drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::dynamicsOfferLabel); });
        const auto memos = drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::memoLabels); });
        ASSERT_FALSE (coveredBox (words).isEmpty()) << "the words show";
        ASSERT_FALSE (coveredBox (memos).isEmpty()) << "the memo shows";
        EXPECT_TRUE (board->getLocalBounds().contains (coveredBox (words)));

        const juce::Image::BitmapData w (words, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData m (memos, juce::Image::BitmapData::readOnly);
        int touching = 0;
        for (int py = 1; py < words.getHeight() - 1; ++py)
            for (int px = 1; px < words.getWidth() - 1; ++px)
                if (m.getPixelColour (px, py).getAlpha() > 0)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (w.getPixelColour (px + dx, py + dy).getAlpha() > 0)
                            {
                                ++touching;
                                dy = dx = 2;
                            }
        EXPECT_EQ (touching, 0) << "memo pixels on or beside the words";

        const auto picture = paintBoard();
        const juce::Rectangle<int> around ((int) node.x - 210, (int) node.y - 55, 420, rowHeight);
        juce::Graphics (sheet).drawImageAt (picture.getClippedImage (around.getIntersection (picture.getBounds())), 0, y);
        y += rowHeight;
    }
    kelvane::test::writePng (sheet, "board-memo-and-dynamics-offer.png");
}

TEST_F (BoardNodesTest, ReadoutsShowOnlyForBandsWithAGain)
{
    struct Row { const char* name; int type; bool shows; };
    for (const auto& row : { Row { "Low Cut", lowCut, false }, Row { "High Cut", highCut, false }, Row { "Bell", bell, true },
                             Row { "Low Shelf", lowShelf, true } })
    {
        SCOPED_TRACE (row.name);
        setBand (0, row.type, 1000.0f, 0.0f);
        probe->readoutBand = 0;
        probe->readoutTicks = 12;
        probe->readoutGainDb = -3.0f;
        probe->readoutPosition = board->nodePosition (0);
        const auto box = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::dragReadout); }));
        EXPECT_EQ (! box.isEmpty(), row.shows);
    }
}

TEST_F (BoardNodesTest, BypassFadesTheNodesButNotTheMascot)
{
    setBand (0, bell, 1000.0f, 0.0f);
    probe->mascotReactionsEnabled = true;
    for (int kind = 1; kind <= 5; ++kind)
    {
        SCOPED_TRACE (kind);
        probe->startMascotReaction ((EqDisplay::MascotReactionKind) kind);
        EXPECT_EQ (probe->mascotTicks, 36);
        probe->chalkStrength = 1.0f;
        probe->bypassAmount = 0.0f;
        const auto full = drawn ([&] (juce::Graphics& g) { probe->drawMascotReaction (g); });
        const auto node = drawn ([&] (juce::Graphics& g) { probe->drawNode (g, 0, 0); });
        probe->chalkStrength = 0.3f;
        probe->bypassAmount = 1.0f;
        const auto bypassed = drawn ([&] (juce::Graphics& g) { probe->drawMascotReaction (g); });
        const auto fadedNode = drawn ([&] (juce::Graphics& g) { probe->drawNode (g, 0, 0); });
        EXPECT_FALSE (coveredBox (full).isEmpty());
        EXPECT_TRUE (kelvane::test::sameImages (full, bypassed));
        EXPECT_FALSE (kelvane::test::sameImages (node, fadedNode));
    }

    probe->mascotReactionsEnabled = false;
    probe->mascotTicks = 0;
    probe->startMascotReaction (EqDisplay::MascotReactionKind::bigGain);
    EXPECT_EQ (probe->mascotTicks, 0);
}

TEST_F (BoardNodesTest, ABigGainReleaseStartsTheMascotAndTheReadout)
{
    setBand (0, bell, 1000.0f, 0.0f);
    const auto p = board->nodePosition (0);
    pointerDown (p);
    pointerDrag (p.translated (0.0f, -10.0f * (float) board->getHeight() / (2.0f * probe->displayRangeDb)));
    pointerUp();
    EXPECT_NEAR (parameterValue (bandId (0, ParameterIds::gain)), 10.0f, 0.05f);
    EXPECT_EQ (probe->mascotReaction, (int) EqDisplay::MascotReactionKind::bigGain);
    EXPECT_EQ (probe->readoutTicks, 12);
    EXPECT_EQ (probe->releaseCount, 1);
    EXPECT_EQ (probe->readoutSeed, 97u * 0u + 131u * 1u + 7u);
}

TEST_F (BoardNodesTest, PreviewsDrawTheirCurveAcrossTheBoardThroughTheirPeak)
{
    pointerMove ({ board->freqToX (2500.0f), board->dbToY (7.0f) });
    probe->addPreviewAlpha = 1.0f;
    const auto added = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::addPreview); }));
    EXPECT_LE (added.getX(), 1);
    EXPECT_GE (added.getRight(), board->getWidth() - 4);
    EXPECT_NEAR ((float) added.getY(), probe->mousePosition.y - 6.0f, 2.0f);   // the target mark tops it

    setBand (0, bell, 500.0f, 0.0f);
    probe->valueEditorBand = 0;
    probe->valueEditor.openQuickEntry ({ 0, 0, 220, 24 }, 0, '2');
    probe->quickEntryText = "2k +9";
    const auto typed = coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::quickEntryPreview); }));
    EXPECT_LE (typed.getX(), 1);
    EXPECT_NEAR ((float) typed.getY(), board->dbToY (9.0f), 2.0f);
    probe->quickEntryText = "x";
    EXPECT_TRUE (coveredBox (drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::quickEntryPreview); })).isEmpty());
}

// In linear phase a preview draws the band as its kernel will play it: the add preview's bell at
// 100 Hz and the quick entry's bell at 60 Hz at resolution Low, whose window smears them (their
// designed sections would read +12 and +9 dB at their centres and less beside them).
TEST_F (BoardNodesTest, LinearPhasePreviewsDrawWhatTheKernelPlays)
{
    setParameter (ParameterIds::phaseMode, 1.0f);
    setParameter (ParameterIds::linearResolution, 0.0f);
    setParameter (ParameterIds::proportionalQ, 0.0f);
    const int length = linearPhaseKernelLength (0, 48000.0);
    auto heardY = [&] (const BandSettings& band, double hz)
    {
        const auto kernel = kelvane::test::linearPhaseKernelOf ({ band }, 48000.0, length);
        return board->dbToY ((float) kelvane::test::kernelLevelDb (kernel, hz, 48000.0));
    };
    // The drawn polyline has a vertex at column x and the next at x + step: at the middle of the
    // column it lies between their heights.
    auto expectedY = [&] (const BandSettings& band, double hz, double nextHz, int step)
    {
        return juce::jmap (0.5f / (float) step, heardY (band, hz), heardY (band, nextHz));
    };

    // The add preview reads every 4 px from x = 0 along 20 Hz .. 40 kHz.
    pointerMove ({ board->freqToX (100.0f), board->dbToY (12.0f) });
    probe->addPreviewAlpha = 1.0f;
    const auto added = drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::addPreview); });
    BandSettings addedBell;
    addedBell.frequency = board->xToFreq (probe->mousePosition.x);
    addedBell.gainDb = board->yToDb (probe->mousePosition.y);
    auto previewHz = [&] (int x)
    {
        const double lo = std::log10 (20.0), hi = std::log10 (40000.0);
        return std::pow (10.0, lo + (double) x / (double) board->getWidth() * (hi - lo));
    };
    for (float hz : { 40.0f, 60.0f, 160.0f, 250.0f })
    {
        SCOPED_TRACE (hz);
        const int x = 4 * juce::roundToInt (board->freqToX (hz) / 4.0f);
        EXPECT_NEAR (lineCentreInColumn (added, x), expectedY (addedBell, previewHz (x), previewHz (x + 4), 4), 0.5f);
    }

    // The quick entry reads every 3 px at the board's own axis.
    setBand (0, bell, 500.0f, 0.0f);
    ASSERT_TRUE (probe->isLinearPhaseBand (0));
    probe->valueEditorBand = 0;
    probe->valueEditor.openQuickEntry ({ 0, 0, 220, 24 }, 0, '6');
    probe->quickEntryText = "60 +9";
    const auto typed = drawn ([&] (juce::Graphics& g) { probe->drawMark (g, Mark::quickEntryPreview); });
    BandSettings typedBell;
    typedBell.frequency = 60.0f;
    typedBell.gainDb = 9.0f;
    for (float hz : { 30.0f, 60.0f, 120.0f })
    {
        SCOPED_TRACE (hz);
        const int x = 3 * juce::roundToInt (board->freqToX (hz) / 3.0f);
        EXPECT_NEAR (lineCentreInColumn (typed, x),
                     expectedY (typedBell, board->xToFreq ((float) x), board->xToFreq ((float) x + 3.0f), 3), 0.5f);
    }
}

//==============================================================================
// Pictures of the states worth looking at.

TEST_F (BoardNodesTest, PictureOfNodesWithDynamics)
{
    setBand (0, lowShelf, 80.0f, 4.0f, 0.7f);
    setBand (1, bell, 300.0f, -3.0f, 1.2f);
    setBand (2, bell, 1200.0f, 2.0f, 2.0f, 0, 4);
    setBand (3, highShelf, 6000.0f, -2.0f, 0.7f, 0, 1);
    setBand (4, bell, 3000.0f, 6.0f, 1.0f);
    setBand (5, highCut, 16000.0f, 0.0f, 0.7f, 2);
    for (int b : { 0, 1, 3 })
    {
        setParameter (bandId (b, ParameterIds::dynOn), 1.0f);
        setParameter (bandId (b, ParameterIds::dynRange), b == 0 ? 6.0f : -8.0f);
    }
    probe->selectBand (1, false);
    pointerMove (chevronAbove (4));   // a band without dynamics: chevrons and their label
    for (int t = 0; t < 120; ++t)
    {
        for (int b : { 0, 1, 3 })
        {
            const float range = b == 0 ? 6.0f : -8.0f;
            processor->bandEngine.dynamicGainDb[b].store (range * 0.5f * (1.0f + std::sin ((float) t * 0.2f + (float) b)));
        }
        tick();
        // Its own fade runs on its own timer; left idle longer it would hide itself.
        if (t >= 112)
            probe->inspector.timerCallback();
    }
    // The inspector of the selected band stands over the board as the editor shows it, so the
    // handle label that it would cover is left out.
    ASSERT_EQ (probe->inspector.getAlpha(), 1.0f);
    const auto image = board->createComponentSnapshot (board->getLocalBounds(), true, 1.0f);
    kelvane::test::writePng (image, "board-nodes-dynamics.png");
    // The same at twice the size around the handles, sparklines and chevrons.
    const juce::Rectangle<int> detail (380, 170, 640, 280);
    juce::Image zoomed (juce::Image::ARGB, detail.getWidth() * 2, detail.getHeight() * 2, true);
    juce::Graphics (zoomed).drawImage (image.getClippedImage (detail), zoomed.getBounds().toFloat());
    kelvane::test::writePng (zoomed, "board-nodes-dynamics-detail.png");
    // Every node in its band's chalk (band 3's stands under the inspector, band 5's beside it),
    // and each band with dynamics has its handle drawn where its range puts it.
    for (int b : { 0, 1, 3, 5 })
        EXPECT_LE (kelvane::test::colourDistanceNear (image, board->nodePosition (b), 8.0f, kelvane::ui::bandColour (b)), 40)
            << "node of band " << b;
    for (int b : { 0, 1, 3 })
        EXPECT_LE (kelvane::test::colourDistanceNear (image, probe->dynTargetPosition (b), 6.0f, kelvane::ui::bandColour (b)), 40)
            << "handle of band " << b;
}

TEST_F (BoardNodesTest, PictureOfADragReadoutAndItsToast)
{
    setBand (0, bell, 800.0f, 0.0f);
    setBand (1, lowCut, 40.0f, 0.0f, 0.7f, 1);
    settle();
    const auto p = board->nodePosition (0);
    pointerDown (p);
    pointerDrag (p.translated (90.0f, -70.0f));
    for (int t = 0; t < 6; ++t)
    {
        tick();
        probe->inspector.timerCallback();
    }
    // Dimmed to a quarter while the node is dragged; the toast stands clear of it.
    ASSERT_TRUE (probe->inspector.isVisible());
    EXPECT_NEAR (probe->inspector.getAlpha(), 0.25f, 0.01f);
    const auto image = board->createComponentSnapshot (board->getLocalBounds(), true, 1.0f);
    kelvane::test::writePng (image, "board-drag-readout.png");
    pointerUp();
    EXPECT_EQ (gestures->openGestures(), 0);
}

TEST_F (BoardNodesTest, PictureOfALasso)
{
    setBand (0, bell, 200.0f, 3.0f);
    setBand (1, bell, 500.0f, -4.0f);
    setBand (2, bell, 1500.0f, 5.0f);
    setBand (3, highShelf, 8000.0f, 2.0f);
    settle();
    const juce::Point<float> from { board->freqToX (120.0f), board->dbToY (10.0f) };
    const juce::Point<float> to { board->freqToX (2500.0f), board->dbToY (-9.0f) };
    pointerDown (from);
    pointerDrag (to);
    ASSERT_TRUE (probe->lassoActive);
    tick (2);
    kelvane::test::writePng (paintBoard(), "board-lasso.png");
    pointerUp();
    EXPECT_EQ (probe->multiSelection.countNumberOfSetBits(), 3);
    tick (12);
    kelvane::test::writePng (paintBoard(), "board-lasso-selected.png");
}

TEST_F (BoardNodesTest, PictureOfTheAddPreviewAndTheEmptyHint)
{
    settle();
    kelvane::test::writePng (paintBoard(), "board-empty-hint.png");
    EXPECT_GT (probe->emptyHintAlpha, 0.9f);

    setBand (0, bell, 200.0f, -3.0f);
    const juce::Point<float> p { board->freqToX (2500.0f), board->dbToY (7.0f) };
    pointerMove (p);
    tick (20);
    EXPECT_GT (probe->addPreviewAlpha, 0.9f);
    const auto image = paintBoard();
    kelvane::test::writePng (image, "board-add-preview.png");
    const juce::Rectangle<int> detail (600, 120, 460, 200);
    juce::Image zoomed (juce::Image::ARGB, detail.getWidth() * 2, detail.getHeight() * 2, true);
    juce::Graphics (zoomed).drawImage (image.getClippedImage (detail), zoomed.getBounds().toFloat());
    kelvane::test::writePng (zoomed, "board-add-preview-detail.png");
}

TEST_F (BoardNodesTest, PictureOfTheMascotReactions)
{
    // The five reactions side by side, three times their size, cut from the board's top-left.
    const juce::Rectangle<int> area (150, 0, 80, 60);
    juce::Image sheet (juce::Image::ARGB, area.getWidth() * 3 * 5, area.getHeight() * 3, true);
    juce::Graphics sheetGraphics (sheet);
    const auto still = paintBoard();
    std::vector<juce::Image> reactions;
    for (int kind = 1; kind <= 5; ++kind)
    {
        probe->startMascotReaction ((EqDisplay::MascotReactionKind) kind);
        const auto picture = paintBoard();
        // Each reaction is drawn in that corner and nowhere else, and looks like none of the others.
        const int changedNearby = kelvane::test::differingPixelsNear (picture, still, area.getCentre().toFloat(), 40.0f);
        EXPECT_GT (changedNearby, 0) << "reaction " << kind;
        EXPECT_EQ (kelvane::test::differingPixelsNear (picture, still, picture.getBounds().getCentre().toFloat(), 2000.0f),
                   changedNearby)
            << "reaction " << kind;
        const auto image = picture.getClippedImage (area);
        for (const auto& other : reactions)
            EXPECT_FALSE (kelvane::test::sameImages (image, other)) << "reaction " << kind;
        reactions.push_back (image.createCopy());
        sheetGraphics.drawImage (image, (kind - 1) * area.getWidth() * 3, 0, area.getWidth() * 3, area.getHeight() * 3, 0, 0,
                                 area.getWidth(), area.getHeight());
    }
    kelvane::test::writePng (sheet, "board-mascot.png");
}
} // namespace
