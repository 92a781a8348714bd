/*
 * Times the inspector's placement, tick and paint, then the value editor's paint and its text
 * parser. Both panels are driven directly, with their timers stopped and no board around them. The
 * inspector is shown, pinned and ticked before any timing, so the figures are for a visible panel;
 * the editor is opened and given its text for the same reason.
 */
#include "CallTiming.h"
#include "BenchRegistry.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandInspector.h"
#include "ui/board/NodeValueEditor.h"
#include "ui/chalk/KelvaneLookAndFeel.h"

#include "tests/PanelTestAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
// What the board's floating panels cost per 33 ms tick: the inspector's placement (called every
// board tick), its own timer tick, and painting the inspector and the value editor.
const BenchSection panelsSection ("40 board panels", []
{
    QuorvinaQAudioProcessor processor;
    kelvane::ui::KelvaneLookAndFeel lookAndFeel;
    kelvane::ui::BandInspector inspector (processor);
    inspector.stopTimer();
    inspector.setLookAndFeel (&lookAndFeel);
    const kelvane::ui::InspectorTestAccess access (inspector);
    // A fixed default pointer state replaces the real one, so the mouse of the machine can't
    // change the result.
    access.usePointerState ([] (const kelvane::ui::BandInspector&) { return kelvane::ui::BandInspector::PointerState {}; });
    inspector.showBand (1);
    // The synchronous notification runs the button's listeners inside this call, before the ticks
    // that follow.
    access.pinButton().setToggleState (true, juce::sendNotificationSync);
    for (int tick = 0; tick < 5; ++tick)   // fully faded in
        inspector.timerCallback();

    std::printf ("%-40s %9s\n", "operation", "us/call");

    // The node first jumps from 300 to 340, then 50 untimed calls at 340 let the placement settle,
    // so the next figure is for a panel at rest.
    inspector.placeNear ({ 300, 100 }, { 0, 0, 1300, 572 });
    for (int i = 0; i < 50; ++i)
        inspector.placeNear ({ 340, 100 }, { 0, 0, 1300, 572 });
    std::printf ("%-40s %9.3f\n", "inspector placeNear, node at rest",
                 microsecondsPerCall (100000, [&] { inspector.placeNear ({ 340, 100 }, { 0, 0, 1300, 572 }); }));

    int x = 300;
    // Flipping x between 300 and 900 gives every call a different node position from the call
    // before.
    std::printf ("%-40s %9.3f\n", "inspector placeNear, node moving",
                 microsecondsPerCall (20000, [&] { x = x == 300 ? 900 : 300; inspector.placeNear ({ x, 100 }, { 0, 0, 1300, 572 }); }));

    std::printf ("%-40s %9.3f\n", "inspector timer tick, shown",
                 microsecondsPerCall (100000, [&] { inspector.timerCallback(); }));

    juce::Image image (juce::Image::ARGB, 400, 160, true);
    std::printf ("%-40s %9.1f\n", "inspector paint with children",
                 microsecondsPerCall (200, [&]
                 {
                     juce::Graphics g (image);
                     // Passing true makes JUCE ignore the component's own alpha, so a fade has no
                     // part in the paint time.
                     inspector.paintEntireComponent (g, true);
                 }));

    kelvane::ui::NodeValueEditor editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.openQuickEntry ({ 0, 0, 220, 24 }, 0, '1');
    editor.stopTimer();
    // The false sets the text without sending a change message to listeners.
    kelvane::ui::ValueEditorTestAccess (editor).textField().setText ("1k5 +3 q2", false);
    juce::Image small (juce::Image::ARGB, 220, 24, true);
    std::printf ("%-40s %9.1f\n", "value editor paint with text",
                 microsecondsPerCall (500, [&]
                 {
                     juce::Graphics g (small);
                     editor.paintEntireComponent (g, true);
                 }));
    std::printf ("%-40s %9.3f\n", "parseQuickEntry \"1k5 +3 q2\"",
                 microsecondsPerCall (100000, [] { (void) kelvane::ui::NodeValueEditor::parseQuickEntry ("1k5 +3 q2"); }));

    // Both panels let go of the look and feel while it still exists; JUCE expects no component to
    // be using one when it is destroyed.
    editor.setLookAndFeel (nullptr);
    inspector.setLookAndFeel (nullptr);
});
} // namespace
