/*
 * Finds where popup menus open by walking up the component tree, and sets a window's renderer.
 * findMenuParent builds on findEditorAncestor: with an editor above the component it climbs again
 * to pick that editor's direct child, otherwise it returns the answer unchanged.
 */
#include "ui/editor/EditorWindowing.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelvane::ui
{
juce::Component* findEditorAncestor (juce::Component& component)
{
    auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return &component;
    for (auto* c = parent; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            return c;
    return component.getTopLevelComponent();
}

void useSoftwareRenderer (juce::Component& component)
{
    // A component has no peer until it is in a window on the desktop; called earlier, this changes
    // nothing.
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
    const auto engines = peer->getAvailableRenderingEngines();
    const int index = engines.indexOf ("Software Renderer");
    if (index >= 0 && peer->getCurrentRenderingEngine() != index)
        peer->setCurrentRenderingEngine (index);
}

juce::Component* findMenuParent (juce::Component& component)
{
    auto* editor = findEditorAncestor (component);
    if (dynamic_cast<juce::AudioProcessorEditor*> (editor) == nullptr || editor == &component)
        return editor;
    for (auto* c = &component; c != nullptr && c != editor; c = c->getParentComponent())
        if (c->getParentComponent() == editor)
            return c;
    return editor;
}
} // namespace kelvane::ui
