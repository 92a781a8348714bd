#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

#include "processor/ParameterIds.h"
#include "processor/dsp/BandProcessor.h"
#include "processor/dsp/BandSettings.h"
#include "processor/dsp/DetectorBank.h"
#include "processor/dsp/FloatBiquad.h"
#include "processor/dsp/KernelHandOver.h"
#include "processor/dsp/SectionCascade.h"

// The minimum-phase equalizer: 24 bands in series on channels 0 and 1, run inside the
// oversampler at the processing rate. Reads its settings through cached raw parameter values,
// glides each band towards them once per block and filters the block in double precision.
//
// The bands' sections run in one contiguous cascade (SectionCascade) rather than band by band:
// a run of plain bands is one cascade segment, and a band that must see its own input and output
// (a fade, a saturation layer) gets a segment of its own. Bands run in series, so
// filtering the block segment by segment gives the same result as band by band, sample by sample.
//
// Channel routing stays inside the cascade: each section has its own coefficients per lane, and a
// band that acts on one channel path only gets identity coefficients (b0 = 1) on the other lane,
// which passes it bit for bit. Mid and Side bands run in a segment whose lanes hold mid and side
// ((L + R) / 2, (L - R) / 2) instead of left and right.
//
// Switching a band on, off or to another topology never jumps: the band fades against its dry
// input (BandProcessor); after a new topology its retiring copy plays on beside it and fades out;
// a band moving between the linear-phase kernel and this engine fades with the kernel's crossfade
// (KernelHandOver). A fading band runs as a segment of its own, so the fades cost per-sample work
// only while they last.
class BandEngine
{
public:
    static constexpr int numBands = ParameterIds::numBands;
    // The parameter cache holds a band's parameters in the order of ParameterIds::bandSuffixes.
    static constexpr int numParametersPerBand = ParameterIds::numParametersPerBand;

    BandEngine();

    // Caches the raw values of the 24 x 16 band parameters and "g_propq" (constructor only).
    void cacheParameters (juce::AudioProcessorValueTreeState& state);
    // One band from the cache: missing parameters give the defaults, choices are clamped.
    BandSettings readBandSettings (int band) const noexcept;
    void snapshotSettings (BandSettings out[numBands]) const noexcept;
    // The audio thread's snapshot: the same values, but a band is read out again only when one of
    // its raw values (or "g_propq") changed bit for bit since the last call.
    const BandSettings* refreshSettings() noexcept;

    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    void reset() noexcept;
    // Filters channels 0 and 1 of the block in place. firMask (null in zero-latency mode) marks
    // the bands the linear-phase engine renders instead. detectorInput, when given, is what the
    // dynamics detectors listen to instead of the block (the same length and rate): in linear
    // phase the block has been through the kernel, while the detectors must hear the plug-in's input.
    void process (juce::dsp::AudioBlock<float>& block, double sampleRate, const bool* firMask,
                  const juce::dsp::AudioBlock<float>* detectorInput = nullptr) noexcept;
    // True when a detector runs: an active band with dynamics on, or an active metered band, as the
    // settings stood at the last block.
    bool detectorsListen() const noexcept;
    // The record of the convolver whose output the engine filters in linear phase (set once by the
    // processor): the bands it hands over run at the rest of its share, host sample by host sample.
    void setKernelHandOver (const KernelHandOver* handOver) noexcept { kernelHandOver = handOver; }

    // The dynamics pass, before the bands are updated and before any band touches the block:
    // the broadband and band detectors over the engine's input (right is null in mono), the
    // automatic-threshold trackers, the gain computers and the ballistics; publishes
    // dynamicGainDb and bandLevelDb.
    void runDynamics (const float* left, const float* right, int n, double sampleRate,
                      const BandSettings settings[numBands]) noexcept;
    // Band listening on the engine's output: the auditioned band through a fourth-order band pass
    // at +6 dB, crossfaded with equal power over 5 ms against the equalised signal.
    void applyListen (float* left, float* right, int n, double sampleRate, const BandSettings settings[numBands]) noexcept;
    // One sample of one band through its channel paths as its channel mode routes it (the
    // reference of the routing the cascade runs).
    static void routeBand (BandProcessor& band, int channelMode, double& xL, double& xR, bool hasRight) noexcept;

    // Read-outs for the board, written once per block by the audio thread and read by the board
    // (relaxed: each value stands alone). dynamicGainDb: the band's current dynamic gain in dB;
    // bandLevelDb: its detector level in dB while its detector runs, else the last value.
    std::atomic<float> dynamicGainDb[numBands];
    std::atomic<float> bandLevelDb[numBands];
    // Written by the board, read by the audio thread (relaxed), -1 for none: the selected band,
    // whose detector runs even with dynamics off, and the band being auditioned.
    std::atomic<int> meteredBand { -1 };
    std::atomic<int> listenBand { -1 };
    // Raised by the processor, taken by exchange at the next block: clear the band's state.
    std::atomic<bool> bandResetRequested[numBands];

    // Audio thread only (tests and the benchmark read them between blocks). Each band keeps its
    // switch state: it is cleared when it starts running again after it was off or bypassed.
    BandProcessor bands[numBands];
    // Each band's old topology while it fades out after a change, running beside the band.
    BandProcessor retiring[numBands];
    // Listening and the broadband detector (audio thread). lastListenBand is the band whose
    // filters, routing and state the listen stage holds: it stays until its fade-out reaches 0,
    // so stopping or switching the audition never cuts a sound off.
    FloatBiquad listenFilters[4];
    int lastListenBand = -1;
    float listenMix = 0.0f;
    float broadbandEnvelope = 0.0f;
    // Counts bands reset because their filter state turned non-finite.
    int nonFiniteBandResets = 0;
    // The cascade of the bands' sections; tests switch its AVX2 kernel off to compare.
    SectionCascade cascade;

private:
    static constexpr int chunkLength = 512;

    // The cascade's units: band b is unit b, its retiring copy unit numBands + b.
    static constexpr int numUnits = 2 * numBands;
    BandProcessor& unit (int u) noexcept { return u < numBands ? bands[u] : retiring[u - numBands]; }

    struct Segment
    {
        int begin = 0, end = 0;
        int soloUnit = -1;      // a unit that sees its own input and output, or -1 for a run of plain bands
        bool midSide = false;   // the lanes hold mid and side while the segment runs
        // A retiring band's segment whose change waits for its band's segment, which adds it.
        bool handsOnItsChange = false, addsRetiringChange = false;
    };
    struct BandRange
    {
        int begin = 0, end = 0;
    };

    // Lays out the sections of the bands (and retiring bands) that filter this block and copies
    // their coefficients and state into the cascade.
    void gatherCascade (const bool* bandFilters, const bool* firMask, bool hasRight) noexcept;
    // One unit's sections and segment; false when it has nothing to filter on this block's lanes.
    bool gatherUnit (int u, bool hasRight) noexcept;
    // Filters the block chunk by chunk, segment by segment; the output guard on the way out.
    void runCascade (float* left, float* right, int numSamples) noexcept;
    // The steps of runCascade (inline, defined in BandEngine.cpp). One segment over the chunk that
    // starts at sample start of the block, on mid and side lanes when it asks for them.
    inline void runSegment (const Segment& segment, int start, int len, bool hasRight) noexcept;
    // A unit that sees its own input and output: its sections, its saturation layer and its
    // weight against its input.
    inline void runSoloUnit (const Segment& segment, int start, int len, bool hasRight) noexcept;
    // Clears the sections of a band whose state overflowed and marks it for a reset.
    inline void clearBandsTurnedNonFinite() noexcept;
    void scatterCascadeState() noexcept;

    // Switches and hand-overs (BandEngineSwitches.cpp). Takes the reset requests and follows each
    // band's on and bypass switches; runs[b]: the band runs this block. A reset asked for a band
    // that is fading out after a switch-off waits for its next switch-on, which resets it anyway,
    // so the fade-out plays its live filters.
    void followBandSwitches (const BandSettings* settings, double sampleRate, bool runs[numBands]) noexcept;
    // The update of a running band; a new topology is handed over to the band's retiring copy
    // first (heard: the kernel does not render the band).
    void updateBand (int b, const BandSettings& settings, double sampleRate, int numSamples, bool heard) noexcept
    {
        auto& band = bands[b];
        const float dynamicGain = dynamicGainDb[b].load (std::memory_order_relaxed);
        if (! band.topologyDiffers (settings))
        {
            band.update (settings, sampleRate, dynamicGain, numSamples);
            return;
        }
        band.update (band.handOverTopology (settings, heard, retiring[b], sampleRate), sampleRate, dynamicGain, numSamples);
        anyRetiring = anyRetiring || retiring[b].isRunning();
    }
    // Which bands the kernel hands over this block (linearPhase: the engine runs behind the
    // convolver).
    void followKernelHandOver (bool linearPhase, int numSamples) noexcept;
    // Mixes the chunk of a unit of band b with its input by the unit's fade and, while the kernel
    // hands band b over, the rest of the kernel's share.
    void weighAgainstDry (BandProcessor& unit, int band, int start, int len) noexcept;
    // A running band (or retiring band) that filtered nothing this block (flat, masked, nothing on
    // its lane) still moves its fade on, so its switches complete; a retiring band that has faded
    // out stops.
    void advanceFadesOutsideCascade (const bool runs[numBands], int numSamples) noexcept;

    // The steps of runDynamics (inline, defined in BandEngineDynamics.cpp), which share one
    // DynamicsBlock.
    struct DynamicsBlock;
    // A band whose detector does not run: its envelope and dynamic gain fade; an active band's
    // detector is cleared, so it starts from silence and re-seeds its tracker.
    inline void restBandDetector (int band, bool isActive, DynamicsBlock& block) noexcept;
    // Adds the band's detector, with its attack and release, to the detector bank.
    inline void queueBandDetector (int band, const BandSettings& settings, DynamicsBlock& block) noexcept;
    // Runs the broadband and band detectors over the engine's input; returns the broadband level.
    inline float runDetectors (const float* left, const float* right, DynamicsBlock& block) noexcept;
    // From the band's measured level: bandLevelDb, the tracker, the gain computer and the ballistics.
    inline void updateDynamicGain (int band, const BandSettings& settings, float broadbandLevelDb, DynamicsBlock& block) noexcept;

    Segment segments[numUnits];
    int numSegments = 0;
    BandRange unitRanges[numUnits];
    bool unitInCascade[numUnits] {};
    int unitLanes[numUnits] {};   // bit c: the unit's channel path c runs in lane c this block
    bool unitTurnedNonFinite[numUnits] {};
    // Each band's isRunning() as of the last block, side by side, so an idle band costs one flag
    // test a block; and whether any retiring copy runs, so while none does they cost nothing.
    bool bandRunning[numBands] {};
    bool anyRetiring = false;
    // After a prepare or reset nothing has played yet: the first block starts its bands at once.
    bool bandsStartAtOnce = true;
    const KernelHandOver* kernelHandOver = nullptr;
    bool bandFollowsKernel[numBands] {};
    bool anyBandFollowsKernel = false;
    int kernelFactor = 1;   // processing samples per host sample of the hand-over
    alignas (32) double chunk[2 * chunkLength];
    alignas (32) double dryChunk[2 * chunkLength];
    alignas (32) double retiringInput[2 * chunkLength];
    alignas (32) double retiringChange[2 * chunkLength];
    double fadeWeights[chunkLength];

    std::array<std::array<std::atomic<float>*, numParametersPerBand>, numBands> parameterCache {};
    // refreshSettings' copy (audio thread): the raw bits each band was last read from, with
    // "g_propq" last, and the settings read from them.
    std::uint32_t settingsRawBits[numBands][numParametersPerBand + 1] {};
    bool settingsValid[numBands] {};
    BandSettings currentSettings[numBands];
    // Bit b: band b is active with dynamics on in currentSettings.
    std::uint32_t dynamicBands = 0;
    static_assert (numBands <= 32, "one bit a band");
    std::atomic<float>* proportionalQValue = nullptr;
    DetectorBank detectors;
    int detectorOfBand[numBands] {};
    double preparedRate = 48000.0;
};
