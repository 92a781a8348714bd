// Opens the built bundle's editor in a real top-level window, as a host shows it, and works it with
// real X input: a double-click on the empty board adds a band, a drag moves it, and the host sees
// the new values and one change gesture per touched parameter and action; Tab while an inspector
// knob is held leaves the drag on its band; on a first run the lesson takes Escape before any
// click and records itself as done in the settings file. Three everyday pointer sessions (strokes
// across the empty board, a rest until the add preview shows and a move on, a node dragged and the
// pointer gone from the board) leave on screen what a whole repaint of the board draws.
// Needs a display: scripts/test.sh runs it under xvfb-run; without one it is skipped.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../BoardTestAccess.h"
#include "../TempFolder.h"
#include "../PanelTestAccess.h"
#include "../PictureDifference.h"
#include "../TestOutput.h"
#include "../TopBarTestSupport.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/EqDisplay.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/TopBar.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{
juce::File moduleFile() { return juce::File (KELVANE_VST3_MODULE); }

// A bare X server has no window manager, and the first windows raise errors (a missing atom)
// that Xlib's default handler turns into an exit. They are harmless: count them instead.
int xErrorCount = 0;
int countXError (Display*, XErrorEvent*)
{
    ++xErrorCount;
    return 0;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Counts the change gestures the host receives, per parameter name.
class HostGestures : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostGestures (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~HostGestures() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    std::map<juce::String, int> begins, ends;
    int valueChanges = 0;

private:
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int index, bool starting) override
    {
        const auto name = processor.getParameters()[index]->getName (100);
        ++(starting ? begins : ends)[name];
    }

    juce::AudioProcessor& processor;
};

// Real pointer input through the XTest extension, on a connection of its own.
class FakePointer
{
public:
    FakePointer() : display (XOpenDisplay (nullptr)) {}
    ~FakePointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool usable() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
    }

    void moveTo (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XFlush (display);
        pumpMessages (40);
    }

    // A press or release of a mouse button: 1 the left, 3 the right.
    void button (bool down, unsigned int which = 1)
    {
        XTestFakeButtonEvent (display, which, down ? True : False, CurrentTime);
        XFlush (display);
        pumpMessages (40);
    }

    void click()
    {
        button (true);
        button (false);
    }

    // A motion or a press sent and taken in by the X server, with no time given to the editor.
    void jumpTo (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XSync (display, False);
    }

    void press (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
    }

    // Where the pointer is on the screen.
    juce::Point<int> position()
    {
        Window root = 0, child = 0;
        int x = 0, y = 0, inChildX = 0, inChildY = 0;
        unsigned int buttons = 0;
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &inChildX, &inChildY, &buttons);
        return { x, y };
    }

    // A key pressed and released, delivered wherever the X input focus sends it.
    void key (KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display, symbol);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XFlush (display);
        pumpMessages (40);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
        pumpMessages (40);
    }

    // True while X sends keys to whatever window lies under the pointer: no window has taken the
    // input focus.
    bool focusFollowsPointer()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == PointerRoot || focus == None;
    }

    // The screen's pixels in an area, as the user sees them.
    juce::Image grab (juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        XImage* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                               (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (x == nullptr)
            return image;
        for (int row = 0; row < area.getHeight(); ++row)
            for (int col = 0; col < area.getWidth(); ++col)
            {
                const auto pixel = XGetPixel (x, col, row);
                image.setPixelAt (col, row, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                          (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (x);
        return image;
    }

    Display* display;
};

// A panel of an editor made in-process, the first of its type in the editor's tree.
template <typename Panel>
Panel* findPanel (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* panel = dynamic_cast<Panel*> (child))
            return panel;
        if (auto* panel = findPanel<Panel> (*child))
            return panel;
    }
    return nullptr;
}

// The board inside an editor made in-process: where it lies and its axes are the hosted editor's.
kelvane::ui::EqDisplay* findBoard (juce::Component& parent) { return findPanel<kelvane::ui::EqDisplay> (parent); }

int indexOf (juce::AudioProcessor& p, const juce::String& name)
{
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (100) == name)
            return i;
    return -1;
}

// A hand at the pace of the editor scripts that replay a user's session in a real window: every
// action ends with 50 ms of the message loop, a move goes in steps 10 ms apart, a click presses
// for 40 ms, a drag presses, holds 50 ms and moves in steps 15 ms apart. The board's timer, its
// eases and its idle count-downs see the events at the times a session gives them. Points are in
// the window, whose top-left corner is given.
class PacedHand
{
public:
    PacedHand (FakePointer& p, juce::Point<int> windowOrigin) : pointer (p), origin (windowOrigin) {}

    // To a point along the line from where the pointer is, in `steps` motion events.
    void move (juce::Point<int> to, int steps)
    {
        const auto from = pointer.position(), end = origin + to;
        for (int i = 1; i < steps; ++i)
        {
            const auto t = (double) i / steps;
            pointer.jumpTo (from + juce::Point<int> ((int) std::lround ((end.x - from.x) * t), (int) std::lround ((end.y - from.y) * t)));
            pumpMessages (10);
        }
        pointer.jumpTo (end);
        pumpMessages (actionEnd);
    }

    void click (juce::Point<int> at)
    {
        pointer.jumpTo (origin + at);
        pumpMessages (30);
        pointer.press (true);
        pumpMessages (40);
        pointer.press (false);
        pumpMessages (10 + actionEnd);
    }

    void drag (juce::Point<int> from, juce::Point<int> to, int steps)
    {
        pointer.jumpTo (origin + from);
        pumpMessages (40);
        pointer.press (true);
        pumpMessages (50);
        for (int i = 1; i <= steps; ++i)
        {
            const auto t = (double) i / steps;
            const auto p = from.toDouble() + (to - from).toDouble() * t;
            pointer.jumpTo (origin + juce::Point<int> ((int) std::floor (p.x + 0.5), (int) std::floor (p.y + 0.5)));
            pumpMessages (15);
        }
        pumpMessages (30);
        pointer.press (false);
        pumpMessages (20 + actionEnd);
    }

    void wait (int milliseconds) { pumpMessages (milliseconds + actionEnd); }

private:
    static constexpr int actionEnd = 50;
    FakePointer& pointer;
    juce::Point<int> origin;
};

// Where the board lies inside the editor, from an editor made in-process by the same code.
juce::Rectangle<int> boardAreaInEditor()
{
    QuorvinaQAudioProcessor reference;
    std::unique_ptr<juce::AudioProcessorEditor> referenceEditor (reference.createEditor());
    juce::Rectangle<int> area;
    if (auto* board = findBoard (*referenceEditor))
    {
        board->stopTimer();
        area = referenceEditor->getLocalArea (board, board->getLocalBounds());
    }
    reference.editorBeingDeleted (referenceEditor.get());
    return area;
}

// A real window on the display: the bundle loaded as a host loads it, in a home of its own so
// the settings file starts as the test wants it.
class VstHostWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        XSetErrorHandler (countXError);
        home = kelvane::test::makeUniqueTempFolder ("kelvane-host-window");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages (100);
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        if (home != juce::File())
            home.deleteRecursively();
    }

    // The built bundle as a host loads it, prepared at 48 kHz.
    void loadInstance()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        const auto bundle = moduleFile().getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
        format.findAllTypesForFile (found, bundle);
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (48000.0, 512);
    }

    // The editor in a borderless top-level window at editorTopLeft, as a host without a window
    // manager shows it, given time to come up.
    void openEditor()
    {
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (editorTopLeft);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (1500);
    }

    // What a recorded session starts from: the lesson done, the bundle loaded (with the analyzer
    // set, when a setting is given) and the editor open at its design size, in which the session's
    // points lie. The sessions ran with the window in the top-left corner of a fresh 1920 x 1200
    // display, whose pointer starts in the middle of the screen: it rests on the board at
    // (960, 600) in the window when the editor opens. Finds where the board lies in the editor.
    void openSession (const juce::String& analyzer)
    {
        kelvane::ui::markLessonDone();
        boardInEditor = boardAreaInEditor();
        ASSERT_FALSE (boardInEditor.isEmpty());
        loadInstance();
        if (HasFatalFailure())
            return;
        if (analyzer.isNotEmpty())
            setHostParameter ("Analyzer", analyzer);
        if (HasFatalFailure())
            return;
        FakePointer pointer;
        pointer.jumpTo (editorTopLeft + juce::Point<int> (960, 600));
        openEditor();
        if (HasFatalFailure())
            return;
        ASSERT_EQ (editor->getWidth(), 1400);
        ASSERT_EQ (editor->getHeight(), 680);
    }

    // An editor of a processor made in-process, in a window like openEditor's: a test can ask it
    // where the keyboard focus is and read the processor's own flags. Closed by closeOwnEditor.
    std::unique_ptr<juce::AudioProcessorEditor> openOwnEditor (QuorvinaQAudioProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> own (processor.createEditorIfNeeded());
        if (own != nullptr)
        {
            own->setTopLeftPosition (editorTopLeft);
            own->addToDesktop (0);
            own->setVisible (true);
            pumpMessages (1500);
        }
        return own;
    }

    static void closeOwnEditor (QuorvinaQAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& own)
    {
        processor.editorBeingDeleted (own.get());
        own.reset();
        pumpMessages (100);
    }

    void writeScreenshot (FakePointer& pointer, const juce::String& name)
    {
        const auto origin = editor->getScreenPosition();
        const auto shot = pointer.grab (juce::Rectangle<int> (origin.x, origin.y, editor->getWidth(), editor->getHeight()));
        kelvane::test::writePng (shot, name);
    }

    // Sets a host parameter to the value whose text is given, as a host's automation lane would.
    void setHostParameter (const juce::String& name, const juce::String& text)
    {
        const int index = indexOf (*instance, name);
        ASSERT_GE (index, 0) << name;
        auto* param = instance->getParameters()[index];
        param->setValueNotifyingHost (param->getValueForText (text));
        ASSERT_EQ (param->getCurrentValueAsText(), text) << name;
    }

    // The window is grabbed as the action left it, repainted whole and grabbed again: the board
    // must look the same in both, or the screen holds a picture of something that moved or went
    // away. Writes both grabs and a third marking where they differ (<stem>-<action>.png,
    // <stem>-repainted.png, <stem>-differences.png).
    void expectBoardAsAWholeRepaintDrawsIt (FakePointer& pointer, const juce::String& stem, const juce::String& action)
    {
        // A partial repaint may blend anti-aliased edges at its clip a level or two differently
        // from a whole one. A picture left behind differs by more, though not always by much: a
        // panel's shadow left on the dark board darkens it by under 20 levels.
        constexpr int tolerance = 4;
        // A stale stroke or read-out covers thousands of pixels; a few hundred stray edge pixels
        // are no picture a user would see.
        constexpr int allowedPixels = 200;

        auto grabEditor = [&]
        {
            pumpMessages (20);
            return pointer.grab (editor->getScreenBounds());
        };
        const auto afterAction = grabEditor();
        repaintWholeEditor();
        const auto repainted = grabEditor();

        kelvane::test::writePng (afterAction, stem + "-" + action + ".png");
        kelvane::test::writePng (repainted, stem + "-repainted.png");
        kelvane::test::writePng (kelvane::test::markDifferences (afterAction, repainted, boardInEditor, tolerance),
                                 stem + "-differences.png");
        const auto difference = kelvane::test::differenceBeyond (afterAction, repainted, boardInEditor, tolerance);
        RecordProperty ("boardPixelsDiffering", difference.pixels);
        EXPECT_LE (difference.pixels, allowedPixels)
            << difference.pixels << " board pixels differ from a whole repaint by more than " << tolerance
            << " levels, within x y w h " << difference.bounds.toString() << " of the editor; see " << stem << "-*.png";
    }

    // The host resizes the editor a quarter larger and back, with the pauses a session gives it,
    // as a user dragging a host window's corner would: the plug-in lays out again and repaints
    // everything. (Repainting the host's editor component would not do: the plug-in draws into an
    // X window of its own inside the host's, which that repaint never reaches; an X expose of that
    // window gives the same picture as the resize.)
    void repaintWholeEditor()
    {
        const int width = editor->getWidth(), height = editor->getHeight();
        pumpMessages (50);
        editor->setSize (width * 5 / 4, height * 5 / 4);
        pumpMessages (1300);
        editor->setSize (width, height);
        pumpMessages (1800);
    }

    const juce::Point<int> editorTopLeft { 40, 40 };
    juce::Rectangle<int> boardInEditor;   // where the board lies, for a session's grabs
    juce::File home;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (VstHostWindow, DoubleClickAndDragOnTheBoardReachTheHost)
{
    // The first-run lesson done, so nothing covers the board.
    kelvane::ui::markLessonDone();

    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";

    // Where the board lies inside the editor, and its axes, from the same code in-process.
    QuorvinaQAudioProcessor reference;
    std::unique_ptr<juce::AudioProcessorEditor> referenceEditor (reference.createEditor());
    auto* board = findBoard (*referenceEditor);
    ASSERT_NE (board, nullptr);
    board->stopTimer();
    kelvane::ui::BoardTestAccess probe { *board };
    const auto boardArea = referenceEditor->getLocalArea (board, board->getLocalBounds());
    const auto editorSize = referenceEditor->getBounds();

    loadInstance();
    if (HasFatalFailure())
        return;
    auto& params = instance->getParameters();
    for (int b = 1; b <= 24; ++b)
        params[indexOf (*instance, "Band " + juce::String (b) + " On")]->setValueNotifyingHost (0.0f);
    pumpMessages (100);

    openEditor();
    if (HasFatalFailure())
        return;
    ASSERT_EQ (editor->getWidth(), editorSize.getWidth());
    const auto origin = editor->getScreenPosition();

    auto hostGestures = std::make_unique<HostGestures> (*instance);
    auto& gestures = *hostGestures;
    const juce::Point<float> addAt { board->freqToX (1000.0f), board->dbToY (6.0f) };
    const auto screenAdd = origin + boardArea.getPosition() + addAt.roundToInt();
    pointer.moveTo (screenAdd);
    pointer.click();
    pointer.click();
    pumpMessages (400);

    const int on = indexOf (*instance, "Band 1 On"), freq = indexOf (*instance, "Band 1 Freq"),
              gain = indexOf (*instance, "Band 1 Gain");
    ASSERT_GE (gain, 0);
    auto plain = [&] (int index, const char* suffix)
    {
        auto* param = reference.apvts.getParameter (ParameterIds::bandParameterId (0, suffix));
        return param->convertFrom0to1 (params[index]->getValue());
    };
    ASSERT_GT (params[on]->getValue(), 0.5f) << "the double-click added no band";
    EXPECT_NEAR (plain (freq, ParameterIds::freq), board->xToFreq ((float) addAt.roundToInt().x), 15.0f);
    EXPECT_NEAR (plain (gain, ParameterIds::gain), 6.0f, 0.2f);
    EXPECT_LT (params[indexOf (*instance, "Band 2 On")]->getValue(), 0.5f);

    // Drag the new node 120 px right and 48 px up, in steps as a hand would.
    const auto dragFrom = screenAdd;
    pointer.button (true);
    for (int step = 1; step <= 6; ++step)
        pointer.moveTo (dragFrom + juce::Point<int> (20 * step, -8 * step));
    pointer.button (false);
    pumpMessages (300);
    const float dbPerPixel = 2.0f * probe.displayRangeDb / (float) board->getHeight();
    EXPECT_NEAR (plain (freq, ParameterIds::freq), board->xToFreq ((float) addAt.roundToInt().x + 120.0f), 40.0f);
    EXPECT_NEAR (plain (gain, ParameterIds::gain), 6.0f + 48.0f * dbPerPixel, 0.3f);

    // One gesture per parameter for the add, and one more for each the drag moved.
    EXPECT_EQ (gestures.begins["Band 1 On"], 1);
    EXPECT_EQ (gestures.begins["Band 1 Freq"], 2);
    EXPECT_EQ (gestures.begins["Band 1 Gain"], 2);
    for (const auto& [name, count] : gestures.begins)
        EXPECT_EQ (gestures.ends[name], count) << name;
    for (const auto& [name, count] : gestures.ends)
        EXPECT_EQ (gestures.begins[name], count) << name;

    writeScreenshot (pointer, "host-window-board.png");

    hostGestures.reset();
    editor.reset();
    pumpMessages (100);
    reference.editorBeingDeleted (referenceEditor.get());
    referenceEditor.reset();
}

TEST_F (VstHostWindow, FirstRunLessonTakesEscapeBeforeAnyClick)
{
    // A fresh settings file: the lesson opens over the editor.
    ASSERT_FALSE (kelvane::ui::isLessonDone());
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";

    loadInstance();
    if (HasFatalFailure())
        return;
    openEditor();
    if (HasFatalFailure())
        return;

    // The pointer rests over the editor, nothing is clicked; the window must hold the focus
    // itself, or X hands keys to whatever lies under the pointer.
    pointer.moveTo (editor->getScreenBounds().getCentre());
    EXPECT_FALSE (pointer.focusFollowsPointer()) << "the editor's window never took the input focus";
    writeScreenshot (pointer, "host-window-lesson.png");

    pointer.key (XK_Escape);
    pumpMessages (300);
    EXPECT_TRUE (kelvane::ui::isLessonDone()) << "Escape before any click did not skip the lesson";
    writeScreenshot (pointer, "host-window-lesson-skipped.png");
}

TEST_F (VstHostWindow, TabWhileAnInspectorKnobIsHeldKeepsTheDragOnItsOwnBand)
{
    kelvane::ui::markLessonDone();
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";

    loadInstance();
    if (HasFatalFailure())
        return;

    // Two bells, at 300 Hz and 3 kHz, in the hosted plug-in and in an in-process reference that
    // tells where the first node and, once it is selected, its inspector's RANGE knob lie.
    QuorvinaQAudioProcessor reference;
    auto setBoth = [&] (int band, const char* suffix, const juce::String& name, float plain)
    {
        auto* param = reference.apvts.getParameter (ParameterIds::bandParameterId (band, suffix));
        const float normalised = param->convertTo0to1 (plain);
        param->setValueNotifyingHost (normalised);
        instance->getParameters()[indexOf (*instance, "Band " + juce::String (band + 1) + " " + name)]->setValueNotifyingHost (normalised);
    };
    for (int b = 0; b < 24; ++b)
        setBoth (b, ParameterIds::on, "On", 0.0f);
    setBoth (0, ParameterIds::on, "On", 1.0f);
    setBoth (0, ParameterIds::freq, "Freq", 300.0f);
    setBoth (1, ParameterIds::on, "On", 1.0f);
    setBoth (1, ParameterIds::freq, "Freq", 3000.0f);
    pumpMessages (100);

    std::unique_ptr<juce::AudioProcessorEditor> referenceEditor (reference.createEditor());
    auto* board = findBoard (*referenceEditor);
    ASSERT_NE (board, nullptr);
    board->stopTimer();
    const auto node = referenceEditor->getLocalPoint (board, board->nodePosition (0)).roundToInt();
    kelvane::ui::BoardTestAccess probe { *board };
    probe.selectBand (0, false);
    const auto& knob = kelvane::ui::InspectorTestAccess (probe.inspector).rangeSlider();
    // The middle of the dial, above the value box.
    const auto knobCentre = referenceEditor->getLocalPoint (&knob, juce::Point<int> (knob.getWidth() / 2, 16));

    openEditor();
    if (HasFatalFailure())
        return;
    const auto origin = editor->getScreenPosition();
    auto hostGestures = std::make_unique<HostGestures> (*instance);
    auto& gestures = *hostGestures;
    auto& params = instance->getParameters();
    const int range1 = indexOf (*instance, "Band 1 Range"), range2 = indexOf (*instance, "Band 2 Range");
    ASSERT_GE (range2, 0);
    const float range2Before = params[range2]->getValue();

    // Select band 1 (its inspector fades in), then drag its RANGE knob up, Tab half-way, go on
    // dragging and let go.
    pointer.moveTo (origin + node);
    pointer.click();
    pumpMessages (500);
    const auto knobOnScreen = origin + knobCentre;
    pointer.moveTo (knobOnScreen);
    pointer.button (true);
    for (int step = 1; step <= 3; ++step)
        pointer.moveTo (knobOnScreen + juce::Point<int> (0, -8 * step));
    pointer.key (XK_Tab);
    for (int step = 4; step <= 6; ++step)
        pointer.moveTo (knobOnScreen + juce::Point<int> (0, -8 * step));
    pointer.button (false);
    pumpMessages (300);
    writeScreenshot (pointer, "host-window-knob-tab.png");

    // Band 1's range followed the whole drag up from its -6 dB; a panel gliding off under the
    // held knob would have turned it down instead.
    EXPECT_GT (params[range1]->getValue(), range2Before) << "band 1's range did not follow the drag";
    EXPECT_EQ (gestures.begins["Band 1 Range"], 1);
    EXPECT_EQ (gestures.ends["Band 1 Range"], 1);
    EXPECT_EQ (gestures.begins["Band 2 Range"], 0);
    EXPECT_EQ (gestures.ends["Band 2 Range"], 0);
    EXPECT_EQ (params[range2]->getValue(), range2Before) << "band 2's range moved";
    for (const auto& [name, count] : gestures.begins)
        EXPECT_EQ (gestures.ends[name], count) << name;
    for (const auto& [name, count] : gestures.ends)
        EXPECT_EQ (gestures.begins[name], count) << name;

    hostGestures.reset();
    reference.editorBeingDeleted (referenceEditor.get());
    referenceEditor.reset();
}

// Strokes across the empty board, with rests between: the crosshair and its read-out move with the
// pointer, and no earlier one stays on the board beside the current one. The analyzer keeps its
// default, Pre+Post; no audio runs, which for the analyzer is the silence a session plays: nothing
// to draw.
TEST_F (VstHostWindow, CrosshairStrokesAcrossTheBoardLeaveNoEarlierReadOutBehind)
{
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";
    openSession ({});
    if (HasFatalFailure())
        return;

    PacedHand hand (pointer, editor->getScreenPosition());
    hand.wait (1500);
    hand.move ({ 400, 400 }, 5);
    hand.wait (1500);
    hand.move ({ 500, 300 }, 6);
    hand.wait (300);
    hand.move ({ 700, 250 }, 6);
    hand.wait (1500);
    expectBoardAsAWholeRepaintDrawsIt (pointer, "host-window-crosshair", "moved");
}

// A click on empty board, a rest until the add-band preview shows, then two moves with rests: the
// preview curve and its target mark follow the pointer and stay nowhere it was before.
TEST_F (VstHostWindow, AddPreviewFollowsThePointerAndLeavesNothingBehind)
{
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";
    openSession ("Off");
    if (HasFatalFailure())
        return;

    PacedHand hand (pointer, editor->getScreenPosition());
    hand.wait (1500);
    hand.click ({ 1000, 560 });
    hand.wait (600);
    hand.move ({ 650, 100 }, 6);
    hand.wait (1500);
    hand.move ({ 760, 140 }, 6);
    hand.wait (1500);
    expectBoardAsAWholeRepaintDrawsIt (pointer, "host-window-preview", "moved");
}

// Band 2 selected by a click, its node dragged up and right, a long rest, then the pointer off the
// board to the window's far corner: the inspector fades out and takes its shadow and connector
// with it. While the pointer rests on the selected node the panel hides after its 3.5 s without
// use and comes straight back (resting on the node brings it back), so the rest ends wherever in
// that cycle it falls; the grab waits until the panel that was up when the pointer left has
// certainly faded, instead of catching it half-way (and the whole repaint a second later without it).
TEST_F (VstHostWindow, InspectorFadingOutLeavesNoShadowOnTheBoard)
{
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";
    openSession ("Off");
    if (HasFatalFailure())
        return;

    PacedHand hand (pointer, editor->getScreenPosition());
    hand.wait (1500);
    hand.click ({ 550, 330 });
    hand.wait (1000);
    hand.drag ({ 550, 330 }, { 900, 200 }, 25);
    hand.wait (9000);
    hand.move ({ 1399, 679 }, 8);
    hand.wait (4500);
    expectBoardAsAWholeRepaintDrawsIt (pointer, "host-window-shadow", "left");
}

// The tester's keys on the empty board, five times Tab, Return and Escape: with nothing selected the
// board lets Tab pass, and nothing else in the editor takes the focus, so no button is pressed
// unseen (PROP Q, the phase list, ALL CLEAR) and the board's own keys still reach it afterwards.
// Clicks on the bars' controls leave the focus on the board too; the OUTPUT value box is the one
// control that takes it, for typing, and shows its ring while it does.
TEST_F (VstHostWindow, TabAndReturnOnTheEmptyBoardPressNothingAndTheBoardKeepsTheKeys)
{
    kelvane::ui::markLessonDone();
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";

    QuorvinaQAudioProcessor processor;
    auto set = [&] (const juce::String& id, float plain)
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };
    for (int b = 0; b < ParameterIds::numBands; ++b)
        set (ParameterIds::bandParameterId (b, ParameterIds::on), 0.0f);
    for (auto [band, hz] : { std::pair { 0, 1000.0f }, std::pair { 1, 200.0f } })
    {
        set (ParameterIds::bandParameterId (band, ParameterIds::on), 1.0f);
        set (ParameterIds::bandParameterId (band, ParameterIds::freq), hz);
        set (ParameterIds::bandParameterId (band, ParameterIds::gain), 6.0f);
    }
    auto own = openOwnEditor (processor);
    ASSERT_NE (own, nullptr);
    auto* board = findBoard (*own);
    auto* bar = findPanel<kelvane::ui::ContextBar> (*own);
    auto* topBar = findPanel<kelvane::ui::TopBar> (*own);
    ASSERT_TRUE (board != nullptr && bar != nullptr && topBar != nullptr);
    const auto origin = own->getScreenPosition();
    auto bandsOn = [&]
    {
        int n = 0;
        for (int b = 0; b < ParameterIds::numBands; ++b)
            n += processor.apvts.getRawParameterValue (ParameterIds::bandParameterId (b, ParameterIds::on))->load() > 0.5f;
        return n;
    };

    pointer.moveTo (origin + juce::Point<int> (700, 450));
    pointer.click();
    pumpMessages (300);
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), board) << "a click on the board gave it no focus";

    auto changes = std::make_unique<HostGestures> (processor);
    for (int round = 0; round < 5; ++round)
    {
        pointer.key (XK_Tab);
        pumpMessages (200);
        pointer.key (XK_Return);
        pumpMessages (400);
        pointer.key (XK_Escape);
        pumpMessages (200);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), board) << "after round " << round + 1;
    }
    EXPECT_EQ (changes->valueChanges, 0) << "Tab and Return pressed something";
    EXPECT_EQ (bandsOn(), 2);
    EXPECT_EQ (board->getToolMode(), kelvane::ui::EqDisplay::ToolMode::edit);
    changes.reset();

    // The board's "d" still reaches it, after Tab as before.
    const bool delta = processor.deltaMonitorEnabled.load();
    pointer.key (XK_d);
    pumpMessages (100);
    EXPECT_EQ (processor.deltaMonitorEnabled.load(), ! delta) << "\"d\" did not reach the board";
    pointer.key (XK_d);
    pumpMessages (100);
    EXPECT_EQ (processor.deltaMonitorEnabled.load(), delta);

    // A click on a control of either bar leaves the focus with the board.
    auto& undo = kelvane::ui::TopBarTestAccess (*topBar).undoButton();
    struct Row { const char* what; juce::Component* control; };
    const Row rows[] = {
        { "PROP Q", &bar->propQButton }, { "BYPASS", &bar->bypassButton }, { "DELTA", &bar->deltaButton },
        { "BYPASS again", &bar->bypassButton }, { "PROP Q again", &bar->propQButton }, { "undo", &undo },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        pointer.moveTo (origin + own->getLocalArea (row.control, row.control->getLocalBounds()).getCentre());
        pointer.click();
        pumpMessages (200);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), board);
    }

    // A list opens its menu on a click; Escape closes the menu and leaves the list and the focus
    // as they were.
    const int osBefore = bar->osBox.getSelectedId();
    pointer.moveTo (origin + own->getLocalArea (&bar->osBox, bar->osBox.getLocalBounds()).getCentre());
    pointer.click();
    pumpMessages (400);
    EXPECT_TRUE (bar->osBox.isPopupActive());
    pointer.key (XK_Escape);
    pumpMessages (400);
    EXPECT_FALSE (bar->osBox.isPopupActive());
    EXPECT_EQ (bar->osBox.getSelectedId(), osBefore);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), board) << "the list's menu left the focus elsewhere";

    // The OUTPUT value box opens a text field on a click: it takes the focus and shows it.
    auto* valueBox = findPanel<juce::Label> (bar->outputSlider);
    ASSERT_NE (valueBox, nullptr);
    const auto boxArea = own->getLocalArea (valueBox, valueBox->getLocalBounds());
    pointer.moveTo (origin + boxArea.getCentre());
    pointer.click();
    pumpMessages (300);
    auto* field = valueBox->getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);
    const auto shotArea = boxArea.expanded (40, 20).translated (origin.x, origin.y);
    const auto shot = pointer.grab (shotArea);
    juce::Image zoomed (juce::Image::RGB, shot.getWidth() * 4, shot.getHeight() * 4, true);
    juce::Graphics (zoomed).drawImage (shot, zoomed.getBounds().toFloat());
    kelvane::test::writePng (zoomed, "host-window-output-field-focused.png");
    pointer.key (XK_Escape);
    pumpMessages (300);
    EXPECT_EQ (valueBox->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), board) << "the closed field left the focus elsewhere";

    closeOwnEditor (processor, own);
}

// A right-click on DELTA resets the delta trim and nothing else, however often; the monitor stays off.
TEST_F (VstHostWindow, RightClicksOnDeltaResetTheTrimAndLeaveTheMonitorOff)
{
    kelvane::ui::markLessonDone();
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";

    QuorvinaQAudioProcessor processor;
    auto own = openOwnEditor (processor);
    ASSERT_NE (own, nullptr);
    auto* bar = findPanel<kelvane::ui::ContextBar> (*own);
    ASSERT_NE (bar, nullptr);
    const auto origin = own->getScreenPosition();
    const auto delta = origin + own->getLocalArea (&bar->deltaButton, bar->deltaButton.getLocalBounds()).getCentre();
    ASSERT_FALSE (processor.deltaMonitorEnabled.load());

    for (int click = 1; click <= 2; ++click)
    {
        SCOPED_TRACE (click);
        processor.deltaGainDb = -5.0f;
        pointer.moveTo (delta);
        pointer.button (true, 3);
        pumpMessages (60);
        pointer.button (false, 3);
        pumpMessages (300);
        EXPECT_FALSE (processor.deltaMonitorEnabled.load()) << "the right-click switched the monitor on";
        EXPECT_FLOAT_EQ (processor.deltaGainDb.load(), 0.0f);
        EXPECT_FALSE (bar->deltaButton.getToggleState());
    }
    pointer.moveTo (origin + juce::Point<int> (1000, 300));
    pumpMessages (300);
    kelvane::test::writePng (pointer.grab (own->getScreenBounds()), "host-window-delta-right-clicked.png");
    EXPECT_FALSE (bar->deltaButton.getToggleState());

    closeOwnEditor (processor, own);
}

// The host sizes the window to fractional scales, and the user drags the resize grip part of the
// way: at every size the board's top edge under the top bar shows no pixel row darker than the
// rows on both its sides. (The board paints every pixel its bounds touch; its pictures once left
// the row its top edge covers only in part a blend with black, a near-black seam in a real window,
// whose board sits a fraction of a pixel below a whole row, and not in a snapshot, which starts
// the board on a whole row.) Each grab is written as host-window-seam-<size>.png.
TEST_F (VstHostWindow, NoDarkSeamUnderTheTopBarAtAnyWindowScale)
{
    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";
    openSession ("Off");
    if (HasFatalFailure())
        return;

    auto expectNoSeam = [&] (const juce::String& name)
    {
        pumpMessages (50);
        const auto shot = pointer.grab (editor->getScreenBounds());
        kelvane::test::writePng (shot, "host-window-seam-" + name + ".png");
        const float s = (float) editor->getWidth() / 1400.0f;
        const int edge = (int) std::floor (44.0f * s);
        const int boardRight = (int) std::floor (1300.0f * s);
        // The median luma of each row around the edge, across the board's width.
        std::map<int, float> median;
        for (int y = edge - 3; y <= edge + 3; ++y)
        {
            std::vector<float> lumas;
            for (int x = 0; x < boardRight; ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                lumas.push_back (0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue());
            }
            std::nth_element (lumas.begin(), lumas.begin() + (long) lumas.size() / 2, lumas.end());
            median[y] = lumas[lumas.size() / 2];
        }
        for (int y = edge - 2; y <= edge + 2; ++y)
            EXPECT_GE (median[y], juce::jmin (median[y - 1], median[y + 1]) - 1.0f)
                << name << ": row " << y << " (median luma " << median[y] << ") is darker than row " << y - 1 << " ("
                << median[y - 1] << ") and row " << y + 1 << " (" << median[y + 1] << ")";
    };

    struct Size { int width, height; };
    for (const auto size : { Size { 1204, 585 }, Size { 1165, 566 }, Size { 1600, 777 }, Size { 1050, 510 },
                             Size { 1750, 850 }, Size { 1400, 680 } })
    {
        editor->setSize (size.width, size.height);
        pumpMessages (600);
        expectNoSeam (juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()));
    }

    // Partway through a drag of the grip in the window's bottom-right corner.
    const auto origin = editor->getScreenPosition();
    pointer.jumpTo (origin + juce::Point<int> (1394, 674));
    pumpMessages (40);
    pointer.press (true);
    pumpMessages (50);
    for (int i = 1; i <= 12; ++i)
    {
        pointer.jumpTo (origin + juce::Point<int> (1394 - 17 * i, 674 - 8 * i));
        pumpMessages (30);
    }
    pumpMessages (400);
    expectNoSeam ("grip-" + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()));
    pointer.press (false);
    pumpMessages (100);
}
