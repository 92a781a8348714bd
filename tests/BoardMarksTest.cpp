// The marks over the board ask for their own areas: a resting pointer costs no repaint, a moving
// one repaints what the add preview and the crosshair covered and cover now (not the board), a
// fade of marks alone repaints their areas, and a mark changed from outside the board (the
// processor's delta flag, the analyzer channel, the inspector's glide) is repainted at the next
// tick.

#include "BoardTestSupport.h"

namespace
{
using kelvane::test::BoardTest;
namespace Ids = ParameterIds;

juce::int64 areaOf (const juce::RectangleList<int>& area)
{
    juce::int64 a = 0;
    for (const auto& r : area)
        a += (juce::int64) r.getWidth() * r.getHeight();
    return a;
}
} // namespace

class BoardMarksTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        board->setVisible (true);
    }

    // The pointer resting on the empty board until the add preview shows, the board settled.
    void restOnTheBoard (juce::Point<float> p)
    {
        pointerMove (p);
        for (int i = 0; i < 30; ++i)
        {
            tick();
            (void) paintBoard();
        }
        ASSERT_EQ (probe->addPreviewAlpha, 1.0f);
        ASSERT_TRUE (settle());
    }
};

TEST_F (BoardMarksTest, ARestingPointerAsksForNothingAndAMovingOneForItsMarksAlone)
{
    restOnTheBoard ({ 650.0f, 120.0f });
    ASSERT_TRUE (probe->crosshairShown());
    for (int i = 0; i < 30; ++i)
    {
        tick();
        ASSERT_FALSE (probe->lastTickRepaint.any()) << "tick " << i;
    }

    // The preview's curve and target and the crosshair's line and read-out, where they were and
    // where they are.
    probe->lastTickRepaint = {};
    pointerMove ({ 700.0f, 150.0f });
    const auto asked = probe->lastTickRepaint.marks;
    EXPECT_FALSE (probe->lastTickRepaint.whole);
    for (const auto p : { juce::Point<int> (650, 120), juce::Point<int> (700, 150), juce::Point<int> (650, 400),
                          juce::Point<int> (700, 500), juce::Point<int> (680, 104) })
        EXPECT_TRUE (asked.containsPoint (p)) << p.toString();
    EXPECT_LT (areaOf (asked), (juce::int64) boardWidth * boardHeight / 4);
    EXPECT_FALSE (asked.containsPoint ({ 100, 500 }));

    // The tick after the move has nothing left to ask.
    tick();
    EXPECT_FALSE (probe->lastTickRepaint.any());
}

TEST_F (BoardMarksTest, AMarkChangedFromOutsideTheBoardIsRepaintedAtTheNextTick)
{
    setParameter (Ids::analyzer, 3.0f);
    (void) paintBoard();
    ASSERT_TRUE (settle());

    struct Row
    {
        const char* what;
        std::function<void()> change;
        juce::Point<int> inside;
    };
    const Row rows[] = {
        { "the delta monitor switched on by its button", [this] { processor->deltaMonitorEnabled = true; }, { 650, 44 } },
        { "the delta monitor switched off", [this] { processor->deltaMonitorEnabled = false; }, { 650, 44 } },
        { "the analyzer channel", [this] { processor->analyzerChannel = 2; }, { 92, 10 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        row.change();
        tick();
        EXPECT_FALSE (probe->lastTickRepaint.whole);
        EXPECT_TRUE (probe->lastTickRepaint.marks.containsPoint (row.inside));
        (void) paintBoard();
        tick();
        EXPECT_FALSE (probe->lastTickRepaint.any());
    }
}

TEST_F (BoardMarksTest, AFadeOfMarksAloneRepaintsTheirAreasAndNotTheBoard)
{
    struct Row
    {
        const char* what;
        std::function<void()> start;
        std::function<bool()> fading;
    };
    const Row rows[] = {
        { "the add preview fading in", [this] { pointerMove ({ 650.0f, 120.0f }); },
          [this] { return probe->addPreviewAlpha < 1.0f; } },
        { "the release read-out fading out", [this]
          {
              probe->readoutBand = 1;
              probe->readoutGainDb = 4.5f;
              probe->readoutPosition = board->nodePosition (1);
              probe->readoutTicks = 12;
          },
          [this] { return probe->readoutTicks > 0; } },
        { "the empty board's hint fading in (the pointer gone, so no preview hides it)", [this]
          {
              board->mouseExit (kelvane::test::mouseEventAt (*board, { 650.0f, 120.0f }));
              switchEveryBandOff();
          },
          [this] { return probe->emptyHintAlpha < 1.0f; } },
    };
    // In this order, each from where the one before left the board.
    setBand (1, FilterType::bell, 1000.0f, 6.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_TRUE (settle());
        row.start();
        tick();   // what started it may repaint the board
        (void) paintBoard();
        int fadingTicks = 0, marksAsked = 0;
        for (; row.fading() && fadingTicks < 40; ++fadingTicks)
        {
            tick();
            EXPECT_FALSE (probe->lastTickRepaint.whole) << "tick " << fadingTicks;
            marksAsked += probe->lastTickRepaint.marks.isEmpty() ? 0 : 1;
            (void) paintBoard();
        }
        EXPECT_FALSE (row.fading());
        EXPECT_GE (marksAsked, 3);
    }
}

TEST_F (BoardMarksTest, TheInspectorsShadowAndConnectorFollowItsGlideAndItsFade)
{
    setBand (1, FilterType::bell, 1000.0f, 6.0f);
    pointerMove (board->nodePosition (1));
    pointerDown (board->nodePosition (1));
    pointerUp();
    pointerMove ({ 100.0f, 500.0f });
    auto& panel = probe->inspector;
    for (int i = 0; i < 10; ++i)
    {
        tick();
        panel.timerCallback();   // its fade runs on its own timer
        (void) paintBoard();
    }
    ASSERT_TRUE (panel.isVisible());
    ASSERT_EQ (panel.getAlpha(), 1.0f);
    const auto before = panel.getBounds();

    // The host moves the band: the panel glides, and the board asks for the frame it drew (the
    // shadow reaches 14 beyond the panel) and the one it draws now.
    probe->lastTickRepaint = {};
    setParameter (bandId (1, Ids::freq), 4000.0f);
    tick();
    (void) paintBoard();
    const auto after = panel.getBounds();
    ASSERT_NE (before, after);
    const auto& asked = probe->lastTickRepaint.marks;
    for (const auto& frame : { before, after })
        for (const auto corner : { frame.getTopLeft().translated (-10, -8), frame.getBottomRight().translated (10, 10) })
            EXPECT_TRUE (asked.containsPoint (corner)) << corner.toString();

    // Hidden (Escape), it fades on its own timer: each step asks for its frame, and the last one
    // for all of it, though the board asks for nothing else.
    (void) paintBoard();
    ASSERT_TRUE (settle());
    board->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    const auto shadowed = panel.getBounds().expanded (12);
    for (int i = 0; i < 6 && panel.isVisible(); ++i)
    {
        probe->lastTickRepaint = {};
        panel.timerCallback();
        EXPECT_TRUE (probe->lastTickRepaint.marks.containsRectangle (shadowed)) << "step " << i;
        (void) paintBoard();
    }
    EXPECT_FALSE (panel.isVisible());
}
