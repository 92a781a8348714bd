// Renders every restyled widget and every chalk primitive into one picture, chalk-gallery.png in
// the test output folder, so a person can look at the chalk look; and checks that the whole
// picture is drawn the same way every time.

#include "ChalkTestSupport.h"

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/ChalkSurfaces.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/ValueText.h"

#include <gtest/gtest.h>

namespace
{
using namespace kelvane::ui;

// Fixed canvas for hand-placed coordinates: the widgets start at x 20, the primitives at x 640 and
// reach 640 + 540 = 1180. Anything placed past 1200 by 800 is cut off, so enlarge these before
// adding a row or column beyond them.
constexpr int galleryWidth = 1200;
constexpr int galleryHeight = 800;

// Texts with non-ASCII characters are written as UTF-8 literals.
juce::String utf8 (const char* text)
{
    // The plain const char* constructor of juce::String expects ASCII, so the bytes are marked as
    // UTF-8 here. The String takes its own copy of the text.
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Leaves its dim colour and small font set on g, so code that draws text after a caption has to
// choose its own again.
void caption (juce::Graphics& g, const juce::String& text, float x, float y)
{
    g.setColour (Palette::chalkDim);
    g.setFont (monoFont (10.0f));
    g.drawText (text, juce::Rectangle<float> (x, y, 260.0f, 14.0f), juce::Justification::centredLeft, false);
}

// Paints a component into the picture without a window. Look, bounds and state must be set before
// the call, because the component is painted at once and the callers destroy it soon after.
void paintComponentAt (juce::Graphics& g, juce::Component& c, int x, int y)
{
    // setOrigin adds to the current origin. Without the restore at the end of this scope, each
    // widget would be shifted by the positions of those before it.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (x, y);
    c.setVisible (true);
    // Children such as the combo box's text label are painted too; true means the component's own
    // alpha is ignored.
    c.paintEntireComponent (g, true);
}

void drawWidgets (juce::Graphics& g, KelvaneLookAndFeel& lf)
{
    // Buttons: off, on, disabled off, disabled on.
    caption (g, "TextButton: off / on / disabled / disabled on", 20, 12);
    const char* buttonTexts[] = { "DRAW", "FREE", "ALL CLEAR", "DELTA" };
    for (int i = 0; i < 4; ++i)
    {
        juce::TextButton b (buttonTexts[i]);
        b.setLookAndFeel (&lf);
        b.setBounds (0, 0, 96, 28);
        // The two conditions cover the four pairs: 0 is off, 1 is on, 2 is off and disabled, 3 is
        // on and disabled.
        b.setToggleState (i % 2 == 1, juce::dontSendNotification);
        b.setEnabled (i < 2);
        paintComponentAt (g, b, 20 + i * 106, 30);
        // Detached before the button goes out of scope, so no widget still refers to lf when
        // renderGallery destroys it. The other widgets here follow the same rule.
        b.setLookAndFeel (nullptr);
    }

    // Combo boxes and labels.
    caption (g, "ComboBox: enabled / disabled;  Label", 20, 72);
    for (int i = 0; i < 2; ++i)
    {
        juce::ComboBox box ("filterType");
        box.setLookAndFeel (&lf);
        box.addItem ("Bell", 1);
        box.addItem ("Low shelf", 2);
        // Item ids start at 1 because JUCE reserves 0 for "nothing selected". The enabled box
        // shows "Bell", the disabled one "Low shelf".
        box.setSelectedId (i == 0 ? 1 : 2, juce::dontSendNotification);
        box.setEnabled (i == 0);
        box.setBounds (0, 0, 150, 26);
        paintComponentAt (g, box, 20 + i * 160, 90);
        box.setLookAndFeel (nullptr);
    }
    {
        juce::Label label ("freqLabel", "FREQ 1.5 kHz");
        label.setLookAndFeel (&lf);
        label.setBounds (0, 0, 120, 20);
        paintComponentAt (g, label, 345, 93);
        label.setLookAndFeel (nullptr);
    }

    // Rotary sliders: small, large, large disabled, large with a band colour. The editor's
    // knobs all set their fill colour (yellow chalk or the band's colour).
    caption (g, "Slider (rotary): small / large / disabled / band colour", 20, 132);
    // The decimals column also picks the range below: 2 gives 0 to 20000, anything else 0 to 10. A
    // new row's value must fit the range its decimals select.
    const struct { int size; bool enabled; double value; int decimals; juce::Colour fill; const char* name; } knobs[] = {
        { 40, true, 3.0, 1, Palette::chalkYellow, "q" },
        { 40, false, 7.0, 1, Palette::chalkYellow, "mix" },
        { 90, true, 2.5, 1, Palette::chalkYellow, "gain" },
        { 90, false, 6.0, 1, Palette::chalkYellow, "gainOff" },
        { 90, true, 1234.567, 2, bandColour (1), "freq" },
    };
    int kx = 20;
    for (const auto& k : knobs)
    {
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setName (k.name);
        s.setLookAndFeel (&lf);
        // Has to come before setValue, which clamps to the current range: under the default 0 to
        // 10, 1234.567 would become 10. The interval of 0 keeps the value from snapping to steps.
        s.setRange (0.0, k.decimals == 2 ? 20000.0 : 10.0, 0.0);
        s.setNumDecimalPlacesToDisplay (k.decimals);
        s.setValue (k.value, juce::dontSendNotification);
        s.setEnabled (k.enabled);
        s.setColour (juce::Slider::rotarySliderFillColourId, k.fill);
        s.setBounds (0, 0, k.size, k.size);
        // Centres each knob on y 195: a 40 pixel knob starts at 150 + 25 = 175, a 90 pixel one at
        // 150.
        paintComponentAt (g, s, kx, 150 + (90 - k.size) / 2);
        s.setLookAndFeel (nullptr);
        kx += k.size + 16;
    }

    // A popup menu, drawn item by item the way the menu window draws it.
    caption (g, "PopupMenu: header, items, tick, sub-menu, shortcut, separator", 20, 256);
    {
        const juce::PopupMenu::Options options;
        const int menuW = 260, menuH = 250;
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (20, 274);
        g.reduceClipRegion (0, 0, menuW, menuH); // the menu window's own bounds
        lf.drawPopupMenuBackgroundWithOptions (g, menuW, menuH, options);

        // Running top edge of the next row, advanced by the header and then by addItem, so the
        // order of the calls is the order in the menu.
        int y = 6;
        lf.drawPopupMenuSectionHeaderWithOptions (g, { 0, y, menuW, 30 }, "Filter type", options);
        y += 30;

        // Asks the look for the row's height, draws the row 4 pixels in from both sides, then
        // moves y down. The ideal width is ignored because the menu has a fixed one. Rows that
        // pass menuH are clipped, so a longer list needs a larger menuH.
        auto addItem = [&] (juce::PopupMenu::Item item, bool highlighted)
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, 0, w, h, options);
            lf.drawPopupMenuItemWithOptions (g, { 4, y, menuW - 8, h }, highlighted, item, options);
            y += h;
        };

        juce::PopupMenu::Item bell ("Bell");
        bell.isTicked = true;
        addItem (bell, false);
        addItem (juce::PopupMenu::Item (utf8 ("Low shelf \xc2\xb7 12 dB/oct")), true);

        juce::PopupMenu sub;
        sub.addItem (1, "x");
        juce::PopupMenu::Item slope ("Slope");
        // An Item owns its sub-menu through a unique_ptr, so it gets a copy of sub, and the item
        // itself is then moved into addItem.
        slope.subMenu = std::make_unique<juce::PopupMenu> (sub);
        addItem (std::move (slope), false);

        juce::PopupMenu::Item dup ("Duplicate band");
        dup.shortcutKeyDescription = "Ctrl+D";
        addItem (dup, false);

        juce::PopupMenu::Item sep;
        // Set before addItem, which passes the flag on to the size query as well as to the
        // drawing.
        sep.isSeparator = true;
        addItem (sep, false);

        juce::PopupMenu::Item disabled (utf8 ("Cut resonance\xe2\x80\xa6"));
        disabled.isEnabled = false;
        addItem (disabled, false);

        juce::PopupMenu::Item red ("Delete band");
        red.colour = Palette::chalkRed;
        addItem (red, false);
    }

    // A tooltip, sized the way the tooltip window sizes it.
    caption (g, "Tooltip", 300, 256);
    {
        const auto tip = utf8 ("Drag to move the band \xc2\xb7 Shift-drag for fine steps \xc2\xb7 "
                               "double-click resets the gain");
        // The 2000 by 2000 area is larger than the picture, to leave the tip room for its natural
        // size. Only width and height are used; the position comes from setOrigin.
        const auto bounds = lf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 2000, 2000 });
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (300, 274);
        lf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }

    // Value texts in both faces.
    caption (g, "Fonts and value texts", 300, 380);
    g.setColour (Palette::chalkWhite);
    g.setFont (handFont (18.0f));
    // 445 Hz lies about 20 cents above A4 at 440 Hz, so the note name is formatted from a pitch
    // that is off the note.
    g.drawText (formatFrequency (1500.0f) + utf8 (" \xc2\xb7 ") + formatGain (-2.46f) + utf8 (" \xc2\xb7 ")
                    + formatNoteName (445.0f) + utf8 (" \xe2\x80\xa6"),
                juce::Rectangle<float> (300, 398, 300, 24), juce::Justification::centredLeft, false);
    g.setColour (Palette::chalkYellow);
    g.setFont (monoFont (13.0f));
    // The literal is split after \xb1 because a hex escape takes in every hex digit that follows:
    // joined to "12", it would be read as one oversized escape.
    g.drawText (utf8 ("20 Hz 440 Hz 12.3 kHz \xc2\xb1" "12 dB -\xe2\x88\x9e \xe2\x86\x92"), juce::Rectangle<float> (300, 424, 300, 20),
                juce::Justification::centredLeft, false);
}

void drawPrimitives (juce::Graphics& g)
{
    const float x0 = 640.0f;

    caption (g, "drawBoardSurface + chalk lines, circles, arcs, dust, glow", x0, 12);
    const juce::Rectangle<float> board (x0, 30, 540, 300);
    // The surface goes down first, since the marks that follow are drawn on top of it.
    drawBoardSurface (g, board);

    for (int i = 0; i < 4; ++i)
        drawChalkLine (g, { x0 + 20, 60.0f + 18.0f * (float) i }, { x0 + 220, 50.0f + 22.0f * (float) i },
                       Palette::chalkWhite, 1.0f + 0.6f * (float) i, 100u + (juce::uint32) i);

    drawChalkStroke (g, makeWobblyLine ({ x0 + 20, 170 }, { x0 + 240, 150 }, 9u, 2.5f, 14.0f), Palette::chalkBlue, 2.0f, 9u, false);

    // Even circles pass true as the last argument and odd ones false, so both variants appear
    // across the eight band colours.
    for (int i = 0; i < 8; ++i)
        drawChalkCircle (g, { x0 + 40.0f + 26.0f * (float) i, 220.0f }, 10.0f, bandColour (i), 1.6f, 300u + (juce::uint32) i, 1.0f, i % 2 == 0);

    drawChalkArc (g, { x0 + 320, 110 }, 50, -2.4f, 1.2f, Palette::chalkYellow, 2.2f, 11u);
    drawChalkArc (g, { x0 + 320, 110 }, 36, -2.4f, 2.4f, Palette::outline, 1.2f, 12u);
    // Shares its centre with the circle on the next line and is drawn first, so the ring stays on
    // top of the glow.
    drawGlowDot (g, { x0 + 450, 110 }, 45, Palette::chalkYellow, 1.0f);
    drawChalkCircle (g, { x0 + 450, 110 }, 8, Palette::chalkYellow, 2.0f, 13u, 0.8f, false);
    drawChalkDust (g, { x0 + 380, 250 }, 50, 120, Palette::chalkWhite, 14u, 1.0f);
    drawChalkDust (g, { x0 + 480, 250 }, 30, 120, Palette::chalkRed, 15u, 0.4f);
    drawChalkStroke (g, makeWobblyRoundedRect ({ x0 + 20, 260, 220, 50 }, 16u, 1.0f, 8.0f), Palette::chalkDim, 1.4f, 21u, false);
    g.setColour (Palette::chalkWhite);
    g.setFont (handFont (16.0f));
    g.drawText (utf8 ("Hand-written \xc2\xb7 chalk \xe2\x80\xa6"), juce::Rectangle<float> (x0 + 30, 265, 200, 40), juce::Justification::centred, false);

    caption (g, "drawWoodPanel, drawChip, drawChalkStick, makeDustTile", x0, 340);
    drawWoodPanel (g, { x0, 358, 540, 60 }, 77u, Palette::wood, juce::Colour (0xff1e130au));
    // Chips are 32 wide at a step of 40, leaving gaps of 8. The last ends at x0 + 328, inside the
    // 540 wide panel drawn before them.
    for (int i = 0; i < 8; ++i)
        drawChip (g, { x0 + 16.0f + 40.0f * (float) i, 378, 32, 18 }, bandColour (i));
    drawChalkStick (g, { x0 + 380, 440 }, Palette::chalkWhite, 0.5f);
    drawChalkStick (g, { x0 + 470, 440 }, Palette::chalkYellow, -0.9f);

    g.setColour (Palette::board);
    g.fillRect (juce::Rectangle<float> (x0, 440, 256, 128));
    // The tile is anchored at the rectangle's own corner, so its pattern starts there, over the
    // board colour just filled.
    g.setTiledImageFill (makeDustTile(), (int) x0, 440, 1.0f);
    g.fillRect (juce::Rectangle<float> (x0, 440, 256, 128));
}

juce::Image renderGallery()
{
    juce::Image image (juce::Image::ARGB, galleryWidth, galleryHeight, true);
    juce::Graphics g (image);
    // Declared before any widget exists and destroyed after the last one is gone. Each render
    // builds its own, so the second picture does not reuse the first one's look object.
    KelvaneLookAndFeel lf;

    g.fillAll (lf.findColour (juce::ResizableWindow::backgroundColourId));
    drawWidgets (g, lf);
    drawPrimitives (g);
    return image;
}

TEST (ChalkGallery, RendersEveryWidgetAndPrimitiveTheSameWayEveryTime)
{
    const auto first = renderGallery();
    const auto second = renderGallery();
    // EXPECT rather than ASSERT, so the picture is still written for viewing when the two renders
    // differ.
    EXPECT_TRUE (kelvane::test::sameImages (first, second));

    ASSERT_TRUE (kelvane::test::writePng (first, "chalk-gallery.png"));
    // A picture of one flat colour would compress to far less than 10000 bytes, so this also
    // catches a gallery that came out blank.
    EXPECT_GT (kelvane::test::testOutputDirectory().getChildFile ("chalk-gallery.png").getSize(), 10000);
}

} // namespace
