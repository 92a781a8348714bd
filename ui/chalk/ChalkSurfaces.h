#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{

// Most specks the board surface is sprinkled with, and most grain lines of a wooden panel:
// bounds for areas far larger than any window.
inline constexpr int maxBoardSpecks = 20000;
inline constexpr int maxWoodGrainLines = 512;

// The chalkboard: dark green, a sprinkle of old chalk specks and a darkening vignette.
void drawBoardSurface (juce::Graphics& g, juce::Rectangle<float> area);

// A wooden bar: the fill colour with wavy grain lines (their look set by the seed) and a shade
// from light at the top to dark at the bottom.
void drawWoodPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::uint32 seed, juce::Colour fill,
                    juce::Colour grain);

// A 64 x 64 tile of faint chalk specks on transparent, built once and tiled over surfaces.
juce::Image makeDustTile();

} // namespace kelvane::ui
