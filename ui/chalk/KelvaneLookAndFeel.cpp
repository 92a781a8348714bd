/*
 * Draws buttons, popup menus, combo boxes, rotary sliders and tooltips as wobbly chalk strokes in
 * the Palette colours. The draw methods keep no state between calls: they derive a seed from text,
 * name, size or position and hand offsets of it to the chalk helpers, so repainting the same
 * widget passes the same seeds. Measuring and drawing are separate calls that must agree. Menu
 * rows therefore share getPopupMenuFont and the run splitting behind menuItemTextWidth and
 * drawMenuItemText, and tooltips share layoutTooltipText.
 */
#include "ui/chalk/KelvaneLookAndFeel.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Juce7Compat.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{

namespace
{
    // Disabled widgets (or widgets inside a disabled parent) draw at 40 % of their alpha.
    float enabledFactor (const juce::Component& c)
    {
        return c.isEnabled() ? 1.0f : 0.4f;
    }

    // Angle 0 points straight up and grows clockwise, as JUCE's rotary angles do, hence sine for x
    // and a subtracted cosine for y, which grows downwards. At radius 10, a quarter turn gives the
    // point 10 units right of the centre.
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }
} // namespace

// These entries serve JUCE's own drawing code and findColour lookups. Much of the drawing below
// reads Palette directly, for instance the menu rows, the combo box frame and the button outline,
// so changing an entry here does not recolour those parts; change both together.
KelvaneLookAndFeel::KelvaneLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::wood);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::chalkYellow.withAlpha (0.18f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::chalkYellow);
    setColour (juce::ComboBox::backgroundColourId, Palette::panel);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::arrowColourId, Palette::chalkDim);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::Label::textColourId, Palette::chalkDim);
    setColour (juce::TextButton::buttonColourId, Palette::panel);
    setColour (juce::TextButton::buttonOnColourId, Palette::chalkYellow.withAlpha (0.2f));
    setColour (juce::TextButton::textColourOnId, Palette::chalkYellow);
    setColour (juce::TextButton::textColourOffId, Palette::chalkDim);
    // A text field is the one control that takes the keyboard focus; it says so with a chalk ring.
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::chalkYellow.withAlpha ((juce::uint8) 153));
}

//==============================================================================
void KelvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool shouldDrawButtonAsDown)
{
    // The factor is multiplied into the alphas below, so the toggled fill of 0.14 drops to 0.056
    // on a disabled button.
    const auto e = enabledFactor (button);
    const auto r = button.getLocalBounds().toFloat().reduced (1.0f);
    // Hash codes are signed and may be negative; casting to unsigned first makes the
    // multiplications wrap instead of overflowing. Text and name both count, so a button whose
    // text changes also gets a new outline seed.
    const auto seed = (juce::uint32) button.getButtonText().hashCode() * 97u
                    + (juce::uint32) button.getName().hashCode() * chalkSeedStep;
    const auto on = button.getToggleState();

    if (on)
    {
        g.setColour (Palette::chalkYellow.withAlpha (0.14f * e));
        g.fillRoundedRectangle (r, 5.0f);
    }

    const auto outline = (on ? Palette::chalkYellow : Palette::dim).withMultipliedAlpha (e);
    drawChalkStroke (g, makeWobblyRoundedRect (r, seed + 29u, 0.9f, 5.0f), outline, on ? 1.6f : 1.2f, seed + 34u, true);

    // The pressed wash goes on last, so it lightens the outline as well as the fill.
    if (shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRoundedRectangle (r, 5.0f);
    }
}

juce::Font KelvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return handFont (14.5f);
}

void KelvaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                         bool shouldDrawButtonAsDown)
{
    const auto& text = button.getButtonText();
    // Only a button whose whole text is one of these two arrow characters gets a drawn arrow; a
    // label that merely contains one goes to the V4 text drawing.
    const auto undo = text == juce::String::charToString ((juce::juce_wchar) 0x21b6);
    const auto redo = text == juce::String::charToString ((juce::juce_wchar) 0x21b7);
    if (! undo && ! redo)
    {
        juce::LookAndFeel_V4::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // The colour and the disabled alpha the V4 look gives button text.
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId)
                            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // The shape is seeded from the title, not from the text used in drawButtonBackground, so
    // retitling the button reseeds its arrow.
    drawChalkTurnArrow (g, button.getLocalBounds().toFloat().reduced (3.0f), colour, redo,
                        seedFromText (61u, button.getTitle()));
}

//==============================================================================
void KelvaneLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                             const juce::PopupMenu::Options&)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.fillAll (Palette::panel);

    // A menu has no name to hash here, so its size is the seed: two menus of equal size get the
    // same specks and border.
    const auto seed = (juce::uint32) height * 97u + (juce::uint32) width * chalkSeedStep;
    // The product is taken in 64 bits so that large sizes cannot overflow. One speck falls on
    // every 900 square units, held between 18 and 70: a 200 by 300 menu has 60000 square units and
    // gets 66.
    const auto area = (juce::int64) width * (juce::int64) height;
    const auto specks = (int) juce::jlimit ((juce::int64) 18, (juce::int64) 70, area / 900);

    for (int k = 0; k < specks; ++k)
    {
        // Each speck has its own base seed, and the offsets 0, 11, 23 and 37 give x, y, size and
        // alpha separate hashes. Reusing one offset for two of them would tie those properties
        // together.
        const auto u = seed + 131u + (juce::uint32) k * chalkSeedStep;
        const auto size = 0.5f + 1.1f * hash01 (u + 23u);
        g.setColour (Palette::text.withAlpha (0.035f + 0.045f * hash01 (u + 37u)));
        g.fillEllipse (hash01 (u) * w, hash01 (u + 11u) * h, size, size);
    }

    // The width and height are held at 0 or more because a menu under 2 units across would
    // otherwise give a negative border.
    const juce::Rectangle<float> border (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    drawChalkStroke (g, makeWobblyRoundedRect (border, seed + 1108u, 0.8f, 5.0f),
                     Palette::chalkYellow.withAlpha (0.5f), 1.2f, seed + 1114u, true);
}

void KelvaneLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                       bool isHighlighted, const juce::PopupMenu::Item& item,
                                                       const juce::PopupMenu::Options&)
{
    if (item.isSeparator)
    {
        // The side margin is a fifth of the width, at most 10: a row 30 wide is ruled from 6 to
        // 24, one 200 wide from 10 to 190.
        const auto m = juce::jmin (area.getWidth() / 5, 10);
        const auto y = (float) (area.getY() + area.getHeight() / 2) + 0.5f;
        // The margins take at most two fifths of a positive width, so this fallback applies only
        // to an empty row, where it collapses the line to a point.
        const auto right = area.getWidth() - 2 * m < 1 ? m : area.getWidth() - m;
        // Separators have no text to seed from, so the row's y tells them apart within a menu.
        drawChalkLine (g, { (float) (area.getX() + m), y }, { (float) (area.getX() + right), y },
                       Palette::dim.withAlpha (0.55f), 1.0f, 71u + (juce::uint32) area.getY() * chalkSeedStep);
        return;
    }

    // An item with an ID of its own and an empty submenu gets no arrow; with ID 0 the submenu
    // alone is enough.
    const auto hasSubMenu = item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);
    const auto seed = seedFromText (83u, item.text);
    auto r = area.reduced (1);
    // A disabled row under the mouse is highlighted but not lit, so it keeps its dim text and gets
    // no glow.
    const auto lit = isHighlighted && item.isEnabled;

    if (lit)
    {
        const auto rf = r.toFloat();
        // Both ends are transparent and the added middle stop peaks at 0.16, so the glow fades out
        // towards the left and right of the row.
        juce::ColourGradient glow (Palette::chalkYellow.withAlpha (0.0f), rf.getX(), rf.getCentreY(),
                                   Palette::chalkYellow.withAlpha (0.0f), rf.getRight(), rf.getCentreY(), false);
        glow.addColour (0.5, Palette::chalkYellow.withAlpha (0.16f));
        g.setGradientFill (glow);
        g.fillRoundedRectangle (rf, 4.0f);

        drawChalkLine (g, { rf.getX() + 5.0f, rf.getBottom() - 2.5f }, { rf.getRight() - 5.0f, rf.getBottom() - 2.5f },
                       Palette::chalkYellow.withAlpha (0.4f), 1.1f, seed + 5u);
    }

    // A default Colour marks an item with no colour of its own. Being lit overrides even an item's
    // own colour, so that check comes last.
    auto c = item.colour != juce::Colour() ? item.colour : (item.isEnabled ? Palette::text : Palette::dim);
    if (lit)
        c = Palette::chalkYellow;

    auto font = getPopupMenuFont();
    // Caps the font so that it fits a low row: a row of 24 leaves 22 after the reduction and
    // allows about 16.9, while a row of 18 leaves 16 and allows about 12.3.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    const auto inset = juce::jmin (area.getWidth() / 20, 6);
    r.removeFromLeft (inset);
    r.removeFromRight (inset);
    // From here on the row is cut up from its edges and the text gets what is left of r, so the
    // order of the cuts sets the layout. The icon column is taken even when there is no image or
    // tick, which keeps the texts of neighbouring rows aligned.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (maxFontHeight)));

    // An image takes the place of the tick, so a ticked item with an image shows only the image.
    // Small images are centred, not enlarged.
    if (item.image != nullptr)
    {
        item.image->drawWithin (g, iconArea.toFloat(),
                                juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (item.isTicked)
    {
        const auto ia = iconArea.toFloat();
        // The tick sits in the middle 56 % of the icon column. Its two strokes share the low
        // corner, 38 % across and 92 % down, so they join there.
        const auto i = ia.reduced (0.22f * ia.getWidth(), 0.22f * ia.getHeight());
        const juce::Point<float> corner (i.getX() + 0.38f * i.getWidth(), i.getY() + 0.92f * i.getHeight());
        drawChalkLine (g, { i.getX() + 0.02f * i.getWidth(), i.getY() + 0.55f * i.getHeight() }, corner, c, 1.8f, seed + 11u);
        drawChalkLine (g, corner, { i.getRight(), i.getY() + 0.12f * i.getHeight() }, c, 1.8f, seed + 17u);
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the font and shrinks with it. With an ascent of 12, a is 6: the
        // strip is 10 wide and the arms run 3 up and 3 down from a point 3.3 to the right of their
        // ends.
        const auto a = 0.5f * font.getAscent();
        const auto x0 = (float) r.removeFromRight (juce::roundToInt (a) + 4).getX();
        const auto cy = (float) r.getCentreY();
        const juce::Point<float> point (x0 + 0.55f * a, cy);
        drawChalkLine (g, { x0, cy - 0.5f * a }, point, c, 1.3f, seed + 23u);
        drawChalkLine (g, point, { x0, cy + 0.5f * a }, c, 1.3f, seed + 29u);
    }

    if (item.shortcutKeyDescription.isNotEmpty())
    {
        // The submenu arrow has already been cut off, so the shortcut lands to its left. It takes
        // half of the remaining width at most, and never over 80, leaving room for the item's
        // text; a longer shortcut ends in an ellipsis.
        const auto strip = r.removeFromRight (juce::jmin (r.getWidth() / 2, 80));
        g.setFont (monoFont (0.78f * font.getHeight()));
        g.setColour (c.withAlpha (0.85f));
        g.drawText (item.shortcutKeyDescription, strip, juce::Justification::centredRight, true);
        // drawFittedText below uses the context's current font, so the menu font has to be put
        // back after the smaller shortcut font.
        g.setFont (font);
    }

    r.removeFromLeft (juce::jmin (r.getWidth(), 4));
    g.setColour (c);
    // Text with an arrow is drawn in runs because the arrow takes another font. This is the same
    // character as menuArrow further down, which menuItemTextWidth tests; change one and the other
    // must follow, or width and drawing part ways.
    if (item.text.containsChar ((juce::juce_wchar) 0x2192))
        drawMenuItemText (g, item.text, r, font);
    else
        g.drawFittedText (item.text, r, juce::Justification::centredLeft, 1);
}

void KelvaneLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                const juce::String& sectionName,
                                                                const juce::PopupMenu::Options&)
{
    // Leaves 10 units on each side, never going below 0 on a narrow header.
    const auto innerWidth = juce::jmax (0, area.getWidth() - 20);

    g.setFont (getPopupMenuFont());
    g.setColour (Palette::chalkYellow);
    g.drawFittedText (sectionName, area.getX() + 10, area.getY(), innerWidth,
                      (int) (0.72f * (float) juce::jmax (0, area.getHeight())),
                      juce::Justification::bottomLeft, 1);

    const auto y = (float) area.getBottom() - 3.0f;
    drawChalkLine (g, { (float) (area.getX() + 10), y }, { (float) (area.getX() + 10 + innerWidth), y },
                   Palette::chalkYellow.withAlpha (0.4f), 1.0f, seedFromText (151u, sectionName));
}

// Used for measuring as well as drawing menu rows, and for section headers and combo boxes, so a
// new size here changes all of them at once.
juce::Font KelvaneLookAndFeel::getPopupMenuFont()
{
    return handFont (15.0f);
}

void KelvaneLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                               int standardMenuItemHeight, int& idealWidth,
                                                               int& idealHeight, const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        idealWidth = 40;
        idealHeight = 9;
        return;
    }

    const auto font = getPopupMenuFont();

    // A height below 1 means that no standard was given, so one is made from the font. The floor
    // of 24 still applies afterwards: a font 15 high gives about 22, which becomes 24.
    if (standardMenuItemHeight < 1)
        standardMenuItemHeight = juce::roundToInt (font.getHeight() * 1.5f);

    idealHeight = juce::jmax (24, standardMenuItemHeight);
    // Rounds the text width up so that a fraction is not lost, then adds two row heights for the
    // insets, icon column and gaps that drawPopupMenuItemWithOptions cuts off. Text 100.2 wide in
    // a row of 24 asks for 101 + 48 = 149.
    idealWidth = (int) std::ceil (menuItemTextWidth (text, font)) + 2 * idealHeight;
}

//==============================================================================
void KelvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const auto e = enabledFactor (box);
    const juce::Rectangle<float> r (1.0f, 1.0f, (float) juce::jmax (0, width - 2), (float) juce::jmax (0, height - 2));
    // The seed comes from the name, not the selected text, so choosing another entry leaves the
    // outline as it was. Boxes of equal name share a seed.
    const auto seed = seedFromText (41u, box.getName());

    g.setColour (Palette::panel.withMultipliedAlpha (e));
    g.fillRoundedRectangle (r, 4.0f);

    drawChalkStroke (g, makeWobblyRoundedRect (r, seed, 0.8f, 4.0f), Palette::dim.withMultipliedAlpha (e), 1.1f,
                     seed + 5u, true);

    const auto arrow = Palette::chalkDim.withMultipliedAlpha (e);
    // The arrow stays 12 units from the right edge whatever the width. Its strokes meet at the tip
    // 4 below cy: in a box 24 high cy is 10.5 and the tip is at 14.5.
    const auto ax = (float) width - 12.0f;
    const auto cy = (float) height * 0.5f - 1.5f;
    drawChalkLine (g, { ax - 3.5f, cy }, { ax, cy + 4.0f }, arrow, 1.4f, seed + 9u);
    drawChalkLine (g, { ax, cy + 4.0f }, { ax + 3.5f, cy }, arrow, 1.4f, seed + 13u);
}

juce::Font KelvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getPopupMenuFont();
}

//==============================================================================
juce::Font KelvaneLookAndFeel::getLabelFont (juce::Label&)
{
    return monoFont (12.0f);
}

//==============================================================================
void KelvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bw = (float) juce::jmax (0, width - 6);
    const auto bh = (float) juce::jmax (0, height - 6);
    // The dial is the largest circle that fits after a margin of 3 on each side, so in an oblong
    // area the shorter side decides: a side of 50 gives a radius of 22.
    const auto radius = juce::jmin (bw, bh) * 0.5f;
    const juce::Point<float> centre ((float) x + 3.0f + bw * 0.5f, (float) y + 3.0f + bh * 0.5f);
    // Maps the position from 0 to 1 linearly onto the sweep: from angle 2 to 8, a position of 0.25
    // points at 3.5.
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();

    auto f = slider.findColour (juce::Slider::rotarySliderFillColourId);
    // A default, fully transparent colour counts as not set and gives way to the chalk yellow.
    if (f == juce::Colour())
        f = Palette::chalkYellow;
    if (! enabled)
        f = f.withMultipliedAlpha (0.35f);

    const auto t = seedFromText (17u, slider.getName());

    // Small dials get a simpler drawing, without glow, centre dot or value. A side of 50 just
    // reaches the large form; 49 gives a radius of 21.5 and stays small.
    if (radius < 22.0f)
    {
        const auto ri = 0.68f * radius;
        const auto rt = 0.92f * radius;

        drawChalkArc (g, centre, rt, startAngle, endAngle, Palette::outline.withMultipliedAlpha (enabled ? 0.9f : 0.45f),
                      1.2f, t);
        // The value arc runs along the same radius as the full track, so it must be drawn after
        // the track to show on top of it.
        drawChalkArc (g, centre, rt, startAngle, angle, f.withAlpha (0.9f), 2.0f, t + 3u);
        drawChalkStroke (g, makeWobblyCircle (centre, ri, t + 7u, 0.9f), f, 1.6f, t + 12u, true);
        drawChalkLine (g, onCircle (centre, 0.15f * ri, angle), onCircle (centre, 0.85f * ri, angle), f, 1.8f, t + 11u);
        return;
    }

    // The glow goes first so that the ring, arc and pointer lie over it.
    drawGlowDot (g, centre, 1.1f * radius, f, enabled ? 0.4f : 0.15f);
    drawChalkStroke (g, makeWobblyCircle (centre, 0.86f * radius, t, 1.6f), f, 2.0f, t + 5u, false);
    drawChalkArc (g, centre, 0.99f * radius, startAngle, angle, f.withAlpha (0.85f), 2.2f, t + 7u);
    drawChalkLine (g, onCircle (centre, 0.14f * radius, angle), onCircle (centre, 0.8f * radius, angle), f, 2.4f, t + 11u);

    g.setColour (f.withAlpha (0.9f));
    g.fillEllipse (centre.x - 2.25f, centre.y - 2.25f, 4.5f, 4.5f);

    const auto k = 0.62f * radius;
    // The value appears only where it has room, above a radius of about 22.6. At a radius of 40, k
    // is 24.8: the text box is about 42 by 20, centred 17.6 below the middle, with a font about
    // 14.4 high.
    if (k > 14.0f)
    {
        const auto textArea = juce::Rectangle<float> (1.7f * k, 0.8f * k)
                                  .withCentre ({ centre.x, centre.y + 0.44f * radius });
        g.setColour (f.withAlpha (0.92f));
        g.setFont (handFont (0.58f * k));
        g.drawText (rotaryValueText (slider), textArea, juce::Justification::centred, true);
    }
}

juce::Font KelvaneLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return monoFont (13.0f);
}

//==============================================================================
namespace
{
    constexpr juce::juce_wchar menuArrow = 0x2192;

    // The text cut into runs, every arrow a run of its own.
    juce::StringArray menuTextRuns (const juce::String& text)
    {
        // Joined together, the runs give back the text exactly, so widths and drawing cover the
        // same characters. A word, an arrow and a word make three runs, two arrows in a row make
        // two, and empty text makes none.
        juce::StringArray runs;
        juce::String run;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            // Steps by whole characters, so a character stored in several bytes is not split.
            const auto ch = p.getAndAdvance();
            if (ch == menuArrow)
            {
                // Text gathered before the arrow has to be added first to keep the order; the
                // check avoids an empty run at the start or between two arrows.
                if (run.isNotEmpty())
                    runs.add (run);
                runs.add (juce::String::charToString (ch));
                run.clear();
            }
            else
            {
                run << juce::String::charToString (ch);
            }
        }
        if (run.isNotEmpty())
            runs.add (run);
        return runs;
    }

    // Chooses the font for both measuring and drawing a run. The arrow's font is set to the exact
    // height of the surrounding text. Looking at the first character is enough because
    // menuTextRuns never mixes an arrow with other text.
    juce::Font fontForRun (const juce::String& run, const juce::Font& font)
    {
        return run[0] == menuArrow ? monoFont (font.getHeight()).withHeight (font.getHeight()) : font;
    }
} // namespace

// Lays the runs side by side, moving x on by each run's measured width. A run may use all the
// space up to the right edge, so one that does not fit ends in an ellipsis, and runs starting at
// or beyond the edge are skipped. The colour must be set by the caller.
void drawMenuItemText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font)
{
    auto x = (float) area.getX();
    const auto right = (float) area.getRight();
    for (const auto& run : menuTextRuns (text))
    {
        if (x >= right)
            break;
        const auto f = fontForRun (run, font);
        const auto w = compat::stringWidth (f, run);
        g.setFont (f);
        g.drawText (run, juce::Rectangle<float> (x, (float) area.getY(), juce::jmax (0.0f, right - x), (float) area.getHeight()),
                    juce::Justification::centredLeft, true);
        x += w;
    }
    // Leaves the context with the caller's font, since the last run may have used the arrow's.
    g.setFont (font);
}

// Adds up the widths by which drawMenuItemText advances, with the same runs and fonts. Text
// without an arrow would be a single run, so it is measured directly.
float menuItemTextWidth (const juce::String& text, const juce::Font& font)
{
    if (! text.containsChar (menuArrow))
        return compat::stringWidth (font, text);

    float w = 0.0f;
    for (const auto& run : menuTextRuns (text))
        w += compat::stringWidth (fontForRun (run, font), run);
    return w;
}

//==============================================================================
juce::Rectangle<int> KelvaneLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText);
    // The extra 20 and 14 are twice the offsets of 10 and 7 at which drawTooltip places the text;
    // change them together.
    const auto w = (int) (layout.getWidth() + 20.0f);
    const auto h = (int) (layout.getHeight() + 14.0f);

    // The tip opens towards the roomier side of the pointer. In a parent from 0 to 1000, a tip 120
    // wide goes to 668 for a pointer at 800 and to 318 for one at 300. The final constraint pulls
    // it back inside near the edges.
    const auto x = parentArea.getX() + parentArea.getWidth() / 2 < screenPos.x ? screenPos.x - w - 12 : screenPos.x + 18;
    const auto y = parentArea.getY() + parentArea.getHeight() / 2 < screenPos.y ? screenPos.y - h - 6 : screenPos.y + 14;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void KelvaneLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> r (1.0f, 1.0f, (float) juce::jmax (0, width - 2), (float) juce::jmax (0, height - 2));

    g.setColour (Palette::panel.withAlpha (0.97f));
    g.fillRoundedRectangle (r, 5.0f);

    drawChalkStroke (g, makeWobblyRoundedRect (r, seedFromText (61u, text), 0.8f, 5.0f),
                     Palette::chalkYellow.withAlpha (0.55f), 1.2f, seedFromText (66u, text), true);

    // The layout is built again from the text, with the same font and wrap width as in
    // getTooltipBounds, so the lines break where they were measured.
    layoutTooltipText (text).draw (g, { 10.0f, 7.0f, (float) (width - 20), (float) (height - 14) });
}

//==============================================================================
juce::String rotaryValueText (const juce::Slider& slider)
{
    const auto decimals = slider.getNumDecimalPlacesToDisplay();
    const auto value = slider.getValue();

    // With no decimals the value is written as a whole number, the way the slider writes it;
    // juce::String (double, 0) would write every digit instead.
    auto text = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));

    // This cuts characters and does not round: 123.45 is shown as 123.4. Text of up to five
    // characters stays whole.
    if (text.length() >= 6)
        text = text.substring (0, 5);

    return text;
}

juce::TextLayout layoutTooltipText (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, handFont (13.0f), Palette::text);

    juce::TextLayout layout;
    // Lines wrap at 260 units, while the huge height leaves the tip free to grow downwards with
    // long text.
    layout.createLayout (s, 260.0f, 10000000.0f);
    return layout;
}

} // namespace kelvane::ui
