/*
 * Checks the processor's side that runs without audio: its identity and bus answers, adding and
 * removing bands, the A/B slots, the undo history and the counters that parameter edits drive.
 * GoogleTest builds a new fixture for each test, so each one starts with a newly constructed
 * processor that is not prepared for playback. Tests change it through setParameter or its own
 * methods, then read the raw parameter values back. Where a call must leave the state as it was,
 * the XML text of the whole state is compared before and after.
 */
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"

using namespace testing_helpers;

class ProcessorShellTest : public ::testing::Test
{
protected:
    QuorvinaQAudioProcessor processor;

    // Takes a zero-based index while the identifiers count from one, so band (4, "freq") reads
    // b5_freq.
    float band (int index, const char* suffix)
    {
        return parameterValue (processor, "b" + juce::String (index + 1) + "_" + suffix);
    }
    // Reads and clears the flag in one atomic step, so a second call gives false until another
    // reset is requested.
    bool takeReset (int index) { return processor.bandEngine.bandResetRequested[index].exchange (false); }
};

TEST_F (ProcessorShellTest, IdentityAnswers)
{
    EXPECT_EQ (processor.getName(), "Kelvane EQ");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.getProgramName (1).isEmpty());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorShellTest, BusLayoutsAcceptMonoAndStereoWithMatchingInput)
{
    using Set = juce::AudioChannelSet;
    struct Row { Set in, out; bool accepted; const char* what; };
    const Row rows[] = {
        { Set::stereo(), Set::stereo(), true, "stereo" },
        { Set::mono(), Set::mono(), true, "mono" },
        { Set::stereo(), Set::mono(), false, "stereo in, mono out" },
        { Set::mono(), Set::stereo(), false, "mono in, stereo out" },
        { Set::create5point1(), Set::create5point1(), false, "5.1" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), row.accepted);
    }
}

TEST_F (ProcessorShellTest, AddBandChoosesTypeAndQFromFrequency)
{
    // index is the value addBand must return. No row removes its band, so the results climb from 4
    // to 8 and the order of the rows matters.
    struct Row { float freq, gain; int index; int type; float q; };
    const Row rows[] = {
        { 50.0f, 3.0f, 4, 0, 0.71f },       // below 80 Hz: Low Cut
        { 18000.0f, 0.0f, 5, 6, 0.71f },    // above 16 kHz: High Cut
        { 1000.0f, -4.0f, 6, 2, 1.0f },     // otherwise a Bell
        { 80.0f, 1.0f, 7, 2, 1.0f },        // the edges are Bells
        { 16000.0f, 1.0f, 8, 2, 1.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.freq);
        EXPECT_EQ (processor.addBand (row.freq, row.gain), row.index);
        EXPECT_EQ (band (row.index, "on"), 1.0f);
        EXPECT_FLOAT_EQ (band (row.index, "freq"), row.freq);
        EXPECT_NEAR (band (row.index, "gain"), row.gain, 1e-5f);
        EXPECT_EQ (band (row.index, "type"), (float) row.type);
        EXPECT_NEAR (band (row.index, "q"), row.q, 1e-5f);   // 0.707 snaps to the interval of 0.01
        EXPECT_TRUE (takeReset (row.index));
    }
}

TEST_F (ProcessorShellTest, AddBandResetsEverythingOfAReusedBand)
{
    const char* suffixes[] = { "byp", "chan", "slope", "dyn_on", "dyn_auto", "dyn_thr", "dyn_rng", "dyn_atk",
                               "dyn_rel", "sat_drv", "sat_chr" };
    // Paired with suffixes by position: both hold 11 entries, and used[5], -40, goes to dyn_thr.
    const float used[] = { 1.0f, 3.0f, 5.0f, 1.0f, 0.0f, -40.0f, 12.0f, 50.0f, 500.0f, 0.8f, 0.1f };
    for (size_t i = 0; i < std::size (suffixes); ++i)
        setParameter (processor, juce::String ("b5_") + suffixes[i], used[i]);

    // Band b5 was edited but not switched on, so it is still the first free one and index 4 comes
    // back.
    ASSERT_EQ (processor.addBand (1000.0f, 2.0f), 4);
    for (const char* suffix : suffixes)
    {
        SCOPED_TRACE (suffix);
        auto* p = processor.apvts.getParameter (juce::String ("b5_") + suffix);
        // Normalised values let one tolerance serve parameters with very different ranges.
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6f);
    }
}

TEST_F (ProcessorShellTest, AddBandWithAllBandsOnReturnsMinusOneAndChangesNothing)
{
    // Indexes 4 to 23 take the 20 free bands, which leaves all 24 on.
    for (int i = 4; i < 24; ++i)
        ASSERT_EQ (processor.addBand (1000.0f, 0.0f), i);
    const auto before = processor.apvts.copyState().toXmlString();
    EXPECT_EQ (processor.addBand (500.0f, 5.0f), -1);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (ProcessorShellTest, AddBandWithNonFiniteValuesUsesAThousandHertzAndZeroGain)
{
    EXPECT_EQ (processor.addBand (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()), 4);
    EXPECT_FLOAT_EQ (band (4, "freq"), 1000.0f);
    EXPECT_FLOAT_EQ (band (4, "gain"), 0.0f);
    // The type follows from the replacement frequency: 1000 Hz lies between the cut limits of 80
    // Hz and 16 kHz.
    EXPECT_EQ (band (4, "type"), 2.0f);
}

TEST_F (ProcessorShellTest, RemoveBandSwitchesOffAndZeroesGainOnly)
{
    setParameter (processor, "b2_gain", 6.0f);
    setParameter (processor, "b2_q", 3.0f);
    processor.removeBand (1);
    EXPECT_EQ (band (1, "on"), 0.0f);
    EXPECT_EQ (band (1, "gain"), 0.0f);
    EXPECT_FLOAT_EQ (band (1, "q"), 3.0f);
    EXPECT_TRUE (takeReset (1));

    const auto before = processor.apvts.copyState().toXmlString();
    // Both indexes lie just outside the valid 0 to 23 and must leave the state as it was.
    processor.removeBand (-1);
    processor.removeBand (24);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (ProcessorShellTest, ToggleABSwapsLiveStateAndClearsHistory)
{
    setParameter (processor, "b1_gain", 5.0f);
    processor.toggleAB();   // A stored, B (the default state) loaded
    EXPECT_EQ (processor.activeABSlot, 1);
    EXPECT_FLOAT_EQ (band (0, "gain"), 0.0f);
    EXPECT_FALSE (processor.undoManager.canUndo());
    // Loading a slot replaces the settings of the whole equaliser, so a reset is expected of all
    // 24 bands; taking the flags also clears them.
    for (int b = 0; b < 24; ++b)
        EXPECT_TRUE (takeReset (b));

    // A holds 5 and B now gets -3, so the next two toggles show that each slot keeps its own
    // edits.
    setParameter (processor, "b1_gain", -3.0f);
    processor.toggleAB();   // B stored, A loaded
    EXPECT_EQ (processor.activeABSlot, 0);
    EXPECT_FLOAT_EQ (band (0, "gain"), 5.0f);
    processor.toggleAB();
    EXPECT_FLOAT_EQ (band (0, "gain"), -3.0f);
}

TEST_F (ProcessorShellTest, ToggleABTwiceWithoutEditsRestoresTheLiveState)
{
    // Sets A apart from B, so coming back with the wrong slot's values would show in the text
    // comparison.
    setParameter (processor, "b3_freq", 777.0f);
    const auto before = processor.apvts.copyState().toXmlString();
    processor.toggleAB();
    processor.toggleAB();
    EXPECT_EQ (processor.activeABSlot, 0);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (ProcessorShellTest, CopyABStoresIntoTheOtherSlotOrLoadsFromIt)
{
    setParameter (processor, "b1_gain", 4.0f);
    processor.copyAB (1);   // A active: live state into B, live untouched
    EXPECT_FLOAT_EQ (band (0, "gain"), 4.0f);

    setParameter (processor, "b1_gain", -2.0f);
    processor.copyAB (0);   // A active: B into the live state
    EXPECT_FLOAT_EQ (band (0, "gain"), 4.0f);
    // Band index 7 was not edited here, so its flag shows that the load asks for resets beyond the
    // edited band.
    EXPECT_TRUE (takeReset (7));

    const auto before = processor.apvts.copyState().toXmlString();
    processor.copyAB (2);
    processor.copyAB (-1);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (ProcessorShellTest, UndoHistoryKeepsTheNewest200Transactions)
{
    auto& um = processor.undoManager;
    for (int i = 0; i < 201; ++i)
    {
        // Without a new transaction each time, the property writes would be gathered into one undo
        // step.
        um.beginNewTransaction();
        processor.apvts.state.setProperty ("undoProbe", i, &um);
    }
    int undone = 0;
    while (um.canUndo())
    {
        um.undo();
        ++undone;
    }
    // With 201 steps made and 200 kept, the oldest, which wrote 0, is dropped; undoing the writes
    // of 200 down to 1 therefore leaves 0.
    EXPECT_EQ (undone, 200);
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("undoProbe"), 0);
}

TEST_F (ProcessorShellTest, DoodleTextIsStoredAndVersioned)
{
    const int before = processor.doodleVersion.load();
    processor.setDoodleData ("FD1AAAA");
    EXPECT_EQ (processor.getDoodleData(), "FD1AAAA");
    EXPECT_EQ (processor.doodleVersion.load(), before + 1);
}

TEST_F (ProcessorShellTest, ParameterChangesAreStampedAndKernelEditsCounted)
{
    // counts tells whether the edit must raise kernelChangeCounter by one; a row with false must
    // still be time-stamped.
    struct Row { const char* id; float value; bool counts; };
    const Row rows[] = { { "b1_freq", 200.0f, true }, { "b2_sat_drv", 0.3f, true }, { "b2_dyn_on", 1.0f, true },
                         { "g_propq", 1.0f, true }, { "g_linres", 2.0f, true }, { "b2_sat_chr", 0.2f, false },
                         { "b2_dyn_thr", -30.0f, false }, { "g_output", 2.0f, false }, { "g_bypass", 1.0f, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // Cleared for each row, so a nonzero stamp comes from the write below and not from an
        // earlier row.
        processor.lastParameterChangeMs = 0;
        // The counter carries over from earlier rows, so only the difference is checked.
        const int before = processor.kernelChangeCounter.load();
        setParameter (processor, row.id, row.value);
        EXPECT_NE (processor.lastParameterChangeMs.load(), 0u);
        EXPECT_EQ (processor.kernelChangeCounter.load() - before, row.counts ? 1 : 0);
    }
}
