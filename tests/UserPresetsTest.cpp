/*
 * Runs the processor's user preset operations (save, list, load, delete and the checks for the
 * preset in use) against real files in a temporary folder tree. The fixture redirects the music
 * folder lookup, and the processors built in a test find their preset folder through that
 * redirection, so it has to be in place before they touch the disk. Tests set parameters and the
 * current preset fields directly, call an operation, then compare its result, the files on disk, a
 * snapshot of the parameters and the undo history. The larger tests are tables of rows, and each
 * row first puts back the state that the previous one may have changed.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "PresetTestSupport.h"

#include "processor/MusicFolder.h"

using namespace preset_test_support;

namespace
{
// A music folder three levels below a temporary root, so that a path escaping the preset folder
// still lands inside the root where the test can see it. The real home is never used.
class UserPresetsTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so a test does not go on without
    // its temporary folders. TearDown still runs in that case.
    void SetUp() override
    {
        root = kelvane::test::makeUniqueTempFolder ("kelvane-presets-test");
        ASSERT_TRUE (root.isDirectory());
        music = root.getChildFile ("home").getChildFile ("user").getChildFile ("Music");
        ASSERT_TRUE (music.createDirectory().wasOk());
        // The redirection is set before the processor is built, so neither its constructor nor a
        // later call can look up the real music folder.
        overrideUserMusicFolder (music);
        processor = std::make_unique<QuorvinaQAudioProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first, while the redirection still holds. Passing nullopt then lifts
        // the redirection, which is different from passing an empty File: that stands for a music
        // folder that is not known. The tree is deleted last, when no processor of the fixture is
        // left to use it.
        processor.reset();
        overrideUserMusicFolder (std::nullopt);
        root.deleteRecursively();
    }

    // These three paths are put together from the fixture's own music folder and not asked of the
    // processor, so they stay the same when a test redirects the lookup elsewhere, and they can be
    // compared with what the processor reports.
    juce::File productFolder() const { return music.getChildFile ("Quorvina").getChildFile ("Kelvane EQ"); }
    juce::File siblingFolder() const { return music.getChildFile ("Quorvina").getChildFile ("ZINNET EQ 2"); }
    juce::File presetFolder() const { return productFolder().getChildFile ("Presets"); }

    // Every file below the temporary root.
    juce::Array<juce::File> allFiles() const { return root.findChildFiles (juce::File::findFiles, true, "*"); }

    // Puts a file in place without going through saving, so both its name and its contents can be
    // ones that saving would not produce. A failed assertion leaves only this helper, and the
    // calling test carries on with the failure recorded.
    void writePresetFile (const juce::String& fileName, const juce::String& text)
    {
        ASSERT_TRUE (presetFolder().createDirectory().wasOk());
        ASSERT_TRUE (presetFolder().getChildFile (fileName).replaceWithText (text));
    }

    // Reads the parameter in its real unit, such as Hz or dB, not as the normalised 0 to 1 value.
    float value (const char* id) { return processor->apvts.getRawParameterValue (id)->load(); }
    // Takes a real value and converts it, because the host-notifying setter expects the normalised
    // 0 to 1 range. Passing 250 Hz straight in would be far out of that range.
    void set (const char* id, float realValue)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }

    juce::File root, music;
    // Held by pointer so that TearDown can destroy it before the redirection is lifted, and SetUp
    // can build it after the redirection is set.
    std::unique_ptr<QuorvinaQAudioProcessor> processor;
};

// The parameter text is inserted as it is, without escaping, so a row can pass elements, a long
// comment or nothing at all. Empty text still gives a well-formed document, one that holds no
// values.
juce::String presetWithParams (const juce::String& params, const juce::String& rootTag = "Parameters")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + rootTag + " stateVersion=\"2\">\r\n" + params + "</" + rootTag + ">\r\n";
}
} // namespace

TEST_F (UserPresetsTest, SaveListLoadDeleteRoundTrip)
{
    set ("b1_freq", 250.0f);
    set ("b2_gain", -4.5f);
    set ("g_output", 3.0f);
    // Starts from a factory index so that the -1 checked after saving can only come from the save
    // itself.
    processor->currentPresetIndex = 3;
    const auto saved = parameterSnapshot (*processor);

    // The slash and the question mark cannot be part of the file name and are dropped, so this
    // name is kept as LeadVox.eqpreset. The processor remembers the name as typed, while the
    // listing shows the one taken from the file.
    ASSERT_TRUE (processor->saveUserPreset ("Lead/Vox?"));
    const auto file = presetFolder().getChildFile ("LeadVox.eqpreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Parameters"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"b1_freq\" value=\"250.0\"/>"));
    EXPECT_EQ (processor->currentUserPresetName, "Lead/Vox?");
    EXPECT_EQ (processor->currentPresetIndex, -1);
    EXPECT_EQ (processor->getUserPresetNames(), juce::StringArray ({ "LeadVox" }));

    // Moves the parameters away from the saved values, so a load that did nothing could not match
    // the saved snapshot. The new snapshot is what undo has to bring back.
    setEveryParameterAwayFromDefault (*processor, 11);
    processor->currentPresetIndex = 2;
    const auto changed = parameterSnapshot (*processor);
    for (auto& flag : processor->bandEngine.bandResetRequested)
        flag.store (false);

    // The reset flags were cleared just before, so finding them set afterwards shows that the load
    // requested a reset of each band.
    const auto result = processor->loadUserPreset ("LeadVox");
    EXPECT_EQ (result.status, UserPresetLoadStatus::applied);
    EXPECT_EQ (result.skippedValues, 0);
    EXPECT_EQ (result.clampedValues, 0);
    EXPECT_EQ (parameterSnapshot (*processor), saved);
    EXPECT_EQ (processor->currentUserPresetName, "LeadVox");
    EXPECT_EQ (processor->currentPresetIndex, -1);
    for (auto& flag : processor->bandEngine.bandResetRequested)
        EXPECT_TRUE (flag.load());
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Preset: LeadVox");

    // One undo step has to take back the whole load, which shows that all the parameter changes
    // were gathered in a single transaction.
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (parameterSnapshot (*processor), changed);

    EXPECT_TRUE (processor->deleteUserPreset ("LeadVox"));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (processor->getUserPresetNames().isEmpty());
    EXPECT_TRUE (processor->currentUserPresetName.isEmpty());
    // The file is already gone, so a second delete reports failure.
    EXPECT_FALSE (processor->deleteUserPreset ("LeadVox"));
}

TEST_F (UserPresetsTest, SavingAnExistingNameOverwritesIt)
{
    set ("b1_gain", 2.0f);
    ASSERT_TRUE (processor->saveUserPreset ("Pad"));
    set ("b1_gain", 6.0f);
    ASSERT_TRUE (processor->saveUserPreset ("Pad"));
    EXPECT_EQ (processor->getUserPresetNames(), juce::StringArray ({ "Pad" }));

    // Moves the gain off 6 dB first, so reading 6 afterwards proves that the load wrote it, and
    // that the file holds the second save and not the first value of 2 dB.
    set ("b1_gain", 0.0f);
    ASSERT_TRUE (processor->loadUserPreset ("Pad"));
    EXPECT_FLOAT_EQ (value ("b1_gain"), 6.0f);
}

// Uppercase letters sort before lowercase ones, so B comes before a, where a sort that ignored
// case would start with a. The test counts on a file system that tells case apart, since b and B
// have to be two files.
TEST_F (UserPresetsTest, NamesListCaseSensitivelySortedAndOnlyPresetFiles)
{
    for (const char* name : { "b", "a", "B" })
        ASSERT_TRUE (processor->saveUserPreset (name));
    ASSERT_TRUE (presetFolder().getChildFile ("notes.txt").replaceWithText ("x"));
    // A folder that carries the preset extension and a preset file one level down must both stay
    // out of the list: only files directly in the preset folder count.
    ASSERT_TRUE (presetFolder().getChildFile ("Folder.eqpreset").createDirectory().wasOk());
    ASSERT_TRUE (presetFolder().getChildFile ("Sub").getChildFile ("Deep.eqpreset").create().wasOk());

    EXPECT_EQ (processor->getUserPresetNames(), juce::StringArray ({ "B", "a", "b" }));
}

TEST_F (UserPresetsTest, WithoutAFolderNothingListsOrLoadsAndTheFirstSaveCreatesIt)
{
    ASSERT_FALSE (presetFolder().exists());
    EXPECT_TRUE (processor->getUserPresetNames().isEmpty());
    // The music folder is known here and only the file is absent, so the status is fileMissing and
    // not folderUnknown. The failed load must leave no undo step behind either.
    EXPECT_EQ (processor->loadUserPreset ("Pad").status, UserPresetLoadStatus::fileMissing);
    EXPECT_FALSE (processor->deleteUserPreset ("Pad"));
    EXPECT_FALSE (processor->undoManager.canUndo());

    EXPECT_TRUE (processor->saveUserPreset ("Pad"));
    EXPECT_TRUE (presetFolder().getChildFile ("Pad.eqpreset").existsAsFile());
}

// Without a music folder the preset folder would be built on the file-system root.
TEST_F (UserPresetsTest, UnknownMusicFolderFailsEveryOperation)
{
    // An empty File makes the lookup answer that there is no music folder. The processor under
    // test is built after this, and TearDown lifts the redirection again.
    overrideUserMusicFolder (juce::File());
    QuorvinaQAudioProcessor p;
    p.currentUserPresetName = "Mine";
    p.currentPresetIndex = 2;

    EXPECT_EQ (p.getPresetFolder(), juce::File());
    EXPECT_FALSE (p.saveUserPreset ("Pad"));
    EXPECT_TRUE (p.getUserPresetNames().isEmpty());
    EXPECT_EQ (p.loadUserPreset ("Pad").status, UserPresetLoadStatus::folderUnknown);
    EXPECT_FALSE (p.deleteUserPreset ("Pad"));
    // Failed operations leave the name and index of the current preset as they were.
    EXPECT_EQ (p.currentUserPresetName, "Mine");
    EXPECT_EQ (p.currentPresetIndex, 2);
    EXPECT_FALSE (juce::File ("/Quorvina").exists());
}

TEST_F (UserPresetsTest, EmptyNamesAreRefused)
{
    EXPECT_FALSE (processor->saveUserPreset (""));
    // No preset folder exists at this point, yet the answer is invalidName and not fileMissing, so
    // the name is judged before the file is looked for.
    EXPECT_EQ (processor->loadUserPreset ("").status, UserPresetLoadStatus::invalidName);
    EXPECT_FALSE (processor->deleteUserPreset (""));
    EXPECT_TRUE (allFiles().isEmpty());
}

// A name the user typed never leads outside the preset folder; what cannot be made a legal name
// is refused, and every name that lists can be loaded and deleted.
TEST_F (UserPresetsTest, HostileNamesStayInsideThePresetFolder)
{
    // For a refused row listedAs stays empty. For the others it is the name left after the
    // characters that are not allowed are taken out and the length is cut.
    struct Row { const char* what; juce::String name; bool refused; juce::String listedAs; };
    // Separators are removed, not interpreted: "a/../../b" loses its three slashes and becomes
    // "a....b", an ordinary file name. Dots and tildes survive because without a separator they
    // lead nowhere. The 300 character name is cut to 128, and a name with nothing left after the
    // removal is refused.
    const Row rows[] = {
        { "parent path", "../escape", false, "..escape" },
        { "two dots", "..", false, ".." },
        { "three dots", "...", false, "..." },
        { "one dot", ".", false, "." },
        { "tilde", "~", false, "~" },
        { "tilde user", "~root", false, "~root" },
        { "tilde path", "~/x", false, "~x" },
        { "absolute", "/etc/evil", false, "etcevil" },
        { "deep escape", "a/../../b", false, "a....b" },
        { "drive letter", "C:\\evil", false, "Cevil" },
        { "control characters", "tab\there\nand\x01 there", false, "tabhereand there" },
        { "long", juce::String::repeatedString ("x", 300), false, juce::String::repeatedString ("x", 128) },
        { "only separators", "///", true, {} },
        { "only illegal characters", "?*:|<>\"", true, {} },
        { "only control characters", "\x01\x02\n\r\t", true, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Checked before anything is written, so a faulty path never reaches the disk.
        const auto file = userPresetFileIn (processor->getPresetFolder(), row.name);
        // All three operations have to agree on a refusal, and no file may appear anywhere below
        // the root, not just in the preset folder.
        if (row.refused)
        {
            EXPECT_EQ (file, juce::File());
            EXPECT_FALSE (processor->saveUserPreset (row.name));
            EXPECT_EQ (processor->loadUserPreset (row.name).status, UserPresetLoadStatus::invalidName);
            EXPECT_FALSE (processor->deleteUserPreset (row.name));
            EXPECT_TRUE (allFiles().isEmpty());
            continue;
        }
        ASSERT_EQ (file.getParentDirectory(), presetFolder());

        ASSERT_TRUE (processor->saveUserPreset (row.name));
        for (const auto& written : allFiles())
            EXPECT_EQ (written.getParentDirectory(), presetFolder()) << written.getFullPathName();

        // Exactly one name is expected because each accepted row deletes its file at the end. The
        // typed name and the listed name must both load, as they lead to the same file.
        ASSERT_EQ (processor->getUserPresetNames(), juce::StringArray (row.listedAs));
        EXPECT_TRUE (processor->loadUserPreset (row.name));
        EXPECT_TRUE (processor->loadUserPreset (row.listedAs));
        EXPECT_TRUE (processor->deleteUserPreset (row.listedAs));
        EXPECT_TRUE (allFiles().isEmpty());
    }
}

// A save that writes nothing says why, so the save prompt can stay open and show it; the current
// preset names change only when the file was written.
TEST_F (UserPresetsTest, SaveSaysWhyNothingWasWritten)
{
    using S = UserPresetSaveStatus;
    // The prepare step builds the obstacle for its row on a freshly emptied product folder. An
    // assertion that fails inside one returns from that lambda only.
    struct Row { const char* what; juce::String name; std::function<void()> prepare; S status; };
    // The last two failures are made with real obstacles: a plain file at the folder's path keeps
    // the folder from being created, and a folder that is not empty at the file's path cannot be
    // replaced by a file.
    const Row rows[] = {
        { "saved", "Pad", [] {}, S::saved },
        { "empty", "", [] {}, S::invalidName },
        { "question marks", "???", [] {}, S::invalidName },
        { "slashes", "//", [] {}, S::invalidName },
        { "colon", ":", [] {}, S::invalidName },
        { "no music folder", "Pad", [] { overrideUserMusicFolder (juce::File()); }, S::folderUnknown },
        { "a file where the preset folder belongs", "Pad",
          [this] { ASSERT_TRUE (productFolder().createDirectory().wasOk()); ASSERT_TRUE (presetFolder().replaceWithText ("x")); },
          S::folderNotCreated },
        { "a folder with contents where the file belongs", "Pad",
          [this] { ASSERT_TRUE (presetFolder().getChildFile ("Pad.eqpreset").getChildFile ("keep").create().wasOk()); },
          S::writeFailed },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Clears what the previous row left on disk and restores the redirection, which the row
        // without a music folder had emptied. This has to come before prepare, or it would wipe
        // out the obstacle just built.
        productFolder().deleteRecursively();
        overrideUserMusicFolder (music);
        row.prepare();
        processor->currentUserPresetName = "Before";
        processor->currentPresetIndex = 3;

        const auto result = processor->saveUserPreset (row.name);
        EXPECT_EQ (result.status, row.status);
        EXPECT_EQ ((bool) result, row.status == S::saved);
        // After a successful save the name is the typed one and the index is -1. After a failure
        // both keep the values set just before the call.
        EXPECT_EQ (processor->currentUserPresetName, result ? row.name : juce::String ("Before"));
        EXPECT_EQ (processor->currentPresetIndex, result ? -1 : 3);
        // Asks for a plain file on purpose: in the writeFailed row something does exist at this
        // path, but it is a folder.
        EXPECT_EQ (presetFolder().getChildFile ("Pad.eqpreset").existsAsFile(), row.status == S::saved);
    }
    overrideUserMusicFolder (music);
}

// A file put into the folder by hand under a name that saving would have made legal differently
// could be neither loaded nor deleted by its listed name, so it is not listed.
TEST_F (UserPresetsTest, FilesThatTheirNameCannotReachAreNotListed)
{
    // Only the first name survives being made legal unchanged. The second would turn into "ab" and
    // the last into "bell", which lead to other files, and the third has nothing in front of its
    // extension.
    writePresetFile ("Good.eqpreset", presetWithParams ({}));
    writePresetFile ("a:b.eqpreset", presetWithParams ({}));
    writePresetFile (".eqpreset", presetWithParams ({}));
    writePresetFile ("bell\x07.eqpreset", presetWithParams ({}));

    const auto names = processor->getUserPresetNames();
    EXPECT_EQ (names, juce::StringArray ({ "Good" }));
    for (const auto& name : names)
        EXPECT_TRUE (processor->loadUserPreset (name)) << name;
}

TEST_F (UserPresetsTest, DeletingTheCurrentPresetClearsItsNameButNotThePresetIndex)
{
    ASSERT_TRUE (processor->saveUserPreset ("Lead/Vox?"));
    // Saving set the index to -1, so a different value is put in here to show that deleting leaves
    // the index alone.
    processor->currentPresetIndex = 5;
    EXPECT_TRUE (processor->deleteUserPreset ("LeadVox"));   // the name as listed
    EXPECT_TRUE (processor->currentUserPresetName.isEmpty());
    EXPECT_EQ (processor->currentPresetIndex, 5);

    // Saving Other makes it the current preset, so deleting Keep must not touch the name.
    ASSERT_TRUE (processor->saveUserPreset ("Keep"));
    ASSERT_TRUE (processor->saveUserPreset ("Other"));
    EXPECT_TRUE (processor->deleteUserPreset ("Keep"));
    EXPECT_EQ (processor->currentUserPresetName, "Other");
}

// The top bar's menu ticks and the timetable rings whatever these say. A user preset is named by
// the file it is kept in: the name typed at saving and the name listed from the folder are the
// same preset when they lead to the same file.
TEST_F (UserPresetsTest, ThePresetInUseByListedNameOrFactoryIndex)
{
    // Whether two names that differ only in case mean the same file depends on the platform, so
    // the expected answer for that row does too.
    const bool caseBlind = ! juce::File::areFileNamesCaseSensitive();
    struct UserRow { const char* what; juce::String current; juce::String listed; bool inUse; };
    // The comparison goes by the resulting file: "../../escape" loses its slashes and matches
    // "....escape". In the last row neither name leads to a file, and two names without a file
    // must not count as the same preset.
    const UserRow userRows[] = {
        { "the same name", "Warm Pad", "Warm Pad", true },
        { "characters the file drops", "Lead/Vox?", "LeadVox", true },
        { "control characters", "Bass\x01Line", "BassLine", true },
        { "a path out of the folder", "../../escape", "....escape", true },
        { "another preset", "Lead/Vox?", "Lead", false },
        { "a longer name", "Lead", "LeadVox", false },
        { "case only", "leadvox", "LeadVox", caseBlind },
        { "no user preset in use", {}, "LeadVox", false },
        { "a name with nothing legal in use", "???", "", false },
    };
    for (const auto& row : userRows)
    {
        SCOPED_TRACE (row.what);
        processor->currentUserPresetName = row.current;
        EXPECT_EQ (processor->isCurrentUserPreset (row.listed), row.inUse);
    }

    // The valid factory indices run from 0 to n - 1, so n is the first one beyond the list.
    const int n = (int) processor->factoryPresets.size();
    struct FactoryRow { const char* what; juce::String user; int current; int index; bool inUse; };
    // Equal indices are not enough. The index must also be a real entry, which rules out -1 and n,
    // and a user preset name that is set takes precedence over the factory index.
    const FactoryRow factoryRows[] = {
        { "the index in use", {}, 3, 3, true },
        { "another index", {}, 3, 4, false },
        { "none in use", {}, -1, -1, false },
        { "a user preset in use as well", "LeadVox", 3, 3, false },   // e.g. a project restored after a user load
        { "beyond the list", {}, n, n, false },
    };
    for (const auto& row : factoryRows)
    {
        SCOPED_TRACE (row.what);
        processor->currentUserPresetName = row.user;
        processor->currentPresetIndex = row.current;
        EXPECT_EQ (processor->isCurrentFactoryPreset (row.index), row.inUse);
    }
}

// Files come from disk: whatever a file holds, no non-finite or out-of-range value reaches a
// parameter. Refused files change nothing; accepted ones say which values they left out or clamped.
TEST_F (UserPresetsTest, MalformedFilesAreRefusedOrTheirBadValuesLeftOut)
{
    const auto oneParam = [] (const juce::String& id, const juce::String& value)
    {
        return presetWithParams ("  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>\r\n");
    };
    // The comment alone is 1048576 characters long. The document is otherwise well formed, so only
    // its size can be the reason for refusing it.
    const auto oversized = presetWithParams ("<!--" + juce::String::repeatedString ("x", 1 << 20) + "-->\r\n");

    using S = UserPresetLoadStatus;
    // A skipped value is one that gives no finite number and leaves its parameter alone, while a
    // clamped one is finite but out of range and lands on the nearest limit.
    struct Row
    {
        const char* what;
        juce::String text;
        S status;
        int skipped, clamped;
        const char* changedId;   // the one parameter that changes, or nullptr
        float changedTo;
    };
    // 1e400 overflows a double to infinity and is skipped, but 1e39 is still a finite double,
    // though too large for a float, so it is clamped to 40000 Hz. A missing value attribute reads
    // as 0, which for a frequency is clamped up to 20 Hz. With a repeated id the first entry wins
    // and the second is not counted, and an unknown id is ignored without being counted either.
    // The name of the root element does not matter.
    const Row rows[] = {
        { "only band 1 frequency", oneParam ("b1_freq", "440.0"), S::applied, 0, 0, "b1_freq", 440.0f },
        { "nan", oneParam ("b1_freq", "nan"), S::applied, 1, 0, nullptr, 0 },
        { "NaN", oneParam ("b1_gain", "NaN"), S::applied, 1, 0, nullptr, 0 },
        { "inf", oneParam ("b1_gain", "inf"), S::applied, 1, 0, nullptr, 0 },
        { "-inf", oneParam ("b1_q", "-inf"), S::applied, 1, 0, nullptr, 0 },
        { "overflowing exponent", oneParam ("b1_freq", "1e400"), S::applied, 1, 0, nullptr, 0 },
        { "words", oneParam ("b1_gain", "loud"), S::applied, 1, 0, nullptr, 0 },
        { "empty value", oneParam ("b1_gain", ""), S::applied, 1, 0, nullptr, 0 },
        { "beyond float range", oneParam ("b1_freq", "1e39"), S::applied, 0, 1, "b1_freq", 40000.0f },
        { "above range", oneParam ("b1_gain", "99"), S::applied, 0, 1, "b1_gain", 30.0f },
        { "below range", oneParam ("b1_q", "-5"), S::applied, 0, 1, "b1_q", 0.1f },
        { "choice above range", oneParam ("b1_type", "12"), S::applied, 0, 1, "b1_type", 7.0f },
        { "missing value reads as 0", presetWithParams ("<PARAM id=\"b1_freq\"/>"), S::applied, 0, 1, "b1_freq", 20.0f },
        { "first of two with one id", presetWithParams ("<PARAM id=\"b1_gain\" value=\"4\"/><PARAM id=\"b1_gain\" value=\"-9\"/>"),
          S::applied, 0, 0, "b1_gain", 4.0f },
        { "unknown id", oneParam ("b99_gain", "3"), S::applied, 0, 0, nullptr, 0 },
        { "foreign root", presetWithParams ("<PARAM id=\"b1_gain\" value=\"5\"/>", "Other"), S::applied, 0, 0, "b1_gain", 5.0f },
        { "no params", presetWithParams ({}), S::applied, 0, 0, nullptr, 0 },
        { "not xml", "just some text", S::malformedFile, 0, 0, nullptr, 0 },
        { "empty file", "", S::malformedFile, 0, 0, nullptr, 0 },
        { "truncated", "<?xml version=\"1.0\"?><Parameters><PARAM id=\"b1_gain\" val", S::malformedFile, 0, 0, nullptr, 0 },
        { "unclosed root", "<Parameters><PARAM id=\"b1_gain\" value=\"3\"/>", S::malformedFile, 0, 0, nullptr, 0 },
        { "doctype", "<?xml version=\"1.0\"?><!DOCTYPE Parameters [<!ENTITY v \"3\">]><Parameters>"
                     "<PARAM id=\"b1_gain\" value=\"&v;\"/></Parameters>", S::malformedFile, 0, 0, nullptr, 0 },
        { "deeply nested", juce::String::repeatedString ("<a>", 5000) + juce::String::repeatedString ("</a>", 5000),
          S::malformedFile, 0, 0, nullptr, 0 },
        { "oversized", oversized, S::fileTooLarge, 0, 0, nullptr, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Values away from the defaults show that a load leaves alone the parameters a file does
        // not mention: a reset to defaults would differ from the snapshot taken below.
        setEveryParameterAwayFromDefault (*processor, 21);
        // Setting the parameters may have filled the history, so it is emptied to make the undo
        // checks below speak for this load alone.
        processor->undoManager.clearUndoHistory();
        processor->currentPresetIndex = 4;
        processor->currentUserPresetName = "Mine";
        writePresetFile ("Pad.eqpreset", row.text);
        const auto before = parameterSnapshot (*processor);
        auto expected = before;

        const auto result = processor->loadUserPreset ("Pad");

        EXPECT_EQ (result.status, row.status);
        EXPECT_EQ (result.skippedValues, row.skipped);
        EXPECT_EQ (result.clampedValues, row.clamped);
        // Only the named parameter may differ from the snapshot taken before the load.
        if (row.changedId != nullptr)
            expected[row.changedId] = row.changedTo;
        const auto after = parameterSnapshot (*processor);
        for (const auto& [id, v] : after)
        {
            ASSERT_TRUE (std::isfinite (v)) << id;
            // The tolerance grows with the value, as normalising and converting back costs some
            // precision: it is 4 at 40000 Hz, but 0.0001 for values up to 1.
            EXPECT_NEAR (v, expected.at (id), 1.0e-4f * std::max (1.0f, std::abs (v))) << id;
        }

        if (row.status == S::applied)
        {
            EXPECT_EQ (processor->currentUserPresetName, "Pad");
            EXPECT_EQ (processor->currentPresetIndex, -1);
            // A file that is accepted but changes no value, such as one whose only entry was
            // skipped, still becomes the current preset. The undo step is checked only where a
            // parameter moved.
            if (row.changedId != nullptr)
            {
                EXPECT_EQ (processor->undoManager.getUndoDescription(), "Preset: Pad");
                ASSERT_TRUE (processor->undoManager.undo());
                EXPECT_EQ (parameterSnapshot (*processor), before);
            }
        }
        else
        {
            EXPECT_EQ (processor->currentUserPresetName, "Mine");
            EXPECT_EQ (processor->currentPresetIndex, 4);
            EXPECT_FALSE (processor->undoManager.canUndo());
        }
    }
}

TEST_F (UserPresetsTest, SiblingProductFolderIsCopiedOnceWhenTheProductFolderIsMissing)
{
    // The first processor of the fixture made no attempt yet; this one finds no sibling.
    auto first = std::make_unique<QuorvinaQAudioProcessor>();
    // Listing is what triggers the search for a sibling folder, so this call uses up the one
    // attempt of this instance before the sibling exists.
    EXPECT_TRUE (first->getUserPresetNames().isEmpty());

    ASSERT_TRUE (siblingFolder().getChildFile ("Presets").createDirectory().wasOk());
    ASSERT_TRUE (siblingFolder().getChildFile ("Presets").getChildFile ("Old.eqpreset").replaceWithText (presetWithParams ({})));
    // A file outside the Presets folder shows later whether the whole product folder was copied or
    // just the presets.
    ASSERT_TRUE (siblingFolder().getChildFile ("readme.txt").replaceWithText ("kept"));

    // The same instance tries only once.
    EXPECT_TRUE (first->getUserPresetNames().isEmpty());
    EXPECT_FALSE (productFolder().exists());

    // A new instance finds the product folder missing and copies the sibling's whole folder.
    QuorvinaQAudioProcessor second;
    EXPECT_EQ (second.getUserPresetNames(), juce::StringArray ({ "Old" }));
    EXPECT_TRUE (productFolder().getChildFile ("readme.txt").existsAsFile());
    // The original must still be there, so the folder is copied and not moved.
    EXPECT_TRUE (siblingFolder().getChildFile ("Presets").getChildFile ("Old.eqpreset").existsAsFile());
    EXPECT_TRUE (second.loadUserPreset ("Old"));

    // Once the product folder exists nothing is copied again, not even by a new instance.
    ASSERT_TRUE (second.deleteUserPreset ("Old"));
    // Deleting Old emptied the list but left the product folder in place. If the third instance
    // copied again, New would show up in its list.
    ASSERT_TRUE (siblingFolder().getChildFile ("Presets").getChildFile ("New.eqpreset").replaceWithText (presetWithParams ({})));
    QuorvinaQAudioProcessor third;
    EXPECT_TRUE (third.getUserPresetNames().isEmpty());
}
