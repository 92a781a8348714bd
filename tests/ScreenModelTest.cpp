// What stays on screen after partial repaints: the whole editor, driven through its real handlers
// and timers, is kept as a window keeps it (painted again only where its components asked), and
// after every tick that picture must equal a fresh whole paint of the same state. A thing that
// moves, appears or goes away without asking for the area it covered and the area it covers now
// leaves pixels behind, and the row that did it fails with the tick and the pictures.

#include "TempFolder.h"
#include "BoardTestAccess.h"
#include "PanelTestAccess.h"
#include "ProcessorTestHelpers.h"
#include "ScreenModel.h"
#include "TestMouseEvents.h"
#include "TestOutput.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandInspector.h"
#include "ui/board/EqDisplay.h"
#include "ui/board/NodeValueEditor.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/IOMeter.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/TopBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;

namespace
{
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

// The renderer's own anti-aliasing may differ between a partial and a whole paint along the
// edge of a repainted area; anything beyond a few dozen pixels is a picture left behind.
constexpr int allowedPixels = 40;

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

    void check()
    {
        if (failure.has_value())
            return;
        juce::Image whole;
        const auto d = screen->compareWithWholePaint (editor->getLocalBounds(), &whole);
        if (d.pixels <= allowedPixels)
            return;
        failure = "tick " + juce::String (ticks) + " after " + lastAction + ": " + juce::String (d.pixels)
                  + " pixels differ within " + d.bounds.toString();
        kelvane::test::writePng (screen->keptPicture(), "screen-" + rowName + "-kept.png");
        kelvane::test::writePng (whole, "screen-" + rowName + "-whole.png");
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

    void playNoise (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        std::uniform_real_distribution<float> d (-0.3f, 0.3f);
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, d (rng));
            testing_helpers::process (*processor, buffer);
        }
    }

    void setParameter (const juce::String& id, float v) { testing_helpers::setParameter (*processor, id, v); }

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
            open (row.scale);
            if (HasFatalFailure())
                return;
            tick (3);
            row.play (*this);
            tick (3);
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
    bool music = false;
    std::mt19937 rng { 7 };
    int ticks = 0;
    juce::String rowName, lastAction;
    std::optional<juce::String> failure;
};
} // namespace

TEST_F (ScreenModelTest, PointerOverTheBoard)
{
    runRows ({
        { "preview-rest-and-move", 1.0f, [] (ScreenModelTest& t)
          {
              t.setParameter (ParameterIds::analyzer, 0.0f);
              t.move ({ 650.0f, 100.0f });
              t.tick (10);
              t.stroke ({ 760.0f, 140.0f }, 6);
              t.tick (10);
          } },
        { "crosshair-sweep", 1.0f, [] (ScreenModelTest& t)
          {
              t.move ({ 356.0f, 356.0f });
              t.tick (10);
              t.stroke ({ 456.0f, 256.0f }, 6);
              t.stroke ({ 656.0f, 206.0f }, 6);
              t.tick (10);
          } },
        { "crosshair-sweep-with-music", 1.0f, [] (ScreenModelTest& t)
          {
              t.music = true;
              t.move ({ 356.0f, 356.0f });
              t.tick (10);
              t.stroke ({ 456.0f, 256.0f }, 6);
              t.stroke ({ 656.0f, 206.0f }, 6);
              t.tick (10);
          } },
    });
}

TEST_F (ScreenModelTest, InspectorAroundTheSelectedBand)
{
    runRows ({
        { "inspector-shadow-after-fade", 1.0f, [] (ScreenModelTest& t)
          {
              t.setParameter (ParameterIds::analyzer, 0.0f);
              const auto node = t.board->nodePosition (1);
              t.move (node);
              t.tick (2);
              t.press (node);
              t.release();
              t.tick (30);
              t.dragAlong (node, { 900.0f, 156.0f }, 25);
              t.tick (270);
              t.stroke ({ 1299.0f, 571.0f }, 8);
              t.exitBoard();
              t.tick (45);
          } },
    });
}
