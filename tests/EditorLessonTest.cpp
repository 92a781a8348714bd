// The cheat sheet and the lesson inside the editor: the first run, the lesson flag, the replay
// link, the focus hand-over, the lesson pointing at the real controls, and the pictures.

#include "TempFolder.h"
#include "OverlayTestSupport.h"
#include "ProcessorTestHelpers.h"

#include "ui/editor/EditorSettings.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using kelvane::ui::HelpOverlay;
using kelvane::ui::LessonOverlay;
using kelvane::ui::isLessonDone;
using kelvane::ui::markLessonDone;
using kelvane::ui::settingsFileLocation;
using kelvane::test::mouseEventAt;

const juce::KeyPress escape (juce::KeyPress::escapeKey);

// A button among the component's descendants showing the text, or nullptr.
juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

// Every test runs with HOME and the config folder in a fresh temporary folder, so the settings
// file of a real user is never read or written.
struct EditorLessonTest : ::testing::Test
{
    void SetUp() override
    {
        home = kelvane::test::makeUniqueTempFolder ("kelvane-lesson-test");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor();
        home.deleteRecursively();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<QuorvinaQAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        auto& content = editor->getContentComponent();
        topBar = dynamic_cast<kelvane::ui::TopBar*> (content.getChildComponent (0));
        contextBar = dynamic_cast<kelvane::ui::ContextBar*> (content.getChildComponent (2));
        help = dynamic_cast<HelpOverlay*> (content.getChildComponent (4));
        lesson = dynamic_cast<LessonOverlay*> (content.getChildComponent (6));
        ASSERT_NE (topBar, nullptr);
        ASSERT_NE (contextBar, nullptr);
        ASSERT_NE (help, nullptr);
        ASSERT_NE (lesson, nullptr);
    }

    void closeEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void clickLesson() { lesson->mouseDown (mouseEventAt (*lesson, { 700.0f, 300.0f })); }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    juce::File home;
    QuorvinaQAudioProcessor processor;
    std::unique_ptr<QuorvinaQAudioProcessorEditor> editor;
    kelvane::ui::TopBar* topBar = nullptr;
    kelvane::ui::ContextBar* contextBar = nullptr;
    HelpOverlay* help = nullptr;
    LessonOverlay* lesson = nullptr;
};
} // namespace

TEST_F (EditorLessonTest, FinishingOrSkippingStoresTheFlagAndTheNextEditorOpensWithoutTheLesson)
{
    struct Row { const char* what; std::function<void (EditorLessonTest&)> end; };
    const Row rows[] = {
        { "four clicks", [] (EditorLessonTest& t) { for (int i = 0; i < 4; ++i) t.clickLesson(); } },
        { "escape on the first step", [] (EditorLessonTest& t) { EXPECT_TRUE (t.lesson->keyPressed (escape)); } },
        { "escape on the third step", [] (EditorLessonTest& t) { t.clickLesson(); t.clickLesson(); t.lesson->keyPressed (escape); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        settingsFileLocation().deleteFile();
        openEditor();
        EXPECT_TRUE (lesson->isVisible());
        EXPECT_EQ (lesson->currentStep, 0);
        EXPECT_FALSE (isLessonDone());

        row.end (*this);
        EXPECT_FALSE (lesson->isVisible());
        EXPECT_TRUE (isLessonDone());
        closeEditor();

        openEditor();
        EXPECT_FALSE (lesson->isVisible());
        closeEditor();
    }
}

TEST_F (EditorLessonTest, TheReplayLinkShowsTheLessonFromTheStartAndFinishingWritesTheFlagAgain)
{
    markLessonDone();
    openEditor();
    ASSERT_FALSE (lesson->isVisible());
    lesson->currentStep = 2;   // left over from an earlier run

    topBar->onShowHelp();
    ASSERT_TRUE (help->isVisible());
    help->mouseDown (mouseEventAt (*help, { 700.0f, 645.0f }));
    EXPECT_FALSE (help->isVisible());
    EXPECT_TRUE (lesson->isVisible());
    EXPECT_EQ (lesson->currentStep, 0);

    settingsFileLocation().deleteFile();
    ASSERT_FALSE (isLessonDone());
    EXPECT_TRUE (lesson->keyPressed (escape));
    EXPECT_TRUE (isLessonDone());
}

TEST_F (EditorLessonTest, AClickBesideTheLinkOnlyClosesTheSheet)
{
    markLessonDone();
    openEditor();
    topBar->onShowHelp();
    help->mouseDown (mouseEventAt (*help, { 700.0f, 300.0f }));
    EXPECT_FALSE (help->isVisible());
    EXPECT_FALSE (lesson->isVisible());
}

TEST_F (EditorLessonTest, ALessonHiddenByAnotherOverlayCountsAsUnfinished)
{
    struct Row { const char* what; std::function<void (EditorLessonTest&)> open; };
    const Row rows[] = {
        { "help", [] (EditorLessonTest& t) { t.topBar->onShowHelp(); } },
        { "timetable", [] (EditorLessonTest& t) { t.topBar->onShowTimetable(); } },
        { "save prompt", [] (EditorLessonTest& t) { t.topBar->onSavePreset ("Mine"); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        openEditor();
        ASSERT_TRUE (lesson->isVisible());
        row.open (*this);
        EXPECT_FALSE (lesson->isVisible());
        EXPECT_FALSE (isLessonDone());
        EXPECT_FALSE (settingsFileLocation().existsAsFile());
        closeEditor();

        openEditor();
        EXPECT_TRUE (lesson->isVisible());
        closeEditor();
    }
}

TEST_F (EditorLessonTest, TheLessonAsksForTheFocusOnceTheEditorShowsAndOneEscapeClosesIt)
{
    openEditor();
    // Built off screen, the editor is not showing: nothing can take the focus yet.
    EXPECT_FALSE (editor->isShowing());
    EXPECT_FALSE (editor->lessonWantsFocus (editor->isShowing()));
    // Once the host shows the window the lesson is handed the focus, before any click.
    EXPECT_TRUE (editor->lessonWantsFocus (true));
    EXPECT_EQ (lesson->currentStep, 0);

    EXPECT_TRUE (lesson->keyPressed (escape));
    EXPECT_FALSE (lesson->isVisible());
    EXPECT_EQ (lesson->currentStep, 0);   // no click was needed, so no step was skipped
    EXPECT_TRUE (isLessonDone());
    EXPECT_FALSE (editor->lessonWantsFocus (true));
    closeEditor();

    openEditor();   // not a first run any more
    EXPECT_FALSE (editor->lessonWantsFocus (true));
}

TEST_F (EditorLessonTest, EachStepHighlightsTheControlItPointsAt)
{
    openEditor();
    auto& content = editor->getContentComponent();
    const auto boundsInContent = [&content] (juce::Component& c)
    { return content.getLocalArea (&c, c.getLocalBounds()).toFloat(); };

    // The bars lay their buttons out from their own width: DRAW is the fourth control from the
    // context bar's right end, 56 wide at y 14; "?" sits 138 from the top bar's right end, 26 x 24,
    // centred in height. Where the bars already hold the buttons, their real bounds are used.
    const auto topArea = boundsInContent (*topBar);
    const auto barArea = boundsInContent (*contextBar);
    auto helpArea = juce::Rectangle<float> (topArea.getRight() - 138.0f, topArea.getY() + topArea.getHeight() / 2.0f - 12.0f, 26.0f, 24.0f);
    auto drawArea = juce::Rectangle<float> (barArea.getRight() - 12.0f - 64.0f - 8.0f - 64.0f - 8.0f - 56.0f - 8.0f - 56.0f,
                                            barArea.getY() + 14.0f, 56.0f, 24.0f);
    if (auto* b = findButton (*topBar, "?"))
        helpArea = boundsInContent (*b);
    else
        std::cout << "[ note ] the top bar has no \"?\" button yet: checked against its layout\n";
    if (auto* b = findButton (*contextBar, "DRAW"))
        drawArea = boundsInContent (*b);
    else
        std::cout << "[ note ] the context bar has no DRAW button yet: checked against its layout\n";

    EXPECT_EQ (helpArea, juce::Rectangle<float> (1262.0f, 10.0f, 26.0f, 24.0f));
    EXPECT_EQ (drawArea, juce::Rectangle<float> (1124.0f, 630.0f, 56.0f, 24.0f));

    const auto boardArea = boundsInContent (*content.getChildComponent (1));
    struct Row { int step; juce::Rectangle<float> control; const char* what; };
    const Row rows[] = {
        { 0, boardArea, "the board" },
        { 1, boardArea, "the board" },
        { 2, drawArea, "DRAW" },
        { 3, helpArea, "?" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto& step = lesson->steps[(size_t) row.step];
        if (row.step < 2)
        {
            EXPECT_TRUE (row.control.contains (step.highlight));   // a region on the board
        }
        else
            EXPECT_TRUE (step.highlight.contains (row.control));   // around the button
        EXPECT_TRUE (step.highlight.contains (step.arrowTo));
        EXPECT_FALSE (step.card.intersects (step.highlight));
        EXPECT_TRUE (content.getLocalBounds().toFloat().contains (step.card));
    }
}

TEST_F (EditorLessonTest, PicturesOfTheCheatSheetAndEveryLessonStep)
{
    markLessonDone();
    openEditor();
    topBar->onShowHelp();
    ASSERT_TRUE (help->isVisible());
    kelvane::test::writePng (snapshot(), "cheatsheet.png");
    help->keyPressed (escape);

    help->onReplayLesson();
    juce::Image previous;
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_TRUE (lesson->isVisible());
        ASSERT_EQ (lesson->currentStep, k);
        const auto first = snapshot();
        EXPECT_TRUE (kelvane::test::sameImages (first, snapshot()));
        // The lesson keeps its picture in a buffer: a step change must draw the new step.
        EXPECT_FALSE (kelvane::test::sameImages (first, previous)) << "step " << k;
        kelvane::test::writePng (first, "lesson-step-" + juce::String (k + 1) + ".png");
        previous = first;
        clickLesson();
    }
    EXPECT_FALSE (lesson->isVisible());
}
