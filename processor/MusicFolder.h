#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The user's music folder, below which the user presets live. The one place that asks the
// platform: on Windows the shell's per-user music folder, on Linux $XDG_MUSIC_DIR from
// user-dirs.dirs or ~/Music, as JUCE resolves them. Nothing is created.
// An empty File when the platform cannot name a usable folder (no home folder, an empty or
// relative path, the file-system root), so that callers fail instead of writing to the root.
juce::File userMusicFolder();

// Lets tests point the music folder at a temporary directory (never at the real home).
// An empty File stands for "the platform cannot name one"; std::nullopt restores the platform's.
// Process-wide; message thread only.
void overrideUserMusicFolder (std::optional<juce::File> folder);
