#pragma once

// What the timetable and save-prompt tests share: HOME, the settings folder and the music folder
// (so the preset folder) in a fresh temporary folder, synthesised mouse events, the message loop
// and PNG output.

#include "TempFolder.h"
#include "ChalkTestSupport.h"
#include "TestMouseEvents.h"

#include "processor/MusicFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>

namespace preset_browser_test_support
{
// A temporary home with its music folder; the real home is never read or written. Restores the
// environment and the platform's music folder when it goes.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        root = kelvane::test::makeUniqueTempFolder ("kelvane-preset-browser-test");
        keep ("HOME", savedHome);
        keep ("XDG_CONFIG_HOME", savedConfig);
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        music = root.getChildFile ("Music");
        music.createDirectory();
        overrideUserMusicFolder (music);
    }

    ~TemporaryHome()
    {
        overrideUserMusicFolder (std::nullopt);
        restore ("HOME", savedHome);
        restore ("XDG_CONFIG_HOME", savedConfig);
        root.deleteRecursively();
    }

    juce::File presetFolder() const { return music.getChildFile ("Quorvina").getChildFile ("Kelvane EQ").getChildFile ("Presets"); }
    // Every file below the temporary home but the desktop's own (settings, caches), so a
    // preset name that led out of the preset folder would show here.
    juce::Array<juce::File> presetFiles() const
    {
        juce::Array<juce::File> files;
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
            if (! f.isAChildOf (root.getChildFile (".config")) && ! f.isAChildOf (root.getChildFile (".cache")))
                files.add (f);
        return files;
    }

    juce::File root, music;

private:
    static void keep (const char* name, std::optional<std::string>& saved)
    {
        if (const char* value = std::getenv (name))
            saved = value;
    }
    static void restore (const char* name, const std::optional<std::string>& saved)
    {
        if (saved.has_value())
            setenv (name, saved->c_str(), 1);
        else
            unsetenv (name);
    }

    std::optional<std::string> savedHome, savedConfig;
};

using kelvane::test::mouseEventAt;

// Runs the message loop briefly: text editors and buttons post their key and click messages.
inline void pump (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

using kelvane::test::writePng;
} // namespace preset_browser_test_support
