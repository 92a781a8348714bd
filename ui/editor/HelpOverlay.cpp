/*
 * Draws a cheat sheet from a fixed table of sections and closes it on a click or Escape. Static
 * geometry functions turn the overlay's size into the link strip, the columns and their rows;
 * painting and hit-testing share the link strip, so the clickable area follows the drawn one.
 * Painting goes from the dimmed card through title and columns to the link, and each column hands
 * its rows to drawRow, which lays out a key chip and its description.
 */
#include "ui/editor/HelpOverlay.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Juce7Compat.h"
#include "ui/chalk/Palette.h"

namespace kelvane::ui
{
namespace
{
    constexpr float margin = 18.0f;
    constexpr float columnGap = 24.0f;
    // The outer columns would begin and end on the card's chalk outline; this much inside it
    // their chips, titles and rules leave board showing between.
    constexpr float columnInset = 4.0f;
    constexpr float columnTop = 94.0f;

    const char* const title = "Cheat Sheet";
    const char* const closeLine = "click anywhere, or press Esc, to close";
    const char* const replayLink = "First lesson: click here to replay";

    float innerWidth (float width) noexcept { return juce::jmax (0.0f, width - 2.0f * margin); }
    float innerHeight (float height) noexcept { return juce::jmax (0.0f, height - 2.0f * margin); }

    // The order here is the order on screen: section i goes to column i and takes bandColour (i).
    // The lists hold 6, 10 and 13 rows, and since each column is split by its own count, a longer
    // list gets lower rows.
    std::vector<HelpOverlay::Section> makeSections()
    {
        return {
            { "THE BOARD",
              { { "Double-click", "Add a band" },
                { "Drag node", "Freq + gain (shift: freq only, cmd: gain only, alt: fine)" },
                { "Wheel on node", "Adjust Q" },
                { "Double-click node", "Type exact values" },
                { "Drag the slope", "Q width, straight off the curve" },
                { "Del / Backspace", "Delete selected band(s)" } } },
            { "SELECT & DRAW",
              { { "Right-click node", "Type, channel, slope, duplicate, dyn EQ, delete" },
                { "Memo", "Right-click node: write a chalk note (shows on hover)" },
                { "Right-click board", "Add band here + analyzer mode/freeze/range" },
                { "Note snap", "Right-click board: piano ruler + nearest-note drag (shift: free)" },
                { "Recipes", "Right-click board: one-tap starting bands (de-ess, air...)" },
                { "Drag empty board", "Lasso-select; group-drag moves them together" },
                { "Cmd+click node", "Add / remove that band from the selection" },
                { "Alt+hold node", "Solo-scrub: listen while sweeping freq (wheel: Q)" },
                { "DRAW", "Freehand chalk - strokes apply the instant you lift the pen" },
                { "Esc", "Cancel a drag, deselect, or close this sheet" } } },
            { "KEYS & TOP BAR",
              { { "F", "Freeze the analyzer" },
                { "D", "Delta monitor - hear only what changed" },
                { "P", "Toggle analyzer peak-hold trace" },
                { "B", "Bypass the selected band(s)" },
                { "T", "Cycle filter type (shift: reverse)" },
                { "Arrows", "Nudge freq/gain - cuts: slope (shift: fine, alt+up/down: Q)" },
                { "Shift+drag knob", "Fine adjust - inspector & output knobs move ~5x slower" },
                { "Tab", "Cycle band selection" },
                { "A / B", "Hold to audition the other slot; right-click to copy" },
                { "Long-press preset", "Open the TIMETABLE preset browser" },
                { "Undo (hold)", "Jump to any point in the history" },
                { "ALL CLEAR", "Wipe every band - one undo step" },
                { "PHASE", "Linear Phase = FIR EQ (adds latency; DYN/SAT bands stay zero-latency)" } } },
        };
    }
} // namespace

HelpOverlay::HelpOverlay()
    : sections (makeSections())
{
    setWantsKeyboardFocus (true);
    // Whatever repaints beneath (the board's analyzer, many times a second) would otherwise make
    // the whole chalk drawing run again; the sheet changes only with its size, and hiding it
    // frees the buffer.
    setBufferedToImage (true);
    setVisible (false);
}

juce::Rectangle<float> HelpOverlay::replayLinkArea (float width, float height) noexcept
{
    // At 908 by 600 this is x 18 to 890 and y 560 to 578. The strip spans the whole card, so a
    // click beside the drawn words counts as well.
    return { margin, innerHeight (height) - 4.0f, innerWidth (width), 18.0f };
}

juce::Rectangle<float> HelpOverlay::columnArea (float width, float height, int index, int count) noexcept
{
    if (count < 1)
        return {};

    const auto n = (float) count;
    // Takes the two insets and the gaps between columns off the card's width and shares out the
    // rest. At 908 wide with three columns: 872 - 8 - 48 = 816, so 272 each, starting at x 22, 318
    // and 614; the last ends at 886, 4 inside the outline at 890.
    const auto c = juce::jmax (0.0f, (innerWidth (width) - 2.0f * columnInset - (n - 1.0f) * columnGap) / n);
    // At 600 high the column is 564 - 104 = 460 tall and ends at 554, which leaves 6 before the
    // replay link at 560. A sheet under 140 high gets columns of height 0.
    return { margin + columnInset + (float) index * (c + columnGap), columnTop, c,
             juce::jmax (0.0f, innerHeight (height) - 104.0f) };
}

std::vector<juce::Rectangle<float>> HelpOverlay::rowAreas (juce::Rectangle<float> column, int rowCount)
{
    std::vector<juce::Rectangle<float>> rows;
    if (rowCount < 1)
        return rows;

    auto y = column.getY();
    auto h = juce::jmax (0.0f, column.getHeight());
    const auto w = juce::jmax (0.0f, column.getWidth());

    // Title and gap are each cut to the height still left, so h cannot go below 0 on a tiny sheet.
    // For a column 460 high with 10 rows, 428 remains after 22 and 10, giving steps of 42.8 and
    // rows 36.8 high.
    const auto titleHeight = juce::jmin (h, 22.0f);
    y += titleHeight;
    h -= titleHeight;
    const auto gap = juce::jmin (h, 10.0f);
    y += gap;
    h -= gap;

    const auto r = h / (float) rowCount;
    rows.reserve ((size_t) rowCount);
    for (int j = 0; j < rowCount; ++j)
    {
        // Capped by the remaining height so that rounding in r cannot push the last row past the
        // column's end.
        const auto step = juce::jmin (h, r);
        rows.push_back ({ column.getX(), y + 3.0f, w, juce::jmax (0.0f, step - 6.0f) });
        y += step;
        h -= step;
    }
    return rows;
}

void HelpOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Tested against the same rectangle paint uses for the link. The callback may be unset, and
    // then a click on the link just closes the sheet.
    const bool onLink = replayLinkArea ((float) getWidth(), (float) getHeight()).contains (e.position);
    setVisible (false);
    if (onLink && onReplayLesson)
        onReplayLesson();
}

bool HelpOverlay::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer other keys to the parent components. Escape is consumed even
    // if the sheet is already hidden.
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (isVisible())
        setVisible (false);
    return true;
}

void HelpOverlay::paint (juce::Graphics& g)
{
    const auto w = innerWidth ((float) getWidth());
    const auto h = innerHeight ((float) getHeight());
    const auto midX = margin + w / 2.0f;

    g.fillAll (Palette::panel.withAlpha ((juce::uint8) 224));
    drawChalkStroke (g, makeWobblyRoundedRect ({ margin, margin, w, h }, 40471u, 1.1f, 10.0f),
                     Palette::chalkWhite.withAlpha ((juce::uint8) 89), 1.4f, 40472u, true);

    const auto titleFont = handFont (30.0f);
    g.setFont (titleFont);
    g.setColour (Palette::chalkYellow);
    g.drawText (title, juce::Rectangle<float> (margin, 26.0f, w, 40.0f), juce::Justification::centred, true);
    const auto t = compat::stringWidth (titleFont, title);
    drawChalkLine (g, { midX - t / 2.0f, 62.0f }, { midX + t / 2.0f, 62.0f },
                   Palette::chalkYellow.withAlpha ((juce::uint8) 153), 1.6f, 40482u);
    drawChalkDust (g, { midX + t / 2.0f + 14.0f, 38.0f }, 10.0f, 8, Palette::chalkYellow, 40480u, 0.7f);

    g.setFont (handFont (13.0f));
    g.setColour (Palette::chalkDim);
    g.drawText (closeLine, juce::Rectangle<float> (margin, 68.0f, w, 18.0f), juce::Justification::centred, true);

    const auto n = (int) sections.size();
    for (int i = 0; i < n; ++i)
        drawSection (g, columnArea ((float) getWidth(), (float) getHeight(), i, n), i);

    const auto linkFont = handFont (11.5f);
    const auto link = replayLinkArea ((float) getWidth(), (float) getHeight());
    g.setFont (linkFont);
    g.setColour (Palette::chalkYellow.withAlpha ((juce::uint8) 204));
    g.drawText (replayLink, link, juce::Justification::centred, true);
    const auto l = compat::stringWidth (linkFont, replayLink);
    drawChalkLine (g, { midX - l / 2.0f, link.getY() + 16.0f }, { midX + l / 2.0f, link.getY() + 16.0f },
                   Palette::chalkYellow.withAlpha ((juce::uint8) 128), 1.0f, 40592u);
}

void HelpOverlay::drawSection (juce::Graphics& g, juce::Rectangle<float> area, int index) const
{
    const auto& section = sections[(size_t) index];
    const auto colour = bandColour (index);
    const auto x = area.getX();
    const auto w = area.getWidth();
    auto y = area.getY();
    auto h = area.getHeight();

    g.setFont (handFont (15.0f));
    g.setColour (colour);
    // These 22 units must match the title height in rowAreas, which is given the whole area and
    // takes off title and gap itself. The rule one unit under the title thus lies inside that
    // 10-unit gap.
    const auto titleHeight = juce::jmin (h, 22.0f);
    g.drawText (section.title, juce::Rectangle<float> (x, y, w, titleHeight), juce::Justification::centredLeft, true);
    y += titleHeight;
    h -= titleHeight;

    const auto i = (juce::uint32) index;
    drawChalkLine (g, { x, y + 1.0f }, { x + w, y + 1.0f }, colour.withAlpha ((juce::uint8) 115), 1.2f, 97u * i + 41216u);

    const auto rows = rowAreas (area, (int) section.rows.size());
    // Column and row both enter the seed, so no two chips of the sheet share one, while a chip
    // keeps its own between paints: column 1, row 2 gets 142 + 45568 + 401 = 46111.
    for (size_t j = 0; j < rows.size(); ++j)
        drawRow (g, rows[j], section.rows[j], 71u * (juce::uint32) j + 45568u + 401u * i);
}

void HelpOverlay::drawRow (juce::Graphics& g, juce::Rectangle<float> area,
                           const std::pair<juce::String, juce::String>& row, juce::uint32 seed)
{
    // The chip takes up to 96 by 22, centred in the row's height, and leaves the rest to the gap
    // and the description. A row 272 wide splits into 96 + 10 + 166; one of 90 splits into 90 + 0
    // + 0, and its empty description draws nothing.
    const auto kw = juce::jmin (area.getWidth(), 96.0f);
    const auto kh = juce::jmin (area.getHeight(), 22.0f);
    const juce::Rectangle<float> chip (area.getX(), area.getY() + (area.getHeight() - kh) / 2.0f, kw, kh);

    drawChalkStroke (g, makeWobblyRoundedRect (chip, seed, 0.7f, 5.0f), Palette::dim, 1.0f, seed + 3u, true);

    g.setColour (Palette::chalkYellow.withAlpha ((juce::uint8) 230));
    layOutKey (row.first, chip).draw (g);

    const auto gap = juce::jmin (area.getWidth() - kw, 10.0f);
    const juce::Rectangle<float> description (area.getX() + kw + gap, area.getY(), area.getWidth() - kw - gap, area.getHeight());
    g.setColour (Palette::chalkDim);
    layOutDescription (row.second, description).draw (g);
}

juce::GlyphArrangement HelpOverlay::layOutKey (const juce::String& key, juce::Rectangle<float> chip)
{
    const auto area = chip.toNearestInt();

    juce::GlyphArrangement glyphs;
    // An empty arrangement draws nothing, so drawRow needs no check of its own. The glyphs carry
    // no colour; they take the one set before draw.
    if (key.isEmpty() || area.isEmpty())
        return glyphs;
    glyphs.addFittedText (monoFont (11.5f), key, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), juce::Justification::centred, 1, 0.7f);
    return glyphs;
}

juce::GlyphArrangement HelpOverlay::layOutDescription (const juce::String& description, juce::Rectangle<float> area)
{
    const auto r = area.toNearestInt();
    juce::GlyphArrangement glyphs;
    if (description.isEmpty() || r.isEmpty())
        return glyphs;
    glyphs.addFittedText (handFont (13.0f), description, (float) r.getX(), (float) r.getY(), (float) r.getWidth(),
                          (float) r.getHeight(), juce::Justification::centredLeft, 2, 0.85f);
    return glyphs;
}
} // namespace kelvane::ui
