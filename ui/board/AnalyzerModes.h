#pragma once

// The analyzer's choices, the values of "g_analyzer" ("Off", "Pre", "Post", "Pre+Post"), and which
// spectra each one shows: the one place the board reads a mode's meaning from.
namespace AnalyzerMode
{
enum Value : int { off = 0, pre, post, prePost };

constexpr bool showsPre (int mode) noexcept { return mode == pre || mode == prePost; }
constexpr bool showsPost (int mode) noexcept { return mode == post || mode == prePost; }
// Both spectra at once: a legend names them.
constexpr bool showsBoth (int mode) noexcept { return mode == prePost; }
} // namespace AnalyzerMode
