#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/PictureKey.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/DevicePixels.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
void EqDisplay::clearMemo (int band)
{
    if (band < 0 || band >= numBands)
        return;
    auto& state = processor.apvts.state;
    const auto key = memoKey (band);
    if (state.getProperty (key).toString().isEmpty())
        return;
    // Inside whatever transaction the caller opened, so undoing a removal brings the memo back.
    state.setProperty (key, juce::String(), &processor.undoManager);
}

void EqDisplay::startEraser()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // The picture of the board as it is now; the callers change the board only after this.
    eraserSnapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    eraserProgress = 0.0f;
}

void EqDisplay::setDoodleMode (bool on)
{
    if (on == (toolMode == ToolMode::doodle))
        return;

    if (on)
    {
        if (toolMode == ToolMode::drawEq)
            setDrawEqMode (false);
        clearSelection();
        valueEditor.close();
        commitMemoEditor();
        toolMode = ToolMode::doodle;
        doodleDrawing = doodleErasing = false;
        currentDoodle.points.clear();
        if (isShowing())
            grabKeyboardFocus();
    }
    else
    {
        commitDoodleStroke();
        currentDoodle.points.clear();
        doodleErasing = false;
        toolMode = ToolMode::edit;
        updateCursor();
    }

    publishHint();
    if (onDoodleModeChanged)
        onDoodleModeChanged (toolMode == ToolMode::doodle);
    repaint();
}

//==============================================================================
// The pointer in doodle mode: a stroke of yellow chalk, or, with the right button or Alt, the
// eraser that takes out whole strokes it touches.

void EqDisplay::startDoodleStroke (juce::Point<float> p, bool erase)
{
    if (erase)
    {
        doodleErasing = true;
        eraseDoodleAt (p);
    }
    else
    {
        doodleDrawing = true;
        currentDoodle.points.clear();
        ++doodleStrokeCount;
        currentDoodle.seed = (std::int32_t) (97u * (juce::uint32) doodleStrokes.size()
                                             + 2654435761u * (juce::uint32) doodleStrokeCount + 11u);
        addDoodlePoint (p, true);
    }
    mousePosition = p;
    mouseOverBoard = true;
    repaint();
}

void EqDisplay::continueDoodleStroke (juce::Point<float> p)
{
    if (doodleErasing)
        eraseDoodleAt (p);
    else if (doodleDrawing)
        addDoodlePoint (p, false);
    mousePosition = p;
    mouseOverBoard = true;
    repaint();
}

void EqDisplay::finishDoodleStroke()
{
    doodleErasing = false;
    commitDoodleStroke();
    publishHint();
    repaint();
}

void EqDisplay::addDoodlePoint (juce::Point<float> position, bool force)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (! (w > 0.0f && h > 0.0f) || ! std::isfinite (position.x) || ! std::isfinite (position.y))
        return;
    if (! force && position.getDistanceFrom (lastDoodlePoint) < 2.0f)
        return;
    // The same limits as the doodle text, so every stroke drawn can be saved.
    const auto points = (std::int64_t) currentDoodle.points.size();
    if (points >= doodleLimits::maxPointsPerStroke || points + doodlePointTotal >= doodleLimits::maxTotalPoints)
        return;
    currentDoodle.points.push_back ({ position.x / w, position.y / h });
    lastDoodlePoint = position;
}

namespace
{
const juce::Colour doodleChalk { 0xffe8d06bu };

void addStrokeToDoodleLayer (juce::Image& layer, const DeviceGrid& grid, const DoodleStroke& stroke, int width, int height)
{
    juce::Graphics g (layer);
    g.addTransform (grid.toPixels());
    drawChalkStroke (g, EqDisplay::doodlePath (stroke, (float) width, (float) height), doodleChalk, 2.6f,
                     (juce::uint32) stroke.seed, true);
}

// Every stroke in yellow chalk into a transparent picture of the board at device pixels.
void paintDoodles (juce::Image& layer, const DeviceGrid& grid, const std::vector<DoodleStroke>& strokes, int width,
                   int height)
{
    preparePicture (layer, grid, width, height, juce::Image::ARGB);
    for (const auto& stroke : strokes)
        addStrokeToDoodleLayer (layer, grid, stroke, width, height);
}
} // namespace

void EqDisplay::commitDoodleStroke()
{
    if (! doodleDrawing)
        return;
    doodleDrawing = false;
    if (! currentDoodle.points.empty())
    {
        doodleStrokes.push_back (currentDoodle);
        doodlePointTotal += (std::int64_t) currentDoodle.points.size();
        const bool oldestDropped = (int) doodleStrokes.size() > doodleLimits::maxStrokes;
        if (oldestDropped)
        {
            doodlePointTotal -= (std::int64_t) doodleStrokes.front().points.size();
            doodleStrokes.erase (doodleStrokes.begin());
        }
        // A new stroke lies on top of the others, so a layer that is current only needs it added;
        // re-rendering thousands of points would stall every release near the limit.
        const auto grid = doodleLayer.grid;
        const bool current = doodleLayer.holds (doodleLayerKey (grid));
        ++doodleEdits;
        if (! oldestDropped && current)
        {
            addStrokeToDoodleLayer (doodleLayer.image, grid, doodleStrokes.back(), getWidth(), getHeight());
            doodleLayer.kept (doodleLayerKey (grid), grid);
        }
        saveDoodles();
    }
    currentDoodle.points.clear();
}

void EqDisplay::eraseDoodleAt (juce::Point<float> position)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (! (w > 0.0f && h > 0.0f) || doodleStrokes.empty())
        return;

    constexpr float radius = 12.0f;
    auto scaled = [w, h] (juce::Point<float> p) { return juce::Point<float> (p.x * w, p.y * h); };
    auto hit = [&] (const DoodleStroke& stroke)
    {
        const auto& pts = stroke.points;
        if (pts.size() == 1)
            return scaled (pts.front()).getDistanceFrom (position) <= radius;
        juce::Point<float> nearest;
        for (size_t i = 1; i < pts.size(); ++i)
            if (juce::Line<float> (scaled (pts[i - 1]), scaled (pts[i])).getDistanceFromPoint (position, nearest) <= radius)
                return true;
        return false;
    };

    bool removed = false;
    for (size_t i = doodleStrokes.size(); i-- > 0;)
        if (hit (doodleStrokes[i]))
        {
            doodlePointTotal -= (std::int64_t) doodleStrokes[i].points.size();
            doodleStrokes.erase (doodleStrokes.begin() + (std::ptrdiff_t) i);
            removed = true;
        }
    if (removed)
    {
        ++doodleEdits;
        saveDoodles();
    }
}

void EqDisplay::saveDoodles()
{
    // The version this save counted to, not the counter read afterwards: a host restore landing
    // in between must still look new to the next tick.
    doodleVersionSeen = processor.setDoodleData (encodeDoodles (doodleStrokes));
}

void EqDisplay::clearDoodles()
{
    if (doodleStrokes.empty() && ! doodleDrawing)
        return;
    startEraser();
    doodleStrokes.clear();
    currentDoodle.points.clear();
    doodleDrawing = doodleErasing = false;
    doodlePointTotal = 0;
    ++doodleEdits;
    doodleVersionSeen = processor.setDoodleData ({});
    repaint();
}

juce::Path EqDisplay::doodlePath (const DoodleStroke& stroke, float width, float height)
{
    juce::Path path;
    const auto& pts = stroke.points;
    if (pts.empty())
        return path;
    const juce::Point<float> first (pts.front().x * width, pts.front().y * height);
    if (pts.size() == 1)
    {
        // A click leaves a short dash, so a dot drawn on purpose stays visible.
        path.startNewSubPath (first.x - 1.0f, first.y);
        path.lineTo (first.x + 1.0f, first.y);
        return path;
    }
    path.startNewSubPath (first);
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo (pts[i].x * width, pts[i].y * height);
    return path;
}

// The strokes, through the count of their changes (a key over their thousands of points would
// cost every paint more than the picture saves), placed by the size.
juce::uint64 EqDisplay::doodleLayerKey (const DeviceGrid& grid) const noexcept
{
    return PictureKey().add (grid).add (getWidth()).add (getHeight()).add (doodleEdits).value();
}

void EqDisplay::renderDoodleLayer()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto grid = doodleLayer.grid;
    paintDoodles (doodleLayer.image, grid, doodleStrokes, getWidth(), getHeight());
    doodleLayer.kept (doodleLayerKey (grid), grid);
}

void EqDisplay::drawDoodleLayer (juce::Graphics& g, float opacity) const
{
    if (doodleStrokes.empty() || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto grid = DeviceGrid::of (*this, g);
    const auto key = doodleLayerKey (grid);
    if (! doodleLayer.holds (key))
    {
        paintDoodles (doodleLayer.image, grid, doodleStrokes, getWidth(), getHeight());
        doodleLayer.kept (key, grid);
    }
    ScopedDevicePixels device (g, grid);
    g.setOpacity (opacity);
    g.drawImageAt (doodleLayer.image, 0, 0);
}

void EqDisplay::drawEraser (juce::Graphics& g, float width, float height) const
{
    if (! eraserSnapshot.isValid())
        return;
    const float p = eraserProgress < 0.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, eraserProgress);

    // The old picture stays whole for the first strokes of the eraser, then fades out under it.
    const float snapshotOpacity = p <= 0.12f ? 1.0f : 1.0f - (p - 0.12f) / 0.88f;
    if (snapshotOpacity > 0.0f)
    {
        g.setOpacity (snapshotOpacity);
        g.drawImageAt (eraserSnapshot, 0, 0);
        g.setOpacity (1.0f);
    }

    // Five sweeps from upper right to lower left, a quarter of the width apart.
    const int k = juce::jlimit (0, 4, (int) (5.0f * p));
    const float q = juce::jlimit (0.0f, 1.0f, 5.0f * p - (float) k);
    const float x = 75.0f + width * (float) k / 4.0f - 150.0f * q;
    const float y = 27.3f + (height - 54.6f) * q;
    drawEraserBlock (g, { x - 39.0f, y - 21.0f, 78.0f, 42.0f }, (juce::uint32) (911 * k + 24229));

    const auto dustSeed = (juce::uint32) (int) (512.0f * p);
    drawChalkDust (g, { x, y + 21.0f }, 24.0f, 10, Palette::chalkWhite, dustSeed + 3342u, 0.7f);
    drawChalkDust (g, { x + 30.0f, y - 12.6f }, 18.0f, 6, Palette::chalkWhite, dustSeed + 1915u, 0.5f);
}

void EqDisplay::drawEraserBlock (juce::Graphics& g, juce::Rectangle<float> area, juce::uint32 seed) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 71));
    g.fillRoundedRectangle (x + 2.5f, y + 3.5f, w, h, 5.0f);

    // Wooden back with a darker grain band, then the felt.
    const float b = juce::jmin (0.56f * h, h);
    g.setColour (juce::Colour (0xff5a3c22u));
    g.fillRoundedRectangle (x, y, w, b, 4.0f);
    g.setColour (Palette::wood.withAlpha ((juce::uint8) 166));
    g.fillRect (juce::Rectangle<float> (x, y + 0.62f * b, w, juce::jmax (y + b - (y + 0.62f * b), 0.0f)));
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (x, y + b, w, h - b, 3.0f);

    for (juce::uint32 k = 0; k < 5; ++k)
    {
        g.setColour (Palette::chalkWhite.withAlpha (0.16f + 0.22f * hash01 (seed + 97u * k)));
        g.fillRect (juce::Rectangle<float> (x + (0.12f + 0.76f * hash01 (seed + 53u * k)) * w, y + b + 1.0f, 2.0f,
                                            (h - b) - 2.0f));
    }

    drawChalkStroke (g, makeWobblyRoundedRect (area, seed, 0.8f, 5.0f), Palette::chalkWhite.withAlpha ((juce::uint8) 140),
                     1.4f, seed + 3u, true);
}

//==============================================================================
juce::String EqDisplay::memoKey (int band)
{
    return "b" + juce::String (band + 1) + "_memo";
}

juce::String EqDisplay::getMemo (int band) const
{
    if (band < 0 || band >= numBands)
        return {};
    return processor.apvts.state.getProperty (memoKey (band)).toString();
}

void EqDisplay::setMemo (int band, const juce::String& text)
{
    // Writing the memo it already has would leave an empty "Write memo" step behind.
    if (band < 0 || band >= numBands || text == getMemo (band))
        return;
    // Parameter edits still on their way to the state tree belong to the step before.
    (void) processor.apvts.copyState();
    processor.undoManager.beginNewTransaction ("Write memo");
    processor.apvts.state.setProperty (memoKey (band), text, &processor.undoManager);
}

void EqDisplay::eraseMemo (int band)
{
    if (getMemo (band).isEmpty())
        return;
    (void) processor.apvts.copyState();
    processor.undoManager.beginNewTransaction ("Erase memo");
    processor.apvts.state.setProperty (memoKey (band), juce::String(), &processor.undoManager);
}

void EqDisplay::openMemoEditor (int band)
{
    if (band < 0 || band >= numBands)
        return;
    if (band != selectedBand)
        selectBand (band, false);
    memoBand = band;

    const auto node = nodePosition (band);
    const int nx = (int) node.x, ny = (int) node.y;
    const int x = juce::jlimit (4, juce::jmax (getWidth() - 164, 4), nx - 80);
    const int y = juce::jmin (ny - 38 >= 4 ? ny - 38 : ny + 16, getHeight() - 26);
    memoEditor.setBounds (x, y, 160, 22);
    memoEditor.setText (getMemo (band), juce::dontSendNotification);
    memoEditor.setVisible (true);
    memoEditor.toFront (false);
    if (memoEditor.isShowing())
        memoEditor.grabKeyboardFocus();
    memoEditor.selectAll();
    repaint();
}

void EqDisplay::commitMemoEditor()
{
    if (! memoEditor.isVisible())
        return;
    // Hidden first: the focus loss this causes calls back here and must find nothing to do.
    memoEditor.setVisible (false);
    const int band = memoBand;
    memoBand = -1;
    if (band >= 0 && band < numBands && isOn (bandParams[band].on))
    {
        const auto text = memoEditor.getText().trim();
        if (text.isNotEmpty())
            setMemo (band, text);
        else
            eraseMemo (band);
    }
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}

void EqDisplay::cancelMemoEditor()
{
    if (! memoEditor.isVisible())
        return;
    memoEditor.setVisible (false);
    memoBand = -1;
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}
} // namespace kelvane::ui
