/*
 * Pins how older states are brought to version 2. A table runs migrateLegacyState on small trees
 * and compares the results as text. A second test sends a version 1 block through the processor's
 * load and saves it again, which covers the place of the migration in the load path.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "processor/StateMigration.h"

using namespace state_test;

namespace
{
juce::ValueTree treeFromXml (const char* xml)
{
    return juce::ValueTree::fromXml (xml);
}

// Both sides of a comparison go through the same parse and print, so spacing inside the expected
// tags is free, but the order of attributes and children counts.
juce::String textOf (const juce::ValueTree& tree)
{
    return tree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

TEST (StateMigration, OlderStatesAreBroughtToVersionTwo)
{
    struct Row { const char* name; const char* input; const char* expected; };
    // Retired items go even from a state already at version 2, so the clean-up may not be skipped
    // on that version number, while a version of 3 must not be lowered.
    const Row rows[] = {
        { "no version",
          R"(<Parameters><PARAM id="b1_gain" value="3"/></Parameters>)",
          R"(<Parameters stateVersion="2"><PARAM id="b1_gain" value="3"/></Parameters>)" },
        { "version 1 with auto-gain and loudness match",
          R"(<Parameters stateVersion="1" abLoudnessMatch="1"><PARAM id="g_autogain" value="1"/><PARAM id="b1_gain" value="3"/></Parameters>)",
          R"(<Parameters stateVersion="2"><PARAM id="b1_gain" value="3"/></Parameters>)" },
        { "version 0, auto-gain twice and last",
          R"(<Parameters stateVersion="0"><PARAM id="g_autogain" value="1"/><PARAM id="b1_gain" value="3"/><PARAM id="g_autogain" value="0"/></Parameters>)",
          R"(<Parameters stateVersion="2"><PARAM id="b1_gain" value="3"/></Parameters>)" },
        { "version 2 keeps its items but loses the retired ones",
          R"(<Parameters stateVersion="2" abLoudnessMatch="0" uiScale="1.2"><PARAM id="g_autogain" value="1"/></Parameters>)",
          R"(<Parameters stateVersion="2" uiScale="1.2"/>)" },
        { "a newer version stays",
          R"(<Parameters stateVersion="3"><PARAM id="b1_gain" value="3"/></Parameters>)",
          R"(<Parameters stateVersion="3"><PARAM id="b1_gain" value="3"/></Parameters>)" },
        { "a version that is not a number counts as none",
          R"(<Parameters stateVersion="nan"/>)",
          R"(<Parameters stateVersion="2"/>)" },
        { "negative version",
          R"(<Parameters stateVersion="-7"/>)",
          R"(<Parameters stateVersion="2"/>)" },
        { "auto-gain is matched by id only on PARAM children",
          R"(<Parameters stateVersion="1"><Other id="g_autogain"/><PARAM id="g_autogainx" value="1"/></Parameters>)",
          R"(<Parameters stateVersion="2"><Other id="g_autogain"/><PARAM id="g_autogainx" value="1"/></Parameters>)" },
    };

    for (const auto& row : rows)
    {
        auto tree = treeFromXml (row.input);
        // Works in place: a ValueTree is a handle to shared data, so the change shows in tree
        // afterwards.
        migrateLegacyState (tree);
        EXPECT_EQ (textOf (tree), textOf (treeFromXml (row.expected))) << row.name;
    }
}

TEST (StateMigration, LoadingAVersionOneStateRemovesTheRetiredItems)
{
    const auto block = defaultStateWith ([] (juce::XmlElement& root)
    {
        root.setAttribute ("stateVersion", 1);
        root.setAttribute ("abLoudnessMatch", 1);
        auto* autogain = root.createNewChildElement ("PARAM");
        autogain->setAttribute ("id", "g_autogain");
        autogain->setAttribute ("value", 1.0);
        // An ordinary value changes as well, to show that the rest of the block is applied along
        // with the clean-up. The lookup needs b2_freq to be in the default state.
        paramElement (root, "b2_freq")->setAttribute ("value", 250.0);
    });

    QuorvinaQAudioProcessor p;
    loadState (p, block);
    const auto& live = p.apvts.state;
    EXPECT_EQ ((int) live.getProperty ("stateVersion"), 2);
    EXPECT_FALSE (live.hasProperty ("abLoudnessMatch"));
    EXPECT_FALSE (live.getChildWithProperty ("id", "g_autogain").isValid());
    EXPECT_FLOAT_EQ (parameterValue (p, "b2_freq"), 250.0f);

    // Saving again shows that the version is written as 2 and auto-gain does not come back.
    auto saved = xmlOf (saveState (p));
    EXPECT_EQ (saved->getIntAttribute ("stateVersion"), 2);
    EXPECT_EQ (paramElement (*saved, "g_autogain"), nullptr);
}
