/*
 * Keeps one flag, whether the first lesson was finished, in an XML properties file under the
 * user's application-data folder. The options supply the file's folder and name as well as its
 * format, and both accessors build a short-lived PropertiesFile from them, so reading and writing
 * use one path.
 */
#include "ui/editor/EditorSettings.h"

namespace kelvane::ui
{
juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Kelvane EQ";
    options.filenameSuffix = "settings";
    options.folderName = "Quorvina";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File settingsFileLocation()
{
    // JUCE's own default on Linux is a visible folder in the home directory; the application-data
    // folder is where such files belong.
    const auto options = makeSettingsOptions();
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

bool isLessonDone()
{
    juce::PropertiesFile settings (settingsFileLocation(), makeSettingsOptions());
    // A missing file or key reads as false.
    return settings.getBoolValue ("lessonDone", false);
}

void markLessonDone()
{
    juce::PropertiesFile settings (settingsFileLocation(), makeSettingsOptions());
    settings.setValue ("lessonDone", true);
    // Writes at once instead of leaving it to the 3000 ms delay set in the options.
    settings.saveIfNeeded();
}
} // namespace kelvane::ui
