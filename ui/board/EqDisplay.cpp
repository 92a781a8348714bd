/*
 * Sets up the response board and reads its model: it turns frequencies and gains into pixels and
 * back, and bands into finite settings and node positions. The constructor keeps a pointer to each
 * raw parameter value, so later reads need no lookup by ID, and starts the refresh timer last.
 * Band edits reach the host through two kinds of change gesture, a single closed edit and a wheel
 * burst left open for some ticks, and the two must not nest on one parameter. View switches are
 * members mirrored as properties on the processor's state tree. The curve keys gather every input
 * the cached curves are checked against.
 */
#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "processor/dsp/KernelDesign.h"
#include "ui/board/ParameterWrites.h"
#include "ui/board/PictureKey.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkSurfaces.h"
#include "ui/chalk/Palette.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace kelvane::ui
{
namespace
{
// freqToX and xToFreq share these two ends, which makes each the inverse of the other. The axis
// spans about 3.301 decades.
constexpr double log10Of20 = 1.3010299956639812;      // log10 (20)
constexpr double log10Of40000 = 4.6020599913279625;   // log10 (40000)

// The gain a band's node stands at: a cut has none, whatever its hidden gain value holds.
float nodeGainDb (const BandSettings& band) noexcept
{
    return BandRules::isCut (band.type) ? 0.0f : band.gainDb;
}

// tm_mon counts from 0 and tm_mday from 1, so only the month gets the + 1: 2 and 7 give "3/7". The
// constructor calls this once, so the text does not move on while the board stays open.
juce::String constructionDateText()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    if (localtime_r (&now, &local) == nullptr)
        local = std::tm {};
    return juce::String (local.tm_mon + 1) + "/" + juce::String (local.tm_mday);
}
} // namespace

//==============================================================================
EqDisplay::EqDisplay (QuorvinaQAudioProcessor& p)
    : processor (p),
      inspector (p)
{
    // The buffer is twice the 2048 points of fftWindow, the size JUCE's in-place real transforms
    // work in. Half the window gives the 1024 bins of the spectra and the hunter's arrays below.
    // The prefix sums have 1025 entries, one more than the bins, for the empty sum before the
    // first bin.
    fftBuffer.assign (4096, 0.0f);
    postSpectrumDb.assign (1024, -120.0f);
    preSpectrumDb.assign (1024, -120.0f);
    peakHoldDb.assign (1024, -90.0f);
    resonanceProminence.assign (1024, 0.0f);
    resonancePersistence.assign (1024, 0.0f);
    resonanceFlags.assign (1024, false);
    spectrumPrefixSums.assign (1025, 0.0);
    resetAnalyzer (processor.analyzerGeneration.load (std::memory_order_relaxed));

    auto& apvts = processor.apvts;
    for (int b = 0; b < numBands; ++b)
    {
        auto raw = [&] (const char* suffix) -> const std::atomic<float>*
        { return apvts.getRawParameterValue (ParameterIds::bandParameterId (b, suffix)); };
        // A pointer stays null when the parameter does not exist, so read these through isOn,
        // rawOr or a check of your own.
        auto& bp = bandParams[b];
        bp.on = raw (ParameterIds::on);
        bp.bypass = raw (ParameterIds::bypass);
        bp.freq = raw (ParameterIds::freq);
        bp.gain = raw (ParameterIds::gain);
        bp.q = raw (ParameterIds::q);
        bp.type = raw (ParameterIds::type);
        bp.slope = raw (ParameterIds::slope);
        bp.channel = raw (ParameterIds::channel);
        bp.dynOn = raw (ParameterIds::dynOn);
        bp.dynRange = raw (ParameterIds::dynRange);
        bp.satDrive = raw (ParameterIds::satDrive);
    }
    bypassParam = apvts.getRawParameterValue (ParameterIds::globalBypass);
    propQParam = apvts.getRawParameterValue (ParameterIds::proportionalQ);
    phaseParam = apvts.getRawParameterValue (ParameterIds::phaseMode);
    linResParam = apvts.getRawParameterValue (ParameterIds::linearResolution);

    loadViewSettings();
    dateText = constructionDateText();
    abSlotSeen = processor.activeABSlot;
    // The version is read before the strokes are copied. A change that lands between the two
    // leaves the noted version too old rather than too new, so it still shows up as a difference
    // later.
    doodleVersionSeen = processor.doodleVersion.load (std::memory_order_relaxed);
    reloadDoodles();
    dustTile = makeDustTile();

    // An opaque component gets nothing painted behind it by JUCE, so paint has to cover the whole
    // board.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setTitle ("EQ display");

    // addChildComponent adds a child without showing it, so the inspector and both editors start
    // hidden.
    addChildComponent (inspector);
    inspector.onClose = [this] { closeInspector(); };
    inspector.onFrameChanged = [this] { repaintChangedMarks(); };

    addChildComponent (valueEditor);
    valueEditor.onCommit = [this] (NodeValueEditor::Field field, float value) { commitValueEdit (field, value); };
    valueEditor.getValue = [this] (NodeValueEditor::Field field) { return valueForField (field); };
    valueEditor.onClosed = [this] { valueEditorClosed(); };
    valueEditor.onActivity = [this] { valueEditorActivity(); };
    valueEditor.onQuickCommit = [this] (const juce::String& text) { applyQuickEntry (text); };
    valueEditor.onTabNext = [this] { quickEntryNextBand(); };
    valueEditor.onTextChanged = [this] (const juce::String& text) { quickEntryTextChanged (text); };

    addChildComponent (memoEditor);
    memoEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b0e12u));
    memoEditor.setColour (juce::TextEditor::textColourId, Palette::text);
    memoEditor.setColour (juce::TextEditor::highlightColourId, Palette::chalkYellow.withAlpha (0.3f));
    memoEditor.setColour (juce::TextEditor::focusedOutlineColourId, Palette::chalkYellow.withAlpha (0.6f));
    memoEditor.setColour (juce::CaretComponent::caretColourId, Palette::chalkYellow);
    memoEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    memoEditor.setFont (handFont (14.0f));
    memoEditor.setJustification (juce::Justification::centredLeft);
    memoEditor.setMultiLine (false);
    memoEditor.setInputRestrictions (24);
    memoEditor.setSelectAllWhenFocused (true);
    // Return and a loss of focus both commit, so clicking elsewhere takes the same path as Return;
    // Escape alone goes to the cancel step.
    memoEditor.onReturnKey = [this] { commitMemoEditor(); };
    memoEditor.onFocusLost = [this] { commitMemoEditor(); };
    memoEditor.onEscapeKey = [this] { cancelMemoEditor(); };

    // Started once everything a tick may read has its value. At 33 ms a tick, a count of 12 lasts
    // about 0.4 s.
    startTimer (33);
}

EqDisplay::~EqDisplay()
{
    // Stopped first, so no tick runs on a board that is being taken apart.
    stopTimer();
    // The processor outlives the board, so its engine must not go on metering or soloing a band
    // for it; -1 stands for no band.
    processor.bandEngine.meteredBand.store (-1, std::memory_order_relaxed);
    processor.bandEngine.listenBand.store (-1, std::memory_order_relaxed);
    // A wheel burst and a drag can be open at once on different parameters. Both are ended here,
    // or the host would be left with a gesture that never closes.
    endWheelGesture();
    if (anyDragActive())
        endActiveDrag();
    // The children's callbacks point back here; none may fire while the members go.
    memoEditor.onFocusLost = nullptr;
    memoEditor.onReturnKey = nullptr;
    memoEditor.onEscapeKey = nullptr;
    valueEditor.onClosed = nullptr;
    inspector.onClose = nullptr;
    inspector.onFrameChanged = nullptr;
}

// The property names must match those the setters write, such as "dbView" in setDisplayRange; a
// property that is absent gives the default beside it. The stored range is snapped again, so a
// stored 10 is shown as 12.
void EqDisplay::loadViewSettings()
{
    const auto& state = processor.apvts.state;
    const double storedRange = state.getProperty ("dbView", 24.0);
    displayRangeDb = snapDisplayRange (std::isfinite (storedRange) ? (float) storedRange : 24.0f);
    peakHoldEnabled = state.getProperty ("analyzerPeakHold", false);
    // Noting the mode and channel in force now keeps the first comparison from taking them for a
    // change.
    analyzerModeSeen = analyzerMode();
    analyzerChannelSeen = processor.analyzerChannel.load (std::memory_order_relaxed);
    noteSnapEnabled = state.getProperty ("noteSnap", false);
    resonanceHunterEnabled = state.getProperty ("resonanceHunter", false);
    mascotReactionsEnabled = state.getProperty ("mascotReactions", true);
}

void EqDisplay::reloadDoodles()
{
    // getDoodleData copies under the processor's doodle lock; decoding runs after it is released.
    doodleStrokes = decodeDoodles (processor.getDoodleData());
    doodlePointTotal = 0;
    for (const auto& stroke : doodleStrokes)
        doodlePointTotal += (std::int64_t) stroke.points.size();
    // Without this step the doodle layer's key would still match and the old strokes would stay on
    // the board.
    ++doodleEdits;
}

//==============================================================================
float EqDisplay::freqToX (float hz) const noexcept
{
    // NaN fails every comparison and would slip through the clamp, so it is replaced first. For
    // example, 1000 Hz gives t = (3 - 1.301) / 3.301 = 0.515, which is x = 515 on a board 1000 px
    // wide.
    if (std::isnan (hz))
        hz = 20.0f;
    const double f = juce::jlimit (20.0, 40000.0, (double) hz);
    const double t = (std::log10 (f) - log10Of20) / (log10Of40000 - log10Of20);
    return (float) t * (float) getWidth();
}

float EqDisplay::xToFreq (float x) const noexcept
{
    // A width of 0 counts as 1, which avoids dividing by zero before the board has a size. The
    // middle of the board, t = 0.5, is the geometric mean of the ends: sqrt (20 x 40000) = 894 Hz.
    float t = x / (float) juce::jmax (1, getWidth());
    t = std::isnan (t) ? 0.0f : juce::jlimit (0.0f, 1.0f, t);
    return (float) std::pow (10.0, log10Of20 + (double) t * (log10Of40000 - log10Of20));
}

float EqDisplay::dbToY (float db) const noexcept
{
    const float r = displayRangeDb;
    if (std::isnan (db))
        db = 0.0f;
    // With a range of 24 and a height of 480, +6 dB gives (6 - 24) x 480 / -48 = 180, and 0 dB
    // gives 240.
    return (juce::jlimit (-r, r, db) - r) * (float) getHeight() / (-2.0f * r);
}

float EqDisplay::yToDb (float y) const noexcept
{
    const float r = displayRangeDb;
    // The way back from dbToY's example: 24 - 48 x 180 / 480 = 6 dB. A y above the board gives
    // more than the range, here 25 dB at y = -10, so a caller that needs a limit applies its own.
    return r - 2.0f * r * y / (float) juce::jmax (1, getHeight());
}

double EqDisplay::hostSampleRate() const noexcept
{
    return BandRules::hostRate (processor.currentSampleRate.load (std::memory_order_relaxed));
}

double EqDisplay::effectiveSampleRate() const noexcept
{
    const int factor = processor.currentOversamplingFactor.load (std::memory_order_relaxed);
    // A factor of 0 or 1 means no oversampling; a factor of 4 at 48 kHz gives 192 kHz.
    return (factor < 2 ? 1.0 : (double) factor) * hostSampleRate();
}

int EqDisplay::linearPhaseLength() const noexcept
{
    // A missing parameter and a value that is not finite both count as choice 1.
    const int resolution = linResParam != nullptr ? (int) rawOr (linResParam, 1.0f) : 1;
    return linearPhaseKernelLength (resolution, hostSampleRate());
}

bool EqDisplay::isLinearPhaseBand (int band) const noexcept
{
    // The engine's rule on the engine's snapshot, so a drive that is not a number keeps the band
    // out of the kernel here as it does there.
    return band >= 0 && band < numBands && isOn (phaseParam)
           && BandRules::rendersInKernel (processor.bandEngine.readBandSettings (band));
}

float EqDisplay::finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

bool EqDisplay::isOn (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && BandRules::isOn (raw->load (std::memory_order_relaxed));
}

float EqDisplay::rawOr (const std::atomic<float>* raw, float fallback) noexcept
{
    return raw != nullptr ? finiteOr (raw->load (std::memory_order_relaxed), fallback) : fallback;
}

BandSettings EqDisplay::bandSettings (int band) const noexcept
{
    return BandRules::withFiniteValues (processor.bandEngine.readBandSettings (band));
}

int EqDisplay::bandType (int band) const noexcept
{
    return bandSettings (band).type;
}

bool EqDisplay::bandSupportsDynamics (int band) const noexcept
{
    return BandRules::supportsDynamics (bandType (band));
}

float EqDisplay::bandGainDb (int band) const noexcept
{
    return nodeGainDb (bandSettings (band));
}

juce::Point<float> EqDisplay::nodePosition (int band) const noexcept
{
    // One read serves both coordinates, so the node's frequency and gain come from the same
    // snapshot.
    const auto s = bandSettings (band);
    return { freqToX (s.frequency), dbToY (nodeGainDb (s)) };
}

juce::Point<float> EqDisplay::dynTargetPosition (int band) const noexcept
{
    const auto s = bandSettings (band);
    // The target is the gain plus the signed range, limited by dbToY: +18 dB with a range of +12
    // lies on the top edge of a 24 dB board, not beyond it.
    return { freqToX (s.frequency), dbToY (nodeGainDb (s) + s.rangeDb) };
}

float EqDisplay::bandwidthOctaves (float q) noexcept
{
    // The usual bandwidth formula for a peaking filter; q must be above 0. Q = 1 gives 2 / 0.693 x
    // asinh (0.5) = 1.39 octaves.
    return 2.0f / std::log (2.0f) * std::asinh (1.0f / (2.0f * q));
}

float EqDisplay::propQFactor (float gainDb) const noexcept
{
    return isOn (propQParam) ? BandRules::proportionalQFactor (gainDb) : 1.0f;
}

juce::Colour EqDisplay::tintForBypass (juce::Colour colour) const
{
    // Under full bypass a colour keeps 30 % of its saturation.
    if (bypassAmount > 0.001f)
        return colour.withMultipliedSaturation (1.0f - 0.7f * bypassAmount);
    return colour;
}

//==============================================================================
juce::RangedAudioParameter* EqDisplay::bandParameter (int band, const juce::String& suffix) const
{
    if (band < 0 || band >= numBands)
        return nullptr;
    // Bands count from 0 in the code and from 1 in parameter IDs: band 0 is "b1_" and band 23 is
    // "b24_".
    return processor.apvts.getParameter ("b" + juce::String (band + 1) + "_" + suffix);
}

void EqDisplay::setBandParameter (int band, const juce::String& suffix, float value)
{
    auto* param = bandParameter (band, suffix);
    if (param == nullptr)
        return;
    // A single edit on the parameter of an open wheel burst closes the burst first, so the two
    // gestures never nest.
    if (band == wheelGestureBand && suffix == wheelGestureParam)
        endWheelGesture();
    param->beginChangeGesture();
    writePlainValue (*param, value);
    param->endChangeGesture();
}

bool EqDisplay::beginWheelGesture (int band, const juce::String& suffix)
{
    // A further step of the same burst only restarts the countdown, so the host sees one gesture
    // for the whole burst.
    if (band == wheelGestureBand && suffix == wheelGestureParam)
    {
        wheelGestureTicks = 12;
        return true;
    }
    // Only one burst can be open, so one on another band or parameter is closed before this one is
    // looked at, even if this one is then refused.
    endWheelGesture();
    auto* param = bandParameter (band, suffix);
    if (param == nullptr)
        return false;

    // A drag holding this parameter owns its gesture; a second one would nest inside it.
    const bool dragHolds = band == dragBand
                           && ((listening && suffix == ParameterIds::freq)
                               || (qDragging && suffix == ParameterIds::q)
                               || (draggingDynHandle && suffix == ParameterIds::dynRange));
    // A node drag sets frequency and gain, on the pressed band and on every band of its group. Q
    // is not among them, so a node drag alone does not keep the wheel from turning Q.
    const bool groupHolds = draggingNode && (suffix == ParameterIds::freq || suffix == ParameterIds::gain)
                            && (band == dragBand
                                || std::find (groupDragBands.begin(), groupDragBands.end(), band) != groupDragBands.end());
    if (dragHolds || groupHolds)
        return false;

    // The gesture stays open on return: the caller writes its value into it, and endWheelGesture
    // closes it using the band and suffix noted here.
    param->beginChangeGesture();
    wheelGestureBand = band;
    wheelGestureParam = suffix;
    wheelGestureTicks = 12;
    return true;
}

void EqDisplay::endWheelGesture()
{
    if (wheelGestureBand >= 0)
    {
        if (auto* param = bandParameter (wheelGestureBand, wheelGestureParam))
            param->endChangeGesture();
        // The sum, drawn live during the burst, rests in its chalk picture again.
        repaint();
    }
    // Cleared only after the lookup above, which needs them. With no burst open, the call does
    // nothing but this reset.
    wheelGestureBand = -1;
    wheelGestureParam = {};
    wheelGestureTicks = 0;
}

int EqDisplay::analyzerMode() const noexcept
{
    const auto* raw = processor.apvts.getRawParameterValue (ParameterIds::analyzer);
    return raw != nullptr ? (int) rawOr (raw, 2.0f) : 2;
}

//==============================================================================
float EqDisplay::snapDisplayRange (float db) noexcept
{
    const float d6 = std::abs (db - 6.0f), d12 = std::abs (db - 12.0f), d24 = std::abs (db - 24.0f);
    // Strict comparisons send ties upward: 9 is 3 away from both 6 and 12 and gives 12, and 18
    // gives 24.
    if (d12 > d6 && d6 < d24)
        return 6.0f;
    if (d12 < d24)
        return 12.0f;
    return 24.0f;
}

void EqDisplay::setDisplayRange (float db)
{
    // Snapping comes before the comparison, so asking for 10 while 12 is shown changes nothing.
    // The null undo manager below keeps the view change out of the undo history.
    const float snapped = snapDisplayRange (finiteOr (db, 24.0f));
    if (snapped == displayRangeDb)
        return;
    displayRangeDb = snapped;
    processor.apvts.state.setProperty ("dbView", (double) snapped, nullptr);
    // A snapshot drawn on the old scale would be a wrong ghost on the new one.
    beforeCurve.clear();
    morphTicks = 0;
    ghostTicks = 0;
    repaint();
}

void EqDisplay::setPeakHold (bool on)
{
    if (on == peakHoldEnabled)
        return;
    peakHoldEnabled = on;
    processor.apvts.state.setProperty ("analyzerPeakHold", on, nullptr);
    if (on)
    {
        // Peaks held before the switch went off must not come back, so the line starts again from
        // its floor.
        std::fill (peakHoldDb.begin(), peakHoldDb.end(), -90.0f);
        analyzerModeSeen = analyzerMode();
        analyzerChannelSeen = processor.analyzerChannel.load (std::memory_order_relaxed);
    }
    spectrumPixelsStale = true;
    repaint();
}

void EqDisplay::setResonanceHunter (bool on)
{
    if (on == resonanceHunterEnabled)
        return;
    resonanceHunterEnabled = on;
    processor.apvts.state.setProperty ("resonanceHunter", on, nullptr);
    // hoveredResonance is an index into the picks, so it is dropped together with them, whichever
    // way the switch goes.
    resonancePickCount = 0;
    hoveredResonance = -1;
    if (! on)
    {
        // Clearing these on the way out lets a later switch-on build its persistence from nothing.
        std::fill (resonancePersistence.begin(), resonancePersistence.end(), 0.0f);
        std::fill (resonanceFlags.begin(), resonanceFlags.end(), false);
    }
    spectrumPixelsStale = true;
    publishHint();
    repaint();
}

//==============================================================================
template <typename Key>
Key EqDisplay::curveInputs (float width, float height, double rate) const noexcept
{
    // An input the curves come to depend on has to be added here, or the cached curves would be
    // kept after it changed. The list also feeds stateHash, so altering it can alter the chalk's
    // seed as well.
    Key key;
    key.add (width).add (height).add ((float) rate).add (displayRangeDb);
    key.add ((float) processor.currentOversamplingFactor.load (std::memory_order_relaxed));
    key.add (propQParam).add (phaseParam).add (linResParam);
    for (const auto& bp : bandParams)
    {
        key.add (bp.on).add (bp.bypass);
        // Frequency, gain, Q and drive with a value that is not finite as bandSettings reads it.
        key.add (bp.freq, 1000.0f).add (bp.gain, 0.0f).add (bp.q, BandSettings {}.q);
        // The dynamic range is not part of the list; what the dynamic sum reads beyond it belongs
        // in dynamicSumCurveKey.
        key.add (bp.type).add (bp.slope).add (bp.channel).add (bp.dynOn).add (bp.satDrive, 0.0f);
    }
    return key;
}

juce::uint32 EqDisplay::stateHash (float width, float height, double rate) const noexcept
{
    return curveInputs<CurveKey> (width, height, rate).value();
}

juce::uint64 EqDisplay::curvesKey (float width, float height, double rate) const noexcept
{
    return curveInputs<PictureKey> (width, height, rate).value();
}

//==============================================================================
void EqDisplay::clearSelection()
{
    // The selection is emptied before the inspector and the hint are updated, so both work from
    // the new state.
    selectedBand = -1;
    multiSelection.clear();
    processor.bandEngine.meteredBand.store (-1, std::memory_order_relaxed);
    hideInspector();
    publishHint();
    repaint();
}

// The inspector's own close request arrives here, so closing it also deselects the band and stops
// its metering.
void EqDisplay::closeInspector() { clearSelection(); }
} // namespace kelvane::ui
