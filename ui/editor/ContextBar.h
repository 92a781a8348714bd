#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The bar along the bottom: global controls, the draw modes and the board's hint line.
class ContextBar : public juce::Component
{
public:
    explicit ContextBar (QuorvinaQAudioProcessor& processor);

    std::function<void (bool on)> onDrawModeToggled;
    std::function<void (bool on)> onFreeDrawToggled;
    std::function<void()> onClearAll;

    // Shows the board's current hint.
    void setHint (const juce::String& text);
    const juce::String& getHint() const noexcept { return hint; }

    void paint (juce::Graphics&) override;

private:
    QuorvinaQAudioProcessor& processor;
    juce::String hint;
};
} // namespace kelvane::ui
