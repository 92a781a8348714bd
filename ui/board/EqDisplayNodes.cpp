#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/PictureKey.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/DevicePixels.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
const juce::Colour nodeDisc { 0xff1c2b22u };

// "At alpha a" with a outside 0..1 taken to the nearest end.
juce::Colour atAlpha (juce::Colour c, float a)
{
    return c.withAlpha (juce::jlimit (0.0f, 1.0f, a));
}

// "With alpha times f": the colour's own alpha scaled, capped at opaque.
juce::Colour alphaTimes (juce::Colour c, float f)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c.getAlpha() * juce::jmax (0.0f, f))));
}

// A dashed 12 x 12 circle (dashes of 3 and 2 px, 1 px wide) around a centre.
void fillDashedCircle (juce::Graphics& g, juce::Point<float> centre)
{
    juce::Path circle;
    circle.addEllipse (centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f);
    const float dashes[] = { 3.0f, 2.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, circle, dashes, 2);
    g.fillPath (dashed);
}

// Narrows the clip to the area the following shapes stay in. Every path fill is rasterised into a
// table as tall as the clip, so on a small clip a node's small shapes cost little; the pixels are
// the same as long as the area holds the shapes with their anti-aliased edges.
void clipToArea (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (std::abs (area.getX()) < 1.0e6f && std::abs (area.getY()) < 1.0e6f && area.getWidth() < 1.0e6f
        && area.getHeight() < 1.0e6f)
        g.reduceClipRegion (area.getSmallestIntegerContainer());
}

// Chalk strokes join a curve's end points straight: a curved path is handed over as its polyline.
juce::Path flattened (const juce::Path& path)
{
    juce::Path polyline;
    juce::PathFlatteningIterator it (path, {}, 0.25f);
    bool started = false;
    while (it.next())
    {
        if (! started || it.subPathIndex == 0)
            polyline.startNewSubPath (it.x1, it.y1);
        started = true;
        polyline.lineTo (it.x2, it.y2);
    }
    return polyline;
}

// The response of one previewed band: its linear-phase picture, or the product of its IIR sections.
struct PreviewBand
{
    int type = FilterType::bell;
    int slope = 0;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
    bool linearPhase = false;
};
} // namespace

//==============================================================================
void EqDisplay::startMascotReaction (MascotReactionKind kind)
{
    if (! mascotReactionsEnabled)
        return;
    mascotTicks = 36;
    mascotReaction = (int) kind;
    ++mascotSerial;
}

//==============================================================================
void EqDisplay::drawNode (juce::Graphics& g, int band, int channel) const
{
    if (band < 0 || band >= numBands)
        return;
    const auto& bp = bandParams[band];
    const auto pos = nodePosition (band);
    const float select = selectAnim[band], hover = hoverAnim[band], multi = multiSelectAnim[band];
    const float t = (6.0f + hover + 3.0f * juce::jmax (select, 0.0f)) * juce::jlimit (0.6f, 1.0f, 1.0f + juce::jmin (select, 0.0f));

    auto colour = tintForBypass (bandColour (band));
    if (isOn (bp.bypass))
        colour = alphaTimes (colour, 0.35f);
    if (listenGlow > 0.02f && band != listenGlowBand)
        colour = alphaTimes (colour, 1.0f - 0.65f * listenGlow);

    channel = juce::jlimit (0, 4, channel);
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> tagArea (juce::jlimit (2.0f, juce::jmax (2.0f, w - 16.0f), pos.x + t + 3.0f),
                                          juce::jlimit (2.0f, juce::jmax (2.0f, h - 12.0f), pos.y - t - 13.0f), 14.0f, 10.0f);
    // The glow reaches t + 7 from the centre, the drag ring t + 4.7; the tag's glyph stays within
    // a few pixels of its box.
    juce::Graphics::ScopedSaveState saved (g);
    auto area = juce::Rectangle<float> (pos, pos).expanded (t + 10.0f);
    if (channel != 0)
        area = area.getUnion (tagArea.expanded (8.0f));
    clipToArea (g, area);

    const bool dragged = draggingNode && dragBand == band;
    const float u = dragged ? 0.3f : 0.12f * select + 0.1f * hover + 0.2f * multi;
    if (dragged || u > 0.005f)
        drawGlowDot (g, pos, t + 7.0f, colour, 3.3f * u * chalkStrength);

    NodeLook look;
    look.radius = t;
    look.fill = juce::jmax (0.35f * multi, select);
    look.select = select;
    look.thickness = 2.0f + 0.4f * juce::jmax (multi, select, hover);
    look.chalk = chalkStrength;
    look.colour = colour.getARGB();
    look.dragged = dragged;

    // The body comes from a picture of it at device pixels, drawn with the node at the same
    // place within its pixel and kept while its look holds: a copy instead of some thirty chalk
    // pieces.
    const auto grid = DeviceGrid::of (*this, g);
    const auto centre = pos.transformedBy (grid.toPixels());
    if (std::abs (centre.x) < 1.0e6f && std::abs (centre.y) < 1.0e6f)
    {
        const juce::Point<int> whole ((int) std::floor (centre.x), (int) std::floor (centre.y));
        look.scale = grid.scale;
        look.fraction = centre - whole.toFloat();
        // The number's box is rounded in board units, so two nodes at the same place within a
        // pixel can still have it a pixel apart.
        look.numberBox = juce::Point<float> ((float) juce::roundToInt (pos.x - t), (float) juce::roundToInt (pos.y - t)) - pos;
        // The drag ring reaches t + 4.7 with its width, the number stays inside the disc.
        const int half = (int) std::ceil ((t + 8.0f) * grid.scale) + 1;
        auto& sprite = nodeSprites[band];
        if (! sprite.holds (look))
        {
            sprite.look = look;
            ++sprite.builds;
            sprite.image = juce::Image (juce::Image::ARGB, 2 * half + 2, 2 * half + 2, true);
            juce::Graphics sg (sprite.image);
            sg.addTransform (grid.toPixels().translated ((float) (half - whole.x), (float) (half - whole.y)));
            drawNodeBody (sg, band, pos, look);
        }
        ScopedDevicePixels device (g, grid);
        g.setOpacity (1.0f);
        g.drawImageAt (sprite.image, whole.x - half, whole.y - half);
    }
    else
        drawNodeBody (g, band, pos, look);

    if (channel != 0)
    {
        static const char* const tags[] = { "", "L", "R", "M", "S" };
        g.setFont (handFont (11.0f));
        g.setColour (alphaTimes (colour, chalkStrength));
        g.drawText (tags[channel], tagArea, juce::Justification::centred, true);
    }
}

bool EqDisplay::NodeLook::operator== (const NodeLook& other) const noexcept
{
    return radius == other.radius && fill == other.fill && select == other.select && thickness == other.thickness
           && chalk == other.chalk && colour == other.colour && dragged == other.dragged && scale == other.scale
           && fraction == other.fraction && numberBox == other.numberBox;
}

// The disc, its fill, the chalk ring (and the drag ring) and the number of one node at pos.
void EqDisplay::drawNodeBody (juce::Graphics& g, int band, juce::Point<float> pos, const NodeLook& look) const
{
    const float t = look.radius;
    const juce::Colour colour (look.colour);
    const juce::Rectangle<float> disc (pos.x - t, pos.y - t, 2.0f * t, 2.0f * t);
    g.setColour (nodeDisc);
    g.fillEllipse (disc);
    if (look.fill > 0.01f)
    {
        g.setColour (atAlpha (colour, look.fill * look.chalk));
        g.fillEllipse (disc);
    }

    const auto b = (juce::uint32) band;
    drawChalkStroke (g, makeWobblyCircle (pos, t, 61u * b + 36877u, 1.0f), alphaTimes (colour, look.chalk),
                     look.thickness, 61u * b + 36882u, true);
    if (look.dragged)
        drawChalkStroke (g, makeWobblyCircle (pos, t + 3.0f, 17u * b + 54182u, 1.2f),
                         atAlpha (juce::Colours::white, 0.6f * look.chalk), 1.0f, 17u * b + 54187u, true);

    // A selected node shows a dark number on a filled disc.
    g.setFont (monoFont (10.0f));
    g.setColour (alphaTimes (colour.interpolatedWith (nodeDisc, juce::jmax (look.select, 0.0f)), look.chalk));
    g.drawText (juce::String (band + 1),
                juce::Rectangle<int> (juce::roundToInt (pos.x - t), juce::roundToInt (pos.y - t), juce::roundToInt (2.0f * t),
                                      juce::roundToInt (2.0f * t)),
                juce::Justification::centred, true);
}

//==============================================================================
void EqDisplay::drawDynamicHandle (juce::Graphics& g, int band) const
{
    if (band < 0 || band >= numBands)
        return;
    const auto& bp = bandParams[band];
    if (! bandSupportsDynamics (band) || isOn (bp.bypass))
        return;
    const auto colour = tintForBypass (bandColour (band));
    const auto node = nodePosition (band);
    if (offersDynamics (band))
    {
        drawDynamicsOffer (g, band, colour, node);
        return;
    }
    const auto target = dynTargetPosition (band);
    drawRangeHandle (g, band, colour, node, target);
    const bool recentlyActive = dynLastActiveTick[band] > 0 && tickCount - dynLastActiveTick[band] < 30;
    if (band == hoveredBand || band == hoveredDynHandle || band == selectedBand || recentlyActive)
        drawDynamicTrace (g, band, node, target);
}

// The line from the node to the range handle, the live level dot, the handle and the arc of the
// gain the dynamics take now.
void EqDisplay::drawRangeHandle (juce::Graphics& g, int band, juce::Colour colour, juce::Point<float> node,
                                 juce::Point<float> target) const
{
    const float level = finiteOr (bandGainDb (band) + engineDynamicGain (band), 0.0f);
    // The handle, the level dot and the arc (radius at most 15) lie within 22 of the line's ends.
    juce::Graphics::ScopedSaveState saved (g);
    clipToArea (g, juce::Rectangle<float> (node, target)
                       .getUnion (juce::Rectangle<float> (node.x, dbToY (level), 0.0f, 0.0f))
                       .expanded (22.0f));
    g.setColour (atAlpha (colour, 0.3f * chalkStrength));
    g.drawLine (juce::Line<float> (node, target), 2.0f);

    g.setColour (atAlpha (colour, 0.85f * chalkStrength));
    g.fillEllipse (node.x - 2.5f, dbToY (level) - 2.5f, 5.0f, 5.0f);

    const juce::Rectangle<float> handle (target.x - 6.0f, target.y - 6.0f, 12.0f, 12.0f);
    g.setColour (nodeDisc);
    g.fillEllipse (handle);
    g.setColour (alphaTimes (colour, chalkStrength));
    g.drawEllipse (handle, 2.0f);

    const float range = bandSettings (band).rangeDb;
    const float shown = finiteOr (dynGainSmoothed[band], 0.0f);
    if (std::abs (shown) <= 0.05f)
        return;
    // A full range fills three quarters of a circle, clockwise from 12 o'clock.
    const float fraction = juce::jlimit (0.0f, 1.0f, std::abs (shown) / juce::jmax (std::abs (range), 1.0f));
    const float r = 3.0f * juce::jmax (selectAnim[band], 0.0f) + hoverAnim[band] + 6.0f + 5.0f;
    juce::Path arc;
    arc.addCentredArc (node.x, node.y, r, r, 0.0f, 0.0f, fraction * 0.75f * juce::MathConstants<float>::twoPi, true);
    g.setColour (atAlpha (tintForBypass (Palette::chalkBlue), 0.85f * chalkStrength));
    g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The last 90 ticks of the shown dynamic gain, below the node (above it near the bottom edge).
void EqDisplay::drawDynamicTrace (juce::Graphics& g, int band, juce::Point<float> node, juce::Point<float> target) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    float d = juce::jmax (target.y, node.y) + 10.0f;
    if (d + 18.0f > h - 18.0f)
        d = juce::jmin (target.y, node.y) - 28.0f;
    const float e = d + 9.0f;
    const float x0 = juce::jlimit (4.0f, juce::jmax (w - 68.0f, 4.0f), node.x - 32.0f);
    // The trace stays within 8 of its base line.
    juce::Graphics::ScopedSaveState saved (g);
    clipToArea (g, juce::Rectangle<float> (x0, e - 8.0f, 64.0f, 16.0f).expanded (4.0f));
    g.setColour (atAlpha (Palette::dim, 0.2f * chalkStrength));
    g.drawHorizontalLine (juce::roundToInt (e), x0, x0 + 64.0f);

    const float scale = 8.0f / juce::jmax (std::abs (bandSettings (band).rangeDb), 1.0f);
    auto pointAt = [&] (int k)
    {
        const float value = finiteOr (dynHistory[band][(dynHistoryIndex + 1 + k) % 90], 0.0f);
        return juce::Point<float> (x0 + 64.0f * (float) k / 89.0f, e - juce::jlimit (-8.0f, 8.0f, value * scale));
    };
    // Segment i (of 89) fades with alpha 0.3 i / 90 towards the past. The alpha grows
    // linearly along x, so one stroke under a horizontal gradient draws all 89 segments
    // (within a byte of alpha) at the cost of one path instead of 89.
    juce::Path trace;
    trace.startNewSubPath (pointAt (0));
    for (int i = 1; i <= 89; ++i)
        trace.lineTo (pointAt (i));
    const auto blue = tintForBypass (Palette::chalkBlue);
    const float oldest = 0.3f * 0.5f / 90.0f * chalkStrength, newest = 0.3f * 89.5f / 90.0f * chalkStrength;
    g.setGradientFill (juce::ColourGradient (atAlpha (blue, oldest), x0, e, atAlpha (blue, newest), x0 + 64.0f, e, false));
    g.strokePath (trace, juce::PathStrokeType (1.0f));
}

bool EqDisplay::offersDynamics (int band) const noexcept
{
    const auto& bp = bandParams[band];
    return isOn (bp.on) && bandSupportsDynamics (band) && ! isOn (bp.bypass) && ! isOn (bp.dynOn);
}

// With dynamics off, an emphasised node offers them: a chevron above and below it, and the
// words when the pointer is on a chevron.
void EqDisplay::drawDynamicsOffer (juce::Graphics& g, int band, juce::Colour colour, juce::Point<float> node) const
{
    const float emphasis = emphasisAnim[band];
    if (emphasis <= 0.02f)
        return;
    const float s = 5.0f + 1.5f * dynHoverAnim[band];
    const bool handleHovered = hoveredDynHandle == band;
    {
        // Both chevrons lie within 15 + 0.6 s up and s across of the node.
        juce::Graphics::ScopedSaveState saved (g);
        clipToArea (g, juce::Rectangle<float> (node, node).expanded (s + 4.0f, 15.0f + s + 4.0f));
        g.setColour (atAlpha (colour, (0.35f + 0.6f * dynHoverAnim[band]) * emphasis * chalkStrength));
        const juce::PathStrokeType chevronStroke (handleHovered ? 2.0f : 1.6f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded);
        for (const float direction : { -1.0f, 1.0f })
        {
            const float cx = node.x, cy = node.y + 15.0f * direction;
            // Upward above the node, downward below it.
            const float tip = 0.6f * s * direction;
            juce::Path chevron;
            chevron.startNewSubPath (cx - s, cy - tip);
            chevron.lineTo (cx, cy + tip);
            chevron.lineTo (cx + s, cy - tip);
            g.strokePath (chevron, chevronStroke);
        }
    }
}

void EqDisplay::drawDynamicsOfferLabel (juce::Graphics& g) const
{
    const int band = hoveredDynHandle;
    if (band < 0 || band >= numBands || ! offersDynamics (band))
        return;
    const float emphasis = emphasisAnim[band];
    const bool toastShowsBand = toastTicks >= 1 && toastBand == band;
    if (emphasis <= 0.02f || toastShowsBand)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto node = nodePosition (band);
    float x = node.x - 70.0f;
    x = x < 4.0f ? 4.0f : juce::jmin (x, juce::jmax (w - 144.0f, 4.0f));
    const bool below = node.y + 25.0f + 12.0f <= h - 18.0f;
    juce::Rectangle<float> label (x, below ? node.y + 25.0f : node.y - 39.0f, 140.0f, 12.0f);

    // The words make way for a memo label they would touch: to the other side of the node, or
    // past the memo when that side is the board's edge. The memo stays where it is.
    auto clearOfMemos = [this, &label]
    {
        for (const int memo : memoLabelBands())
            if (memo >= 0 && memoLabelArea (memo).expanded (memoClearance).intersects (label))
                return false;
        return true;
    };
    if (! clearOfMemos())
    {
        const auto other = label.withY (below ? node.y - 39.0f : node.y + 25.0f);
        if (other.getY() >= 4.0f && other.getBottom() <= h - 4.0f)
            label = other;
    }
    if (! clearOfMemos())
    {
        const bool down = label.getY() > node.y;
        for (const int memo : memoLabelBands())
            if (const auto area = memo >= 0 ? memoLabelArea (memo).expanded (memoClearance) : juce::Rectangle<float>();
                area.intersects (label))
                label.setY (down ? area.getBottom() : area.getY() - label.getHeight());
    }
    if (inspector.isVisible() && inspector.getBounds().toFloat().intersects (label))
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.setFont (handFont (11.0f));
    g.setColour (atAlpha (tintForBypass (bandColour (band)), emphasis * 0.85f * chalkStrength));
    g.drawText ("DRAG FOR DYNAMIC EQ", label, juce::Justification::centred, true);
}

//==============================================================================
std::array<int, 2> EqDisplay::memoLabelBands() const
{
    // The selected and the hovered band's, in band order: where they meet, the later one lies on top.
    const int first = juce::jmin (selectedBand, hoveredBand), second = juce::jmax (selectedBand, hoveredBand);
    std::array<int, 2> bands { first, second == first ? -1 : second };
    for (auto& band : bands)
        if (band < 0 || band >= numBands || band == memoBand || ! isOn (bandParams[band].on) || getMemo (band).isEmpty())
            band = -1;
    return bands;
}

void EqDisplay::drawMemoLabels (juce::Graphics& g) const
{
    for (const int band : memoLabelBands())
        if (band >= 0)
            drawMemoLabel (g, band, getMemo (band));
}

EqDisplay::MemoLabelPlace EqDisplay::memoLabelPlace (int band, const juce::String& text) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto node = nodePosition (band);
    const float width = juce::jmin (handFont (12.0f).getStringWidthFloat (text) + 4.0f, 200.0f);
    const float x = juce::jlimit (4.0f, juce::jmax (w - width - 4.0f, 4.0f), node.x - width / 2.0f);
    const float y = node.y + 30.0f > h - 16.0f ? juce::jmax (node.y - 34.0f, 4.0f) : node.y + 30.0f;
    // Each band's label keeps its own fixed tilt, within 4 degrees either way.
    const float degrees = (hash01 ((juce::uint32) band * 7919u + 4001u) - 0.5f) * 8.0f;
    return { { x, y, width, 14.0f }, juce::AffineTransform::rotation (juce::degreesToRadians (degrees), x, y) };
}

juce::Rectangle<float> EqDisplay::memoLabelArea (int band) const
{
    const auto place = memoLabelPlace (band, getMemo (band));
    return place.box.transformedBy (place.tilt);
}

void EqDisplay::drawMemoLabel (juce::Graphics& g, int band, const juce::String& text) const
{
    const auto place = memoLabelPlace (band, text);
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (place.tilt);
    g.setFont (handFont (12.0f));
    g.setColour (atAlpha (tintForBypass (bandColour (band)), 0.6f * chalkStrength));
    g.drawText (text, place.box, juce::Justification::centredLeft, true);
}

//==============================================================================
void EqDisplay::drawValueToast (juce::Graphics& g) const
{
    if (toastTicks < 1 || toastBand < 0 || toastBand >= numBands || ! isOn (bandParams[toastBand].on))
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    // The toast holds for 33 ticks and fades over its last 12.
    const float d = juce::jmin ((float) toastTicks / 12.0f, 1.0f) * chalkStrength;
    const auto font = monoFont (11.0f);
    const float frequencyWidth = toastFrequencyText.isEmpty() ? 0.0f : font.getStringWidthFloat (toastFrequencyText);
    const float u = frequencyWidth + font.getStringWidthFloat (toastDetailText) + 12.0f;

    const auto node = nodePosition (toastBand);
    const float maxX = juce::jmax (w - u - 4.0f, 4.0f);
    float x = juce::jlimit (4.0f, maxX, node.x - u / 2.0f);
    float y = node.y - 46.0f < 4.0f ? node.y + 44.0f : node.y - 46.0f;
    y = juce::jmin (y, h - 20.0f);

    // Beside an open inspector the toast jumps to the inspector's free side.
    if (inspector.isVisible() && u > 0.0f)
    {
        const auto panel = inspector.getBounds().toFloat();
        if (! panel.isEmpty() && panel.intersects (juce::Rectangle<float> (x, y, u, 16.0f)))
        {
            x = panel.getCentreX() >= x + u / 2.0f ? panel.getX() - u - 8.0f : panel.getRight() + 8.0f;
            x = juce::jlimit (4.0f, maxX, x);
        }
    }

    g.setColour (atAlpha (Palette::panel, 0.85f * d));
    g.fillRoundedRectangle ({ x, y, u, 16.0f }, 3.0f);
    g.setFont (font);
    float textX = x + 6.0f;
    if (toastFrequencyText.isNotEmpty())
    {
        g.setColour (atAlpha (toastFlashTicks >= 1 ? Palette::chalkYellow : Palette::text, d));
        g.drawText (toastFrequencyText, juce::Rectangle<float> (textX, y, frequencyWidth, 16.0f),
                    juce::Justification::centredLeft, true);
        textX += frequencyWidth;
    }
    g.setColour (atAlpha (Palette::text, d));
    g.drawText (toastDetailText, juce::Rectangle<float> (textX, y, juce::jmax (0.0f, x + u - 6.0f - textX), 16.0f),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void EqDisplay::drawDragReadout (juce::Graphics& g) const
{
    int band = -1;
    float gain = 0.0f, c = 1.0f;
    juce::Point<float> position;
    bool released = false;
    if (draggingNode && dragBand >= 0 && dragBand < numBands && ! dragGesturePending && isOn (bandParams[dragBand].on))
    {
        band = dragBand;
        gain = bandSettings (band).gainDb;
        position = nodePosition (band);
    }
    else if (readoutTicks >= 1 && readoutBand >= 0 && readoutBand < numBands)
    {
        band = readoutBand;
        gain = readoutGainDb;
        position = readoutPosition;
        c = juce::jmin ((float) readoutTicks / 12.0f, 1.0f);
        released = true;
    }
    else
        return;
    // Cuts have no gain to read out.
    if (BandRules::isCut (bandType (band)))
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const auto text = (gain >= 0.0f ? "+" : "") + juce::String (gain, 1);
    const float x = juce::jlimit (4.0f, juce::jmax (w - 76.0f, 4.0f), position.x + 16.0f);
    const float y = juce::jlimit (14.0f, juce::jmax (h - 10.0f, 14.0f), position.y - 18.0f);
    const auto colour = tintForBypass (bandColour (band));
    {
        juce::Graphics::ScopedSaveState saved (g);
        const float degrees = (hash01 ((juce::uint32) band * 7919u + 101u) - 0.5f) * 8.0f;
        g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians (degrees), x, y));
        g.setFont (handFont (16.0f));
        g.setColour (atAlpha (colour, c * 0.9f * chalkStrength));
        g.drawText (text, juce::Rectangle<float> (x, y - 11.0f, 72.0f, 22.0f), juce::Justification::centredLeft, true);
    }
    if (released)
        drawChalkDust (g, { x, y }, 9.0f, 5, colour, readoutSeed, c);
}

//==============================================================================
namespace
{
// A previewed band as BandSettings, with the proportional-Q switch.
BandSettings previewSettings (const PreviewBand& band, bool propQ) noexcept
{
    BandSettings settings;
    settings.on = true;
    settings.type = band.type;
    settings.frequency = band.freq;
    settings.gainDb = band.gain;
    settings.q = band.q;
    settings.slope = band.slope;
    settings.proportionalQ = propQ;
    return settings;
}

// A previewed band's response, as the board draws the band once it exists: the response its
// linear-phase kernel has (the board's, built once for the preview), or its IIR sections,
// designed once for every point of the curve.
class PreviewResponse
{
public:
    PreviewResponse (const BandSettings& settings, double sampleRate, const LinearPhaseBandResponse* linearPhaseResponse)
        : rate (sampleRate), linearPhase (linearPhaseResponse)
    {
        if (linearPhase == nullptr)
            BandRules::designSections (settings, rate, sections, &count);
    }

    // Magnitude in dB at hz.
    float dbAt (double hz) const
    {
        if (linearPhase != nullptr)
            return (float) BandRules::magnitudeToDb (linearPhase->magnitudeAt (hz));
        return (float) BandRules::magnitudeToDb (bandMagnitudeAt (sections, count, juce::jmin (0.47 * rate, hz), rate));
    }

private:
    BiquadSection sections[maxBandSections];
    int count = 0;
    double rate;
    const LinearPhaseBandResponse* linearPhase;
};
} // namespace

// The curve of the band a double-click would add under the pointer, stroked: the pointer's place,
// the axes (board size and display range) and everything the band's design reads.
juce::uint64 EqDisplay::addPreviewCurveKey() const noexcept
{
    PictureKey key;
    key.add (mousePosition.x).add (mousePosition.y).add (getWidth()).add (getHeight()).add (displayRangeDb);
    const bool linearPhase = isOn (phaseParam);
    key.add (linearPhase).add (isOn (propQParam)).add (effectiveSampleRate()).add (hostSampleRate());
    key.add (linearPhase ? linearPhaseLength() : 0);
    return key.value();
}

void EqDisplay::drawAddBandPreview (juce::Graphics& g) const
{
    if (addPreviewAlpha <= 0.02f || ! mouseOverBoard)
        return;

    // Kept while the pointer rests: the board draws it at every repaint and every tick's look at
    // its marks.
    const auto key = addPreviewCurveKey();
    if (! addPreviewCurve.holds (key))
    {
        const float w = (float) getWidth();
        const float f = xToFreq (mousePosition.x);

        // The band addBand would make here.
        PreviewBand band;
        band.freq = f;
        band.gain = juce::jlimit (-30.0f, 30.0f, yToDb (mousePosition.y));
        const auto shape = BandRules::addedBandShape (f);
        band.type = shape.type;
        band.q = shape.q;
        band.linearPhase = isOn (phaseParam);

        const auto settings = previewSettings (band, isOn (propQParam));
        const PreviewResponse response (settings, effectiveSampleRate(),
                                        band.linearPhase ? &previewLinearPhaseResponse (settings) : nullptr);
        juce::Path curve;
        const double lo = std::log10 (20.0), hi = std::log10 (40000.0);
        for (float x = 0.0f; x <= w; x += 4.0f)
        {
            const double hz = std::pow (10.0, lo + juce::jlimit (0.0, 1.0, (double) x / juce::jmax (1.0, (double) w)) * (hi - lo));
            const float y = dbToY (response.dbAt (hz));
            if (x == 0.0f)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        // What Graphics::strokePath would fill: the curve is straight segments, so the outline
        // does not depend on the context's scale.
        addPreviewCurve.outline.clear();
        juce::PathStrokeType (1.0f).createStrokedPath (addPreviewCurve.outline, curve);
        addPreviewCurve.key = key;
        addPreviewCurve.valid = true;
        ++addPreviewCurve.builds;
    }
    {
        // A window's clip made of the analyzer's strips costs a fill a pass over every strip for
        // each row of the clip's bounds: held to the curve's own bounds, only the rows and strips
        // the curve crosses.
        juce::Graphics::ScopedSaveState saved (g);
        g.setColour (atAlpha (Palette::chalkYellow, 0.15f * addPreviewAlpha * chalkStrength));
        if (g.reduceClipRegion (addPreviewCurve.outline.getBounds().getSmallestIntegerContainer().expanded (2)))
            g.fillPath (addPreviewCurve.outline);
    }

    g.setColour (atAlpha (Palette::dim, 0.45f * addPreviewAlpha));
    fillDashedCircle (g, mousePosition);
    g.setFont (monoFont (10.0f));
    g.drawText ("+", juce::Rectangle<float> (mousePosition.x - 6.0f, mousePosition.y - 6.0f, 12.0f, 12.0f),
                juce::Justification::centred, false);
}

void EqDisplay::drawEmptyHint (juce::Graphics& g, float width) const
{
    if (emptyHintAlpha <= 0.02f || addPreviewAlpha > 0.3f || toolMode == ToolMode::drawEq)
        return;
    const float y0 = dbToY (0.0f);
    g.setFont (handFont (14.0f));
    g.setColour (atAlpha (Palette::dim, 0.6f * emptyHintAlpha));
    g.drawText ("double-click anywhere to add a band", juce::Rectangle<float> (0.0f, y0 - 52.0f, width, 16.0f),
                juce::Justification::centred, true);

    // A pulse with a period of 2.2 seconds.
    const float pulse = 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) tickCount / 30.0f / 2.2f) + 0.5f;
    g.setColour (atAlpha (Palette::dim, (pulse * 0.25f + 0.35f) * emptyHintAlpha));
    fillDashedCircle (g, { width / 2.0f, y0 });
}

void EqDisplay::drawQuickEntryPreview (juce::Graphics& g, float width) const
{
    if (! valueEditor.isVisible() || ! valueEditor.isQuickEntry() || valueEditorBand < 0 || valueEditorBand >= numBands)
        return;
    const int b = valueEditorBand;
    const auto& bp = bandParams[b];
    if (! isOn (bp.on))
        return;
    const auto entry = NodeValueEditor::parseQuickEntry (quickEntryText);
    if (! entry.hasFreq && ! entry.hasGain && ! entry.hasQ)
        return;

    const auto current = bandSettings (b);
    PreviewBand band;
    band.type = current.type;
    band.slope = current.slope;
    band.freq = entry.hasFreq ? entry.freq : current.frequency;
    band.gain = entry.hasGain && ! BandRules::isCut (current.type) ? entry.gain : current.gainDb;
    band.q = entry.hasQ ? entry.q : BandRules::clampQ (current.q);
    band.linearPhase = isLinearPhaseBand (b);

    const auto settings = previewSettings (band, isOn (propQParam));
    const PreviewResponse response (settings, effectiveSampleRate(),
                                    band.linearPhase ? &previewLinearPhaseResponse (settings) : nullptr);
    juce::Path curve;
    for (float x = 0.0f; x <= width; x += 3.0f)
    {
        const float y = dbToY (response.dbAt (xToFreq (x)));
        if (x == 0.0f)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    g.setColour (atAlpha (tintForBypass (bandColour (b)), 0.4f * chalkStrength));
    g.strokePath (curve, juce::PathStrokeType (1.2f));
}

//==============================================================================
void EqDisplay::drawMascotReaction (juce::Graphics& g) const
{
    if (mascotTicks < 1)
        return;
    // Holds for 24 ticks and fades over the last 12; the bypass fade does not apply to it.
    const float e = juce::jmin ((float) mascotTicks / 12.0f, 1.0f);
    const juce::uint32 c = 97u * (juce::uint32) mascotReaction + 0x9E3779B1u * (juce::uint32) mascotSerial;
    const juce::uint32 d = c + 11u;

    switch (mascotReaction)
    {
        case (int) MascotReactionKind::listen:
        {
            const auto blue = atAlpha (Palette::chalkBlue, e);
            drawChalkCircle (g, { 188.0f, 34.0f }, 4.5f, blue, 1.6f, d, 1.0f, true);
            drawChalkLine (g, { 192.3f, 33.0f }, { 192.3f, 17.0f }, blue, 1.6f, d + 11u);
            drawChalkArc (g, { 192.3f, 17.0f }, 5.0f, 0.0f, juce::MathConstants<float>::halfPi, blue, 1.4f, d + 23u);
            break;
        }
        case (int) MascotReactionKind::bigGain:
            drawChalkLine (g, { 188.0f, 20.0f }, { 188.0f, 34.0f }, atAlpha (Palette::chalkRed, e), 2.2f, d);
            drawChalkDust (g, { 188.0f, 39.0f }, 3.0f, 4, Palette::chalkRed, d + 31u, e);
            break;
        case (int) MascotReactionKind::clearAll:
        {
            juce::Path drop;
            drop.startNewSubPath (188.0f, 14.0f);
            drop.quadraticTo (193.0f, 24.0f, 188.0f, 30.0f);
            drop.quadraticTo (183.0f, 24.0f, 188.0f, 14.0f);
            drop.closeSubPath();
            drawChalkStroke (g, flattened (drop), atAlpha (Palette::chalkBlue, e), 1.4f, d, true);
            drawChalkDust (g, { 190.0f, 26.0f }, 5.0f, 3, Palette::chalkBlue, d + 17u, e);
            break;
        }
        case (int) MascotReactionKind::resonanceCut:
        {
            const auto yellow = atAlpha (Palette::chalkYellow, e);
            drawChalkLine (g, { 181.0f, 20.0f }, { 195.0f, 20.0f }, yellow, 1.4f, d);
            drawChalkLine (g, { 188.0f, 13.0f }, { 188.0f, 27.0f }, yellow, 1.4f, d + 41u);
            drawChalkDust (g, { 188.0f, 20.0f }, 9.0f, 5, Palette::chalkYellow, d + 53u, e);
            break;
        }
        default:
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians ((hash01 (d) - 0.5f) * 36.0f), 188.0f, 20.0f));
            drawChip (g, { 183.0f, 17.5f, 10.0f, 5.0f }, atAlpha (Palette::chalkYellow, e));
            break;
        }
    }
}
} // namespace kelvane::ui
