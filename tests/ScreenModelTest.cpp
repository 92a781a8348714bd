// What stays on screen after partial repaints: the whole editor, driven through its real handlers
// and timers, is kept as a window keeps it (painted again only where its components asked), and
// after every tick that picture must equal a fresh whole paint of the same state. A thing that
// moves, appears or goes away without asking for the area it covered and the area it covers now
// leaves pixels behind, and the row that did it fails with the tick and the pictures. At the end
// of every row, and at a few points of the long ones, the whole paint it is compared with makes
// every picture the board keeps anew, so a kept picture that missed a change fails too.

#include "TempFolder.h"
#include "BoardTestAccess.h"
#include "PanelTestAccess.h"
#include "ProcessorTestHelpers.h"
#include "ScreenModel.h"
#include "TestMouseEvents.h"
#include "TestOutput.h"
#include "TopBarTestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandInspector.h"
#include "ui/board/EqDisplay.h"
#include "ui/board/NodeValueEditor.h"
#include "ui/chalk/CoverageRecorder.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/HelpOverlay.h"
#include "ui/editor/IOMeter.h"
#include "ui/editor/LessonOverlay.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/SavePresetPrompt.h"
#include "ui/editor/TimetableBrowser.h"
#include "ui/editor/TopBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>

namespace screenmodel
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool checksReusedPictures = false;
#else
constexpr bool checksReusedPictures = true;
#endif

using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;
namespace Ids = ParameterIds;

template <typename T>
T* findIn (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* inner = findIn<T> (*child))
            return inner;
    }
    return nullptr;
}

// The renderer's own anti-aliasing may blend a shape a level or two apart where a partial
// paint's clip cuts it; a picture left behind differs by more, and over more pixels. Even a faint
// one, such as a panel's shadow on the dark board (under 20 levels), fails this.
constexpr int tolerance = 4;
constexpr int allowedPixels = 24;

// The rows' script calls the fixture's steps, so they are public.
class ScreenModelTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        home = kelvane::test::makeUniqueTempFolder ("kelvane-screen-model");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        kelvane::ui::markLessonDone();
    }

    void TearDown() override { close(); home.deleteRecursively(); }

    // The editor at a window scale, shown, with every timer left to the test.
    void open (float scale = 1.0f)
    {
        processor = testing_helpers::makePrepared (48000.0, 512);
        editor.reset (dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (680.0f * scale));
        editor->setVisible (true);
        board = findIn<EqDisplay> (*editor);
        ASSERT_NE (board, nullptr);
        probe.emplace (*board);
        screen.emplace (*editor);
        ticks = 0;
        failure.reset();
    }

    void close()
    {
        screen.reset();
        probe.reset();
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
    }

    //==============================================================================
    // Time: one tick is 33 ms. Every timer of the editor that runs fires once per tick (the
    // context bar's every second one), the board's first; then the window paints what was
    // asked, and the kept picture must equal a whole paint.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            if (music)
                playNoise (3);
            ++ticks;
            for (auto* t : runningTimers())
                t->timerCallback();
            if (ticks % 2 == 0)
                if (auto* bar = findIn<kelvane::ui::ContextBar> (*editor))
                    bar->timerCallback();
            screen->paintAsked();
            check();
        }
    }

    std::vector<juce::Timer*> runningTimers()
    {
        std::vector<juce::Timer*> timers;
        auto add = [&timers] (juce::Timer* t)
        {
            if (t != nullptr && t->isTimerRunning())
                timers.push_back (t);
        };
        add (board);
        add (findIn<kelvane::ui::BandInspector> (*board));
        add (findIn<kelvane::ui::NodeValueEditor> (*board));
        add (findIn<kelvane::ui::TopBar> (*editor));
        if (auto* meter = findIn<kelvane::ui::IOMeter> (*editor))
            timers.push_back ((juce::Timer*) meter);   // its timer always runs
        return timers;
    }

    void check() { compare ({}); }


    // The same, against a whole paint that makes every picture the board keeps anew from its
    // model: a kept picture whose key forgot an input looks right to a paint through it, but not
    // beside this one. It costs a paint with every picture made, so rows call it at their end and
    // at a few points of their course.
    void checkWithFreshPictures (const juce::String& where)
    {
        if (failure.has_value())
            return;
        probe->dropKeptPictures();
        compare (where.isEmpty() ? "with every kept picture made anew" : "with every kept picture made anew " + where);
    }

    // After every step the whole paint is compared with the kept picture, and each picture and
    // cache of the board that this paint reused (its key held) must be what the board makes anew
    // from its model in this state: a key that forgot an input fails in the step that changed the
    // input, wherever the row stands, without a checkpoint. The four whole-board pictures of few
    // inputs (board, letters, post fill, grid), which cost the most to make, are made anew every
    // eighth step, and at the checkpoints. The sanitizer trees leave this check to the Release tree:
    // it finds forgotten key inputs, which no sanitizer adds to, at several times the cost there.
    void compare (const juce::String& against)
    {
        if (failure.has_value())
            return;
        juce::Image whole;
        if (checksReusedPictures)
            probe->forgetReusedPictures();
        const auto d = screen->compareWithWholePaint (editor->getLocalBounds(), tolerance, &whole);
        if (const auto stale = checksReusedPictures ? probe->checkReusedPictures (ticks % 8 == 0) : juce::String();
            stale.isNotEmpty())
        {
            failure = "tick " + juce::String (ticks) + " after " + lastAction + ": " + stale;
            return;
        }
        if (d.pixels <= allowedPixels)
            return;
        failure = "tick " + juce::String (ticks) + " after " + lastAction + (against.isEmpty() ? "" : " (" + against + ")")
                  + ": " + juce::String (d.pixels) + " pixels differ within " + d.bounds.toString();
        kelvane::test::writePng (screen->keptPicture(), "screen-" + rowName + "-kept.png");
        kelvane::test::writePng (whole, "screen-" + rowName + "-whole.png");
        kelvane::test::writePng (kelvane::test::markDifferences (screen->keptPicture(), whole, editor->getLocalBounds(), tolerance),
                                 "screen-" + rowName + "-differences.png");
    }

    // True when a mark draws anything now: a row that expects a label on screen asks this, since
    // a mark that draws nothing leaves the kept picture and a whole paint alike.
    bool markShows (EqDisplay::Mark mark)
    {
        kelvane::ui::CoverageRecorder recorder (board->getLocalBounds());
        {
            juce::Graphics g (recorder);
            probe->drawMark (g, mark);
        }
        return ! recorder.isEmpty();
    }

    // Each event is followed by a paint of what it asked for, as a window that paints promptly.
    void event (const juce::String& what, const std::function<void()>& action)
    {
        lastAction = what;
        action();
        screen->paintAsked();
    }

    //==============================================================================
    // The pointer on the board, in the board's own coordinates.
    juce::Point<float> at (float hz, float db) const { return { board->freqToX (hz), board->dbToY (db) }; }

    void move (juce::Point<float> p)
    {
        event ("move to " + p.toString(), [&] { board->mouseMove (kelvane::test::mouseEventAt (*board, p, {}, 0, p)); });
        pointer = p;
    }

    // A hand's stroke: the pointer moves in steps, a tick between them.
    void stroke (juce::Point<float> to, int steps)
    {
        const auto from = pointer;
        for (int s = 1; s <= steps; ++s)
        {
            move (from + (to - from) * ((float) s / (float) steps));
            tick();
        }
    }

    void exitBoard()
    {
        event ("exit", [&] { board->mouseExit (kelvane::test::mouseEventAt (*board, pointer, {}, 0, pointer)); });
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = kelvane::test::leftButton, int clicks = 1)
    {
        event ("press at " + p.toString(), [&] { board->mouseDown (kelvane::test::mouseEventAt (*board, p, mods, clicks, p)); });
        pointer = pressedAt = p;
    }

    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = kelvane::test::leftButton)
    {
        event ("drag to " + p.toString(), [&] { board->mouseDrag (kelvane::test::mouseEventAt (*board, p, mods, 1, pressedAt)); });
        pointer = p;
    }

    void release (juce::ModifierKeys mods = {})
    {
        event ("release", [&] { board->mouseUp (kelvane::test::mouseEventAt (*board, pointer, mods, 1, pressedAt)); });
    }

    // A press, a drag in steps with a tick between them, and the release.
    void dragAlong (juce::Point<float> from, juce::Point<float> to, int steps, juce::ModifierKeys mods = kelvane::test::leftButton)
    {
        press (from, mods);
        tick();
        for (int s = 1; s <= steps; ++s)
        {
            dragTo (from + (to - from) * ((float) s / (float) steps), mods);
            tick();
        }
        release();
    }

    void doubleClick (juce::Point<float> p)
    {
        press (p);
        release();
        event ("double-click at " + p.toString(), [&]
        {
            const auto e = kelvane::test::mouseEventAt (*board, p, kelvane::test::leftButton, 2, p);
            board->mouseDown (e);
            board->mouseUp (e.withNewPosition (p));
            board->mouseDoubleClick (e);
        });
    }

    void wheel (juce::Point<float> p, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        event ("wheel at " + p.toString(), [&] { board->mouseWheelMove (kelvane::test::mouseEventAt (*board, p, {}, 0, p), details); });
    }

    void key (const juce::KeyPress& k, juce::Component* target = nullptr)
    {
        event ("key " + k.getTextDescription(), [&] { (target != nullptr ? target : board)->keyPressed (k); });
    }

    // A press and a release in the middle of a button, as the mouse gives them.
    void click (juce::Component& button, juce::Point<float> at = { -1.0f, -1.0f })
    {
        event ("click on " + button.getName() + " " + button.getTitle(), [&]
        {
            const auto p = at.x < 0.0f ? button.getLocalBounds().getCentre().toFloat() : at;
            const auto e = kelvane::test::mouseEventAt (button, p, kelvane::test::leftButton, 1, p);
            button.mouseDown (e);
            button.mouseUp (e);
        });
    }

    // What a host or another panel does, then a paint of what it asked for.
    void host (const juce::String& what, const std::function<void()>& action) { event (what, action); }
    void hostSet (const juce::String& id, float v) { event ("host sets " + id, [&] { setParameter (id, v); }); }

    void bandMenu (int band, int id) { event ("band menu " + juce::String (id), [&] { probe->bandMenuCallback (band) (id); }); }
    void boardMenu (juce::Point<float> p, int id) { event ("board menu " + juce::String (id), [&] { probe->canvasMenuCallback (p) (id); }); }

    juce::Point<float> node (int band) const { return board->nodePosition (band); }
    // A point on a band's own curve some pixels right of its node (a Q drag starts there).
    juce::Point<float> onCurve (int band, float dx)
    {
        const float x = node (band).x + dx;
        for (float y = 0.0f; y < (float) board->getHeight(); y += 0.5f)
            if (probe->curveAt ({ x, y }) == band && probe->curveAt ({ x, y + 3.0f }) == band)
                return { x, y + 3.0f };
        ADD_FAILURE() << "no curve of band " << band;
        return { x, 0.0f };
    }

    kelvane::ui::TopBar& topBar() { return *findIn<kelvane::ui::TopBar> (*editor); }
    kelvane::ui::ContextBar& contextBar() { return *findIn<kelvane::ui::ContextBar> (*editor); }
    kelvane::ui::BandInspector& inspector() { return *findIn<kelvane::ui::BandInspector> (*board); }
    template <typename T>
    T& overlay() { return *findIn<T> (*editor); }
    juce::Button& inspectorButton (const juce::String& tooltip)
    {
        for (auto* c : inspector().getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getTooltip().startsWith (tooltip))
                return *b;
        throw std::runtime_error ("no inspector button");
    }

    // Blocks of noise through the processor (with a strong 2 kHz tone for the resonance hunter),
    // so the analyzer and the meters move as with music.
    void playNoise (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        std::uniform_real_distribution<float> d (-0.3f, 0.3f);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float tone = withTone ? 0.5f * std::sin (juce::MathConstants<float>::twoPi * 2000.0f * (float) phase++ / 48000.0f) : 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, d (rng) + tone);
            }
            testing_helpers::process (*processor, buffer);
        }
    }

    void setParameter (const juce::String& id, float v) { testing_helpers::setParameter (*processor, id, v); }

    // The kept picture as a window shows it now, for a person to look at.
    void picture (const juce::String& name) { kelvane::test::writePng (screen->keptPicture(), "screen-" + name + ".png"); }

    struct Row
    {
        const char* name;
        float scale;
        std::function<void (ScreenModelTest&)> play;
    };

    void runRows (const std::vector<Row>& rows)
    {
        for (const auto& row : rows)
        {
            rowName = row.name;
            SCOPED_TRACE (row.name);
            open (row.scale);
            if (HasFatalFailure())
                return;
            tick (3);
            row.play (*this);
            tick (3);
            checkWithFreshPictures ("at the end");
            EXPECT_FALSE (failure.has_value()) << row.name << " at scale " << row.scale << ": " << *failure;
            close();
        }
    }

    juce::File home;
    std::unique_ptr<QuorvinaQAudioProcessor> processor;
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor;
    EqDisplay* board = nullptr;
    std::optional<BoardTestAccess> probe;
    std::optional<kelvane::test::ScreenModel> screen;
    juce::Point<float> pointer { 650.0f, 300.0f }, pressedAt;
    bool music = false, withTone = false;
    juce::int64 phase = 0;
    std::mt19937 rng { 7 };
    int ticks = 0;
    juce::String rowName, lastAction;
    std::optional<juce::String> failure;
};


using T = ScreenModelTest;
} // namespace screenmodel

// One suite per group of rows, so the groups run side by side.
class ScreenModelPointerTest : public screenmodel::ScreenModelTest {};
class ScreenModelDragTest : public screenmodel::ScreenModelTest {};
class ScreenModelPanelTest : public screenmodel::ScreenModelTest {};
class ScreenModelViewTest : public screenmodel::ScreenModelTest {};

namespace screenmodel
{
const juce::ModifierKeys alt { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
const juce::ModifierKeys command { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::KeyPress escape { juce::KeyPress::escapeKey };
juce::KeyPress letter (char c) { return juce::KeyPress ((int) c, {}, (juce::juce_wchar) c); }

// The pointer resting on, moving over and leaving the board.
void previewRestAndMove (T& t)
{
    t.setParameter (Ids::analyzer, 0.0f);
    t.move ({ 650.0f, 100.0f });
    t.tick (10);
    t.stroke ({ 760.0f, 140.0f }, 6);
    t.tick (10);
    EXPECT_EQ (t.probe->addPreviewAlpha, 1.0f);
    t.picture (t.rowName);
    t.stroke ({ 300.0f, 500.0f }, 3);
    t.tick (10);
}

void crosshairSweep (T& t)
{
    t.move ({ 356.0f, 356.0f });
    t.tick (10);
    t.stroke ({ 456.0f, 256.0f }, 6);
    t.stroke ({ 656.0f, 206.0f }, 6);
    t.tick (10);
    EXPECT_TRUE (t.probe->crosshairShown());
    t.picture (t.rowName);
    t.stroke ({ 1250.0f, 30.0f }, 4);   // the read-out takes the left side near the right edge
    t.tick (5);
}

} // namespace screenmodel

TEST_F (ScreenModelPointerTest, RestingMovingAndLeaving)
{
    using namespace screenmodel;
    runRows ({
        { "preview-rest-and-move", 1.0f, previewRestAndMove },
        { "preview-rest-and-move-scaled", 1.25f, previewRestAndMove },
        { "crosshair-sweep", 1.0f, crosshairSweep },
        { "crosshair-sweep-with-music", 1.0f, [] (T& t) { t.music = true; crosshairSweep (t); } },
        { "crosshair-sweep-with-music-scaled", 1.25f, [] (T& t) { t.music = true; crosshairSweep (t); } },
        { "node-hover-in-and-out", 1.0f, [] (T& t)
          {
              t.move ({ 500.0f, 100.0f });
              t.tick (10);
              t.stroke (t.node (1), 4);
              t.tick (10);
              t.stroke (t.node (1).translated (0.0f, -15.0f), 2);   // onto the handle's grab point
              t.tick (10);
              t.stroke ({ 500.0f, 450.0f }, 4);
              t.tick (10);
          } },
        { "pointer-leaves-board-and-window", 1.0f, [] (T& t)
          {
              t.move ({ 800.0f, 150.0f });
              t.tick (12);
              t.exitBoard();
              t.tick (5);
              t.move ({ 200.0f, 400.0f });
              t.tick (12);
              t.exitBoard();
              t.tick (12);
          } },
        { "wheel-on-a-node", 1.0f, [] (T& t)
          {
              t.move (t.node (2));
              t.tick (3);
              for (int i = 0; i < 4; ++i)
              {
                  t.wheel (t.node (2), 0.25f);
                  t.tick (2);
              }
              EXPECT_GT (t.probe->toastTicks, 0);
              t.picture ("wheel-toast");
              t.tick (48);
          } },
        { "lasso-drawn-and-released", 1.0f, [] (T& t)
          {
              t.dragAlong ({ 200.0f, 150.0f }, { 1000.0f, 450.0f }, 8);
              EXPECT_GE (t.probe->multiSelection.countNumberOfSetBits(), 2);
              t.tick (20);
          } },
        { "lasso-cancelled", 1.25f, [] (T& t)
          {
              t.press ({ 1000.0f, 450.0f });
              for (int s = 1; s <= 5; ++s)
              {
                  t.dragTo ({ 1000.0f - 150.0f * (float) s, 450.0f - 50.0f * (float) s });
                  t.tick();
              }
              t.key (escape);
              t.tick (2);
              t.release();
              t.tick (20);
          } },
    });
}

namespace screenmodel
{

// Every drag kind, released and cancelled with Escape, and what a release leaves: the read-out,
// the toast and the mascot.
// The drag under way: which kind the press started (none for a plain node drag is a fault).
bool dragUnderWay (T& t)
{
    return t.probe->draggingNode || t.probe->draggingDynHandle || t.probe->qDragging || t.probe->listening
           || t.probe->lassoActive;
}

void dragAndEnd (T& t, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods, bool cancel)
{
    t.move (from);
    t.tick (3);
    t.press (from, mods);
    t.tick();
    for (int s = 1; s <= 6; ++s)
    {
        t.dragTo (from + (to - from) * ((float) s / 6.0f), mods);
        t.tick();
    }
    EXPECT_TRUE (dragUnderWay (t)) << t.rowName;
    t.checkWithFreshPictures ("during the drag");
    if (cancel)
    {
        t.key (escape);
        t.tick (2);
    }
    t.release();
    t.tick (30);   // the release's toast and read-out fade within 24 ticks
    t.stroke ({ 120.0f, 500.0f }, 3);
    t.tick (5);
}

} // namespace screenmodel

TEST_F (ScreenModelDragTest, EachDragReleasedAndCancelled)
{
    using namespace screenmodel;
    struct Kind
    {
        const char* name;
        std::function<juce::Point<float> (T&)> from;
        juce::Point<float> by;
        juce::ModifierKeys mods;
    };
    const Kind kinds[] = {
        { "node", [] (T& t) { return t.node (1); }, { 220.0f, -160.0f }, kelvane::test::leftButton },
        { "handle", [] (T& t) { return t.node (2).translated (0.0f, -15.0f); }, { 0.0f, 90.0f }, kelvane::test::leftButton },
        { "q", [] (T& t) { return t.onCurve (1, 40.0f); }, { 60.0f, 0.0f }, kelvane::test::leftButton },
        { "listen", [] (T& t) { return t.node (2); }, { -150.0f, 0.0f }, alt },
        { "lasso", [] (T&) { return juce::Point<float> (150.0f, 100.0f); }, { 900.0f, 350.0f }, kelvane::test::leftButton },
    };
    std::vector<Row> rows;
    for (const auto& kind : kinds)
        for (const bool cancel : { false, true })
            rows.push_back ({ "", cancel ? 1.25f : 1.0f, [kind, cancel] (T& t)
                              {
                                  // A band with gain, so the curves and the Q drag have a shape.
                                  t.setParameter (ParameterIds::bandParameterId (1, Ids::gain), 6.0f);
                                  t.tick (2);
                                  const auto from = kind.from (t);
                                  dragAndEnd (t, from, from + kind.by, kind.mods, cancel);
                              } });
    std::vector<std::string> names;
    for (const auto& kind : kinds)
        for (const bool cancel : { false, true })
            names.push_back (std::string (kind.name) + (cancel ? "-drag-cancelled" : "-drag-released"));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].name = names[i].c_str();
    runRows (rows);
}

TEST_F (ScreenModelDragTest, GroupDragsNudgesAndReactions)
{
    using namespace screenmodel;
    runRows ({
        { "group-drag", 1.0f, [] (T& t)
          {
              t.press (t.node (1), command);
              t.release();
              t.press (t.node (2), command);
              t.release();
              t.tick (10);
              dragAndEnd (t, t.node (1), t.node (1) + juce::Point<float> (80.0f, -120.0f), kelvane::test::leftButton, false);
          } },
        { "member-cmd-clicked-out-under-the-pointer", 1.0f, [] (T& t)
          {
              // The pointer rests on the member it takes out of the group, so the node's hover
              // holds its ring's thickness while its group fill fades.
              for (int band : { 1, 2, 3 })
              {
                  t.move (t.node (band));
                  t.press (t.node (band), command);
                  t.release();
              }
              t.move (t.node (2));
              t.tick (40);
              t.press (t.node (2), command);
              t.release();
              t.tick (20);
          } },
        { "nudges-and-their-toast", 1.0f, [] (T& t)
          {
              t.press (t.node (0));
              t.release();
              t.tick (5);
              for (int i = 0; i < 5; ++i)
              {
                  t.key (juce::KeyPress (juce::KeyPress::upKey));
                  t.tick (2);
              }
              t.key (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));
              EXPECT_GT (t.probe->toastTicks, 0);
              t.tick (48);
          } },
        { "big-gain-mascot", 1.0f, [] (T& t)
          {
              t.move (t.node (3));
              t.tick (3);
              t.dragAlong (t.node (3), t.node (3).translated (0.0f, -230.0f), 6);
              EXPECT_GT (t.probe->mascotTicks, 0);
              EXPECT_GT (t.probe->readoutTicks, 0);
              t.picture ("release-readout-and-mascot");
              t.tick (38);
          } },
        { "all-clear-and-its-mascot", 1.0f, [] (T& t)
          {
              t.click (t.contextBar().clearButton);
              EXPECT_GT (t.probe->mascotTicks, 0);
              t.tick (38);
              t.move ({ 640.0f, 300.0f });   // the empty board's hint, and the preview over it
              t.tick (20);
              t.doubleClick ({ 640.0f, 200.0f });
              t.tick (30);
          } },
        { "undo-and-redo", 1.0f, [] (T& t)
          {
              dragAndEnd (t, t.node (1), t.node (1).translated (100.0f, -100.0f), kelvane::test::leftButton, false);
              t.key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'));
              t.tick (30);
              t.key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Z'));
              t.tick (30);
          } },
    });
}

// The floating panels: the inspector, the value editor, the memo and the menus.
TEST_F (ScreenModelPanelTest, InspectorAroundTheSelectedBand)
{
    using namespace screenmodel;
    auto select = [] (T& t, int band)
    {
        t.move (t.node (band));
        t.tick (2);
        t.press (t.node (band));
        t.release();
        t.tick (15);
        EXPECT_TRUE (t.inspector().isVisible());
    };
    runRows ({
        { "select-and-deselect", 1.0f, [select] (T& t)
          {
              select (t, 1);
              t.move ({ 640.0f, 520.0f });
              t.tick (3);
              t.press ({ 640.0f, 520.0f });
              t.release();
              t.tick (20);
          } },
        { "inspector-shadow-after-fade", 1.0f, [select] (T& t)
          {
              t.setParameter (Ids::analyzer, 0.0f);
              select (t, 1);
              t.dragAlong (t.node (1), { 900.0f, 156.0f }, 25);
              t.picture ("inspector-after-drag");
              t.exitBoard();   // a pointer resting on the node would keep it
              t.tick (130);   // it hides after 105 ticks without use
              EXPECT_FALSE (t.inspector().isVisible());
              t.checkWithFreshPictures ("after the fade");
              t.stroke ({ 1299.0f, 571.0f }, 8);
              t.exitBoard();
              t.tick (45);
          } },
        { "inspector-moved-by-the-host", 1.0f, [select] (T& t)
          {
              select (t, 1);
              t.move ({ 100.0f, 500.0f });
              for (int i = 1; i <= 10; ++i)
              {
                  t.hostSet (ParameterIds::bandParameterId (1, Ids::freq), 500.0f + 600.0f * (float) i);
                  t.hostSet (ParameterIds::bandParameterId (1, Ids::gain), 1.2f * (float) i);
                  t.tick();
              }
              t.tick (20);
              t.hostSet (ParameterIds::bandParameterId (1, Ids::on), 0.0f);   // the host switches it off
              t.tick (20);
          } },
        { "inspector-moved-by-the-host-scaled", 1.25f, [select] (T& t)
          {
              select (t, 2);
              t.move ({ 100.0f, 500.0f });
              for (int i = 1; i <= 10; ++i)
              {
                  t.hostSet (ParameterIds::bandParameterId (2, Ids::freq), 3000.0f - 250.0f * (float) i);
                  t.hostSet (ParameterIds::bandParameterId (2, Ids::gain), -1.5f * (float) i);
                  t.tick();
              }
              t.tick (20);
          } },
        { "inspector-idle-until-it-fades", 1.0f, [select] (T& t)
          {
              select (t, 2);
              t.move ({ 100.0f, 500.0f });
              t.tick (130);
              EXPECT_FALSE (t.inspector().isVisible());
              t.move (t.node (2));   // resting on the node brings it back
              t.tick (20);
          } },
        { "inspector-closed-and-escaped", 1.0f, [select] (T& t)
          {
              select (t, 1);
              t.click (t.inspectorButton ("Close"));
              t.tick (20);
              select (t, 2);
              t.key (escape);
              t.tick (20);
              t.key (escape);
              t.tick (20);
          } },
        { "inspector-pinned", 1.0f, [select] (T& t)
          {
              select (t, 0);
              t.click (t.inspectorButton ("Pin"));
              t.move ({ 900.0f, 500.0f });
              t.tick (130);
              EXPECT_TRUE (t.inspector().isVisible());
              t.hostSet (ParameterIds::bandParameterId (0, Ids::freq), 300.0f);
              t.tick (20);
              t.hostSet (ParameterIds::bandParameterId (0, Ids::type), 0.0f);   // a cut: a shorter panel
              t.tick (20);
          } },
    });
}

TEST_F (ScreenModelPanelTest, EditorsAndMenus)
{
    using namespace screenmodel;
    runRows ({
        { "value-editor-open-and-close", 1.0f, [] (T& t)
          {
              t.doubleClick (t.node (1));
              t.tick (10);
              EXPECT_TRUE (t.probe->valueEditor.isVisible());
              auto& field = kelvane::ui::ValueEditorTestAccess (t.probe->valueEditor).textField();
              t.key (escape, &field);
              t.tick (20);
          } },
        { "quick-entry-and-its-preview", 1.0f, [] (T& t)
          {
              t.press (t.node (2));
              t.release();
              t.tick (5);
              t.key (letter ('2'));
              t.tick (3);
              auto& field = kelvane::ui::ValueEditorTestAccess (t.probe->valueEditor).textField();
              t.host ("type", [&] { field.insertTextAtCaret ("k +6"); });
              t.tick (5);
              t.host ("type", [&] { field.insertTextAtCaret (" q3"); });
              t.tick (5);
              EXPECT_TRUE (t.probe->valueEditor.isQuickEntry());
              t.picture ("quick-entry-preview");
              t.key (escape, &field);
              t.tick (20);
          } },
        { "memo-written-erased-and-undone", 1.0f, [] (T& t)
          {
              t.bandMenu (1, 320);   // Write memo...
              t.tick (5);
              auto& memo = t.probe->memoEditor;
              EXPECT_TRUE (memo.isVisible());
              t.host ("type", [&] { memo.setText ("kick thump", false); });
              t.tick (2);
              t.key (juce::KeyPress (juce::KeyPress::returnKey), &memo);
              t.tick (10);
              t.move (t.node (1));
              t.tick (10);
              t.move ({ 900.0f, 520.0f });
              t.tick (10);
              t.press (t.node (1));
              t.release();
              t.tick (10);
              t.bandMenu (1, 321);   // Erase memo
              t.tick (10);
              t.key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'));
              t.tick (20);
              t.bandMenu (1, 320);
              t.tick (5);
              t.key (escape, &memo);
              t.tick (10);
          } },
        { "menus-closing", 1.0f, [] (T& t)
          {
              t.bandMenu (2, 0);           // dismissed
              t.tick (5);
              t.bandMenu (2, 102);         // type: Bell
              t.tick (10);
              t.bandMenu (2, 311);         // Invert gain
              t.tick (10);
              t.boardMenu ({ 600.0f, 300.0f }, 0);
              t.tick (5);
              t.boardMenu ({ 600.0f, 300.0f }, 23);   // note snap and its ruler
              t.tick (10);
              t.checkWithFreshPictures ("with note snap");
              t.boardMenu ({ 600.0f, 300.0f }, 25);   // mascot reactions off
              t.tick (10);
              t.boardMenu ({ 300.0f, 200.0f }, 60);   // a recipe
              t.tick (40);
              t.boardMenu ({ 900.0f, 150.0f }, 1);    // add band here
              t.tick (40);
          } },
    });
}

// Labels that only their marks bring and take away between whole repaints: a memo written,
// changed and undone from outside the board, and the dynamics offer coming back when the toast
// over it ends and when the inspector leaves it.
TEST_F (ScreenModelPanelTest, LabelsThatOnlyTheirMarksShow)
{
    using namespace screenmodel;
    using Mark = EqDisplay::Mark;
    runRows ({
        { "memo-added-edited-and-moved", 1.0f, [] (T& t)
          {
              const juce::Identifier memo ("b2_memo");
              t.press (t.node (1));
              t.release();
              t.move ({ 900.0f, 520.0f });
              t.tick (10);
              EXPECT_FALSE (t.markShows (Mark::memoLabels));
              t.host ("a preset writes a memo", [&] { t.processor->apvts.state.setProperty (memo, "kick", nullptr); });
              t.tick (3);
              EXPECT_TRUE (t.markShows (Mark::memoLabels)) << "the selected band's memo";
              t.host ("the preset's memo edited", [&] { t.processor->apvts.state.setProperty (memo, "kick drum", nullptr); });
              t.tick (3);
              t.bandMenu (1, 320);   // Write memo...: the label hides while its editor is open
              t.tick (3);
              EXPECT_FALSE (t.markShows (Mark::memoLabels));
              auto& memoField = t.probe->memoEditor;
              t.host ("type and Return", [&]
              {
                  memoField.setText ("kick thump", false);
                  memoField.onReturnKey();   // the editor posts its Return to the message loop
              });
              t.tick (5);
              EXPECT_TRUE (t.markShows (Mark::memoLabels));
              t.key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'));
              t.tick (5);
              EXPECT_EQ (t.processor->apvts.state.getProperty (memo).toString(), "kick drum");
              EXPECT_TRUE (t.markShows (Mark::memoLabels));
              // A later band's node under the label: the label lies over it.
              const auto label = t.node (1).translated (6.0f, 37.0f);
              t.hostSet (ParameterIds::bandParameterId (2, Ids::freq), t.board->xToFreq (label.x));
              t.hostSet (ParameterIds::bandParameterId (2, Ids::gain), t.board->yToDb (label.y));
              t.tick (10);
              t.picture ("memo-over-a-later-node");
              t.hostSet (ParameterIds::bandParameterId (1, Ids::gain), -24.0f);   // near the bottom: above the node
              t.tick (10);
              t.hostSet (ParameterIds::bandParameterId (1, Ids::freq), 4000.0f);
              t.tick (10);
              t.checkWithFreshPictures ("with the memo moved");
              t.host ("the memo erased by the host", [&] { t.processor->apvts.state.removeProperty (memo, nullptr); });
              t.tick (3);
              EXPECT_FALSE (t.markShows (Mark::memoLabels));
          } },
        { "dynamics-offer-after-the-inspector-and-a-toast", 1.0f, [] (T& t)
          {
              // A little gain puts the inspector below the node, over where the offer's words go.
              t.setParameter (ParameterIds::bandParameterId (2, Ids::gain), 3.0f);
              t.tick (2);
              t.move (t.node (2));
              t.tick (2);
              t.press (t.node (2));
              t.release();
              t.tick (10);
              ASSERT_TRUE (t.inspector().isVisible());
              t.move (t.node (2).translated (0.0f, -15.0f));   // the upper grab point
              t.tick (10);
              ASSERT_EQ (t.probe->hoveredDynHandle, 2);
              EXPECT_FALSE (t.markShows (Mark::dynamicsOfferLabel)) << "under the inspector";
              t.hostSet (ParameterIds::bandParameterId (2, Ids::gain), -3.0f);   // the inspector glides above the node
              t.tick (15);
              EXPECT_TRUE (t.markShows (Mark::dynamicsOfferLabel)) << "the inspector moved away";
              t.key (juce::KeyPress (juce::KeyPress::upKey));   // a nudge: its toast hides the offer
              t.tick (2);
              EXPECT_FALSE (t.markShows (Mark::dynamicsOfferLabel)) << "under the toast";
              t.tick (60);
              ASSERT_EQ (t.probe->toastTicks, 0);
              EXPECT_TRUE (t.markShows (Mark::dynamicsOfferLabel)) << "the toast ended";
              // A later band's node under the words: they lie over it.
              const auto words = t.node (2).translated (20.0f, 31.0f);
              t.hostSet (ParameterIds::bandParameterId (3, Ids::freq), t.board->xToFreq (words.x));
              t.hostSet (ParameterIds::bandParameterId (3, Ids::gain), t.board->yToDb (words.y));
              t.tick (10);
              t.picture ("dynamics-offer-over-a-later-node");
          } },
    });
}

// What the board shows of the view, the processor and the other panels.
TEST_F (ScreenModelViewTest, ViewsAndStates)
{
    using namespace screenmodel;
    runRows ({
        { "ab-switch", 1.0f, [] (T& t)
          {
              auto& ab = kelvane::ui::TopBarTestAccess (t.topBar()).abSwitch();
              t.click (ab, { (float) ab.getWidth() * 0.75f, (float) ab.getHeight() * 0.5f });
              t.tick (10);
              t.checkWithFreshPictures ("on B");
              t.setParameter (ParameterIds::bandParameterId (1, Ids::gain), 9.0f);
              t.tick (5);
              t.click (ab, { (float) ab.getWidth() * 0.25f, (float) ab.getHeight() * 0.5f });
              t.tick (48);
          } },
        { "bypass-tint", 1.0f, [] (T& t)
          {
              t.click (t.contextBar().bypassButton);
              t.tick (25);
              t.checkWithFreshPictures ("bypassed");
              t.hostSet (Ids::globalBypass, 0.0f);
              t.tick (25);
          } },
        { "display-range", 1.0f, [] (T& t)
          {
              for (int i : { 0, 1, 2 })
              {
                  t.boardMenu ({ 600.0f, 300.0f }, 30 + i);
                  t.tick (8);
              }
          } },
        { "freeze-and-unfreeze", 1.0f, [] (T& t)
          {
              t.music = true;
              t.move ({ 700.0f, 250.0f });
              t.tick (10);
              t.key (letter ('f'));
              EXPECT_TRUE (t.probe->analyzerFrozen);
              t.tick (10);
              t.key (letter ('f'));
              t.tick (10);
          } },
        { "peak-hold", 1.0f, [] (T& t)
          {
              t.music = true;
              t.tick (5);
              t.key (letter ('p'));
              EXPECT_TRUE (t.probe->peakHoldEnabled);
              t.tick (15);
              t.music = false;
              t.tick (15);
              t.key (letter ('p'));
              t.tick (10);
          } },
        { "resonance-picks", 1.0f, [] (T& t)
          {
              t.music = t.withTone = true;
              t.boardMenu ({ 600.0f, 300.0f }, 24);
              t.tick (60);
              const int picks = t.probe->resonancePickCount;
              ASSERT_GT (picks, 0) << "no resonance found";
              const auto marker = t.probe->resonanceMarkerCentre (t.probe->resonancePicks[0], (float) t.board->getHeight());
              t.stroke (marker, 3);
              t.tick (5);
              t.press (marker);
              t.release();
              t.tick (30);
          } },
        { "meters-and-music-stopping", 1.0f, [] (T& t)
          {
              t.music = true;
              t.tick (20);
              t.music = false;
              t.tick (40);
          } },
        { "analyzer-modes-channels-and-delta", 1.0f, [] (T& t)
          {
              t.music = true;
              for (float mode : { 0.0f, 1.0f, 2.0f, 3.0f })
              {
                  t.hostSet (Ids::analyzer, mode);
                  t.tick (6);
              }
              t.boardMenu ({ 600.0f, 300.0f }, 41);   // mid
              t.tick (6);
              t.checkWithFreshPictures ("with the mid channel");
              t.music = false;
              t.tick (6);
              t.boardMenu ({ 600.0f, 300.0f }, 42);   // side
              t.tick (6);
              t.hostSet (Ids::analyzer, 0.0f);
              t.tick (6);
              t.click (t.contextBar().deltaButton);
              t.tick (6);
              t.key (letter ('d'));
              t.tick (6);
          } },
    });
}

TEST_F (ScreenModelViewTest, OverlaysAndDrawingModes)
{
    using namespace screenmodel;
    runRows ({
        { "timetable-cheat-sheet-and-lesson", 1.0f, [] (T& t)
          {
              t.host ("timetable", [&] { t.topBar().onShowTimetable(); });
              t.tick (10);
              EXPECT_TRUE (t.overlay<kelvane::ui::TimetableBrowser>().isVisible());
              t.key (escape, &t.overlay<kelvane::ui::TimetableBrowser>());
              t.tick (10);
              t.click (kelvane::ui::TopBarTestAccess (t.topBar()).helpButton());
              t.tick (10);
              EXPECT_TRUE (t.overlay<kelvane::ui::HelpOverlay>().isVisible());
              t.host ("replay the lesson", [&] { t.overlay<kelvane::ui::HelpOverlay>().onReplayLesson(); });
              t.tick (10);
              EXPECT_TRUE (t.overlay<kelvane::ui::LessonOverlay>().isVisible());
              t.key (escape, &t.overlay<kelvane::ui::LessonOverlay>());
              t.tick (10);
              t.host ("save prompt", [&] { t.topBar().onSavePreset ("Mine"); });
              t.tick (10);
              t.key (escape, &t.overlay<kelvane::ui::SavePresetPrompt>());
              t.tick (10);
          } },
        { "draw-eq-stroke", 1.0f, [] (T& t)
          {
              t.click (t.contextBar().drawButton);
              t.tick (5);
              t.move ({ 100.0f, 300.0f });
              t.tick (3);
              EXPECT_EQ (t.board->getToolMode(), EqDisplay::ToolMode::drawEq);
              t.dragAlong ({ 100.0f, 300.0f }, { 1200.0f, 200.0f }, 12);
              EXPECT_GT (t.probe->drawFitTicks, 0);
              t.tick (30);
              t.key (escape);
              t.tick (10);
          } },
        { "doodle-eraser-and-wipe", 1.0f, [] (T& t)
          {
              t.click (t.contextBar().freeButton);
              t.tick (3);
              t.move ({ 400.0f, 200.0f });
              EXPECT_EQ (t.board->getToolMode(), EqDisplay::ToolMode::doodle);
              t.dragAlong ({ 400.0f, 200.0f }, { 700.0f, 350.0f }, 8);
              EXPECT_EQ (t.probe->doodleStrokes.size(), 1u);
              t.tick (5);
              t.dragAlong ({ 500.0f, 250.0f }, { 560.0f, 280.0f }, 4, rightButton);
              t.tick (5);
              t.dragAlong ({ 200.0f, 400.0f }, { 300.0f, 150.0f }, 5);
              t.tick (5);
              t.click (t.contextBar().clearButton);
              EXPECT_GE (t.probe->eraserProgress, 0.0f);
              t.tick (30);
              t.key (escape);
              t.tick (10);
          } },
    });
}

