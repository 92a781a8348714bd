#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/board/LeftClickButton.h"
#include "ui/chalk/Palette.h"
#include "ui/chalk/WoodPanelImage.h"

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The bar across the top of the editor: title, the preset in use with its steps and menu, undo
// and redo with a history on long press, the A/B switch, the correlation read-out and help.
// Its 33 ms timer keeps everything in step with the processor and cuts the user's parameter
// edits into undo steps: a new step begins once 500 ms have passed since the last edit.
class TopBar : public juce::Component,
               public juce::Timer
{
public:
    // The millisecond counter the bar's timings read.
    using MillisecondClock = std::function<juce::uint32()>;
    // Shows a popup menu without waiting for it; the callback gets the chosen id, 0 when dismissed.
    // The menus carry the bar's look-and-feel: a menu window takes none from its parent.
    using MenuPresenter = std::function<void (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                              std::function<void (int)> callback)>;

    // A text button that also reports a press held for 400 ms, while it is still held. The click
    // that ends such a press is to be ignored: the owner's click handler asks takeSuppressedClick.
    class PressableButton : public LeftClickButton<juce::TextButton>,
                            public juce::Timer
    {
    public:
        static constexpr juce::uint32 longPressMs = 400;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void timerCallback() override;

        // True once for the click that ends a long press; clears the flag.
        bool takeSuppressedClick() noexcept;

        std::function<void()> onLongPress;

    private:
        friend struct TopBarTestAccess;

        juce::uint32 pressStartMs = 0;
        bool longPressFired = false;
        bool suppressClick = false;
        MillisecondClock clock = systemClock();
    };

    // The A/B compare switch: a click on the inactive half switches slots, holding it longer than
    // 300 ms auditions that slot until the release, a right click offers copying one slot over
    // the other. The thumb eases towards the slot shown, one step per tick of the bar.
    class ABSwitch : public juce::Component,
                     public juce::SettableTooltipClient
    {
    public:
        static constexpr juce::uint32 auditionMs = 300;
        enum CopyMenuId { copyAToB = 1, copyBToA = 2 };

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        // The slot shown as active (0 = A, 1 = B, clamped); the thumb follows at the next steps.
        void showSlot (int activeSlot) noexcept;
        // One easing step of the thumb towards the slot shown; repaints only while it moves.
        void stepThumb();

        std::function<void()> onToggle;
        std::function<void (int destinationSlot)> onCopy;

    private:
        friend struct TopBarTestAccess;

        // The right-click menu and what its result does (0, a dismissed menu, does nothing).
        static juce::PopupMenu buildCopyMenu();
        void handleCopyMenuResult (int result);

        int slot = 0;
        float position = 0.0f;
        juce::uint32 pressStartMs = 0;
        bool armed = false;
        MillisecondClock clock = systemClock();
        MenuPresenter showMenu = asyncMenuPresenter();
    };

    enum PresetMenuId
    {
        firstFactoryPresetId = 1,
        firstUserPresetId = 1000,
        savePresetId = 2000,
        timetableId = 2100,
        firstDeletePresetId = 3000
    };
    static constexpr int maxHistoryItems = 10;
    static constexpr juce::uint32 undoGroupingQuietMs = 500;

    explicit TopBar (QuorvinaQAudioProcessor& processor);
    ~TopBar() override;

    // Called before a preset step or load and before an A/B action, never for undo, redo,
    // history, delete, save or the timetable.
    std::function<void()> onBeforeChange;
    std::function<void()> onShowHelp;
    std::function<void()> onShowTimetable;
    std::function<void (const juce::String& name)> onSavePreset;

    // Re-reads the preset name, the A/B slot and the step enablement from the processor (after
    // a preset was saved or loaded elsewhere).
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    // Every 33 ms: buttons, switch animation, undo grouping and the correlation read-out.
    void timerCallback() override;

private:
    friend struct TopBarTestAccess;

    static MillisecondClock systemClock();
    static MenuPresenter asyncMenuPresenter();

    // The preset menu (which also remembers the user preset names it lists) and its result.
    juce::PopupMenu buildPresetMenu();
    void handlePresetMenuResult (int result);
    // The undo history: the newest steps first, at most ten; choosing item m undoes m steps.
    juce::PopupMenu buildUndoHistoryMenu();
    void handleUndoHistoryResult (int result);
    // The callbacks the menus are shown with: each does nothing once the bar is gone.
    std::function<void (int)> presetMenuCallback();
    std::function<void (int)> undoHistoryCallback();

    // The read-out for a correlation: sign and two decimals, a non-finite value counting as 0;
    // chalk red below zero, chalk dim otherwise.
    static juce::String correlationReadout (float correlation);
    static juce::Colour correlationColour (float correlation);
    // The area repainted when the read-out text changes.
    juce::Rectangle<int> correlationArea (const juce::String& text) const;

    void paintWood (juce::Graphics& g);
    void showPresetMenu();
    void showUndoHistoryMenu();
    void stepPreset (int step);
    void undoOnce();
    void redoOnce();

    QuorvinaQAudioProcessor& processor;
    PressableButton undoButton;
    PressableButton presetButton;
    LeftClickButton<juce::TextButton> redoButton, prevButton, nextButton, helpButton;
    ABSwitch abSwitch;
    juce::StringArray userPresetNames;
    juce::String correlationText;
    float titleWidth = -1.0f;
    float eqWidth = -1.0f;
    MillisecondClock clock = systemClock();
    MenuPresenter showMenu = asyncMenuPresenter();

    // The wooden background, kept: the correlation read-out repaints its corner often.
    WoodPanelImage wood { 461730u, juce::Colour (0xff5a3c22u), Palette::wood };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace kelvane::ui
