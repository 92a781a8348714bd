#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{

// The framework's standard widgets restyled in chalk: text buttons, combo boxes, popup menus,
// labels, rotary sliders, slider pop-up bubbles and tooltips. The editor owns one, sets it on
// itself so every child inherits it, and clears it before destroying it. Everything not
// overridden here keeps the V4 dark look.
class KelvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelvaneLookAndFeel();

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    // The undo and redo arrows ("\u21b6", "\u21b7") are drawn as chalk strokes: neither embedded
    // face has them. Every other text as the V4 look draws it.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // Popup menus
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item&, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // Labels
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneLookAndFeel)
};

// The value text a large rotary knob shows under its pointer: the value with the slider's
// display decimals, cut to its first five characters when it has six or more.
juce::String rotaryValueText (const juce::Slider& slider);

// Draws a menu item's text centred left in the area: the hand face, except the arrows
// ("\u2192"), which the hand face lacks and which come from the mono face at the same height.
void drawMenuItemText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font);
// The width drawMenuItemText takes for the text.
float menuItemTextWidth (const juce::String& text, const juce::Font& font);

// The layout of a tooltip's text: hand font 13, word-wrapped within 260 units, left-aligned.
juce::TextLayout layoutTooltipText (const juce::String& text);

} // namespace kelvane::ui
