#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/board/EqDisplay.h"
#include "ui/chalk/KelvaneLookAndFeel.h"
#include "ui/editor/ContextBar.h"
#include "ui/editor/HelpOverlay.h"
#include "ui/editor/IOMeter.h"
#include "ui/editor/KeyboardFocusHome.h"
#include "ui/editor/LessonOverlay.h"
#include "ui/editor/SavePresetPrompt.h"
#include "ui/editor/TimetableBrowser.h"
#include "ui/editor/TopBar.h"

class QuorvinaQAudioProcessor;

// The plug-in window: every panel and overlay lives in one fixed 1400 x 680 design space that is
// scaled as a whole to the window. The window scale travels with the plug-in state ("uiScale").
class QuorvinaQAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::Timer
{
public:
    static constexpr int designWidth = 1400;
    static constexpr int designHeight = 680;
    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 1.6f;

    explicit QuorvinaQAudioProcessorEditor (QuorvinaQAudioProcessor&);
    ~QuorvinaQAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    // A stored window scale made usable: missing gives 1, anything not finite or below 0.75
    // gives 0.75, and above 1.6 gives 1.6.
    static float scaleFromState (const juce::var& stored);

    float getScale() const noexcept { return scale; }
    // The design-space container: the four panels, then the four overlays, in stacking order.
    juce::Component& getContentComponent() noexcept { return content; }
    // The corner grip that resizes the window, in the editor's own (window) coordinates.
    juce::Rectangle<int> getResizeGripBounds() const noexcept { return resizeGrip.getBounds(); }

    // The grip's side in design units: the context bar's margin right of its OUTPUT knob, so the
    // grip, scaled with everything else, lies beside the knob's value box at every window size.
    static constexpr int resizeGripSide = 12;

    // Whether the first-run lesson should take the keyboard focus now: it is up and the editor is
    // on screen. The constructor runs before the window exists, so without this hand-over Escape
    // would reach the lesson only after a click, and that click also advances a step.
    bool lessonWantsFocus (bool editorShowing) const noexcept;

private:
    // Counts this editor as a user of the shared typefaces for exactly its lifetime.
    struct FontUser
    {
        FontUser();
        ~FontUser();
    };

    void timerCallback() override;
    void storeScale();
    void wireCallbacks();
    void hideOverlays (std::initializer_list<juce::Component*> overlays);
    void showAndFocus (juce::Component& overlay);
    void handOverLessonFocus();
    void retryLessonFocus();

    // Asks again for the lesson's focus until the window system grants it.
    struct FocusRetryTimer : juce::Timer
    {
        explicit FocusRetryTimer (QuorvinaQAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override { editor.retryLessonFocus(); }
        QuorvinaQAudioProcessorEditor& editor;
    };
    static constexpr int lessonFocusRetryMs = 50;
    static constexpr int lessonFocusRetries = 100;

    QuorvinaQAudioProcessor& audioProcessor;
    FontUser fontUser;
    kelvane::ui::KelvaneLookAndFeel chalkLookAndFeel;
    kelvane::ui::TopBar topBar;
    kelvane::ui::EqDisplay display;
    kelvane::ui::ContextBar contextBar;
    kelvane::ui::IOMeter ioMeter;
    juce::Component content;
    kelvane::ui::HelpOverlay helpOverlay;
    kelvane::ui::TimetableBrowser timetable;
    kelvane::ui::LessonOverlay lessonOverlay;
    kelvane::ui::SavePresetPrompt savePrompt;
    float scale = 1.0f;
    juce::ResizableCornerComponent resizeGrip { this, getConstrainer() };
    // A focus left nowhere goes back to the first component of the content that takes it: an
    // open overlay, else the board.
    kelvane::ui::KeyboardFocusHome keyboardFocusHome { content };
    juce::TooltipWindow tooltipWindow { this };
    FocusRetryTimer lessonFocusRetry { *this };
    int lessonFocusRetriesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvinaQAudioProcessorEditor)
};
