#include "ui/editor/QuorvinaQAudioProcessorEditor.h"

#include "processor/QuorvinaQAudioProcessor.h"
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

    for (auto* panel : std::initializer_list<juce::Component*> { &topBar, &display, &contextBar, &ioMeter })
        content.addAndMakeVisible (panel);
    for (auto* overlay : std::initializer_list<juce::Component*> { &helpOverlay, &timetable, &lessonOverlay, &savePrompt })
        content.addChildComponent (overlay);
    addAndMakeVisible (content);

    wireCallbacks();

    topBar.setBounds (0, 0, 1400, 44);
    contextBar.setBounds (0, 616, 1400, 64);
    ioMeter.setBounds (1300, 44, 100, 572);
    display.setBounds (0, 44, 1300, 572);
    for (auto* overlay : std::initializer_list<juce::Component*> { &helpOverlay, &timetable, &lessonOverlay, &savePrompt })
        overlay->setBounds (0, 0, designWidth, designHeight);

    setResizable (true, true);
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
    const bool scaleWritePending = isTimerRunning();
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    tooltipWindow.hideTip();
    if (scaleWritePending)
        storeScale();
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
        timetable.hoveredCell = -1;
        showAndFocus (timetable);
    };

    topBar.onSavePreset = [this] (const juce::String& name)
    {
        hideOverlays ({ &helpOverlay, &timetable, &lessonOverlay });
        savePrompt.nameField.setText (name, juce::dontSendNotification);
        savePrompt.nameField.selectAll();
        savePrompt.setVisible (true);
        if (savePrompt.isShowing())
            savePrompt.nameField.grabKeyboardFocus();
    };

    savePrompt.onSave = [this] (const juce::String& name)
    {
        if (audioProcessor.saveUserPreset (name))
            topBar.refresh();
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
