/*
 * Checks the parameters that a newly built processor offers the host: their order and IDs, ranges,
 * defaults and choice texts, and how texts and normalised values convert. A band parameter's ID is
 * "b", the band number counted from 1, an underscore and a suffix, and the tests build IDs that
 * way to look parameters up. The fixture gives each test its own processor, so values set in one
 * test do not reach the next. Lookups cast to the expected parameter class, so a wrong kind gives
 * null just as an unknown ID does.
 */
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"

using namespace testing_helpers;

namespace
{
struct BandParameterRow
{
    const char* suffix;
    const char* name;
    // These are real values, not normalised ones. An interval of 0 means no snapping; a skew of 1
    // is linear, and one below 1 gives the low end of the range more of the normalised travel.
    float start, end, interval, skew, defaultValue;
};

// Float and switch band parameters: range, interval, skew and default (bands 5-24 for "on" and "freq").
const BandParameterRow bandRows[] = {
    { "on", "On", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
    { "byp", "Bypass", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
    { "freq", "Freq", 20.0f, 40000.0f, 1.0f, 0.25f, 1000.0f },
    { "gain", "Gain", -30.0f, 30.0f, 0.1f, 1.0f, 0.0f },
    { "q", "Q", 0.1f, 18.0f, 0.01f, 0.5f, 1.0f },
    { "dyn_on", "Dyn", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
    { "dyn_auto", "Dyn Auto", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f },
    { "dyn_thr", "Threshold", -60.0f, 0.0f, 0.5f, 1.0f, -20.0f },
    { "dyn_rng", "Range", -24.0f, 24.0f, 0.5f, 1.0f, -6.0f },
    { "dyn_atk", "Attack", 0.1f, 200.0f, 0.1f, 0.4f, 2.0f },
    { "dyn_rel", "Release", 5.0f, 2000.0f, 5.0f, 0.4f, 100.0f },
    { "sat_drv", "Sat Drive", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { "sat_chr", "Sat Character", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
};

struct ChoiceRow
{
    const char* id;
    const char* name;
    juce::StringArray choices;
    // Counted from 0 in the order of choices, so 2 in filterTypes is "Bell".
    int defaultIndex;
};

// The order of these texts matters as much as the wording, because the parameter's value is the
// index: moving an entry would change what a stored index selects.
const juce::StringArray filterTypes { "Low Cut", "Low Shelf", "Bell", "Notch", "Band Pass", "High Shelf", "High Cut", "Tilt" };
const juce::StringArray slopes { "12 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct", "72 dB/oct", "96 dB/oct", "Brickwall" };
const juce::StringArray channels { "Stereo", "Left", "Right", "Mid", "Side" };
} // namespace

class ParameterLayoutTest : public ::testing::Test
{
protected:
    QuorvinaQAudioProcessor processor;

    // The processor keeps ownership of the returned parameter. The result is null for an unknown
    // ID or another parameter class, so callers check it before use where a failure should be
    // reported cleanly.
    juce::AudioParameterFloat* floatParameter (const juce::String& id)
    {
        return dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (id));
    }
    juce::AudioParameterChoice* choiceParameter (const juce::String& id)
    {
        return dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
    }
};

TEST_F (ParameterLayoutTest, HostSeesExactly391ParametersInBandThenGlobalOrder)
{
    const auto& params = processor.getParameters();
    // 24 bands with 16 parameters each make 384, and the 7 global ones bring it to 391. This has
    // to be an ASSERT, as the loops below index the list up to that count.
    ASSERT_EQ (params.size(), 391);

    const char* suffixes[] = { "on", "byp", "freq", "gain", "q", "type", "slope", "chan", "dyn_on", "dyn_auto",
                               "dyn_thr", "dyn_rng", "dyn_atk", "dyn_rel", "sat_drv", "sat_chr" };
    // Runs on through both loops, so each ID is checked at its exact place: band 2 starts at index
    // 16 and the globals at 384.
    int index = 0;
    for (int n = 1; n <= 24; ++n)
        for (auto* s : suffixes)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[index++]);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getParameterID(), "b" + juce::String (n) + "_" + s);
            EXPECT_EQ (p->getVersionHint(), 1);
        }
    for (auto* id : { "g_output", "g_propq", "g_os", "g_phase", "g_linres", "g_bypass", "g_analyzer" })
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[index++])->getParameterID(), id);
}

TEST_F (ParameterLayoutTest, BandFloatParametersHaveTheirRangesAndDefaults)
{
    // The first band, one from the middle and the last. Bands 2 to 4 have their own default
    // frequencies, which the table does not hold; the test of a fresh instance checks those.
    for (int n : { 1, 7, 24 })
        for (const auto& row : bandRows)
        {
            const auto id = "b" + juce::String (n) + "_" + row.suffix;
            SCOPED_TRACE (id.toStdString());
            auto* p = floatParameter (id);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getName (100), "Band " + juce::String (n) + " " + row.name);
            EXPECT_FLOAT_EQ (p->range.start, row.start);
            EXPECT_FLOAT_EQ (p->range.end, row.end);
            EXPECT_FLOAT_EQ (p->range.interval, row.interval);
            EXPECT_FLOAT_EQ (p->range.skew, row.skew);
            EXPECT_TRUE (p->getLabel().isEmpty());
            // Band 1 differs from the table in two defaults: it starts switched on, and at 100 Hz
            // instead of 1000.
            float expectedDefault = row.defaultValue;
            if (n == 1 && juce::String (row.suffix) == "on")
                expectedDefault = 1.0f;
            if (n == 1 && juce::String (row.suffix) == "freq")
                expectedDefault = 100.0f;
            // getDefaultValue returns a normalised value, so it is converted back before the
            // comparison, with a tolerance for the rounding. The cast to the base class is needed
            // because juce::AudioParameterFloat makes its override private.
            EXPECT_NEAR (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), expectedDefault, 1e-4f);
        }
}

TEST_F (ParameterLayoutTest, FreshInstanceHasFourBandsOnAtTheirFrequencies)
{
    const float frequencies[] = { 100.0f, 500.0f, 3000.0f, 10000.0f };
    for (int n = 1; n <= 24; ++n)
    {
        const auto prefix = "b" + juce::String (n) + "_";
        SCOPED_TRACE (prefix.toStdString());
        EXPECT_EQ (parameterValue (processor, prefix + "on"), n <= 4 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ (parameterValue (processor, prefix + "freq"), n <= 4 ? frequencies[n - 1] : 1000.0f);
        // A choice parameter's value reads as its index in float form; 2 is "Bell".
        EXPECT_EQ (parameterValue (processor, prefix + "type"), 2.0f);
        EXPECT_FLOAT_EQ (parameterValue (processor, prefix + "q"), 1.0f);
        EXPECT_FLOAT_EQ (parameterValue (processor, prefix + "gain"), 0.0f);
    }
}

TEST_F (ParameterLayoutTest, ChoiceParametersHaveTheirTextsAndDefaults)
{
    const ChoiceRow rows[] = {
        { "b3_type", "Band 3 Type", filterTypes, 2 },
        { "b3_slope", "Band 3 Slope", slopes, 0 },
        { "b3_chan", "Band 3 Channel", channels, 0 },
        { "g_os", "Oversampling", { "Off", "2x", "4x" }, 1 },
        { "g_phase", "Phase Mode", { "Zero Latency", "Linear Phase" }, 0 },
        { "g_linres", "Linear Phase Resolution", { "Low", "Medium", "High", "Maximum" }, 1 },
        { "g_analyzer", "Analyzer", { "Off", "Pre", "Post", "Pre+Post" }, 3 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* p = choiceParameter (row.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->choices, row.choices);
        EXPECT_EQ (p->getIndex(), row.defaultIndex);
    }
}

TEST_F (ParameterLayoutTest, GlobalFloatsAndTheTwoStepBypass)
{
    auto* output = floatParameter ("g_output");
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->getName (100), "Output Gain");
    EXPECT_FLOAT_EQ (output->range.start, -24.0f);
    EXPECT_FLOAT_EQ (output->range.end, 24.0f);
    EXPECT_FLOAT_EQ (output->range.interval, 0.1f);

    auto* propq = floatParameter ("g_propq");
    EXPECT_EQ (propq->getName (100), "Proportional Q");
    // No interval here, whereas g_bypass below has an interval of 1 and reports two steps.
    EXPECT_FLOAT_EQ (propq->range.interval, 0.0f);

    auto* bypass = floatParameter ("g_bypass");
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FLOAT_EQ (bypass->range.interval, 1.0f);
    // The step count and text functions are private in juce::AudioParameterFloat, so they are
    // called through the base class.
    auto* bypassBase = static_cast<juce::AudioProcessorParameter*> (bypass);
    EXPECT_EQ (bypassBase->getNumSteps(), 2);
    EXPECT_EQ (bypassBase->getText (1.0f, 10), "On");
    // Compares pointers: the host must be given this very parameter as its bypass, not another one
    // with the same name.
    EXPECT_EQ (processor.getBypassParameter(), bypass);
}

TEST_F (ParameterLayoutTest, SwitchTextsReadAndWriteAsDescribed)
{
    struct Row { const char* text; float expected; };
    // Words are matched without regard to case or outer spaces, numbers are rounded to a side
    // ("0.7" is on, "0.2" is off), and text that is neither counts as off.
    const Row rows[] = { { "Yes", 1.0f }, { "  TRUE  ", 1.0f }, { "0.7", 1.0f }, { "on", 1.0f }, { "1", 1.0f },
                         { "off", 0.0f }, { "0.2", 0.0f }, { "abc", 0.0f }, { "No", 0.0f }, { "", 0.0f } };
    for (auto* id : { "b1_byp", "b9_dyn_auto", "g_propq", "g_bypass" })
    {
        auto* p = processor.apvts.getParameter (id);
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (id) + " '" + row.text + "'");
            EXPECT_EQ (p->getValueForText (row.text), row.expected);
        }
        // The text changes over at exactly 0.5, which still shows "On". The length limit of 0 does
        // not cut the text.
        EXPECT_EQ (p->getText (0.5f, 0), "On");
        EXPECT_EQ (p->getText (0.49f, 0), "Off");
    }
}

TEST_F (ParameterLayoutTest, SwitchAtExactlyHalfShowsOnButCountsAsOff)
{
    setParameter (processor, "b5_on", 0.5f);
    EXPECT_EQ (processor.apvts.getParameter ("b5_on")->getCurrentValueAsText(), "On");
    // Parameter IDs count bands from 1 and the engine from 0, so index 4 is band 5. The switch has
    // no interval, so 0.5 stays as it is: the text takes it as on, while the engine does not.
    EXPECT_FALSE (processor.bandEngine.readBandSettings (4).on);
}

TEST_F (ParameterLayoutTest, NormalisedValuesRoundTripAndSnapToTheInterval)
{
    auto* freq = processor.apvts.getParameter ("b1_freq");
    // Normalising applies the skew as a power: (1000 - 20) / (40000 - 20) is 0.0245, and
    // 0.0245^0.25 is 0.396.
    EXPECT_NEAR (freq->convertTo0to1 (1000.0f), 0.396f, 0.001f);
    freq->setValueNotifyingHost (0.5f);
    // The way back: 0.5^(1 / 0.25) is 0.0625, and 20 + 0.0625 * 39980 is 2518.75, which the
    // interval of 1 snaps to 2519.
    EXPECT_FLOAT_EQ (parameterValue (processor, "b1_freq"), 2519.0f);

    struct Row { const char* id; float real; };
    // Each value lies on its parameter's interval grid, such as 755 in steps of 5 from 5. A value
    // between two steps would be snapped and would not come back the same.
    const Row rows[] = { { "b2_gain", -12.3f }, { "b2_q", 4.56f }, { "b2_dyn_atk", 37.5f }, { "b2_dyn_rel", 755.0f },
                         { "g_output", 3.7f }, { "b2_sat_chr", 0.25f }, { "b2_dyn_thr", -35.5f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* p = processor.apvts.getParameter (row.id);
        const float normalised = p->convertTo0to1 (row.real);
        p->setValueNotifyingHost (normalised);
        EXPECT_NEAR (parameterValue (processor, row.id), row.real, 1e-3f);
        EXPECT_NEAR (p->getValue(), normalised, 1e-5f);
    }
}
