// Doodles, the board eraser and memos: strokes and their limits, erasing, the doodle text shared
// with the processor, and memos written through the undo manager.

#include "BoardTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
namespace Ids = ParameterIds;
using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;

class BoardDoodlesTest : public kelvane::test::BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        board->setDoodleMode (true);
    }

    // A press, drags through the points and a release, through the board's own handlers.
    void doodle (std::initializer_list<juce::Point<float>> points)
    {
        bool first = true;
        for (auto p : points)
        {
            if (first)
                pointerDown (p);
            else
                pointerDrag (p);
            first = false;
        }
        pointerUp();
    }

    // True when the kept picture of the strokes shows them as they are now.
    bool doodleLayerHolds() const { return probe->doodleLayer.holds (probe->doodleLayerKey (probe->doodleLayer.grid)); }

    // A stroke of n points straight into the model (no drawing), for the limits.
    static DoodleStroke strokeOf (int n, std::int32_t seed = 1)
    {
        DoodleStroke s;
        s.seed = seed;
        for (int i = 0; i < n; ++i)
            s.points.push_back ({ (float) (i % 100) / 100.0f, 0.5f });
        return s;
    }

    void setStrokes (std::vector<DoodleStroke> strokes)
    {
        probe->doodleStrokes = std::move (strokes);
        probe->doodlePointTotal = 0;
        for (const auto& s : probe->doodleStrokes)
            probe->doodlePointTotal += (std::int64_t) s.points.size();
        ++probe->doodleEdits;
    }

    std::int64_t sumOfPoints() const
    {
        std::int64_t n = 0;
        for (const auto& s : probe->doodleStrokes)
            n += (std::int64_t) s.points.size();
        return n;
    }

    size_t storedStrokeCount() { return decodeDoodles (processor->getDoodleData()).size(); }
};

using BoardMemoTest = kelvane::test::BoardTest;
} // namespace

TEST_F (BoardDoodlesTest, PointsNeedTwoPixelsOfMovementAndAClickLeavesADash)
{
    probe->doodleDrawing = true;
    probe->addDoodlePoint ({ 100.0f, 100.0f }, true);
    probe->addDoodlePoint ({ 101.5f, 100.0f }, false);   // 1.5 px: dropped
    probe->addDoodlePoint ({ 101.0f, 101.9f }, false);   // 2.15 px from the first
    probe->addDoodlePoint ({ 101.0f, 101.9f }, true);    // forced: taken even in place
    ASSERT_EQ (probe->currentDoodle.points.size(), 3u);
    EXPECT_FLOAT_EQ (probe->currentDoodle.points[0].x, 100.0f / (float) boardWidth);
    EXPECT_FLOAT_EQ (probe->currentDoodle.points[0].y, 100.0f / (float) boardHeight);
    probe->commitDoodleStroke();

    doodle ({ { 400.0f, 300.0f } });
    ASSERT_EQ (probe->doodleStrokes.size(), 2u);
    const auto dash = EqDisplay::doodlePath (probe->doodleStrokes[1], (float) boardWidth, (float) boardHeight);
    EXPECT_NEAR (dash.getBounds().getWidth(), 2.0f, 1.0e-3f);
    EXPECT_NEAR (dash.getBounds().getCentreX(), 400.0f, 1.0e-3f);
    EXPECT_TRUE (EqDisplay::doodlePath ({}, 100.0f, 100.0f).isEmpty());
    EXPECT_EQ (storedStrokeCount(), 2u);
    EXPECT_EQ (probe->doodlePointTotal, 4);
}

TEST_F (BoardDoodlesTest, StrokeAndTotalLimitsAndTheOldestStrokeMakesRoom)
{
    // 2048 points in one stroke.
    pointerDown ({ 0.0f, 10.0f });
    for (int i = 1; i < 2100; ++i)
        pointerDrag ({ (float) (i % 600) * 2.0f, (float) (i / 600) * 3.0f + 10.0f });
    EXPECT_EQ (probe->currentDoodle.points.size(), (size_t) doodleLimits::maxPointsPerStroke);
    pointerUp();

    // 20000 points in all, the stroke in progress included: a new stroke stays empty and unsaved.
    std::vector<DoodleStroke> strokes (9, strokeOf (2000));
    strokes.push_back (strokeOf (1999));
    setStrokes (strokes);
    pointerDown ({ 10.0f, 10.0f });
    pointerDrag ({ 30.0f, 10.0f });
    EXPECT_EQ (probe->currentDoodle.points.size(), 1u);
    pointerUp();
    EXPECT_EQ (probe->doodlePointTotal, 20000);
    pointerDown ({ 50.0f, 10.0f });
    EXPECT_TRUE (probe->currentDoodle.points.empty());
    const int versionBefore = processor->doodleVersion.load();
    pointerUp();
    EXPECT_EQ (probe->doodleStrokes.size(), 11u);
    EXPECT_EQ (processor->doodleVersion.load(), versionBefore) << "an empty stroke is not saved";

    // The 513th stroke pushes out the oldest and frees its points.
    setStrokes (std::vector<DoodleStroke> (512, strokeOf (3)));
    probe->doodleStrokes.front() = strokeOf (7, 42);
    probe->doodlePointTotal += 4;
    doodle ({ { 10.0f, 10.0f }, { 20.0f, 10.0f } });
    EXPECT_EQ (probe->doodleStrokes.size(), 512u);
    EXPECT_NE (probe->doodleStrokes.front().seed, 42);
    EXPECT_EQ (probe->doodlePointTotal, sumOfPoints());
    EXPECT_EQ (storedStrokeCount(), 512u);
}

TEST_F (BoardDoodlesTest, EraserTakesEveryStrokeWithin12Pixels)
{
    doodle ({ { 100.0f, 100.0f }, { 300.0f, 100.0f } });   // horizontal
    doodle ({ { 100.0f, 130.0f }, { 300.0f, 130.0f } });
    doodle ({ { 100.0f, 160.0f }, { 300.0f, 160.0f } });
    doodle ({ { 600.0f, 300.0f } });                        // a single dot
    ASSERT_EQ (probe->doodleStrokes.size(), 4u);

    struct Row { const char* what; juce::Point<float> at; size_t left; };
    const Row rows[] = {
        { "13 px from a segment", { 200.0f, 87.0f }, 4 },
        { "13 px beyond a segment's end", { 313.0f, 100.0f }, 4 },
        { "12 px from the dot", { 600.0f, 312.0f }, 3 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        probe->eraseDoodleAt (row.at);
        EXPECT_EQ (probe->doodleStrokes.size(), row.left);
    }

    // A drag across the three lines wipes all three.
    const int versionBefore = processor->doodleVersion.load();
    for (float y = 90.0f; y <= 170.0f; y += 6.0f)
        probe->eraseDoodleAt ({ 200.0f, y });
    EXPECT_TRUE (probe->doodleStrokes.empty());
    EXPECT_EQ (probe->doodlePointTotal, 0);
    EXPECT_GT (processor->doodleVersion.load(), versionBefore);
    EXPECT_EQ (storedStrokeCount(), 0u);
}

TEST_F (BoardDoodlesTest, ClearDoodlesEmptiesTheTextWithoutReloadingIt)
{
    const int before = processor->doodleVersion.load();
    board->clearDoodles();
    EXPECT_EQ (processor->doodleVersion.load(), before) << "nothing to clear: nothing stored";

    doodle ({ { 100.0f, 100.0f }, { 200.0f, 150.0f } });
    pointerDown ({ 300.0f, 300.0f });   // a stroke in progress
    board->clearDoodles();
    EXPECT_TRUE (probe->doodleStrokes.empty());
    EXPECT_TRUE (probe->currentDoodle.points.empty());
    EXPECT_FALSE (probe->doodleDrawing);
    EXPECT_EQ (probe->doodlePointTotal, 0);
    EXPECT_TRUE (processor->getDoodleData().isEmpty());
    EXPECT_EQ (probe->doodleVersionSeen, processor->doodleVersion.load());
    tick();
    EXPECT_TRUE (probe->doodleStrokes.empty());
}

TEST_F (BoardDoodlesTest, TextFromElsewhereReloadsAtTheNextTick)
{
    doodle ({ { 100.0f, 100.0f }, { 200.0f, 150.0f } });
    (void) paintBoard();
    EXPECT_TRUE (doodleLayerHolds());

    // A host restore: new strokes at the next tick, a stroke in progress left alone.
    std::vector<DoodleStroke> restored { strokeOf (5, 7), strokeOf (3, 8) };
    processor->setDoodleData (encodeDoodles (restored));
    pointerDown ({ 20.0f, 20.0f });
    tick();
    ASSERT_EQ (probe->doodleStrokes.size(), 2u);
    EXPECT_EQ (probe->doodleStrokes[0].seed, 7);
    EXPECT_EQ (probe->doodlePointTotal, 8);
    EXPECT_FALSE (doodleLayerHolds());
    EXPECT_TRUE (probe->lastTickRepaint.whole);
    EXPECT_EQ (probe->currentDoodle.points.size(), 1u);
    pointerUp();

    // A text that breaks the format shows nothing.
    processor->setDoodleData ("FD1not base64 at all");
    tick();
    EXPECT_TRUE (probe->doodleStrokes.empty());
    EXPECT_EQ (probe->doodlePointTotal, 0);

    // The strokes live in the processor: a new board shows them again.
    doodle ({ { 10.0f, 10.0f }, { 60.0f, 40.0f } });
    doodle ({ { 500.0f, 200.0f } });
    const auto kept = probe->doodleStrokes;
    openBoard();
    ASSERT_EQ (probe->doodleStrokes.size(), kept.size());
    EXPECT_EQ (probe->doodleStrokes[1].seed, kept[1].seed);
    EXPECT_EQ (probe->doodlePointTotal, 3);
    EXPECT_FALSE (doodleLayerHolds());
}

TEST (DoodleVersion, EveryWriterLearnsTheVersionOfItsOwnChange)
{
    // Two threads storing texts at once each get back distinct versions, together every one.
    QuorvinaQAudioProcessor processor;
    const int start = processor.doodleVersion.load();
    constexpr int perThread = 2000;
    std::vector<int> a, b;
    auto writer = [&processor] (std::vector<int>& got, const juce::String& text)
    {
        for (int i = 0; i < perThread; ++i)
            got.push_back (processor.setDoodleData (text));
    };
    std::thread first (writer, std::ref (a), juce::String ("FD1AAAAAA=="));
    writer (b, {});
    first.join();
    std::vector<int> all (a);
    all.insert (all.end(), b.begin(), b.end());
    std::sort (all.begin(), all.end());
    for (int i = 0; i < 2 * perThread; ++i)
        ASSERT_EQ (all[(size_t) i], start + 1 + i);
    EXPECT_EQ (processor.doodleVersion.load(), start + 2 * perThread);
}

TEST_F (BoardDoodlesTest, AHostRestoreRacingASaveIsNeverMasked)
{
    // Another thread stores its text while the board saves; after both, the next tick must leave
    // the board showing exactly the stored text. (The one harmful order, the other write landing
    // between the board's count and a read of the counter, cannot be forced from outside; the
    // board therefore never reads the counter after its save and keeps the version its own
    // write returned, which the end of this test checks.)
    const auto external = encodeDoodles ({ strokeOf (4, 99) });
    for (int round = 0; round < 100; ++round)
    {
        std::atomic<bool> go { false };
        std::thread host ([&]
        {
            while (! go.load())
                std::this_thread::yield();
            processor->setDoodleData (external);
        });
        go.store (true);
        doodle ({ { 100.0f + (float) round, 100.0f }, { 140.0f + (float) round, 120.0f } });
        host.join();
        tick();
        const auto stored = decodeDoodles (processor->getDoodleData());
        ASSERT_EQ (probe->doodleStrokes.size(), stored.size()) << "round " << round;
        for (size_t i = 0; i < stored.size(); ++i)
            ASSERT_EQ (probe->doodleStrokes[i].seed, stored[i].seed) << "round " << round;
        if (round % 50 == 49)
            setStrokes ({});
    }

    // The board's own save: the version it keeps is the one its write counted to, so a write
    // counted after it is new to the next tick.
    doodle ({ { 10.0f, 10.0f }, { 40.0f, 10.0f } });
    const int own = probe->doodleVersionSeen;
    EXPECT_EQ (own, processor->doodleVersion.load());
    EXPECT_EQ (processor->setDoodleData (external), own + 1);
    tick();
    EXPECT_EQ (probe->doodleStrokes.size(), 1u);
    EXPECT_EQ (probe->doodleStrokes[0].seed, 99);
}

TEST_F (BoardDoodlesTest, PicturesOfDoodlesAndTheEraserHalfway)
{
    // A sine wave, a star and a note, then a dot.
    {
        probe->doodleDrawing = true;
        probe->currentDoodle.points.clear();
        probe->currentDoodle.seed = 11;
        for (int i = 0; i <= 200; ++i)
            probe->addDoodlePoint ({ 120.0f + 3.0f * (float) i, 220.0f + 40.0f * std::sin ((float) i * 0.08f) }, i == 0);
        probe->commitDoodleStroke();
    }
    {
        probe->doodleDrawing = true;
        probe->currentDoodle.points.clear();
        probe->currentDoodle.seed = 12;
        for (int i = 0; i <= 5; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) (i * 2 % 5) / 5.0f - juce::MathConstants<float>::halfPi;
            probe->addDoodlePoint ({ 900.0f + 60.0f * std::cos (a), 200.0f + 60.0f * std::sin (a) }, true);
        }
        probe->commitDoodleStroke();
    }
    doodle ({ { 500.0f, 420.0f }, { 500.0f, 340.0f }, { 540.0f, 330.0f }, { 540.0f, 410.0f } });
    doodle ({ { 480.0f, 430.0f } });
    pointerMove ({ 700.0f, 360.0f });
    const auto doodles = paintBoard();
    kelvane::test::writePng (doodles, "board-doodles.png");
    EXPECT_EQ (probe->doodleLayer.image.getWidth(), boardWidth);
    EXPECT_TRUE (doodleLayerHolds());

    // A stroke added to a current layer is drawn onto it alone, with the pixels a full render gives.
    doodle ({ { 1000.0f, 400.0f }, { 1100.0f, 380.0f }, { 1150.0f, 450.0f } });
    pointerMove ({ 700.0f, 360.0f });   // back where the picture above has the pointer
    EXPECT_TRUE (doodleLayerHolds());
    const auto incremental = probe->doodleLayer.image.createCopy();
    probe->renderDoodleLayer();
    EXPECT_TRUE (kelvane::test::sameImages (incremental, probe->doodleLayer.image));

    // The doodles show at reduced opacity in edit mode too.
    board->setDoodleMode (false);
    EXPECT_FALSE (kelvane::test::sameImages (paintBoard(), doodles));

    // The eraser halfway through its wipe, over the picture it was started on.
    probe->eraserSnapshot = board->createComponentSnapshot (board->getLocalBounds(), true, 1.0f);
    probe->eraserProgress = 0.0f;
    setStrokes ({});
    tick (11);
    EXPECT_NEAR (probe->eraserProgress, 0.5f, 1.0e-4f);
    const auto half = paintBoard();
    kelvane::test::writePng (half, "board-eraser-half.png");
    tick (11);
    EXPECT_LT (probe->eraserProgress, 0.0f);
    EXPECT_FALSE (probe->eraserSnapshot.isValid());
}

//==============================================================================
TEST_F (BoardMemoTest, MemoKeysAndReading)
{
    EXPECT_EQ (BoardTestAccess::memoKey (0), "b1_memo");
    EXPECT_EQ (BoardTestAccess::memoKey (2), "b3_memo");
    EXPECT_EQ (BoardTestAccess::memoKey (23), "b24_memo");
    processor->apvts.state.setProperty ("b3_memo", "snare", nullptr);
    EXPECT_EQ (probe->getMemo (2), "snare");
    EXPECT_TRUE (probe->getMemo (3).isEmpty());
    EXPECT_TRUE (probe->getMemo (-1).isEmpty());
    EXPECT_TRUE (probe->getMemo (24).isEmpty());
}

TEST_F (BoardMemoTest, EditorWritesTrimsErasesAndCancels)
{
    setBand (4, FilterType::bell, 1000.0f, 3.0f);
    auto& undo = processor->undoManager;
    auto& editor = probe->memoEditor;
    flushToUndo();
    undo.clearUndoHistory();

    auto openAndType = [&] (const juce::String& text)
    {
        probe->openMemoEditor (4);
        EXPECT_TRUE (editor.isVisible());
        EXPECT_EQ (probe->memoBand, 4);
        editor.selectAll();
        editor.insertTextAtCaret (text);
    };
    // The editor posts Return and Escape to itself; the loop delivers them.
    auto key = [&] (int code)
    {
        editor.keyPressed (juce::KeyPress (code));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    struct Row { const char* what; juce::String typed; int keyCode; juce::String memo; juce::String step; };
    const Row rows[] = {
        { "Return writes, trimmed", "  kick  ", juce::KeyPress::returnKey, "kick", "Write memo" },
        { "the same text again opens no step", "kick", juce::KeyPress::returnKey, "kick", "" },
        { "Escape keeps the memo", "snare", juce::KeyPress::escapeKey, "kick", "" },
        { "30 characters keep 24", "abcdefghijklmnopqrstuvwxyz1234", juce::KeyPress::returnKey,
          "abcdefghijklmnopqrstuvwx", "Write memo" },
        { "blank text erases", "   ", juce::KeyPress::returnKey, "", "Erase memo" },
        { "blank without a memo: no step", "", juce::KeyPress::returnKey, "", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int before = undo.getUndoDescriptions().size();
        openAndType (row.typed);
        key (row.keyCode);
        EXPECT_FALSE (editor.isVisible());
        EXPECT_EQ (probe->memoBand, -1);
        EXPECT_EQ (probe->getMemo (4), row.memo);
        if (row.step.isNotEmpty())
        {
            EXPECT_EQ (undo.getUndoDescriptions().size(), before + 1);
            EXPECT_EQ (undo.getUndoDescription(), row.step);
        }
        else
        {
            // No step, and no step left pending to name the next change.
            processor->apvts.state.setProperty ("memoTestProbe", row.what, &undo);
            EXPECT_EQ (undo.getUndoDescriptions().size(), before);
        }
    }

    // Undo walks back through the memo steps.
    ASSERT_TRUE (undo.undo());   // the erase
    EXPECT_EQ (probe->getMemo (4), "abcdefghijklmnopqrstuvwx");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (probe->getMemo (4), "kick");
}

TEST_F (BoardMemoTest, MemoEditorIsPlacedOverItsNode)
{
    // 38 px above the node, or 16 px below it near the top; 4 px from the left and right edges.
    struct Row { const char* what; float hz, gain; bool below; int x; };
    const Row rows[] = {
        { "middle", 1000.0f, 3.0f, false, -1 },
        { "near the top: below the node", 1000.0f, 23.0f, true, -1 },
        { "left edge", 20.0f, 0.0f, false, 4 },
        { "right edge", 40000.0f, -24.0f, false, boardWidth - 164 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setBand (1, FilterType::bell, row.hz, row.gain);
        probe->openMemoEditor (1);
        const auto node = board->nodePosition (1);
        const int nx = (int) node.x, ny = (int) node.y;
        const juce::Rectangle<int> expected (row.x >= 0 ? row.x : nx - 80, row.below ? ny + 16 : ny - 38, 160, 22);
        EXPECT_EQ (probe->memoEditor.getBounds(), expected);
        probe->cancelMemoEditor();
        EXPECT_FALSE (probe->memoEditor.isVisible());
    }
}

TEST_F (BoardMemoTest, SwitchingTheBandOffCancelsTheEditor)
{
    setBand (6, FilterType::bell, 500.0f, -2.0f);
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (6), "old", nullptr);
    probe->openMemoEditor (6);
    probe->memoEditor.setText ("new");
    setParameter (bandId (6, Ids::on), 0.0f);
    tick();
    EXPECT_FALSE (probe->memoEditor.isVisible());
    EXPECT_EQ (probe->memoBand, -1);
    EXPECT_EQ (probe->getMemo (6), "old");

    // A commit for a band switched off meanwhile writes nothing either.
    setParameter (bandId (6, Ids::on), 1.0f);
    probe->openMemoEditor (6);
    probe->memoEditor.setText ("newer");
    setParameter (bandId (6, Ids::on), 0.0f);
    probe->commitMemoEditor();
    EXPECT_EQ (probe->getMemo (6), "old");
}

TEST_F (BoardMemoTest, EarlierEditsStayOutOfTheMemoStep)
{
    setBand (0, FilterType::bell, 1000.0f, 2.0f);
    flushToUndo();
    processor->undoManager.beginNewTransaction ("Earlier");
    setParameter (bandId (0, Ids::gain), 7.0f);   // not yet in the state tree
    probe->setMemo (0, "lead");
    flushToUndo();
    ASSERT_EQ (processor->undoManager.getUndoDescription(), "Write memo");
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_TRUE (probe->getMemo (0).isEmpty());
    EXPECT_FLOAT_EQ (parameterValue (bandId (0, Ids::gain)), 7.0f);
}

TEST_F (BoardMemoTest, PictureOfTheMemoEditorOverItsNode)
{
    setBand (0, FilterType::bell, 180.0f, 5.0f, 1.0f);
    setBand (1, FilterType::bell, 2500.0f, -4.0f, 2.0f);
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (0), "kick body", nullptr);
    probe->selectedBand = 0;
    probe->openMemoEditor (1);
    probe->memoEditor.setText ("harsh vocal", juce::dontSendNotification);
    const auto image = board->createComponentSnapshot (board->getLocalBounds(), true, 1.0f);
    kelvane::test::writePng (image, "board-memos.png");
    EXPECT_TRUE (probe->memoEditor.isVisible());
}
