#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The version that getStateInformation writes and every load brings a tree up to.
constexpr int currentStateVersion = 2;

// Brings a loaded parameter state tree to the current version, in place and without undo:
// removes the retired auto-gain parameter and the retired A/B loudness-match switch, and marks
// the tree with the current "stateVersion" when it was older (or carried no usable version).
// A newer version number is left as it is.
void migrateLegacyState (juce::ValueTree& tree);
