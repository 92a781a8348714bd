#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelvane::ui
{
// The cheat sheet, drawn over the whole editor.
class HelpOverlay : public juce::Component
{
public:
    std::function<void()> onReplayLesson;
    void paint (juce::Graphics&) override;
};
} // namespace kelvane::ui
