#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Exit status of a run whose every test skipped itself (no display, a sanitizer's allocator) and
// none failed: ctest reports such an entry as skipped (SKIP_RETURN_CODE in ListTestSuites.cmake).
// Told apart by the counts, not by the printed summary, which reads "0 tests" passed alike when
// every test failed.
constexpr int everyTestSkipped = 77;

// The processor's parameter state and timers need a message manager; no display is needed.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    const auto& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return everyTestSkipped;
    return result;
}
