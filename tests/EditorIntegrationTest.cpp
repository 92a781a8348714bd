// The whole editor with its real panels wired together: the DRAW and FREE lights follow the
// board's modes however they change, ALL CLEAR in doodle mode wipes only the doodles, a preset
// step or load leaves the old curve as the board's ghost, and a picture of a working session.

#include "TempFolder.h"
#include "BoardPanelTestSupport.h"
#include "BoardTestAccess.h"
#include "ProcessorTestHelpers.h"
#include "TopBarTestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandInspector.h"
#include "ui/board/EqDisplay.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/IOMeter.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"
#include "ui/editor/SavePresetPrompt.h"
#include "ui/editor/TimetableBrowser.h"
#include "ui/chalk/ChalkFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

using kelvane::ui::BoardTestAccess;
using kelvane::ui::EqDisplay;

namespace
{
template <typename T>
T* findPanel (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* inner = findPanel<T> (*child))
            return inner;
    }
    return nullptr;
}

class EditorIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = kelvane::test::makeUniqueTempFolder ("kelvane-integration-test");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        kelvane::ui::markLessonDone();

        processor = testing_helpers::makePrepared (48000.0, 512);
        for (int b = 0; b < ParameterIds::numBands; ++b)
            setParameter (ParameterIds::bandParameterId (b, ParameterIds::on), 0.0f);
        editor.reset (dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        board = findPanel<EqDisplay> (*editor);
        bar = findPanel<kelvane::ui::ContextBar> (*editor);
        topBar = findPanel<kelvane::ui::TopBar> (*editor);
        timetable = findPanel<kelvane::ui::TimetableBrowser> (*editor);
        ASSERT_TRUE (board != nullptr && bar != nullptr && topBar != nullptr && timetable != nullptr);
        board->stopTimer();
        probe.emplace (*board);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        probe.reset();
        editor.reset();
        processor.reset();
        home.deleteRecursively();
    }

    void setParameter (const juce::String& id, float v) { testing_helpers::setParameter (*processor, id, v); }
    float value (int band, const char* suffix)
    {
        return testing_helpers::parameterValue (*processor, ParameterIds::bandParameterId (band, suffix));
    }
    void setBand (int band, int type, float hz, float gain, float q = 1.0f)
    {
        setParameter (ParameterIds::bandParameterId (band, ParameterIds::on), 1.0f);
        setParameter (ParameterIds::bandParameterId (band, ParameterIds::type), (float) type);
        setParameter (ParameterIds::bandParameterId (band, ParameterIds::freq), hz);
        setParameter (ParameterIds::bandParameterId (band, ParameterIds::gain), gain);
        setParameter (ParameterIds::bandParameterId (band, ParameterIds::q), q);
    }
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            board->timerCallback();
    }
    // A press and a release in the middle of the button, as the mouse gives them.
    void click (juce::Button& button)
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        const auto e = kelvane::test::mouseEventAt (button, centre, kelvane::test::leftButton, 1, centre);
        juce::Component& c = button;
        c.mouseDown (e);
        c.mouseUp (e);
    }
    void expectLights (bool draw, bool free)
    {
        EXPECT_EQ (bar->drawButton.getToggleState(), draw);
        EXPECT_EQ (bar->freeButton.getToggleState(), free);
    }
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::File home;
    std::unique_ptr<QuorvinaQAudioProcessor> processor;
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor;
    EqDisplay* board = nullptr;
    std::optional<BoardTestAccess> probe;
    kelvane::ui::ContextBar* bar = nullptr;
    kelvane::ui::TopBar* topBar = nullptr;
    kelvane::ui::TimetableBrowser* timetable = nullptr;
};

//==============================================================================
TEST_F (EditorIntegrationTest, DrawAndFreeLightsFollowTheBoardsModeWhateverChangesIt)
{
    setBand (0, 2, 1000.0f, 3.0f);
    expectLights (false, false);

    click (bar->drawButton);
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::drawEq);
    expectLights (true, false);

    click (bar->freeButton);   // doodle mode leaves Draw EQ
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::doodle);
    expectLights (false, true);

    click (bar->drawButton);   // DRAW in doodle mode enters Draw EQ
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::drawEq);
    expectLights (true, false);

    // The board's own keys switch the lights off.
    EXPECT_TRUE (board->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    expectLights (false, false);
    click (bar->freeButton);
    expectLights (false, true);
    EXPECT_TRUE (board->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::edit);
    expectLights (false, false);

    // ALL CLEAR in Draw EQ mode clears the bands and leaves the mode.
    click (bar->drawButton);
    click (bar->clearButton);
    EXPECT_EQ (value (0, ParameterIds::on), 0.0f);
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::edit);
    expectLights (false, false);
    EXPECT_GE (probe->eraserProgress, 0.0f);
    EXPECT_EQ (probe->mascotReaction, (int) EqDisplay::MascotReactionKind::clearAll);

    // The board's "d" and the DELTA light agree at the bar's next tick.
    const bool delta = processor->deltaMonitorEnabled.load();
    EXPECT_TRUE (board->keyPressed (juce::KeyPress ('d', {}, 'd')));
    bar->timerCallback();
    EXPECT_EQ (processor->deltaMonitorEnabled.load(), ! delta);
    EXPECT_EQ (bar->deltaButton.getToggleState(), ! delta);
}

TEST_F (EditorIntegrationTest, AllClearInDoodleModeWipesOnlyTheDoodles)
{
    setBand (0, 2, 1000.0f, 3.0f);
    setBand (5, 2, 3000.0f, -2.0f);
    (void) processor->apvts.copyState();
    processor->undoManager.clearUndoHistory();

    click (bar->freeButton);
    // Nothing to wipe: no eraser, nothing changes.
    click (bar->clearButton);
    EXPECT_LT (probe->eraserProgress, 0.0f);

    const auto at = [this] (float x, float y) { return kelvane::test::mouseEventAt (*board, { x, y }, kelvane::test::leftButton, 1, { x, y }); };
    board->mouseDown (at (200.0f, 200.0f));
    board->mouseDrag (at (260.0f, 240.0f));
    board->mouseUp (at (260.0f, 240.0f));
    ASSERT_EQ (decodeDoodles (processor->getDoodleData()).size(), 1u);

    click (bar->clearButton);
    EXPECT_TRUE (decodeDoodles (processor->getDoodleData()).empty());
    EXPECT_GE (probe->eraserProgress, 0.0f);
    EXPECT_EQ (value (0, ParameterIds::on), 1.0f);
    EXPECT_EQ (value (5, ParameterIds::on), 1.0f);
    EXPECT_EQ (board->getToolMode(), EqDisplay::ToolMode::doodle);
    (void) processor->apvts.copyState();
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (EditorIntegrationTest, APresetStepOrLoadLeavesTheOldCurveAsTheGhost)
{
    setBand (0, 2, 1000.0f, 9.0f, 2.0f);
    tick();
    (void) board->createComponentSnapshot (board->getLocalBounds());   // the curves are built by paint
    ASSERT_FALSE (probe->sumCurve.empty());
    const auto oldCurve = probe->sumCurve;

    struct Row { const char* what; std::function<void()> load; };
    const Row rows[] = {
        { "top bar's next preset", [this] { click (kelvane::ui::TopBarTestAccess (*topBar).nextButton()); } },
        { "timetable click", [this]
          {
              topBar->onShowTimetable();
              ASSERT_TRUE (timetable->isVisible());
              const kelvane::ui::TimetableBrowser::Cell* target = nullptr;
              for (const auto& cell : timetable->getCells())
                  if (! cell.isUser && cell.index >= 0 && ! timetable->isCurrentPreset (cell))
                      target = &cell;
              ASSERT_NE (target, nullptr);
              const auto cell = *target;   // the load may lay the cells out anew
              const auto at = cell.area.getCentre();
              timetable->mouseDown (kelvane::test::mouseEventAt (*timetable, at, kelvane::test::leftButton, 1, at));
              EXPECT_EQ (processor->currentPresetIndex, cell.index);
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        probe->ghostTicks = 0;
        probe->beforeCurve.clear();
        const auto curveBefore = probe->sumCurve;
        row.load();
        EXPECT_EQ (probe->ghostTicks, 45);
        EXPECT_EQ (probe->beforeCurve, curveBefore);
        // The new preset's curve is drawn against the ghost of the old one.
        tick();
        (void) board->createComponentSnapshot (board->getLocalBounds());
        EXPECT_GT (probe->ghostTicks, 0);
        EXPECT_NE (probe->sumCurve, probe->beforeCurve);
    }
    EXPECT_FALSE (oldCurve.empty());
}

// The plug-in's keys belong to the board. No control of the bars, the meter, the save prompt or the
// band inspector wants the keyboard focus or takes it on a click, so none holds it unseen for
// Return to press; a text field, which typing needs, is the one kind that does.
TEST_F (EditorIntegrationTest, OnlyTextFieldsBesideTheBoardTakeTheKeyboardFocus)
{
    auto* meter = findPanel<kelvane::ui::IOMeter> (*editor);
    auto* prompt = findPanel<kelvane::ui::SavePresetPrompt> (*editor);
    auto* inspector = findPanel<kelvane::ui::BandInspector> (*editor);
    ASSERT_TRUE (meter != nullptr && prompt != nullptr && inspector != nullptr);
    EXPECT_TRUE (board->getWantsKeyboardFocus());

    struct Row { const char* what; juce::Component* panel; int fields; };
    const Row rows[] = {
        { "top bar", topBar, 0 }, { "context bar", bar, 0 }, { "meter", meter, 0 }, { "save prompt", prompt, 1 },
        { "band inspector", inspector, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        int fields = 0;
        std::function<void (juce::Component&)> check = [&] (juce::Component& parent)
        {
            for (auto* c : parent.getChildren())
            {
                SCOPED_TRACE (c->getTitle().isNotEmpty() ? c->getTitle() : c->getName());
                if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
                {
                    ++fields;
                    EXPECT_TRUE (c->getWantsKeyboardFocus());
                    continue;
                }
                EXPECT_FALSE (c->getWantsKeyboardFocus());
                EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
                check (*c);
            }
        };
        check (*row.panel);
        EXPECT_EQ (fields, row.fields);
    }

    // The OUTPUT value box edits on a click in a text field of its own, ringed in chalk while it
    // has the focus.
    auto* valueBox = findPanel<juce::Label> (bar->outputSlider);
    ASSERT_NE (valueBox, nullptr);
    valueBox->showEditor();
    auto* field = valueBox->getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->getWantsKeyboardFocus());
    EXPECT_EQ (field->findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0x99e8d888u);
    valueBox->hideEditor (true);
}

// A right-click meant for nothing, or for a host's menu, must not press a button: on ALL CLEAR
// it removed every band, on BYPASS and PROP Q it switched them. Every button of the editor (bars,
// save prompt, inspector) takes the left button alone; a right or middle press, its drag and its
// release click nothing, whatever state the framework drew the button in meanwhile. DELTA's right
// press resets its trim; the A/B switch's opens its copy menu, which is no button.
TEST_F (EditorIntegrationTest, OnlyTheLeftMouseButtonClicksTheEditorsButtons)
{
    struct ClickCounter : juce::Button::Listener
    {
        int clicks = 0;
        void buttonClicked (juce::Button*) override { ++clicks; }
    };
    setBand (0, 2, 200.0f, 6.0f);
    setBand (1, 2, 2000.0f, -4.0f);

    std::vector<juce::Button*> buttons;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
    {
        for (auto* c : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (c))
                buttons.push_back (button);
            collect (*c);
        }
    };
    collect (*editor);
    ASSERT_GE (buttons.size(), 18u);

    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                             juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier) })
        for (auto* button : buttons)
        {
            SCOPED_TRACE (button->getButtonText().isNotEmpty() ? button->getButtonText() : button->getName());
            ClickCounter counter;
            button->addListener (&counter);
            const bool toggled = button->getToggleState();
            const auto e = kelvane::test::mouseEventAt (*button, button->getLocalBounds().getCentre().toFloat(), mods);
            juce::Component& c = *button;
            c.mouseDown (e);
            c.mouseDrag (e);
            button->setState (juce::Button::buttonDown);
            c.mouseUp (e);
            EXPECT_EQ (counter.clicks, 0);
            EXPECT_EQ (button->getToggleState(), toggled);
            EXPECT_NE (button->getState(), juce::Button::buttonDown);
            button->removeListener (&counter);
        }
    EXPECT_EQ (value (0, ParameterIds::on), 1.0f);
    EXPECT_EQ (value (1, ParameterIds::on), 1.0f);
    EXPECT_EQ (testing_helpers::parameterValue (*processor, "g_bypass"), 0.0f);

    // The left button still clicks.
    ClickCounter counter;
    bar->propQButton.addListener (&counter);
    click (bar->propQButton);
    bar->propQButton.removeListener (&counter);
    EXPECT_EQ (counter.clicks, 1);
}

// Tab with nothing selected is the board's to let through; the framework then looks for the next
// control in the editor, finds none and leaves the focus on the board. With a band selected Tab
// moves the selection; in the open save prompt it stays in the name field.
TEST_F (EditorIntegrationTest, TabHasNowhereToTakeTheFocusFromTheBoardOrTheNameField)
{
    setBand (0, 2, 1000.0f, 6.0f);
    setBand (1, 2, 200.0f, 6.0f);
    auto& content = editor->getContentComponent();
    const juce::KeyPress tab (juce::KeyPress::tabKey);
    EXPECT_FALSE (board->keyPressed (tab));

    auto traverser = board->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    EXPECT_EQ (board->findKeyboardFocusContainer(), &content);
    EXPECT_EQ (traverser->getNextComponent (board), nullptr);
    EXPECT_EQ (traverser->getPreviousComponent (board), nullptr);
    EXPECT_EQ (traverser->getAllComponents (&content), std::vector<juce::Component*> { board });

    probe->selectBand (0, false);
    EXPECT_TRUE (board->keyPressed (tab));
    EXPECT_EQ (probe->selectedBand, 1);

    auto* prompt = findPanel<kelvane::ui::SavePresetPrompt> (*editor);
    ASSERT_NE (prompt, nullptr);
    topBar->onSavePreset ("Warm");
    ASSERT_TRUE (prompt->isVisible());
    auto promptTraverser = prompt->nameEditor.createKeyboardFocusTraverser();
    EXPECT_EQ (promptTraverser->getNextComponent (&prompt->nameEditor), nullptr);
    EXPECT_EQ (promptTraverser->getAllComponents (prompt), std::vector<juce::Component*> { &prompt->nameEditor });
}

// A warning of the selection hint is what the user must read, and the context bar cuts a long
// hint at its end: the warning leads the hint and fits the bar's hint line whole, with room for
// the ellipsis after it, at the smallest window and at the design size. The bar is drawn at both
// sizes for a person to read the warnings.
TEST_F (EditorIntegrationTest, HintWarningsLeadAndStayWholeOnTheContextBar)
{
    struct Row
    {
        const char* what;
        float phaseMode;
        int type;
        float hz;
        float slope;
        const char* warning;
    };
    const Row rows[] = {
        { "a Low Cut set to Brickwall at zero latency", 0.0f, 0, 100.0f, 6.0f, "brickwall: linear phase only (96dB here)" },
        { "a High Cut at 30 kHz in linear phase", 1.0f, 6, 30000.0f, 1.0f, "beyond Nyquist - no effect at this rate" },
    };
    const auto hintFont = kelvane::ui::handFont (12.0f);
    for (float scale : { 0.75f, 1.0f })
    {
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (680.0f * scale));
        const int barTop = juce::roundToInt (616.0f * scale);
        const int barHeight = editor->getHeight() - barTop;
        juce::Image sheet (juce::Image::ARGB, editor->getWidth(), barHeight * (int) std::size (rows), true);
        int y = 0;
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.what) + " at scale " + juce::String (scale));
            setParameter (ParameterIds::phaseMode, row.phaseMode);
            setBand (5, row.type, row.hz, 0.0f, 0.7f);
            setParameter (ParameterIds::bandParameterId (5, ParameterIds::slope), row.slope);
            probe->selectBand (5, false);
            bar->timerCallback();

            const juce::String warning (row.warning);
            EXPECT_TRUE (bar->getHint().startsWith (warning + juce::String::fromUTF8 (" \xc2\xb7 "))) << bar->getHint();
            EXPECT_LE (hintFont.getStringWidthFloat (warning + "..."), (float) bar->getHintArea().getWidth());

            const auto image = snapshot();
            juce::Graphics (sheet).drawImageAt (image.getClippedImage ({ 0, barTop, image.getWidth(), barHeight }), 0, y);
            y += barHeight;
        }
        kelvane::test::writePng (sheet, "context-bar-warnings-" + juce::String (scale, 2) + "x.png");
    }
}

TEST_F (EditorIntegrationTest, PictureOfAWorkingSession)
{
    setBand (0, 0, 40.0f, 0.0f, 0.7f);
    setParameter (ParameterIds::bandParameterId (0, ParameterIds::slope), 2.0f);
    setBand (1, 1, 120.0f, 3.0f, 0.7f);
    setBand (2, 2, 420.0f, -4.5f, 1.4f);
    setBand (3, 2, 2500.0f, 5.0f, 1.0f);
    setBand (4, 5, 9000.0f, 2.5f, 0.7f);
    setParameter (ParameterIds::bandParameterId (3, ParameterIds::dynOn), 1.0f);
    setParameter (ParameterIds::bandParameterId (3, ParameterIds::dynRange), -6.0f);
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (2), "boxy mud", nullptr);
    processor->apvts.state.setProperty (BoardTestAccess::memoKey (3), "presence", nullptr);

    // Pink-ish noise through the processor feeds the analyzer.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    float lowpassed = 0.0f;
    for (int block = 0; block < 60; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            lowpassed = 0.97f * lowpassed + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
            const float s = 0.25f * (random.nextFloat() * 2.0f - 1.0f) + 2.0f * lowpassed;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor->processBlock (buffer, midi);
        tick();
    }

    probe->selectBand (3, false);
    board->mouseMove (kelvane::test::mouseEventAt (*board, board->nodePosition (2)));   // a hovered node shows its memo too
    for (int i = 0; i < 8; ++i)
    {
        probe->inspector.timerCallback();
        tick();
    }
    ASSERT_TRUE (probe->inspector.isVisible());
    EXPECT_EQ (probe->inspector.getAlpha(), 1.0f);

    const auto image = snapshot();
    kelvane::test::writePng (image, "editor-integrated.png");
    // Twice the size around the selected node, its memo and the inspector's edge.
    const juce::Rectangle<int> detail (380, 240, 520, 200);
    juce::Image zoomed (juce::Image::ARGB, detail.getWidth() * 2, detail.getHeight() * 2, true);
    juce::Graphics (zoomed).drawImage (image.getClippedImage (detail), zoomed.getBounds().toFloat());
    kelvane::test::writePng (zoomed, "editor-integrated-detail.png");

    // The inspector stands beside its node and inside the board.
    const auto panel = probe->inspector.getBounds();
    EXPECT_TRUE (board->getLocalBounds().contains (panel));
    EXPECT_FALSE (panel.toFloat().contains (board->nodePosition (3)));
}
} // namespace
