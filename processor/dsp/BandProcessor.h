#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "processor/dsp/BandRules.h"
#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/FloatBiquad.h"
#include "processor/dsp/SwitchFade.h"

// One second-order section of one channel in double precision: normalised coefficients and
// transposed direct form II state (the band engine's cascade runs the same recurrence).
struct SectionFilter
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // Takes a designed section, normalised by its a0.
    void setCoefficients (const BiquadSection& s) noexcept;
    void clear() noexcept { s1 = s2 = 0.0; }

    inline double processSample (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// One band of the equalizer: its gliding settings, its sections (both channels), its fades
// against its dry input around every switch, and the detector and saturation state that the
// dynamics and saturation stages use.
//
// A band never jumps between its output and its input. Switched on, it starts from clean state
// and fades in from its dry input; switched off or bypassed, it keeps running and fades out to dry
// before it stops; given a new type, channel or cut slope, it hands its present self to a
// retiring copy that fades out while the band starts clean with the new topology and fades in,
// the two side by side. Each fade is 5 ms of SwitchFade.
class BandProcessor
{
public:
    static constexpr int maxSections = maxBandSections;

    // Unity filters with cleared state, then reset (message thread).
    void prepare (double sampleRate);
    // Clears filter, detector and saturation state and restarts the smoothing, so the next
    // update jumps straight to its targets and starts from silent filters; ends any fade, so the
    // band plays in full. Coefficients and the switch state (running) stay.
    void reset() noexcept;
    // Once per block, before update: follows the band's on and bypass switches. A band switched
    // on that was not running is reset and, with fadeIn, fades in from dry; one switched off fades
    // out and stops running once it is dry. Returns whether the band runs this block.
    bool followSwitch (bool switchedOn, double sampleRate, bool fadeIn) noexcept
    {
        // The common case, a band that plays on, is a flag test.
        return (switchedOn && running && ! stopping) || followSwitchChange (switchedOn, sampleRate, fadeIn);
    }
    bool isRunning() const noexcept { return running; }
    // Forgets the switch state: the band is not running (prepare, and the engine's reset).
    void stop() noexcept;
    // Once per block, before update, when the settings ask for a new topology while the band
    // plays: the band copies its present self into retiring, which keeps the old topology and
    // fades out from the band's weight, while update restarts the band clean with the new one,
    // fading in (heard: the old output crossfades to the new). Returns the settings to update
    // with: these, or with the band's own topology while the change must wait (retiring still
    // busy with the last change, or the band fading out after a switch-off). heard: the band's
    // output reaches the engine's output (false while the linear-phase kernel renders it).
    BandSettings handOverTopology (const BandSettings& settings, bool heard, BandProcessor& retiring, double sampleRate) noexcept;
    // Type, channel or cut slope differ from the band's own (a slope reshapes only the cuts).
    bool topologyDiffers (const BandSettings& s) const noexcept
    {
        return s.type != lastType || s.channel != lastChannel || (s.slope != lastSlope && BandRules::isCut (s.type));
    }
    // Once per block: glides frequency, gain and Q towards the settings and redesigns the
    // sections when the glided values moved. dynamicGainDb adds to the smoothed gain. A new
    // topology clears the sections and fades in from dry.
    void update (const BandSettings& settings, double sampleRate, float dynamicGainDb, int numSamples) noexcept;
    // One sample through channel c's sections and saturation layer, weighed against x by the
    // fade (the reference path; the engine runs the same recurrence in its cascade). The caller
    // moves the fade on once per sample, after both channels, with fade.advance().
    double processChannel (int c, double x) noexcept;
    // The saturation signal of channel path c for the path's input x: band-passed, driven,
    // shaped at the half-sample point and at the sample, DC-blocked.
    float saturate (int c, float x) noexcept;
    // Adds the saturation layer (saturationMix times the saturation signal) of the band's input
    // dry to wet, for n interleaved stereo samples; lane c runs when bit c of laneMask is set.
    // The block form of saturate, equal to it to rounding.
    void addSaturationLayer (const double* dry, double* wet, int n, int laneMask) noexcept;
    // Before the dynamics pass: a band that was just reset, or whose band passes were designed
    // at another rate, gets its detector band pass at the frequency its next update designs.
    void prepareDetector (const BandSettings& settings, double sampleRate) noexcept;
    // Clears the state of the 16 section filters.
    void clearSectionStates() noexcept;
    bool sectionStatesAreFinite() const noexcept;

    // Section s of channel c is sections[2 s + c].
    std::array<SectionFilter, 2 * maxSections> sections {};
    FloatBiquad detectorFilters[2];
    FloatBiquad saturationFilters[2];
    float satPrevShaped[2] {}, satDcOut[2] {};
    float dcBlockCoefficient = 0.999f;
    float satPrevDriven[2] {};
    float envelope = 0.0f;
    float trackedLevelDb = -60.0f;
    bool trackerValid = false;
    int trackerHoldSamples = 0;
    float smoothedGainDb = 0.0f;
    bool gainSmoothingStarted = false;
    float smoothedLog2Frequency = 0.0f;
    float smoothedLogQ = 0.0f;
    bool shapeSmoothingStarted = false;
    // The topology the band runs with.
    int lastType = FilterType::bell, lastChannel = ChannelMode::stereo, lastSlope = FilterSlope::slope12;
    bool topologyKnown = false;
    // The band's weight against its dry input: 1 plays it in full, 0 passes the input.
    SwitchFade fade;
    int sectionCount = 1;
    bool saturationActive = false;
    float drive = 0.0f, character = 0.5f, saturationMix = 0.0f;
    float smoothedDrive = 0.0f, smoothedCharacter = 0.5f;
    bool saturationSmoothingStarted = false;

    // The glided values of the last update, as designed: frequency (Hz), design Q and design
    // gain (dB). The board and the tests read them.
    float designFrequency = 1000.0f, designQ = 1.0f, designGainDb = 0.0f;
    // The band's design is exactly flat (a bell, shelf or tilt at 0 dB): it passes its input
    // unchanged, so the engine leaves it out of the cascade.
    bool isFlat = false;
    // Counts section redesigns, so a caller can see that a settled band is not redesigned.
    unsigned int designCount = 0;

private:
    // Everything the update reads; an update whose inputs equal the last one's while every glide
    // already sits on its fixed point would rewrite the same values, so it is skipped.
    struct UpdateInputs
    {
        float gainDb = 0.0f, frequency = 0.0f, q = 0.0f, drive = 0.0f, character = 0.0f, dynamicGainDb = 0.0f;
        int type = -1, slope = -1, channel = -1, numSamples = 0;
        bool proportionalQ = false;
        double rate = 0.0;
        bool operator== (const UpdateInputs& o) const noexcept
        {
            return gainDb == o.gainDb && frequency == o.frequency && q == o.q && drive == o.drive
                   && character == o.character && dynamicGainDb == o.dynamicGainDb && type == o.type
                   && slope == o.slope && channel == o.channel && numSamples == o.numSamples
                   && proportionalQ == o.proportionalQ && rate == o.rate;
        }
    };
    UpdateInputs lastUpdateInputs;
    bool settled = false;
    bool followSwitchChange (bool switchedOn, double sampleRate, bool fadeIn) noexcept;
    // Switch state (followSwitch): the band runs (active, or fading out after it was switched
    // off); stopping: it fades out because it was switched off.
    bool running = false, stopping = false;

    // Where the five glides stand; an update that leaves it unchanged has settled.
    struct GlidePosition
    {
        float gainDb, log2Frequency, logQ, drive, character;
        bool operator== (const GlidePosition& o) const noexcept
        {
            return gainDb == o.gainDb && log2Frequency == o.log2Frequency && logQ == o.logQ && drive == o.drive
                   && character == o.character;
        }
    };
    // The glided frequency (Hz, limited for design) and Q (clamped) of one update.
    struct GlidedShape
    {
        float frequency, q;
    };

    // The steps of update, in the order it runs them (inline, defined in BandProcessor.cpp).
    static inline UpdateInputs updateInputsOf (const BandSettings& settings, double sampleRate, float dynamicGainDb,
                                               int numSamples) noexcept;
    inline GlidePosition glidePosition() const noexcept;
    // Glides the gain towards its target; returns the design gain, the dynamic gain added.
    inline float glideGain (float gainDb, float dynamicGainDb, float k) noexcept;
    // Glides frequency and Q towards their targets in the log domain.
    inline GlidedShape glideShape (float frequency, float q, double sampleRate, float k) noexcept;
    // A new type, channel or cut slope clears the sections and fades in from dry; returns whether
    // the topology changed.
    inline bool restartOnTopologyChange (const BandSettings& settings, double sampleRate) noexcept;
    // Records the design values and designs the sections when they differ from the last design.
    inline void redesignSections (const BandSettings& settings, double sampleRate, float frequency, float q,
                                  float gainDb) noexcept;
    // The detector and saturation band passes at the glided frequency.
    inline void redesignBandPasses (double sampleRate, float frequency, float smoothedQ) noexcept;
    // Glides drive and character; clears the saturation state when the layer switches off.
    inline void glideSaturation (float driveTarget, float characterTarget, float k) noexcept;

    // The inputs of the last section design; a block whose glided values equal them skips it.
    struct DesignKey
    {
        int type = -1, slope = -1;
        double rate = 0.0;
        float frequency = 0.0f, q = 0.0f, gainDb = 0.0f;
        bool operator== (const DesignKey& o) const noexcept
        {
            return type == o.type && slope == o.slope && rate == o.rate && frequency == o.frequency
                   && q == o.q && gainDb == o.gainDb;
        }
    };
    DesignKey lastDesign;
    // Frequency, saturation Q and rate of the last detector and saturation band passes.
    float lastBandPassFrequency = 0.0f, lastSaturationQ = 0.0f;
    double lastBandPassRate = 0.0;
};
