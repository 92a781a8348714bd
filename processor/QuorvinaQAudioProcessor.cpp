/*
 * Sets up and tears down the processor, answers the host's questions about identity, buses and
 * tail, and carries out the editor's band and A/B edits. The constructor ties the parameter state
 * to the band engine through cached raw values, then starts the kernel worker and the timer. Band
 * edits go through the parameters inside change gestures, so parameterChanged sees them and counts
 * those that affect a linear-phase kernel. Edits that make old filter state stale also raise the
 * band engine's atomic reset flags.
 */
#include "processor/QuorvinaQAudioProcessor.h"

#include "processor/FirKernelWorker.h"
#include "processor/ParameterIds.h"
#include "processor/dsp/BandRules.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include <cmath>
#include <cstring>

// undoManager is declared before apvts, so it exists when the state takes its address and outlives
// the state at destruction.
QuorvinaQAudioProcessor::QuorvinaQAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "Parameters", createParameterLayout())
{
    outputGainStage.setRampDurationSeconds (0.05);

    for (auto* ring : { &postAnalyzerRing, &postAnalyzerFrame, &preAnalyzerRing, &preAnalyzerFrame })
        ring->assign ((size_t) analyzerFrameSize, 0.0f);

    initPresets();

    // Cached once so that the audio thread can load the atomics without looking up ids. The
    // pointers stay valid as long as apvts does.
    outputGainValue = apvts.getRawParameterValue (ParameterIds::outputGain);
    oversamplingValue = apvts.getRawParameterValue (ParameterIds::oversampling);
    bypassValue = apvts.getRawParameterValue (ParameterIds::globalBypass);
    phaseModeValue = apvts.getRawParameterValue (ParameterIds::phaseMode);
    linearResolutionValue = apvts.getRawParameterValue (ParameterIds::linearResolution);
    bandEngine.cacheParameters (apvts);
    bandEngine.setKernelHandOver (&convolver.getHandOver());

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            apvts.addParameterListener (ranged->getParameterID(), this);

    // One unit allowed: the manager then keeps exactly the newest 200 transactions.
    undoManager.setMaxNumberOfStoredUnits (1, 200);

    // Both slots start as separate copies of the initial state, so the first toggleAB already has
    // a valid tree to load.
    abSlots[0] = apvts.copyState();
    abSlots[1] = apvts.copyState();

    // Started last, since the worker and the timer rely on the members set up above.
    kernelWorker = std::make_unique<FirKernelWorker> (*this);
    kernelWorker->startThread();
    startTimer (16);
}

QuorvinaQAudioProcessor::~QuorvinaQAudioProcessor()
{
    // The order matters: with the timer stopped no new job is posted, and the cleared flag and new
    // generation tell the kernel builder to drop a job in flight. The worker is then destroyed by
    // hand because dspLock, which its deposit takes, is declared after it and would otherwise be
    // destroyed first.
    stopTimer();
    isPrepared = false;
    ++kernelGeneration;
    kernelWorker.reset();
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            apvts.removeParameterListener (ranged->getParameterID(), this);
}

//==============================================================================
const juce::String QuorvinaQAudioProcessor::getName() const { return "Kelvane EQ"; }
bool QuorvinaQAudioProcessor::acceptsMidi() const { return false; }
bool QuorvinaQAudioProcessor::producesMidi() const { return false; }
bool QuorvinaQAudioProcessor::isMidiEffect() const { return false; }

double QuorvinaQAudioProcessor::getTailLengthSeconds() const
{
    // Latency is in samples, so 4800 of them at 48000 Hz give 0.1 + 0.2 = 0.3 s. The largest
    // oversampling latency is used whatever factor is in force.
    const double rate = currentSampleRate.load();
    const int latency = firLatencySamples.load() + maxOversamplingLatency.load();
    return rate > 0.0 ? latency / rate + 0.2 : 0.2;
}

juce::AudioProcessorParameter* QuorvinaQAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter (ParameterIds::globalBypass);
}

juce::AudioProcessorEditor* QuorvinaQAudioProcessor::createEditor()
{
    return new QuorvinaQAudioProcessorEditor (*this);
}

bool QuorvinaQAudioProcessor::hasEditor() const { return true; }
int QuorvinaQAudioProcessor::getNumPrograms() { return 1; }
int QuorvinaQAudioProcessor::getCurrentProgram() { return 0; }
void QuorvinaQAudioProcessor::setCurrentProgram (int) {}
// The VST3 wrapper publishes a one-entry program list for the one program; a blank name there
// shows as an empty entry in hosts and fails their program scan, so program 0 is "Default".
const juce::String QuorvinaQAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void QuorvinaQAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuorvinaQAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    // Input and output must match, so mono to stereo is refused.
    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void QuorvinaQAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Relaxed order is enough for a lone time stamp that publishes no other data.
    lastParameterChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    if (isKernelRelevantParameter (parameterID))
        kernelChangeCounter.fetch_add (1);
}

bool QuorvinaQAudioProcessor::isKernelRelevantParameter (const juce::String& id)
{
    using namespace ParameterIds;
    if (id == phaseMode || id == linearResolution || id == proportionalQ)
        return true;
    // Global ids begin with "g_", so those not accepted above end here.
    if (! id.startsWith ("b"))
        return false;
    // Any thread may call this (host automation): "_" + suffix is matched without building a string.
    const int length = id.length();
    // The six suffixes left out, namely automatic dynamics, threshold, range, attack, release and
    // saturation character, do not count as kernel edits.
    for (const char* suffix : { on, bypass, freq, gain, q, type, slope, channel, dynOn, satDrive })
    {
        const int suffixLength = (int) std::strlen (suffix);
        // For "b12_gain" the length is 8 and the suffix 4, so the character at index 3 must be
        // "_". The length test comes first to keep that index from going negative.
        if (length > suffixLength && id.endsWith (suffix) && id[length - suffixLength - 1] == '_')
            return true;
    }
    return false;
}

// timerCallback and buildInitialKernel live in KernelScheduling.cpp, the kernel builder in
// FirKernelWorker.cpp.

// The factory presets (initPresets, loadFactoryPreset) live in FactoryPresets.cpp and the user
// preset files in UserPresets.cpp.

//==============================================================================
float QuorvinaQAudioProcessor::rawParameterValue (const juce::String& id, float fallback) const
{
    // The raw value is in the parameter's real units, not 0 to 1. An unknown id yields the
    // fallback.
    if (auto* raw = apvts.getRawParameterValue (id))
        return raw->load();
    return fallback;
}

void QuorvinaQAudioProcessor::setParameterInGesture (const juce::String& id, float realValue)
{
    if (auto* p = apvts.getParameter (id))
    {
        p->beginChangeGesture();
        // setValueNotifyingHost expects a normalised value, hence the conversion. The gesture
        // around it lets the host treat the write as one complete edit.
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
        p->endChangeGesture();
    }
}

void QuorvinaQAudioProcessor::requestResetOfAllBands() noexcept
{
    for (auto& flag : bandEngine.bandResetRequested)
        flag.store (true);
}

int QuorvinaQAudioProcessor::addBand (float freqHz, float gainDb)
{
    // Only non-finite input is replaced here; finite values outside the range are left to the
    // parameter's own conversion.
    if (! std::isfinite (freqHz))
        freqHz = 1000.0f;
    if (! std::isfinite (gainDb))
        gainDb = 0.0f;

    using ParameterIds::bandParameterId;
    for (int band = 0; band < numBands; ++band)
    {
        // Bands are scanned from index 0, so the lowest one that is off is taken.
        if (BandRules::isOn (rawParameterValue (bandParameterId (band, ParameterIds::on), 0.0f)))
            continue;

        const auto shape = BandRules::addedBandShape (freqHz);
        setParameterInGesture (bandParameterId (band, ParameterIds::on), 1.0f);
        setParameterInGesture (bandParameterId (band, ParameterIds::freq), freqHz);
        setParameterInGesture (bandParameterId (band, ParameterIds::gain), gainDb);
        setParameterInGesture (bandParameterId (band, ParameterIds::type), (float) shape.type);
        setParameterInGesture (bandParameterId (band, ParameterIds::q), shape.q);

        // removeBand leaves these settings as they were, so a reused band would inherit them. With
        // the five writes above, these eleven cover all sixteen band parameters. getDefaultValue
        // is normalised, so it is converted to the real value setParameterInGesture takes.
        for (const char* suffix : { ParameterIds::bypass, ParameterIds::channel, ParameterIds::slope,
                                    ParameterIds::dynOn, ParameterIds::dynAuto, ParameterIds::dynThreshold,
                                    ParameterIds::dynRange, ParameterIds::dynAttack, ParameterIds::dynRelease,
                                    ParameterIds::satDrive, ParameterIds::satCharacter })
            if (auto* p = apvts.getParameter (bandParameterId (band, suffix)))
                setParameterInGesture (bandParameterId (band, suffix), p->convertFrom0to1 (p->getDefaultValue()));

        // Keeps filter state from the band's earlier use out of the new sound.
        bandEngine.bandResetRequested[band].store (true);
        return band;
    }
    // Every band is on, and no parameter was written.
    return -1;
}

void QuorvinaQAudioProcessor::removeBand (int bandIndex)
{
    // This also absorbs the -1 that addBand returns when no band is free.
    if (bandIndex < 0 || bandIndex >= numBands)
        return;
    setParameterInGesture (ParameterIds::bandParameterId (bandIndex, ParameterIds::on), 0.0f);
    setParameterInGesture (ParameterIds::bandParameterId (bandIndex, ParameterIds::gain), 0.0f);
    bandEngine.bandResetRequested[bandIndex].store (true);
}

void QuorvinaQAudioProcessor::toggleAB()
{
    // The live state must be saved before the index flips: with slot 0 active, it goes into slot
    // 0, then slot 1 becomes active and is loaded.
    abSlots[activeABSlot] = apvts.copyState();
    activeABSlot = 1 - activeABSlot;
    if (abSlots[activeABSlot].isValid())
    {
        // ValueTree is a reference to shared data. Without the copy, later live edits would also
        // change the stored slot.
        apvts.replaceState (abSlots[activeABSlot].createCopy());
        undoManager.clearUndoHistory();
        requestResetOfAllBands();
    }
}

void QuorvinaQAudioProcessor::copyAB (int destinationSlot)
{
    if (destinationSlot < 0 || destinationSlot > 1)
        return;
    // Copying to the active slot means loading the other slot into the live state. The active
    // slot's stored tree is refreshed only when toggleAB next saves into it.
    if (destinationSlot == activeABSlot)
    {
        const auto& other = abSlots[1 - activeABSlot];
        if (other.isValid())
        {
            apvts.replaceState (other.createCopy());
            undoManager.clearUndoHistory();
            requestResetOfAllBands();
        }
    }
    else
    {
        // The live state does not change here, so the undo history and the filters are left alone.
        abSlots[destinationSlot] = apvts.copyState();
    }
}

// The state block (getStateInformation, setStateInformation) lives in PluginState.cpp and the
// doodle text storage in DoodleStorage.cpp.

//==============================================================================
int oversamplingFactorForIndex (int choiceIndex) noexcept
{
    return choiceIndex == 1 ? 2 : choiceIndex == 2 ? 4 : 1;
}

int choiceIndexFromRaw (const std::atomic<float>* raw, int missingIndex, int defaultIndex) noexcept
{
    if (raw == nullptr)
        return missingIndex;
    const float v = raw->load (std::memory_order_relaxed);
    // Converting NaN or infinity to int is undefined in C++, so the check must precede the cast. A
    // finite value is truncated: 1.9 gives 1.
    return std::isfinite (v) ? (int) v : defaultIndex;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrapper calls this factory and takes ownership of the instance.
    return new QuorvinaQAudioProcessor();
}
