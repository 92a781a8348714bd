// Opens the built bundle's editor in a real top-level window, as a host shows it, and works the
// response board with real X input: a double-click on the empty board adds a band, a drag moves
// it, and the host sees the new values and one change gesture per touched parameter and action.
// Needs a display: scripts/test.sh runs it under xvfb-run; without one it is skipped.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../TempFolder.h"
#include "../TestOutput.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/EqDisplay.h"
#include "ui/editor/EditorSettings.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <map>
#include <memory>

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

private:
    void parameterValueChanged (int, float) override {}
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

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XFlush (display);
        pumpMessages (40);
    }

    void click()
    {
        button (true);
        button (false);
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

int indexOf (juce::AudioProcessor& p, const juce::String& name)
{
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (100) == name)
            return i;
    return -1;
}
} // namespace

TEST (VstHostWindow, DoubleClickAndDragOnTheBoardReachTheHost)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    XSetErrorHandler (countXError);

    // A home of its own, with the first-run lesson done, so nothing covers the board.
    const auto home = kelvane::test::makeUniqueTempFolder ("kelvane-host-window");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    kelvane::ui::markLessonDone();

    FakePointer pointer;
    ASSERT_TRUE (pointer.usable()) << "no XTest on this display";

    // Where the board lies inside the editor, and its axes, from the same code in-process.
    QuorvinaQAudioProcessor reference;
    std::unique_ptr<juce::AudioProcessorEditor> referenceEditor (reference.createEditor());
    kelvane::ui::EqDisplay* board = nullptr;
    std::function<void (juce::Component&)> findBoard = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* b = dynamic_cast<kelvane::ui::EqDisplay*> (child))
                board = b;
            findBoard (*child);
        }
    };
    findBoard (*referenceEditor);
    ASSERT_NE (board, nullptr);
    board->stopTimer();
    const auto boardArea = referenceEditor->getLocalArea (board, board->getLocalBounds());
    const auto editorSize = referenceEditor->getBounds();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const auto bundle = moduleFile().getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    format.findAllTypesForFile (found, bundle);
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    auto& params = instance->getParameters();
    for (int b = 1; b <= 24; ++b)
        params[indexOf (*instance, "Band " + juce::String (b) + " On")]->setValueNotifyingHost (0.0f);
    pumpMessages (100);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (1500);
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
    const float dbPerPixel = 2.0f * board->displayRangeDb / (float) board->getHeight();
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

    const auto shot = pointer.grab (juce::Rectangle<int> (origin.x, origin.y, editor->getWidth(), editor->getHeight()));
    kelvane::test::writePng (shot, "host-window-board.png");

    hostGestures.reset();
    editor.reset();
    pumpMessages (100);
    instance->releaseResources();
    instance.reset();
    reference.editorBeingDeleted (referenceEditor.get());
    referenceEditor.reset();
    home.deleteRecursively();
}
