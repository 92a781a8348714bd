// The first-run lesson: stepping by clicks, finishing once, Escape, the texts and geometry of
// each step's card, the arrows, the fonts' special characters, and painting at any size.

#include "OverlayTestSupport.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/editor/LessonOverlay.h"

#include <gtest/gtest.h>

namespace
{
using kelvane::ui::LessonOverlay;
using kelvane::test::mouseEventAt;
using kelvane::test::snapshotOf;

// The literals hold UTF-8 bytes, and juce::String's plain const char* constructor is meant for
// ASCII, so text with U+00B7 or U+203A is decoded explicitly.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

const juce::KeyPress escape (juce::KeyPress::escapeKey);

// Shows the overlay by hand because a new LessonOverlay is hidden, and a hidden one reports no
// finish. GoogleTest builds a new fixture for each test, so the count of finishes starts at 0.
struct LessonFixture : ::testing::Test
{
    LessonFixture()
    {
        lesson.setBounds (0, 0, 1400, 680);
        lesson.setVisible (true);
        lesson.onFinished = [this] { ++finished; };
    }

    // Calls the handler directly, without the message loop, so a click can also be delivered while
    // the overlay is hidden.
    void click() { lesson.mouseDown (mouseEventAt (lesson, { 700.0f, 300.0f })); }

    LessonOverlay lesson;
    int finished = 0;
};
} // namespace

TEST (LessonOverlay, StartsHiddenAtTheFirstOfFourStepsAndWantsTheKeyboardFocus)
{
    LessonOverlay lesson;
    EXPECT_FALSE (lesson.isVisible());
    EXPECT_TRUE (lesson.getWantsKeyboardFocus());
    EXPECT_EQ (lesson.currentStep, 0);
    EXPECT_EQ (lesson.steps.size(), 4u);
}

TEST_F (LessonFixture, ThreeClicksAdvanceAndTheFourthFinishesOnce)
{
    for (int expectedStep : { 1, 2, 3 })
    {
        click();
        EXPECT_EQ (lesson.currentStep, expectedStep);
        EXPECT_TRUE (lesson.isVisible());
        EXPECT_EQ (finished, 0);
    }
    click();
    EXPECT_FALSE (lesson.isVisible());
    // The step stays at the last index, 3, rather than running on to 4, so it still names a valid
    // entry of steps.
    EXPECT_EQ (lesson.currentStep, 3);
    EXPECT_EQ (finished, 1);

    click();   // a stray click after the end reports nothing more
    EXPECT_TRUE (lesson.keyPressed (escape));
    EXPECT_EQ (finished, 1);
}

TEST_F (LessonFixture, EscapeAtAnyStepFinishesOnce)
{
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE (step);
        finished = 0;
        lesson.currentStep = step;
        // One overlay serves all four rounds: showing it again is enough to let it finish again,
        // so the once-only rule hangs on visibility and not on a flag that stays set.
        lesson.setVisible (true);
        EXPECT_TRUE (lesson.keyPressed (escape));
        EXPECT_FALSE (lesson.isVisible());
        EXPECT_EQ (finished, 1);
        EXPECT_TRUE (lesson.keyPressed (escape));   // hidden: used, nothing reported
        EXPECT_EQ (finished, 1);
    }
}

TEST_F (LessonFixture, OtherKeysPassOnAndChangeNothing)
{
    lesson.currentStep = 1;
    // Returning false lets JUCE offer the key to the parent component. Shift+Escape is in the list
    // because KeyPress comparison includes the modifiers. Starting at step 1 would reveal a move
    // in either direction.
    for (const auto& key : { juce::KeyPress ('f'), juce::KeyPress (juce::KeyPress::spaceKey),
                             juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::rightKey),
                             juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0) })
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (lesson.keyPressed (key));
        EXPECT_TRUE (lesson.isVisible());
        EXPECT_EQ (lesson.currentStep, 1);
    }
    EXPECT_EQ (finished, 0);
}

TEST_F (LessonFixture, FinishingWithoutACallbackOnlyHides)
{
    // Calling an empty std::function throws, so both ways of finishing, the last click and Escape,
    // must check the callback first.
    lesson.onFinished = nullptr;
    lesson.currentStep = 3;
    click();
    EXPECT_FALSE (lesson.isVisible());
    lesson.setVisible (true);
    EXPECT_TRUE (lesson.keyPressed (escape));
    EXPECT_FALSE (lesson.isVisible());
}

TEST (LessonOverlay, EachStepsCardTextsAndGeometry)
{
    struct Row
    {
        const char* title;
        const char* counter;
        const char* hint;
        juce::Rectangle<float> inner, titleLine, body, footer;
    };
    // The inner area is split into a 20 px title, a 4 px gap, the body and an 18 px footer. In the
    // first row 110 - 20 - 4 - 18 leaves a body of 68, from 104 to 172, and the footer ends at 190
    // = 80 + 110. The third card is 10 px taller and its body takes all of that.
    const Row rows[] = {
        { "LESSON 1 \xc2\xb7 THE BOARD", "1 / 4", "click to continue \xe2\x80\xba",
          { 54, 80, 312, 110 }, { 54, 80, 312, 20 }, { 54, 104, 312, 68 }, { 54, 172, 312, 18 } },
        { "LESSON 1 \xc2\xb7 NODES", "2 / 4", "click to continue \xe2\x80\xba",
          { 914, 470, 312, 110 }, { 914, 470, 312, 20 }, { 914, 494, 312, 68 }, { 914, 562, 312, 18 } },
        { "LESSON 1 \xc2\xb7 DRAW", "3 / 4", "click to continue \xe2\x80\xba",
          { 774, 440, 292, 120 }, { 774, 440, 292, 20 }, { 774, 464, 292, 78 }, { 774, 542, 292, 18 } },
        { "LESSON 1 \xc2\xb7 STUCK?", "4 / 4", "click to finish",
          { 894, 100, 312, 110 }, { 894, 100, 312, 20 }, { 894, 124, 312, 68 }, { 894, 192, 312, 18 } },
    };

    LessonOverlay lesson;
    ASSERT_EQ (lesson.steps.size(), std::size (rows));
    for (size_t k = 0; k < std::size (rows); ++k)
    {
        const auto& row = rows[k];
        const auto& step = lesson.steps[k];
        SCOPED_TRACE (step.title);
        EXPECT_EQ (LessonOverlay::cardTitle (step), utf8 (row.title));
        EXPECT_EQ (LessonOverlay::stepCounter ((int) k, 4), row.counter);
        EXPECT_EQ (LessonOverlay::advanceHint ((int) k, 4), utf8 (row.hint));

        const auto layout = LessonOverlay::cardLayout (step.card);
        EXPECT_EQ (layout.inner, row.inner);
        EXPECT_EQ (layout.title, row.titleLine);
        EXPECT_EQ (layout.body, row.body);
        EXPECT_EQ (layout.footer, row.footer);
        EXPECT_TRUE (step.card.contains (layout.inner));
    }

    // The separator is U+00B7 between spaces and the continue mark U+203A, not their bytes.
    const auto title = LessonOverlay::cardTitle (lesson.steps[2]);
    // "LESSON 1" and its space fill indices 0 to 8, the dot is at 9, and a space and "DRAW" bring
    // the length to 15; one character per byte would give 16.
    EXPECT_EQ (title.length(), 15);
    EXPECT_EQ (title[9], (juce::juce_wchar) 0x00b7);
    EXPECT_EQ (LessonOverlay::advanceHint (0, 4).getLastCharacter(), (juce::juce_wchar) 0x203a);
}

TEST (LessonOverlay, CardLayoutNeverGoesNegative)
{
    // Title, gap and footer alone need 42 px of height, more than any of these cards has, so plain
    // subtraction would leave a negative body height.
    for (const auto card : { juce::Rectangle<float> (0, 0, 0, 0), juce::Rectangle<float> (5, 5, 20, 15),
                             juce::Rectangle<float> (0, 0, 40, 30) })
    {
        SCOPED_TRACE (card.toString());
        const auto layout = LessonOverlay::cardLayout (card);
        for (const auto& r : { layout.inner, layout.title, layout.body, layout.footer })
        {
            EXPECT_GE (r.getWidth(), 0.0f);
            EXPECT_GE (r.getHeight(), 0.0f);
        }
    }
}

TEST (LessonOverlay, ArrowsBendToTheSameSideThroughTheirControlPoints)
{
    struct Row { int step; juce::Point<float> control; };
    const Row rows[] = {
        { 0, { 389.2f, 199.8f } },
        { 1, { 886.0f, 450.2f } },
        { 2, { 1094.16f, 586.76f } },
        { 3, { 1247.92f, 66.6f } },
    };
    LessonOverlay lesson;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.step);
        const auto& step = lesson.steps[(size_t) row.step];
        const auto c = LessonOverlay::arrowControlPoint (step.arrowFrom, step.arrowTo);
        EXPECT_NEAR (c.x, row.control.x, 1.0e-3f);
        EXPECT_NEAR (c.y, row.control.y, 1.0e-3f);

        // The shaft is a real curve: it starts and ends at the arrow's points and passes through
        // the curve's midpoint, off the straight line by 0.06 of the arrow's length.
        const auto path = LessonOverlay::arrowPath (step.arrowFrom, step.arrowTo);
        juce::Path::Iterator it (path);
        std::vector<juce::Point<float>> points;
        // For move and line elements x1, y1 is the vertex, but for curve elements it is a control
        // point, so this reading relies on the shaft being flattened into lines. One vertex also
        // has to fall at the curve's midpoint.
        while (it.next())
            points.push_back ({ it.x1, it.y1 });
        ASSERT_GE (points.size(), 9u);
        EXPECT_EQ (points.front(), step.arrowFrom);
        EXPECT_LT (points.back().getDistanceFrom (step.arrowTo), 1.0e-3f);
        // A quadratic curve at t = 0.5 is a quarter of each end plus half the control point. It
        // bows out half as far as the control point, so 0.06 of the length here means a control
        // point 0.12 off the line.
        const auto mid = step.arrowFrom * 0.25f + c * 0.5f + step.arrowTo * 0.25f;
        float nearest = 1.0e9f;
        for (const auto& p : points)
            nearest = juce::jmin (nearest, p.getDistanceFrom (mid));
        EXPECT_LT (nearest, 1.0e-3f);
        const juce::Line<float> straight (step.arrowFrom, step.arrowTo);
        juce::Point<float> foot;
        EXPECT_NEAR (straight.getDistanceFromPoint (mid, foot), 0.06f * straight.getLength(), 1.0e-2f);
    }
}

TEST (LessonOverlay, FooterSitsAtTheBottomAndShrinksToNothing)
{
    struct Row { float w, h; juce::Rectangle<float> area; };
    // Margins are 18 px at the sides and 10 at the bottom: 1400 - 36 = 1364, and 680 - 10 - 16 =
    // 654. In the small rows the top stays at y = 10, so at 30 x 25 the strip runs from 10 to 15,
    // and its width stops at 0 instead of 30 - 36 = -6.
    const Row rows[] = {
        { 1400, 680, { 18, 654, 1364, 16 } },
        { 700, 340, { 18, 314, 664, 16 } },
        { 30, 25, { 18, 10, 0, 5 } },
        { 10, 10, { 18, 10, 0, 0 } },
        { 0, 0, { 18, 10, 0, 0 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (LessonOverlay::footerArea (row.w, row.h), row.area) << row.w << " x " << row.h;
}

TEST (LessonOverlay, BothFacesDrawTheSeparatorAndTheContinueMark)
{
    for (const auto& font : { kelvane::ui::handFont (13.0f), kelvane::ui::monoFont (11.0f) })
    {
        for (const auto* text : { "\xc2\xb7", "\xe2\x80\xba" })
        {
            SCOPED_TRACE (font.getTypefaceName() + " " + utf8 (text));
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, utf8 (text), 0.0f, 20.0f);
            // One glyph shows that the two or three bytes were decoded as one character; the width
            // and outline then show that it is not blank.
            ASSERT_EQ (glyphs.getNumGlyphs(), 1);
            EXPECT_GT (glyphs.getGlyph (0).getRight() - glyphs.getGlyph (0).getLeft(), 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            EXPECT_FALSE (outline.isEmpty());
        }
    }
}

TEST_F (LessonFixture, PaintsEveryStepAtAnySizeAndTheSameEveryTime)
{
    for (int step : { 0, 1, 2, 3, -1, 7 })   // the last two are not steps: drawn as the nearest one
    {
        lesson.currentStep = step;
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (1400, 680) })
        {
            SCOPED_TRACE (juce::String (step) + " at " + size.toString());
            lesson.setSize (size.x, size.y);
            // Two snapshots with no state change between them must agree, so any irregularity in
            // the strokes has to be repeatable, not drawn from fresh random numbers.
            const auto a = snapshotOf (lesson);
            const auto b = snapshotOf (lesson);
            EXPECT_TRUE (kelvane::test::sameImages (a, b));
        }
    }
    // The size is still 1400 x 680 from the last round, so the comparison covers a full drawing
    // and not an empty one.
    lesson.currentStep = 7;
    const auto beyond = snapshotOf (lesson);
    lesson.currentStep = 3;
    EXPECT_TRUE (kelvane::test::sameImages (beyond, snapshotOf (lesson)));
}

TEST_F (LessonFixture, TheHighlightIsLitAndTheRestDimmed)
{
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        lesson.currentStep = k;
        const auto image = snapshotOf (lesson);
        const auto a = lesson.steps[(size_t) k].highlight;
        // Inside the highlight the glow and the light fill lie over the dimming; far away only the dimming.
        const auto inside = image.getPixelAt ((int) a.getCentreX(), (int) a.getY() + 20);
        // This pixel must miss the step's highlight, card and arrow, so the last step is probed
        // lower down. An alpha of 219 out of 255 means the dimming is not fully opaque.
        const auto dimmed = image.getPixelAt (700, k == 3 ? 400 : 60);
        EXPECT_EQ (dimmed.getAlpha(), 219);
        EXPECT_GT (inside.getBrightness(), dimmed.getBrightness() + 0.05f);
    }
}
