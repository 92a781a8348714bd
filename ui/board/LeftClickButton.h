#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane::ui
{
// A button that only the left mouse button clicks. The framework's buttons take a press of any
// mouse button, so a right-click meant for nothing (or for a host's menu) would clear every band
// or switch bypass. A right or middle press, its drag and its release leave the button as the
// pointer finds it, whatever state the framework drew it in meanwhile (it draws a button down
// whenever it looks at it while any mouse button is held).
template <typename ButtonType>
class LeftClickButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        otherButtonPress = e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown();
        if (! otherButtonPress)
            ButtonType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! otherButtonPress)
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! otherButtonPress)
        {
            ButtonType::mouseUp (e);
            return;
        }
        otherButtonPress = false;
        this->setState (this->isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
    }

protected:
    // True from a right or middle press to its release.
    bool pressedByOtherButton() const noexcept { return otherButtonPress; }

private:
    bool otherButtonPress = false;
};
} // namespace kelvane::ui
