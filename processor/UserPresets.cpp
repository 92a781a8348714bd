#include "processor/UserPresets.h"

#include "processor/MusicFolder.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "processor/StateBlockReader.h"
#include "processor/StateValues.h"

#include <map>

namespace
{
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            result += juce::String::charToString (*p);
    return result;
}
} // namespace

//==============================================================================
juce::String userPresetFileStem (const juce::String& presetName)
{
    return juce::File::createLegalFileName (withoutControlCharacters (presetName));
}

juce::File userPresetFileIn (const juce::File& folder, const juce::String& presetName)
{
    const auto stem = userPresetFileStem (presetName);
    if (stem.isEmpty() || folder == juce::File())
        return {};

    // Joined as text rather than through getChildFile, which reads a leading "~" or ".." as a
    // path of its own; the stem holds no separator, so the result is one entry of the folder.
    const auto fileName = stem + userPresetExtension;
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};
    return file;
}

UserPresetFileContent readUserPresetFile (const juce::File& file)
{
    UserPresetFileContent content;
    if (! file.existsAsFile())
        return content;

    content.status = UserPresetLoadStatus::fileTooLarge;
    if (file.getSize() > maxUserPresetFileBytes)
        return content;

    content.status = UserPresetLoadStatus::malformedFile;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return content;

    // Read at most one byte beyond the cap: the file may have grown since its size was taken.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxUserPresetFileBytes + 1);
    if ((std::int64_t) bytes.getSize() > maxUserPresetFileBytes)
    {
        content.status = UserPresetLoadStatus::fileTooLarge;
        return content;
    }

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    if (! isPlainXmlWithinDepth (text, maxStateXmlDepth))
        return content;

    content.xml = juce::parseXML (text);
    if (content.xml != nullptr)
        content.status = UserPresetLoadStatus::applied;
    return content;
}

//==============================================================================
juce::File QuorvinaQAudioProcessor::getPresetFolder()
{
    const auto music = userMusicFolder();
    if (music == juce::File())
        return {};

    const auto maker = music.getChildFile ("Quorvina");
    const auto product = maker.getChildFile ("Kelvane EQ");

    if (! presetFolderMigrated)
    {
        presetFolderMigrated = true;
        // Presets kept by the maker's sibling product come along once, while this product has
        // no folder of its own yet. What the copy achieves is not checked: a failed or partial
        // copy leaves whatever it made.
        const auto sibling = maker.getChildFile ("ZINNET EQ 2");
        if (! product.isDirectory() && sibling.isDirectory() && sibling != product)
            sibling.copyDirectoryTo (product);
    }

    return product.getChildFile ("Presets");
}

juce::StringArray QuorvinaQAudioProcessor::getUserPresetNames()
{
    juce::StringArray names;
    const auto folder = getPresetFolder();
    if (! folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + userPresetExtension))
    {
        // Only files that their listed name leads back to: a file put there by hand with a name
        // that saving would have made legal differently could be neither loaded nor deleted.
        const auto name = file.getFileNameWithoutExtension();
        if (userPresetFileIn (folder, name) == file)
            names.add (name);
    }
    names.sort (false);
    return names;
}

UserPresetSaveResult QuorvinaQAudioProcessor::saveUserPreset (const juce::String& name)
{
    UserPresetSaveResult result;
    result.status = UserPresetSaveStatus::invalidName;
    if (userPresetFileStem (name).isEmpty())
        return result;

    const auto folder = getPresetFolder();
    result.status = UserPresetSaveStatus::folderUnknown;
    if (folder == juce::File())
        return result;

    const auto file = userPresetFileIn (folder, name);
    result.status = UserPresetSaveStatus::invalidName;
    if (file == juce::File())
        return result;

    result.status = UserPresetSaveStatus::folderNotCreated;
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return result;

    // copyState flushes the current parameter values into the tree under the state's lock.
    result.status = UserPresetSaveStatus::writeFailed;
    const auto xml = apvts.copyState().createXml();
    if (xml == nullptr || ! xml->writeTo (file))
        return result;

    currentUserPresetName = name;
    currentPresetIndex = -1;
    result.status = UserPresetSaveStatus::saved;
    return result;
}

UserPresetLoadResult QuorvinaQAudioProcessor::loadUserPreset (const juce::String& name)
{
    UserPresetLoadResult result;
    result.status = UserPresetLoadStatus::invalidName;
    if (userPresetFileStem (name).isEmpty())
        return result;

    const auto folder = getPresetFolder();
    result.status = UserPresetLoadStatus::folderUnknown;
    if (folder == juce::File())
        return result;

    auto content = readUserPresetFile (userPresetFileIn (folder, name));
    result.status = content.status;
    if (content.xml == nullptr)
        return result;

    const auto tree = juce::ValueTree::fromXml (*content.xml);
    if (! tree.isValid())
    {
        result.status = UserPresetLoadStatus::malformedFile;
        return result;
    }

    // The first "PARAM" child of each identifier counts; later ones are ignored.
    std::map<juce::String, juce::ValueTree> firstParamById;
    for (const auto& child : tree)
        if (child.hasType (paramType))
            firstParamById.emplace (child.getProperty (idProperty).toString(), child);

    applyPresetAsOneStep (name, [&]
    {
        for (auto* parameter : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;
            const auto found = firstParamById.find (ranged->getParameterID());
            if (found == firstParamById.end())
                continue;

            // A missing value reads as 0, which the range then clamps; a value that is present
            // but no finite number would reach the parameter as NaN, so it is left out.
            double value = 0.0;
            if (found->second.hasProperty (valueProperty))
            {
                const auto number = readStateNumber (found->second.getProperty (valueProperty));
                if (! number.has_value())
                {
                    ++result.skippedValues;
                    continue;
                }
                value = *number;
            }

            // Clamped as a double first: a double beyond the float range has no float value.
            const auto& range = ranged->getNormalisableRange();
            const double clamped = juce::jlimit ((double) range.start, (double) range.end, value);
            if (clamped != value)
                ++result.clampedValues;
            ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) clamped));
        }
    });

    currentUserPresetName = name;
    currentPresetIndex = -1;
    return result;
}

bool QuorvinaQAudioProcessor::deleteUserPreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto folder = getPresetFolder();
    const auto file = userPresetFileIn (folder, name);
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    if (isCurrentUserPreset (name))
        currentUserPresetName = {};
    return true;
}
