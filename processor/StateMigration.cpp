/*
 * Works on the caller's tree directly, passing no undo manager, and writes the version last, after
 * the retired entries are gone.
 */
#include "processor/StateMigration.h"

#include "processor/StateValues.h"

void migrateLegacyState (juce::ValueTree& tree)
{
    const auto version = readStateNumber (tree.getProperty ("stateVersion"));

    // Counts down because removing a child moves the later ones forward by one index.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == "g_autogain")
            tree.removeChild (i, nullptr);
    }

    tree.removeProperty ("abLoudnessMatch", nullptr);

    // A version that is not a number counts as absent, that is 0.
    if (! version.has_value() || *version < currentStateVersion)
        tree.setProperty ("stateVersion", currentStateVersion, nullptr);
}
