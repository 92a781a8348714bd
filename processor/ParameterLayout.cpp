/*
 * Builds the parameter table that the processor's state is constructed from: sixteen parameters
 * for each of the 24 bands, then seven global ones, 391 in all. Four small builders each append
 * one parameter to a layout passed by reference, and createParameterLayout calls them in a fixed
 * order with ids from ParameterIds. Switches are floats from 0 to 1 whose text conversion is
 * shared through switchAttributes. The global bypass is added directly, because it needs the
 * stepped parameter class.
 */
#include "processor/ParameterLayout.h"
#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::String switchValueToText (float value, int /*maximumLength*/)
{
    // Exactly 0.5 counts as on, the same threshold switchTextToValue applies to typed numbers.
    return value >= 0.5f ? "On" : "Off";
}

float switchTextToValue (const juce::String& text)
{
    // Trimming and lower-casing first lets " ON " match as well as "on".
    const auto t = text.trim().toLowerCase();
    if (t == "on" || t == "yes" || t == "true")
        return 1.0f;
    if (t == "off" || t == "no" || t == "false")
        return 0.0f;
    // Other text is read as a number: "0.7" gives on, "0.2" gives off, and text without a leading
    // number parses as 0 and so gives off.
    return t.getDoubleValue() >= 0.5 ? 1.0f : 0.0f;
}
} // namespace

// JUCE 7.0.5's AudioParameterFloat reports itself as continuous whatever its interval; this one
// reports the steps of its range, so a host sees the bypass as a two-step switch.
class SteppedFloatParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;
    // The step count comes from the range's interval: 0 to 1 in steps of 1 gives 2.
    int getNumSteps() const override { return juce::RangedAudioParameter::getNumSteps(); }
    bool isDiscrete() const override { return true; }
};

juce::AudioParameterFloatAttributes switchAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (switchValueToText)
        .withValueFromStringFunction (switchTextToValue);
}

void addFloatParameter (Layout& layout, const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue));
}

void addSwitchParameter (Layout& layout, const juce::String& id, const juce::String& name, bool defaultOn)
{
    // The interval of 0 leaves the value unsnapped, so a host can set 0.3 or 0.7 and readers must
    // apply the 0.5 threshold themselves.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f),
                                                             defaultOn ? 1.0f : 0.0f, switchAttributes()));
}

void addChoiceParameter (Layout& layout, const juce::String& id, const juce::String& name,
                         const juce::StringArray& choices, int defaultIndex)
{
    // The raw value of a choice is its index, which is also what the state saves, so reordering a
    // list or inserting an entry changes what saved projects mean.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

// Static because it runs in the constructor's initialiser list, before the state and the members
// declared after it exist.
juce::AudioProcessorValueTreeState::ParameterLayout QuorvinaQAudioProcessor::createParameterLayout()
{
    Layout layout;
    const juce::StringArray filterTypes { "Low Cut", "Low Shelf", "Bell", "Notch", "Band Pass", "High Shelf", "High Cut", "Tilt" };
    const juce::StringArray filterSlopes { "12 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct", "72 dB/oct", "96 dB/oct", "Brickwall" };
    const juce::StringArray channelModes { "Stereo", "Left", "Right", "Mid", "Side" };
    const float defaultFrequencies[4] = { 100.0f, 500.0f, 3000.0f, 10000.0f };

    for (int n = 1; n <= ParameterIds::numBands; ++n)
    {
        // n counts from 1 for display, while bandParameterId takes a zero-based index and adds 1
        // itself: n = 1 gives the id "b1_on" beside the name "Band 1 On".
        const auto id = [n] (const char* suffix) { return ParameterIds::bandParameterId (n - 1, suffix); };
        const auto name = [n] (const char* what) { return "Band " + juce::String (n) + " " + what; };

        addSwitchParameter (layout, id (ParameterIds::on), name ("On"), n <= 4);
        addSwitchParameter (layout, id (ParameterIds::bypass), name ("Bypass"), false);
        // The skew of 0.25 raises the normalised position to the fourth power, giving low
        // frequencies more travel: position 0.5 gives 20 + 39980 * 0.0625, about 2519 Hz. The
        // first four bands take their own default frequencies, the others 1000 Hz.
        addFloatParameter (layout, id (ParameterIds::freq), name ("Freq"), { 20.0f, 40000.0f, 1.0f, 0.25f },
                           n <= 4 ? defaultFrequencies[n - 1] : 1000.0f);
        addFloatParameter (layout, id (ParameterIds::gain), name ("Gain"), { -30.0f, 30.0f, 0.1f, 1.0f }, 0.0f);
        addFloatParameter (layout, id (ParameterIds::q), name ("Q"), { 0.1f, 18.0f, 0.01f, 0.5f }, 1.0f);
        addChoiceParameter (layout, id (ParameterIds::type), name ("Type"), filterTypes, 2);
        addChoiceParameter (layout, id (ParameterIds::slope), name ("Slope"), filterSlopes, 0);
        addChoiceParameter (layout, id (ParameterIds::channel), name ("Channel"), channelModes, 0);
        addSwitchParameter (layout, id (ParameterIds::dynOn), name ("Dyn"), false);
        addSwitchParameter (layout, id (ParameterIds::dynAuto), name ("Dyn Auto"), true);
        addFloatParameter (layout, id (ParameterIds::dynThreshold), name ("Threshold"), { -60.0f, 0.0f, 0.5f, 1.0f }, -20.0f);
        addFloatParameter (layout, id (ParameterIds::dynRange), name ("Range"), { -24.0f, 24.0f, 0.5f, 1.0f }, -6.0f);
        // A skew of 0.4 favours short times: half travel gives about 35.4 here and 360 for the
        // release below.
        addFloatParameter (layout, id (ParameterIds::dynAttack), name ("Attack"), { 0.1f, 200.0f, 0.1f, 0.4f }, 2.0f);
        addFloatParameter (layout, id (ParameterIds::dynRelease), name ("Release"), { 5.0f, 2000.0f, 5.0f, 0.4f }, 100.0f);
        addFloatParameter (layout, id (ParameterIds::satDrive), name ("Sat Drive"), { 0.0f, 1.0f, 0.01f, 1.0f }, 0.0f);
        addFloatParameter (layout, id (ParameterIds::satCharacter), name ("Sat Character"), { 0.0f, 1.0f, 0.01f, 1.0f }, 0.5f);
    }

    addFloatParameter (layout, ParameterIds::outputGain, "Output Gain", { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f);
    addSwitchParameter (layout, ParameterIds::proportionalQ, "Proportional Q", false);
    // The order must agree with oversamplingFactorForIndex, which turns index 1 into a factor of 2
    // and index 2 into 4.
    addChoiceParameter (layout, ParameterIds::oversampling, "Oversampling", { "Off", "2x", "4x" }, 1);
    addChoiceParameter (layout, ParameterIds::phaseMode, "Phase Mode", { "Zero Latency", "Linear Phase" }, 0);
    addChoiceParameter (layout, ParameterIds::linearResolution, "Linear Phase Resolution", { "Low", "Medium", "High", "Maximum" }, 1);
    // The bypass has an interval of 1 so that hosts see it as a two-step switch.
    layout.add (std::make_unique<SteppedFloatParameter> (juce::ParameterID { ParameterIds::globalBypass, 1 }, "Bypass",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f, 1.0f),
                                                             0.0f, switchAttributes()));
    addChoiceParameter (layout, ParameterIds::analyzer, "Analyzer", { "Off", "Pre", "Post", "Pre+Post" }, 3);
    return layout;
}
