/*
 * Loads each factory preset into a real processor and compares the result with a hand-written
 * table of what it should set. A table row and a snapshot taken before the load are turned into a
 * full map of expected parameter values, which is matched against a snapshot taken afterwards. The
 * same rows drive the undo checks, while single presets and bad indices cover pending edits, host
 * gestures and loads that must do nothing. Set-up order matters throughout: first disturb the
 * parameters, then clear flags or history, then take the snapshot, then load.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <cmath>
#include <limits>

using namespace preset_test_support;

namespace
{
using FilterType::lowCut, FilterType::lowShelf, FilterType::bell, FilterType::highShelf, FilterType::highCut;

// number counts from 1, because it goes straight into the parameter id: band 7 writes to
// "b7_freq".
struct Band { int number; int type; float freq, gain, q; };
struct Value { const char* id; float value; };
struct PresetRow
{
    // Used as the argument of loadFactoryPreset and as the position in factoryPresets, so indices
    // must run from 0 without gaps.
    int index;
    const char* name;
    std::vector<Band> bands;     // switched on with these settings
    std::vector<Value> values;   // further values the preset sets (channel, dynamics, saturation)
};

// Built once on the first call, so the tests can hold references to its rows. A new preset needs a
// row here and also moves the first invalid index, now 19, in the last test.
const std::vector<PresetRow>& presetTable()
{
    static const std::vector<PresetRow> rows {
        { 0, "Default", { { 1, bell, 100, 0, 1 }, { 2, bell, 500, 0, 1 }, { 3, bell, 3000, 0, 1 }, { 4, bell, 10000, 0, 1 } }, {} },
        { 1, "Vocal Air", { { 1, lowCut, 100, 0, 0.7f }, { 7, bell, 3000, 2, 0.7f }, { 8, highShelf, 12000, 4.5f, 0.6f } }, {} },
        { 2, "Kick Punch", { { 1, bell, 60, 4, 1.2f }, { 3, bell, 300, -3, 1.5f }, { 7, bell, 4000, 3, 0.8f } }, {} },
        { 3, "Bass Body", { { 1, lowShelf, 80, 3, 0.8f }, { 3, bell, 250, -2, 1 } }, { { "b1_sat_drv", 0.3f }, { "b1_sat_chr", 0.5f } } },
        { 4, "Snare Snap", { { 1, lowCut, 80, 0, 0.7f }, { 2, bell, 200, 2, 1 }, { 7, bell, 5000, 3, 0.8f } }, {} },
        { 5, "Mastering Clarity", { { 1, lowCut, 30, 0, 0.7f }, { 3, bell, 350, -1.5f, 0.7f }, { 8, highShelf, 10000, 1.5f, 0.5f } }, {} },
        { 6, "Warmth", { { 3, bell, 400, 2, 0.6f }, { 8, highCut, 8000, -2, 0.6f } }, { { "b4_sat_drv", 0.2f }, { "b4_sat_chr", 1 } } },
        { 7, "Lo-Fi Telephone", { { 1, lowCut, 400, 0, 0.7f }, { 8, highCut, 3000, 0, 0.7f }, { 4, bell, 1000, 6, 2 } },
          { { "b4_sat_drv", 0.8f }, { "b4_sat_chr", 0.5f } } },
        { 8, "Brighten", { { 8, highShelf, 8000, 3, 0.6f } }, {} },
        { 9, "Scoop (Smiley)", { { 1, lowShelf, 100, 3, 0.8f }, { 4, bell, 1000, -4, 0.5f }, { 8, highShelf, 10000, 3, 0.8f } }, {} },
        { 10, "De-Harsh", { { 7, bell, 3500, -3, 1.5f } }, {} },
        { 11, "Sub Boost", { { 1, lowShelf, 60, 4, 1 }, { 2, bell, 40, 2, 2 } }, {} },
        { 12, "Acoustic Gtr", { { 1, lowCut, 100, 0, 0.7f }, { 3, bell, 300, -2, 1 }, { 8, highShelf, 12000, 3, 0.6f } }, {} },
        { 13, "Elec Gtr Crunch", { { 1, lowCut, 80, 0, 0.7f }, { 5, bell, 2500, 3, 0.8f } }, {} },
        { 14, "Piano Presence", { { 4, bell, 800, -2, 1 }, { 7, bell, 4000, 2, 0.8f } }, {} },
        { 15, "Drum Bus Glue", { { 1, lowShelf, 60, 2, 0.7f }, { 8, highShelf, 10000, 2, 0.6f }, { 3, bell, 300, 0, 1 } },
          { { "b3_dyn_on", 1 }, { "b3_dyn_auto", 0 }, { "b3_dyn_thr", -24 }, { "b3_dyn_rng", -3 } } },
        { 16, "EDM Lead", { { 5, bell, 1000, 3, 0.8f }, { 8, highShelf, 8000, 3, 1 } }, {} },
        { 17, "Vocal De-Esser", { { 7, bell, 7000, 0, 2 } },
          { { "b7_dyn_on", 1 }, { "b7_dyn_auto", 0 }, { "b7_dyn_thr", -18 }, { "b7_dyn_rng", -6 } } },
        { 18, "Wide Air (M/S)", { { 8, highShelf, 12000, 4, 0.6f }, { 1, lowCut, 40, 0, 0.7f } },
          { { "b8_chan", 4 }, { "b1_chan", 3 } } },
    };
    return rows;
}

// What every parameter holds after a preset: the neutral state, the row's settings on top, and
// phase mode, linear-phase resolution and analyzer mode as they were before.
std::map<juce::String, float> expectedAfter (const PresetRow& row, const std::map<juce::String, float>& before)
{
    std::map<juce::String, float> expected;
    // Suffixes without the band prefix. There are 16 of them, which gives 16 * 24 = 384 band
    // parameters.
    const Value neutralBand[] = { { "on", 0 }, { "byp", 0 }, { "freq", 1000 }, { "gain", 0 }, { "q", 1 }, { "type", bell },
                                  { "slope", 0 }, { "chan", 0 }, { "dyn_on", 0 }, { "dyn_auto", 1 }, { "dyn_thr", -20 },
                                  { "dyn_rng", -6 }, { "dyn_atk", 2 }, { "dyn_rel", 100 }, { "sat_drv", 0 }, { "sat_chr", 0.5f } };
    for (int n = 1; n <= 24; ++n)
        for (const auto& v : neutralBand)
            expected["b" + juce::String (n) + "_" + v.id] = v.value;

    expected["g_os"] = 1;
    expected["g_output"] = 0;
    expected["g_propq"] = 0;
    expected["g_bypass"] = 0;
    // Copied from the earlier snapshot instead of written as constants, so a preset that touches
    // one of these three fails the comparison. at() throws if the id is missing.
    for (const char* kept : { "g_phase", "g_linres", "g_analyzer" })
        expected[kept] = before.at (kept);

    // Runs after the neutral values because it overwrites them. Slope is not among the settings,
    // so even a preset's cut bands are expected at slope 0.
    for (const auto& band : row.bands)
    {
        const auto prefix = "b" + juce::String (band.number) + "_";
        expected[prefix + "on"] = 1;
        expected[prefix + "type"] = (float) band.type;
        expected[prefix + "freq"] = band.freq;
        expected[prefix + "gain"] = band.gain;
        expected[prefix + "q"] = band.q;
    }
    // Applied last so that these win: preset 18 turns b8_chan from the neutral 0 into 4. A
    // mistyped id would add an extra entry and fail the size check.
    for (const auto& v : row.values)
        expected[v.id] = v.value;
    return expected;
}

// GoogleTest builds a new fixture, and so a new processor, for each test. Rows looped over inside
// one test share that processor, which is why each pass sets its state up again.
class FactoryPresetsTest : public ::testing::Test
{
protected:
    QuorvinaQAudioProcessor processor;

    void clearResetFlags()
    {
        for (auto& flag : processor.bandEngine.bandResetRequested)
            flag.store (false);
    }
    // Only reads the flags and leaves them raised.
    int raisedResetFlags()
    {
        int raised = 0;
        for (auto& flag : processor.bandEngine.bandResetRequested)
            raised += flag.load() ? 1 : 0;
        return raised;
    }
};
} // namespace

TEST_F (FactoryPresetsTest, NamesAndOrder)
{
    // Must be fatal: the loop below indexes factoryPresets without a bounds check.
    ASSERT_EQ (processor.factoryPresets.size(), presetTable().size());
    for (const auto& row : presetTable())
        EXPECT_EQ (processor.factoryPresets[(size_t) row.index].name, juce::String (row.name)) << "index " << row.index;
}

// Each preset starts from a state with every parameter away from its default, so a value the
// preset forgets to write shows up as a leftover.
TEST_F (FactoryPresetsTest, EveryPresetSetsExactlyItsTable)
{
    for (const auto& row : presetTable())
    {
        SCOPED_TRACE (row.name);
        setEveryParameterAwayFromDefault (processor, 100 + row.index);
        // A non-empty name, so that finding it empty later proves the load cleared it.
        processor.currentUserPresetName = "Mine";
        // Comes after the parameters are disturbed, so flags raised during set-up are not counted
        // as the load's.
        clearResetFlags();
        const auto before = parameterSnapshot (processor);

        processor.loadFactoryPreset (row.index);

        const auto expected = expectedAfter (row, before);
        const auto after = parameterSnapshot (processor);
        // With equal sizes and every expected id found by at(), the two id sets are identical, so
        // an unlisted parameter cannot slip through.
        ASSERT_EQ (after.size(), expected.size());
        // The tolerance is relative above 1 and absolute below: 12000 Hz may be off by 1.2, a
        // drive of 0.3 by 0.0001.
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (after.at (id), value, 1.0e-4f * std::max (1.0f, std::abs (value))) << id;

        EXPECT_EQ (processor.currentPresetIndex, row.index);
        EXPECT_TRUE (processor.currentUserPresetName.isEmpty());
        // All 24 bands must be flagged, including those the preset leaves off: Vocal Air uses
        // three bands and still raises 24.
        EXPECT_EQ (raisedResetFlags(), 24);
    }
}

TEST_F (FactoryPresetsTest, OneUndoReturnsToTheStateBeforeAndIsNamedAfterThePreset)
{
    for (const auto& row : presetTable())
    {
        SCOPED_TRACE (row.name);
        setEveryParameterAwayFromDefault (processor, 300 + row.index);
        const auto before = parameterSnapshot (processor);

        processor.loadFactoryPreset (row.index);
        // Read before undoing, since the description names the step that would be undone next.
        EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String ("Preset: ") + row.name);

        ASSERT_TRUE (processor.undoManager.undo());
        // Exact equality, with no tolerance: undo has to restore the very same floats.
        EXPECT_EQ (parameterSnapshot (processor), before);
    }
}

// An edit that the state has not yet recorded when a preset loads stays its own undo step:
// undoing the preset keeps the edit.
TEST_F (FactoryPresetsTest, UndoKeepsAnEditMadeJustBeforeTheLoad)
{
    processor.undoManager.beginNewTransaction ("Edit");
    auto* gain = processor.apvts.getParameter ("b1_gain");
    // The setter takes a normalised 0..1 value, hence the conversion from 7.5 dB.
    gain->setValueNotifyingHost (gain->convertTo0to1 (7.5f));
    const auto afterEdit = parameterSnapshot (processor);

    // Preset 8 uses only band 8, so loading it returns b1_gain to 0 and the undo has to bring 7.5
    // back.
    processor.loadFactoryPreset (8);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (parameterSnapshot (processor), afterEdit);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Edit");
}

TEST_F (FactoryPresetsTest, HostSeesOneGesturePerParameterAroundTheWholeLoad)
{
    setEveryParameterAwayFromDefault (processor, 5);
    // Created after the set-up so that it records the load alone.
    GestureRecorder recorder (processor);

    processor.loadFactoryPreset (15);

    const auto numParameters = processor.getParameters().size();
    // 24 bands of 16 parameters plus 7 global ones: 384 + 7 = 391. Adding a parameter means
    // updating this number and expectedAfter.
    ASSERT_EQ (numParameters, 391);
    for (int i = 0; i < numParameters; ++i)
    {
        // Exactly one gesture is expected even for parameters whose value stays put, such as
        // g_phase.
        EXPECT_EQ (recorder.begins[(size_t) i], 1) << processor.getParameters()[i]->getName (32);
        EXPECT_EQ (recorder.ends[(size_t) i], 1) << processor.getParameters()[i]->getName (32);
    }
    // Without this, a load that sent no changes would pass the next check trivially.
    EXPECT_GT (recorder.valueChanges, 0);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
}

TEST_F (FactoryPresetsTest, IndexOutsideTheListChangesNothing)
{
    // 19 is the first index past the last preset, 18.
    for (int index : { -1, 19, 1000, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (index);
        processor.currentPresetIndex = 4;
        processor.currentUserPresetName = "Mine";
        setEveryParameterAwayFromDefault (processor, 9);
        // Emptied after the set-up, so any undo step found later came from the rejected load.
        processor.undoManager.clearUndoHistory();
        clearResetFlags();
        const auto before = parameterSnapshot (processor);

        processor.loadFactoryPreset (index);
        // Copying the state first flushes pending parameter changes into it, so a late one would
        // show up in canUndo below.
        processor.apvts.copyState();

        EXPECT_EQ (parameterSnapshot (processor), before);
        EXPECT_EQ (processor.currentPresetIndex, 4);
        EXPECT_EQ (processor.currentUserPresetName, "Mine");
        EXPECT_FALSE (processor.undoManager.canUndo());
        EXPECT_EQ (raisedResetFlags(), 0);
    }
}
