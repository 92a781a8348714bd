#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kelvane::ui
{
// The editor's small settings file, which records whether the first-run lesson was finished.
// It is opened anew for every access and closed right after.
juce::PropertiesFile::Options makeSettingsOptions();
// Where the settings file lives: "Kelvane EQ.settings" in the maker folder "Quorvina" of the
// user's application-data folder (on Linux $XDG_CONFIG_HOME or ~/.config).
juce::File settingsFileLocation();
bool isLessonDone();
void markLessonDone();
} // namespace kelvane::ui
