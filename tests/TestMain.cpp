#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's parameter state and timers need a message manager; no display is needed.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
