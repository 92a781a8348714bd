#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/ControlFocus.h"
#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/Palette.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/EditorWindowing.h"

#include <cmath>

QuorvinaQAudioProcessorEditor::FontUser::FontUser() { ++kelvane::ui::fontUserCount; }
QuorvinaQAudioProcessorEditor::FontUser::~FontUser() { kelvane::ui::releaseSharedFonts(); }

QuorvinaQAudioProcessorEditor::QuorvinaQAudioProcessorEditor (QuorvinaQAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      topBar (p),
      display (p),
      contextBar (p),
      ioMeter (p),
      timetable (p)
{
    if (&getLookAndFeel() != &chalkLookAndFeel)
        setLookAndFeel (&chalkLookAndFeel);
    // The wood fill covers every pixel: the host need not paint beneath the editor.
    setOpaque (true);

    for (auto* panel : std::initializer_list<juce::Component*> { &topBar, &display, &contextBar, &ioMeter })
        content.addAndMakeVisible (panel);
    for (auto* overlay : std::initializer_list<juce::Component*> { &helpOverlay, &timetable, &lessonOverlay, &savePrompt })
        content.addChildComponent (overlay);
    addAndMakeVisible (content);
    addAndMakeVisible (resizeGrip);

    // The plug-in's keys belong to the board: no control of the bars, the meter or the save prompt
    // holds the keyboard focus unseen, and Tab never leaves the editor (with nothing else to go
    // to, the board keeps it). The save prompt's name field keeps the focus while the prompt is open.
    for (auto* panel : std::initializer_list<juce::Component*> { &topBar, &contextBar, &ioMeter, &savePrompt })
        kelvane::ui::keepControlsOutOfKeyboardFocus (*panel);
    content.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    savePrompt.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    wireCallbacks();

    topBar.setBounds (0, 0, 1400, 44);
    contextBar.setBounds (0, 616, 1400, 64);
    ioMeter.setBounds (1300, 44, 100, 572);
    display.setBounds (0, 44, 1300, 572);
    for (auto* overlay : std::initializer_list<juce::Component*> { &helpOverlay, &timetable, &lessonOverlay, &savePrompt })
        overlay->setBounds (0, 0, designWidth, designHeight);

    // The host may resize; the corner grip is the editor's own, placed by resized().
    setResizable (true, false);
    setResizeLimits (1050, 510, 2240, 1088);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const float s = scaleFromState (audioProcessor.apvts.state.getProperty ("uiScale", 1.0));
    setSize (juce::roundToInt (designWidth * s), juce::roundToInt (designHeight * s));

    if (! kelvane::ui::isLessonDone())
    {
        lessonOverlay.currentStep = 0;
        lessonOverlay.setVisible (true);
        if (lessonOverlay.isShowing())
            lessonOverlay.grabKeyboardFocus();
    }
}

QuorvinaQAudioProcessorEditor::~QuorvinaQAudioProcessorEditor()
{
    // The context bar goes before the board: nothing the board does while it is torn down may
    // reach it.
    display.onHint = nullptr;
    display.onDrawModeChanged = nullptr;
    display.onDoodleModeChanged = nullptr;
    const bool scaleWritePending = isTimerRunning();
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    tooltipWindow.hideTip();
    if (scaleWritePending)
        storeScale();
    lessonFocusRetry.stopTimer();
    setLookAndFeel (nullptr);
}

float QuorvinaQAudioProcessorEditor::scaleFromState (const juce::var& stored)
{
    // A value that is not a number reads as 0 and so opens at the smallest scale, never at 0 x 0.
    const double value = stored.isVoid() ? 1.0 : (double) stored;
    const float s = (float) value;
    if (! std::isfinite (s) || s < minScale)
        return minScale;
    return juce::jmin (s, maxScale);
}

void QuorvinaQAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (kelvane::ui::Palette::wood);
}

void QuorvinaQAudioProcessorEditor::resized()
{
    const float s = (float) getWidth() / (float) designWidth;
    content.setTransform (juce::AffineTransform::scale (s));
    content.setBounds (0, 0, designWidth, designHeight);
    scale = s;
    // Rounded outwards from the design corner, so it never reaches into the value box beside it.
    const int gripLeft = (int) std::ceil ((float) (designWidth - resizeGripSide) * s);
    const int gripTop = (int) std::ceil ((float) (designHeight - resizeGripSide) * s);
    resizeGrip.setBounds (gripLeft, gripTop, juce::jmax (0, getWidth() - gripLeft), juce::jmax (0, getHeight() - gripTop));
    startTimer (250);
}

void QuorvinaQAudioProcessorEditor::timerCallback()
{
    stopTimer();
    storeScale();
}

void QuorvinaQAudioProcessorEditor::storeScale()
{
    audioProcessor.apvts.state.setProperty ("uiScale", (double) scale, nullptr);
}

void QuorvinaQAudioProcessorEditor::parentHierarchyChanged()
{
    kelvane::ui::useSoftwareRenderer (*this);
    // The host's window becomes visible after the editor is placed in it; that also lands here.
    handOverLessonFocus();
}

void QuorvinaQAudioProcessorEditor::visibilityChanged()
{
    handOverLessonFocus();
}

bool QuorvinaQAudioProcessorEditor::lessonWantsFocus (bool editorShowing) const noexcept
{
    return editorShowing && lessonOverlay.isVisible();
}

void QuorvinaQAudioProcessorEditor::handOverLessonFocus()
{
    if (! lessonWantsFocus (isShowing()))
        return;
    lessonOverlay.grabKeyboardFocus();
    if (lessonOverlay.hasKeyboardFocus (false))
    {
        lessonFocusRetry.stopTimer();
        return;
    }
    // The window system grants the focus only to a viewable window, and the first chance comes
    // while the host is still mapping its window; nothing would ask again before a click.
    if (! lessonFocusRetry.isTimerRunning())
    {
        lessonFocusRetriesLeft = lessonFocusRetries;
        lessonFocusRetry.startTimer (lessonFocusRetryMs);
    }
}

void QuorvinaQAudioProcessorEditor::retryLessonFocus()
{
    // Bounded: a host that keeps the focus for itself is left alone after a few seconds.
    if (--lessonFocusRetriesLeft < 0 || ! lessonWantsFocus (isShowing()))
    {
        lessonFocusRetry.stopTimer();
        return;
    }
    handOverLessonFocus();
}

void QuorvinaQAudioProcessorEditor::hideOverlays (std::initializer_list<juce::Component*> overlays)
{
    for (auto* o : overlays)
        if (o->isVisible())
            o->setVisible (false);
}

void QuorvinaQAudioProcessorEditor::showAndFocus (juce::Component& overlay)
{
    overlay.setVisible (true);
    if (overlay.isShowing())
        overlay.grabKeyboardFocus();
}

void QuorvinaQAudioProcessorEditor::wireCallbacks()
{
    display.onHint = [this] (const juce::String& text) { contextBar.setHint (text); };
    // The DRAW and FREE lights always show the board's tool mode, never their own clicks.
    display.onDrawModeChanged = [this] (bool on) { contextBar.drawButton.setToggleState (on, juce::dontSendNotification); };
    display.onDoodleModeChanged = [this] (bool on) { contextBar.freeButton.setToggleState (on, juce::dontSendNotification); };
    // DRAW toggles from the board's own mode, so a click in doodle mode enters Draw EQ.
    contextBar.onDrawModeToggled = [this] (bool)
    { display.setDrawEqMode (display.getToolMode() != kelvane::ui::EqDisplay::ToolMode::drawEq); };
    contextBar.onFreeDrawToggled = [this] (bool on) { display.setDoodleMode (on); };
    // In doodle mode ALL CLEAR wipes the doodles and never touches a band.
    contextBar.onClearAll = [this]
    {
        if (display.getToolMode() == kelvane::ui::EqDisplay::ToolMode::doodle)
            display.clearDoodles();
        else
            display.clearAllBands();
    };
    // A preset or A/B change keeps the old summed curve for the board's ghost and morph.
    topBar.onBeforeChange = [this] { display.snapshotCurve(); };
    timetable.onBeforeLoad = [this] { display.snapshotCurve(); };

    topBar.onShowHelp = [this]
    {
        hideOverlays ({ &timetable, &lessonOverlay, &savePrompt });
        if (helpOverlay.isVisible())
            helpOverlay.setVisible (false);
        else
            showAndFocus (helpOverlay);
    };

    topBar.onShowTimetable = [this]
    {
        hideOverlays ({ &helpOverlay, &lessonOverlay, &savePrompt });
        if (timetable.isVisible())
        {
            timetable.setVisible (false);
            return;
        }
        timetable.userPresetNames = audioProcessor.getUserPresetNames();
        timetable.layoutCells();
        timetable.hoveredCell = -1;
        showAndFocus (timetable);
    };

    topBar.onSavePreset = [this] (const juce::String& name)
    {
        hideOverlays ({ &helpOverlay, &timetable, &lessonOverlay });
        savePrompt.setSuggestedName (name);
        savePrompt.setVisible (true);
        if (savePrompt.isShowing())
            savePrompt.nameEditor.grabKeyboardFocus();
    };

    // The top bar shows the new name only once the file is written; a refused or failed save
    // leaves the prompt open with its reason.
    savePrompt.onSave = [this] (const juce::String& name)
    {
        const auto result = audioProcessor.saveUserPreset (name);
        if (result)
            topBar.refresh();
        return result.status;
    };

    timetable.onLoaded = [this] { topBar.refresh(); };

    helpOverlay.onReplayLesson = [this]
    {
        hideOverlays ({ &timetable, &savePrompt });
        lessonOverlay.currentStep = 0;
        showAndFocus (lessonOverlay);
    };

    lessonOverlay.onFinished = [] { kelvane::ui::markLessonDone(); };
}
