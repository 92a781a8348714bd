/*
 * Lays the factory and user presets out as clickable cells and turns a click into a preset load.
 * layoutCells() builds the cells from the component's size and the two preset lists; hit testing,
 * hovering and painting then share that vector by index, so it has to run again after
 * userPresetNames changes. mouseDown() finds the cell, calls onBeforeLoad, loads through the
 * processor, calls onLoaded and repaints. Painting leaves out whatever the clip does not touch,
 * which keeps the repaint for a moving hover small.
 */
#include "ui/editor/TimetableBrowser.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Juce7Compat.h"
#include "ui/chalk/Palette.h"

namespace kelvane::ui
{
namespace
{
constexpr float sheetInset = 18.0f;
constexpr float gridTop = 94.0f;
constexpr float gridBottomGap = 8.0f;
constexpr float afterSchoolWidth = 190.0f;
constexpr float afterSchoolGap = 16.0f;
constexpr float dayGap = 10.0f;
constexpr float periodGap = 8.0f;
constexpr float columnHeaderHeight = 30.0f;
constexpr float userSlotGap = 4.0f;
constexpr int numDays = 5;
const char* const dayNames[numDays] = { "MON", "TUE", "WED", "THU", "FRI" };

// Chalk reaches a little beyond the outline it follows (jitter and piece width).
constexpr float chalkOverhang = 6.0f;

float dayColumnWidth (juce::Rectangle<float> grid)
{
    // Five columns have four gaps between them: a grid 540 wide gives (540 - 40) / 5 = 100 per
    // column, and day 2 then starts 220 to the right of the grid's left edge.
    return juce::jmax (0.0f, (grid.getWidth() - 4.0f * dayGap) / (float) numDays);
}

float dayColumnX (juce::Rectangle<float> grid, int day)
{
    return grid.getX() + (float) day * (dayColumnWidth (grid) + dayGap);
}

juce::Rectangle<float> sheetArea (float width, float height)
{
    // A component narrower or lower than 36 pixels gets a sheet of size zero instead of a negative
    // one.
    return { sheetInset, sheetInset, juce::jmax (0.0f, width - 2.0f * sheetInset), juce::jmax (0.0f, height - 2.0f * sheetInset) };
}
} // namespace

TimetableBrowser::TimetableBrowser (QuorvinaQAudioProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

void TimetableBrowser::resized()
{
    layoutCells();
}

void TimetableBrowser::layoutCells()
{
    // Cleared before the size test, so a component without area has no cell left that could be hit
    // or drawn.
    cells.clear();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    if (width <= 0.0f || height <= 0.0f)
    {
        hoveredCell = -1;
        return;
    }

    const int numFactory = (int) processor.factoryPresets.size();
    const auto sheet = sheetArea (width, height);

    // The grid runs from below the title to just above the sheet's bottom edge, leaving room on
    // the right for the after-school column.
    gridArea = { sheetInset, gridTop,
                 juce::jmax (0.0f, sheet.getWidth() - afterSchoolGap - afterSchoolWidth),
                 juce::jmax (0.0f, sheet.getBottom() - gridBottomGap - gridTop) };
    // Ends flush with the sheet's right edge. For a width of 1000 the sheet is 964 wide, the grid
    // 758, so the grid ends at 776 and this column runs from 792 to 982.
    afterSchoolArea = { gridArea.getRight() + afterSchoolGap, gridTop, afterSchoolWidth, gridArea.getHeight() };

    // Adding 4 before the integer division rounds up to whole weeks: 20 presets give 24 / 5 = 4
    // rows, 21 give 25 / 5 = 5. Fewer presets still get four rows, padded with empty periods.
    rows = juce::jmax (4, (numFactory + 4) / numDays);

    const float columnWidth = dayColumnWidth (gridArea);
    // The rows share what the header and the gaps leave over: a grid 424 high with 4 rows gives
    // (424 - 30 - 24) / 4 = 92.5. When nothing is left the height is zero, and cellAt() cannot hit
    // such a cell.
    const float periodHeight = juce::jmax (0.0f, (gridArea.getHeight() - columnHeaderHeight - periodGap * (float) (rows - 1)) / (float) rows);

    const int numNames = userPresetNames.size();
    const int shown = juce::jmin (numNames, maxListedUserPresets);
    // Room for the periods, the listed user presets and the possible overflow cell, so the vector
    // does not grow while being filled.
    cells.reserve ((size_t) (rows * numDays + shown + 1));

    for (int r = 0; r < rows; ++r)
    {
        const float y = gridArea.getY() + columnHeaderHeight + (float) r * (periodHeight + periodGap);
        for (int d = 0; d < numDays; ++d)
        {
            // Presets run across the week before moving down: index 7 is row 1, day 2, which is
            // the second period on WED. Positions past the last factory preset become empty
            // periods.
            const int k = numDays * r + d;
            cells.push_back ({ { dayColumnX (gridArea, d), y, columnWidth, periodHeight },
                               false, k < numFactory ? k : emptyPeriodIndex, r + 1 });
        }
    }

    // The overflow cell needs a slot of its own: 3 names give 3 slots, 12 names give 11. With no
    // names one slot is assumed so the division below has a divisor, but no cell is added for it.
    const int slots = numNames > maxListedUserPresets ? maxListedUserPresets + 1 : juce::jmax (1, shown);
    const float slotHeight = juce::jmax (0.0f, (afterSchoolArea.getHeight() - columnHeaderHeight - userSlotGap * (float) (slots - 1)) / (float) slots);
    const auto slotArea = [&] (int j)
    {
        return juce::Rectangle<float> (afterSchoolArea.getX(),
                                       afterSchoolArea.getY() + columnHeaderHeight + (float) j * (slotHeight + userSlotGap),
                                       afterSchoolWidth, slotHeight);
    };
    for (int j = 0; j < shown; ++j)
        cells.push_back ({ slotArea (j), true, j, 0 });
    // Takes the slot after the ten named ones, so it stands at the bottom of the column.
    if (numNames > maxListedUserPresets)
        cells.push_back ({ slotArea (maxListedUserPresets), true, overflowIndex, 0 });

    // An index still in range is kept, although the cell behind it may now be a different one
    // until the mouse moves again.
    if (hoveredCell >= (int) cells.size())
        hoveredCell = -1;
}

int TimetableBrowser::cellAt (juce::Point<float> position) const
{
    // Gaps between cells belong to no cell, so a click in one yields -1 and mouseDown() closes the
    // timetable.
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto& a = cells[i].area;
        if (position.x >= a.getX() && position.y >= a.getY() && position.x < a.getRight() && position.y < a.getBottom())
            return (int) i;
    }
    return -1;
}

void TimetableBrowser::setHoveredCell (int index)
{
    if (index == hoveredCell)
        return;

    // The new index is stored before the repaints are requested, so the old cell is drawn without
    // its glow and the new one with it. The range test covers -1 and an old index that a new
    // layout has left behind. Rounding outwards keeps fractional cell edges inside the repainted
    // area.
    const int previous = hoveredCell;
    hoveredCell = index;
    for (int i : { previous, index })
        if (i >= 0 && i < (int) cells.size())
            repaint (cells[(size_t) i].area.getSmallestIntegerContainer());
}

juce::String TimetableBrowser::overflowText() const
{
    // Meaningful when more than ten names exist: 13 names read "+3 more...".
    return "+" + juce::String (userPresetNames.size() - maxListedUserPresets) + " more...";
}

juce::String TimetableBrowser::presetNameOf (const Cell& cell) const
{
    // Covers empty periods and the overflow cell at once, as both carry negative indices.
    if (cell.index < 0)
        return {};
    // The list is public and can shrink between layouts, so an index taken from an older layout is
    // checked before use.
    if (cell.isUser)
        return cell.index < userPresetNames.size() ? userPresetNames[cell.index] : juce::String();
    return cell.index < (int) processor.factoryPresets.size() ? processor.factoryPresets[(size_t) cell.index].name
                                                              : juce::String();
}

bool TimetableBrowser::isCurrentPreset (const Cell& cell) const
{
    if (cell.index < 0)
        return false;
    // User presets are matched by name, factory presets by position in the list.
    return cell.isUser ? processor.isCurrentUserPreset (presetNameOf (cell)) : processor.isCurrentFactoryPreset (cell.index);
}

//==============================================================================
void TimetableBrowser::mouseMove (const juce::MouseEvent& e)
{
    setHoveredCell (cellAt (e.position));
}

void TimetableBrowser::mouseExit (const juce::MouseEvent&)
{
    if (hoveredCell != -1)
        setHoveredCell (-1);
}

void TimetableBrowser::mouseDown (const juce::MouseEvent& e)
{
    const int i = cellAt (e.position);
    if (i < 0)
    {
        if (isVisible())
            setVisible (false);
        return;
    }

    // A copy: the callbacks may lay the cells out anew.
    const auto cell = cells[(size_t) i];
    // A click on an empty period or the overflow cell is swallowed: nothing loads and the
    // timetable stays open, unlike a click beside the cells.
    if (cell.index < 0)
        return;

    if (cell.isUser)
    {
        if (cell.index >= userPresetNames.size())
            return;
        // The name exactly as listed: it is the file's own name, so it always leads back to it.
        const auto name = userPresetNames[cell.index];
        // Runs ahead of the load so its receiver still finds the previous settings. The name was
        // copied first because this callback may refill userPresetNames.
        if (onBeforeLoad)
            onBeforeLoad();
        processor.loadUserPreset (name);
    }
    else
    {
        if (cell.index >= (int) processor.factoryPresets.size())
            return;
        // Comes after the range test, so a click that loads nothing does not announce a load.
        if (onBeforeLoad)
            onBeforeLoad();
        processor.loadFactoryPreset (cell.index);
    }

    if (onLoaded)
        onLoaded();
    // The mark for the current preset can move between any two cells, so repainting the clicked
    // one would not be enough.
    repaint();
}

bool TimetableBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    setVisible (false);
    return true;
}

//==============================================================================
void TimetableBrowser::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel.withAlpha ((juce::uint8) 230));

    // A hover repaint covers one cell: what lies wholly outside the clip is not drawn at all.
    const auto clip = g.getClipBounds().toFloat();
    const auto sheet = sheetArea ((float) getWidth(), (float) getHeight());
    // The outline stays within the overhang of the sheet's edge. A clip lying wholly inside the
    // sheet shrunk by that amount cannot touch it, so hovering an inner cell skips the stroke.
    if (! sheet.reduced (chalkOverhang).contains (clip))
        drawChalkStroke (g, makeWobblyRoundedRect (sheet, 62640u, 1.1f, 10.0f),
                         Palette::chalkWhite.withAlpha ((juce::uint8) 89), 1.4f, 62641u, true);

    // The strip runs from y 18 to 18 + 76 + 30 = 124, exactly where the first row of cells begins.
    if (clip.intersects (sheet.withHeight (gridTop - sheetInset + columnHeaderHeight)))
        drawHeaders (g);

    // Cells are tested with their overhang, or a neighbour's chalk would be cut off at the clip.
    // Periods stand at least 8 apart, so a clip of one period draws just that one; user cells
    // stand 4 apart, so the ones above and below are drawn along.
    for (size_t i = 0; i < cells.size(); ++i)
        if (clip.intersects (cells[i].area.expanded (chalkOverhang)))
            drawCell (g, (int) i);
}

void TimetableBrowser::drawHeaders (juce::Graphics& g) const
{
    const auto sheet = sheetArea ((float) getWidth(), (float) getHeight());

    const auto titleFont = handFont (30.0f);
    const juce::String title ("TIMETABLE");
    g.setFont (titleFont);
    g.setColour (Palette::chalkYellow);
    g.drawText (title, juce::Rectangle<float> (sheet.getX(), 26.0f, sheet.getWidth(), 40.0f), juce::Justification::centred, false);
    const float titleWidth = compat::stringWidth (titleFont, title);
    // The sheet's centre in component coordinates: for a width of 1000 it is 964 / 2 + 18 = 500.
    // The underline reaches half the measured title width to either side.
    const float cx = sheet.getWidth() / 2.0f + sheetInset;
    drawChalkLine (g, { cx - titleWidth / 2.0f, 62.0f }, { cx + titleWidth / 2.0f, 62.0f },
                   Palette::chalkYellow.withAlpha ((juce::uint8) 153), 1.6f, 62642u);
    drawChalkDust (g, { cx + titleWidth / 2.0f + 14.0f, 38.0f }, 10.0f, 8, Palette::chalkYellow, 62643u, 0.7f);

    g.setFont (handFont (13.0f));
    g.setColour (Palette::chalkDim);
    g.drawText ("click a cell to load it - Esc or click outside to close",
                juce::Rectangle<float> (sheet.getX(), 68.0f, sheet.getWidth(), 18.0f), juce::Justification::centred, false);

    const float columnWidth = dayColumnWidth (gridArea);
    g.setFont (handFont (15.0f));
    for (int d = 0; d < numDays; ++d)
    {
        // Uses the same helpers and gridArea as layoutCells(), which keeps the day names above
        // their columns.
        const float x = dayColumnX (gridArea, d);
        const auto colour = bandColour (d);
        g.setColour (colour);
        g.drawText (dayNames[d], juce::Rectangle<float> (x, gridArea.getY(), columnWidth, 24.0f).toNearestInt(),
                    juce::Justification::centred, false);
        drawChalkLine (g, { x + 4.0f, gridArea.getY() + 22.0f }, { x + columnWidth - 4.0f, gridArea.getY() + 22.0f },
                       colour.withAlpha ((juce::uint8) 102), 1.0f, 62720u + 97u * (juce::uint32) d);
    }

    const auto column = afterSchoolArea;
    g.setFont (handFont (13.0f));
    g.setColour (Palette::chalkBlue);
    // May break into two lines and squeeze to 80 % of its width before it is shortened.
    g.drawFittedText ("AFTER SCHOOL", juce::Rectangle<float> (column.getX(), column.getY(), afterSchoolWidth, 24.0f).toNearestInt(),
                      juce::Justification::centred, 2, 0.8f);
    drawChalkLine (g, { column.getX() + 4.0f, column.getY() + 22.0f }, { column.getX() + afterSchoolWidth - 4.0f, column.getY() + 22.0f },
                   Palette::chalkBlue.withAlpha ((juce::uint8) 102), 1.0f, 62736u);
}

void TimetableBrowser::drawCell (juce::Graphics& g, int cellIndex) const
{
    const auto& cell = cells[(size_t) cellIndex];
    const auto area = cell.area;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Depends on the cell's index alone, so a partial repaint passes the same values to the chalk
    // functions as a full one. The small offsets added below give each stroke of a cell its own
    // value.
    const juce::uint32 s = 62976u + (juce::uint32) cellIndex * chalkSeedStep;

    if (cellIndex == hoveredCell)
    {
        // Both ends are transparent at the same height, so the glow runs sideways and peaks in the
        // middle of the cell.
        juce::ColourGradient glow (Palette::chalkYellow.withAlpha ((juce::uint8) 0), x, y,
                                   Palette::chalkYellow.withAlpha ((juce::uint8) 0), x + w, y, false);
        glow.addColour (0.5, Palette::chalkYellow.withAlpha ((juce::uint8) 36));
        g.setGradientFill (glow);
        g.fillRoundedRectangle (area, 4.0f);
    }

    drawChalkStroke (g, makeWobblyRoundedRect (area, s, 0.7f, 5.0f), Palette::dim.withAlpha ((juce::uint8) 128), 1.0f, s + 3u, true);

    // Has to come before the name test: presetNameOf() returns nothing for this cell, which would
    // get it crossed out like an empty period.
    if (cell.isUser && cell.index == overflowIndex)
    {
        g.setFont (handFont (11.0f));
        g.setColour (Palette::dim.withAlpha ((juce::uint8) 204));
        g.drawFittedText (overflowText(), area.toNearestInt(), juce::Justification::centred, 1, 0.8f);
        return;
    }

    const auto name = presetNameOf (cell);
    // Also catches indices beyond the lists, which are drawn as empty instead of read.
    if (name.isEmpty())
    {
        const auto cross = Palette::dim.withAlpha ((juce::uint8) 64);
        drawChalkLine (g, { x + 0.32f * w, y + 0.28f * h }, { x + 0.68f * w, y + 0.72f * h }, cross, 1.2f, s + 7u);
        drawChalkLine (g, { x + 0.68f * w, y + 0.28f * h }, { x + 0.32f * w, y + 0.72f * h }, cross, 1.2f, s + 11u);
        return;
    }

    const bool current = isCurrentPreset (cell);
    auto textArea = juce::Rectangle<float> (x + 4.0f, y + 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f));
    if (! cell.isUser)
    {
        g.setFont (monoFont (9.5f));
        g.setColour (Palette::dim.withAlpha ((juce::uint8) 217));
        g.drawText (juce::String (cell.period), juce::Rectangle<float> (x + 3.0f, y + 2.0f, 18.0f, 12.0f),
                    juce::Justification::centredLeft, true);
        // Moves the name below the period number: 14 pixels are kept free above and 4 below, hence
        // the 18 taken from the height.
        textArea = { x + 4.0f, y + 14.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 18.0f) };
    }

    g.setFont (handFont (cell.isUser ? 12.0f : 13.0f));
    g.setColour (current ? Palette::chalkYellow : Palette::text);
    g.drawFittedText (name, textArea.toNearestInt(), juce::Justification::centred, 2, 0.85f);

    // The size follows the shorter side so the circle fits the cell: 100 by 60 gives 60 * 0.46 =
    // 27.6.
    if (current)
        drawChalkCircle (g, area.getCentre(), juce::jmin (w, h) * 0.46f, Palette::chalkYellow, 1.8f, s + 17u, 1.8f, false);
}
} // namespace kelvane::ui
