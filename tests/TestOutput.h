#pragma once

// Where tests put the pictures they draw for a person to look at, and the one PNG writer.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvane::test
{
// $KELVANE_TEST_OUTPUT_DIR, else the folder the build configured, else a folder under the
// temporary directory; created when missing.
inline juce::File testOutputDirectory()
{
    juce::String path;
    if (const char* env = std::getenv ("KELVANE_TEST_OUTPUT_DIR"))
        path = env;
   #ifdef KELVANE_TEST_OUTPUT_DIR
    if (path.isEmpty())
        path = KELVANE_TEST_OUTPUT_DIR;
   #endif
    if (path.isEmpty())
        path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvane-test-output").getFullPathName();

    juce::File dir (path);
    dir.createDirectory();
    return dir;
}

// Writes an image as a PNG into the test output folder, replacing an older file of that name.
// A picture that cannot be written fails the test (a person would look at a stale one); the
// result says whether it was written.
inline bool writePng (const juce::Image& image, const juce::String& fileName)
{
    const auto file = testOutputDirectory().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool written = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    EXPECT_TRUE (written) << "could not write " << file.getFullPathName();
    return written;
}
} // namespace kelvane::test
