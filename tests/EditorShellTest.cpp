/*
 * Opens real editors on one processor, without a host, and checks their layout, their scale, the
 * first-run lesson, the shared fonts and the rendered pixels. The scale makes a full circle: the
 * uiScale property on the processor's state sets the window size at opening, a resize changes the
 * scale, and a delayed write or the closing of the editor puts it back. The lesson flag travels
 * separately, through a settings file on disk. Each test pairs openEditor with closeEditor, and
 * the tests about the delayed write run the message loop in between.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestOutput.h"
#include "ProcessorTestHelpers.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Timer callbacks arrive on the message thread, which is the thread running the test, so a plain
// sleep would let the time pass without one firing. Running the dispatch loop both waits and
// delivers them.
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

// Every test runs with HOME and the config folder in a fresh temporary folder, so the settings
// file of a real user is never read or written.
class EditorShellTest : public ::testing::Test
{
protected:
    // The fixture's members, the processor among them, are constructed before SetUp, so the
    // redirect holds only for paths looked up from here on. Open editors and touch the settings
    // file after this point.
    void SetUp() override
    {
        home = kelvane::test::makeUniqueTempFolder ("kelvane-editor-test");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { home.deleteRecursively(); }

    // The caller owns the editor. The result is null when createEditor returns nothing or an
    // editor of another type.
    std::unique_ptr<QuorvinaQAudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<QuorvinaQAudioProcessorEditor> (
            dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor.createEditor()));
    }

    // The processor has to hear of the closing while the pointer is still valid, so the reset
    // comes second. Taking the caller's pointer by reference leaves it null, ready to hold the
    // next editor.
    void closeEditor (std::unique_ptr<QuorvinaQAudioProcessorEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::var storedScale() { return processor.apvts.state.getProperty ("uiScale"); }

    juce::File home;
    QuorvinaQAudioProcessor processor;
};

TEST_F (EditorShellTest, PanelsTileTheDesignSpaceAndOverlaysCoverIt)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto& content = editor->getContentComponent();
    // Stops the test here on a mismatch, because the loop below dereferences children by index.
    ASSERT_EQ (content.getNumChildComponents(), 8);

    struct Row { const char* what; juce::Rectangle<int> bounds; bool visible; };
    // Bounds are in unscaled content coordinates. Heights add up as 44 + 572 + 64 = 680, and the
    // middle row's widths as 1300 + 100 = 1400. The row order is the child order, so the overlays,
    // coming last, lie in front of the panels.
    const Row rows[] = {
        { "topBar", { 0, 0, 1400, 44 }, true },
        { "display", { 0, 44, 1300, 572 }, true },
        { "contextBar", { 0, 616, 1400, 64 }, true },
        { "ioMeter", { 1300, 44, 100, 572 }, true },
        { "helpOverlay", { 0, 0, 1400, 680 }, false },
        { "timetable", { 0, 0, 1400, 680 }, false },
        { "lessonOverlay", { 0, 0, 1400, 680 }, true },   // first run: the lesson shows
        { "savePrompt", { 0, 0, 1400, 680 }, false },
    };
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (rows[i].what);
        auto* child = content.getChildComponent (i);
        EXPECT_EQ (child->getBounds(), rows[i].bounds);
        EXPECT_EQ (child->isVisible(), rows[i].visible);
    }
    EXPECT_NE (dynamic_cast<kelvane::ui::EqDisplay*> (content.getChildComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<kelvane::ui::LessonOverlay*> (content.getChildComponent (6)), nullptr);
    EXPECT_EQ (editor->getWidth(), 1400);
    EXPECT_EQ (editor->getHeight(), 680);
    EXPECT_TRUE (editor->isResizable());
    closeEditor (editor);
}

TEST_F (EditorShellTest, StoredScaleOpensTheWindowAtAUsableSize)
{
    struct Row { juce::var stored; int width, height; const char* what; };
    // Sizes are the clamped scale times 1400 x 680, rounded to whole pixels: 1.2345 gives 1728.3 x
    // 839.46, hence 1728 x 839. Values that are not finite numbers, plus infinity included, land
    // on the lower limit 0.75 and not on the upper one.
    const Row rows[] = {
        { juce::var(), 1400, 680, "absent" },
        { 1.0, 1400, 680, "1.0" },
        { 2.0, 2240, 1088, "2.0 clamps to 1.6" },
        { 0.5, 1050, 510, "0.5 clamps to 0.75" },
        { 1.2345, 1728, 839, "1.2345" },
        { std::nan (""), 1050, 510, "NaN" },
        { std::numeric_limits<double>::infinity(), 1050, 510, "infinity" },
        { -std::numeric_limits<double>::infinity(), 1050, 510, "minus infinity" },
        { "abc", 1050, 510, "not a number" },
        { 0.0, 1050, 510, "zero" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The previous row's closing left its own scale in the state, so absent has to be produced
        // by removing the property.
        if (row.stored.isVoid())
            processor.apvts.state.removeProperty ("uiScale", nullptr);
        else
            processor.apvts.state.setProperty ("uiScale", row.stored, nullptr);
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), row.width);
        EXPECT_EQ (editor->getHeight(), row.height);
        // The scale follows from the whole-pixel width, not from the stored number: 1728 / 1400 is
        // about 1.23429, not 1.2345.
        EXPECT_FLOAT_EQ (editor->getScale(), (float) row.width / 1400.0f);
        closeEditor (editor);   // closing within 250 ms still stores the scale
        // The quotient is computed in float and then widened, as the stored value is. A division
        // in double would differ by more than this comparison tolerates.
        EXPECT_DOUBLE_EQ ((double) storedScale(), (double) ((float) row.width / 1400.0f));
    }
}

TEST_F (EditorShellTest, ResizeStoresTheScaleAfterAQuarterSecond)
{
    auto editor = openEditor();
    // Outlasts the quarter-second delay, so no write left from opening can be mistaken for the one
    // after the resize.
    pump (400);
    EXPECT_DOUBLE_EQ ((double) storedScale(), 1.0);

    editor->setSize (1750, 850);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.25f);
    EXPECT_EQ (editor->getContentComponent().getTransform(), juce::AffineTransform::scale (1.25f));
    pump (100);
    EXPECT_DOUBLE_EQ ((double) storedScale(), 1.0);   // not yet
    pump (300);
    EXPECT_DOUBLE_EQ ((double) storedScale(), 1.25);

    // A scale of 1.1, closed after only 50 ms: the delayed write is not yet due, so the value can
    // only come from the closing.
    editor->setSize (1540, 748);
    pump (50);
    closeEditor (editor);
    EXPECT_DOUBLE_EQ ((double) storedScale(), (double) (1540.0f / 1400.0f));
    EXPECT_FALSE (processor.undoManager.canUndo());   // the scale never enters the undo history
}

TEST_F (EditorShellTest, ScaleRoundTripsThroughTheSavedState)
{
    auto editor = openEditor();
    editor->setSize (1750, 850);
    closeEditor (editor);

    // Taken after the close, which has put 1.25 into the state; an earlier copy could miss it.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    QuorvinaQAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // Declared after its processor, so it is destroyed first: an editor must not outlive the
    // processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> reopened (restored.createEditor());
    EXPECT_EQ (reopened->getWidth(), 1750);
    restored.editorBeingDeleted (reopened.get());
}

TEST_F (EditorShellTest, LessonShowsUntilItIsMarkedDone)
{
    const auto file = kelvane::ui::settingsFileLocation();
    EXPECT_TRUE (file.isAChildOf (home));
    EXPECT_EQ (file.getFileName(), "Kelvane EQ.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Quorvina");
    EXPECT_FALSE (kelvane::ui::isLessonDone());

    auto editor = openEditor();
    EXPECT_TRUE (editor->getContentComponent().getChildComponent (6)->isVisible());
    closeEditor (editor);

    // Marked between two editors, as the second one shows the effect when it opens.
    kelvane::ui::markLessonDone();
    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("lessonDone"));
    EXPECT_TRUE (kelvane::ui::isLessonDone());

    editor = openEditor();
    EXPECT_FALSE (editor->getContentComponent().getChildComponent (6)->isVisible());
    closeEditor (editor);
}

TEST_F (EditorShellTest, ManyEditorsInARowReleaseTheSharedFonts)
{
    for (int i = 0; i < 20; ++i)
    {
        auto a = openEditor();
        auto b = openEditor();
        // Both editors share one count. Reading 2 on every pass shows that the earlier pairs gave
        // up their share, and the typefaces must be gone once it reaches 0.
        EXPECT_EQ (kelvane::ui::fontUserCount, 2);
        closeEditor (a);
        EXPECT_EQ (kelvane::ui::fontUserCount, 1);
        closeEditor (b);
    }
    EXPECT_EQ (kelvane::ui::fontUserCount, 0);
    EXPECT_EQ (kelvane::ui::sharedHandTypeface, nullptr);
    EXPECT_EQ (kelvane::ui::sharedMonoTypeface, nullptr);
    // Longer than the 250 ms delay, so a timer left running by the last editors would fire within
    // this wait.
    pump (300);   // no timer of a closed editor may fire
}

TEST_F (EditorShellTest, RendersAtOneAndAtAnotherScale)
{
    for (float s : { 1.0f, 1.25f })
    {
        processor.apvts.state.setProperty ("uiScale", s, nullptr);
        auto editor = openEditor();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), juce::roundToInt (1400 * s));
        ASSERT_TRUE (kelvane::test::writePng (image, "editor-" + juce::String (s, 2) + "x.png"));
        closeEditor (editor);
    }
}

// The window's resize grip sits in the corner at every size the window can take and never covers
// the OUTPUT knob or its value box beside it. Writes the bottom-right corner at each size, five
// times enlarged (editor-corner-<w>x<h>.png).
TEST_F (EditorShellTest, ResizeGripKeepsClearOfTheOutputValueBoxAtEverySize)
{
    // Keeps the first-run lesson from covering the corner in the pictures.
    kelvane::ui::markLessonDone();
    auto editor = openEditor();
    kelvane::ui::ContextBar* bar = nullptr;
    for (auto* child : editor->getContentComponent().getChildren())
        if (auto* b = dynamic_cast<kelvane::ui::ContextBar*> (child))
            bar = b;
    ASSERT_NE (bar, nullptr);
    juce::Label* valueBox = nullptr;
    for (auto* child : bar->outputSlider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            valueBox = label;
    ASSERT_NE (valueBox, nullptr);

    struct Row { int width, height; const char* what; };
    const Row rows[] = {
        { 1050, 510, "smallest" }, { 1215, 590, "between" }, { 1400, 680, "design size" },
        { 1750, 850, "1.25" }, { 2240, 1088, "largest" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        editor->setSize (row.width, row.height);
        const auto grip = editor->getResizeGripBounds();
        // Maps through the content's scaling into editor coordinates, where the grip is measured;
        // the result can have fractional edges.
        const auto box = editor->getLocalArea (valueBox, valueBox->getLocalBounds().toFloat());
        const auto knob = editor->getLocalArea (&bar->outputSlider, bar->outputSlider.getLocalBounds().toFloat());
        EXPECT_EQ (grip.getBottomRight(), juce::Point<int> (row.width, row.height));
        EXPECT_GE (grip.getWidth(), 9);
        // Rounding the box outward counts a partly covered pixel as taken: a right edge at 900.2
        // reaches to 901.
        EXPECT_GE (grip.getHeight(), 9);
        // Whole pixels: not one pixel of the box, however little of it, lies under the grip.
        EXPECT_FALSE (grip.intersects (box.getSmallestIntegerContainer())) << "box " << box.toString() << ", grip " << grip.toString();
        EXPECT_FALSE (grip.intersects (knob.getSmallestIntegerContainer())) << "knob " << knob.toString();

        const auto corner = juce::Rectangle<int> (row.width - 120, row.height - 56, 120, 56);
        const auto shot = editor->createComponentSnapshot (corner, true, 1.0f);
        // The 120 x 56 corner becomes 600 x 280.
        juce::Image zoomed (juce::Image::ARGB, shot.getWidth() * 5, shot.getHeight() * 5, true);
        {
            // The inner scope ends the drawing before the image is written to disk.
            juce::Graphics g (zoomed);
            // Low quality keeps each source pixel a hard-edged block instead of blending it with
            // its neighbours, so the picture can be read pixel by pixel.
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (shot, zoomed.getBounds().toFloat());
        }
        kelvane::test::writePng (zoomed, "editor-corner-" + juce::String (row.width) + "x" + juce::String (row.height) + ".png");
    }
    closeEditor (editor);
}
