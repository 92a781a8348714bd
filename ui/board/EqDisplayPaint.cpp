/*
 * Puts the board on screen in two stages. The cached layers are brought up to date first;
 * composeBoard then copies what holds still from flat pictures and has composeParts build the
 * remaining rows in composeTarget, at device pixels. After that the band curves, nodes, marks and
 * drawing-mode strokes go straight to the Graphics in component coordinates. The fades and
 * count-downs read here (mascotTicks, drawFitTicks, eraserProgress, listenGlow, bypassAmount) are
 * stepped by timerCallback, so the drawing methods only read them. Coordinates change between
 * component units and device pixels along the way, which makes the order of clips and transforms
 * matter.
 */
#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/AnalyzerModes.h"
#include "ui/board/BoardPictures.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkRaster.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/ChalkSurfaces.h"
#include "ui/chalk/Palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvane::ui
{
namespace
{
// The A and B letters stand on the lower part of the umbrella doodle.
constexpr float abLetterHeight = 29.48f;
} // namespace

juce::Rectangle<int> EqDisplay::abLabelArea (float h) noexcept
{
    // The same place as in drawABLetters: h - 166 + 134 - 29.48 is h - 61.48, and two halves of
    // 62.5 make 125. followABSlot repaints just this area, so letters moved there without a change
    // here would leave old chalk behind. Rounding goes outwards: at h = 400 the top of 338.52
    // becomes 338.
    return juce::Rectangle<float> (26.0f, h - 61.48f, 125.0f, abLetterHeight).getSmallestIntegerContainer();
}

// Layers in a fixed order; in doodle mode only the board, the letters, the mascot, the bypass
// banner, a running Draw EQ flash, the doodles and the eraser show. Everything up to the band
// shapes (and the resting sum on them) is put together at device pixels by composeBoard; the
// rest is drawn directly, the marks over the nodes in their list's order.
void EqDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto grid = DeviceGrid::of (*this, g);
    const bool doodling = toolMode == ToolMode::doodle;

    // Needed in both modes, as doodle mode copies underLayer too; the curve and overlay layers
    // below are left alone while doodling.
    updateBoardLayers (grid);
    if (! doodling)
    {
        updateCurves();
        if (! sumDrawnLive())
            updateSumChalk (grid);
        updateOverlayLayer (grid);
        updateCurvesLayer (grid);
    }
    {
        // Device pixels hold only inside these braces; what follows them is placed in component
        // coordinates again.
        ScopedDevicePixels device (g, grid);
        if (doodling)
        {
            // Images take the alpha of the current colour.
            g.setOpacity (1.0f);
            g.drawImageAt (underLayer.image, 0, 0);
        }
        else
            composeBoard (g, grid);
    }
    // Outside doodle mode the mascot is drawn by composeParts instead, because there it has to lie
    // under the spectrum.
    if (doodling && mascotTicks >= 1)
        drawMascotReaction (g);

    if (! doodling)
        drawBandsAndNodes (g, grid);
    // Marks from firstAreaOnlyMark on are not drawn by this loop. It does not ask for the mode
    // either, so a mark that must stay hidden over the doodles has to be held back further down.
    for (int m = 0; m < (int) firstAreaOnlyMark; ++m)
        drawMark (g, (Mark) m);
    drawDrawEqStrokes (g);
    if (doodling)
        drawDoodleStrokes (g);
    // Zero is already a running eraser: the timer adds 1/22 per tick and puts the value back to -1
    // once it reaches 1.
    if (eraserProgress >= 0.0f)
        drawEraser (g, w, h);
}

// Two loops over the bands rather than one, so that no dynamic handle covers the node of a
// neighbouring band.
void EqDisplay::drawBandsAndNodes (juce::Graphics& g, const DeviceGrid& grid) const
{
    drawBandCurves (g, grid);
    drawBandBridges (g);
    drawDoodleLayer (g, 0.55f);
    for (int b = 0; b < numBands; ++b)
        if (isOn (bandParams[b].on))
            drawDynamicHandle (g, b);
    for (int b = 0; b < numBands; ++b)
        if (isOn (bandParams[b].on))
            drawNode (g, b, bandSettings (b).channel);
}

void EqDisplay::drawDrawEqStrokes (juce::Graphics& g) const
{
    // Depends on the stroke count alone, so a line keeps its chalk grain from one repaint to the
    // next.
    const auto seed = (juce::uint32) drawStrokeCount * 977u;
    // Comes before the mode check, so the flash of a fitted curve fades out even after the mode
    // was left. The timer takes one tick off at a time: 10 ticks left give an alpha of 0.5.
    if (drawFitTicks >= 1 && ! drawFitCurve.empty())
        drawChalkStroke (g, drawnCurvePath (drawFitCurve), Palette::chalkWhite.withAlpha ((float) drawFitTicks / 20.0f),
                         3.0f, seed, true);
    if (toolMode != ToolMode::drawEq)
        return;
    if (! drawnCurve.empty())
        drawChalkStroke (g, drawnCurvePath (drawnCurve), Palette::chalkWhite, 3.0f, seed, true);
    if (mouseOverBoard)
    {
        drawChalkStick (g, mousePosition, Palette::chalkWhite, -0.55f);
        // The tick count in the seed scatters the dust anew on each timer tick; redrawsEveryTick
        // has the board repainted for it while a drawing mode is on.
        if (drawingCurve)
            drawChalkDust (g, mousePosition, 8.0f, 6, Palette::chalkWhite,
                           (juce::uint32) drawStrokeCount * 131u + (juce::uint32) tickCount, 0.8f);
    }
}

void EqDisplay::drawDoodleStrokes (juce::Graphics& g) const
{
    const juce::Colour yellowChalk (0xffe8d06bu);
    drawDoodleLayer (g, 1.0f);
    // The stroke still under the pointer lies over the doodle layer and is seeded from its own
    // seed, so its grain does not depend on the tick.
    if (! currentDoodle.points.empty())
        drawChalkStroke (g, doodlePath (currentDoodle, (float) getWidth(), (float) getHeight()), yellowChalk, 2.6f,
                         (juce::uint32) currentDoodle.seed, true);
    if (mouseOverBoard)
    {
        drawChalkStick (g, mousePosition, yellowChalk, -0.55f);
        if (doodleDrawing)
            drawChalkDust (g, mousePosition, 8.0f, 6, yellowChalk,
                           (juce::uint32) currentDoodle.seed * 131u + (juce::uint32) tickCount, 0.8f);
    }
}

//==============================================================================
namespace
{
// Where the mascot's reactions draw, with their dust.
const juce::Rectangle<float> mascotArea (170.0f, 2.0f, 36.0f, 48.0f);
} // namespace

// Copies one to one, without scaling. The area is in the target's pixels and origin is where the
// picture's top left corner lies there: with origin x = 10, an area starting at 15 reads from
// column 5 of the picture.
void EqDisplay::copyPixels (juce::Graphics& device, const juce::Image& picture, juce::Rectangle<int> area,
                            juce::Point<int> origin, float opacity)
{
    area = area.getIntersection (picture.getBounds() + origin);
    if (area.isEmpty() || ! picture.isValid())
        return;
    device.setOpacity (opacity);
    device.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), area.getX() - origin.x,
                      area.getY() - origin.y, area.getWidth(), area.getHeight());
    // Leaves full opacity, not the one found on entry; a caller that draws on with another opacity
    // must set it again.
    device.setOpacity (1.0f);
}

// Goes by the generation number: the two differ from a new prepare until drainAnalyzer has let
// resetAnalyzer store the current one.
int EqDisplay::shownAnalyzerMode() const noexcept
{
    // A reset the timer has not taken yet draws no spectrum.
    return processor.analyzerGeneration.load (std::memory_order_relaxed) == analyzerGenerationSeen ? analyzerMode() : 0;
}

// Strip by strip, so every copy meets a clip of one rectangle (a clip of many costs every drawing
// under it a pass over all of them): what holds still is copied from the flat pictures, and the
// rest is put together in composeTarget, a picture of the board's device pixels, and copied over.
void EqDisplay::composeBoard (juce::Graphics& device, const DeviceGrid& grid)
{
    const int w = getWidth(), h = getHeight();
    const auto board = grid.pixelsOfSize (w, h);
    const auto clip = device.getClipBounds().getIntersection (board);
    if (clip.isEmpty())
        return;
    const int mode = shownAnalyzerMode();
    const bool post = AnalyzerMode::showsPost (mode);

    // The rows the analyzer's lines reach (all of them while the strips are not yet worked out
    // for this size), and the mascot, which lies under the spectrum.
    auto strips = SpectrumZone::emptyStrips (w);
    // With the analyzer off the strips stay empty, so as long as the flat pictures can be used and
    // no mascot reacts, nothing has to be composed.
    if (mode != AnalyzerMode::off)
    {
        if (spectrumStrips.size() == strips.size())
            strips = spectrumStrips;
        else
            for (auto& s : strips)
                s = { 0, h };
    }
    if (mascotTicks >= 1)
        SpectrumZone::addArea (strips, mascotArea);

    const bool flats = updateFlatLayers (grid);
    std::vector<ComposedPart> parts;
    parts.reserve (strips.size());
    for (size_t k = 0; k < strips.size(); ++k)
    {
        // Both edges go through grid.column, so strips that share an edge in component units share
        // it in pixels as well, with no gap or double copy. The outermost strips are stretched to
        // the board's own edges.
        const auto columns = SpectrumZone::stripColumns ((int) k, w);
        const int x0 = k == 0 ? board.getX() : grid.column ((float) columns.getStart());
        const int x1 = columns.getEnd() >= w ? board.getRight() : grid.column ((float) columns.getEnd());
        if (x1 <= juce::jmax (x0, clip.getX()) || x0 >= clip.getRight())
            continue;
        juce::Rectangle<int> area;
        {
            // The clip is narrowed for a moment just to learn which part of this strip needs
            // painting; the saved state gives the full clip back before anything is copied.
            juce::Graphics::ScopedSaveState saved (device);
            if (! device.reduceClipRegion (juce::Rectangle<int> (x0, board.getY(), x1 - x0, board.getHeight())))
                continue;
            area = device.getClipBounds().getIntersection (board);
        }
        // An empty strip leaves both at the bottom of the board: "lines" and "below" come out
        // empty and "above" takes the whole strip.
        int y0 = board.getBottom(), y1 = board.getBottom();
        if (! strips[k].isEmpty())
        {
            y0 = juce::jlimit (0, board.getBottom(), grid.row ((float) strips[k].top));
            // Rounded up so that a partly covered pixel row still counts as reached: at a scale of
            // 1.5 with no fraction, a bottom of 101 gives 151.5 and so row 152.
            y1 = juce::jlimit (y0, board.getBottom(), (int) std::ceil ((float) strips[k].bottom * grid.scale + grid.fraction.y));
        }
        // The strip is cut into three at y0 and y1, held against the area's top. An area from 100
        // to 200 with y0 = 50 and y1 = 150 gives an empty "above", "lines" from 100 to 150 and
        // "below" from 150 to 200.
        const auto above = area.withBottom (juce::jmax (area.getY(), y0));
        const auto lines = area.withTop (juce::jmax (area.getY(), y0)).withBottom (juce::jmax (area.getY(), y1));
        const auto below = area.withTop (juce::jmin (area.getBottom(), juce::jmax (area.getY(), y1)));

        // With usable flat pictures only the rows of the lines are composed. Without them the
        // whole strip is, and "below" is passed on as the part that lies fully in the post
        // spectrum's fill.
        if (flats)
        {
            copyPixels (device, flatLayer.image, above);
            copyPixels (device, post ? flatPostLayer.image : flatLayer.image, below);
            if (! lines.isEmpty())
                parts.push_back ({ (int) k, lines, {}, lines });
        }
        else
            parts.push_back ({ (int) k, area, post ? below : juce::Rectangle<int>(), lines });
    }
    if (parts.empty())
        return;

    composeParts (composeTarget, grid, parts);
    for (const auto& part : parts)
        copyPixels (device, composeTarget, part.area);
}

// Builds the parts in layers: background, mascot, fill along the outline, post lines, pre lines,
// and last what lies over the spectrum. Outside the parts' areas the target may hold leftovers of
// earlier paints, so callers may copy out nothing but those areas.
void EqDisplay::composeParts (juce::Image& target, const DeviceGrid& grid, const std::vector<ComposedPart>& parts) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto size = grid.pixelsOfSize (getWidth(), getHeight());
    // Made without clearing and kept between paints; the copy of underLayer below overwrites each
    // part's area before anything is drawn on it.
    if (target.getBounds() != size || target.getFormat() != juce::Image::RGB)
        target = juce::Image (juce::Image::RGB, size.getWidth(), size.getHeight(), false);
    const int mode = shownAnalyzerMode();
    const bool post = AnalyzerMode::showsPost (mode);

    juce::Graphics c (target);
    juce::Rectangle<int> linesBounds;
    for (const auto& part : parts)
    {
        copyPicturePixels (target, underLayer.image, part.area);
        copyPicturePixels (target, postUnderLayer.image, part.filled);
        const bool mascot = mascotTicks >= 1 && grid.pixelsOf (mascotArea).intersects (part.area);
        const bool edge = post && ! part.lines.isEmpty();
        if (! mascot && ! edge)
            continue;
        juce::Graphics::ScopedSaveState saved (c);
        c.reduceClipRegion (part.area);
        if (mascot)
        {
            // The transform gets a scope of its own because part.lines, clipped to next, is in
            // pixels again.
            juce::Graphics::ScopedSaveState transformed (c);
            c.addTransform (grid.toPixels());
            drawMascotReaction (c);
        }
        if (! edge || ! c.reduceClipRegion (part.lines))
            continue;
        linesBounds = linesBounds.isEmpty() ? part.lines : linesBounds.getUnion (part.lines);
        // Along its edge the fill is copied through the region's outline; under the mascot,
        // which the copy does not hold, it is drawn.
        c.addTransform (grid.toPixels());
        const auto region = postSpectrumRegion (h, SpectrumZone::stripColumns (part.strip, getWidth()));
        if (! region.isEmpty() && c.reduceClipRegion (region))
        {
            // Asks for the running reaction, not for this part's overlap with it, so the fill is
            // drawn in all parts while the mascot moves.
            if (mascotTicks >= 1)
                fillPostSpectrum (c, region.getBounds(), h);
            else
            {
                // Back to pixels for the copy; the clip to the region set just before stays in
                // force and shapes the edge.
                ScopedDevicePixels pixels (c, grid);
                copyPixels (c, postUnderLayer.image, part.lines);
            }
        }
    }
    if (! post)
        for (const auto& part : parts)
            linesBounds = linesBounds.isEmpty() ? part.lines : linesBounds.getUnion (part.lines);

    // The lines at once over all the parts' rows (what they draw between the parts is never
    // copied out), the post outline's chalk straight into the picture's pixels.
    if (mode != AnalyzerMode::off && ! linesBounds.isEmpty())
    {
        juce::Graphics::ScopedSaveState saved (c);
        // Must come before the transform, as linesBounds is in pixels.
        c.reduceClipRegion (linesBounds);
        c.addTransform (grid.toPixels());
        if (post)
        {
            ChalkRaster raster (target, linesBounds, grid.toPixels());
            drawPostSpectrum (c, &raster, w, h);
            if (peakHoldEnabled)
                drawPeakHold (c, w, h);
        }
    }

    std::vector<juce::Rectangle<int>> areas;
    areas.reserve (parts.size());
    if (AnalyzerMode::showsPre (mode))
    {
        // One entry per part, even where its lines are empty, so drawPreSpectrum has to put up
        // with empty rectangles. The list is then emptied and filled again with the full areas for
        // the last layer.
        for (const auto& part : parts)
            areas.push_back (part.lines);
        drawPreSpectrum (target, grid, areas);
        areas.clear();
    }

    for (const auto& part : parts)
        areas.push_back (part.area);
    drawOverTheSpectrum (target, c, grid, areas, true);
}

void EqDisplay::drawABLetters (juce::Graphics& g, float h) const
{
    const float y = h - 166.0f + 134.0f - abLetterHeight;
    g.setFont (handFont (14.0f));
    // Slot 0 lights the A and slot 1 the B; with another value both stay dim.
    const int active = processor.activeABSlot;
    g.setColour (Palette::chalkWhite.withAlpha (active == 0 ? 0.85f : 0.22f));
    g.drawText ("A", juce::Rectangle<float> (26.0f, y, 62.5f, abLetterHeight), juce::Justification::centred, false);
    g.setColour (Palette::chalkWhite.withAlpha (active == 1 ? 0.85f : 0.22f));
    g.drawText ("B", juce::Rectangle<float> (88.5f, y, 62.5f, abLetterHeight), juce::Justification::centred, false);
}

//==============================================================================
void EqDisplay::drawLasso (juce::Graphics& g) const
{
    g.setColour (Palette::chalkYellow.withAlpha ((juce::uint8) 20));
    g.fillRect (lassoArea);
    // Taken from the size alone: moving the lasso keeps its wobble, resizing it gives a new one.
    const auto seed = (juce::uint32) ((int) lassoArea.getHeight() * 151) ^ (juce::uint32) ((int) lassoArea.getWidth() * 73);
    drawChalkStroke (g, makeWobblyRoundedRect (lassoArea, seed, 0.8f, 2.0f),
                     Palette::chalkYellow.withAlpha ((juce::uint8) 153), 1.1f, seed + 5u, true);
}

void EqDisplay::drawListenFrame (juce::Graphics& g, float w, float h) const
{
    g.setColour (Palette::chalkYellow.withAlpha (0.9f * listenGlow));
    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, h - 2.0f), 1.5f);
    // The frame above is drawn even without a valid band. The timer keeps listenGlowBand until the
    // glow has sunk to 0.02, so the band's tint fades out together with the frame.
    if (listenGlowBand < 0 || listenGlowBand >= numBands || ! isOn (bandParams[listenGlowBand].on))
        return;

    // The band the listen stage plays: its band pass's Q, as the engine sets it.
    const auto band = bandSettings (listenGlowBand);
    const float octaves = bandwidthOctaves (BandRules::listenQ (band.type, band.q));
    const float freq = band.frequency;
    // Half the bandwidth to either side, in octaves: 1000 Hz with 2 octaves spans 500 to 2000 Hz.
    const float x1 = freqToX (freq * std::pow (2.0f, -octaves / 2.0f));
    const float x2 = freqToX (freq * std::pow (2.0f, octaves / 2.0f));
    const auto colour = bandColour (listenGlowBand);
    g.setColour (colour.withAlpha (0.08f * listenGlow));
    g.fillRect (juce::Rectangle<float> (x1, 0.0f, x2 - x1, h));
    if (h > 0.0f)
    {
        g.setColour (colour.withAlpha (0.25f * listenGlow));
        g.fillRect (juce::Rectangle<float> (std::trunc (x1), 0.0f, 1.0f, h));
        g.fillRect (juce::Rectangle<float> (std::trunc (x2), 0.0f, 1.0f, h));
    }
    const auto node = nodePosition (listenGlowBand);
    // Keeps the 52 wide label 4 away from the right edge: at w = 800 it starts at 744 at most and
    // ends at 796. The inner jmax keeps the limits in order on a board narrower than 60.
    const float x = juce::jlimit (4.0f, juce::jmax (4.0f, w - 56.0f), node.x + 14.0f);
    const float y = juce::jmax (4.0f, node.y - 26.0f);
    g.setFont (handFont (11.0f));
    g.setColour (Palette::chalkBlue.withAlpha (listenGlow));
    g.drawText ("LISTEN", juce::Rectangle<float> (x, y, 52.0f, 12.0f), juce::Justification::centredLeft, false);
}

void EqDisplay::drawFrozenBanner (juce::Graphics& g, float w) const
{
    g.setFont (handFont (11.0f));
    g.setColour (Palette::chalkBlue);
    g.drawText ("FROZEN", juce::Rectangle<float> (std::trunc (w) - 64.0f, 6.0f, 56.0f, 12.0f),
                juce::Justification::centredRight, false);
}

void EqDisplay::drawDeltaBanner (juce::Graphics& g, float w) const
{
    // Starts below the bypass banner, which ends at 30, so both can show at once.
    const juce::Rectangle<float> box ((w - 88.0f) / 2.0f, 34.0f, 88.0f, 20.0f);
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 230));
    g.fillRoundedRectangle (box, 4.0f);
    g.setFont (handFont (12.0f));
    g.setColour (Palette::chalkBlue);
    g.drawText ("DELTA", box, juce::Justification::centred, false);
}

void EqDisplay::drawBypassedBanner (juce::Graphics& g, float w) const
{
    const juce::Rectangle<float> box ((w - 88.0f) / 2.0f, 10.0f, 88.0f, 20.0f);
    // Box and text both follow bypassAmount, which the timer eases, so the banner fades in and out
    // as one.
    g.setColour (Palette::panel.withAlpha (0.9f * bypassAmount));
    g.fillRoundedRectangle (box, 4.0f);
    g.setFont (handFont (12.0f));
    g.setColour (Palette::chalkRed.withAlpha (bypassAmount));
    g.drawText ("BYPASSED", box, juce::Justification::centred, false);
}

void EqDisplay::drawInspectorShadow (juce::Graphics& g) const
{
    const float a = inspector.getAlpha();
    const auto bounds = inspector.getBounds();
    juce::DropShadow (juce::Colours::black.withAlpha (0.45f * a), 14, { 0, 4 }).drawForRectangle (g, bounds);

    const auto r = bounds.toFloat();
    const int nodeOffsetY = inspector.nodeOffsetFromTop();
    // Holds the connector 14 from the panel's top and bottom, clear of the corners: in a panel 200
    // high a node offset of 195 gives 186.
    const float offset = nodeOffsetY < 14 ? 14.0f : juce::jmin (r.getHeight() - 14.0f, (float) nodeOffsetY);
    const float cy = r.getY() + offset;
    juce::Path connector;
    // On this branch the triangle sits on the panel's left edge and points left, otherwise it is
    // mirrored. Its base starts half a unit inside the panel and its tip reaches 6.5 out.
    if (inspector.connectsOnRight())
        connector.addTriangle (r.getX() + 0.5f, cy - 6.0f, r.getX() + 0.5f, cy + 6.0f, r.getX() - 6.5f, cy);
    else
        connector.addTriangle (r.getRight() - 0.5f, cy - 6.0f, r.getRight() - 0.5f, cy + 6.0f, r.getRight() + 6.5f, cy);
    g.setColour (Palette::board.withAlpha (0.94f * a));
    g.fillPath (connector);
    g.setColour (Palette::outline.withAlpha (a));
    g.strokePath (connector, juce::PathStrokeType (1.0f));
}
} // namespace kelvane::ui
