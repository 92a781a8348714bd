#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelvane::ui
{
// The four-step first-run lesson, drawn over the whole editor.
class LessonOverlay : public juce::Component
{
public:
    int currentStep = 0;
    std::function<void()> onFinished;
    void paint (juce::Graphics&) override;
};
} // namespace kelvane::ui
