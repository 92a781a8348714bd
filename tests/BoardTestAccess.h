/*
 * Gives test code direct reach into one EqDisplay by three routes: aliases for its nested types,
 * inline functions that pass their arguments straight on, and reference members bound to the
 * board's own fields. A read through a reference shows what the board holds at that moment, and a
 * write changes the board itself. A test can therefore plant a state, run a single step and look
 * at what it left, without going through mouse or timer events. The probe owns nothing and keeps
 * no copies, so the board must exist before it and outlive its last use. The static functions are
 * the exception: they need no board at all.
 */
#pragma once

// Written by scripts/board-test-access.py: run it again rather than editing this file.
//
// The response board's model as the tests and the benchmark reach it: a probe bound to one board,
// with a forwarding function for each of the board's steps they call and a reference to each
// member they read or plant, in the board header's order and by the board's names. It holds what
// the tests use and no more. The board declares it its friend; nothing in the plug-in uses it.
//
//     BoardTestAccess probe { board };
//     board.mouseDown (kelvane::test::mouseEventAt (board, board.nodePosition (0)));
//     EXPECT_TRUE (probe.draggingNode);

#include "ui/board/EqDisplay.h"

namespace kelvane::ui
{
// A class with reference members can be copied, the copy naming the same board, but it cannot be
// assigned, because a reference cannot be rebound. Moving to another board therefore takes a new
// probe: the fixture keeps its probe in a std::optional, resets it before the old board is
// destroyed and emplaces it on the new one. The aliases are public, so a test can name these types
// even where it may not name them through EqDisplay.
struct BoardTestAccess
{
    using ToolMode = EqDisplay::ToolMode;
    using MascotReactionKind = EqDisplay::MascotReactionKind;
    using BandParams = EqDisplay::BandParams;
    using ResonancePick = EqDisplay::ResonancePick;
    using BandCurveJob = EqDisplay::BandCurveJob;
    using Recipe = EqDisplay::Recipe;
    using FittedBand = EqDisplay::FittedBand;
    using DrawFit = EqDisplay::DrawFit;
    using FitResponseContext = EqDisplay::FitResponseContext;
    using TickRepaint = EqDisplay::TickRepaint;
    using Mark = EqDisplay::Mark;
    using ShownMark = EqDisplay::ShownMark;
    using KeptPicture = EqDisplay::KeptPicture;
    using ChalkLinePicture = EqDisplay::ChalkLinePicture;
    using ComposedPart = EqDisplay::ComposedPart;
    using NodeLook = EqDisplay::NodeLook;
    using MemoLabelPlace = EqDisplay::MemoLabelPlace;
    using NodeSprite = EqDisplay::NodeSprite;
    using KeptOutline = EqDisplay::KeptOutline;

    // Takes a non-const reference, so neither a const board nor a temporary can be passed. Members
    // are initialised in the order they are declared, not the order of this list, but each one
    // reads from the parameter b rather than from another member, so the order has no effect on
    // the values. A new field needs both a declaration below and an entry here: a reference member
    // left out of the list does not compile.
    explicit BoardTestAccess (EqDisplay& b)
        : board (b)
        , bandParams (b.bandParams)
        , displayRangeDb (b.displayRangeDb)
        , peakHoldEnabled (b.peakHoldEnabled)
        , noteSnapEnabled (b.noteSnapEnabled)
        , resonanceHunterEnabled (b.resonanceHunterEnabled)
        , mascotReactionsEnabled (b.mascotReactionsEnabled)
        , postSpectrumDb (b.postSpectrumDb)
        , preSpectrumDb (b.preSpectrumDb)
        , peakHoldDb (b.peakHoldDb)
        , analyzerGenerationSeen (b.analyzerGenerationSeen)
        , analyzerSilent (b.analyzerSilent)
        , postSpectrumPixels (b.postSpectrumPixels)
        , spectrumStrips (b.spectrumStrips)
        , spectrumPixelsStale (b.spectrumPixelsStale)
        , resonancePersistence (b.resonancePersistence)
        , resonanceFlags (b.resonanceFlags)
        , resonancePicks (b.resonancePicks)
        , resonancePickCount (b.resonancePickCount)
        , hoveredResonance (b.hoveredResonance)
        , selectedBand (b.selectedBand)
        , hoveredBand (b.hoveredBand)
        , hoveredDynHandle (b.hoveredDynHandle)
        , toastBand (b.toastBand)
        , toastTicks (b.toastTicks)
        , toastDetailText (b.toastDetailText)
        , toastFrequencyText (b.toastFrequencyText)
        , toastFlashTicks (b.toastFlashTicks)
        , draggingNode (b.draggingNode)
        , draggingDynHandle (b.draggingDynHandle)
        , dragBand (b.dragBand)
        , readoutTicks (b.readoutTicks)
        , readoutBand (b.readoutBand)
        , readoutGainDb (b.readoutGainDb)
        , readoutPosition (b.readoutPosition)
        , readoutSeed (b.readoutSeed)
        , releaseCount (b.releaseCount)
        , mascotTicks (b.mascotTicks)
        , mascotReaction (b.mascotReaction)
        , wheelGestureBand (b.wheelGestureBand)
        , linResParam (b.linResParam)
        , bypassAmount (b.bypassAmount)
        , chalkStrength (b.chalkStrength)
        , selectAnim (b.selectAnim)
        , hoverAnim (b.hoverAnim)
        , emphasisAnim (b.emphasisAnim)
        , mousePosition (b.mousePosition)
        , mouseOverBoard (b.mouseOverBoard)
        , idleTicks (b.idleTicks)
        , addPreviewAlpha (b.addPreviewAlpha)
        , emptyHintAlpha (b.emptyHintAlpha)
        , tickCount (b.tickCount)
        , analyzerFrozen (b.analyzerFrozen)
        , dynGainSmoothed (b.dynGainSmoothed)
        , dynHistory (b.dynHistory)
        , dynHistoryIndex (b.dynHistoryIndex)
        , dynLastActiveTick (b.dynLastActiveTick)
        , sumCurve (b.sumCurve)
        , beforeCurve (b.beforeCurve)
        , morphTicks (b.morphTicks)
        , ghostTicks (b.ghostTicks)
        , listening (b.listening)
        , qDragging (b.qDragging)
        , multiSelection (b.multiSelection)
        , multiSelectAnim (b.multiSelectAnim)
        , lassoActive (b.lassoActive)
        , lassoPending (b.lassoPending)
        , quickEntryText (b.quickEntryText)
        , toolMode (b.toolMode)
        , drawnCurve (b.drawnCurve)
        , drawingCurve (b.drawingCurve)
        , drawFitCurve (b.drawFitCurve)
        , drawFitTicks (b.drawFitTicks)
        , eraserSnapshot (b.eraserSnapshot)
        , eraserProgress (b.eraserProgress)
        , doodleStrokes (b.doodleStrokes)
        , currentDoodle (b.currentDoodle)
        , doodleDrawing (b.doodleDrawing)
        , doodleErasing (b.doodleErasing)
        , doodlePointTotal (b.doodlePointTotal)
        , doodleVersionSeen (b.doodleVersionSeen)
        , doodleEdits (b.doodleEdits)
        , doodleLayer (b.doodleLayer)
        , lastCurvesKey (b.lastCurvesKey)
        , bandCurvePaths (b.bandCurvePaths)
        , dynamicSumBuilds (b.dynamicSumBuilds)
        , linearPhaseResponseBuilds (b.linearPhaseResponseBuilds)
        , sumChalk (b.sumChalk)
        , liveSum (b.liveSum)
        , boardLayer (b.boardLayer)
        , underLayer (b.underLayer)
        , postUnderLayer (b.postUnderLayer)
        , overlayLayer (b.overlayLayer)
        , curvesLayer (b.curvesLayer)
        , flatLayer (b.flatLayer)
        , flatPostLayer (b.flatPostLayer)
        , nodeSprites (b.nodeSprites)
        , addPreviewCurve (b.addPreviewCurve)
        , abSlotSeen (b.abSlotSeen)
        , inspector (b.inspector)
        , valueEditor (b.valueEditor)
        , valueEditorBand (b.valueEditorBand)
        , memoEditor (b.memoEditor)
        , memoBand (b.memoBand)
        , lastTickRepaint (b.lastTickRepaint)
        , curveRebuildCount (b.curveRebuildCount)
    {
    }

    // The noexcept on these functions is a promise of its own: an exception leaving the board's
    // function would end the program here instead of reaching the test as a failure. Keep it in
    // step with the board's declaration.
    double effectiveSampleRate() const noexcept { return board.effectiveSampleRate(); }
    // Band numbers count from 0, as in the fixture's loop from 0 to ParameterIds::numBands - 1.
    // They are handed on as given, so the caller must supply one in the range the board accepts.
    bool isLinearPhaseBand (int band) const noexcept { return board.isLinearPhaseBand (band); }
    BandSettings bandSettings (int band) const noexcept { return board.bandSettings (band); }
    int bandType (int band) const noexcept { return board.bandType (band); }
    bool bandSupportsDynamics (int band) const noexcept { return board.bandSupportsDynamics (band); }
    float bandGainDb (int band) const noexcept { return board.bandGainDb (band); }
    juce::Point<float> dynTargetPosition (int band) const noexcept { return board.dynTargetPosition (band); }
    static float bandwidthOctaves (float q) noexcept { return EqDisplay::bandwidthOctaves (q); }
    float propQFactor (float gainDb) const noexcept { return board.propQFactor (gainDb); }
    juce::Colour tintForBypass (juce::Colour colour) const { return board.tintForBypass (colour); }
    // Runs the board's own edit step. The fixture's setParameter is the other route to a
    // parameter: it sets the processor's value by full id, as a host would, without going through
    // the board. Which one a test picks decides whether the board's part in the change is
    // exercised.
    void setBandParameter (int band, const juce::String& suffix, float value)
    {
        board.setBandParameter (band, suffix, value);
    }
    // The result has to be looked at by the caller, since it is the board's answer to the request.
    // Pair the call with endWheelGesture; the fixture's GestureCounter shows in openGestures
    // whether a gesture begun on a parameter has been ended.
    bool beginWheelGesture (int band, const juce::String& suffix) { return board.beginWheelGesture (band, suffix); }
    void endWheelGesture() { board.endWheelGesture(); }
    // This and the next two calls run the board's setter with everything it does. Writing
    // displayRangeDb, peakHoldEnabled or resonanceHunterEnabled through the references changes the
    // field alone.
    void setDisplayRange (float db) { board.setDisplayRange (db); }
    void setPeakHold (bool on) { board.setPeakHold (on); }
    void setResonanceHunter (bool on) { board.setResonanceHunter (on); }
    // Width, height and rate are arguments rather than being read from the board here, so a test
    // can vary one of them while the other two and the board stay as they were.
    juce::uint32 stateHash (float width, float height, double rate) const noexcept
    {
        return board.stateHash (width, height, rate);
    }
    // The first argument is a mutable reference, so the caller's variable is the one that is eased
    // and it must be an lvalue float. The bool comes back separately, and a test that needs the
    // old value has to copy it before the call.
    static bool ease (float& v, float target, float k) noexcept { return EqDisplay::ease (v, target, k); }
    std::vector<BandCurveJob> buildCurveJobs() const { return board.buildCurveJobs(); }
    // The number types convert into one another silently, so arguments in the wrong order still
    // compile. Note that freqHz, gainDb and q follow each other as floats, and that atHz is a
    // frequency separate from freqHz.
    double bandMagnitude (int band, int type, int slope, float freqHz, float gainDb, float q, double atHz, double sampleRate) const
    {
        return board.bandMagnitude (band, type, slope, freqHz, gainDb, q, atHz, sampleRate);
    }
    // The vector returned belongs to the caller. It is a different object from the board's kept
    // sumCurve, which the reference below exposes, so the two can be compared with each other.
    std::vector<juce::Point<float>> buildSumCurve (bool dynamic) const { return board.buildSumCurve (dynamic); }
    juce::uint64 sumChalkKey (const DeviceGrid& grid) const noexcept { return board.sumChalkKey (grid); }
    std::vector<juce::Point<float>> displayedSumCurve() const { return board.displayedSumCurve(); }
    juce::uint64 curvesLayerKey (const DeviceGrid& grid) const noexcept { return board.curvesLayerKey (grid); }
    void drawBandBridges (juce::Graphics& g) const { board.drawBandBridges (g); }
    bool sumDrawnLive() const { return board.sumDrawnLive(); }
    static juce::Rectangle<int> abLabelArea (float h) noexcept { return EqDisplay::abLabelArea (h); }
    void drawMark (juce::Graphics& g, Mark mark) const { board.drawMark (g, mark); }
    // The layer keys are plain 64-bit numbers returned by value, so a test can take one, change a
    // single thing on the board and take it again for the same grid. Use an equal grid both times,
    // or a difference cannot be put down to the board.
    juce::uint64 boardLayerKey (const DeviceGrid& grid) const noexcept { return board.boardLayerKey (grid); }
    juce::uint64 underLayerKey (const DeviceGrid& grid) const noexcept { return board.underLayerKey (grid); }
    juce::uint64 postUnderLayerKey (const DeviceGrid& grid) const noexcept { return board.postUnderLayerKey (grid); }
    juce::uint64 overlayLayerKey (const DeviceGrid& grid) const noexcept { return board.overlayLayerKey (grid); }
    juce::uint64 flatLayersKey (const DeviceGrid& grid) const noexcept { return board.flatLayersKey (grid); }
    void dropKeptPictures() { board.dropKeptPictures(); }
    // The default argument belongs to this function and not to the board's: a call without an
    // argument passes true on explicitly, whatever default the board's own declaration has.
    juce::String checkReusedPictures (bool boardPictures = true) { return board.checkReusedPictures (boardPictures); }
    void forgetReusedPictures() { board.forgetReusedPictures(); }
    // Draws into whatever context the caller supplies, at the size given, so one layer can be
    // painted alone into a test image. The fixture's paintBoard differs in that it runs the whole
    // paint at the board's real bounds, 1300 x 572 unless the test chose others.
    void drawBoardLayer (juce::Graphics& g, float w, float h) const { board.drawBoardLayer (g, w, h); }
    static void drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> box, float alpha)
    {
        EqDisplay::drawPicture (g, picture, box, alpha);
    }
    void drawNyquistHatch (juce::Graphics& g, float w, float h) const { board.drawNyquistHatch (g, w, h); }
    void drawGrid (juce::Graphics& g, float w, float h) const { board.drawGrid (g, w, h); }
    void startMascotReaction (MascotReactionKind kind) { board.startMascotReaction (kind); }
    void drawNode (juce::Graphics& g, int band, int channel) const { board.drawNode (g, band, channel); }
    void drawDynamicHandle (juce::Graphics& g, int band) const { board.drawDynamicHandle (g, band); }
    void drawMascotReaction (juce::Graphics& g) const { board.drawMascotReaction (g); }
    // Here and in dynHandleAt the caller chooses the reach of the hit test, while curveAt and
    // resonanceAt take the point only and leave the tolerance to the board.
    int nodeAt (juce::Point<float> p, float radius) const { return board.nodeAt (p, radius); }
    int dynHandleAt (juce::Point<float> p, float radius) const { return board.dynHandleAt (p, radius); }
    // The fixture's onCurve finds a curve by calling this down a column in steps of half a pixel.
    // It accepts a y only if both y and y + 3 hit the band, and returns the lower point. If hits
    // begin at y 200, it returns 203, which lies inside the hit zone rather than on its upper
    // edge.
    int curveAt (juce::Point<float> p) const { return board.curveAt (p); }
    int resonanceAt (juce::Point<float> p) const { return board.resonanceAt (p); }
    void selectBand (int band, bool keepMultiSelection) { board.selectBand (band, keepMultiSelection); }
    bool anyDragActive() const noexcept { return board.anyDragActive(); }
    bool cancelActiveDrag() { return board.cancelActiveDrag(); }
    // Both arguments go on as mutable references, so the call can take data out of the queue and
    // rewrite the caller's vector. A second call with the same queue need not see the same input.
    void pullAnalyzer (AnalyzerFifo& queue, std::vector<float>& spectrumDb) { board.pullAnalyzer (queue, spectrumDb); }
    void huntResonances() { board.huntResonances(); }
    void cutResonance (int pickIndex) { board.cutResonance (pickIndex); }
    static float resonanceCutGain (const ResonancePick& pick) noexcept { return EqDisplay::resonanceCutGain (pick); }
    static float tiltCompensate (float levelDb, float hz) noexcept { return EqDisplay::tiltCompensate (levelDb, hz); }
    void updateSpectrumPixels() { board.updateSpectrumPixels(); }
    juce::Point<float> resonanceMarkerCentre (const ResonancePick& pick, float height) const noexcept
    {
        return board.resonanceMarkerCentre (pick, height);
    }
    bool crosshairShown() const noexcept { return board.crosshairShown(); }
    juce::String hintText() const { return board.hintText(); }
    void publishHint() { board.publishHint(); }
    void commitValueEdit (NodeValueEditor::Field field, float value) { board.commitValueEdit (field, value); }
    void applyQuickEntry (const juce::String& text) { board.applyQuickEntry (text); }
    // Returning the menu as a value lets a test look through its items without opening a popup
    // window. The matching choice is then made by passing an item's result to
    // handleBandMenuResult; the canvas menu works the same way, with the position added.
    juce::PopupMenu buildBandMenu (int band) const { return board.buildBandMenu (band); }
    juce::PopupMenu buildCanvasMenu() const { return board.buildCanvasMenu(); }
    void handleBandMenuResult (int band, int result) { board.handleBandMenuResult (band, result); }
    void handleCanvasMenuResult (juce::Point<float> position, int result)
    {
        board.handleCanvasMenuResult (position, result);
    }
    // The returned function has the shape JUCE's asynchronous menus call with their result, 0
    // meaning that the menu was dismissed. A test can hold on to it, change the board and call it
    // afterwards, as happens when a menu is answered late.
    std::function<void (int)> bandMenuCallback (int band) { return board.bandMenuCallback (band); }
    std::function<void (int)> canvasMenuCallback (juce::Point<float> position)
    {
        return board.canvasMenuCallback (position);
    }
    DrawFit fitDrawnCurve() const { return board.fitDrawnCurve(); }
    bool bandInRegion (int band, float lowHz, float highHz) const { return board.bandInRegion (band, lowHz, highHz); }
    // Calling the doodle steps directly leaves out the mouse handlers, so a test that depends on
    // state set by a press must plant it first or use the fixture's pointerDown and pointerDrag
    // instead.
    void addDoodlePoint (juce::Point<float> position, bool force) { board.addDoodlePoint (position, force); }
    void commitDoodleStroke() { board.commitDoodleStroke(); }
    void eraseDoodleAt (juce::Point<float> position) { board.eraseDoodleAt (position); }
    void renderDoodleLayer() { board.renderDoodleLayer(); }
    juce::uint64 doodleLayerKey (const DeviceGrid& grid) const noexcept { return board.doodleLayerKey (grid); }
    static juce::String memoKey (int band) { return EqDisplay::memoKey (band); }
    juce::String getMemo (int band) const { return board.getMemo (band); }
    void setMemo (int band, const juce::String& text) { board.setMemo (band, text); }
    void clearMemo (int band) { board.clearMemo (band); }
    void commitMemoEditor() { board.commitMemoEditor(); }
    void cancelMemoEditor() { board.cancelMemoEditor(); }
    void openMemoEditor (int band) { board.openMemoEditor (band); }

    // A reference to the board's constant, not a second copy of the number, so it follows any
    // change there. The fixture's chevronAbove subtracts it from the node's y, and as y grows
    // downwards a node at (x, y) gives the point (x, y - offset) above it.
    static constexpr const auto& handleChevronOffset = EqDisplay::handleChevronOffset;

private:
    // A const function here can still call a non-const one on the board, because const on the
    // probe does not extend through a reference. The const marks on the forwarding functions are
    // therefore upheld by hand, not by the compiler.
    EqDisplay& board;

public:
    // Each type is taken from the board's declaration with decltype, which evaluates nothing and
    // needs no object. When a field changes type in the board the reference follows, and only a
    // renamed or removed field has to be edited here.
    decltype (EqDisplay::bandParams)& bandParams;
    decltype (EqDisplay::displayRangeDb)& displayRangeDb;
    decltype (EqDisplay::peakHoldEnabled)& peakHoldEnabled;
    decltype (EqDisplay::noteSnapEnabled)& noteSnapEnabled;
    decltype (EqDisplay::resonanceHunterEnabled)& resonanceHunterEnabled;
    decltype (EqDisplay::mascotReactionsEnabled)& mascotReactionsEnabled;
    decltype (EqDisplay::postSpectrumDb)& postSpectrumDb;
    decltype (EqDisplay::preSpectrumDb)& preSpectrumDb;
    decltype (EqDisplay::peakHoldDb)& peakHoldDb;
    decltype (EqDisplay::analyzerGenerationSeen)& analyzerGenerationSeen;
    decltype (EqDisplay::analyzerSilent)& analyzerSilent;
    decltype (EqDisplay::postSpectrumPixels)& postSpectrumPixels;
    decltype (EqDisplay::spectrumStrips)& spectrumStrips;
    decltype (EqDisplay::spectrumPixelsStale)& spectrumPixelsStale;
    decltype (EqDisplay::resonancePersistence)& resonancePersistence;
    decltype (EqDisplay::resonanceFlags)& resonanceFlags;
    decltype (EqDisplay::resonancePicks)& resonancePicks;
    decltype (EqDisplay::resonancePickCount)& resonancePickCount;
    decltype (EqDisplay::hoveredResonance)& hoveredResonance;
    // Writing this sets the number alone; selectBand is the call that runs the board's selection
    // step.
    decltype (EqDisplay::selectedBand)& selectedBand;
    decltype (EqDisplay::hoveredBand)& hoveredBand;
    decltype (EqDisplay::hoveredDynHandle)& hoveredDynHandle;
    decltype (EqDisplay::toastBand)& toastBand;
    // The fixture stops the board's timer and calls timerCallback from tick, so fields counted in
    // ticks advance with the test's own calls and not with elapsed time. A planted count stays put
    // until the next tick or event.
    decltype (EqDisplay::toastTicks)& toastTicks;
    decltype (EqDisplay::toastDetailText)& toastDetailText;
    decltype (EqDisplay::toastFrequencyText)& toastFrequencyText;
    decltype (EqDisplay::toastFlashTicks)& toastFlashTicks;
    decltype (EqDisplay::draggingNode)& draggingNode;
    decltype (EqDisplay::draggingDynHandle)& draggingDynHandle;
    decltype (EqDisplay::dragBand)& dragBand;
    decltype (EqDisplay::readoutTicks)& readoutTicks;
    decltype (EqDisplay::readoutBand)& readoutBand;
    decltype (EqDisplay::readoutGainDb)& readoutGainDb;
    decltype (EqDisplay::readoutPosition)& readoutPosition;
    decltype (EqDisplay::readoutSeed)& readoutSeed;
    decltype (EqDisplay::releaseCount)& releaseCount;
    decltype (EqDisplay::mascotTicks)& mascotTicks;
    decltype (EqDisplay::mascotReaction)& mascotReaction;
    decltype (EqDisplay::wheelGestureBand)& wheelGestureBand;
    decltype (EqDisplay::linResParam)& linResParam;
    decltype (EqDisplay::bypassAmount)& bypassAmount;
    decltype (EqDisplay::chalkStrength)& chalkStrength;
    decltype (EqDisplay::selectAnim)& selectAnim;
    decltype (EqDisplay::hoverAnim)& hoverAnim;
    decltype (EqDisplay::emphasisAnim)& emphasisAnim;
    decltype (EqDisplay::mousePosition)& mousePosition;
    decltype (EqDisplay::mouseOverBoard)& mouseOverBoard;
    decltype (EqDisplay::idleTicks)& idleTicks;
    decltype (EqDisplay::addPreviewAlpha)& addPreviewAlpha;
    decltype (EqDisplay::emptyHintAlpha)& emptyHintAlpha;
    decltype (EqDisplay::tickCount)& tickCount;
    decltype (EqDisplay::analyzerFrozen)& analyzerFrozen;
    decltype (EqDisplay::dynGainSmoothed)& dynGainSmoothed;
    decltype (EqDisplay::dynHistory)& dynHistory;
    decltype (EqDisplay::dynHistoryIndex)& dynHistoryIndex;
    decltype (EqDisplay::dynLastActiveTick)& dynLastActiveTick;
    // Writing auto before = probe.sumCurve copies the curve, whereas auto& keeps following the
    // board. Take the copy when a test compares the curve before and after a step.
    decltype (EqDisplay::sumCurve)& sumCurve;
    decltype (EqDisplay::beforeCurve)& beforeCurve;
    decltype (EqDisplay::morphTicks)& morphTicks;
    decltype (EqDisplay::ghostTicks)& ghostTicks;
    decltype (EqDisplay::listening)& listening;
    decltype (EqDisplay::qDragging)& qDragging;
    decltype (EqDisplay::multiSelection)& multiSelection;
    decltype (EqDisplay::multiSelectAnim)& multiSelectAnim;
    decltype (EqDisplay::lassoActive)& lassoActive;
    decltype (EqDisplay::lassoPending)& lassoPending;
    decltype (EqDisplay::quickEntryText)& quickEntryText;
    decltype (EqDisplay::toolMode)& toolMode;
    decltype (EqDisplay::drawnCurve)& drawnCurve;
    decltype (EqDisplay::drawingCurve)& drawingCurve;
    decltype (EqDisplay::drawFitCurve)& drawFitCurve;
    decltype (EqDisplay::drawFitTicks)& drawFitTicks;
    decltype (EqDisplay::eraserSnapshot)& eraserSnapshot;
    decltype (EqDisplay::eraserProgress)& eraserProgress;
    decltype (EqDisplay::doodleStrokes)& doodleStrokes;
    decltype (EqDisplay::currentDoodle)& currentDoodle;
    decltype (EqDisplay::doodleDrawing)& doodleDrawing;
    decltype (EqDisplay::doodleErasing)& doodleErasing;
    decltype (EqDisplay::doodlePointTotal)& doodlePointTotal;
    decltype (EqDisplay::doodleVersionSeen)& doodleVersionSeen;
    decltype (EqDisplay::doodleEdits)& doodleEdits;
    decltype (EqDisplay::doodleLayer)& doodleLayer;
    decltype (EqDisplay::lastCurvesKey)& lastCurvesKey;
    decltype (EqDisplay::bandCurvePaths)& bandCurvePaths;
    decltype (EqDisplay::dynamicSumBuilds)& dynamicSumBuilds;
    decltype (EqDisplay::linearPhaseResponseBuilds)& linearPhaseResponseBuilds;
    decltype (EqDisplay::sumChalk)& sumChalk;
    decltype (EqDisplay::liveSum)& liveSum;
    decltype (EqDisplay::boardLayer)& boardLayer;
    decltype (EqDisplay::underLayer)& underLayer;
    decltype (EqDisplay::postUnderLayer)& postUnderLayer;
    decltype (EqDisplay::overlayLayer)& overlayLayer;
    decltype (EqDisplay::curvesLayer)& curvesLayer;
    decltype (EqDisplay::flatLayer)& flatLayer;
    decltype (EqDisplay::flatPostLayer)& flatPostLayer;
    decltype (EqDisplay::nodeSprites)& nodeSprites;
    decltype (EqDisplay::addPreviewCurve)& addPreviewCurve;
    decltype (EqDisplay::abSlotSeen)& abSlotSeen;
    decltype (EqDisplay::inspector)& inspector;
    decltype (EqDisplay::valueEditor)& valueEditor;
    decltype (EqDisplay::valueEditorBand)& valueEditorBand;
    decltype (EqDisplay::memoEditor)& memoEditor;
    decltype (EqDisplay::memoBand)& memoBand;
    // The fixture's settle ticks, returns true as soon as any() on this is false, and otherwise
    // paints and ticks again, up to 200 times by default. It reflects the latest tick, so it has
    // to be read before the next one.
    decltype (EqDisplay::lastTickRepaint)& lastTickRepaint;
    // Count rebuilds by difference: copy the number, act, then subtract. If it goes from 4 to 5
    // the copy gives 1, while a reference kept in place of the copy would read 5 on both sides and
    // give 0.
    decltype (EqDisplay::curveRebuildCount)& curveRebuildCount;
};
} // namespace kelvane::ui
