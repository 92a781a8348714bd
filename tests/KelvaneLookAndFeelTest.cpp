/*
 * Googletest cases for a JUCE look-and-feel: its colours, fonts, menu item sizes, tooltip
 * placement and the way it paints menus, buttons, combo boxes and rotary knobs. The painting tests
 * mostly hand a draw call to recordFills and check the kind, colour, alpha and bounds of the fills
 * it returns, in drawing order, so a change in paint order can fail a test as surely as a wrong
 * colour. Where the shape of the ink matters, as with the arrows, the tests render an image and
 * look at its pixels. Alphas are compared as 0 to 255 values, so a factor such as 0.85 shows up as
 * 217.
 */
#include "ChalkTestSupport.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/chalk/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace
{
using namespace kelvane::ui;
using kelvane::test::RecordedFill;
using kelvane::test::recordFills;

// Googletest builds a new fixture for each TEST_F, so the tests share no look-and-feel state and
// can run in any order.
class KelvaneLookAndFeelTest : public ::testing::Test
{
protected:
    KelvaneLookAndFeel lf;
};

// The predicates are mostly generic lambdas taking auto&; through this signature auto becomes
// const RecordedFill, so a predicate cannot alter the list. The size_t result is why callers
// compare with unsigned literals such as 0u.
size_t countIf (const std::vector<RecordedFill>& fills, std::function<bool (const RecordedFill&)> pred)
{
    return (size_t) std::count_if (fills.begin(), fills.end(), pred);
}

//==============================================================================
TEST_F (KelvaneLookAndFeelTest, ColourIdsAreTheChalkTheme)
{
    // Values are 0xAARRGGBB, so the translucent rows pin the alpha as well: 0x2e is 46 of 255
    // (0.18), 0x33 is 51 (0.2) and 0x99 is 153 (0.6). The hex is written out instead of using
    // Palette, so an edit to the palette that reaches these ids fails here.
    const struct { const char* name; int id; juce::uint32 argb; } table[] = {
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff3a2614 },
        { "menu background", juce::PopupMenu::backgroundColourId, 0xff16211b },
        { "menu text", juce::PopupMenu::textColourId, 0xfff0ede0 },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0x2ee8d888 },
        { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffe8d888 },
        { "combo background", juce::ComboBox::backgroundColourId, 0xff16211b },
        { "combo text", juce::ComboBox::textColourId, 0xfff0ede0 },
        { "combo outline", juce::ComboBox::outlineColourId, 0xff44584a },
        { "combo arrow", juce::ComboBox::arrowColourId, 0xffb9c2b4 },
        { "slider text box text", juce::Slider::textBoxTextColourId, 0xfff0ede0 },
        { "slider text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "label text", juce::Label::textColourId, 0xffb9c2b4 },
        { "button", juce::TextButton::buttonColourId, 0xff16211b },
        { "button on", juce::TextButton::buttonOnColourId, 0x33e8d888 },
        { "button text on", juce::TextButton::textColourOnId, 0xffe8d888 },
        { "button text off", juce::TextButton::textColourOffId, 0xffb9c2b4 },
        { "text field focus ring", juce::TextEditor::focusedOutlineColourId, 0x99e8d888 },
    };

    for (const auto& row : table)
        EXPECT_EQ (lf.findColour (row.id).getARGB(), row.argb) << row.name;

    // Everything else keeps the V4 dark scheme.
    juce::LookAndFeel_V4 v4;
    // The ids come from different unnamed enums, and the braced list needs one element type, hence
    // the casts to int. Comparing with a plain LookAndFeel_V4 avoids copying that scheme's values
    // into the test.
    for (auto id : { (int) juce::Slider::thumbColourId, (int) juce::TextEditor::backgroundColourId,
                     (int) juce::ScrollBar::thumbColourId, (int) juce::PopupMenu::headerTextColourId })
        EXPECT_EQ (lf.findColour (id), v4.findColour (id)) << "colour id " << id;
}

TEST_F (KelvaneLookAndFeelTest, WidgetFonts)
{
    juce::TextButton button ("b");
    juce::ComboBox combo;
    juce::Label label;
    label.setFont (juce::Font (30.0f)); // the label's own font is not used
    juce::Slider slider;

    // The face column points at the shared typeface variables, which are read in the loop, after
    // the font getters in the rows have run. The two button rows ask for heights 12 and 60 and
    // expect 16.5 both times: the font does not follow the button's height.
    const struct { const char* name; juce::Font font; float height; juce::Typeface::Ptr* face; } table[] = {
        { "popup menu", lf.getPopupMenuFont(), 17.0f, &sharedHandTypeface },
        { "combo box", lf.getComboBoxFont (combo), 17.0f, &sharedHandTypeface },
        { "text button (short)", lf.getTextButtonFont (button, 12), 16.5f, &sharedHandTypeface },
        { "text button (tall)", lf.getTextButtonFont (button, 60), 16.5f, &sharedHandTypeface },
        { "label", lf.getLabelFont (label), 13.8f, &sharedMonoTypeface },
        { "slider popup", lf.getSliderPopupFont (slider), 14.95f, &sharedMonoTypeface },
    };

    for (const auto& row : table)
    {
        EXPECT_FLOAT_EQ (row.font.getHeight(), row.height) << row.name;
        // Compares typeface pointers, so a second typeface object loaded from the same font data
        // would fail.
        EXPECT_EQ (row.font.getTypefacePtr(), *row.face) << row.name;
    }
}

TEST_F (KelvaneLookAndFeelTest, IdealPopupMenuItemSizes)
{
    const juce::PopupMenu::Options options;
    const auto textWidth = (int) std::ceil (handFont (15.0f).getStringWidthFloat ("Reset band"));

    // Height is the standard height but at least 24, or 1.5 x 17 = 25.5, taken as 26, when the
    // standard height is 0. Width is the text width plus twice the resulting height, hence + 52, +
    // 48 and + 60 for heights 26, 24 and 30. A separator is 40 x 9 whatever its text or standard
    // height.
    const struct { const char* name; bool separator; int standardHeight; int width, height; } table[] = {
        { "separator", true, 0, 40, 9 },
        { "separator, standard height", true, 30, 40, 9 },
        { "no standard height: 1.5 x font height 17", false, 0, textWidth + 52, 26 },
        { "standard height below 24", false, 20, textWidth + 48, 24 },
        { "standard height above 24", false, 30, textWidth + 60, 30 },
    };

    for (const auto& row : table)
    {
        // Start from -1, a size no row expects, so an output the call leaves unset is noticed.
        int w = -1, h = -1;
        lf.getIdealPopupMenuItemSizeWithOptions ("Reset band", row.separator, row.standardHeight, w, h, options);
        EXPECT_EQ (w, row.width) << row.name;
        EXPECT_EQ (h, row.height) << row.name;
    }
}

TEST_F (KelvaneLookAndFeelTest, PopupMenuBackgroundSpeckCount)
{
    // The speck count depends on the area, but within limits: 100 x 100 and 0 x 0 both expect 18,
    // and 600 x 400, with four times the area of 300 x 200, expects only four more specks (70
    // against 66).
    const struct { int w, h; size_t specks; } table[] = {
        { 300, 200, 66 }, { 100, 100, 18 }, { 600, 400, 70 }, { 0, 0, 18 },
    };

    for (const auto& row : table)
    {
        // The recording surface is kept at least 1 x 1, while the draw call still receives the
        // row's real size, so the 0 x 0 row tests the empty menu itself.
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            lf.drawPopupMenuBackgroundWithOptions (g, row.w, row.h, juce::PopupMenu::Options());
        }, juce::jmax (1, row.w), juce::jmax (1, row.h));

        ASSERT_FALSE (fills.empty());
        // The panel fill has to come first, or it would cover the specks and the border. The
        // all_of check below starts at the second fill because of this.
        EXPECT_EQ (fills.front().colour(), Palette::panel);
        EXPECT_EQ (countIf (fills, [] (auto& f) { return f.hasRgbOf (Palette::text); }), row.specks)
            << row.w << " x " << row.h;
        // The border is yellow chalk at half alpha (times each piece's 0.72 to 1).
        EXPECT_TRUE (std::all_of (fills.begin() + 1, fills.end(), [] (auto& f) {
            return f.hasRgbOf (Palette::text) || (f.hasRgbOf (Palette::chalkYellow) && f.colour().getAlpha() <= 128);
        }));
    }
}

TEST_F (KelvaneLookAndFeelTest, SeparatorItemDrawsOnlyItsChalkLine)
{
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;

    const auto fills = recordFills ([&] (juce::Graphics& g) {
        // Passes highlighted as true on purpose: a separator must ignore it, and a highlight glow
        // or underline would fail the colour check below. The area starts at y 20 so that a line
        // placed without regard to the area's offset is caught too.
        lf.drawPopupMenuItemWithOptions (g, { 0, 20, 200, 9 }, true, separator, juce::PopupMenu::Options());
    });

    ASSERT_FALSE (fills.empty());
    for (const auto& f : fills)
    {
        EXPECT_EQ (f.kind, RecordedFill::Kind::path);
        EXPECT_TRUE (f.hasRgbOf (Palette::dim));
        EXPECT_LE (f.colour().getAlpha(), 140);
        // The area spans y 20 to 29, so its middle is 20 + 4.5 = 24.5. The x limits are the width
        // of 200 less 10 at each end, with a small allowance for float rounding.
        EXPECT_NEAR (f.bounds.getCentreY(), 24.5f, 0.01f);
        EXPECT_GE (f.bounds.getX(), 10.0f - 1.0e-3f);
        EXPECT_LE (f.bounds.getRight(), 190.0f + 1.0e-3f);
    }
}

TEST_F (KelvaneLookAndFeelTest, MenuItemTextColours)
{
    // Collects the distinct glyph colours of one drawn item. Comparing the result with a
    // one-element set proves two things at once: some text was drawn, and no glyph had another
    // colour.
    auto glyphColours = [&] (const juce::PopupMenu::Item& item, bool highlighted)
    {
        std::set<juce::uint32> colours;
        for (auto& f : recordFills ([&] (juce::Graphics& g) {
                 lf.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 26 }, highlighted, item, juce::PopupMenu::Options());
             }))
            if (f.kind == RecordedFill::Kind::glyph)
                colours.insert (f.colour().getARGB());
        return colours;
    };

    juce::PopupMenu::Item plain ("Bell");
    juce::PopupMenu::Item disabled ("Bell");
    disabled.isEnabled = false;
    juce::PopupMenu::Item coloured ("Bell");
    coloured.colour = Palette::chalkRed;

    // The rows fix the order of precedence: disabled beats highlighted (dim, not yellow),
    // highlighted beats the item's own colour (yellow, not red), and the own colour beats the
    // default text colour. The item column holds references, so the items above must outlive the
    // table.
    const struct { const char* name; const juce::PopupMenu::Item& item; bool highlighted; juce::Colour expected; } table[] = {
        { "enabled", plain, false, Palette::text },
        { "disabled", disabled, false, Palette::dim },
        { "disabled, highlighted", disabled, true, Palette::dim },
        { "own colour", coloured, false, Palette::chalkRed },
        { "highlighted", plain, true, Palette::chalkYellow },
        { "own colour, highlighted", coloured, true, Palette::chalkYellow },
    };

    for (const auto& row : table)
        EXPECT_EQ (glyphColours (row.item, row.highlighted), std::set<juce::uint32> { row.expected.getARGB() }) << row.name;
}

TEST_F (KelvaneLookAndFeelTest, HighlightedItemGetsAGlowAndAnUnderline)
{
    juce::PopupMenu::Item item ("Bell");
    const auto lit = recordFills ([&] (juce::Graphics& g) {
        lf.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 26 }, true, item, juce::PopupMenu::Options());
    });
    const auto unlit = recordFills ([&] (juce::Graphics& g) {
        lf.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 26 }, false, item, juce::PopupMenu::Options());
    });

    ASSERT_FALSE (lit.empty());
    // The glow has to be the first fill so that it lies behind the text. The assertion also guards
    // the next line, which dereferences the gradient pointer.
    ASSERT_TRUE (lit.front().fill.isGradient());
    const auto& glow = *lit.front().fill.gradient;
    EXPECT_EQ (glow.getColourAtPosition (0.0).getAlpha(), 0);
    // The glow fades out at both ends and peaks in the middle at 41, which is 0.16 of 255 rounded.
    EXPECT_EQ (glow.getColourAtPosition (0.5).getAlpha(), 41);
    EXPECT_EQ (glow.getColourAtPosition (1.0).getAlpha(), 0);

    // An item that is not highlighted must consist of glyphs alone, so the extra fills in the lit
    // recording belong to the highlight.
    EXPECT_EQ (countIf (unlit, [] (auto& f) { return f.kind != RecordedFill::Kind::glyph; }), 0u);
    // Only pieces centred in the lowest 4 units of the 26-unit row count as underline. The chalk
    // line is made of many short paths, so the check is for a good number of them and not for one
    // shape.
    EXPECT_GT (countIf (lit, [] (auto& f) { return f.kind == RecordedFill::Kind::path && f.hasRgbOf (Palette::chalkYellow)
                                                   && f.bounds.getCentreY() > 22.0f; }), 40u); // underline pieces
}

TEST_F (KelvaneLookAndFeelTest, TicksSubMenuArrowsAndShortcutsAreDrawnInTheTextColour)
{
    juce::PopupMenu sub;
    sub.addItem (1, "x");

    juce::PopupMenu::Item plain ("Bell");
    juce::PopupMenu::Item ticked ("Bell");
    ticked.isTicked = true;
    juce::PopupMenu::Item withSubMenu ("Bell");
    withSubMenu.subMenu = std::make_unique<juce::PopupMenu> (sub);
    juce::PopupMenu::Item withShortcut ("Bell");
    withShortcut.shortcutKeyDescription = "Ctrl+B";

    // Counts path fills in the text colour. The plain item must give 0, which shows that the paths
    // counted for the other items come from the tick or the arrow and not from the label.
    auto marks = [&] (const juce::PopupMenu::Item& item) {
        return countIf (recordFills ([&] (juce::Graphics& g) {
            lf.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 26 }, false, item, juce::PopupMenu::Options());
        }), [] (auto& f) { return f.kind == RecordedFill::Kind::path && f.hasRgbOf (Palette::text); });
    };
    // Tells shortcut glyphs from label glyphs by alpha alone: 0.85 x 255 = 216.75, rounded to 217.
    // "Ctrl+B" has six characters, so six glyphs, and the plain item's zero shows that its label
    // is drawn at another alpha.
    auto glyphs = [&] (const juce::PopupMenu::Item& item, juce::uint8 alpha) {
        return countIf (recordFills ([&] (juce::Graphics& g) {
            lf.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 26 }, false, item, juce::PopupMenu::Options());
        }), [alpha] (auto& f) { return f.kind == RecordedFill::Kind::glyph && f.colour().getAlpha() == alpha; });
    };

    EXPECT_EQ (marks (plain), 0u);
    EXPECT_GE (marks (ticked), 2u);
    EXPECT_GE (marks (withSubMenu), 2u);
    EXPECT_EQ (glyphs (withShortcut, 217), 6u); // "Ctrl+B" at 0.85
    EXPECT_EQ (glyphs (plain, 217), 0u);
}

//==============================================================================
struct ButtonCase
{
    const char* name;
    bool enabled, on;
    int fillAlpha;             // of the on-state fill, -1 when there is none
    int minOutline, maxOutline; // alpha range of the outline pieces
};

TEST_F (KelvaneLookAndFeelTest, ButtonBackgroundAlphasFollowTheToggleAndEnabledState)
{
    // The limits come from factors of 255: 0.72 gives 183.6, so 183 is the lower limit at full
    // strength; a disabled button is scaled by 0.4, giving 102 at most and 0.72 x 102 = 73.4, so
    // 73 at least. The fill is 0.14 x 255 = 35.7, so 36, and 0.14 x 0.4 = 0.056 gives 14.
    const ButtonCase table[] = {
        { "enabled, off", true, false, -1, 183, 255 },  // dim at 0.72..1
        { "enabled, on", true, true, 36, 183, 255 },    // yellow fill at 0.14
        { "disabled, off", false, false, -1, 73, 102 }, // 40 % of the outline
        { "disabled, on", false, true, 14, 73, 102 },   // fill at 0.056
    };

    for (const auto& row : table)
    {
        juce::TextButton button ("Listen");
        button.setBounds (0, 0, 90, 28);
        button.setEnabled (row.enabled);
        button.setToggleState (row.on, juce::dontSendNotification);

        // Red is passed as the background colour because no row expects it: a fill that took its
        // colour from this argument would fail the colour checks below.
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
        });

        ASSERT_FALSE (fills.empty()) << row.name;
        size_t outlinePieces = 0;
        for (size_t i = 0; i < fills.size(); ++i)
        {
            const auto& f = fills[i];
            // Only the first fill may be the on-state tint, and only in rows that expect one. All
            // later fills, and the first one in the off rows, are held to the outline's colour and
            // alpha range, so a stray tint on an off button fails.
            if (i == 0 && row.fillAlpha >= 0)
            {
                EXPECT_TRUE (f.hasRgbOf (Palette::chalkYellow)) << row.name;
                EXPECT_EQ (f.colour().getAlpha(), row.fillAlpha) << row.name;
                continue;
            }
            EXPECT_TRUE (f.hasRgbOf (row.on ? Palette::chalkYellow : Palette::dim)) << row.name;
            EXPECT_GE (f.colour().getAlpha(), row.minOutline) << row.name;
            EXPECT_LE (f.colour().getAlpha(), row.maxOutline) << row.name;
            ++outlinePieces;
        }
        EXPECT_GT (outlinePieces, 50u) << row.name; // about 230 units of outline
    }

    juce::TextButton pressed ("Listen");
    pressed.setBounds (0, 0, 90, 28);
    // The last argument marks the button as down. The press tint must be the final fill, since it
    // lies over the rest; 0.05 x 255 = 12.75 gives alpha 0x0d.
    const auto fills = recordFills ([&] (juce::Graphics& g) { lf.drawButtonBackground (g, pressed, {}, false, true); });
    EXPECT_EQ (fills.back().colour().getARGB(), 0x0dffffffu); // white at 0.05 over the rest
}

TEST_F (KelvaneLookAndFeelTest, ComboBoxDrawsPanelFillChalkOutlineAndArrow)
{
    juce::ComboBox box ("type");
    box.setBounds (0, 0, 140, 26);

    for (const bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            // The four numbers after the button-down flag are the arrow's button area: x 110 to
            // 140 over the full height of 26. The strokes must therefore start more than 10 units
            // into that area.
            lf.drawComboBox (g, 140, 26, false, 110, 0, 30, 26, box);
        });

        ASSERT_FALSE (fills.empty());
        EXPECT_EQ (fills.front().colour(), Palette::panel.withMultipliedAlpha (enabled ? 1.0f : 0.4f));

        // The arrow strokes are picked out by colour, so the count of two also requires that
        // neither the panel nor the outline uses chalkDim.
        const auto arrow = countIf (fills, [] (auto& f) { return f.hasRgbOf (Palette::chalkDim); });
        EXPECT_EQ (arrow, 2u) << "enabled " << enabled; // two short strokes of the "v"
        for (const auto& f : fills)
        {
            if (f.hasRgbOf (Palette::chalkDim))
            {
                EXPECT_GT (f.bounds.getX(), 120.0f);
            }
        }
    }
}

//==============================================================================
struct RotaryCase
{
    const char* name;
    int size;     // square bounds
    bool glow;    // drawn as a large knob
    bool text;    // value text drawn
};

TEST_F (KelvaneLookAndFeelTest, RotaryKnobSizeDecidesGlowAndValueText)
{
    // The radius is half the size less 3, so 49 gives 21.5 and 86 gives 40. K in the names is 0.62
    // of the radius: 22.5 gives 13.95 and 23 gives 14.26. The rows sit close to each side of the
    // two limits: the glow begins above radius 21.5 and by 22, the text above K 13.95 and by
    // 14.26.
    const RotaryCase table[] = {
        { "radius 21.5: small", 49, false, false },
        { "radius 22: large, no text", 50, true, false },
        { "radius 22.5: K 13.95, no text", 51, true, false },
        { "radius 23: K 14.26, text", 52, true, true },
        { "radius 40", 86, true, true },
    };

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // An interval of 0 means no snapping. The value 4 in 0 to 10 agrees with the position 0.4
    // passed to the draw call; the two are separate inputs and have to be kept in step by hand.
    slider.setRange (0.0, 10.0, 0.0);
    slider.setValue (4.0);

    for (const auto& row : table)
    {
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            lf.drawRotarySlider (g, 0, 0, row.size, row.size, 0.4f, -2.4f, 2.4f, slider);
        });

        EXPECT_EQ (countIf (fills, [] (auto& f) { return f.fill.isGradient(); }), row.glow ? 1u : 0u) << row.name;
        EXPECT_EQ (countIf (fills, [] (auto& f) { return f.kind == RecordedFill::Kind::glyph; }) > 0, row.text) << row.name;
    }
}

TEST_F (KelvaneLookAndFeelTest, DisabledLargeKnobDimsOutlineAndGlowButKeepsFixedAlphas)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0, 0.0);
    slider.setValue (4.0);
    const auto fill = bandColour (2);
    slider.setColour (juce::Slider::rotarySliderFillColourId, fill);

    for (const bool enabled : { true, false })
    {
        slider.setEnabled (enabled);
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            lf.drawRotarySlider (g, 0, 0, 100, 100, 0.4f, -2.4f, 2.4f, slider);
        });

        // glow: 0.3 x 0.4 (enabled) or 0.3 x 0.15 (disabled)
        const auto glow = std::find_if (fills.begin(), fills.end(), [] (auto& f) { return f.fill.isGradient(); });
        // Stops the test before the iterator is dereferenced if no gradient was drawn. The
        // expected alphas are 0.12 x 255 = 30.6, so 31, and 0.045 x 255 = 11.5, so 11.
        ASSERT_NE (glow, fills.end());
        EXPECT_EQ (glow->fill.gradient->getColourAtPosition (0.0).getAlpha(), enabled ? 31 : 11);

        // centre dot at 0.9 either way
        EXPECT_EQ (countIf (fills, [] (auto& f) {
            return f.colour().getAlpha() == 230 && std::abs (f.bounds.getWidth() - 4.5f) < 0.01f; }), 1u);

        // value text glyphs at 0.92 either way
        EXPECT_GT (countIf (fills, [] (auto& f) { return f.kind == RecordedFill::Kind::glyph && f.colour().getAlpha() == 235; }), 0u);

        // knob outline and pointer: the fill colour's own alpha (255, or 35 % of it = 89) times 0.72..1;
        // value arc: 0.85 of 255 times 0.72..1
        const auto dimmed = enabled ? 255 : 89;
        // Outline and arc share the fill colour, so they are told apart by alpha only. When
        // enabled the ranges 183 to 255 and 156 to 217 overlap, and a piece between 183 and 217
        // counts for both. When disabled they are 64 to 89 and 156 to 217, so there the two counts
        // are separate and show that the arc is not dimmed.
        const auto knobPieces = countIf (fills, [&] (auto& f) {
            return f.kind == RecordedFill::Kind::path && f.hasRgbOf (fill)
                && f.colour().getAlpha() >= (int) std::floor (0.72 * dimmed) && f.colour().getAlpha() <= dimmed; });
        const auto arcPieces = countIf (fills, [&] (auto& f) {
            return f.kind == RecordedFill::Kind::path && f.hasRgbOf (fill)
                && f.colour().getAlpha() >= 156 && f.colour().getAlpha() <= 217; });
        EXPECT_GT (knobPieces, 60u) << "enabled " << enabled;
        EXPECT_GT (arcPieces, 20u) << "enabled " << enabled;
    }
}

TEST_F (KelvaneLookAndFeelTest, RotaryFillFallsBackToYellowChalkWhenTransparent)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Draws the slider as it stands at the time of the call and returns the colours of its path
    // fills without alpha, which varies from one chalk piece to the next. At size 40 the knob is
    // below the glow limit, and the isColour test leaves out gradients in any case.
    auto rgbOfPieces = [&]
    {
        std::set<juce::uint32> rgb;
        for (auto& f : recordFills ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 40, 40, 0.5f, -2.4f, 2.4f, slider); }))
        {
            if (f.isColour() && f.kind == RecordedFill::Kind::path)
                rgb.insert (f.colour().getARGB() & 0xffffffu);
        }
        return rgb;
    };

    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00000000u));
    // The extra parentheses are needed because the comma inside the braces would otherwise split
    // the macro's arguments. Comparing whole sets also rules out any third colour.
    EXPECT_EQ (rgbOfPieces(), (std::set<juce::uint32> { Palette::outline.getARGB() & 0xffffffu,
                                                         Palette::chalkYellow.getARGB() & 0xffffffu }));

    slider.setColour (juce::Slider::rotarySliderFillColourId, bandColour (3));
    EXPECT_EQ (rgbOfPieces(), (std::set<juce::uint32> { Palette::outline.getARGB() & 0xffffffu,
                                                         bandColour (3).getARGB() & 0xffffffu }));
}

TEST (RotaryValueText, UsesTheSlidersDecimalsAndCutsLongTexts)
{
    // The text is formatted with the slider's decimals first and then cut to five characters,
    // counting the sign and the point: 1234.567 becomes "1234.57" and then "1234.", with the point
    // left at the end. Decimals are rounded (12.6 gives "13") but the cut is not, so 123456 shows
    // as "12345".
    const struct { double value; int decimals; const char* expected; } table[] = {
        { 1234.567, 2, "1234." }, { 0.5, 2, "0.50" },    { -12.345, 1, "-12.3" }, { -123.45, 2, "-123." },
        { 12.6, 0, "13" },        { 99999.0, 0, "99999" }, { 123456.0, 0, "12345" }, { 3.0, 1, "3.0" },
    };

    for (const auto& row : table)
    {
        juce::Slider slider;
        // A slider limits its value to its range, so the range has to be widened before setValue
        // or the large and negative values would never arrive.
        slider.setRange (-1.0e6, 1.0e6, 0.0);
        slider.setNumDecimalPlacesToDisplay (row.decimals);
        slider.setValue (row.value, juce::dontSendNotification);
        EXPECT_EQ (rotaryValueText (slider), juce::String (row.expected)) << row.value << " with " << row.decimals;
    }
}

//==============================================================================
TEST_F (KelvaneLookAndFeelTest, TooltipSitsAwayFromTheMouseTowardsTheParentsCentre)
{
    const juce::String tip ("Drag to set the gain");
    const auto layout = layoutTooltipText (tip);
    // The box is the laid-out text plus 20 across and 14 down, cut to whole pixels. The cast has
    // to truncate as getTooltipBounds does, or the sizes differ by one.
    const auto w = (int) (layout.getWidth() + 20.0f);
    const auto h = (int) (layout.getHeight() + 14.0f);
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // To the right and below, the offsets from the mouse are 18 and 14: (50, 40) gives (68, 54).
    // To the left and above, the box ends 12 and 6 short of the mouse. Each axis decides for
    // itself by the side of the parent's centre the mouse is on, and exactly on the centre counts
    // as left and top, so the tip goes right and down.
    const struct { const char* name; juce::Point<int> mouse; juce::Point<int> topLeft; } table[] = {
        { "bottom-right: above and left", { 900, 700 }, { 900 - w - 12, 700 - h - 6 } },
        { "top-left: below and right", { 50, 40 }, { 68, 54 } },
        { "top-right: below and left", { 900, 40 }, { 900 - w - 12, 54 } },
        { "at the centre: below and right", { 500, 400 }, { 518, 414 } },
        { "bottom-left: above and right", { 2, 798 }, { 20, 798 - h - 6 } },
    };

    for (const auto& row : table)
    {
        const auto r = lf.getTooltipBounds (tip, row.mouse, parent);
        EXPECT_EQ (r, juce::Rectangle<int> (row.topLeft.x, row.topLeft.y, w, h)) << row.name;
        EXPECT_TRUE (parent.contains (r)) << row.name;
    }

    // In a narrow parent a wide tooltip that would stick out on the right is moved back inside.
    const juce::String longTip ("Shift-drag moves the band along the curve without changing its gain");
    const auto longLayout = layoutTooltipText (longTip);
    const auto lw = (int) (longLayout.getWidth() + 20.0f);
    const juce::Rectangle<int> narrow (0, 0, 300, 800);
    // Checks the premise of this case: from mouse x 100 the tip would start at 118 and must
    // overrun the width of 300. It still fits once moved, as text wrapped at 260 plus 20 is at
    // most 280.
    ASSERT_GT (118 + lw, 300);
    const auto pushed = lf.getTooltipBounds (longTip, { 100, 100 }, narrow);
    EXPECT_EQ (pushed.getRight(), 300);
    // Only x is corrected: y stays at 100 + 14 and the width is not reduced.
    EXPECT_EQ (pushed.getY(), 114);
    EXPECT_EQ (pushed.getWidth(), lw);
}

TEST_F (KelvaneLookAndFeelTest, TooltipTextWrapsAt260)
{
    const auto shortLayout = layoutTooltipText ("Solo");
    const auto longLayout = layoutTooltipText ("A long tooltip that explains what this control does and how the "
                                               "modifier keys change the drag, far too long for one line");
    EXPECT_EQ (shortLayout.getNumLines(), 1);
    EXPECT_GT (longLayout.getNumLines(), 1);
    EXPECT_LE (longLayout.getWidth(), 260.0f);
    EXPECT_LT (shortLayout.getWidth(), 60.0f);
}

} // namespace

//==============================================================================
// Neither embedded face has the undo and redo arrows: the buttons draw them in chalk, the undo
// arrow's head on the left, the redo arrow's on the right, in the button's text colour.
TEST_F (KelvaneLookAndFeelTest, UndoAndRedoArrowsAreDrawnInChalk)
{
    // This test stands outside the unnamed namespace, yet the fixture, Palette and recordFills
    // still resolve, because the contents of an unnamed namespace and its using lines are visible
    // in the rest of the file.
    struct Row { const char* what; juce::juce_wchar arrow; bool enabled; bool headOnTheLeft; };
    const Row rows[] = {
        { "undo", 0x21b6, true, true },
        { "redo", 0x21b7, true, false },
        { "undo disabled", 0x21b6, false, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::TextButton button (juce::String::charToString (row.arrow));
        // The button is given this look-and-feel so that colour lookups made through the button
        // find lf's colours and not the default ones.
        button.setLookAndFeel (&lf);
        button.setBounds (0, 0, 26, 24);
        button.setEnabled (row.enabled);

        // Used twice, once rendered to pixels to see the shape and once recorded to check the
        // colours.
        const auto draw = [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); };
        const auto image = kelvane::test::renderImage (draw, 26, 24);
        EXPECT_GT (kelvane::test::countNonTransparentPixels (image), 30);

        // The head reaches lowest: the bottom-most ink is on the head's side.
        int lowestY = -1;
        int sumX = 0, n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 26; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                {
                    // Rows are scanned from the top down, so each new lowest row discards the sums
                    // of the one before. What remains is the mean x of the bottom row of ink,
                    // compared with 13, half of the 26-pixel width: ink at x 6 and 7 gives 6.5, so
                    // the head is on the left. The alpha limit of 40 ignores faint edges but still
                    // admits a disabled arrow drawn at about half alpha.
                    if (y > lowestY)
                    {
                        lowestY = y;
                        sumX = n = 0;
                    }
                    if (y == lowestY)
                    {
                        sumX += x;
                        ++n;
                    }
                }
        ASSERT_GT (n, 0);
        EXPECT_EQ ((float) sumX / (float) n < 13.0f, row.headOnTheLeft);

        for (const auto& fill : recordFills (draw))
        {
            EXPECT_TRUE (fill.hasRgbOf (Palette::chalkDim));
            if (! row.enabled)
            {
                EXPECT_LE (fill.colour().getAlpha(), 128);
            }
        }
        // Detaches the button before it goes out of scope, so that nothing still refers to lf when
        // the fixture destroys it.
        button.setLookAndFeel (nullptr);
    }
}

// The hand face has no "\u2192": menu texts with it take the arrow from the mono face, so the
// arrow shows and the item is measured with it.
TEST_F (KelvaneLookAndFeelTest, MenuArrowsComeFromTheMonoFace)
{
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
    const auto font = lf.getPopupMenuFont();
    const juce::Rectangle<int> area (0, 0, 60, 30);

    // Reference image drawn with the hand face alone. It confirms the premise that this face has
    // no arrow; if the font ever gained one, the hollow-middle check below would fail.
    const auto handOnly = kelvane::test::renderImage ([&] (juce::Graphics& g) {
        g.setColour (Palette::text);
        g.setFont (font);
        g.drawText (arrow, area, juce::Justification::centredLeft, true);
    }, 60, 30);
    const auto mixed = kelvane::test::renderImage ([&] (juce::Graphics& g) {
        g.setColour (Palette::text);
        drawMenuItemText (g, arrow, area, font);
    }, 60, 30);
    // The hand face draws its missing-glyph box, hollow in the middle; the arrow's shaft runs
    // through the middle of its ink.
    const auto inkBounds = [] (const juce::Image& image)
    {
        juce::Rectangle<int> r;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 100)
                    r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
        return r;
    };
    const auto box = inkBounds (handOnly);
    const auto drawn = inkBounds (mixed);
    // Takes the strongest alpha of three pixels stacked at the centre of the ink, so a thin shaft
    // that lies one pixel above or below the computed centre is still found.
    const auto middleInk = [] (const juce::Image& image, juce::Rectangle<int> ink)
    {
        int alpha = 0;
        for (int dy = -1; dy <= 1; ++dy)
            alpha = juce::jmax (alpha, (int) image.getPixelAt (ink.getCentreX(), ink.getCentreY() + dy).getAlpha());
        return alpha;
    };
    // Empty bounds would make middleInk sample near the image's corner, where a blank pixel would
    // pass the hollow-box check without anything having been drawn.
    ASSERT_FALSE (box.isEmpty());
    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_LT (middleInk (handOnly, box), 50);
    EXPECT_GT (middleInk (mixed, drawn), 100);
    EXPECT_GT (kelvane::test::countNonTransparentPixels (mixed), 20);

    // The same arrow as UTF-8 bytes. The space after the last escape also ends it; a hex escape
    // takes in every hex digit that follows, so a B placed directly after it would be swallowed.
    const auto copy = juce::String::fromUTF8 ("Copy A \xe2\x86\x92 B");
    // The comparison text is the same with the arrow removed and both spaces kept, so the
    // difference in width is the arrow's own, which must be more than 4.
    EXPECT_GT (menuItemTextWidth (copy, font), menuItemTextWidth ("Copy A  B", font) + 4.0f);

    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSizeWithOptions (copy, false, 0, w, h, juce::PopupMenu::Options());
    // The same rule as in the size table, text width plus twice the height, but measured with
    // menuItemTextWidth. Measuring with the hand face alone would size the item for the
    // missing-glyph box instead of the arrow.
    EXPECT_EQ (w, (int) std::ceil (menuItemTextWidth (copy, font)) + 2 * h);
}
