#pragma once

// Helpers for headless tests of the editor's panels: synthesised mouse events, a recorder of
// the areas a component asks to repaint, and a watch on a parameter's changes and gestures.

#include "TestMouseEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelvane::test
{

// A press and a release in the middle of the button, as a click with the given buttons.
inline void clickButton (juce::Button& button, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto e = mouseEventAt (button, button.getLocalBounds().getCentre().toFloat(), mods);
    // Through the component's public interface: the button's own handlers are protected.
    juce::Component& c = button;
    c.mouseDown (e);
    c.mouseUp (e);
}

// Installed as a component's cached image, it records every area the component (or one of its
// children) asks to repaint instead of painting. A component without a window repaints nothing
// otherwise, so this is how a test sees what would be redrawn. Only for visible components.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& installOn (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);   // the component owns it
        recorder->areas.clear();                         // installing repaints the whole component
        return *recorder;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (owner.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    // The union of the recorded areas, empty when nothing asked to repaint.
    juce::Rectangle<int> united() const
    {
        juce::Rectangle<int> all;
        for (const auto& a : areas)
            all = all.isEmpty() ? a : all.getUnion (a);
        return all;
    }

    std::vector<juce::Rectangle<int>> areas;

private:
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}
    juce::Component& owner;
};

// Counts a parameter's value changes and change gestures, and the changes made outside a gesture.
class ParameterWatch : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterWatch (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWatch() override { parameter.removeListener (this); }

    int changes = 0, changesOutsideGesture = 0, gestureBegins = 0, gestureEnds = 0;

private:
    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (openGestures <= 0)
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++gestureBegins;
            ++openGestures;
        }
        else
        {
            ++gestureEnds;
            --openGestures;
        }
    }

    juce::AudioProcessorParameter& parameter;
    int openGestures = 0;
};

} // namespace kelvane::test
