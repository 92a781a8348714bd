#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// User preset files: one ".eqpreset" file per preset, holding the parameter state tree as XML.
// Names come from the user and files from disk, so every path is built inside the preset folder
// and every file is vetted before a value of it reaches a parameter.

inline constexpr const char* userPresetExtension = ".eqpreset";

// Preset files beyond this size are refused unread; a full state is some tens of kilobytes.
inline constexpr std::int64_t maxUserPresetFileBytes = 1 << 20;

// The file name (without extension) a preset name is kept under: the name made legal by
// juce::File::createLegalFileName, with control characters removed as well. Empty when nothing
// legal is left; such a name cannot be saved, loaded or deleted.
juce::String userPresetFileStem (const juce::String& presetName);

// The preset file for a name inside folder, or an empty File when the name has no legal stem,
// the folder is unknown, or the resulting path would lie anywhere but directly in the folder
// ("~", "..", separators, absolute paths).
juce::File userPresetFileIn (const juce::File& folder, const juce::String& presetName);

// Why a user preset load did or did not apply. Anything but `applied` left the parameters,
// the undo history and the current preset names untouched.
enum class UserPresetLoadStatus
{
    applied,
    invalidName,     // empty, or nothing legal is left of it as a file name
    folderUnknown,   // the platform cannot name a music folder
    fileMissing,
    fileTooLarge,    // above maxUserPresetFileBytes
    malformedFile    // unreadable, not plain well-formed XML (a DOCTYPE included), or no tree
};

struct UserPresetLoadResult
{
    UserPresetLoadStatus status = UserPresetLoadStatus::fileMissing;
    // Parameter values of an applied file that were not finite numbers ("nan", "inf", words):
    // left out, the parameter keeps its value.
    int skippedValues = 0;
    // Finite values outside a parameter's range: applied clamped to the range.
    int clampedValues = 0;

    bool wasApplied() const noexcept { return status == UserPresetLoadStatus::applied; }
    explicit operator bool() const noexcept { return wasApplied(); }
};

// Why a user preset save did or did not write its file. Anything but `saved` left the current
// preset names untouched, so a caller can keep asking for a name and say what went wrong.
enum class UserPresetSaveStatus
{
    saved,
    invalidName,        // empty, or nothing legal is left of it as a file name
    folderUnknown,      // the platform cannot name a music folder
    folderNotCreated,   // the preset folder is missing and could not be made
    writeFailed         // no state to write, or the file could not be written (not writable, disk full)
};

struct UserPresetSaveResult
{
    UserPresetSaveStatus status = UserPresetSaveStatus::writeFailed;

    bool wasSaved() const noexcept { return status == UserPresetSaveStatus::saved; }
    explicit operator bool() const noexcept { return wasSaved(); }
};

// Reads and parses a preset file: refused when larger than maxUserPresetFileBytes or when its
// text is not plain well-formed XML. `status` tells which; on success xml holds the root.
struct UserPresetFileContent
{
    UserPresetLoadStatus status = UserPresetLoadStatus::fileMissing;
    std::unique_ptr<juce::XmlElement> xml;
};
UserPresetFileContent readUserPresetFile (const juce::File& file);
