#pragma once

// The few JUCE 8 calls the chalk kit would use, written with what JUCE 7.0.5 offers. Moving to
// JUCE 8 means replacing the bodies below (and nothing elsewhere).

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui::compat
{

// JUCE 8: juce::Font (juce::FontOptions{}.withTypeface (typeface).withHeight (height))
inline juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

// JUCE 8: juce::GlyphArrangement::getStringWidth (font, text)
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

} // namespace kelvane::ui::compat
