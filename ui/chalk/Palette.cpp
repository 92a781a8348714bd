#include "ui/chalk/Palette.h"

namespace kelvane::ui
{

juce::Colour bandColour (int bandIndex)
{
    // yellow, blue, lilac, green, pink, orange, teal, straw
    static constexpr juce::uint32 colours[8] = { 0xffe8d888u, 0xff9ecbe8u, 0xffc4b5eau, 0xffa9d8a8u,
                                                 0xffe8a8c8u, 0xffeec29au, 0xffa8dcd8u, 0xffd8d4a0u };
    return juce::Colour (colours[((bandIndex % 8) + 8) % 8]);
}

} // namespace kelvane::ui
