// The recorder says what a drawing covers and how it looks without drawing it: every pixel the
// same drawing puts on a picture lies inside the recorded area (at window scales from 0.75 to
// 1.5, glyphs that reach past their outline included), large paths are covered along their
// course instead of by their bounds, the key changes with anything drawn and with nothing else,
// and invisible drawing covers nothing.

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/CoverageRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using kelvane::ui::CoverageRecorder;

using Drawing = std::function<void (juce::Graphics&)>;

const juce::Rectangle<int> canvas (0, 0, 400, 300);

CoverageRecorder record (const Drawing& draw, CoverageRecorder::Keeps keeps = CoverageRecorder::Keeps::lookAndArea)
{
    CoverageRecorder recorder (canvas, keeps);
    juce::Graphics g (recorder);
    draw (g);
    return recorder;
}

// The drawing on a transparent picture of the canvas at a scale.
juce::Image render (const Drawing& draw, float scale)
{
    const auto size = canvas.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// Pixels the drawing reached that lie outside the area, scaled as the window scales a repaint
// of it (whole pixels containing each rectangle).
int pixelsOutside (const juce::Image& image, const juce::RectangleList<int>& area, float scale)
{
    juce::RectangleList<int> pixels;
    for (const auto& r : area)
        pixels.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
    int outside = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0 && ! pixels.containsPoint ({ x, y }))
                ++outside;
    return outside;
}

juce::int64 areaOf (const juce::RectangleList<int>& area)
{
    juce::int64 a = 0;
    for (const auto& r : area)
        a += (juce::int64) r.getWidth() * r.getHeight();
    return a;
}

juce::Path curveAcross()
{
    juce::Path p;
    for (float x = 0.0f; x <= 400.0f; x += 4.0f)
    {
        const juce::Point<float> point (x, 150.0f - 100.0f * std::exp (-std::pow ((x - 200.0f) / 20.0f, 2.0f)));
        if (x == 0.0f)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }
    return p;
}

struct Row
{
    const char* what;
    Drawing draw;
};

const Row drawings[] = {
    { "a filled rectangle", [] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.fillRect (juce::Rectangle<float> (10.3f, 20.7f, 50.2f, 3.1f)); } },
    { "a rotated rounded box", [] (juce::Graphics& g)
      {
          g.addTransform (juce::AffineTransform::rotation (0.3f, 100.0f, 100.0f));
          g.setColour (juce::Colours::red.withAlpha (0.4f));
          g.fillRoundedRectangle ({ 80.0f, 90.0f, 60.0f, 20.0f }, 4.0f);
      } },
    { "a stroked curve across the canvas", [] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.strokePath (curveAcross(), juce::PathStrokeType (1.0f)); } },
    { "a chalk stroke", [] (juce::Graphics& g)
      {
          kelvane::ui::drawChalkStroke (g, kelvane::ui::makeWobblyRoundedRect ({ 40.0f, 40.0f, 200.0f, 120.0f }, 7u, 0.8f, 2.0f),
                                        juce::Colours::yellow.withAlpha (0.6f), 1.1f, 12u, false);
      } },
    { "text in the hand font, rotated", [] (juce::Graphics& g)
      {
          g.addTransform (juce::AffineTransform::rotation (0.06f, 50.0f, 200.0f));
          g.setFont (kelvane::ui::handFont (16.0f));
          g.setColour (juce::Colours::white);
          g.drawText ("Whimsy +12.5 dB", juce::Rectangle<float> (50.0f, 190.0f, 200.0f, 22.0f), juce::Justification::centredLeft, false);
      } },
    { "text in the mono font", [] (juce::Graphics& g)
      {
          g.setFont (kelvane::ui::monoFont (10.0f));
          g.setColour (juce::Colours::grey);
          g.drawText ("372 Hz · F#4 +18c · -32 dB", juce::Rectangle<float> (200.0f, 250.0f, 190.0f, 12.0f), juce::Justification::centredLeft, false);
      } },
    { "a drop shadow", [] (juce::Graphics& g) { juce::DropShadow (juce::Colours::black.withAlpha (0.45f), 14, { 0, 4 }).drawForRectangle (g, { 150, 60, 120, 80 }); } },
    { "a line", [] (juce::Graphics& g) { g.setColour (juce::Colours::green); g.drawLine (5.0f, 295.0f, 395.0f, 5.0f, 1.5f); } },
    { "a picture", [] (juce::Graphics& g)
      {
          // One picture for every drawing: a picture is known by its pixels' place.
          static const juce::Image picture = []
          {
              juce::Image made (juce::Image::ARGB, 30, 20, true);
              made.clear (made.getBounds(), juce::Colours::blue);
              return made;
          }();
          g.drawImageAt (picture, 300, 30);
      } },
    { "a clipped ellipse", [] (juce::Graphics& g)
      {
          juce::Graphics::ScopedSaveState saved (g);
          g.reduceClipRegion (0, 0, 120, 300);
          g.setColour (juce::Colours::white);
          g.fillEllipse (100.0f, 100.0f, 60.0f, 60.0f);
      } },
};

TEST (CoverageRecorder, EveryPixelADrawingPutsLiesInItsArea)
{
    for (const auto& row : drawings)
    {
        const auto recorder = record (row.draw);
        ASSERT_FALSE (recorder.isEmpty()) << row.what;
        EXPECT_LE (recorder.area().getNumRectangles(), CoverageRecorder::maxRectangles) << row.what;
        for (const float scale : { 1.0f, 1.25f, 0.75f })
            EXPECT_EQ (pixelsOutside (render (row.draw, scale), recorder.area(), scale), 0) << row.what << " at scale " << scale;
        // The look alone is the same key: a changed drawing is told from it before its area is asked for.
        EXPECT_EQ (record (row.draw, CoverageRecorder::Keeps::lookOnly).look(), recorder.look()) << row.what;
    }
}

// Where a drawing's pixels reach past its geometry, the area's margin must take them in: the
// renderer puts a line of text on a whole device pixel row and hints it vertically, so a glyph
// whose outline rises above the font's line (an accented capital in a memo) can put pixels up to
// a pixel above its outline. Swept across a cell, some place puts that pixel in the cell above.
TEST (CoverageRecorder, GlyphsRisingPastTheirLineStayInTheirAreaAtEveryScale)
{
    struct Font
    {
        const char* what;
        bool mono;
        float height;
    };
    const Font fonts[] = { { "hand 11", false, 11.0f }, { "mono 8.5", true, 8.5f }, { "mono 11", true, 11.0f }, { "mono 14", true, 14.0f } };
    const juce::String text (juce::CharPointer_UTF8 ("\xc3\x85ngstr\xc3\xb6m \xc3\x89lan \xc3\x87" "a jg"));
    for (const auto& font : fonts)
        for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            // Every eighth of a unit across a cell, both ways at once.
            int placesOutside = 0, most = 0;
            float firstPlace = 0.0f;
            for (int eighth = 0; eighth < 8 * CoverageRecorder::cellSize; ++eighth)
            {
                const float offset = (float) eighth / 8.0f;
                const Drawing draw = [&] (juce::Graphics& g)
                {
                    g.setFont (font.mono ? kelvane::ui::monoFont (font.height) : kelvane::ui::handFont (font.height));
                    g.setColour (juce::Colours::white);
                    g.drawText (text, juce::Rectangle<float> (16.0f + offset, 16.0f + offset, 200.0f, 16.0f),
                                juce::Justification::centredLeft, false);
                };
                if (const int n = pixelsOutside (render (draw, scale), record (draw).area(), scale); n > 0)
                {
                    if (placesOutside++ == 0)
                        firstPlace = offset;
                    most = juce::jmax (most, n);
                }
            }
            EXPECT_EQ (placesOutside, 0) << font.what << " at scale " << scale << ": pixels outside the area at "
                                         << placesOutside << " of 64 places (first moved by " << firstPlace
                                         << "), at most " << most;
        }
}

TEST (CoverageRecorder, ALargeThinPathIsCoveredAlongItsCourse)
{
    const Drawing curve = [] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.strokePath (curveAcross(), juce::PathStrokeType (1.0f)); };
    const auto area = record (curve).area();
    const auto bounds = curveAcross().getBounds();

    // The curve's bounds hold a bell 100 units high; its course covers a fraction of that.
    EXPECT_LT (areaOf (area), (juce::int64) (0.5 * bounds.getWidth() * bounds.getHeight()));
    // A box of text is one rectangle, a little larger than its glyphs.
    const auto text = record (drawings[5].draw).area();
    EXPECT_EQ (text.getNumRectangles(), 1);
    EXPECT_LT (text.getBounds().getHeight(), 32);
}

TEST (CoverageRecorder, TheKeyChangesWithWhatIsDrawnAndOnlyWithIt)
{
    auto text = [] (const juce::String& s, juce::Colour c, float x)
    {
        return [s, c, x] (juce::Graphics& g)
        {
            g.setFont (kelvane::ui::monoFont (10.0f));
            g.setColour (c);
            g.drawText (s, juce::Rectangle<float> (x, 10.0f, 120.0f, 12.0f), juce::Justification::centredLeft, false);
        };
    };
    const auto base = record (text ("-32 dB", juce::Colours::grey, 20.0f)).look();
    EXPECT_EQ (record (text ("-32 dB", juce::Colours::grey, 20.0f)).look(), base);
    struct Change { const char* what; Drawing draw; };
    const Change changes[] = {
        { "another text", text ("-33 dB", juce::Colours::grey, 20.0f) },
        { "another colour", text ("-32 dB", juce::Colours::grey.withAlpha (0.9f), 20.0f) },
        { "another place", text ("-32 dB", juce::Colours::grey, 20.5f) },
        { "another font", [] (juce::Graphics& g)
          {
              g.setFont (kelvane::ui::handFont (10.0f));
              g.setColour (juce::Colours::grey);
              g.drawText ("-32 dB", juce::Rectangle<float> (20.0f, 10.0f, 120.0f, 12.0f), juce::Justification::centredLeft, false);
          } },
        { "a shape added", [text] (juce::Graphics& g)
          {
              text ("-32 dB", juce::Colours::grey, 20.0f) (g);
              g.fillRect (1.0f, 1.0f, 2.0f, 2.0f);
          } },
    };
    for (const auto& c : changes)
        EXPECT_NE (record (c.draw).look(), base) << c.what;

    // The state a drawing passes through without drawing leaves no trace.
    const auto same = record ([text] (juce::Graphics& g)
    {
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::scale (3.0f));
            g.setColour (juce::Colours::red);
        }
        text ("-32 dB", juce::Colours::grey, 20.0f) (g);
    }).look();
    EXPECT_EQ (same, base);
}

TEST (CoverageRecorder, WhatDrawsNothingCoversNothing)
{
    const Row invisible[] = {
        { "a transparent colour", [] (juce::Graphics& g) { g.setColour (juce::Colours::transparentBlack); g.fillRect (10, 10, 50, 50); } },
        { "opacity 0", [] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.setOpacity (0.0f); g.fillEllipse (10.0f, 10.0f, 40.0f, 40.0f); } },
        { "outside the canvas", [] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.fillRect (500, 500, 20, 20); } },
        { "under an empty clip", [] (juce::Graphics& g)
          {
              g.reduceClipRegion (0, 0, 10, 10);
              g.reduceClipRegion (50, 50, 10, 10);
              g.setColour (juce::Colours::white);
              g.fillRect (0, 0, 100, 100);
          } },
    };
    for (const auto& row : invisible)
    {
        const auto recorder = record (row.draw);
        EXPECT_TRUE (recorder.isEmpty()) << row.what;
        EXPECT_TRUE (recorder.area().isEmpty()) << row.what;
        EXPECT_EQ (recorder.look(), CoverageRecorder (canvas).look()) << row.what;
    }

    // Coordinates far beyond any board are taken as the whole canvas, never as nothing.
    const auto wild = record ([] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.fillRect (juce::Rectangle<float> (-1.0e9f, 5.0f, 2.0e9f, 3.0f)); });
    EXPECT_FALSE (wild.area().isEmpty());
}
} // namespace
