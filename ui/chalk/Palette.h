#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{

// The editor's theme colours. Every drawing names its colours by these members.
struct Palette
{
    static inline const juce::Colour panel       { 0xff16211bu }; // menus, combo boxes, buttons, tooltips, panel fills
    static inline const juce::Colour wood        { 0xff3a2614u }; // window background, grain of the wooden bars
    static inline const juce::Colour outline     { 0xff44584au }; // outlines, track of small knobs
    static inline const juce::Colour chalkRed    { 0xffe89080u }; // clip and error marks
    static inline const juce::Colour dim         { 0xff7e8b7fu }; // disabled text, separators, idle outlines
    static inline const juce::Colour text        { 0xfff0ede0u }; // text of menus, combo boxes, slider boxes, tooltips
    static inline const juce::Colour chalkYellow { 0xffe8d888u }; // the accent
    static inline const juce::Colour chalkWhite  { 0xfff0ede0u }; // strokes and hand-written board text
    static inline const juce::Colour board       { 0xff223428u }; // board green
    static inline const juce::Colour chalkDim    { 0xffb9c2b4u }; // label text, arrows, button text when off
    static inline const juce::Colour chalkBlue   { 0xff9ecbe8u }; // blue chalk
};

// The chalk colour of a band: eight colours repeating, negative indices wrapping too (-1 gives
// the last), so any band number has a colour.
juce::Colour bandColour (int bandIndex);

} // namespace kelvane::ui
