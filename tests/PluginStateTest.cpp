/*
 * Checks how the processor saves its state to a block and takes one back: parameters, view
 * settings, doodles, preset index, analyzer channel and delta gain. Table tests edit the XML of a
 * default state, set a fresh processor to other values, load the block, then look at the processor
 * and at its live tree, because the next save starts from that tree. Two rules run through the
 * tests. An accepted block replaces the old state, with missing or unusable values made legal,
 * while a rejected block changes nothing, not even the undo history.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "processor/DoodleText.h"

#include <cmath>
#include <limits>

using namespace state_test;

namespace
{
// Two strokes, one with a negative seed and one with a single point. Tests compare the encoded
// text of separate calls, so they rely on equal strokes encoding to equal text.
juce::String sampleDoodle()
{
    DoodleStroke a;
    a.seed = 11;
    a.points = { { 0.1f, 0.2f }, { 0.3f, 0.4f } };
    DoodleStroke b;
    b.seed = -3;
    b.points = { { 0.9f, 0.8f } };
    return encodeDoodles ({ a, b });
}

// Encodes differently from sampleDoodle, so a test can tell which of two FreeDraw elements was
// taken.
juce::String otherDoodle()
{
    DoodleStroke a;
    a.seed = 99;
    a.points = { { 0.5f, 0.5f } };
    return encodeDoodles ({ a });
}

// Appends to whatever the factory list already holds, so the list has at least `count` entries
// afterwards.
void addPresets (QuorvinaQAudioProcessor& p, int count)
{
    for (int i = 0; i < count; ++i)
        p.factoryPresets.push_back ({ "Preset " + juce::String (i), {} });
}

// Every parameter set to a legal value away from its default, chosen reproducibly.
void setEveryParameterAwayFromDefault (QuorvinaQAudioProcessor& p)
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random random (77);
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        float normalised = random.nextFloat();
        // Converting there and back snaps the drawn value to a legal step, which may be the
        // default itself. A switch that is off by default and draws 0.2 would snap to off, so it
        // gets 1 instead; one that is on by default would get 0.
        if (std::abs (ranged->convertTo0to1 (ranged->convertFrom0to1 (normalised)) - ranged->getDefaultValue()) < 1.0e-6f)
            normalised = ranged->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        ranged->setValueNotifyingHost (normalised);
    }
}
} // namespace

TEST (PluginState, RoundTripThroughAFreshInstanceRestoresEverything)
{
    QuorvinaQAudioProcessor source;
    addPresets (source, 5);
    setEveryParameterAwayFromDefault (source);
    // Index 3 survives the load only if the target's list has at least four presets, which is why
    // both instances get the same five added.
    source.currentPresetIndex = 3;
    source.analyzerChannel = 2;
    source.deltaGainDb = -7.3f;
    source.setDoodleData (sampleDoodle());
    auto& tree = source.apvts.state;
    // The numbers lie inside the ranges that a load enforces, so they must come back unaltered
    // rather than clamped.
    tree.setProperty ("uiScale", 1.25, nullptr);
    tree.setProperty ("dbView", 12.0, nullptr);
    tree.setProperty ("analyzerPeakHold", true, nullptr);
    tree.setProperty ("noteSnap", true, nullptr);
    tree.setProperty ("resonanceHunter", true, nullptr);
    tree.setProperty ("mascotReactions", false, nullptr);
    // Angle brackets, an ampersand and quotes need escaping in XML, and the last letter takes two
    // bytes in UTF-8, so this memo tests both escaping and encoding.
    tree.setProperty ("b3_memo", juce::String::fromUTF8 ("kick <&> \"thump\" \xc3\xa9"), nullptr);
    tree.setProperty ("b24_memo", "air", nullptr);

    const auto block = saveState (source);

    QuorvinaQAudioProcessor target;
    addPresets (target, 5);
    setParameter (target, "b1_gain", 5.0f);   // an undoable edit that the load must forget
    // Starts a second transaction so that the two gain edits are separate undo steps.
    target.undoManager.beginNewTransaction();
    setParameter (target, "b1_gain", 6.0f);
    // The returned copy is not wanted. The call flushes pending parameter values into the tree,
    // which is how the edits reach the undo manager before the load.
    target.apvts.copyState();
    const int versionBefore = target.doodleVersion.load();

    loadState (target, block);

    for (auto* param : source.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        EXPECT_EQ (parameterValue (target, id), parameterValue (source, id)) << id;
    }
    EXPECT_EQ (target.currentPresetIndex, 3);
    EXPECT_EQ (target.analyzerChannel.load(), 2);
    EXPECT_FLOAT_EQ (target.deltaGainDb.load(), -7.3f);
    EXPECT_EQ (target.getDoodleData(), sampleDoodle());
    // One load raises the version by exactly one.
    EXPECT_EQ (target.doodleVersion.load(), versionBefore + 1);
    // Compared as text, because a number or flag in the source tree may come back from XML as a
    // string.
    for (const char* name : { "uiScale", "dbView", "analyzerPeakHold", "noteSnap", "resonanceHunter", "mascotReactions", "b3_memo", "b24_memo" })
        EXPECT_EQ (target.apvts.state.getProperty (name).toString(), tree.getProperty (name).toString()) << name;
    EXPECT_EQ ((int) target.apvts.state.getProperty ("stateVersion"), 2);
    // Doodles belong to the processor. The FreeDraw element exists in the saved XML but must not
    // stay in the live tree after a load.
    EXPECT_FALSE (target.apvts.state.getChildWithName ("FreeDraw").isValid());
    EXPECT_FALSE (target.undoManager.canUndo());
    EXPECT_EQ (target.apvts.state.getType().toString(), "Parameters");

    // Saving the loaded instance gives the same block: nothing was lost or added on the way.
    EXPECT_EQ (saveState (target), block);
}

TEST (PluginState, SavedBlockHasTheDocumentedShape)
{
    QuorvinaQAudioProcessor p;
    p.setDoodleData (sampleDoodle());
    const auto block = saveState (p);

    // The block is a four-byte magic number, a four-byte length, the XML text and a closing zero
    // byte. That is 9 bytes besides the text, so a block of 109 bytes states a length of 100.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 2);
    EXPECT_EQ (xml->getIntAttribute ("currentPresetIndex"), -1);
    EXPECT_EQ (xml->getIntAttribute ("analyzerChan"), 0);
    // The fallback of 99 makes a missing attribute fail here instead of passing as 0.
    EXPECT_EQ (xml->getDoubleAttribute ("deltaGainDb", 99.0), 0.0);
    EXPECT_EQ (xml->getChildByName ("PARAM") != nullptr, true);
    auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getTagName(), "FreeDraw");
    EXPECT_EQ (last->getStringAttribute ("data"), sampleDoodle());

    // With no doodles the element is left out altogether, not written empty.
    QuorvinaQAudioProcessor noDoodles;
    EXPECT_EQ (xmlOf (saveState (noDoodles))->getChildByName ("FreeDraw"), nullptr);
}

// A missing FreeDraw element means "no doodles", so it must clear the ones present and still raise
// the version, not leave them alone.
TEST (PluginState, StateWithoutDoodlesClearsThem)
{
    QuorvinaQAudioProcessor empty;
    const auto block = saveState (empty);

    QuorvinaQAudioProcessor p;
    p.setDoodleData (sampleDoodle());
    const int versionBefore = p.doodleVersion.load();
    loadState (p, block);
    EXPECT_TRUE (p.getDoodleData().isEmpty());
    EXPECT_EQ (p.doodleVersion.load(), versionBefore + 1);
}

TEST (PluginState, UnreadableFreeDrawIsDroppedAndTheRestLoads)
{
    // Each entry of freeDrawData becomes one FreeDraw child, in order; `expected` is the doodle
    // text after the load.
    struct Row { const char* name; std::vector<juce::String> freeDrawData; juce::String expected; };
    const auto good = sampleDoodle(), other = otherDoodle();
    // The stroke limit row writes only a count of 513, with no strokes behind it. The length row
    // appends maxTextLength characters to a valid text, so it is too long whatever the valid part
    // measures. An empty entry is accepted and ends the search, so the good one after it is not
    // used.
    const Row rows[] = {
        { "no FD1 prefix", { "XYZ" + good.substring (3) }, "" },
        { "bad Base64", { "FD1!!!!" }, "" },
        { "zero strokes", { encodeDoodles ({}) }, "" },
        { "over the stroke limit", { [] { juce::MemoryOutputStream m; m.writeInt (513); return "FD1" + juce::Base64::toBase64 (m.getData(), m.getDataSize()); }() }, "" },
        { "longer than any valid text", { good + juce::String::repeatedString ("A", doodleLimits::maxTextLength) }, "" },
        { "first accepted in document order wins", { "junk", good, other }, good },
        { "an empty one counts as accepted", { "", good }, "" },
        { "later one accepted after a bad one", { "FD1", other }, other },
    };

    for (const auto& row : rows)
    {
        const auto block = defaultStateWith ([&] (juce::XmlElement& root)
        {
            // A changed gain shows that a bad doodle does not make the rest of the state fail.
            paramElement (root, "b2_gain")->setAttribute ("value", 4.5);
            for (const auto& data : row.freeDrawData)
                root.createNewChildElement ("FreeDraw")->setAttribute ("data", data);
        });

        QuorvinaQAudioProcessor p;
        // No row expects this text, so old doodles that survived the load would show up.
        p.setDoodleData (otherDoodle() + "stale");
        loadState (p, block);
        EXPECT_EQ (p.getDoodleData(), row.expected) << row.name;
        EXPECT_FLOAT_EQ (parameterValue (p, "b2_gain"), 4.5f) << row.name;
        EXPECT_EQ (p.apvts.state.getChildWithName ("FreeDraw").isValid(), false) << row.name;
    }
}

TEST (PluginState, ProcessorPropertiesAreReadBackLegal)
{
    // A row changes one attribute and leaves the others at their defaults, yet all three results
    // are checked, so a bad value that disturbed its neighbours would be noticed.
    struct Row
    {
        const char* attribute;
        const char* text;   // nullptr: attribute removed
        float expectedDelta;
        int expectedChannel;
        int expectedPreset;
    };
    // Finite gains are clamped, so 30 becomes 12, while a gain that is not finite or not a number
    // becomes 0. The channel is not clamped: 3 is outside 0 to 2 and gives 0, not 2.
    const Row rows[] = {
        { "deltaGainDb", "30", 12.0f, 0, -1 },
        { "deltaGainDb", "-30", -12.0f, 0, -1 },
        { "deltaGainDb", "5.5", 5.5f, 0, -1 },
        { "deltaGainDb", "nan", 0.0f, 0, -1 },
        { "deltaGainDb", "inf", 0.0f, 0, -1 },
        { "deltaGainDb", "-inf", 0.0f, 0, -1 },
        { "deltaGainDb", "1e400", 0.0f, 0, -1 },
        { "deltaGainDb", "loud", 0.0f, 0, -1 },
        { "deltaGainDb", nullptr, 0.0f, 0, -1 },
        { "analyzerChan", "1", 0.0f, 1, -1 },
        { "analyzerChan", "2", 0.0f, 2, -1 },
        { "analyzerChan", "3", 0.0f, 0, -1 },
        { "analyzerChan", "-1", 0.0f, 0, -1 },
        { "analyzerChan", "99999999999", 0.0f, 0, -1 },
        { "analyzerChan", "nan", 0.0f, 0, -1 },
    };

    for (const auto& row : rows)
    {
        const auto block = defaultStateWith ([&] (juce::XmlElement& root)
        {
            if (row.text == nullptr)
                root.removeAttribute (row.attribute);
            else
                root.setAttribute (row.attribute, row.text);
        });

        QuorvinaQAudioProcessor p;
        // These differ from the defaults 0, 0 and -1, so a load that did nothing could not produce
        // them.
        p.deltaGainDb = 3.0f;
        p.analyzerChannel = 1;
        p.currentPresetIndex = 1;
        loadState (p, block);

        const auto label = juce::String (row.attribute) + "=" + (row.text != nullptr ? row.text : "(absent)");
        EXPECT_EQ (p.deltaGainDb.load(), row.expectedDelta) << label;
        EXPECT_EQ (p.analyzerChannel.load(), row.expectedChannel) << label;
        EXPECT_EQ (p.currentPresetIndex, row.expectedPreset) << label;

        // The live tree holds the same legal value, so the next save cannot carry the bad one on.
        const auto& live = p.apvts.state;
        // When the attribute was removed, the result is checked through the processor's members
        // alone.
        if (row.text != nullptr)
        {
            EXPECT_EQ ((double) live.getProperty ("deltaGainDb"), (double) row.expectedDelta) << label;
            EXPECT_EQ ((int) live.getProperty ("analyzerChan"), row.expectedChannel) << label;
            EXPECT_EQ ((int) live.getProperty ("currentPresetIndex"), row.expectedPreset) << label;
        }
    }
}

TEST (PluginState, PresetIndexOutsideTheFactoryListBecomesNone)
{
    // Taken from a real instance, so the rows follow the length of the factory list.
    const int count = (int) QuorvinaQAudioProcessor().factoryPresets.size();
    struct Row { juce::String text; int expected; };
    // The last valid index is count - 1 and the first invalid one is count. An index out of range
    // becomes -1 and is not moved to the nearest preset. The table also holds for an empty list,
    // where each row expects -1.
    const Row rows[] = {
        { "-1", -1 },
        { "0", count > 0 ? 0 : -1 },
        { juce::String (count - 1), count - 1 },
        { juce::String (count), -1 },
        { "-2", -1 },
        { "-2147483648", -1 },
        { "1e10", -1 },
        { "inf", -1 },
        { "nan", -1 },
        { "first", -1 },
    };

    for (const auto& row : rows)
    {
        const auto block = defaultStateWith ([&] (juce::XmlElement& root) { root.setAttribute ("currentPresetIndex", row.text); });
        QuorvinaQAudioProcessor p;
        p.currentPresetIndex = count > 1 ? 1 : -1;
        loadState (p, block);
        EXPECT_EQ (p.currentPresetIndex, row.expected) << row.text;
        EXPECT_EQ ((int) p.apvts.state.getProperty ("currentPresetIndex"), row.expected) << row.text;
    }

    // The missing attribute is tried apart from the table, whose rows can only set a text.
    QuorvinaQAudioProcessor p;
    p.currentPresetIndex = count > 1 ? 1 : -1;
    loadState (p, defaultStateWith ([] (juce::XmlElement& root) { root.removeAttribute ("currentPresetIndex"); }));
    EXPECT_EQ (p.currentPresetIndex, -1);
}

TEST (PluginState, ParameterValuesAreReadBackLegal)
{
    struct Row { const char* id; const char* text; float expected; };
    // Finite numbers are clamped to the parameter's range, and anything else gives the default. So
    // 1e9 loads as 30 dB, but 1e400 as 0 dB. For b1_type, 99 gives the last choice, 7, while inf
    // gives the default, 2.
    const Row rows[] = {
        { "b1_gain", "12.5", 12.5f },
        { "b1_gain", "nan", 0.0f },       // the default
        { "b1_gain", "-inf", 0.0f },
        { "b1_gain", "1e9", 30.0f },
        { "b1_gain", "-1e300", -30.0f },
        { "b1_gain", "1e400", 0.0f },     // overflows to infinity: the default
        { "b1_gain", "", 0.0f },
        { "b1_gain", "twelve", 0.0f },
        { "b1_gain", "3.14159", 3.1f },   // onto the 0.1 dB interval
        { "b1_freq", "nan", 100.0f },
        { "b1_freq", "5", 20.0f },
        { "b1_freq", "1e6", 40000.0f },
        { "b1_q", "0.0001", 0.1f },
        { "b1_type", "99", 7.0f },
        { "b1_type", "-4", 0.0f },
        { "b1_type", "inf", 2.0f },
        { "b1_on", "7", 1.0f },
        { "g_os", "2", 2.0f },
        { "g_os", "nan", 1.0f },
        { "g_output", "-100", -24.0f },
        { "g_bypass", "0.7", 1.0f },
    };

    for (const auto& row : rows)
    {
        const auto block = defaultStateWith ([&] (juce::XmlElement& root)
        {
            paramElement (root, row.id)->setAttribute ("value", row.text);
        });

        QuorvinaQAudioProcessor p;
        setParameter (p, row.id, p.apvts.getParameter (row.id)->convertFrom0to1 (0.37f));
        loadState (p, block);

        const auto label = juce::String (row.id) + "=" + row.text;
        EXPECT_NEAR (parameterValue (p, row.id), row.expected, 1.0e-4f) << label;
        const float normalised = p.apvts.getParameter (row.id)->getValue();
        EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << label;

        // The tree must hold the corrected value too, or the next save would write the bad one
        // again.
        const auto stored = p.apvts.state.getChildWithProperty ("id", row.id).getProperty ("value");
        EXPECT_NEAR ((double) stored, row.expected, 1.0e-4) << label;
    }
}

TEST (PluginState, ViewSettingsAreKeptFiniteAndInRange)
{
    struct Row { const char* name; const char* text; const char* expected; };   // expected nullptr: removed
    // Finite values are clamped, uiScale to 0.75 to 1.6 and dbView to 6 to 24. Values that are not
    // finite lose their property instead of being replaced by a default.
    const Row rows[] = {
        { "uiScale", "1.25", "1.25" },
        { "uiScale", "2", "1.6" },
        { "uiScale", "0.1", "0.75" },
        { "uiScale", "nan", nullptr },
        { "uiScale", "-inf", nullptr },
        { "dbView", "12", "12" },
        { "dbView", "100", "24.0" },
        { "dbView", "3", "6.0" },
        { "dbView", "inf", nullptr },
    };

    for (const auto& row : rows)
    {
        const auto block = defaultStateWith ([&] (juce::XmlElement& root) { root.setAttribute (row.name, row.text); });
        QuorvinaQAudioProcessor p;
        loadState (p, block);
        const auto label = juce::String (row.name) + "=" + row.text;
        if (row.expected == nullptr)
        {
            EXPECT_FALSE (p.apvts.state.hasProperty (row.name)) << label;
        }
        else
            EXPECT_DOUBLE_EQ ((double) p.apvts.state.getProperty (row.name), juce::String (row.expected).getDoubleValue()) << label;
    }
}

TEST (PluginState, RejectedBlocksChangeNothing)
{
    QuorvinaQAudioProcessor reference;
    const auto valid = saveState (reference);
    // One line without the XML declaration, so that half of it ends with the root element still
    // open.
    const auto validText = xmlOf (valid)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // Takes the magic number and length separately from the text so that they can contradict it.
    auto withHeader = [] (juce::uint32 magic, juce::uint32 length, const juce::String& text)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // The stream grows the block beyond what was written, and flushing trims it to size.
        // Without this the returned copy could be too long, because the stream is destroyed only
        // after `b` is returned.
        out.flush();
        return b;
    };

    // A parser that recurses into each element would go 100000 calls deep on this text.
    const auto deep = juce::String::repeatedString ("<Parameters>", 100000) + juce::String::repeatedString ("</Parameters>", 100000);

    // Marks rows that pass the block's real size. It has to be a number no row tests as a size,
    // and 0 and -5 are both taken.
    constexpr int wholeBlock = std::numeric_limits<int>::min();
    struct Row { const char* name; juce::MemoryBlock block; int size; };
    const Row rows[] = {
        { "size 0", valid, 0 },
        { "negative size", valid, -5 },
        { "header only", valid, 8 },
        { "wrong magic", withHeader (0x21324357, 20, "<Parameters/>"), wholeBlock },
        { "zero length", withHeader (0x21324356, 0, "<Parameters/>"), wholeBlock },
        { "negative length", withHeader (0x21324356, 0x80000000u, "<Parameters/>"), wholeBlock },
        { "another plug-in's root", blockFromText ("<OtherPluginState gain=\"3\"><PARAM id=\"b1_gain\" value=\"9\"/></OtherPluginState>"), wholeBlock },
        { "not XML", blockFromText ("hello, world"), wholeBlock },
        { "cut in half", blockFromText (validText.substring (0, validText.length() / 2)), wholeBlock },
        { "cut inside the header", valid, 6 },
        { "nested 100000 deep", blockFromText (deep), wholeBlock },
        { "DOCTYPE with entities", blockFromText ("<!DOCTYPE Parameters [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><Parameters x=\"&b;\"/>"), wholeBlock },
        { "unterminated character reference", blockFromText ("<Parameters>&#x"), wholeBlock },
        { "two roots", blockFromText ("<Parameters/><Parameters/>"), wholeBlock },
    };

    for (const auto& row : rows)
    {
        QuorvinaQAudioProcessor p;
        setParameter (p, "b1_gain", 7.0f);
        p.undoManager.beginNewTransaction();
        setParameter (p, "b1_gain", 8.0f);
        p.currentPresetIndex = -1;
        p.analyzerChannel = 1;
        p.deltaGainDb = 2.0f;
        p.setDoodleData (sampleDoodle());
        // Taken after the edits above, so the comparison covers them as well as the defaults.
        const auto before = liveStateText (p);
        const int versionBefore = p.doodleVersion.load();

        const int size = row.size == wholeBlock ? (int) row.block.getSize() : row.size;
        // Called directly because some rows pass a size that does not match the block.
        p.setStateInformation (row.block.getData(), size);

        EXPECT_EQ (liveStateText (p), before) << row.name;
        EXPECT_EQ (p.doodleVersion.load(), versionBefore) << row.name;
        EXPECT_EQ (p.getDoodleData(), sampleDoodle()) << row.name;
        EXPECT_EQ (p.analyzerChannel.load(), 1) << row.name;
        EXPECT_EQ (p.deltaGainDb.load(), 2.0f) << row.name;
        // An accepted load empties the undo history, so edits that can still be undone show that
        // the block was refused before it got that far.
        EXPECT_TRUE (p.undoManager.canUndo()) << row.name;
    }

    QuorvinaQAudioProcessor p;
    const auto before = liveStateText (p);
    // A null pointer with a positive size must be refused on the pointer alone.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (liveStateText (p), before);
}

TEST (PluginState, RootTagIsComparedIgnoringCaseAndTheTreeKeepsItsType)
{
    const auto block = defaultStateWith ([] (juce::XmlElement& root)
    {
        root.setTagName ("PARAMETERS");
        paramElement (root, "b1_gain")->setAttribute ("value", -4.0);
    });
    QuorvinaQAudioProcessor p;
    loadState (p, block);
    EXPECT_FLOAT_EQ (parameterValue (p, "b1_gain"), -4.0f);
    // The tree keeps its own type rather than taking the spelling of the loaded root, so later
    // saves write the usual tag.
    EXPECT_EQ (p.apvts.state.getType().toString(), "Parameters");
    EXPECT_EQ (xmlOf (saveState (p))->getTagName(), "Parameters");
}

TEST (PluginState, LoadAsksEveryBandToRestart)
{
    QuorvinaQAudioProcessor p;
    // Cleared first, so a flag found set afterwards must come from the load.
    for (auto& flag : p.bandEngine.bandResetRequested)
        flag = false;
    loadState (p, saveState (p));
    for (int b = 0; b < QuorvinaQAudioProcessor::numBands; ++b)
        EXPECT_TRUE (p.bandEngine.bandResetRequested[b].load()) << "band " << b + 1;
}

TEST (PluginState, ParametersTheStateDoesNotMentionTakeTheirDefaults)
{
    QuorvinaQAudioProcessor p;
    setParameter (p, "b3_gain", 9.0f);
    setParameter (p, "g_output", 6.0f);
    // Names one parameter only. The other two were moved to 9 and 6 dB and must return to 0, not
    // keep the values they had before the load.
    loadState (p, blockFromText ("<Parameters stateVersion=\"2\"><PARAM id=\"b1_gain\" value=\"-2\"/></Parameters>"));
    EXPECT_FLOAT_EQ (parameterValue (p, "b1_gain"), -2.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "b3_gain"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "g_output"), 0.0f);
}
