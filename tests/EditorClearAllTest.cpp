// The editor's ALL CLEAR button reaches the board: every band goes as one undo step.

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "ProcessorTestHelpers.h"
#include "processor/ParameterIds.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include <cstdlib>

namespace
{
// Clears two switched-on bands through the real editor's button and checks that all bands end up
// off under one named undo step; the bar is found by a depth-first search of the component tree,
// which gives null when there is none.
kelvane::ui::ContextBar* findContextBar (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* bar = dynamic_cast<kelvane::ui::ContextBar*> (child))
            return bar;
        if (auto* inner = findContextBar (*child))
            return inner;
    }
    return nullptr;
}
} // namespace

TEST (EditorClearAllTest, AllClearRemovesEveryBandAsOneStep)
{
    const auto home = kelvane::test::makeUniqueTempFolder ("kelvane-clear-all-test");
    // Set before the processor exists, so that anything it or the editor looks up through these
    // variables lands in the temporary folder.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    {
        QuorvinaQAudioProcessor processor;
        for (int b : { 0, 9 })
            testing_helpers::setParameter (processor, ParameterIds::bandParameterId (b, ParameterIds::on), 1.0f);
        (void) processor.apvts.copyState();
        // The copyState call above first flushes the parameter changes into the state tree;
        // otherwise switching on bands 0 and 9 could enter the history after this clear.
        processor.undoManager.clearUndoHistory();

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* bar = findContextBar (*editor);
        ASSERT_NE (bar, nullptr);
        ASSERT_TRUE (bar->clearButton.onClick != nullptr);
        bar->clearButton.onClick();

        for (int b = 0; b < ParameterIds::numBands; ++b)
            EXPECT_LT (testing_helpers::parameterValue (processor, ParameterIds::bandParameterId (b, ParameterIds::on)), 0.5f) << b;
        (void) processor.apvts.copyState();
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Clear all bands");

        // The processor must drop its pointer to the editor before the editor is destroyed.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    home.deleteRecursively();
}
