#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace kelvane::test
{
// A new, empty folder under the temporary directory, unique to this process and call. ctest runs
// the tests as parallel processes: a name picked as "not there yet" can be picked by two of them
// at once, and one's tear-down then deletes the other's folder.
inline juce::File makeUniqueTempFolder (const juce::String& prefix)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (prefix + "-" + juce::String ((int) getpid()) + "-"
                                           + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    return folder;
}
} // namespace kelvane::test
