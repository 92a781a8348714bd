/*
 * Builds the board's still background as a stack of kept pictures and decides when each one can be
 * reused. Every picture carries a key hashed from what it was drawn from, and the keys of upper
 * pictures include those of the pictures below, so a change low in the stack remakes what rests on
 * it. updateBoardLayers and updateOverlayLayer therefore have to run before updateFlatLayers,
 * which merges the stack into one or two opaque pictures once nothing has changed between two
 * calls. The drawing functions below supply the contents: wordmark and signs, piano ruler,
 * output-limit hatch and grid. checkReusedPictures tests the keys by redrawing what was reused and
 * comparing the results.
 */
#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/AnalyzerModes.h"
#include "ui/board/BoardPictures.h"
#include "ui/board/PictureKey.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/ChalkSurfaces.h"
#include "ui/chalk/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace kelvane::ui
{
//==============================================================================
// The board: its surface over the whole size, the pictures placed by the size, and the date.
juce::uint64 EqDisplay::boardLayerKey (const DeviceGrid& grid) const noexcept
{
    // Whatever drawBoardSurface or drawBoardLayer reads that can change has to be in this key;
    // otherwise the old picture stays up after the change.
    return PictureKey().add (grid).add (getWidth()).add (getHeight()).add (dateText.hashCode()).value();
}

// The board picture with the A and B letters over it, the active one bright.
juce::uint64 EqDisplay::underLayerKey (const DeviceGrid& grid) const noexcept
{
    // The size and date come in through boardLayer.key, so this is right only once the board
    // picture is up to date.
    return PictureKey().add (grid).add (boardLayer.key).add (processor.activeABSlot).value();
}

// The letters picture with the post spectrum's fill over it: the dust tile (made once with the
// board) and a fade down the height, which the letters picture's key holds.
juce::uint64 EqDisplay::postUnderLayerKey (const DeviceGrid& grid) const noexcept
{
    return PictureKey().add (grid).add (underLayer.key).value();
}

// Goes bottom to top, and the order matters: each key below is computed from the key that kept()
// has just stored for the picture underneath. Computing all keys up front would miss a board
// remade in this same call.
void EqDisplay::updateBoardLayers (const DeviceGrid& grid)
{
    const int w = getWidth(), h = getHeight();
    const auto board = boardLayerKey (grid);
    if (! boardLayer.holds (board))
    {
        // Opaque: copying it is a copy, not a blend.
        preparePicture (boardLayer.image, grid, w, h, juce::Image::RGB);
        juce::Graphics g (boardLayer.image);
        // From here on, coordinates are the component's own units; the grid maps them to the
        // picture's pixels.
        g.addTransform (grid.toPixels());
        drawBoardSurface (g, { 0.0f, 0.0f, (float) w, (float) h });
        drawBoardLayer (g, (float) w, (float) h);
        extendOverPartPixels (boardLayer.image, grid, w, h);
        boardLayer.kept (board, grid);
    }

    const auto letters = underLayerKey (grid);
    if (! underLayer.holds (letters))
    {
        preparePicture (underLayer.image, grid, w, h, juce::Image::RGB);
        juce::Graphics g (underLayer.image);
        // Copied before the transform is added, so the picture below lands pixel for pixel instead
        // of being scaled a second time.
        g.drawImageAt (boardLayer.image, 0, 0);
        g.addTransform (grid.toPixels());
        drawABLetters (g, (float) h);
        underLayer.kept (letters, grid);
    }

    // The post spectrum's fill over the whole board: under the spectrum the board is a copy of it.
    const int mode = shownAnalyzerMode();
    const auto filled = postUnderLayerKey (grid);
    // While the shown mode has no post spectrum this picture is left as it was, possibly with an
    // old key; the key check catches that when the mode comes back.
    if (AnalyzerMode::showsPost (mode) && ! postUnderLayer.holds (filled))
    {
        preparePicture (postUnderLayer.image, grid, w, h, juce::Image::RGB);
        juce::Graphics g (postUnderLayer.image);
        g.drawImageAt (underLayer.image, 0, 0);
        g.addTransform (grid.toPixels());
        fillPostSpectrum (g, { 0.0f, 0.0f, (float) w, (float) h }, (float) h);
        postUnderLayer.kept (filled, grid);
    }
}

void EqDisplay::drawBoardLayer (juce::Graphics& g, float w, float h) const
{
    // Whole-number edges keep the pictures anchored right and bottom from sliding by fractions of
    // a unit as the size changes.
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
        // The box is given relative to the duty sign's corner, 6 right and 132 down. On a 1000 by
        // 600 board the sign's box starts at 882, 420 and the date's at 888, 552; move one and the
        // other must follow.
        g.drawText (dateText, juce::Rectangle<float> (wi - 118.0f + 6.0f, hi - 180.0f + 132.0f, 60.0f, 16.0f),
                    juce::Justification::centredLeft, true);
    }
}

void EqDisplay::drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> box, float alpha)
{
    // A picture that failed to load, or an empty box, draws nothing and leaves the context's
    // opacity alone.
    if (! picture.isValid() || box.isEmpty())
        return;
    g.setOpacity (alpha);
    g.drawImage (picture, box, juce::RectanglePlacement::centred, false);
    // The opacity stays in the context, so it goes back to full for whatever is drawn next; a
    // different value set by the caller is not restored.
    g.setOpacity (1.0f);
}

//==============================================================================
// The grid overlay: the piano ruler under note snap, the output-limit hatch, and the frequency
// and gain lines with their labels, placed by the size and the display range.
juce::uint64 EqDisplay::overlayLayerKey (const DeviceGrid& grid) const noexcept
{
    // outputLimitHz() stands in for both the phase setting and the host rate. It is 0 whenever
    // there is no hatch, so switching phase at 96 kHz, for instance, does not remake the overlay.
    return PictureKey()
        .add (grid)
        .add (getWidth())
        .add (getHeight())
        .add (displayRangeDb)
        .add (noteSnapEnabled)
        .add (outputLimitHz())
        .value();
}

void EqDisplay::updateOverlayLayer (const DeviceGrid& grid)
{
    const auto key = overlayLayerKey (grid);
    if (overlayLayer.holds (key))
        return;
    // Needs alpha, unlike the board pictures, because it is blended over them and over the
    // spectrum.
    preparePicture (overlayLayer.image, grid, getWidth(), getHeight(), juce::Image::ARGB);
    {
        juce::Graphics g (overlayLayer.image);
        g.addTransform (grid.toPixels());
        const float fw = (float) getWidth(), fh = (float) getHeight();
        if (noteSnapEnabled)
            drawPianoRuler (g, fw, fh);
        drawNyquistHatch (g, fw, fh);
        drawGrid (g, fw, fh);
    }
    // Taken from the finished pixels after the drawing context has closed. The runs describe this
    // one image, so they must be replaced whenever it is redrawn.
    overlayRuns = VisibleRuns (overlayLayer.image);
    overlayLayer.kept (key, grid);
}

// The letters picture (under the flat one) or the post fill picture (under the flat post one)
// with what drawOverTheSpectrum puts over it, the markers left out: the grid overlay, the
// analyzer's legend (by the mode shown) and channel tag (placed by the mode set), the band shapes
// and the resting sum at its opacity when it holds still.
juce::uint64 EqDisplay::flatLayersKey (const DeviceGrid& grid) const noexcept
{
    PictureKey key;
    // Both flat pictures share this one key, so the post fill's key goes in even when only the
    // plain one is in use.
    key.add (grid).add (underLayer.key).add (postUnderLayer.key).add (overlayLayer.key);
    key.add (shownAnalyzerMode()).add (analyzerMode()).add (processor.analyzerChannel.load (std::memory_order_relaxed));
    key.add (curvesLayer.key);
    // A moving sum is left out of the flat pictures, so its points and opacity must stay out of
    // the key too; otherwise every step of its movement would throw the flat pictures away. This
    // has to be the same test drawOverTheSpectrum makes.
    const bool sum = sumHoldsStill();
    key.add (sum);
    if (sum)
        key.add (sumChalk.key).add (sumOpacity());
    return key.value();
}

// Returns whether the flat pictures can be used for this paint. After a change, the first call
// only notes the new key and returns false, the second finds it unchanged, flattens and returns
// true, and later calls return true without drawing.
bool EqDisplay::updateFlatLayers (const DeviceGrid& grid)
{
    const auto key = flatLayersKey (grid);
    const bool heldStill = key == stillKeySeen;
    stillKeySeen = key;
    const bool post = AnalyzerMode::showsPost (shownAnalyzerMode());
    // The post picture counts only when the shown mode needs it; otherwise it may be out of date
    // without forcing a remake.
    const bool hold = flatLayer.holds (key) && (! post || flatPostLayer.holds (key));
    // While the still parts keep changing (a drag, a fade) the board is put together directly;
    // flattening them costs two whole-board passes that pay off once they hold for a while.
    if (hold || ! heldStill)
        return hold;

    auto flatten = [&] (KeptPicture& flat, const juce::Image& under)
    {
        preparePicture (flat.image, grid, getWidth(), getHeight(), juce::Image::RGB);
        juce::Graphics g (flat.image);
        g.drawImageAt (under, 0, 0);
        // The whole picture is the single area here, and the resonance markers stay off because
        // the key does not cover them.
        drawOverTheSpectrum (flat.image, g, grid, { flat.image.getBounds() }, false);
        flat.kept (key, grid);
    };
    flatten (flatLayer, underLayer.image);
    if (post)
        flatten (flatPostLayer, postUnderLayer.image);
    return true;
}

// Works on one picture by two routes: the kept layers are blended straight into target's pixels,
// while labels and markers go through device, which must draw into that same picture. The areas
// are in pixels, and a pixel lying in two of them would be blended twice.
void EqDisplay::drawOverTheSpectrum (juce::Image& target, juce::Graphics& device, const DeviceGrid& grid,
                                     const std::vector<juce::Rectangle<int>>& areas, bool markers) const
{
    juce::Rectangle<int> bounds;
    for (const auto& area : areas)
        bounds = bounds.isEmpty() ? area : bounds.getUnion (area);
    if (bounds.isEmpty())
        return;

    // The grid goes down first, so the labels, band shapes and sum end up over it.
    for (const auto& area : areas)
        overlayRuns.blendOnto (target, overlayLayer.image, area);
    {
        juce::Graphics::ScopedSaveState saved (device);
        // The clip is in pixels and so has to be set before the transform to component units is
        // added.
        device.reduceClipRegion (bounds);
        device.addTransform (grid.toPixels());
        if (markers && shownAnalyzerMode() != AnalyzerMode::off && resonanceHunterEnabled)
            drawResonanceMarkers (device, (float) getHeight());
        drawMark (device, Mark::analyzerLabels);
    }
    for (const auto& area : areas)
        curvesRuns.blendOnto (target, curvesLayer.image, area);
    // A sum that is still changing is not drawn here.
    if (sumHoldsStill())
        for (const auto& area : areas)
            blendSumChalk (target, sumOpacity(), area);
}

// Frees the pictures and everything derived from them, so the next paint starts from nothing.
// overlayRuns stays, since updateOverlayLayer replaces it along with its picture.
void EqDisplay::dropKeptPictures()
{
    for (auto* picture : { &boardLayer, &underLayer, &postUnderLayer, &overlayLayer, &curvesLayer, &flatLayer,
                           &flatPostLayer, &doodleLayer, static_cast<KeptPicture*> (&sumChalk),
                           static_cast<KeptPicture*> (&liveSum) })
    {
        picture->valid = false;
        picture->image = {};
    }
    sumChalk.points.clear();
    liveSum.points.clear();
    // Makes updateFlatLayers see the same key twice again before it flattens.
    stillKeySeen = 0;
    for (auto& sprite : nodeSprites)
        sprite.image = {};
    addPreviewCurve.valid = false;
    dynamicSumCache.clear();
    bandCurvePaths.clear();
    sumCurveCache.clear();
    columnPlan = {};
}

namespace
{
// Where two pictures of one size differ, as "N pixels within x y w h"; empty when they are equal
// (a picture of another size differs whole).
juce::String pictureDifference (const juce::Image& kept, const juce::Image& fresh)
{
    // Checked first because the loops below read both pictures at the same coordinates and with
    // the same pixel stride.
    if (kept.getBounds() != fresh.getBounds() || kept.getFormat() != fresh.getFormat())
        return "its size or format differs (" + kept.getBounds().toString() + " against " + fresh.getBounds().toString() + ")";
    const juce::Image::BitmapData a (kept, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (fresh, juce::Image::BitmapData::readOnly);
    int pixels = 0;
    juce::Rectangle<int> area;
    for (int y = 0; y < kept.getHeight(); ++y)
    {
        // Equal rows are passed over in one comparison. Only the width times the pixel stride is
        // compared, which leaves out any padding at the end of a row.
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (kept.getWidth() * a.pixelStride)) == 0)
            continue;
        for (int x = 0; x < kept.getWidth(); ++x)
            if (std::memcmp (a.getPixelPointer (x, y), b.getPixelPointer (x, y), (size_t) a.pixelStride) != 0)
            {
                ++pixels;
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
            }
    }
    return pixels == 0 ? juce::String() : juce::String (pixels) + " pixels differ within " + area.toString();
}
} // namespace

// Returns an empty string when every reused picture matches its remake, otherwise one entry for
// each that differs, which points to an input missing from a key. With boardPictures false the
// board, letters, post fill and overlay pictures are skipped.
juce::String EqDisplay::checkReusedPictures (bool boardPictures)
{
    juce::StringArray stale;
    auto note = [&stale] (const juce::String& what, const juce::String& difference)
    {
        if (difference.isNotEmpty())
            stale.add (what + " was reused with its key unchanged, yet made anew from the same inputs " + difference);
    };
    // A reused picture is made anew where paint makes it, with the grid it was made on, and
    // compared with a copy of the one kept. Making one anew may ask whether the others hold, so
    // which were reused is taken first.
    auto remake = [&note] (const char* what, KeptPicture& picture, bool reused, const std::function<void()>& make)
    {
        if (! reused || ! picture.valid)
            return;
        // A real copy is needed: juce::Image handles share their pixels, so a plain copy could be
        // drawn over by the remake.
        const auto kept = picture.image.createCopy();
        picture.valid = false;
        make();
        note (what, pictureDifference (kept, picture.image));
    };
    // The order is fixed: the calls below look up reused[0] to reused[9] by position in this list.
    std::vector<KeptPicture*> pictures { &boardLayer, &underLayer, &postUnderLayer, &overlayLayer, &curvesLayer,
                                         &flatLayer, &flatPostLayer, &doodleLayer, &sumChalk, &liveSum };
    std::vector<bool> reused;
    for (auto* picture : pictures)
    {
        const bool boardPicture = picture == &boardLayer || picture == &underLayer || picture == &postUnderLayer
                                  || picture == &overlayLayer;
        // The exchange stands on the left of the && so that the mark is cleared even for a picture
        // that this call then skips.
        reused.push_back (std::exchange (picture->reused, false) && (boardPictures || ! boardPicture));
    }

    remake ("the board picture", boardLayer, reused[0], [&] { updateBoardLayers (boardLayer.grid); });
    remake ("the letters picture", underLayer, reused[1], [&] { updateBoardLayers (underLayer.grid); });
    remake ("the post fill picture", postUnderLayer, reused[2], [&] { updateBoardLayers (postUnderLayer.grid); });
    remake ("the grid overlay", overlayLayer, reused[3], [&] { updateOverlayLayer (overlayLayer.grid); });
    remake ("the band shapes", curvesLayer, reused[4], [&] { updateCurvesLayer (curvesLayer.grid); });
    // Both flat pictures are made together.
    if ((reused[5] && flatLayer.valid) || (reused[6] && flatPostLayer.valid))
    {
        // Both copies and the post flag are taken before valid is cleared, because one call to
        // updateFlatLayers redraws the two together.
        const auto flat = flatLayer.image.createCopy(), flatPost = flatPostLayer.image.createCopy();
        const bool post = flatPostLayer.valid;
        flatLayer.valid = flatPostLayer.valid = false;
        // Presents the current key as already seen once. Without this, updateFlatLayers would take
        // it for a change and return without flattening.
        stillKeySeen = flatLayersKey (flatLayer.grid);
        updateFlatLayers (flatLayer.grid);
        if (reused[5])
            note ("the flat picture", pictureDifference (flat, flatLayer.image));
        if (reused[6] && post)
            note ("the flat post picture", pictureDifference (flatPost, flatPostLayer.image));
    }
    remake ("the doodle picture", doodleLayer, reused[7], [&] { renderDoodleLayer(); });
    remake ("the resting sum's chalk", sumChalk, reused[8], [&] { updateSumChalk (sumChalk.grid); });

    // What the drawing functions keep is made anew by drawing through them into a context on the
    // grid of the last paint.
    const auto grid = boardLayer.grid;
    // One pixel is enough: the drawing itself is thrown away, and only what the functions keep as
    // they draw is compared.
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (scratch);
    g.addTransform (grid.toPixels());
    remake ("the live sum's chalk", liveSum, reused[9], [&] { drawSumCurve (g, liveSum.grid, displayedSumCurve(), sumOpacity(), true); });
    for (int band = 0; band < numBands; ++band)
    {
        auto& sprite = nodeSprites[band];
        if (! std::exchange (sprite.reused, false) || ! sprite.image.isValid())
            continue;
        const auto kept = sprite.image.createCopy();
        // Sprites are not checked through a valid flag, so emptying the image is what makes
        // drawNode build a new one.
        sprite.image = {};
        drawNode (g, band, bandSettings (band).channel);
        // Drawing may mark the sprite as reused again; that was this check's doing and not a
        // paint's.
        sprite.reused = false;
        note ("the node sprite of band " + juce::String (band + 1), pictureDifference (kept, sprite.image));
    }
    if (std::exchange (addPreviewCurve.reused, false) && addPreviewCurve.valid)
    {
        const auto kept = addPreviewCurve.outline;
        addPreviewCurve.valid = false;
        drawMark (g, Mark::addPreview);
        addPreviewCurve.reused = false;
        if (! (addPreviewCurve.outline == kept))
            note ("the add preview's curve", "differs");
    }

    // The curves and the spectrum's column plan, compared as values.
    if (std::exchange (curvesReused, false) && ! sumCurveCache.empty())
    {
        const auto paths = bandCurvePaths;
        const auto sum = sumCurveCache;
        // The emptied sum cache is what makes updateCurves compute again; both results were copied
        // above for the comparison.
        sumCurveCache.clear();
        updateCurves();
        curvesReused = false;
        // The sizes are compared first, so the loop never reads past the end of the shorter list.
        bool same = paths.size() == bandCurvePaths.size() && sum == sumCurveCache;
        for (size_t j = 0; same && j < paths.size(); ++j)
            same = paths[j] == bandCurvePaths[j];
        if (! same)
            note ("the band curves", "differ");
    }
    if (std::exchange (dynamicSumReused, false) && ! dynamicSumCache.empty())
    {
        const auto kept = dynamicSumCache;
        dynamicSumCache.clear();
        if (! (dynamicSumCurve() == kept))
            note ("the dynamic sum", "differs");
        dynamicSumReused = false;
    }
    // The optional holds the arguments of the paint that reused the plan. The plan is computed
    // again into a local value, so the kept one stays in place whatever the outcome.
    if (const auto args = std::exchange (columnPlanReusedFor, std::nullopt))
    {
        const auto fresh = SpectrumAnalysis::makeColumnPlan (args->pixels, args->boardWidth, args->hostRate, args->bins);
        bool same = fresh.columns.size() == columnPlan.columns.size();
        for (size_t i = 0; same && i < fresh.columns.size(); ++i)
        {
            const auto &a = fresh.columns[i], &b = columnPlan.columns[i];
            same = a.shown == b.shown && a.interpolated == b.interpolated && a.first == b.first && a.last == b.last
                   && a.fraction == b.fraction && a.tiltOctaves == b.tiltOctaves;
        }
        if (! same)
            note ("the spectrum's column plan", "differs");
    }
    // The remakes above can set reuse marks themselves; clearing them all lets the next check see
    // only what was reused after this one.
    forgetReusedPictures();
    return stale.joinIntoString ("; ");
}

void EqDisplay::forgetReusedPictures()
{
    // The same ten pictures are listed in dropKeptPictures and checkReusedPictures; a new kept
    // picture has to be added in all three places.
    for (auto* picture : { &boardLayer, &underLayer, &postUnderLayer, &overlayLayer, &curvesLayer, &flatLayer,
                           &flatPostLayer, &doodleLayer, static_cast<KeptPicture*> (&sumChalk),
                           static_cast<KeptPicture*> (&liveSum) })
        picture->reused = false;
    for (auto& sprite : nodeSprites)
        sprite.reused = false;
    addPreviewCurve.reused = curvesReused = dynamicSumReused = false;
    columnPlanReusedFor.reset();
}

void EqDisplay::drawPianoRuler (juce::Graphics& g, float w, float h) const
{
    // The width of one semitone, measured over a single octave and used for all of them, which
    // relies on freqToX giving each octave the same width. An octave 120 units wide gives keys of
    // 10.
    const float s = (freqToX (2000.0f) - freqToX (1000.0f)) / 12.0f;
    // Keys narrower than one unit would run together, so the ruler is left out.
    if (s < 1.0f)
        return;
    for (int k = 1; k <= 10; ++k)
    {
        // The frequency of the C that starts octave k, counted in semitones from A4 at 440 Hz. For
        // k = 4 that is 48 - 57 = -9 semitones, about 261.6 Hz; k = 1 gives about 32.7 Hz and k =
        // 10 about 16.7 kHz.
        const float fk = 440.0f * std::pow (2.0f, (float) (12 * k - 57) / 12.0f);
        const float t = freqToX (fk);
        if (t > w || t + 12.0f * s < 0.0f)
            continue;
        for (int i = 0; i < 12; ++i)
        {
            const float u = t + (float) i * s;
            if (u > w || u + s < 0.0f)
                continue;
            // i counts semitones up from C, so these five are the black keys.
            const bool sharp = i == 1 || i == 3 || i == 6 || i == 8 || i == 10;
            if (sharp)
            {
                g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 51));
                // A black key takes the middle 70 % of its semitone and the upper 58 % of the
                // 12-unit strip.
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
        // The label's box is three semitones wide, so it is drawn only where that exceeds 18
        // units, meaning an octave wider than 72.
        if (3.0f * s > 18.0f && t + 3.0f * s >= 0.0f && t <= w)
        {
            g.setFont (handFont (8.5f));
            g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 82));
            g.drawText ("C" + juce::String (k), juce::Rectangle<float> (t + 1.0f, h - 12.5f, 3.0f * s, 12.0f),
                        juce::Justification::centredLeft, false);
        }
    }
}

// Returns 0 for no limit, which the hatch and the overlay key both rely on. With the phase
// parameter on, a 48 kHz host gives 24000, while 96 kHz gives 0 because 48000 lies beyond the 40
// kHz where the grid ends.
double EqDisplay::outputLimitHz() const noexcept
{
    const double nyquist = hostSampleRate() / 2.0;
    return isOn (phaseParam) && nyquist < 40000.0 ? nyquist : 0.0;
}

void EqDisplay::drawNyquistHatch (juce::Graphics& g, float w, float h) const
{
    const double nyq = outputLimitHz();
    if (! (nyq > 0.0))
        return;
    const float e = freqToX ((float) nyq);
    // With the limit at or past the right edge there is nothing to hatch.
    if (! (w > e))
        return;

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (e, 0.0f, w - e, h).getSmallestIntegerContainer());
        g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 18));
        // Each line moves h to the right on its way down, so the first starts h left of the limit
        // to fill the lower left corner; the clip cuts off what falls outside.
        for (float l = -h; l < (w - e) + h; l += 14.0f)
            g.drawLine (e + l, 0.0f, e + l + h, h, 1.0f);
    }

    // Constant seeds let a remade overlay repeat the same wobble, which checkReusedPictures needs
    // to find it equal pixel for pixel.
    drawChalkStroke (g, makeWobblyLine ({ e, 0.0f }, { e, h }, 61677u, 0.6f, 24.0f),
                     Palette::chalkWhite.withAlpha ((juce::uint8) 64), 1.1f, 48879u, true);

    const auto label = juce::String (juce::roundToInt (nyq / 1000.0)) + " kHz - output limit";
    // Keeps the rotation from reaching the grid, which updateOverlayLayer draws next into the same
    // context.
    juce::Graphics::ScopedSaveState save (g);
    // A quarter turn anticlockwise about a point just right of the limit, so the label reads
    // upwards. The box's offset of 1 up becomes 1 to the left after the turn.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, e + 3.0f, h / 2.0f));
    g.setFont (handFont (10.0f));
    g.setColour (Palette::chalkWhite.withAlpha ((juce::uint8) 102));
    g.drawText (label, juce::Rectangle<float> (180.0f, 16.0f).withCentre ({ e + 3.0f, h / 2.0f - 1.0f }),
                juce::Justification::centred, false);
}

void EqDisplay::drawGrid (juce::Graphics& g, float w, float h) const
{
    // Runs through 1 to 9 times each power of ten and drops what falls outside 20 Hz to 40 kHz:
    // the first decade starts at 20 and the last stops at 40000. The brighter lines are 100, 1000
    // and 10000 Hz.
    for (float base : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (int i = 1; i <= 9; ++i)
        {
            const float f = (float) i * base;
            if (f < 20.0f || f > 40000.0f)
                continue;
            const float x = freqToX (f);
            // Seeding from the frequency gives each line its own wobble, which stays the same from
            // one remake to the next.
            const auto seed = (juce::uint32) ((juce::int64) f * 977);
            drawChalkStroke (g, makeWobblyLine ({ x, 0.0f }, { x, h }, seed + 11u, 0.8f, 24.0f),
                             Palette::chalkWhite.withAlpha (i == 1 ? 0.13f : 0.055f), 1.1f, seed + 18u, true);
        }

    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f, 40000.0f })
        drawFrequencyLabel (g, w, h, f, f == 100.0f || f == 1000.0f || f == 10000.0f);

    const float r = displayRangeDb;
    const int d = r <= 6.5f ? 2 : (r <= 12.5f ? 3 : 6);
    // The lines stop one step short of the range's ends. A range of 12 gives steps of 3 from -9 to
    // 9, a range of 30 steps of 6 from -24 to 24.
    const int top = juce::roundToInt (r) - d;
    // Set once for all the gain labels; the lambda sets only the colour, so nothing drawn between
    // the labels may change the font.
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
        // Zero is drawn after the loop, with a heavier and brighter stroke that lies over the
        // other lines.
        if (gain == 0)
            continue;
        const float y = dbToY ((float) gain);
        // The offset keeps the sum positive for the negative gains drawn here; -24 gives 285087.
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
    // The division drops the remainder, so this suits only whole thousands: 20000 reads 20k, but
    // 1500 would read 1k.
    const auto text = whole < 1000 ? juce::String (whole) : juce::String (whole / 1000) + "k";
    const float xf = freqToX (hz);
    const float wi = std::trunc (w);
    // The label sits 4 units right of its line unless its 34-unit box would pass the right edge;
    // then it is pinned 36 units from that edge. On a board 1000 wide, a line at 970 gets its
    // label at 964 instead of 974.
    const float x = wi < std::trunc (xf) + 38.0f ? wi - 36.0f : xf + 4.0f;
    g.setFont (monoFont (10.0f));
    g.setColour (major ? Palette::chalkDim : Palette::dim);
    g.drawText (text, juce::Rectangle<float> (x, std::trunc (h) - 15.0f, 34.0f, 13.0f), juce::Justification::centredLeft,
                false);
}
} // namespace kelvane::ui
