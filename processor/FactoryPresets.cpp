/*
 * Builds the list of factory presets and writes a chosen one into the parameter state. Each entry
 * holds a function that first puts the sound parameters back to a common base and then runs the
 * preset's own steps, so a preset lists just what differs from that base. The steps go through
 * small setters that turn band settings into parameter ids and values. initPresets must have
 * filled the list before loadFactoryPreset can find anything in it, and the order of the entries
 * there fixes their indices.
 */
#include "processor/QuorvinaQAudioProcessor.h"

#include "processor/ParameterIds.h"

namespace
{
using State = juce::AudioProcessorValueTreeState;

using ParameterIds::bandParameterId;

// A plain value goes through the parameter's own range, which snaps it to the interval and
// clamps it. The parameter's gesture is open around the whole preset load.
void writeValue (State& state, const juce::String& id, float realValue)
{
    // An id the state does not know gives null and the write is skipped without a message, so a
    // mistyped id shows up only as a setting that never changes.
    if (auto* p = state.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
}

// Writes the two ends of the normalised range directly; 0 and 1 need no conversion through the
// parameter's range.
void writeSwitch (State& state, const juce::String& id, bool on)
{
    if (auto* p = state.getParameter (id))
        p->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

// Must run before a preset's own steps, since it overwrites whatever they would have written.
void QuorvinaQAudioProcessor::resetAllParameters (State& state)
{
    // Goes through every band, not just those the next preset uses; otherwise a band switched on
    // by the previous sound would still be heard.
    for (int band = 0; band < ParameterIds::numBands; ++band)
    {
        const auto id = [band] (const char* suffix) { return bandParameterId (band, suffix); };
        writeSwitch (state, id (ParameterIds::on), false);
        writeSwitch (state, id (ParameterIds::bypass), false);
        writeValue (state, id (ParameterIds::freq), 1000.0f);
        writeValue (state, id (ParameterIds::gain), 0.0f);
        writeValue (state, id (ParameterIds::q), 1.0f);
        // The constants are written as plain numbers, so their values must agree with the values
        // the parameter gives to its choices. The same holds for slope and channel.
        writeValue (state, id (ParameterIds::type), (float) FilterType::bell);
        writeValue (state, id (ParameterIds::slope), (float) FilterSlope::slope12);
        writeValue (state, id (ParameterIds::channel), (float) ChannelMode::stereo);
        writeSwitch (state, id (ParameterIds::dynOn), false);
        // Automatic mode is the base state, which is why setPresetDynamics has to switch it off.
        writeSwitch (state, id (ParameterIds::dynAuto), true);
        writeValue (state, id (ParameterIds::dynThreshold), -20.0f);
        writeValue (state, id (ParameterIds::dynRange), -6.0f);
        writeValue (state, id (ParameterIds::dynAttack), 2.0f);
        writeValue (state, id (ParameterIds::dynRelease), 100.0f);
        writeValue (state, id (ParameterIds::satDrive), 0.0f);
        writeValue (state, id (ParameterIds::satCharacter), 0.5f);
    }

    // Phase mode, linear-phase resolution and analyzer mode are the user's working set-up,
    // not part of a sound, so a preset keeps them.
    writeValue (state, ParameterIds::oversampling, 1.0f);
    writeValue (state, ParameterIds::outputGain, 0.0f);
    writeSwitch (state, ParameterIds::proportionalQ, false);
    writeSwitch (state, ParameterIds::globalBypass, false);
}

// Takes a band index from 0 and switches the band on. Bypass, slope, channel, dynamics and
// saturation are not touched, so within a preset they keep the values of the reset, for example
// slope12 for a low cut.
void QuorvinaQAudioProcessor::setPresetBand (State& state, int bandIndex, int type, float freqHz, float gainDb, float q)
{
    writeSwitch (state, bandParameterId (bandIndex, ParameterIds::on), true);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::type), (float) type);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::freq), freqHz);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::gain), gainDb);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::q), q);
}

// Replaces automatic mode with the given threshold and range. Attack and release stay at the
// reset's 2 and 100. The band itself is not switched on here, so a preset also needs a
// setPresetBand call for it.
void QuorvinaQAudioProcessor::setPresetDynamics (State& state, int bandIndex, float thresholdDb, float rangeDb)
{
    writeSwitch (state, bandParameterId (bandIndex, ParameterIds::dynOn), true);
    writeSwitch (state, bandParameterId (bandIndex, ParameterIds::dynAuto), false);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::dynThreshold), thresholdDb);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::dynRange), rangeDb);
}

// Stores the amounts only; like the dynamics setter, it leaves the band's on switch alone.
void QuorvinaQAudioProcessor::setPresetSaturation (State& state, int bandIndex, float drive, float character)
{
    writeValue (state, bandParameterId (bandIndex, ParameterIds::satDrive), drive);
    writeValue (state, bandParameterId (bandIndex, ParameterIds::satCharacter), character);
}

void QuorvinaQAudioProcessor::initPresets()
{
    // Emptying the list first lets a second call rebuild it instead of appending every preset
    // twice.
    factoryPresets.clear();

    // Band numbers in the presets count from 1 as the user sees them; the setters take indices.
    const auto band = [] (State& s, int number, int type, float freqHz, float gainDb, float q)
    {
        // Band 8 in a preset becomes index 7 here.
        setPresetBand (s, number - 1, type, freqHz, gainDb, q);
    };
    const auto dynamics = [] (State& s, int number, float thresholdDb, float rangeDb)
    {
        setPresetDynamics (s, number - 1, thresholdDb, rangeDb);
    };
    const auto saturation = [] (State& s, int number, float drive, float character)
    {
        setPresetSaturation (s, number - 1, drive, character);
    };
    // Wraps the steps so that no preset can forget the reset. The steps are captured by copy
    // because the stored function runs long after this call has returned.
    const auto add = [this] (const char* name, std::function<void (State&)> steps)
    {
        factoryPresets.push_back ({ name, [steps] (State& s)
        {
            resetAllParameters (s);
            steps (s);
        } });
    };

    using namespace FilterType;

    // The four bells are switched on at 0 dB, so they leave the sound flat but are ready to be
    // moved.
    add ("Default", [=] (State& s)
    {
        // This is a normalised value, the middle of the 0..1 range, and not a plain value as
        // writeValue takes. It runs after the reset and so replaces the oversampling set there.
        if (auto* os = s.getParameter (ParameterIds::oversampling))
            os->setValueNotifyingHost (0.5f);
        band (s, 1, bell, 100.0f, 0.0f, 1.0f);
        band (s, 2, bell, 500.0f, 0.0f, 1.0f);
        band (s, 3, bell, 3000.0f, 0.0f, 1.0f);
        band (s, 4, bell, 10000.0f, 0.0f, 1.0f);
    });
    add ("Vocal Air", [=] (State& s)
    {
        // A cut is given a gain of 0 because the setter takes one for every filter type; its
        // steepness comes from the slope set by the reset.
        band (s, 1, lowCut, 100.0f, 0.0f, 0.7f);
        band (s, 7, bell, 3000.0f, 2.0f, 0.7f);
        band (s, 8, highShelf, 12000.0f, 4.5f, 0.6f);
    });
    add ("Kick Punch", [=] (State& s)
    {
        band (s, 1, bell, 60.0f, 4.0f, 1.2f);
        band (s, 3, bell, 300.0f, -3.0f, 1.5f);
        band (s, 7, bell, 4000.0f, 3.0f, 0.8f);
    });
    add ("Bass Body", [=] (State& s)
    {
        band (s, 1, lowShelf, 80.0f, 3.0f, 0.8f);
        band (s, 3, bell, 250.0f, -2.0f, 1.0f);
        // Band 1 was switched on two steps earlier, so this drive takes effect on the low shelf's
        // band.
        saturation (s, 1, 0.3f, 0.5f);
    });
    add ("Snare Snap", [=] (State& s)
    {
        band (s, 1, lowCut, 80.0f, 0.0f, 0.7f);
        band (s, 2, bell, 200.0f, 2.0f, 1.0f);
        band (s, 7, bell, 5000.0f, 3.0f, 0.8f);
    });
    add ("Mastering Clarity", [=] (State& s)
    {
        band (s, 1, lowCut, 30.0f, 0.0f, 0.7f);
        band (s, 3, bell, 350.0f, -1.5f, 0.7f);
        band (s, 8, highShelf, 10000.0f, 1.5f, 0.5f);
        // Normalised, as in the Default preset, and again written after the reset.
        if (auto* os = s.getParameter (ParameterIds::oversampling))
            os->setValueNotifyingHost (0.5f);
    });
    add ("Warmth", [=] (State& s)
    {
        band (s, 3, bell, 400.0f, 2.0f, 0.6f);
        band (s, 8, highCut, 8000.0f, -2.0f, 0.6f);
        // Band 4 stays off: its saturation is stored but not heard until the band is switched on.
        saturation (s, 4, 0.2f, 1.0f);
    });
    // The two cuts leave roughly 400 to 3000 Hz, and the bell lifts 1000 Hz inside that span. Band
    // 4 is switched on here, so its drive of 0.8 is used.
    add ("Lo-Fi Telephone", [=] (State& s)
    {
        band (s, 1, lowCut, 400.0f, 0.0f, 0.7f);
        band (s, 8, highCut, 3000.0f, 0.0f, 0.7f);
        band (s, 4, bell, 1000.0f, 6.0f, 2.0f);
        saturation (s, 4, 0.8f, 0.5f);
    });
    add ("Brighten", [=] (State& s)
    {
        band (s, 8, highShelf, 8000.0f, 3.0f, 0.6f);
    });
    add ("Scoop (Smiley)", [=] (State& s)
    {
        band (s, 1, lowShelf, 100.0f, 3.0f, 0.8f);
        band (s, 4, bell, 1000.0f, -4.0f, 0.5f);
        band (s, 8, highShelf, 10000.0f, 3.0f, 0.8f);
    });
    add ("De-Harsh", [=] (State& s)
    {
        band (s, 7, bell, 3500.0f, -3.0f, 1.5f);
    });
    add ("Sub Boost", [=] (State& s)
    {
        band (s, 1, lowShelf, 60.0f, 4.0f, 1.0f);
        band (s, 2, bell, 40.0f, 2.0f, 2.0f);
    });
    add ("Acoustic Gtr", [=] (State& s)
    {
        band (s, 1, lowCut, 100.0f, 0.0f, 0.7f);
        band (s, 3, bell, 300.0f, -2.0f, 1.0f);
        band (s, 8, highShelf, 12000.0f, 3.0f, 0.6f);
    });
    add ("Elec Gtr Crunch", [=] (State& s)
    {
        band (s, 1, lowCut, 80.0f, 0.0f, 0.7f);
        band (s, 5, bell, 2500.0f, 3.0f, 0.8f);
    });
    add ("Piano Presence", [=] (State& s)
    {
        band (s, 4, bell, 800.0f, -2.0f, 1.0f);
        band (s, 7, bell, 4000.0f, 2.0f, 0.8f);
    });
    add ("Drum Bus Glue", [=] (State& s)
    {
        band (s, 1, lowShelf, 60.0f, 2.0f, 0.7f);
        band (s, 8, highShelf, 10000.0f, 2.0f, 0.6f);
        // The gain of 0 dB leaves the static curve flat at 300 Hz; the call is still needed to
        // switch the band on and place it for the dynamics below.
        band (s, 3, bell, 300.0f, 0.0f, 1.0f);
        dynamics (s, 3, -24.0f, -3.0f);
    });
    add ("EDM Lead", [=] (State& s)
    {
        band (s, 5, bell, 1000.0f, 3.0f, 0.8f);
        band (s, 8, highShelf, 8000.0f, 3.0f, 1.0f);
    });
    add ("Vocal De-Esser", [=] (State& s)
    {
        // Again a flat band that only gives the dynamics their place, here narrower and around
        // 7000 Hz.
        band (s, 7, bell, 7000.0f, 0.0f, 2.0f);
        dynamics (s, 7, -18.0f, -6.0f);
    });
    add ("Wide Air (M/S)", [=] (State& s)
    {
        band (s, 8, highShelf, 12000.0f, 4.0f, 0.6f);
        // bandParameterId takes an index, unlike the band calls beside it: 7 is band 8, the high
        // shelf, and 0 below is band 1, the low cut. The shelf so works on the side signal and the
        // cut on the mid.
        writeValue (s, bandParameterId (7, ParameterIds::channel), (float) ChannelMode::side);
        band (s, 1, lowCut, 40.0f, 0.0f, 0.7f);
        writeValue (s, bandParameterId (0, ParameterIds::channel), (float) ChannelMode::mid);
    });
}

// An index outside the list changes nothing, neither the parameters nor the record of the current
// preset.
void QuorvinaQAudioProcessor::loadFactoryPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    // This reference points into factoryPresets, so the list must not be rebuilt while the preset
    // is being applied.
    const auto& preset = factoryPresets[(size_t) index];
    applyPresetAsOneStep (preset.name, [this, &preset] { preset.apply (apvts); });

    // The index and the user preset name describe one selection between them, so choosing a
    // factory preset clears the name.
    currentPresetIndex = index;
    currentUserPresetName = {};
}
