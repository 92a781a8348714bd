#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "processor/AnalyzerFifo.h"
#include "processor/FactoryPreset.h"
#include "processor/ParameterIds.h"
#include "processor/UserPresets.h"
#include "processor/dsp/BandEngine.h"
#include "processor/dsp/FlatPathReference.h"
#include "processor/dsp/LinearPhaseConvolver.h"

// The plug-in's processor: parameters, state, presets, A/B slots and the audio block path.
// The audio thread takes no lock; everything it shares with the message thread or the editor
// is an atomic (or, for the band read-outs, a single-writer float the board reads as it is).
//
// The class is spread over files named by behaviour; each group below names where it lives.
class QuorvinaQAudioProcessor : public juce::AudioProcessor,
                                public juce::AudioProcessorValueTreeState::Listener,
                                private juce::Timer
{
public:
    static constexpr int numBands = ParameterIds::numBands;
    // Designs linear-phase kernels on its own thread (FirKernelWorker.h).
    class FirKernelWorker;

    QuorvinaQAudioProcessor();
    ~QuorvinaQAudioProcessor() override;

    //==============================================================================
    // Called by the host through the framework. Identity, buses, programs and the editor:
    // QuorvinaQAudioProcessor.cpp; prepare, release and the block: AudioBlockPath.cpp; the state
    // block: PluginState.cpp; the parameter table: ParameterLayout.cpp.
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Parameter listener (QuorvinaQAudioProcessor.cpp), on whatever thread changed the value:
    // stamps the time of every edit (undo grouping) and counts the edits that change a
    // linear-phase kernel.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    static bool isKernelRelevantParameter (const juce::String& parameterID);

    // Every 16 ms on the message thread (KernelScheduling.cpp): posts kernel jobs and switches the
    // reported latency into and out of linear phase. Public so tests can drive the phase-mode
    // switch tick by tick.
    void timerCallback() override;

    //==============================================================================
    // Called by the editor, on the message thread.

    // Bands and A/B slots (QuorvinaQAudioProcessor.cpp).
    // Switches on the first free band with a type chosen from the frequency; -1 when all are in use.
    int addBand (float freqHz, float gainDb);
    // Switches a band off and zeroes its gain; other settings stay for a later re-use.
    void removeBand (int bandIndex);
    // Copies between the live state and the A/B slots (see toggleAB for the swap).
    void copyAB (int destinationSlot);
    // Stores the live state in the active slot and loads the other one.
    void toggleAB();

    // The doodle text (DoodleStorage.cpp). Stores it; readers copy it under doodleLock and watch
    // doodleVersion. Returns the version this change counted to, so the writer knows its own
    // change even when another thread stores a text right after it.
    int setDoodleData (const juce::String& text);
    juce::String getDoodleData() const;

    // Factory presets (FactoryPresets.cpp, PresetLoading.cpp). Loads one as a single undo step
    // "Preset: <name>" inside one gesture per parameter; an index outside the list does nothing.
    void loadFactoryPreset (int index);
    // The preset writers: plain values through the parameter's range, switches as 0 or 1, no
    // gestures of their own; a parameter the state lacks is skipped.
    static void resetAllParameters (juce::AudioProcessorValueTreeState& state);
    static void setPresetBand (juce::AudioProcessorValueTreeState& state, int bandIndex, int type,
                               float freqHz, float gainDb, float q);
    static void setPresetDynamics (juce::AudioProcessorValueTreeState& state, int bandIndex,
                                   float thresholdDb, float rangeDb);
    static void setPresetSaturation (juce::AudioProcessorValueTreeState& state, int bandIndex,
                                     float drive, float character);

    // User presets (UserPresets.cpp): ".eqpreset" files in <music>/Quorvina/Kelvane EQ/Presets.
    // The preset folder (it may not exist; an empty File when the music folder is unknown). The
    // first call per instance copies the sibling product's folder when this product has none.
    juce::File getPresetFolder();
    // Names of the preset files, sorted case-sensitively; each one can be loaded and deleted.
    juce::StringArray getUserPresetNames();
    // Writes the current parameter state under the name; the result says whether the file was
    // written and, when not, why.
    UserPresetSaveResult saveUserPreset (const juce::String& name);
    // Applies the parameter values of a preset file as one undo step "Preset: <name>"; the
    // result says whether it applied, why not, and which values it left out or clamped.
    UserPresetLoadResult loadUserPreset (const juce::String& name);
    // Deletes a preset file; clears the current user preset name when it was that preset.
    bool deleteUserPreset (const juce::String& name);

    // The preset in use, one rule for every place that marks it (PresetLoading.cpp). A factory
    // preset is in use only while no user preset is. A user preset is in use when its name leads
    // to the current user preset's file: one saved as "Lead/Vox?" is listed as LeadVox.
    bool isCurrentFactoryPreset (int index) const noexcept;
    bool isCurrentUserPreset (const juce::String& name) const;

    //==============================================================================
    // Read-outs and editor-written values.

    // The parameter state and its undo history: the editor reads and writes them on the message
    // thread; the host may set parameters from any thread, and the audio thread reads the raw values.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;

    // Analyzer frames (MeterFeeds.cpp): the audio thread pushes, the board pops.
    AnalyzerFifo analyzerPostFifo, analyzerPreFifo;
    // Bumped twice by every prepare (message thread); the board drains and resets its analyzer on a change.
    std::atomic<int> analyzerGeneration { 1 };
    // Written by parameterChanged on any thread, read by the top bar's undo grouping.
    std::atomic<juce::uint32> lastParameterChangeMs { 0 };
    // Incremented by parameterChanged on any thread for kernel-relevant edits; read by the timer.
    std::atomic<int> kernelChangeCounter { 1 };

    // The minimum-phase bands (processor/dsp/BandEngine.h): the audio thread runs them and writes
    // their read-outs (dynamicGainDb, bandLevelDb); the editor reads those and raises the reset flags.
    BandEngine bandEngine;

    // Meter read-outs (MeterFeeds.cpp): the audio thread writes, the editor reads (peaks are taken
    // by exchange with 0).
    std::atomic<float> outputPeak[2] { { 0.0f }, { 0.0f } };
    std::atomic<float> outputRms[2] { { 0.0f }, { 0.0f } };
    std::atomic<float> correlation { 1.0f };
    std::atomic<bool> outputIsStereo { false };
    std::atomic<float> inputPeak[2] { { 0.0f }, { 0.0f } };
    std::atomic<float> inputRms[2] { { 0.0f }, { 0.0f } };

    // Editor-written values the audio thread reads (AudioBlockPath.cpp, MeterFeeds.cpp); the state
    // load writes the last two as well.
    std::atomic<bool> deltaMonitorEnabled { false };
    std::atomic<float> deltaGainDb { 0.0f };   // -12..+12 dB; every writer clamps, the audio thread again
    std::atomic<int> analyzerChannel { 0 };    // 0 stereo, 1 mid, 2 side

    // The audio path in force (AudioBlockPath.cpp): prepare writes all three and the audio thread
    // the factor at an oversampling change; the audio thread, the timer, getTailLengthSeconds and
    // the editor read them.
    std::atomic<int> currentOversamplingFactor { 1 };
    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> maxOversamplingLatency { 0 };
    // Linear-phase latency in force; above 0 means the convolver runs on the audio path.
    // The timer changes it between blocks (KernelScheduling.cpp); the block path reads it once per block.
    std::atomic<int> firLatencySamples { 0 };

    // Counts doodle text changes (DoodleStorage.cpp, message thread); the board watches it.
    std::atomic<int> doodleVersion { 0 };

    // Preset and A/B bookkeeping, message thread only (FactoryPresets.cpp, UserPresets.cpp,
    // QuorvinaQAudioProcessor.cpp).
    std::vector<FactoryPreset> factoryPresets;
    int currentPresetIndex = -1;
    juce::String currentUserPresetName;
    int activeABSlot = 0;

    //==============================================================================
    // Audio-thread state that tests inspect between blocks (AudioBlockPath.cpp) and the
    // linear-phase engine with its bookkeeping (KernelScheduling.cpp, FirKernelWorker.cpp).
    // The rest of the block path is private below.

    // Audio thread only.
    float deltaGain = 1.0f;
    int dryWriteIndex = 0;

    // The convolver: prepare sets it up under dspLock, the audio thread runs it, the kernel
    // builder deposits kernels into its slots (processor/dsp/KernelSlot.h says who owns what).
    LinearPhaseConvolver convolver;
    std::unique_ptr<FirKernelWorker> kernelWorker;
    // Timer and prepare (message thread) only.
    int lastPostedKernelCounter = 0;
    bool kernelJobNeeded = true;
    bool linearPhaseActive = false;
    // Bumped by prepare, release, the timer when it leaves linear phase and the destructor (message
    // thread); the timer stamps jobs with it and the kernel builder compares before it deposits.
    std::atomic<int> kernelGeneration { 1 };
    // Raised by the timer, taken by the audio thread by exchange (prepare, release and the timer
    // clear it): install the first kernel after a switch to linear phase at once.
    std::atomic<bool> installKernelPending { false };

private:
    // The synchronous kernel of prepare (under dspLock): current at once, without a crossfade
    // (KernelScheduling.cpp).
    void buildInitialKernel (double sampleRate, bool linearPhase);

    void initPresets();
    // Runs a preset's parameter writes as one named undo transaction inside one gesture per
    // parameter, then asks every band to restart from clean filter state.
    void applyPresetAsOneStep (const juce::String& presetName, const std::function<void()>& writeValues);

    // Block path helpers (audio thread; AudioBlockPath.cpp, MeterFeeds.cpp).
    void applyAlignmentDelay (juce::AudioBuffer<float>& buffer, int numChannels, int delaySamples) noexcept;
    float outputGainLinear() const noexcept;
    // Copies the dry input delayed by dryDelay, aligned with the block just written, into delayedDry.
    void readDelayedDry (int numSamples, int dryDelay) noexcept;
    // What the bypass plays, into delayedDry: the dry input delayed by dryDelay, or silence while the
    // delta monitor is on (it plays the EQ's difference, and a bypassed EQ makes none).
    void readBypassSource (int numSamples, int dryDelay, bool deltaOn) noexcept;
    // Replaces channels 0 and 1 of the buffer by the bypass source.
    void playBypassSource (juce::AudioBuffer<float>& buffer, int dryDelay, bool deltaOn) noexcept;
    enum class AnalyzerFeed { pre, post };
    // Writes one span of analyzer samples into a feed's ring, queuing frames as they fall due.
    void feedAnalyzer (AnalyzerFeed feed, const float* left, const float* right, int numSamples) noexcept;
    void resetAnalyzerRings();
    // One block of at most maxBlockSize samples through the whole path, in the steps below (those
    // marked inline are defined in AudioBlockPath.cpp, beside their only caller).
    void processChunk (juce::AudioBuffer<float>& buffer) noexcept;
    void inputPass (juce::AudioBuffer<float>& buffer) noexcept;
    // Linear phase: installs a pending first kernel, convolves the buffer in place and marks the
    // bands the kernel in play carries. Zero latency: keeps the convolver's history current.
    inline void runLinearPhaseStage (juce::AudioBuffer<float>& buffer, bool linearPhase, bool firMask[numBands]) noexcept;
    // A band the kernel stopped carrying starts from clean filter state in the band engine.
    inline void resetBandsLeavingKernel (const bool firMask[numBands]) noexcept;
    // An oversampling change, one at a time and without a click: a new "g_os" choice starts it. The
    // processed signal fades out over 5 ms and stays silent until the alignment delay's history
    // holds nothing else; then the factor changes (processBlock ends a piece there) and the
    // signal fades in over 5 ms once the new oversampler's delay has passed.
    void noteOversamplingChoice() noexcept;
    // Samples the path may run before the change falls due (no limit when none is under way).
    int samplesBeforeFactorChange() const noexcept;
    // The change's gain at sample i of the present piece.
    double factorChangeGain (int i) const noexcept;
    // Applies that gain to the processed signal when the path ran, moves on, and changes the factor
    // when it falls due at the end of the piece.
    inline void followFactorChange (juce::AudioBuffer<float>& buffer, bool pathRan) noexcept;
    int fadeInLength() const noexcept { return fadeInDelay + factorFadeLength; }
    // The band engine and the output gain, inside the oversampler when one is active. The flat
    // path's reference is made when the delta monitor or, in linear phase, a detector needs it; with
    // the delta monitor on it is subtracted before the downsampler.
    inline void runBandEngineStage (juce::AudioBuffer<float>& buffer, double processingRate, const bool* firMask,
                                    bool deltaOn, int firLatency) noexcept;
    // Moves bypassGain towards its target by a 10 ms step per sample, blending in the bypass
    // source; once fully bypassed, asks every band to start clean.
    inline void crossfadeBypass (juce::AudioBuffer<float>& buffer, bool bypassed, double rate) noexcept;
    // Scales the difference the band engine stage left (output minus what a flat EQ passes) by
    // the smoothed delta gain.
    inline void applyDeltaMonitor (juce::AudioBuffer<float>& buffer) noexcept;
    // Writes 0 over non-finite output samples, then feeds the post analyzer, meters and correlation.
    void outputPass (juce::AudioBuffer<float>& buffer) noexcept;

    // Raises the reset flag of every band (A/B, state load, end of a bypass crossfade).
    void requestResetOfAllBands() noexcept;
    // Sets one parameter to a real value inside its own change gesture.
    void setParameterInGesture (const juce::String& id, float realValue);
    float rawParameterValue (const juce::String& id, float fallback) const;

    //==============================================================================
    // Audio-thread state of the block path (AudioBlockPath.cpp, MeterFeeds.cpp): prepare sizes and
    // resets it on the message thread while the audio thread is stopped; otherwise only the audio
    // thread touches it.
    juce::dsp::Gain<float> outputGainStage;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 3> oversamplers;
    juce::dsp::Oversampling<float>* activeOversampler = nullptr;
    int processingFactor = 1;
    int maxBlockSize = 0;
    int oversamplingLatency[5] {};
    // Per channel: the last maxOversamplingLatency input samples of the alignment delay, oldest
    // first, then as many of scratch.
    std::vector<float> alignmentDelay[2];
    float bypassGain = 1.0f;
    std::vector<float> dryRing[2];
    std::vector<float> delayedDry[2];   // the dry ring read out for the current block
    int dryRingLength = 0;
    // The oversampling change under way: its fade-out (from factorFadeOutFrom) and silence run
    // until factorChangePosition reaches factorChangeAt; then fadeInRemaining counts down the
    // fade-in with its delay. Fades last factorFadeLength samples.
    bool factorChangePending = false;
    int pendingOversamplingIndex = 0;
    int factorChangePosition = 0, factorChangeAt = 0;
    float factorFadeOutFrom = 1.0f;
    int fadeInRemaining = 0, fadeInDelay = 0;
    int factorFadeLength = 240;

    // Analyzer rings: the last 2048 samples of each feed, unrolled into a frame every 512 samples.
    static constexpr int analyzerFrameSize = AnalyzerFifo::frameSize;
    static constexpr int analyzerHop = 512;
    std::vector<float> postAnalyzerRing, postAnalyzerFrame;
    int postAnalyzerWriteIndex = 0, postAnalyzerHopCount = 0, postAnalyzerFilled = 0;
    std::vector<float> preAnalyzerRing, preAnalyzerFrame;
    int preAnalyzerWriteIndex = 0, preAnalyzerHopCount = 0, preAnalyzerFilled = 0;

    // What the band engine would be handed with every band flat, for the delta monitor and the
    // dynamics detectors.
    FlatPathReference flatPathReference;

    // Raw values of "g_output", "g_os", "g_bypass", "g_phase" and "g_linres": set once by the
    // constructor, read by the audio thread and the timer.
    std::atomic<float>* outputGainValue = nullptr;
    std::atomic<float>* oversamplingValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* phaseModeValue = nullptr;
    std::atomic<float>* linearResolutionValue = nullptr;

    // Kernel bookkeeping (KernelScheduling.cpp, FirKernelWorker.cpp). The rate kernels are designed
    // for: prepare writes, the timer reads.
    std::atomic<double> kernelSampleRate { 48000.0 };
    // The bands the band engine skipped at the last block because the kernel carries them (audio
    // thread only): a band leaving this set is reset before the engine runs it again.
    bool bandsInKernel[numBands] {};
    // Written by prepare, release and the destructor; read by the timer and the kernel builder.
    std::atomic<bool> isPrepared { false };
    // Written by the kernel builder after a deposit, read by the timer.
    std::atomic<std::uint64_t> kernelReadyStamp { 0 };
    // Held by prepare, release, the timer and the kernel builder's deposit; never by the audio thread.
    juce::CriticalSection dspLock;

    // Message thread only.
    bool presetFolderMigrated = false;
    juce::ValueTree abSlots[2];

    juce::String doodleData;
    juce::CriticalSection doodleLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvinaQAudioProcessor)
};

// Writes 0 over every infinite or NaN sample.
void zeroNonFinite (float* samples, int numSamples) noexcept;

// Oversampling factor for a "g_os" (ParameterIds::oversampling) choice index: 1 gives 2, 2 gives 4, anything else 1.
int oversamplingFactorForIndex (int choiceIndex) noexcept;
// Index of a choice parameter from its raw value, truncated; missingIndex when the parameter does
// not exist and the parameter's default when the value is not finite.
int choiceIndexFromRaw (const std::atomic<float>* raw, int missingIndex, int defaultIndex) noexcept;
