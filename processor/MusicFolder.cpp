#include "processor/MusicFolder.h"

namespace
{
std::optional<juce::File>& musicFolderOverride()
{
    static std::optional<juce::File> folder;
    return folder;
}

// JUCE builds relative paths onto "/" when it has nothing to build on (an unknown home turns
// "~/Music" into "/Music"), so only an absolute path below the root is taken.
bool isUsableFolderPath (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && folder.getParentDirectory() != folder;
}
} // namespace

juce::File userMusicFolder()
{
    if (const auto& forced = musicFolderOverride(); forced.has_value())
        return isUsableFolderPath (*forced) ? *forced : juce::File();

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (! isUsableFolderPath (home))
        return {};

    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return isUsableFolderPath (music) ? music : juce::File();
}

void overrideUserMusicFolder (std::optional<juce::File> folder)
{
    musicFolderOverride() = std::move (folder);
}
