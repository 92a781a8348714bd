/*
 * Shows input and output peaks as three bars with two read-outs. A timer takes the peaks out of
 * the processor's atomics and feeds three smoothed states: one for both inputs together, one for
 * each output side. barMarks reduces a state to the heights that are drawn, and comparing them
 * before and after an update tells which rows to repaint. Painting copies a cached background,
 * then a slice of a cached dash strip per bar, and last the read-outs; both caches are rebuilt in
 * paint when the geometry or device grid changes.
 */
#include "ui/editor/IOMeter.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
constexpr float silenceFloor = 0.00001f;
constexpr juce::uint32 barSeeds[3] = { 4282u, 4895u, 5508u };
constexpr int scaleTicksDb[] = { -54, -48, -42, -36, -30, -24, -18, -12, -6, 0 };

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// The inner area of a bar's trough, where dashes, ticks and the hold line go.
struct BarInner
{
    float left, top, width, height, bottom;

    explicit BarInner (juce::Rectangle<float> bar)
        : left (bar.getX() + 2.0f),
          top (bar.getY() + 2.0f),
          width (juce::jmax (bar.getWidth() - 4.0f, 0.0f)),
          height (juce::jmax (bar.getHeight() - 4.0f, 0.0f)),
          bottom (top + height)
    {
    }
};
} // namespace

//==============================================================================
bool IOMeter::MeterState::update (float peak) noexcept
{
    // A peak that is not finite counts as silence, and such a level or hold restarts from the
    // peak; left in, a NaN would survive every later average.
    peak = finiteOrZero (peak);
    if (! std::isfinite (level))
        level = peak;
    if (! std::isfinite (hold))
        hold = peak;

    const float oldLevel = level, oldHold = hold;
    const int oldTicks = holdTicks;

    // Quick up, slow down. From 0, a peak of 1 gives 0.75 and then 0.9375 on the next update;
    // silence after a level of 1 gives 0.93, then about 0.865.
    const float k = peak > level ? 0.25f : 0.93f;
    level = (1.0f - k) * peak + k * level;
    // The decay alone would only come near 0. The snap waits for a peak of 0, so a faint but real
    // signal keeps its level above 0.
    if (level < silenceFloor && ! (peak > 0.0f))
        level = 0.0f;

    // The hold jumps to any peak that reaches it and restarts its count, waits the count out, then
    // loses 4 percent per update. In silence 0 >= 0 takes this first branch too, so the count
    // stays at its start value and update settles on returning false.
    if (peak >= hold)
    {
        hold = peak;
        holdTicks = holdTicksAfterPeak;
    }
    else if (holdTicks >= 1)
    {
        --holdTicks;
    }
    else
    {
        hold = juce::jmax (hold * 0.96f, 0.0f);
    }
    if (hold < silenceFloor)
        hold = 0.0f;

    return std::abs (level - oldLevel) > 0.000001f || std::abs (hold - oldHold) > 0.000001f || holdTicks != oldTicks;
}

float IOMeter::levelToDb (float linear) noexcept
{
    // The negated test also catches NaN, along with 0 and negative values. A level of 0.5 gives
    // about -6.02 dB.
    if (! (linear > 0.0f))
        return -60.0f;
    return juce::jmax (-60.0f, 20.0f * std::log10 (linear));
}

float IOMeter::levelToFraction (float linear) noexcept
{
    // The scale spans 63 dB, from -60 to +3: a level of 1 gives 60 / 63, about 0.952. Above +3 dB
    // the result passes 1, which barMarks caps.
    return (levelToDb (linear) + 60.0f) / 63.0f;
}

juce::String IOMeter::readoutText (float level)
{
    const float db = levelToDb (level);
    if (! (level > 0.0f) || db <= -59.5f)
        return juce::String::fromUTF8 ("-\xe2\x88\x9e");
    return juce::String (db, 1);
}

//==============================================================================
IOMeter::IOMeter (QuorvinaQAudioProcessor& p) : processor (p)
{
    setTooltip ("In/Out peak meter - readout turns red on a 0 dBFS clip - click to reset");
    // The panel covers every pixel: nothing beneath it needs painting.
    setOpaque (true);
    startTimer (33);
}

IOMeter::~IOMeter()
{
    stopTimer();
    background = {};
}

void IOMeter::timerCallback()
{
    // One exchange per peak: whatever the audio thread raised since the last tick is taken once.
    const float inLeft = finiteOrZero (processor.inputPeak[0].exchange (0.0f));
    const float inRight = finiteOrZero (processor.inputPeak[1].exchange (0.0f));
    const float outLeft = finiteOrZero (processor.outputPeak[0].exchange (0.0f));
    const float outRight = finiteOrZero (processor.outputPeak[1].exchange (0.0f));

    const float in = juce::jmax (inLeft, inRight);
    MeterState* states[] = { &inputMeter, &outputLeftMeter, &outputRightMeter };
    // Taken before the updates below overwrite the states, since the repaint area is the
    // difference between old and new marks.
    BarMarks before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = barMarks (i, *states[i]);
    inputMeter.update (in);
    outputLeftMeter.update (outLeft);
    outputRightMeter.update (outRight);

    // Clips are judged on the raw peak, not the smoothed level: from silence a single peak of 1
    // lifts the level only to 0.75 yet sets the flag, which then stays until a click.
    if (in >= 1.0f)
        inputClipped = true;
    if (outLeft >= 1.0f || outRight >= 1.0f)
        outputClipped = true;

    // Each bar repaints the rows its marks moved through, a read-out when its text or colour
    // changed.
    for (int i = 0; i < 3; ++i)
    {
        const auto changed = changedBarArea (i, before[i], barMarks (i, *states[i]));
        if (! changed.isEmpty())
            repaint (changed);
    }
    const Readout readouts[] = { readoutOf (inputMeter, inputClipped), readoutOf (louderOutput(), outputClipped) };
    for (int i = 0; i < 2; ++i)
        if (readouts[i] != shownReadouts[i])
        {
            shownReadouts[i] = readouts[i];
            repaint (readoutArea (i));
        }
}

void IOMeter::mouseDown (const juce::MouseEvent&)
{
    if (! inputClipped && ! outputClipped)
        return;
    inputClipped = false;
    outputClipped = false;
    shownReadouts[0] = readoutOf (inputMeter, false);
    shownReadouts[1] = readoutOf (louderOutput(), false);
    repaint (readoutArea (0));
    repaint (readoutArea (1));
}

//==============================================================================
juce::Rectangle<float> IOMeter::barBounds (int index) const noexcept
{
    const int w = getWidth();
    // The input bar stands 8 from the left edge; the output pair is 4 apart and ends 8 from the
    // right edge. The height leaves 16 above for the captions and 24 below for the read-outs.
    const int x = index == 0 ? 8 : (index == 1 ? w - 56 : w - 30);
    return { (float) x, 16.0f, 22.0f, (float) (getHeight() - 40) };
}

juce::Rectangle<int> IOMeter::barArea (int index) const noexcept
{
    // Dashes and the hold line stay inside the trough; a pixel more for their anti-aliased edges.
    return barBounds (index).expanded (1.0f).getSmallestIntegerContainer();
}

IOMeter::BarMarks IOMeter::barMarks (int index, const MeterState& state) const noexcept
{
    const BarInner inner (barBounds (index));
    BarMarks marks;
    if (! (inner.height > 0.0f))
        return marks;
    const float f = juce::jmin (levelToFraction (state.level), 1.0f);
    const float topOfLevel = inner.bottom - f * inner.height;
    float topDash = inner.bottom - 2.0f;
    // Dashes sit at bottom - 2 and every 3 above, and the top one is the highest still under the
    // level. With the inner area from 18 to 144, a level of 1 reaches y 24; the dashes climb 142,
    // 139 and so on to 25, as 22 would be past it. rebuildDashStrip steps through the same
    // heights, which lets drawBar cut the strip by topDash.
    if (f > 0.001f && topDash > topOfLevel)
    {
        while (topDash - 3.0f > topOfLevel)
            topDash -= 3.0f;
        marks.topDash = topDash;
    }
    const float fh = juce::jmin (levelToFraction (state.hold), 1.0f);
    if (fh > 0.001f)
        marks.hold = inner.bottom - fh * inner.height;
    return marks;
}

juce::Rectangle<int> IOMeter::changedBarArea (int index, BarMarks before, BarMarks after) const noexcept
{
    // A dash and the hold line's chalk reach 1.6 px above and below their height, with their
    // anti-aliased edges; dashes come and go between the two top dashes.
    constexpr float reach = 3.0f;
    const auto bar = barArea (index);
    const float bottom = BarInner (barBounds (index)).bottom;
    juce::Rectangle<float> rows;
    auto add = [&rows, &bar] (float top, float bottomRow)
    {
        const auto band = juce::Rectangle<float> ((float) bar.getX(), top - reach, (float) bar.getWidth(),
                                                  bottomRow - top + 2.0f * reach);
        rows = rows.isEmpty() ? band : rows.getUnion (band);
    };
    // A negative mark means no dash and counts here as the bar's bottom, so the first dashes to
    // appear repaint the whole stretch down to it. A top dash going from 40 to 25 gives rows 22 to
    // 43.
    if (before.topDash != after.topDash)
    {
        const float a = before.topDash < 0.0f ? bottom : before.topDash;
        const float b = after.topDash < 0.0f ? bottom : after.topDash;
        add (juce::jmin (a, b), juce::jmax (a, b));
    }
    if (before.hold != after.hold)
        for (float y : { before.hold, after.hold })
            if (y >= 0.0f)
                add (y, y);
    return rows.getSmallestIntegerContainer().getIntersection (bar);
}

IOMeter::Readout IOMeter::readoutOf (const MeterState& state, bool clipped)
{
    const float db = levelToDb (state.level);
    return { readoutText (state.level), clipped ? Palette::chalkRed : (db <= -59.5f ? Palette::dim : Palette::text) };
}

const IOMeter::MeterState& IOMeter::louderOutput() const noexcept
{
    return outputRightMeter.level > outputLeftMeter.level ? outputRightMeter : outputLeftMeter;
}

juce::Rectangle<int> IOMeter::readoutArea (int index) const noexcept
{
    // 19 is the middle of the input bar (8 + 11) and the width less 32 the middle of the output
    // pair. Centres and widths repeat those passed in paint, so both places must change together.
    const int centre = index == 0 ? 19 : getWidth() - 32, width = index == 0 ? 40 : 48;
    return { centre - width / 2 - 1, getHeight() - 20, width + 2, 15 };
}

void IOMeter::rebuildBackground (int width, int height, const DeviceGrid& grid)
{
    // Opaque, at the device pixels it is drawn on: a copy, as crisp as the bars drawn over it.
    backgroundGrid = grid;
    background = juce::Image (juce::Image::RGB, grid.pixelsOfSize (width, height).getWidth(),
                              grid.pixelsOfSize (width, height).getHeight(), true);
    juce::Graphics g (background);
    g.addTransform (grid.toPixels());
    const auto h = (float) height;

    g.fillAll (Palette::panel);
    drawChalkLine (g, { 0.5f, 0.0f }, { 0.5f, h }, Palette::chalkWhite.withAlpha ((juce::uint8) 36), 1.0f, 4327u);

    g.setFont (handFont (11.0f));
    g.setColour (Palette::chalkDim);
    g.drawText ("IN", juce::Rectangle<int> (4, 2, 30, 11), juce::Justification::centred, true);
    g.drawText ("OUT", juce::Rectangle<int> (width - 60, 2, 56, 11), juce::Justification::centred, true);

    for (int i = 0; i < 3; ++i)
    {
        const auto bar = barBounds (i);
        const auto seed = barSeeds[i];

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (bar, 3.0f);
        drawChalkStroke (g, makeWobblyRoundedRect (bar, seed, 0.8f, 3.0f),
                         Palette::chalkWhite.withAlpha ((juce::uint8) 140), 1.2f, seed + 5u, true);

        const BarInner inner (bar);
        for (int db : scaleTicksDb)
        {
            // The same mapping as levelToFraction, so ticks line up with the levels: with the
            // inner area from 18 to 144, 0 dB falls at 24 and -12 dB at 48.
            const float y = inner.bottom - inner.height * juce::jlimit (0.0f, 1.0f, ((float) db + 60.0f) / 63.0f);
            const bool zero = db == 0;
            juce::Path tick;
            tick.startNewSubPath (inner.left, y);
            tick.lineTo (inner.left + (zero ? inner.width : 5.0f), y);
            drawChalkStroke (g, tick, Palette::chalkWhite.withAlpha ((juce::uint8) (zero ? 115 : 71)), 1.0f,
                             (juce::uint32) (31 * db + 2170) + seed, true);
        }
    }
}

void IOMeter::drawDash (juce::Graphics& g, float left, float width, float y, float redLine, float yellowLine)
{
    // The dash pattern depends only on its height, so a steady level redraws identically.
    const auto s = (juce::uint32) (juce::int32) y * 197u + 61713u;
    // y grows downwards, so smaller is louder. With the inner area from 18 to 144 the limits lie
    // at 30 and 48: the dash at 28 is red, those from 31 to 46 are yellow, and 49 and below take
    // the band colour.
    const auto colour = y < redLine ? Palette::chalkRed : (y < yellowLine ? Palette::chalkYellow : bandColour (3));
    g.setColour (colour.withAlpha (0.55f + 0.35f * hash01 (s + 13u)));
    drawShortLine (g, { left + 1.0f + 1.5f * hash01 (s), y,
                        left + width - 1.0f - 1.5f * hash01 (s + 7u), y - 0.6f + 1.2f * hash01 (s + 23u) },
                   2.0f);
}

void IOMeter::rebuildDashStrip (int index, const DeviceGrid& grid)
{
    auto& strip = dashStrips[index];
    const auto bar = barBounds (index);
    strip.bar = bar;
    strip.grid = grid;
    // Drawn as if the bar stood at x 0, at its own place between device pixels, so bars that
    // share that place (all of them on whole pixels) get the very same dashes.
    const float left = bar.getX() * grid.scale + grid.fraction.x;
    // The whole part says where the strip is copied to, and the fraction is drawn into it. A bar
    // at x 71 on a scale of 1.5 with no grid offset lands at 106.5: whole part 106, fraction 0.5,
    // and 22 * 1.5 + 0.5 = 33.5 rounds up to 34 columns.
    const float fraction = left - std::floor (left);
    strip.pixels = { (int) std::floor (left), 0, (int) std::ceil (bar.getWidth() * grid.scale + fraction),
                     (int) std::ceil (bar.getBottom() * grid.scale + grid.fraction.y) };
    strip.image = juce::Image (juce::Image::ARGB, juce::jmax (1, strip.pixels.getWidth()), juce::jmax (1, strip.pixels.getHeight()), true);

    const BarInner inner (bar.withX (0.0f));
    juce::Graphics g (strip.image);
    g.addTransform (juce::AffineTransform::scale (grid.scale).translated (fraction, grid.fraction.y));
    const float redLine = inner.bottom - inner.height * 19.0f / 21.0f;      // -3 dB
    const float yellowLine = inner.bottom - inner.height * 16.0f / 21.0f;   // -12 dB
    for (float y = inner.bottom - 2.0f; y > inner.top; y -= 3.0f)
        drawDash (g, inner.left, inner.width, y, redLine, yellowLine);
}

void IOMeter::drawBar (juce::Graphics& g, const DeviceGrid& grid, int index, const MeterState& state)
{
    const auto bar = barBounds (index);
    const BarInner inner (bar);
    if (! (inner.height > 0.0f))
        return;

    const auto marks = barMarks (index, state);
    if (marks.topDash >= 0.0f)
    {
        const float topDash = marks.topDash;
        // Every dash is drawn once into a strip; a bar copies the part of it from its top dash
        // down. Dashes reach 1.6 px above and below their height and lie 3 px apart, so the rows
        // from where the dash above the top one ends down hold exactly the dashes the level
        // covers, and the top dash's upper rows are drawn on their own.
        auto& strip = dashStrips[index];
        // The level is no part of this test: a moving meter changes just how much of the strip is
        // copied.
        if (strip.image.isNull() || strip.grid != grid || strip.bar != bar)
            rebuildDashStrip (index, grid);

        // The dash above ends at topDash - 3 + 1.6, hence 1.4. For a top dash at 25 and no offset
        // this gives row 24 at scale 1 and row 48 at scale 2; rounding up keeps that dash's last
        // partial row out of the copy.
        const int cut = (int) std::ceil ((topDash - 1.4f) * grid.scale + grid.fraction.y);
        {
            ScopedDevicePixels device (g, grid);
            const auto& p = strip.pixels;
            const juce::Rectangle<int> rows (p.getX(), cut, p.getWidth(), p.getBottom() - cut);
            const auto area = rows.getIntersection (p);
            g.setOpacity (1.0f);
            g.drawImage (strip.image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         area.getX() - p.getX(), area.getY() - p.getY(), area.getWidth(), area.getHeight());
        }
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (grid.toPixels().inverted());
            const int above = (int) std::ceil (4.0f * grid.scale);
            // The clip is set in device pixels and ends where the copy begins, so no row of the
            // translucent top dash is painted twice and comes out stronger. At scale 1 with cut 24
            // it holds rows 20 to 23.
            if (g.reduceClipRegion (juce::Rectangle<int> (grid.column (bar.getX()), cut - above,
                                                          (int) std::ceil (bar.getWidth() * grid.scale) + 1, above)))
            {
                g.addTransform (grid.toPixels());
                // Same height and colour limits as in the strip, so the part above the cut gets
                // the same pattern and colour as the part below.
                drawDash (g, inner.left, inner.width, topDash, inner.bottom - inner.height * 19.0f / 21.0f,
                          inner.bottom - inner.height * 16.0f / 21.0f);
            }
        }
    }

    if (marks.hold >= 0.0f)
    {
        const float yh = marks.hold;
        // Drawn after the dashes so that it stays on top. The seed follows the height in sevenths
        // of a pixel, so a still line redraws alike.
        drawChalkLine (g, { inner.left + 1.0f, yh }, { inner.left + inner.width - 1.0f, yh },
                       juce::Colours::white.withAlpha ((juce::uint8) 217), 1.8f,
                       (juce::uint32) (juce::int32) (yh * 7.0f) + 65191u);
    }
}

void IOMeter::drawReadout (juce::Graphics& g, int centreX, int width, const Readout& readout) const
{
    g.setColour (readout.colour);
    g.drawFittedText (readout.text, { centreX - width / 2, getHeight() - 19, width, 13 }, juce::Justification::centred,
                      1, 0.55f);
}

void IOMeter::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto grid = DeviceGrid::of (*this, g);
    if (background.isNull() || backgroundGrid != grid || background.getBounds() != grid.pixelsOfSize (w, h))
        rebuildBackground (w, h, grid);
    {
        // Only the pixels the clip holds are copied; an image takes the current colour's
        // opacity, and a parent's paint leaves its last colour.
        ScopedDevicePixels device (g, grid);
        const auto area = g.getClipBounds().getIntersection (background.getBounds());
        g.setOpacity (1.0f);
        g.drawImage (background, area.getX(), area.getY(), area.getWidth(), area.getHeight(), area.getX(), area.getY(),
                     area.getWidth(), area.getHeight());
    }

    const MeterState* states[] = { &inputMeter, &outputLeftMeter, &outputRightMeter };
    for (int i = 0; i < 3; ++i)
        if (g.clipRegionIntersects (barArea (i)))
            drawBar (g, grid, i, *states[i]);

    // The read-outs are built from the current states; shownReadouts serves the timer for spotting
    // changes and is not drawn from.
    g.setFont (monoFont (10.5f));
    drawReadout (g, 19, 40, readoutOf (inputMeter, inputClipped));
    drawReadout (g, w - 32, 48, readoutOf (louderOutput(), outputClipped));
}
} // namespace kelvane::ui
