#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "processor/DoodleText.h"
#include "processor/dsp/BandRules.h"
#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/GuardedJuceFft.h"
#include "processor/dsp/LinearPhaseBandResponse.h"
#include "ui/board/BandInspector.h"
#include "ui/board/DrawEqFit.h"
#include "ui/board/NodeValueEditor.h"
#include "ui/board/SpectrumAnalysis.h"
#include "ui/board/SpectrumZone.h"
#include "ui/chalk/DevicePixels.h"
#include "ui/chalk/VisibleRuns.h"

class QuorvinaQAudioProcessor;
struct AnalyzerFifo;

namespace kelvane::ui
{
class ChalkRaster;
}

namespace kelvane::ui
{
// The response board: every band as a node on a frequency-response graph with its curve, the
// summed response, the analyzer behind it, and the floating band inspector and value editor.
//
// One class, several files: this header holds every member, grouped by the file that defines
// it, so each concern (model, timer, curves, paint, marks, layers, nodes, gestures, band drags,
// analyzer, keys, value editor, menus, Draw EQ, doodles) grows in its own EqDisplay*.cpp.
// Everything runs on the message thread. The public part is what the editor and a host use: the
// axes, the tool modes, ALL CLEAR, the curve snapshot and three callbacks, besides the component's
// and the timer's overrides; the model is private (the tests reach it through BoardTestAccess).
// Drawing functions are const and only the timer advances ticks and eased values.
class EqDisplay : public juce::Component,
                  public juce::Timer
{
public:
    static constexpr int numBands = 24;

    enum class ToolMode : int { edit = 0, drawEq = 1, doodle = 2 };

    enum class MascotReactionKind : int { listen = 1, bigGain = 2, clearAll = 3, resonanceCut = 4, drawEqOn = 5 };

    // The raw values of one band's parameters, as getRawParameterValue returns them; null when the
    // parameter does not exist (every reader then uses its stated fallback).
    struct BandParams
    {
        const std::atomic<float>* on = nullptr;
        const std::atomic<float>* bypass = nullptr;
        const std::atomic<float>* freq = nullptr;
        const std::atomic<float>* gain = nullptr;
        const std::atomic<float>* q = nullptr;
        const std::atomic<float>* type = nullptr;
        const std::atomic<float>* slope = nullptr;
        const std::atomic<float>* channel = nullptr;
        const std::atomic<float>* dynOn = nullptr;
        const std::atomic<float>* dynRange = nullptr;
        const std::atomic<float>* satDrive = nullptr;
    };

    // One resonance the hunter marks on the pre-EQ spectrum.
    struct ResonancePick
    {
        int bin = -1;
        float frequencyHz = 0.0f;
        float levelDb = 0.0f;
        float prominenceDb = 0.0f;
        float persistence = 0.0f;
    };

    // One switched-on band as the curve code draws it: its sections at the parameter gain and at
    // the parameter gain plus the live dynamic gain, and for a band in the linear-phase kernel its
    // settings and the response its kernel has (the board's kept one, linearPhaseResponse).
    struct BandCurveJob
    {
        int band = 0;
        BiquadSection staticSections[maxBandSections];
        BiquadSection dynamicSections[maxBandSections];
        int numSections[2] { 1, 1 };
        int channel = 0;
        bool hasDynamicCurve = false;
        bool bypassed = false;
        bool linearPhase = false;
        BandSettings settings;
        std::shared_ptr<const LinearPhaseBandResponse> linearPhaseResponse;
    };

    // A prepared band of the board menu.
    struct Recipe
    {
        const char* name;
        int type;
        float frequency;
        float gain;
        float q;
        int slope;
        bool dynamics;
        float range;
    };

    // Draw EQ fitting: the fitter's own types (DrawEqFit.h), filled from the board's model.
    using FittedBand = drawfit::FittedBand;
    using DrawFit = drawfit::DrawFit;
    using FitResponseContext = drawfit::FitResponseContext;

    // What the last timer tick asked to repaint (repaint is not virtual, so tests read this).
    struct TickRepaint
    {
        bool whole = false;
        bool abLabels = false;
        juce::RectangleList<int> spectrum;   // where the moving analyzer changed the board
        juce::RectangleList<int> marks;      // what changed marks covered and cover now

        // True when any part of the board was asked to repaint.
        bool any() const noexcept { return whole || abLabels || ! spectrum.isEmpty() || ! marks.isEmpty(); }
    };

    // The things drawn over the board that move, appear and go away between whole repaints:
    // each is drawn by one function, through drawMark alone, and the board repaints what a mark
    // covered and covers now whenever its drawing changes (EqDisplayMarks.cpp). paint draws them
    // over the nodes in this order; the kinds from firstAreaOnlyMark on are drawn into the kept
    // pictures (which call drawMark for them), and as marks only say where they lie.
    enum class Mark : int
    {
        dynamicsOfferLabel, memoLabels, emptyHint, addPreview, quickEntryPreview, crosshairLine, crosshairReadout,
        valueToast, dragReadout, lasso, listenFrame, frozenBanner, deltaBanner, inspectorFrame, bypassedBanner,
        analyzerLabels,
        count
    };
    static constexpr Mark firstAreaOnlyMark = Mark::analyzerLabels;

    // A mark as it was last asked to be painted: the key of its drawing and where it lies.
    struct ShownMark
    {
        juce::uint64 look = 0;
        juce::RectangleList<int> area;
    };

    // A picture of the board kept at device pixels, with the key of what it shows (made by the
    // picture's own key function, PictureKey.h, the device pixels included); `builds` counts how
    // often it was made. `grid` keeps the device pixels it was made for, for what is drawn into it
    // afterwards. `reused` notes that its key held since the last checkReusedPictures.
    struct KeptPicture
    {
        juce::Image image;
        DeviceGrid grid;
        juce::uint64 key = 0;
        bool valid = false;
        int builds = 0;
        mutable bool reused = false;

        bool holds (juce::uint64 k) const noexcept
        {
            const bool h = valid && key == k;
            reused = reused || h;
            return h;
        }
        void kept (juce::uint64 k, const DeviceGrid& g) noexcept
        {
            key = k;
            grid = g;
            valid = true;
            ++builds;
        }
    };

    // A chalk line kept as a picture at device pixels, covering only its own bounds.
    struct ChalkLinePicture : KeptPicture
    {
        juce::Point<int> origin;   // the device pixel of the picture's top-left corner
        // The line as drawn, for a picture whose key does not hold it (the live sum, whose points
        // move with the morph: comparing them costs less than a key over them would).
        std::vector<juce::Point<float>> points;
    };

    //==============================================================================
    // The surface the editor and a host use.

    // EqDisplay.cpp: lifecycle, the tool mode, the axes and where a node lies.
    explicit EqDisplay (QuorvinaQAudioProcessor& processor);
    ~EqDisplay() override;

    // Edit, Draw EQ or doodle, as the context bar shows it.
    ToolMode getToolMode() const noexcept { return toolMode; }

    // x of a frequency: 20 Hz at 0, 40 kHz at the width, logarithmic; clamped to that range.
    float freqToX (float hz) const noexcept;
    // The frequency at x, clamped to 20 Hz .. 40 kHz (also on a board 0 px wide).
    float xToFreq (float x) const noexcept;
    // y of a gain: +range at 0, 0 dB at half the height, -range at the height; clamped.
    float dbToY (float db) const noexcept;
    // The gain at a height: range - 2 range y / max (1, height), the inverse of dbToY without
    // its clamp.
    float yToDb (float y) const noexcept;

    // The centre of a band's node on the board.
    juce::Point<float> nodePosition (int band) const noexcept;

    // EqDisplayDrawEq.cpp and EqDisplayDoodles.cpp: the two drawing modes (switching one on
    // switches the other off), and the doodles cleared.
    void setDrawEqMode (bool on);
    void setDoodleMode (bool on);
    void clearDoodles();
    // A doodle stroke's path on a board of a size (its points are stored as fractions of it).
    static juce::Path doodlePath (const DoodleStroke& stroke, float width, float height);
    // EqDisplayKeys.cpp: ALL CLEAR, every band off in one undo step.
    void clearAllBands();
    // EqDisplayCurves.cpp: keeps the curve as it is now, so a preset or A/B change morphs from it.
    void snapshotCurve();

    // Called when Draw EQ or doodle mode switches, and with the hint the board shows.
    std::function<void (bool on)> onDrawModeChanged;
    std::function<void (bool on)> onDoodleModeChanged;
    std::function<void (const juce::String& text)> onHint;

    // juce::Timer and juce::Component: the refresh (EqDisplayTimer.cpp), paint (EqDisplayPaint.cpp),
    // the resize (EqDisplayAnalyzer.cpp), the pointer (EqDisplayGestures.cpp) and the keys
    // (EqDisplayKeys.cpp).
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    // The tests' and the benchmark's way into the model (tests/BoardTestAccess.h).
    friend struct BoardTestAccess;

    //==============================================================================
    // EqDisplay.cpp: model, parameter access, view settings.
    // The host rate, 48 kHz when not known (BandRules::hostRate): the linear-phase engine's rate.
    double hostSampleRate() const noexcept;
    // The rate IIR bands run at: the host rate times the oversampling factor.
    double effectiveSampleRate() const noexcept;
    // The linear-phase kernel length at the host rate for the "g_linres" choice.
    int linearPhaseLength() const noexcept;
    // True when the processor renders this band inside the linear-phase kernel.
    bool isLinearPhaseBand (int band) const noexcept;

    static float finiteOr (float value, float fallback) noexcept;
    // A switch parameter is on above 0.5, as the band engine reads it; a missing one is off.
    static bool isOn (const std::atomic<float>* raw) noexcept;
    // A raw value, or the fallback when the parameter is missing or the value not finite.
    static float rawOr (const std::atomic<float>* raw, float fallback) noexcept;

    // One band as the board reads it: the band engine's own snapshot (missing parameters give
    // the defaults, choices truncated and clamped, switches on above 0.5), with every value that
    // is not finite replaced by what the band acts with then (BandRules::withFiniteValues).
    BandSettings bandSettings (int band) const noexcept;
    int bandType (int band) const noexcept;
    bool bandSupportsDynamics (int band) const noexcept;
    float bandGainDb (int band) const noexcept;
    juce::Point<float> dynTargetPosition (int band) const noexcept;
    static float bandwidthOctaves (float q) noexcept;
    float propQFactor (float gainDb) const noexcept;
    juce::Colour tintForBypass (juce::Colour colour) const;

    juce::RangedAudioParameter* bandParameter (int band, const juce::String& suffix) const;
    // One single edit: begin, set (snapped to a legal value), end.
    void setBandParameter (int band, const juce::String& suffix, float value);
    // Opens (or prolongs) the shared gesture of a burst of wheel steps or key nudges; false when
    // the parameter is missing or held by an active drag, in which case the caller sets nothing.
    bool beginWheelGesture (int band, const juce::String& suffix);
    void endWheelGesture();
    int analyzerMode() const noexcept;

    void setDisplayRange (float db);
    void setPeakHold (bool on);
    void setResonanceHunter (bool on);
    // 6, 12 or 24, whichever is nearest (ties go up).
    static float snapDisplayRange (float db) noexcept;

    // Everything the curves are drawn from, in one list for both keys below.
    template <typename Key>
    Key curveInputs (float width, float height, double rate) const noexcept;
    // The curve key in the 32-bit form of the picture key (PictureKey.h): it seeds the curves'
    // chalk, so what it gives for an input must never change. Two changes that negate values (two
    // gains swapping sign) can leave it as it was, so it decides no cache.
    juce::uint32 stateHash (float width, float height, double rate) const noexcept;
    // The same list as a 64-bit picture key: equal keys mean the cached curves hold.
    juce::uint64 curvesKey (float width, float height, double rate) const noexcept;

    void clearSelection();
    void closeInspector();
    void loadViewSettings();
    void reloadDoodles();

    //==============================================================================
    // EqDisplayTimer.cpp: the 33 ms refresh's steps.
    // Moves v the fraction k towards t, snapping within 0.01; true when v changed.
    static bool ease (float& v, float target, float k) noexcept;
    // The tick's steps, in the order it runs them.
    void reloadChangedDoodles();
    bool drainAnalyzer();
    void stepPeakHold();
    void stepResonanceHunter();
    void updateSpectrumStrips();
    void followABSlot();
    void closeWhatSwitchedOffBandsHold();
    void stepQuietCountDowns();
    bool stepCountDownsWithMotion();
    bool stepDynamicGains();
    bool stepHighlights();
    void stepAddPreview();
    void decideRepaint (bool analyzerReset, bool motion, const std::vector<SpectrumZone::Strip>& stripsBefore);
    bool bandIsOff (int band) const;
    bool anyBandOn() const;
    bool analyzerMoves();
    // True while the board is redrawn whole at every tick: during a drag and in the drawing modes.
    bool redrawsEveryTick() const;

    //==============================================================================
    // EqDisplayCurves.cpp: band curves, the sum, ghost, morph and bridges.
    std::vector<BandCurveJob> buildCurveJobs() const;
    double bandMagnitude (int band, int type, int slope, float freqHz, float gainDb, float q, double atHz,
                          double sampleRate) const;
    std::vector<juce::Point<float>> buildSumCurve (bool dynamic) const;
    // The dynamic sum, rebuilt only when the sections it comes from changed.
    const std::vector<juce::Point<float>>& dynamicSumCurve() const;
    // A job's linear magnitude at hz: its linear-phase response, or its static or dynamic sections.
    double jobMagnitude (const BandCurveJob& job, double hz, bool dynamic) const;
    // The response a linear-phase band's kernel has with these settings at the host rate and the
    // kernel length: the band's kept response, rebuilt only when what the kernel design reads of
    // it, the rate or the length changed, so a drag rebuilds the dragged band's alone.
    std::shared_ptr<const LinearPhaseBandResponse> linearPhaseResponse (int band, const BandSettings& settings) const;
    // The same for the band a preview shows (the add preview, the quick entry), kept apart from
    // the bands' own so that a preview never displaces them.
    const LinearPhaseBandResponse& previewLinearPhaseResponse (const BandSettings& settings) const;
    // The response of the current jobs' linear-phase bands played together, as their kernel plays
    // them (bands closer than the window's main lobe smear into each other, which a sum of their
    // own responses in dB misses); null with fewer than two. Kept until one of them changes.
    const LinearPhaseBandResponse* linearPhaseSumResponse() const;
    // The band engine's live dynamic gain of a band, 0 when the read-out is not finite.
    float engineDynamicGain (int band) const noexcept;
    static juce::Path pathThroughPoints (const std::vector<juce::Point<float>>& points);
    // The dynamic sum's key: what buildSumCurve (true) reads beyond the curve key.
    juce::uint64 dynamicSumCurveKey() const noexcept;
    // Rebuilds bandCurvePaths and sumCurveCache when curvesKey changed; copies the sum to sumCurve.
    void updateCurves();
    // Renders the chalk sum (halo and dust) into sumChalk when its key is stale.
    void updateSumChalk (const DeviceGrid& grid);
    // The keys of the resting sum's chalk and of the live sum at an opacity (0 to 255), besides
    // its points.
    juce::uint64 sumChalkKey (const DeviceGrid& grid) const noexcept;
    juce::uint64 liveSumKey (const DeviceGrid& grid, int alpha) const noexcept;
    // The sum as drawn now: sumCurve, eased from beforeCurve while the morph runs.
    std::vector<juce::Point<float>> displayedSumCurve() const;
    // The sum's opacity: faded while a band is listened to and by the bypass.
    float sumOpacity() const noexcept;
    // Band fills and outlines, as the curves layer holds them.
    void drawBandShapes (juce::Graphics& g) const;
    juce::uint64 curvesLayerKey (const DeviceGrid& grid) const noexcept;
    // The band shapes as a picture.
    void updateCurvesLayer (const DeviceGrid& grid);
    // True when the resting chalk sum lies directly on the band shapes, drawn from its cached
    // render with no ghost between them, and so holds still with them.
    bool sumHoldsStill() const;
    // Draws the cached chalk sum over an area of a context in device pixels at an opacity.
    void drawSumChalk (juce::Graphics& device, float alpha, juce::Rectangle<int> area) const;
    // The same straight into a picture in device pixels.
    void blendSumChalk (juce::Image& target, float alpha, juce::Rectangle<int> area) const;
    // Ghost, dynamic region and the sum where the curves layer does not hold them.
    void drawBandCurves (juce::Graphics& g, const DeviceGrid& grid) const;
    void drawSumCurve (juce::Graphics& g, const DeviceGrid& grid, const std::vector<juce::Point<float>>& points,
                       float alpha, bool live) const;
    void drawBandBridges (juce::Graphics& g) const;
    bool sumDrawnLive() const;

    //==============================================================================
    // EqDisplayPaint.cpp: composition, banners.
    // paint's steps after the board is put together: the curves, handles and nodes of edit and
    // Draw EQ mode (the marks follow them); the drawn Draw EQ line, its fading fit and the chalk
    // stick; the doodles with the stroke in progress and the stick.
    void drawBandsAndNodes (juce::Graphics& g, const DeviceGrid& grid) const;
    void drawDrawEqStrokes (juce::Graphics& g) const;
    void drawDoodleStrokes (juce::Graphics& g) const;
    void drawABLetters (juce::Graphics& g, float h) const;
    void drawLasso (juce::Graphics& g) const;
    void drawListenFrame (juce::Graphics& g, float w, float h) const;
    void drawFrozenBanner (juce::Graphics& g, float w) const;
    void drawDeltaBanner (juce::Graphics& g, float w) const;
    void drawBypassedBanner (juce::Graphics& g, float w) const;
    void drawInspectorShadow (juce::Graphics& g) const;
    static juce::Rectangle<int> abLabelArea (float h) noexcept;
    // The board up to the band curves (board, letters, mascot, analyzer, grid, legend, markers,
    // band shapes), for the clip of a context in device pixels: what holds still is copied from
    // the flat pictures, and only the rows the analyzer's lines reach are put together anew.
    void composeBoard (juce::Graphics& device, const DeviceGrid& grid);
    // A part of a strip that paint puts together anew (device pixels): all of `area`, with the
    // post fill copied over `filled` and drawn along its edge within `lines`, where the analyzer's
    // lines are.
    struct ComposedPart
    {
        int strip = 0;
        juce::Rectangle<int> area, filled, lines;
    };
    // Puts the board together over the parts in `target` (device pixels): the board copied, the
    // fill, the mascot, the analyzer's lines, then the grid, markers, legend and band shapes.
    void composeParts (juce::Image& target, const DeviceGrid& grid, const std::vector<ComposedPart>& parts) const;
    // Copies the pixels of an area from a picture whose top-left pixel lies at `origin`.
    static void copyPixels (juce::Graphics& device, const juce::Image& picture, juce::Rectangle<int> area,
                            juce::Point<int> origin = {}, float opacity = 1.0f);
    // The analyzer mode paint shows: Off (0) while a new generation is not yet taken.
    int shownAnalyzerMode() const noexcept;

    //==============================================================================
    // EqDisplayMarks.cpp: the marks over the board.
    // Draws one mark (nothing where it does not show): paint, the kept pictures and the look at
    // the marks all draw them through this alone.
    void drawMark (juce::Graphics& g, Mark mark) const;
    // Draws every mark into a recorder and repaints what a changed one covered and covers now;
    // when the whole board is asked to repaint anyway it only notes them. Every input handler
    // that moves a mark, the timer and the inspector's changes of frame call it.
    void repaintChangedMarks (bool wholeAsked = false);

    //==============================================================================
    // EqDisplayLayers.cpp: the pictures of what holds still, kept at device pixels.
    // Each picture's key: everything drawn into it, read from the model; equal keys mean it holds.
    juce::uint64 boardLayerKey (const DeviceGrid& grid) const noexcept;
    juce::uint64 underLayerKey (const DeviceGrid& grid) const noexcept;
    juce::uint64 postUnderLayerKey (const DeviceGrid& grid) const noexcept;
    juce::uint64 overlayLayerKey (const DeviceGrid& grid) const noexcept;
    // Both flat pictures have one key: they differ only in the picture under them.
    juce::uint64 flatLayersKey (const DeviceGrid& grid) const noexcept;
    void updateBoardLayers (const DeviceGrid& grid);
    void updateOverlayLayer (const DeviceGrid& grid);
    // The frequency the output-limit hatch marks: the host's Nyquist frequency under linear phase
    // when it lies below 40 kHz; 0 when there is no hatch.
    double outputLimitHz() const noexcept;
    // Builds the flat pictures when the still parts held between two paints; true when they hold.
    bool updateFlatLayers (const DeviceGrid& grid);
    // Draws the grid, the analyzer legend and channel tag (with the markers between them when
    // asked), the curves layer and the resting sum when it holds still, over areas of a picture
    // in device pixels, through `device`, a context drawing into it (what the marks draw beyond
    // the areas' bounds is left to the caller).
    void drawOverTheSpectrum (juce::Image& target, juce::Graphics& device, const DeviceGrid& grid,
                              const std::vector<juce::Rectangle<int>>& areas, bool markers) const;
    // Drops every kept picture and cache of what is drawn, so the next paint makes all of them
    // anew from the model (tests compare that paint with what the kept ones showed).
    void dropKeptPictures();
    // Makes anew, from the model as it is, each kept picture and cache of what is drawn that was
    // reused (its key held) since the last call or forgetReusedPictures, and compares it with the
    // one kept: a key that forgot an input shows as a difference. Empty when everything reused was
    // what the model makes now, else what differed. The tests call it right after a paint, in the
    // state it painted; the plug-in never does. The board, letters, post fill and grid pictures,
    // whole-board pictures of few inputs that cost the most to make, are left out (and their
    // reuse forgotten) unless `boardPictures` is set.
    juce::String checkReusedPictures (bool boardPictures = true);
    void forgetReusedPictures();
    void drawBoardLayer (juce::Graphics& g, float w, float h) const;
    static void drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> box, float alpha);
    void drawPianoRuler (juce::Graphics& g, float w, float h) const;
    void drawNyquistHatch (juce::Graphics& g, float w, float h) const;
    void drawGrid (juce::Graphics& g, float w, float h) const;
    void drawFrequencyLabel (juce::Graphics& g, float w, float h, float hz, bool major) const;

    //==============================================================================
    // EqDisplayNodes.cpp: nodes, handles, readouts, previews, mascot.
    void startMascotReaction (MascotReactionKind kind);
    void drawNode (juce::Graphics& g, int band, int channel) const;
    // Everything a node's body is drawn from, its position's fraction of a pixel included.
    struct NodeLook
    {
        float radius = 0.0f, fill = 0.0f, select = 0.0f, thickness = 0.0f, chalk = 0.0f;
        juce::uint32 colour = 0;
        bool dragged = false;
        float scale = 1.0f;              // device pixels per unit
        juce::Point<float> fraction;     // where the centre lies within its device pixel
        juce::Point<float> numberBox;    // the number's box corner from the centre, as rounded
        bool operator== (const NodeLook& other) const noexcept;
    };
    void drawNodeBody (juce::Graphics& g, int band, juce::Point<float> pos, const NodeLook& look) const;
    void drawDynamicHandle (juce::Graphics& g, int band) const;
    void drawRangeHandle (juce::Graphics& g, int band, juce::Colour colour, juce::Point<float> node,
                          juce::Point<float> target) const;
    void drawDynamicTrace (juce::Graphics& g, int band, juce::Point<float> node, juce::Point<float> target) const;
    // True when a band's handle offers dynamics (its chevrons and label) instead of its range.
    bool offersDynamics (int band) const noexcept;
    void drawDynamicsOffer (juce::Graphics& g, int band, juce::Colour colour, juce::Point<float> node) const;
    // "DRAG FOR DYNAMIC EQ" under the hovered handle of a band that offers dynamics (not over the
    // band's toast or the inspector).
    void drawDynamicsOfferLabel (juce::Graphics& g) const;
    // The memos of the selected and the hovered band.
    void drawMemoLabels (juce::Graphics& g) const;
    void drawMemoLabel (juce::Graphics& g, int band, const juce::String& text) const;
    // The bands whose memo labels show (-1 for none), and where a band's label lies: its box and
    // the tilt it is drawn with, and the area the tilted box covers. The offer words keep this
    // far from a memo label.
    std::array<int, 2> memoLabelBands() const;
    struct MemoLabelPlace
    {
        juce::Rectangle<float> box;
        juce::AffineTransform tilt;
    };
    MemoLabelPlace memoLabelPlace (int band, const juce::String& text) const;
    juce::Rectangle<float> memoLabelArea (int band) const;
    static constexpr float memoClearance = 3.0f;
    void drawValueToast (juce::Graphics& g) const;
    void drawDragReadout (juce::Graphics& g) const;
    void drawAddBandPreview (juce::Graphics& g) const;
    juce::uint64 addPreviewCurveKey() const noexcept;
    void drawEmptyHint (juce::Graphics& g, float width) const;
    void drawQuickEntryPreview (juce::Graphics& g, float width) const;
    void drawMascotReaction (juce::Graphics& g) const;

    //==============================================================================
    // EqDisplayGestures.cpp: pointer input, hit tests, selection. mouseDown, mouseDrag and
    // mouseUp only find the press state and call its step: the Draw EQ and doodle strokes, the
    // band drags (EqDisplayBandDrags.cpp), or the menu, toggle, marker and lasso steps below.
    // The two grab points of a band without dynamics lie this far above and below its node.
    static constexpr float handleChevronOffset = 15.0f;
    int nodeAt (juce::Point<float> p, float radius) const;
    int dynHandleAt (juce::Point<float> p, float radius) const;
    int curveAt (juce::Point<float> p) const;
    int resonanceAt (juce::Point<float> p) const;
    void updateCursor();
    // The pointer stands at p: the position the previews and the crosshair follow, what it hovers
    // and the cursor. Every move comes here, and so does the end of every press.
    void pointerAt (juce::Point<float> p);
    // The pointer is on the selected band's node and no node or handle drag runs: the user is at
    // that band, so its inspector counts as in use and a move onto the node brings it back.
    bool pointerOnSelectedNode() const noexcept;
    void selectBand (int band, bool keepMultiSelection);
    // Selects a band just added; its node pops in from below its selected size.
    void selectNewBand (int band);
    // A visible inspector fades out and then lets go of its band; a hidden one lets go at once.
    void hideInspector();
    void enableDynamics (int band);
    // The right press: the band menu on a node (selected alone first), the board menu elsewhere.
    void openMenuAt (juce::Point<float> p, juce::Point<int> screenPosition);
    // Ctrl-press on a node: in or out of the multi-selection; the drag that follows does nothing.
    void toggleInSelection (int band);
    // A press on a resonance marker cuts it (the double-click it may begin adds no band).
    void pressResonanceMarker (int pick);
    // A press on empty board: a lasso once the pointer leaves the threshold, else a deselecting
    // click; the release of a drawn lasso selects the nodes inside, the lowest frequency primary.
    void startLasso (juce::Point<float> p);
    void moveLasso (juce::Point<float> p, bool beyondThreshold);
    void finishLasso();
    // The value toast over a band for 45 ticks: the frequency text (left out when empty), then the
    // detail, two spaces after the frequency; an edit of a group of two or more bands names its
    // size. Callers pass the detail without leading spaces, and the values the parameters hold
    // once written (read back: a parameter snaps what it is set to onto its steps).
    void showToast (int band, const juce::String& frequencyText, const juce::String& detailText, int groupSize = 1);
    static juce::String qToastText (float q);
    static juce::String rangeToastText (float rangeDb);

    //==============================================================================
    // EqDisplayBandDrags.cpp: the listen, node (single or group), dynamic-handle and Q drags,
    // from press through the threshold and the moves to their end.
    void startHandleDrag (int band, juce::Point<float> p);
    void startListenDrag (int band, juce::Point<float> p);
    void startNodeDrag (int band, juce::Point<float> p);
    void startQDrag (int band, juce::Point<float> p);
    // At the active drag's first event beyond the threshold, opens the change gestures of every
    // parameter it will set. False while the pointer has not yet left the threshold.
    bool openDragGestures (bool beyondThreshold);
    void moveHandleDrag (juce::Point<float> p);
    void moveListenDrag (juce::Point<float> p, bool peakSnapOff);
    void moveQDrag (juce::Point<float> p);
    void moveNodeDrag (juce::Point<float> p, const juce::ModifierKeys& mods);
    // The pixel column of the highest true peak of the drawn post spectrum within 8 columns of a
    // frequency, the leftmost of equal ones; -1 when there is none or the spectrum is not shown.
    int spectrumPeakNear (float hz) const;
    bool anyDragActive() const noexcept;
    // Ends whatever drag is active: closes every gesture it opened, stops listening, clears the
    // drag state and gives the inspector back its opacity. Every way a drag ends comes here:
    // release, Escape, a band switched off, ALL CLEAR and the destructor.
    void endActiveDrag();
    // The release: ends the drag, switches dynamics off for a handle left on its node, starts a
    // node's release readout, puts the inspector back beside the selection and shortens the toast.
    void releaseActiveDrag();
    void switchDynamicsOffOnNode (int band);
    void startReleaseReadout (int band);
    // Escape during a drag: puts back the values of the press, closes the gestures the drag
    // opened and ends it; the release that follows changes nothing. False when no drag runs.
    bool cancelActiveDrag();
    // Writes the values of the press into the gestures the active drag holds open.
    void restoreDragStartValues();
    // What a press records and where a node drag goes.
    struct BandDragSteps;

    //==============================================================================
    // EqDisplayAnalyzer.cpp: spectra, peak hold, resonance hunter.
    void pullAnalyzer (AnalyzerFifo& queue, std::vector<float>& spectrumDb);
    void resetAnalyzer (int generation);
    void huntResonances();
    void cutResonance (int pickIndex);
    static float resonanceCutGain (const ResonancePick& pick) noexcept;
    static float tiltCompensate (float levelDb, float hz) noexcept;
    void spectrumToPixels (const std::vector<float>& spectrumDb, int pixels, std::vector<float>& out) const;
    // The pixel columns of the spectra and the peak line, and the strips their lines reach, as
    // paint shows them; the timer calls it after each analyzer step, a resize at once.
    void updateSpectrumPixels();
    // The post spectrum's chalk outline; its chalk goes through the raster when one is given
    // (made for g's picture).
    void drawPostSpectrum (juce::Graphics& g, ChalkRaster* raster, float width, float height) const;
    // The pre spectrum's line over areas of a picture in device pixels.
    void drawPreSpectrum (juce::Image& target, const DeviceGrid& grid, const std::vector<juce::Rectangle<int>>& areas) const;
    // The area under the post spectrum's columns (of a range), down to the bottom edge.
    juce::Path postSpectrumRegion (float height, juce::Range<int> columns = { 0, 1 << 30 }) const;
    void drawPeakHold (juce::Graphics& g, float width, float height) const;
    // The dust and the fade under the post spectrum, over an area.
    void fillPostSpectrum (juce::Graphics& g, juce::Rectangle<float> area, float height) const;
    // The "PRE" and "POST" legend of Pre+Post.
    void drawAnalyzerLegend (juce::Graphics& g) const;
    void drawAnalyzerChannelTag (juce::Graphics& g) const;
    void drawResonanceMarkers (juce::Graphics& g, float height) const;
    juce::Point<float> resonanceMarkerCentre (const ResonancePick& pick, float height) const noexcept;
    // The crosshair: a line down the pointer's column, and the read-out of the frequency, note
    // and level there beside the pointer.
    void drawCrosshairLine (juce::Graphics& g, float width, float height) const;
    void drawCrosshairReadout (juce::Graphics& g, float width) const;
    int crosshairColumn (float width) const noexcept;
    bool crosshairShown() const noexcept;

    //==============================================================================
    // EqDisplayKeys.cpp: keys, group edits, hints.
    void selectAdjacentBand (bool forward);
    juce::String hintText() const;
    void publishHint();
    // The key handling's own steps on the model: selection edits, Escape, the view keys.
    struct KeySteps;

    //==============================================================================
    // EqDisplayValueEditor.cpp: the value editor at a node and the quick entry line.
    void commitValueEdit (NodeValueEditor::Field field, float value);
    float valueForField (NodeValueEditor::Field field) const;
    void valueEditorClosed();
    void valueEditorActivity();
    void quickEntryTextChanged (const juce::String& text);
    // Opens the quick entry on the selected band with the typed character as its first text.
    void openQuickEntry (juce::juce_wchar firstCharacter);
    void applyQuickEntry (const juce::String& text);
    void quickEntryNextBand();

    //==============================================================================
    // EqDisplayMenus.cpp: band and board menus, recipes.
    static const Recipe recipes[5];
    void showBandMenu (int band, juce::Point<int> screenPosition);
    void showCanvasMenu (juce::Point<float> position, juce::Point<int> screenPosition);
    // The menus as shown and what a picked id does, apart so they work without a window.
    juce::PopupMenu buildBandMenu (int band) const;
    juce::PopupMenu buildCanvasMenu() const;
    void handleBandMenuResult (int band, int result);
    void handleCanvasMenuResult (juce::Point<float> position, int result);
    // What a shown menu calls with the picked id: nothing once the board is gone.
    std::function<void (int)> bandMenuCallback (int band);
    std::function<void (int)> canvasMenuCallback (juce::Point<float> position);
    // What a picked id does to the bands and the view, step by step.
    struct MenuSteps;

    //==============================================================================
    // EqDisplayDrawEq.cpp: Draw EQ mode and curve fitting.
    // The pointer in Draw EQ mode: press, drag and release of one stroke.
    void startDrawnStroke (juce::Point<float> p);
    void continueDrawnStroke (juce::Point<float> p);
    void finishDrawnStroke();
    void recordDrawnCurve (juce::Point<float> position);
    DrawFit fitDrawnCurve() const;
    bool bandInRegion (int band, float lowHz, float highHz) const;
    void applyDrawnCurve();
    juce::Path drawnCurvePath (const std::vector<float>& curve) const;

    //==============================================================================
    // EqDisplayDoodles.cpp: doodles, eraser, memos.
    // The pointer in doodle mode: press, drag and release of a stroke or of the eraser.
    void startDoodleStroke (juce::Point<float> p, bool erase);
    void continueDoodleStroke (juce::Point<float> p);
    void finishDoodleStroke();
    void addDoodlePoint (juce::Point<float> position, bool force);
    void commitDoodleStroke();
    void eraseDoodleAt (juce::Point<float> position);
    void saveDoodles();
    void renderDoodleLayer();
    void drawDoodleLayer (juce::Graphics& g, float opacity) const;
    juce::uint64 doodleLayerKey (const DeviceGrid& grid) const noexcept;
    void startEraser();
    void drawEraser (juce::Graphics& g, float width, float height) const;
    void drawEraserBlock (juce::Graphics& g, juce::Rectangle<float> area, juce::uint32 seed) const;
    static juce::String memoKey (int band);
    juce::String getMemo (int band) const;
    void setMemo (int band, const juce::String& text);
    void eraseMemo (int band);
    void clearMemo (int band);
    void commitMemoEditor();
    void cancelMemoEditor();
    // The band menu's "Write memo...": selects the band and opens the memo editor above its node.
    void openMemoEditor (int band);

    //==============================================================================
    // Members, in the model's order.
    QuorvinaQAudioProcessor& processor;
    BandParams bandParams[numBands];
    float displayRangeDb = 24.0f;
    bool peakHoldEnabled = false;
    bool noteSnapEnabled = false;
    bool resonanceHunterEnabled = false;
    bool mascotReactionsEnabled = true;

    // Analyzer (EqDisplayAnalyzer.cpp).
    GuardedJuceFft fft { 11 };
    juce::dsp::WindowingFunction<float> fftWindow { 2048, juce::dsp::WindowingFunction<float>::hann, true };
    std::vector<float> fftBuffer;
    std::vector<float> analyzerFrame;
    std::vector<float> postSpectrumDb, preSpectrumDb;
    std::vector<float> peakHoldDb;
    int analyzerModeSeen = -1, analyzerChannelSeen = -1;
    int analyzerModeDrawn = -1;   // the mode the last tick's repaint showed
    int shimmerTicks = 0;         // ticks the analyzer moved: the post outline's chalk follows them
    int analyzerGenerationSeen = 0;
    bool analyzerSilent = false;
    // The spectra and the peak line as pixel columns, and the strips of rows their lines reach,
    // as the last analyzer step left them (updateSpectrumPixels).
    std::vector<float> postSpectrumPixels, preSpectrumPixels, peakHoldPixels;
    std::vector<SpectrumZone::Strip> spectrumStrips;
    std::vector<float> spectrumLineYs;   // work space of updateSpectrumPixels
    bool spectrumPixelsStale = true;     // a spectrum or the peak line moved since they were worked out
    int spectrumStripsMode = -1;         // the analyzer mode the strips were worked out for
    mutable SpectrumAnalysis::ColumnPlan columnPlan;
    // What the column plan was last reused for (its arguments then), until checkReusedPictures.
    mutable std::optional<SpectrumAnalysis::ColumnPlan> columnPlanReusedFor;

    // Resonance hunter (EqDisplayAnalyzer.cpp).
    std::vector<float> resonanceProminence, resonancePersistence;
    std::vector<bool> resonanceFlags;
    std::vector<double> spectrumPrefixSums;
    int resonanceCandidates[32] {};
    int resonanceCandidateCount = 0;
    ResonancePick resonancePicks[5];
    int resonancePickCount = 0;
    int hoveredResonance = -1;

    // Selection, hover and the drag state (EqDisplayGestures.cpp).
    int selectedBand = -1;
    int hoveredBand = -1;
    int hoveredDynHandle = -1;
    int toastBand = -1, toastTicks = 0;
    juce::String toastDetailText, toastFrequencyText;
    int toastFlashTicks = 0;
    bool draggingNode = false, draggingDynHandle = false;
    bool dragGesturePending = false, dynGesturePending = false;
    int dragBand = -1;
    float dragStartFreq = 1000.0f, dragStartGain = 0.0f, dragStartRange = 0.0f;
    bool dragStartDynOn = false;
    juce::Point<float> dragOffset, dynHandleOffset;
    int readoutTicks = 0, readoutBand = -1;
    float readoutGainDb = 0.0f;
    juce::Point<float> readoutPosition;
    juce::uint32 readoutSeed = 0;
    int releaseCount = 0;
    // Where the current press went down; drags move by the pointer's travel from it.
    juce::Point<float> pressPosition;
    // The range a handle drag moves from: the stored range, or the grabbed chevron's offset.
    float dragStartHandleRange = 0.0f;
    // The first press of a possible double-click cut a resonance marker.
    bool pressCutResonance = false;
    int mascotTicks = 0, mascotReaction = 0, mascotSerial = 0;
    int wheelGestureBand = -1;
    juce::String wheelGestureParam;
    int wheelGestureTicks = 0;
    const std::atomic<float>* bypassParam = nullptr;
    const std::atomic<float>* propQParam = nullptr;
    const std::atomic<float>* phaseParam = nullptr;
    const std::atomic<float>* linResParam = nullptr;
    float bypassAmount = 0.0f;
    float chalkStrength = 1.0f;
    float selectAnim[numBands] {}, hoverAnim[numBands] {}, dynHoverAnim[numBands] {}, emphasisAnim[numBands] {};
    juce::Point<float> mousePosition;
    bool mouseOverBoard = false;
    int idleTicks = 0;
    float addPreviewAlpha = 0.0f;
    float emptyHintAlpha = 0.0f;
    int tickCount = 0;
    bool analyzerFrozen = false;
    float dynGainSmoothed[numBands] {};
    float dynHistory[numBands][90] {};
    int dynHistoryIndex = 0;
    int dynLastActiveTick[numBands] {};

    // Curves (EqDisplayCurves.cpp).
    std::vector<juce::Point<float>> sumCurve, beforeCurve;
    int morphTicks = 0, ghostTicks = 0;

    bool listening = false;
    float listenGlow = 0.0f;
    int listenGlowBand = -1;
    int hoveredCurveBand = -1;
    bool qDragging = false;
    float qDragStartQ = 1.0f, qDragStartDistance = 0.0f;
    juce::BigInteger multiSelection;
    float multiSelectAnim[numBands] {};
    bool selectionToggled = false, lassoActive = false, lassoPending = false;
    juce::Point<float> lassoStart;
    juce::Rectangle<float> lassoArea;
    std::vector<int> groupDragBands;
    std::vector<float> groupStartFreqs, groupStartGains;
    juce::String quickEntryText;
    ToolMode toolMode = ToolMode::edit;

    // Draw EQ (EqDisplayDrawEq.cpp).
    std::vector<float> drawnCurve;
    bool drawingCurve = false;
    int drawLastIndex = -1;
    float drawLastY = 0.0f;
    int drawStrokeCount = 0;
    std::vector<float> drawFitCurve;
    int drawFitTicks = 0;

    // Eraser and doodles (EqDisplayDoodles.cpp).
    juce::Image eraserSnapshot;
    float eraserProgress = -1.0f;
    std::vector<DoodleStroke> doodleStrokes;
    DoodleStroke currentDoodle;
    bool doodleDrawing = false, doodleErasing = false;
    juce::Point<float> lastDoodlePoint;
    int doodleStrokeCount = 0;
    std::int64_t doodlePointTotal = 0;
    int doodleVersionSeen = 0;
    // Counts the changes of doodleStrokes: the doodle layer's key holds the strokes through it.
    int doodleEdits = 0;
    // The kept picture of the strokes; the (const) drawing rebuilds it when it is stale.
    mutable KeptPicture doodleLayer;

    // Curves (EqDisplayCurves.cpp): the keys of the curves last built, the one that decides them
    // and the one that seeds their chalk.
    juce::uint64 lastCurvesKey = 0;
    juce::uint32 lastCurveHash = 0;
    std::vector<juce::Path> bandCurvePaths;
    std::vector<juce::Point<float>> sumCurveCache;
    std::vector<BandCurveJob> curveJobs;   // the jobs of the current paint
    mutable std::vector<juce::Point<float>> dynamicSumCache;
    mutable juce::uint64 dynamicSumKey = 0;
    mutable int dynamicSumBuilds = 0;   // how often the dynamic sum was built
    // The linear-phase responses kept per band and for the previews, and how often one was built.
    mutable std::shared_ptr<const LinearPhaseBandResponse> linearPhaseResponses[numBands];
    mutable std::shared_ptr<const LinearPhaseBandResponse> previewLinearPhase;
    mutable std::shared_ptr<const LinearPhaseBandResponse> linearPhaseTogether;
    mutable int linearPhaseResponseBuilds = 0;
    mutable LinearPhaseBandResponse::Workspace linearPhaseWorkspace;
    // The curves' and the dynamic sum's keys held since the last checkReusedPictures.
    bool curvesReused = false;
    mutable bool dynamicSumReused = false;

    // The resting sum's chalk with halo and dust, and the live sum as last drawn while it held.
    ChalkLinePicture sumChalk;
    VisibleRuns sumChalkRuns;
    mutable ChalkLinePicture liveSum;

    // Pictures of what holds still, at device pixels (EqDisplayLayers.cpp): the board with its
    // pictures and date; the same with the A and B letters; that with the post spectrum's fill;
    // the grid overlay; the band shapes (with the resting sum when it lies on them); and the
    // board with all of these, without and with the fill, copied wherever the analyzer's lines
    // are not.
    KeptPicture boardLayer, underLayer, postUnderLayer, overlayLayer, curvesLayer, flatLayer, flatPostLayer;
    VisibleRuns overlayRuns, curvesRuns;   // visible parts of the two layers
    juce::uint64 stillKeySeen = 0;   // the flat pictures' key at the last paint
    // Where paint puts together what it does not copy from the flat pictures.
    mutable juce::Image composeTarget;
    juce::Image dustTile;

    // Each node's body as last drawn, with the look it was drawn from (EqDisplayNodes.cpp) and how
    // often it was drawn. The look is the sprite's key: besides the band it stands for, the body
    // is drawn from nothing else, so the look is compared as it is rather than through a key.
    struct NodeSprite
    {
        NodeLook look;
        juce::Image image;
        int builds = 0;
        bool reused = false;

        bool holds (const NodeLook& l) noexcept
        {
            const bool h = image.isValid() && look == l;
            reused = reused || h;
            return h;
        }
    };
    mutable NodeSprite nodeSprites[numBands];
    // The add preview's stroked curve, kept with the key of what it is drawn from.
    struct KeptOutline
    {
        juce::Path outline;
        juce::uint64 key = 0;
        bool valid = false;
        int builds = 0;
        bool reused = false;

        bool holds (juce::uint64 k) noexcept
        {
            const bool h = valid && key == k;
            reused = reused || h;
            return h;
        }
    };
    mutable KeptOutline addPreviewCurve;
    juce::String dateText;
    int abSlotSeen = 0;

    BandInspector inspector;
    NodeValueEditor valueEditor;
    int valueEditorBand = -1;
    juce::TextEditor memoEditor;
    int memoBand = -1;

    // Each mark as last asked to be painted (EqDisplayMarks.cpp).
    ShownMark shownMarks[(size_t) Mark::count];

    // Read-outs for tests and the benchmark: what the last tick asked to repaint, and how often
    // the curves were rebuilt (each kept picture counts its own builds).
    TickRepaint lastTickRepaint;
    int curveRebuildCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};
} // namespace kelvane::ui
