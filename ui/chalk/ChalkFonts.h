#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{

// The two embedded typefaces, shared by every open editor. Empty until the first handFont or
// monoFont call, emptied again when the last editor releases them.
extern juce::Typeface::Ptr sharedHandTypeface;
extern juce::Typeface::Ptr sharedMonoTypeface;

// Live editors using the shared typefaces: each editor's constructor increments it and its
// destructor calls releaseSharedFonts.
extern int fontUserCount;

// The height a font of the given nominal height gets: nominal + min(0.15 * nominal, 2), so
// small text grows a little and everything from about 13.3 up grows by exactly 2.
float chalkFontHeight (float nominalHeight) noexcept;

// The hand-lettering face: nearly all editor text.
juce::Font handFont (float nominalHeight);

// The monospaced face: numbers, value read-outs and labels.
juce::Font monoFont (float nominalHeight);

// Called once by each editor's destructor: the last one empties the shared typeface holders, so
// the typefaces go when their last font goes and a later editor creates them anew.
void releaseSharedFonts();

} // namespace kelvane::ui
