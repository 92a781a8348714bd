#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BoardPictures.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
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
    return juce::Rectangle<float> (26.0f, h - 61.48f, 125.0f, abLetterHeight).getSmallestIntegerContainer();
}

// Layers in a fixed order; in doodle mode only the board, the letters, the mascot, the bypass
// banner, a running Draw EQ flash, the doodles and the eraser show.
void EqDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // Images take the alpha of the current colour: every cached layer is drawn at opacity 1.
    updateBoardLayer();
    g.setOpacity (1.0f);
    g.drawImageAt (boardLayer, 0, 0);
    drawABLetters (g, h);
    if (mascotTicks >= 1)
        drawMascotReaction (g);
    chalkStrength = 1.0f - 0.7f * bypassAmount;

    const bool doodling = toolMode == ToolMode::doodle;
    if (! doodling && processor.analyzerGeneration.load (std::memory_order_relaxed) == analyzerGenerationSeen)
    {
        const int mode = analyzerMode();
        if (mode == 2 || mode == 3)
        {
            updatePostFillBoard();
            drawSpectrum (g, w, h, postSpectrumDb, true);
            postSpectrumPixels = spectrumPixels;
            if (peakHoldEnabled)
                drawPeakHold (g, w, h);
        }
        if (mode == 1 || mode == 3)
            drawSpectrum (g, w, h, preSpectrumDb, false);
    }

    if (! doodling)
    {
        updateOverlayLayer();
        drawLayer (g, overlayLayer, overlayTiles, 1.0f);

        drawAnalyzerOverlay (g, h);
        drawAnalyzerChannelTag (g);
        updateCurves();
        if (! sumDrawnLive())
            updateSumChalkLayer();
        updateBandLayer();
        drawBandCurves (g);
        drawBandBridges (g);
        drawDoodleLayer (g, 0.55f);
        for (int b = 0; b < numBands; ++b)
            if (isOn (bandParams[b].on))
                drawDynamicHandle (g, b);
        for (int b = 0; b < numBands; ++b)
            if (isOn (bandParams[b].on))
            {
                drawNode (g, b, bandSettings (b).channel);
                drawMemoLabel (g, b);
            }
        drawEmptyHint (g, w);
        drawAddBandPreview (g);
        drawQuickEntryPreview (g, w);
        drawCrosshair (g, w, h);
        drawValueToast (g);
        drawDragReadout (g);
        if (lassoActive)
            drawLasso (g);
        if (listenGlow > 0.02f)
            drawListenFrame (g, w, h);
        if (analyzerFrozen)
            drawFrozenBanner (g, w);
        if (processor.deltaMonitorEnabled.load (std::memory_order_relaxed))
            drawDeltaBanner (g, w);
        if (inspector.isVisible())
            drawInspectorShadow (g);
    }

    if (bypassAmount > 0.05f)
        drawBypassedBanner (g, w);
    if (drawFitTicks >= 1 && ! drawFitCurve.empty())
        drawChalkStroke (g, drawnCurvePath (drawFitCurve), Palette::chalkWhite.withAlpha ((float) drawFitTicks / 20.0f),
                         3.0f, (juce::uint32) drawStrokeCount * 977u, true);
    if (toolMode == ToolMode::drawEq)
    {
        if (! drawnCurve.empty())
            drawChalkStroke (g, drawnCurvePath (drawnCurve), Palette::chalkWhite, 3.0f,
                             (juce::uint32) drawStrokeCount * 977u, true);
        if (mouseOverBoard)
        {
            drawChalkStick (g, mousePosition, Palette::chalkWhite, -0.55f);
            if (drawingCurve)
                drawChalkDust (g, mousePosition, 8.0f, 6, Palette::chalkWhite,
                               (juce::uint32) drawStrokeCount * 131u + (juce::uint32) tickCount, 0.8f);
        }
    }
    if (doodling)
    {
        const juce::Colour yellowChalk (0xffe8d06bu);
        drawDoodleLayer (g, 1.0f);
        if (! currentDoodle.points.empty())
            drawChalkStroke (g, doodlePath (currentDoodle, w, h), yellowChalk, 2.6f, (juce::uint32) currentDoodle.seed, true);
        if (mouseOverBoard)
        {
            drawChalkStick (g, mousePosition, yellowChalk, -0.55f);
            if (doodleDrawing)
                drawChalkDust (g, mousePosition, 8.0f, 6, yellowChalk,
                               (juce::uint32) currentDoodle.seed * 131u + (juce::uint32) tickCount, 0.8f);
        }
    }
    if (eraserProgress >= 0.0f)
        drawEraser (g, w, h);
}

//==============================================================================
void EqDisplay::updateBoardLayer()
{
    const int w = juce::jmax (1, getWidth()), h = juce::jmax (1, getHeight());
    if (boardLayer.isValid() && boardLayer.getWidth() == w && boardLayer.getHeight() == h)
        return;
    ++boardLayerBuildCount;
    // Opaque: blitting it is a copy, not a blend.
    boardLayer = juce::Image (juce::Image::RGB, w, h, true);
    juce::Graphics g (boardLayer);
    drawBoardSurface (g, { 0.0f, 0.0f, (float) getWidth(), (float) getHeight() });
    drawBoardLayer (g, (float) getWidth(), (float) getHeight());
}

void EqDisplay::drawBoardLayer (juce::Graphics& g, float w, float h) const
{
    const float wi = std::trunc (w), hi = std::trunc (h);
    const auto& pictures = BoardPictures::get();
    drawPicture (g, pictures.wordmark, { 24.0f, 12.0f, 168.0f, 128.0f }, 0.55f);
    drawPicture (g, pictures.umbrella, { 26.0f, (float) juce::roundToInt (h - 166.0f), 125.0f, 134.0f }, 0.55f);
    drawPicture (g, pictures.face, { wi - 248.0f, hi - 146.0f, 134.0f, 134.0f }, 0.55f);
    drawPicture (g, pictures.dutySign, { wi - 118.0f, hi - 180.0f, 130.0f, 150.0f }, 0.55f);

    if (dateText.isNotEmpty())
    {
        g.setFont (handFont (12.0f));
        g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 140));
        g.drawText (dateText, juce::Rectangle<float> (wi - 118.0f + 6.0f, hi - 180.0f + 132.0f, 60.0f, 16.0f),
                    juce::Justification::centredLeft, true);
    }
}

void EqDisplay::drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> box, float alpha)
{
    if (! picture.isValid() || box.isEmpty())
        return;
    g.setOpacity (alpha);
    g.drawImage (picture, box, juce::RectanglePlacement::centred, false);
    g.setOpacity (1.0f);
}

void EqDisplay::drawABLetters (juce::Graphics& g, float h) const
{
    const float y = h - 166.0f + 134.0f - abLetterHeight;
    g.setFont (handFont (14.0f));
    const int active = processor.activeABSlot;
    g.setColour (Palette::chalkWhite.withAlpha (active == 0 ? 0.85f : 0.22f));
    g.drawText ("A", juce::Rectangle<float> (26.0f, y, 62.5f, abLetterHeight), juce::Justification::centred, false);
    g.setColour (Palette::chalkWhite.withAlpha (active == 1 ? 0.85f : 0.22f));
    g.drawText ("B", juce::Rectangle<float> (88.5f, y, 62.5f, abLetterHeight), juce::Justification::centred, false);
}

//==============================================================================
juce::uint32 EqDisplay::overlayKeyNow() const noexcept
{
    const auto w = (juce::uint32) getWidth(), h = (juce::uint32) getHeight();
    const auto nx = (juce::uint32) juce::roundToInt (freqToX ((float) (hostSampleRate() / 2.0)));
    juce::uint32 key = (juce::uint32) (juce::int64) (displayRangeDb * 4.0f);
    key ^= noteSnapEnabled ? 2654435769u : 0u;
    key ^= h * 40503u;
    key ^= w * 2654435761u;
    key ^= isOn (phaseParam) ? 12648430u : 0u;
    key ^= nx * 2246822519u;
    return key;
}

void EqDisplay::updateOverlayLayer()
{
    const juce::uint32 key = overlayKeyNow();
    const int w = juce::jmax (1, getWidth()), h = juce::jmax (1, getHeight());
    if (overlayLayer.isValid() && key == overlayKey && overlayLayer.getWidth() == w && overlayLayer.getHeight() == h)
        return;
    ++overlayBuildCount;
    overlayKey = key;
    overlayLayer = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (overlayLayer);
    const float fw = (float) getWidth(), fh = (float) getHeight();
    if (noteSnapEnabled)
        drawPianoRuler (g, fw, fh);
    drawNyquistHatch (g, fw, fh);
    drawGrid (g, fw, fh);
    overlayTiles = visibleTiles (overlayLayer);
}

juce::RectangleList<int> EqDisplay::visibleTiles (const juce::Image& image)
{
    constexpr int tile = 8;
    juce::RectangleList<int> tiles;
    if (! image.isValid())
        return tiles;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const int w = image.getWidth(), h = image.getHeight();
    auto tileVisible = [&] (int tx, int ty, int tw, int th)
    {
        for (int y = ty; y < ty + th; ++y)
        {
            const auto* row = data.getLinePointer (y) + tx * data.pixelStride;
            for (int x = 0; x < tw; ++x)
                // Any non-zero word: rounding can leave colour in a pixel of alpha 0, and that still blends.
                if (((const juce::PixelARGB*) (row + x * data.pixelStride))->getNativeARGB() != 0)
                    return true;
        }
        return false;
    };

    // Runs of visible tiles per tile row; a run with the same span as one of the row above
    // extends it downwards, so vertical lines become single tall rectangles.
    std::vector<juce::Rectangle<int>> done, open, next;
    for (int ty = 0; ty < h; ty += tile)
    {
        const int th = juce::jmin (tile, h - ty);
        next.clear();
        int runStart = -1;
        // One step past the last tile closes a run that reaches the right edge.
        for (int tx = 0; tx < w + tile; tx += tile)
        {
            const bool visible = tx < w && tileVisible (tx, ty, juce::jmin (tile, w - tx), th);
            if (visible && runStart < 0)
                runStart = tx;
            else if (! visible && runStart >= 0)
            {
                const juce::Rectangle<int> run (runStart, ty, juce::jmin (tx, w) - runStart, th);
                auto above = std::find_if (open.begin(), open.end(), [&] (const juce::Rectangle<int>& r)
                                           { return r.getX() == run.getX() && r.getWidth() == run.getWidth(); });
                if (above != open.end())
                {
                    next.push_back (above->withBottom (run.getBottom()));
                    open.erase (above);
                }
                else
                    next.push_back (run);
                runStart = -1;
            }
        }
        done.insert (done.end(), open.begin(), open.end());
        std::swap (open, next);
    }
    done.insert (done.end(), open.begin(), open.end());
    for (const auto& r : done)
        tiles.addWithoutMerging (r);
    return tiles;
}

void EqDisplay::drawLayer (juce::Graphics& g, const juce::Image& layer, const juce::RectangleList<int>& tiles, float opacity)
{
    if (! layer.isValid() || tiles.isEmpty())
        return;
    g.setOpacity (opacity);
    for (const auto& r : tiles)
        g.drawImage (layer, r.getX(), r.getY(), r.getWidth(), r.getHeight(), r.getX(), r.getY(), r.getWidth(), r.getHeight());
    g.setOpacity (1.0f);
}

void EqDisplay::drawPianoRuler (juce::Graphics& g, float w, float h) const
{
    const float s = (freqToX (2000.0f) - freqToX (1000.0f)) / 12.0f;
    if (s < 1.0f)
        return;
    for (int k = 1; k <= 10; ++k)
    {
        const float fk = 440.0f * std::pow (2.0f, (float) (12 * k - 57) / 12.0f);
        const float t = freqToX (fk);
        if (t > w || t + 12.0f * s < 0.0f)
            continue;
        for (int i = 0; i < 12; ++i)
        {
            const float u = t + (float) i * s;
            if (u > w || u + s < 0.0f)
                continue;
            const bool sharp = i == 1 || i == 3 || i == 6 || i == 8 || i == 10;
            if (sharp)
            {
                g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 51));
                g.fillRect (juce::Rectangle<float> (u + 0.15f * s, h - 12.0f, 0.7f * s, 6.96f));
            }
            else
            {
                g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 13));
                g.fillRect (juce::Rectangle<float> (u, h - 12.0f, s, 12.0f));
            }
        }
        if (t >= 0.0f && t <= w)
        {
            g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 26));
            g.drawLine (t, h - 12.0f, t, h, 1.0f);
        }
        if (3.0f * s > 18.0f && t + 3.0f * s >= 0.0f && t <= w)
        {
            g.setFont (handFont (8.5f));
            g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 82));
            g.drawText ("C" + juce::String (k), juce::Rectangle<float> (t + 1.0f, h - 12.5f, 3.0f * s, 12.0f),
                        juce::Justification::centredLeft, false);
        }
    }
}

void EqDisplay::drawNyquistHatch (juce::Graphics& g, float w, float h) const
{
    const double nyq = hostSampleRate() / 2.0;
    if (! isOn (phaseParam) || ! (nyq < 40000.0))
        return;
    const float e = freqToX ((float) nyq);
    if (! (w > e))
        return;

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (e, 0.0f, w - e, h).getSmallestIntegerContainer());
        g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 18));
        for (float l = -h; l < (w - e) + h; l += 14.0f)
            g.drawLine (e + l, 0.0f, e + l + h, h, 1.0f);
    }

    drawChalkStroke (g, makeWobblyLine ({ e, 0.0f }, { e, h }, 61677u, 0.6f, 24.0f),
                     Palette::chalkWhite.withAlpha ((juce::uint8) 64), 1.1f, 48879u, true);

    const auto label = juce::String (juce::roundToInt (nyq / 1000.0)) + " kHz - output limit";
    juce::Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, e + 3.0f, h / 2.0f));
    g.setFont (handFont (10.0f));
    g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 102));
    g.drawText (label, juce::Rectangle<float> (180.0f, 16.0f).withCentre ({ e + 3.0f, h / 2.0f - 1.0f }),
                juce::Justification::centred, false);
}

void EqDisplay::drawGrid (juce::Graphics& g, float w, float h) const
{
    for (float base : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (int i = 1; i <= 9; ++i)
        {
            const float f = (float) i * base;
            if (f < 20.0f || f > 40000.0f)
                continue;
            const float x = freqToX (f);
            const auto seed = (juce::uint32) ((juce::int64) f * 977);
            drawChalkStroke (g, makeWobblyLine ({ x, 0.0f }, { x, h }, seed + 11u, 0.8f, 24.0f),
                             Palette::chalkWhite.withAlpha (i == 1 ? 0.13f : 0.055f), 1.1f, seed + 18u, true);
        }

    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f, 40000.0f })
        drawFrequencyLabel (g, w, h, f, f == 100.0f || f == 1000.0f || f == 10000.0f);

    const float r = displayRangeDb;
    const int d = r <= 6.5f ? 2 : (r <= 12.5f ? 3 : 6);
    const int top = juce::roundToInt (r) - d;
    g.setFont (monoFont (10.0f));
    auto gainLabel = [&g] (int gain, float y)
    {
        g.setColour (Palette::dim);
        g.drawText ((gain > 0 ? "+" : "") + juce::String (gain),
                    juce::Rectangle<float> (4.0f, std::trunc (y) - 13.0f, 26.0f, 12.0f),
                    juce::Justification::centredRight, false);
    };
    for (int gain = -top; gain <= top; gain += d)
    {
        if (gain == 0)
            continue;
        const float y = dbToY ((float) gain);
        const auto seed = (juce::uint32) (gain * 7919 + 475143);
        drawChalkStroke (g, makeWobblyLine ({ 0.0f, y }, { w, y }, seed, 0.8f, 24.0f),
                         Palette::chalkWhite.withAlpha ((juce::uint8) 20), 1.1f, seed + 7u, true);
        gainLabel (gain, y);
    }
    const float y0 = dbToY (0.0f);
    drawChalkStroke (g, makeWobblyLine ({ 0.0f, y0 }, { w, y0 }, 42773u, 0.9f, 24.0f),
                     Palette::chalkWhite.withAlpha ((juce::uint8) 66), 1.5f, 3504u, true);
    gainLabel (0, y0);
}

void EqDisplay::drawFrequencyLabel (juce::Graphics& g, float w, float h, float hz, bool major) const
{
    const int whole = juce::roundToInt (hz);
    const auto text = whole < 1000 ? juce::String (whole) : juce::String (whole / 1000) + "k";
    const float xf = freqToX (hz);
    const float wi = std::trunc (w);
    const float x = wi < std::trunc (xf) + 38.0f ? wi - 36.0f : xf + 4.0f;
    g.setFont (monoFont (10.0f));
    g.setColour (major ? Palette::chalkDim : Palette::dim);
    g.drawText (text, juce::Rectangle<float> (x, std::trunc (h) - 15.0f, 34.0f, 13.0f), juce::Justification::centredLeft,
                false);
}

//==============================================================================
void EqDisplay::drawLasso (juce::Graphics& g) const
{
    g.setColour (Palette::chalkYellow.withAlpha ((juce::uint8) 20));
    g.fillRect (lassoArea);
    const auto seed = (juce::uint32) ((int) lassoArea.getHeight() * 151) ^ (juce::uint32) ((int) lassoArea.getWidth() * 73);
    drawChalkStroke (g, makeWobblyRoundedRect (lassoArea, seed, 0.8f, 2.0f),
                     Palette::chalkYellow.withAlpha ((juce::uint8) 153), 1.1f, seed + 5u, true);
}

void EqDisplay::drawListenFrame (juce::Graphics& g, float w, float h) const
{
    g.setColour (Palette::chalkYellow.withAlpha (0.9f * listenGlow));
    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, h - 2.0f), 1.5f);
    if (listenGlowBand < 0 || listenGlowBand >= numBands || ! isOn (bandParams[listenGlowBand].on))
        return;

    // The band the listen stage plays: its band pass's Q, as the engine sets it.
    const auto band = bandSettings (listenGlowBand);
    const float octaves = bandwidthOctaves (BandRules::listenQ (band.type, band.q));
    const float freq = band.frequency;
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
    const float offset = inspector.nodeOffsetY < 14 ? 14.0f
                                                    : juce::jmin (r.getHeight() - 14.0f, (float) inspector.nodeOffsetY);
    const float cy = r.getY() + offset;
    juce::Path connector;
    if (inspector.connectorOnRight)
        connector.addTriangle (r.getX() + 0.5f, cy - 6.0f, r.getX() + 0.5f, cy + 6.0f, r.getX() - 6.5f, cy);
    else
        connector.addTriangle (r.getRight() - 0.5f, cy - 6.0f, r.getRight() - 0.5f, cy + 6.0f, r.getRight() + 6.5f, cy);
    g.setColour (Palette::board.withAlpha (0.94f * a));
    g.fillPath (connector);
    g.setColour (Palette::outline.withAlpha (a));
    g.strokePath (connector, juce::PathStrokeType (1.0f));
}
} // namespace kelvane::ui
