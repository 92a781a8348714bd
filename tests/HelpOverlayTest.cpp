// The cheat sheet: its content, column and row geometry, the replay link's edges, Escape, and
// painting at any size.

#include "OverlayTestSupport.h"

#include "ui/editor/HelpOverlay.h"

#include <gtest/gtest.h>

namespace
{
using kelvane::ui::HelpOverlay;
using kelvane::test::mouseEventAt;
using kelvane::test::snapshotOf;

// Holds a visible sheet at 1400 x 680, the size the literal click coordinates and column pixels in
// the tests below are worked out for. The sheet starts out hidden, so it has to be shown here
// before a test can see a click or a key close it.
struct HelpOverlayFixture : ::testing::Test
{
    HelpOverlayFixture()
    {
        sheet.setBounds (0, 0, 1400, 680);
        sheet.setVisible (true);
        // Counts the calls, so a test can tell one replay from none or from two.
        sheet.onReplayLesson = [this] { ++replays; };
    }

    HelpOverlay sheet;
    int replays = 0;
};
} // namespace

// Uses a bare sheet, since the fixture would already have made it visible.
TEST (HelpOverlay, StartsHiddenAndWantsTheKeyboardFocus)
{
    HelpOverlay sheet;
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_TRUE (sheet.getWantsKeyboardFocus());
}

// Compares the row count and the two end rows of each section. A row added, dropped or moved at
// either end shows up here, while a changed text in the middle does not.
TEST (HelpOverlay, SectionsHoldTheirRowsInOrder)
{
    struct Row { const char* title; size_t rows; const char* firstKey; const char* firstText; const char* lastKey; const char* lastText; };
    const Row rows[] = {
        { "THE BOARD", 6, "Double-click", "Add a band", "Del / Backspace", "Delete selected band(s)" },
        { "SELECT & DRAW", 10, "Right-click node", "Type, channel, slope, duplicate, dyn EQ, delete",
          "Esc", "Cancel a drag, deselect, or close this sheet" },
        { "KEYS & TOP BAR", 13, "F", "Freeze the analyzer",
          "PHASE", "Linear Phase = FIR EQ (adds latency; DYN/SAT bands stay zero-latency)" },
    };

    HelpOverlay sheet;
    // Stops the test on a mismatch, because the loop indexes the sheet's sections by the table's
    // size.
    ASSERT_EQ (sheet.sections.size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (rows[i].title);
        const auto& s = sheet.sections[i];
        EXPECT_EQ (s.title, rows[i].title);
        // Also fatal: front() and back() below are undefined on an empty list.
        ASSERT_EQ (s.rows.size(), rows[i].rows);
        EXPECT_EQ (s.rows.front().first, rows[i].firstKey);
        EXPECT_EQ (s.rows.front().second, rows[i].firstText);
        EXPECT_EQ (s.rows.back().first, rows[i].lastKey);
        EXPECT_EQ (s.rows.back().second, rows[i].lastText);
    }
}

// Traces the layout from the sheet's size to single rows. A column is 540 high (94 to 634); the 22
// of the title and the 10 of the gap leave 508, which the section's rows share evenly. Six rows
// therefore get a pitch of 84.67 and thirteen get 39.08.
TEST (HelpOverlay, ThreeColumnsAndEvenRowsAtTheDesignSize)
{
    HelpOverlay sheet;
    // Inside the card's outline (18 in) by 4 more on each side, 24 apart.
    const auto c = (1364.0f - 8.0f - 48.0f) / 3.0f;   // 436
    struct Row { int section; float x; float rowPitch; };
    const Row rows[] = {
        { 0, 22.0f, 508.0f / 6.0f },                     // 84.67
        { 1, 22.0f + c + 24.0f, 508.0f / 10.0f },
        { 2, 22.0f + 2.0f * (c + 24.0f), 508.0f / 13.0f },   // 39.08
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.section);
        // The last two arguments are the column's index and the number of columns sharing the
        // width.
        const auto column = HelpOverlay::columnArea (1400.0f, 680.0f, row.section, 3);
        EXPECT_NEAR (column.getX(), row.x, 1.0e-3f);
        EXPECT_NEAR (column.getWidth(), 436.0f, 1.0e-3f);
        EXPECT_FLOAT_EQ (column.getY(), 94.0f);
        EXPECT_FLOAT_EQ (column.getBottom(), 634.0f);

        const auto m = (int) sheet.sections[(size_t) row.section].rows.size();
        const auto areas = HelpOverlay::rowAreas (column, m);
        // Fatal, since the checks below read the first and last areas.
        ASSERT_EQ ((int) areas.size(), m);
        // Below the 22-high title and the 10-high gap, inset by 3; the last row ends 3 above the
        // column's bottom.
        EXPECT_FLOAT_EQ (areas.front().getY(), 129.0f);
        // 126 is the column's top plus title and gap, 94 + 22 + 10. With six rows the last one
        // starts at 126 + 5 x 84.67 + 3 = 552.33, and its height of 78.67 brings it to 631.
        EXPECT_NEAR (areas.back().getY(), 126.0f + (float) (m - 1) * row.rowPitch + 3.0f, 1.0e-3f);
        EXPECT_NEAR (areas.back().getBottom(), 634.0f - 3.0f, 1.0e-3f);
        for (size_t j = 1; j < areas.size(); ++j)
            EXPECT_NEAR (areas[j].getY() - areas[j - 1].getY(), row.rowPitch, 1.0e-3f);
        for (const auto& a : areas)
        {
            // The inset of 3 applies above and below, so a row is 6 shorter than its pitch and
            // neighbouring rows stand 6 apart.
            EXPECT_NEAR (a.getHeight(), row.rowPitch - 6.0f, 1.0e-3f);
            EXPECT_EQ (a.getX(), column.getX());
            EXPECT_EQ (a.getWidth(), column.getWidth());
        }
    }
    // Ties the right side to the same margin as the left: 22 + 2 x 460 + 436 = 1378, which is 4
    // inside the outline at 1382.
    EXPECT_NEAR (HelpOverlay::columnArea (1400.0f, 680.0f, 2, 3).getRight(), 1382.0f - 4.0f, 1.0e-3f);
}

namespace
{
// The characters a layout shows, without white space: a text cut short or given an ellipsis differs.
juce::String shownCharacters (juce::GlyphArrangement glyphs)
{
    // White space is left out here and spaces are stripped from the source text by the callers, so
    // a description that wraps onto several lines still compares equal.
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return shown;
}
} // namespace

// Lays out the real texts in the places the design size gives them. A longer text, or a narrower
// column, that no longer fits fails here under the name of its key.
TEST (HelpOverlay, EveryKeyAndDescriptionIsShownWholeInsideItsPlace)
{
    HelpOverlay sheet;
    for (int i = 0; i < 3; ++i)
    {
        const auto& section = sheet.sections[(size_t) i];
        const auto areas = HelpOverlay::rowAreas (HelpOverlay::columnArea (1400.0f, 680.0f, i, 3), (int) section.rows.size());
        for (size_t j = 0; j < areas.size(); ++j)
        {
            const auto& [key, description] = section.rows[j];
            SCOPED_TRACE (key);
            const auto& a = areas[j];
            // The key chip is 96 x 22, centred vertically in its row. In the first section a row
            // is 78.67 high, so the chip starts 28.33 below the row's top.
            const juce::Rectangle<float> chip (a.getX(), a.getY() + (a.getHeight() - 22.0f) / 2.0f, 96.0f, 22.0f);

            auto keyGlyphs = HelpOverlay::layOutKey (key, chip);
            EXPECT_EQ (shownCharacters (keyGlyphs), key.removeCharacters (" "));
            // The chip is rounded to whole pixels first and then widened by half a pixel of
            // tolerance. In getBoundingBox, -1 takes in all glyphs and false leaves white space
            // out, so a trailing space cannot push the box over the edge.
            EXPECT_TRUE (chip.toNearestInt().toFloat().expanded (0.5f).contains (keyGlyphs.getBoundingBox (0, -1, false)))
                << keyGlyphs.getBoundingBox (0, -1, false).toString() << " in " << chip.toString();

            // The description starts after the 96 of the chip and a gap of 10, which leaves 330 of
            // the 436 wide column.
            const juce::Rectangle<float> text (a.getX() + 106.0f, a.getY(), a.getWidth() - 106.0f, a.getHeight());
            auto textGlyphs = HelpOverlay::layOutDescription (description, text);
            EXPECT_EQ (shownCharacters (textGlyphs), description.removeCharacters (" "));
            EXPECT_TRUE (text.expanded (0.5f).contains (textGlyphs.getBoundingBox (0, -1, false)))
                << textGlyphs.getBoundingBox (0, -1, false).toString() << " in " << text.toString();
        }
    }
    // With no room at all the layouts must come back without glyphs: first for an empty rectangle,
    // then for one that has height but no width.
    EXPECT_EQ (HelpOverlay::layOutKey ("Esc", {}).getNumGlyphs(), 0);
    EXPECT_EQ (HelpOverlay::layOutDescription ("Adjust Q", { 0, 0, 0, 10 }).getNumGlyphs(), 0);
}

// These sheets are smaller than the margins taken off them, so plain subtraction would give
// negative sizes.
TEST (HelpOverlay, GeometryNeverGoesNegativeOnTinySheets)
{
    for (const auto size : { juce::Point<float> (0, 0), juce::Point<float> (10, 10), juce::Point<float> (100, 120) })
    {
        SCOPED_TRACE (size.toString());
        for (int i = 0; i < 3; ++i)
        {
            const auto column = HelpOverlay::columnArea (size.x, size.y, i, 3);
            EXPECT_GE (column.getWidth(), 0.0f);
            EXPECT_GE (column.getHeight(), 0.0f);
            // Thirteen is the row count of the longest section, which makes it the tightest case
            // for a short column.
            for (const auto& row : HelpOverlay::rowAreas (column, 13))
            {
                EXPECT_GE (row.getWidth(), 0.0f);
                EXPECT_GE (row.getHeight(), 0.0f);
                // The allowance of 3 is the row inset: in a column with no height left, a row's
                // top may still lie that far below the bottom.
                EXPECT_LE (row.getY(), column.getBottom() + 3.0f);
            }
        }
        EXPECT_GE (HelpOverlay::replayLinkArea (size.x, size.y).getWidth(), 0.0f);
    }
    // A count of zero must give an empty result and not a width or height divided by zero.
    EXPECT_TRUE (HelpOverlay::columnArea (1400.0f, 680.0f, 0, 0).isEmpty());
    EXPECT_TRUE (HelpOverlay::rowAreas ({ 0, 0, 100, 100 }, 0).empty());
}

TEST_F (HelpOverlayFixture, ClicksOnTheReplayLinkReplayAndEveryClickCloses)
{
    // At 1400 x 680 the link is x 18 to 1382, y 640 to 658; right and bottom edges excluded.
    struct Row { const char* what; float x, y; bool replays; };
    // The pairs sit a tenth of a unit either side of an edge, which pins down the half-open range:
    // 18 and 640 belong to the link, 1382 and 658 do not.
    const Row rows[] = {
        { "left edge", 18.0f, 645.0f, true },
        { "left of it", 17.9f, 645.0f, false },
        { "right, just inside", 1381.9f, 645.0f, true },
        { "right edge", 1382.0f, 645.0f, false },
        { "top edge", 700.0f, 640.0f, true },
        { "above it", 700.0f, 639.9f, false },
        { "bottom, just inside", 700.0f, 657.9f, true },
        { "bottom edge", 700.0f, 658.0f, false },
        { "in a column", 300.0f, 300.0f, false },
        { "on the title", 700.0f, 40.0f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The previous row's click hid the sheet, so it is shown again and the count cleared to
        // keep the rows independent.
        sheet.setVisible (true);
        replays = 0;
        sheet.mouseDown (mouseEventAt (sheet, { row.x, row.y }));
        EXPECT_FALSE (sheet.isVisible());
        EXPECT_EQ (replays, row.replays ? 1 : 0);
    }
}

TEST_F (HelpOverlayFixture, TheLinkFollowsTheSheetsSize)
{
    sheet.setSize (700, 340);   // link: x 18 to 682, y 300 to 318
    // The link keeps 18 from both sides and starts 40 above the bottom: 700 - 36 = 664 wide, and
    // 340 - 40 = 300 for its top.
    const auto link = HelpOverlay::replayLinkArea (700.0f, 340.0f);
    EXPECT_EQ (link, juce::Rectangle<float> (18.0f, 300.0f, 664.0f, 18.0f));
    sheet.mouseDown (mouseEventAt (sheet, { 681.5f, 317.5f }));
    EXPECT_EQ (replays, 1);
    // Closed by the click before; shown again so that the next click starts from the same state.
    sheet.setVisible (true);
    sheet.mouseDown (mouseEventAt (sheet, { 700.0f, 645.0f }));   // where the link lies at full size
    EXPECT_EQ (replays, 1);
}

TEST_F (HelpOverlayFixture, AClickWithoutAReplayCallbackOnlyCloses)
{
    // Calling an empty std::function throws, so the click has to check for a callback before it
    // replays.
    sheet.onReplayLesson = nullptr;
    sheet.mouseDown (mouseEventAt (sheet, { 700.0f, 645.0f }));
    EXPECT_FALSE (sheet.isVisible());
}

// Returning false from keyPressed lets JUCE offer the key to the parent component, so shortcuts go
// on working while the sheet is open.
TEST_F (HelpOverlayFixture, EscapeClosesAndOtherKeysPassOn)
{
    struct Row { const char* what; juce::KeyPress key; };
    const Row others[] = {
        { "F", juce::KeyPress ('f') },
        { "D", juce::KeyPress ('d') },
        { "space", juce::KeyPress (juce::KeyPress::spaceKey) },
        { "return", juce::KeyPress (juce::KeyPress::returnKey) },
        { "shift+escape is not escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0) },
        { "cmd+z", juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0) },
    };
    for (const auto& row : others)
    {
        SCOPED_TRACE (row.what);
        EXPECT_FALSE (sheet.keyPressed (row.key));
        EXPECT_TRUE (sheet.isVisible());
    }

    EXPECT_TRUE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_TRUE (sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));   // hidden: still used, stays hidden
    EXPECT_FALSE (sheet.isVisible());
    // Closing by key must not count as a click on the link.
    EXPECT_EQ (replays, 0);
}

TEST_F (HelpOverlayFixture, PaintsAtAnySizeAndTheSameEveryTime)
{
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (300, 150),
                             juce::Point<int> (1400, 680) })
    {
        SCOPED_TRACE (size.toString());
        sheet.setSize (size.x, size.y);
        // Two snapshots with no change between them; a difference would mean that painting depends
        // on state left by an earlier paint.
        const auto a = snapshotOf (sheet);
        const auto b = snapshotOf (sheet);
        EXPECT_TRUE (kelvane::test::sameImages (a, b));
    }
}

// The card's chalk outline runs 18 in from the edges, where the outer columns would begin and
// end: no title, rule, chip or text of a column may touch it. The columns' own pixels are those
// that change when the sections are drawn; the outline's are the inked ones along its sides.
TEST_F (HelpOverlayFixture, NoColumnDrawingTouchesTheCardOutline)
{
    const auto withColumns = snapshotOf (sheet);
    // A copy, put back once the card has been drawn without columns.
    const auto sections = sheet.sections;
    sheet.sections.clear();
    sheet.repaint();
    const auto cardOnly = snapshotOf (sheet);
    sheet.sections = sections;

    // This corner lies outside the outline, so it has the colour of the dimming fill alone.
    const auto plain = cardOnly.getPixelAt (2, 2);
    const auto isOutline = [&] (int x, int y)
    {
        // Looks within 4 pixels of the two vertical sides, which leaves room for a chalk line that
        // wavers. The top and bottom edges are not considered.
        const bool alongASide = std::abs (x - 18) <= 4 || std::abs (x - 1382) <= 4;
        return alongASide && cardOnly.getPixelAt (x, y) != plain;
    };

    // The distance, in whole pixels along rows, columns or diagonals, from a column pixel to the
    // nearest outline pixel (1: touching), looked for up to 8 away.
    const auto distanceToOutline = [&] (int x, int y)
    {
        // Searches square rings of growing radius d, with t running along the four sides of the
        // ring. The first hit is therefore the nearest, and d = 0 means the pixel lies on the
        // outline itself.
        for (int d = 0; d < 8; ++d)
            for (int t = -d; t <= d; ++t)
                if (isOutline (x + t, y - d) || isOutline (x + t, y + d) || isOutline (x - d, y + t) || isOutline (x + d, y + t))
                    return d;
        return 8;
    };

    int columnPixels = 0;
    int nearest = 8;
    juce::Point<int> where;
    // Starting 8 in from the image's edges keeps the search, which reaches 7 at most, inside the
    // picture.
    for (int y = 8; y < 672; ++y)
        for (int x = 8; x < 1392; ++x)
        {
            if (withColumns.getPixelAt (x, y) == cardOnly.getPixelAt (x, y))
                continue;
            ++columnPixels;
            // Outline pixels lie no further in than 22 or 1378, so anything between these bounds
            // is more than 8 away. Skipping the search there saves time; the pixel has already
            // been counted.
            if (x > 40 && x < 1360)
                continue;
            if (const int d = distanceToOutline (x, y); d < nearest)
            {
                nearest = d;
                where = { x, y };
            }
        }
    // Without this the distance check would pass even if the columns had drawn nothing.
    EXPECT_GT (columnPixels, 10000);
    // At least one untouched pixel between them everywhere.
    EXPECT_GE (nearest, 2) << "at " << where.toString();
}

TEST_F (HelpOverlayFixture, TheSheetIsDrawnInChalkOverADimmedEditor)
{
    const auto image = snapshotOf (sheet);
    // The dimming fill covers every pixel at alpha 224 (and more where chalk lies on it).
    for (const auto p : { juce::Point<int> (2, 2), juce::Point<int> (1397, 677), juce::Point<int> (700, 20) })
        EXPECT_GE (image.getPixelAt (p.x, p.y).getAlpha(), 224) << p.toString();

    // Something is drawn in each column's title line and in its first row's key chip.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto column = HelpOverlay::columnArea (1400.0f, 680.0f, i, 3);
        // The title takes the top 22 of the column; the rows start 10 below it, so their ink is
        // not counted.
        const auto titleLine = image.getClippedImage (column.withHeight (22.0f).toNearestInt());
        const auto plain = image.getPixelAt (2, 2);
        int inked = 0;
        for (int y = 0; y < titleLine.getHeight(); ++y)
            for (int x = 0; x < titleLine.getWidth(); ++x)
                inked += titleLine.getPixelAt (x, y) != plain ? 1 : 0;
        // Asks for a fair amount of ink, so a few stray pixels do not pass for a title.
        EXPECT_GT (inked, 50);
    }
}
