/*
 * Turns the band settings into response curves for the EQ display and draws them in chalk, redoing
 * costly work only when a key over its inputs changes. updateCurves has to run first: it refreshes
 * curveJobs, rebuilds the band paths and the static sum when the curve key moves, and leaves that
 * key for the later steps to mix into their own. updateSumChalk and updateCurvesLayer then keep
 * pictures of the resting sum and of the band shapes, while drawBandCurves handles what moves: the
 * fading old curve, the morph and the dynamic sum.
 */
#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/PictureKey.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkRaster.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/DevicePixels.h"
#include "ui/chalk/Palette.h"

#include <cmath>

namespace kelvane::ui
{
namespace
{
// The board reads every IIR band no higher than 0.47 fs, so the curve stays flat towards 40 kHz
// at low rates instead of folding back at Nyquist.
double sectionsMagnitude (const BiquadSection* sections, int n, double hz, double fs) noexcept
{
    // At 44.1 kHz the limit is 20727 Hz, so a query at 30 kHz returns the magnitude at 20727 Hz.
    return bandMagnitudeAt (sections, n, std::min (hz, 0.47 * fs), fs);
}

float magnitudeToDb (double m) noexcept
{
    return (float) BandRules::magnitudeToDb (m);
}

// A kept linear-phase response for the settings: the one kept when it still holds, otherwise a
// new one that replaces it (a job that holds the old one keeps it alive until it is rebuilt).
std::shared_ptr<const LinearPhaseBandResponse> keptResponse (std::shared_ptr<const LinearPhaseBandResponse>& kept,
                                                             const BandSettings& settings, double rate, int length,
                                                             LinearPhaseBandResponse::Workspace& workspace, int& builds)
{
    if (kept == nullptr || ! kept->isFor (settings, rate, length))
    {
        // Assigning through the reference replaces the caller's slot, and the counter goes up only
        // for a real rebuild.
        kept = std::make_shared<const LinearPhaseBandResponse> (settings, rate, length, workspace);
        ++builds;
    }
    return kept;
}
} // namespace

// Switched-off bands get no job, so a position in the list is not a band number: use job.band to
// index per-band arrays. Bypassed bands do get one, because their shape is still drawn, dimmed,
// although they add nothing to the sum.
std::vector<EqDisplay::BandCurveJob> EqDisplay::buildCurveJobs() const
{
    std::vector<BandCurveJob> jobs;
    const double fs = effectiveSampleRate();
    for (int b = 0; b < numBands; ++b)
    {
        const auto band = bandSettings (b);
        if (! band.on)
            continue;
        BandCurveJob job;
        job.band = b;
        job.channel = band.channel;
        job.bypassed = band.bypass;
        // A bypassed band is left out of both sums, so a live version of its curve would change
        // nothing there.
        job.hasDynamicCurve = band.dynamicsOn && ! BandRules::isCut (band.type) && ! job.bypassed;
        job.linearPhase = isLinearPhaseBand (b);
        if (job.linearPhase)
        {
            // Starting from defaults and copying only these fields keeps the on, bypass and
            // dynamics switches out of the settings, so toggling dynamics asks for the same
            // response as before.
            job.settings = BandSettings {};
            job.settings.type = band.type;
            job.settings.frequency = band.frequency;
            job.settings.gainDb = band.gainDb;
            job.settings.q = BandRules::clampQ (band.q);
            job.settings.slope = band.slope;
            job.settings.proportionalQ = band.proportionalQ;
            job.linearPhaseResponse = linearPhaseResponse (b, job.settings);
        }
        // Index 0 of numSections counts the static set and index 1 the dynamic set; jobMagnitude
        // picks by the same numbers.
        BandRules::designSections (band, fs, job.staticSections, &job.numSections[0]);
        if (job.hasDynamicCurve)
        {
            // The live read-out, not the smoothed one; a NaN read-out falls back to the static gain.
            // The engine designs the band at this gain, its proportional Q included.
            auto dynamic = band;
            // A band set to 4 dB with a live dynamic gain of -6 dB is designed at -2 dB.
            dynamic.gainDb = finiteOr (band.gainDb + engineDynamicGain (b), band.gainDb);
            BandRules::designSections (dynamic, fs, job.dynamicSections, &job.numSections[1]);
        }
        else
        {
            // With the static design copied over, the dynamic sum can read the second set of every
            // job without asking whether the band has dynamics.
            std::copy (std::begin (job.staticSections), std::end (job.staticSections), std::begin (job.dynamicSections));
            job.numSections[1] = job.numSections[0];
        }
        jobs.push_back (job);
    }
    return jobs;
}

// The relaxed load is enough for a single number shown on screen, as no other data is read on the
// strength of it. A value that is not finite counts as no gain change.
float EqDisplay::engineDynamicGain (int band) const noexcept
{
    return finiteOr (processor.bandEngine.dynamicGainDb[band].load (std::memory_order_relaxed), 0.0f);
}

// A linear-phase job answers from its kept response and ignores the dynamic flag, so such a band
// contributes the same value to the static and the dynamic sum.
double EqDisplay::jobMagnitude (const BandCurveJob& job, double hz, bool dynamic) const
{
    if (job.linearPhase && job.linearPhaseResponse != nullptr)
        return job.linearPhaseResponse->magnitudeAt (hz);
    const int set = dynamic ? 1 : 0;
    return sectionsMagnitude (dynamic ? job.dynamicSections : job.staticSections, job.numSections[set], hz,
                              effectiveSampleRate());
}

// Works out a band's magnitude for settings passed in by the caller, not the band's current ones;
// only proportional Q comes from the live parameter. The values are made finite before any design
// sees them.
double EqDisplay::bandMagnitude (int band, int type, int slope, float freqHz, float gainDb, float q, double atHz,
                                 double sampleRate) const
{
    BandSettings settings;
    settings.type = type;
    settings.frequency = freqHz;
    settings.gainDb = gainDb;
    settings.q = q;
    settings.slope = slope;
    settings.proportionalQ = isOn (propQParam);
    settings = BandRules::withFiniteValues (settings);
    // This path uses the band's one kept slot, which buildCurveJobs uses too: asking with other
    // settings replaces the response there. It also works at the host rate, so the sampleRate
    // argument matters only to the sections below.
    if (isLinearPhaseBand (band))
        return linearPhaseResponse (band, settings)->magnitudeAt (atHz);
    BiquadSection sections[maxBandSections];
    int n = 0;
    BandRules::designSections (settings, sampleRate, sections, &n);
    // A design with no sections passes the signal unchanged, which is a magnitude of 1, or 0 dB.
    return n > 0 ? sectionsMagnitude (sections, n, atHz, sampleRate) : 1.0;
}

// The band number is clamped into the array, so an index outside the range shares the slot of the
// first or last band. Callers receive shared ownership and may hold the response after the slot
// has moved on.
std::shared_ptr<const LinearPhaseBandResponse> EqDisplay::linearPhaseResponse (int band, const BandSettings& settings) const
{
    return keptResponse (linearPhaseResponses[juce::jlimit (0, numBands - 1, band)], settings, hostSampleRate(),
                         linearPhaseLength(), linearPhaseWorkspace, linearPhaseResponseBuilds);
}

// Previews have a slot of their own, so trying out settings does not push out the response kept
// for a band. The reference is good only until a later preview call with other settings, or at
// another rate or length, replaces it.
const LinearPhaseBandResponse& EqDisplay::previewLinearPhaseResponse (const BandSettings& settings) const
{
    return *keptResponse (previewLinearPhase, settings, hostSampleRate(), linearPhaseLength(), linearPhaseWorkspace,
                          linearPhaseResponseBuilds);
}

// Builds one response for all the active linear-phase bands together, which buildSumCurve uses in
// place of their separate ones. It reads curveJobs, so those must be current. The pointer belongs
// to the cache and lasts until the next rebuild.
const LinearPhaseBandResponse* EqDisplay::linearPhaseSumResponse() const
{
    BandSettings bands[numBands];
    int count = 0;
    for (const auto& job : curveJobs)
        if (job.linearPhase && ! job.bypassed && count < numBands)
            bands[count++] = job.settings;
    // With fewer than two such bands there is nothing to combine; null tells buildSumCurve to use
    // each job's own response.
    if (count < 2)
        return nullptr;
    const double rate = hostSampleRate();
    const int length = linearPhaseLength();
    if (linearPhaseTogether == nullptr || ! linearPhaseTogether->isFor (bands, count, rate, length))
    {
        linearPhaseTogether = std::make_shared<const LinearPhaseBandResponse> (bands, count, rate, length, linearPhaseWorkspace);
        ++linearPhaseResponseBuilds;
    }
    return linearPhaseTogether.get();
}

// Samples the sum every 1.5 px from the left edge and stops at the last step that fits the width:
// 300 px gives 201 points, x = 0 to 300. Magnitudes multiply along a chain of bands, so their dB
// values are added.
std::vector<juce::Point<float>> EqDisplay::buildSumCurve (bool dynamic) const
{
    const auto* together = linearPhaseSumResponse();
    std::vector<juce::Point<float>> points;
    const float w = (float) getWidth();
    points.reserve ((size_t) (w / 1.5f) + 2);
    for (int i = 0;; ++i)
    {
        const float x = 1.5f * (float) i;
        if (x > w)
            break;
        const double f = (double) xToFreq (x);
        // When the combined response exists it already contains every active linear-phase band, so
        // the loop skips those jobs; adding them again would count them twice.
        float sum = together != nullptr ? magnitudeToDb (together->magnitudeAt (f)) : 0.0f;
        for (const auto& job : curveJobs)
            if (! job.bypassed && ! (together != nullptr && job.linearPhase))
                sum += magnitudeToDb (jobMagnitude (job, f, dynamic));
        points.push_back ({ x, dbToY (sum) });
    }
    return points;
}

// The curve key holds the size, the display range, the rates, the kernel's length and every
// band's static design (a band with no dynamic curve sums its static sections); beyond it the
// dynamic sum reads the sections each dynamic band was designed with at its live gain, as the
// jobs of this paint hold them.
juce::uint64 EqDisplay::dynamicSumCurveKey() const noexcept
{
    PictureKey key;
    key.add (lastCurvesKey);
    for (const auto& job : curveJobs)
    {
        if (! job.hasDynamicCurve)
            continue;
        // The clamp keeps the loop inside the fixed array of sections. Adding the band and the
        // count before the coefficients marks where each band's run starts, so the same numbers
        // split differently between bands give a different input to the key.
        const int n = juce::jlimit (0, maxBandSections, job.numSections[1]);
        key.add (job.band).add (n);
        for (int k = 0; k < n; ++k)
        {
            const auto& c = job.dynamicSections[k];
            key.add (c.b0).add (c.b1).add (c.b2).add (c.a0).add (c.a1).add (c.a2);
        }
    }
    return key.value();
}

// The returned reference points into the cache, so it holds until a later call finds another key
// and rebuilds. The key includes lastCurvesKey, which means updateCurves must have run for the
// current state.
const std::vector<juce::Point<float>>& EqDisplay::dynamicSumCurve() const
{
    const auto key = dynamicSumCurveKey();
    // An empty cache never matches, so the first call always builds.
    if (dynamicSumCache.empty() || key != dynamicSumKey)
    {
        dynamicSumCache = buildSumCurve (true);
        dynamicSumKey = key;
        ++dynamicSumBuilds;
    }
    else
        dynamicSumReused = true;
    return dynamicSumCache;
}

// An empty list gives an empty path, and a single point gives a subpath with no line.
juce::Path EqDisplay::pathThroughPoints (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            path.startNewSubPath (points[i]);
        else
            path.lineTo (points[i]);
    }
    return path;
}

// Brings the jobs, band paths and static sum up to date. The jobs are rebuilt on every call
// because they carry the live dynamic gains, which the curve key leaves out; the paths and the sum
// are redone only when that key changes.
void EqDisplay::updateCurves()
{
    curveJobs = buildCurveJobs();
    const float w = (float) getWidth();
    const auto key = curvesKey (w, (float) getHeight(), effectiveSampleRate());
    // The key alone is not enough: the paths must also pair up one to one with the jobs, since
    // drawBandShapes matches them by index, and an empty sum forces the first build whatever the
    // key's starting value.
    const bool cached = key == lastCurvesKey && bandCurvePaths.size() == curveJobs.size() && ! sumCurveCache.empty();
    curvesReused = curvesReused || cached;
    if (! cached)
    {
        ++curveRebuildCount;
        lastCurvesKey = key;
        lastCurveHash = stateHash (w, (float) getHeight(), effectiveSampleRate());
        bandCurvePaths.assign (curveJobs.size(), juce::Path());
        for (size_t j = 0; j < curveJobs.size(); ++j)
        {
            auto& path = bandCurvePaths[j];
            for (int i = 0;; ++i)
            {
                const float x = 2.0f * (float) i;
                if (x > w)
                    break;
                // Band shapes use the static sections, so a band's moving dynamics never make
                // these paths stale.
                const float y = dbToY (magnitudeToDb (jobMagnitude (curveJobs[j], (double) xToFreq (x), false)));
                if (i == 0)
                    path.startNewSubPath (x, y);
                else
                    path.lineTo (x, y);
            }
        }
        sumCurveCache = buildSumCurve (false);
    }
    sumCurve = sumCurveCache;
}

// Says whether the sum must be drawn afresh instead of copied from its resting picture: during a
// morph, a node, handle, Q or wheel gesture, or while any band has a dynamic curve.
bool EqDisplay::sumDrawnLive() const
{
    // Host automation keeps the cached render: its halo and dust follow every new key.
    if (morphTicks >= 1 || draggingNode || draggingDynHandle || qDragging || wheelGestureBand >= 0)
        return true;
    for (const auto& job : curveJobs)
        if (job.hasDynamicCurve)
            return true;
    return false;
}

// Stricter than not being live: the ghost of the previous curve must have faded as well. In this
// state drawBandCurves leaves the sum out, and its picture can be put on through drawSumChalk or
// blendSumChalk.
bool EqDisplay::sumHoldsStill() const
{
    return ! sumDrawnLive() && ghostTicks < 1;
}

namespace
{
// Makes a chalk line's picture cover the device pixels of an area (within the board's), with a
// context drawing into it in board units.
void prepareLinePicture (EqDisplay::ChalkLinePicture& picture, const DeviceGrid& grid, juce::Rectangle<float> area,
                         juce::Rectangle<int> board)
{
    // Comparisons with NaN are false, so NaN bounds fail here just as huge ones do, and the whole
    // board is used. That keeps values that do not fit an int away from the pixel conversion.
    const bool sane = std::abs (area.getX()) < 1.0e6f && std::abs (area.getY()) < 1.0e6f && area.getWidth() < 1.0e6f
                      && area.getHeight() < 1.0e6f;
    const auto pixels = sane ? grid.pixelsOf (area).getIntersection (board) : board;
    picture.origin = pixels.getPosition();
    // The size is at least 1 x 1 because an area wholly off the board has an empty intersection.
    // The image starts cleared, so untouched pixels stay transparent.
    picture.image = juce::Image (juce::Image::ARGB, juce::jmax (1, pixels.getWidth()), juce::jmax (1, pixels.getHeight()), true);
    picture.grid = grid;
}

// Goes from board units to device pixels, then shifts by the picture's corner: with an origin of
// (40, 12), device pixel (45, 20) lands on (5, 8).
juce::AffineTransform pictureTransform (const EqDisplay::ChalkLinePicture& picture)
{
    return picture.grid.toPixels().translated ((float) -picture.origin.x, (float) -picture.origin.y);
}
} // namespace

// The resting sum is sumCurve, which the curve key decides (the curves are rebuilt whenever it
// changes), drawn with that key as its seed; its picture is cut to the board's pixels.
juce::uint64 EqDisplay::sumChalkKey (const DeviceGrid& grid) const noexcept
{
    return PictureKey().add (grid).add (lastCurvesKey).value();
}

// The live sum's chalk at its opacity, seeded by the curve key; its points are compared apart.
juce::uint64 EqDisplay::liveSumKey (const DeviceGrid& grid, int alpha) const noexcept
{
    return PictureKey().add (grid).add (alpha).add (lastCurvesKey).value();
}

// Redraws the resting sum's picture when the grid or the curve key has changed. Run it after
// updateCurves, as it draws sumCurve and seeds the chalk from lastCurveHash. Opacity is left out
// of the picture and applied when it is copied, so a fade needs no redraw.
void EqDisplay::updateSumChalk (const DeviceGrid& grid)
{
    const auto key = sumChalkKey (grid);
    if (sumChalk.holds (key))
        return;
    const auto path = pathThroughPoints (sumCurve);
    // The halo reaches 2.6 x 2.4 / 2 beyond the line, the dust puffs 9 and their specks a little more.
    prepareLinePicture (sumChalk, grid, path.getBounds().expanded (14.0f), grid.pixelsOfSize (getWidth(), getHeight()));
    if (sumCurve.size() >= 2)
    {
        juce::Graphics g (sumChalk.image);
        g.addTransform (pictureTransform (sumChalk));
        ChalkRaster raster (sumChalk.image, sumChalk.image.getBounds(), pictureTransform (sumChalk));
        drawChalkStroke (g, raster, path, Palette::chalkWhite, 2.4f, lastCurveHash, false);
        const size_t n = sumCurve.size();
        for (juce::uint32 k = 0; k < 12; ++k)
        {
            // The puffs sit at points picked by hash, so the same curve gets the same dust every
            // time. The index is limited to the last point in case the product rounds up to the
            // end or beyond.
            const auto index = (size_t) std::floor (hash01 (lastCurveHash + 97u * k) * (float) (n - 1));
            drawChalkDust (g, sumCurve[std::min (index, n - 1)], 9.0f, 4, Palette::chalkWhite, lastCurveHash + 131u * k, 0.5f);
        }
    }
    // The runs describe this image's pixels, so they are taken after the drawing block has closed
    // its context; blendSumChalk relies on the two matching.
    sumChalkRuns = VisibleRuns (sumChalk.image);
    sumChalk.kept (key, grid);
}

// The area is in device pixels of the board, the same space as the picture's origin. A picture not
// yet made, a curve too short for a line or a nearly invisible opacity draws nothing.
void EqDisplay::drawSumChalk (juce::Graphics& device, float alpha, juce::Rectangle<int> area) const
{
    if (! sumChalk.valid || sumCurve.size() < 2 || alpha <= 0.01f)
        return;
    copyPixels (device, sumChalk.image, area, sumChalk.origin, alpha);
}

void EqDisplay::blendSumChalk (juce::Image& target, float alpha, juce::Rectangle<int> area) const
{
    if (! sumChalk.valid || sumCurve.size() < 2 || alpha <= 0.01f)
        return;
    sumChalkRuns.blendOnto (target, sumChalk.image, area, sumChalk.origin, alpha);
}

// The resting sum is copied from sumChalk, so there the points argument only decides whether
// anything is drawn; the live sum is drawn from the points themselves.
void EqDisplay::drawSumCurve (juce::Graphics& g, const DeviceGrid& grid, const std::vector<juce::Point<float>>& points,
                              float alpha, bool live) const
{
    if (points.size() < 2 || alpha <= 0.01f)
        return;
    ScopedDevicePixels device (g, grid);
    if (! live)
    {
        drawSumChalk (g, alpha, sumChalk.image.getBounds() + sumChalk.origin);
        return;
    }
    // Opacity becomes a whole step of 255 for the key and the colour alike: 0.35 gives 89. Changes
    // too small to reach another step reuse the picture.
    const int a = juce::jmin (255, juce::roundToInt (255.0f * alpha));
    // The live chalk goes through a picture of its own, kept while the sum holds still (as it
    // does between changes when only a band's dynamics make it live), so every paint of one
    // state shows the same pixels whether the picture was just drawn or kept.
    const auto key = liveSumKey (grid, a);
    // The points are compared as well as the key because a morph moves them while the curve key
    // stays the same.
    if (! liveSum.holds (key) || liveSum.points != points)
    {
        const auto path = pathThroughPoints (points);
        // The chalk keeps within its width (2.2) of the polyline.
        prepareLinePicture (liveSum, grid, path.getBounds().expanded (5.0f), grid.pixelsOfSize (getWidth(), getHeight()));
        liveSum.points = points;
        liveSum.kept (key, grid);
        juce::Graphics lg (liveSum.image);
        lg.addTransform (pictureTransform (liveSum));
        ChalkRaster raster (liveSum.image, liveSum.image.getBounds(), pictureTransform (liveSum));
        drawChalkStroke (lg, raster, path, Palette::chalkWhite.withAlpha ((juce::uint8) a), 2.2f, lastCurveHash, true);
    }
    // The opacity is already in the chalk's colour, so the image goes on at full strength;
    // anything less would fade it twice.
    g.setOpacity (1.0f);
    g.drawImageAt (liveSum.image, liveSum.origin.x, liveSum.origin.y);
}

// Listening to a band dims the sum to as little as 35 percent of the chalk strength, at a full
// glow.
float EqDisplay::sumOpacity() const noexcept
{
    return (1.0f - 0.65f * listenGlow) * chalkStrength;
}

// Blends from the snapshot to the current curve with an eased weight. At 7 ticks k is 0 and the
// old curve shows; at 3 ticks k is about 0.92, so most of the way is covered early. While a node
// or dynamics handle is dragged the curve follows directly, and a snapshot of another length, as
// after a resize, is ignored.
std::vector<juce::Point<float>> EqDisplay::displayedSumCurve() const
{
    auto points = sumCurve;
    if (morphTicks >= 1 && ! draggingNode && ! draggingDynHandle && beforeCurve.size() == points.size())
    {
        const float t = (float) morphTicks / 7.0f;
        const float k = 1.0f - t * t * t;
        for (size_t i = 0; i < points.size(); ++i)
            points[i].y = beforeCurve[i].y + (points[i].y - beforeCurve[i].y) * k;
    }
    return points;
}

void EqDisplay::drawBandShapes (juce::Graphics& g) const
{
    const float w = (float) getWidth();
    const float y0 = dbToY (0.0f);
    for (size_t j = 0; j < curveJobs.size() && j < bandCurvePaths.size(); ++j)
    {
        const auto& job = curveJobs[j];
        const int band = job.band;
        // Only the selection value is held at zero or above; the hover value is used as it comes.
        const float sel = juce::jmax (selectAnim[band], 0.0f), hov = hoverAnim[band];
        float dim = job.bypassed ? 0.35f : 1.0f;
        if (listenGlow > 0.02f && band != listenGlowBand)
            dim *= 1.0f - 0.65f * listenGlow;
        const auto colour = tintForBypass (bandColour (band));
        const auto& path = bandCurvePaths[j];

        // The fill works on a copy, closed along the 0 dB line, so that the outline below does not
        // run along that line and the edges.
        juce::Path fill (path);
        fill.lineTo (w, y0);
        fill.lineTo (0.0f, y0);
        fill.closeSubPath();
        g.setColour (colour.withAlpha ((0.055f + 0.035f * hov + 0.065f * sel) * chalkStrength * dim));
        g.fillPath (fill);

        const auto strokeColour = colour.withAlpha ((0.18f + 0.67f * sel) * chalkStrength * dim);
        const float thickness = 1.0f + 0.6f * sel;
        // The hand-drawn stroke is kept for bands more than half selected; the others get a plain
        // line. The seed mixes the band number with the curve hash, so bands differ but each
        // repeats its own marks for the same curve.
        if (sel > 0.5f)
            drawChalkStroke (g, path, strokeColour, thickness, ((juce::uint32) band * 131u + 7u) ^ lastCurveHash, true);
        else
        {
            g.setColour (strokeColour);
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }
}

// The band shapes: each switched-on band's curve (the curve key decides the curves, which bands
// are on and bypassed, and seeds the chalk) filled down to 0 dB and outlined, brighter as it is
// selected and hovered, dimmed beside the band listened to, tinted and faded by the bypass.
juce::uint64 EqDisplay::curvesLayerKey (const DeviceGrid& grid) const noexcept
{
    PictureKey key;
    key.add (grid).add (lastCurvesKey);
    // Whatever drawBandShapes reads has to be in this key. A value added there but not here would
    // leave the old picture on screen.
    for (const auto& job : curveJobs)
        key.add (job.band).add (selectAnim[job.band]).add (hoverAnim[job.band]);
    key.add (listenGlow).add (listenGlowBand).add (chalkStrength).add (bypassAmount);
    return key.value();
}

// Redraws the band shapes into a board-sized transparent picture when their key changes. The inner
// block closes the drawing context before the runs are taken from the finished pixels.
void EqDisplay::updateCurvesLayer (const DeviceGrid& grid)
{
    const auto key = curvesLayerKey (grid);
    if (curvesLayer.holds (key))
        return;
    preparePicture (curvesLayer.image, grid, getWidth(), getHeight(), juce::Image::ARGB);
    {
        juce::Graphics g (curvesLayer.image);
        g.addTransform (grid.toPixels());
        drawBandShapes (g);
    }
    curvesRuns = VisibleRuns (curvesLayer.image);
    curvesLayer.kept (key, grid);
}

void EqDisplay::drawBandCurves (juce::Graphics& g, const DeviceGrid& grid) const
{
    auto points = sumCurve;
    // The old and new curves are compared point by point, so a snapshot of a different length is
    // skipped entirely.
    if (ghostTicks >= 1 && beforeCurve.size() == points.size() && ! points.empty())
    {
        const float fade = (float) ghostTicks / 45.0f;
        g.setColour (Palette::chalkYellow.withAlpha (0.08f * fade * chalkStrength));
        // Each run where the new sum differs from the old by more than 6 px becomes a patch.
        size_t i = 0;
        while (i < points.size())
        {
            if (std::abs (points[i].y - beforeCurve[i].y) <= 6.0f)
            {
                ++i;
                continue;
            }
            size_t end = i;
            // Extends the run to its last differing point. The patch goes forward along the new
            // curve and back along the old one: with i = 4 and end = 6 the countdown visits 6, 5
            // and 4, and stops without taking the unsigned index below zero.
            while (end + 1 < points.size() && std::abs (points[end + 1].y - beforeCurve[end + 1].y) > 6.0f)
                ++end;
            juce::Path patch;
            patch.startNewSubPath (points[i]);
            for (size_t k = i + 1; k <= end; ++k)
                patch.lineTo (points[k]);
            for (size_t k = end + 1; k-- > i;)
                patch.lineTo (beforeCurve[k]);
            patch.closeSubPath();
            g.fillPath (patch);
            i = end + 1;
        }
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, pathThroughPoints (beforeCurve), dashes, 2);
        g.setColour (Palette::chalkDim.withAlpha (0.5f * fade * chalkStrength));
        g.fillPath (dashed);
    }

    points = displayedSumCurve();

    const float alpha = sumOpacity();
    const bool live = sumDrawnLive();
    bool anyDynamic = false;
    for (const auto& job : curveJobs)
        anyDynamic = anyDynamic || job.hasDynamicCurve;

    // The blue region runs forward along the static sum and back along the dynamic one. It is
    // filled before the white chalk and the blue line go on, so both stay clear on top of it.
    if (anyDynamic && ! points.empty())
    {
        const auto& dyn = dynamicSumCurve();
        const auto blue = tintForBypass (Palette::chalkBlue);
        juce::Path region = pathThroughPoints (points);
        for (size_t k = dyn.size(); k-- > 0;)
            region.lineTo (dyn[k]);
        region.closeSubPath();
        g.setColour (blue.withAlpha (0.2f * alpha));
        g.fillPath (region);
        drawSumCurve (g, grid, points, alpha, live);
        g.setColour (blue.withAlpha (0.75f * alpha));
        g.strokePath (pathThroughPoints (dyn), juce::PathStrokeType (1.3f, juce::PathStrokeType::curved));
    }
    else if (! sumHoldsStill())
        drawSumCurve (g, grid, points, alpha, live);
}

// Links pairs of non-cut bands that are switched on, have at least 3 dB of boost or cut, and lie
// within half an octave of each other. Starting j after i handles each pair once.
void EqDisplay::drawBandBridges (juce::Graphics& g) const
{
    auto bridgeable = [this] (int b)
    {
        const auto band = bandSettings (b);
        return band.on && ! BandRules::isCut (band.type) && std::abs (band.gainDb) >= 3.0f;
    };
    for (int i = 0; i < numBands; ++i)
    {
        if (! bridgeable (i))
            continue;
        for (int j = i + 1; j < numBands; ++j)
        {
            if (! bridgeable (j))
                continue;
            // The floor keeps a zero or negative frequency out of the division and the logarithm.
            const float fi = juce::jmax (1.0e-3f, bandSettings (i).frequency);
            const float fj = juce::jmax (1.0e-3f, bandSettings (j).frequency);
            const float d = std::abs (std::log2 (fi / fj));
            // Written as a negated test so that a NaN distance is skipped too, because it fails
            // every comparison.
            if (! (d <= 0.5f))
                continue;
            const auto a = nodePosition (i), b = nodePosition (j);
            juce::Path bridge;
            bridge.startNewSubPath (a);
            // The control point is 10 px above the midpoint of the nodes, which lifts the middle
            // of the arc by 5 px.
            bridge.quadraticTo ((a + b) * 0.5f - juce::Point<float> (0.0f, 10.0f), b);
            // Closeness falls from 1 at equal frequencies to 0 at half an octave: a quarter octave
            // gives 0.5 and an opacity of 0.2 before the chalk strength.
            const float c = juce::jlimit (0.0f, 1.0f, (0.5f - d) * 2.0f);
            g.setColour (Palette::chalkRed.withAlpha ((0.1f + 0.2f * c) * chalkStrength));
            g.strokePath (bridge, juce::PathStrokeType (1.4f));
        }
    }
}

// Call this before updateCurves replaces sumCurve, or the old and new curves will be the same and
// nothing will morph. It stores the target curve, not the blended one on screen, and restarts both
// counters at the lengths that displayedSumCurve and drawBandCurves divide by, 7 and 45.
void EqDisplay::snapshotCurve()
{
    if (sumCurve.empty())
        return;
    beforeCurve = sumCurve;
    morphTicks = 7;
    ghostTicks = 45;
}
} // namespace kelvane::ui
