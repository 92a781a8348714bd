#pragma once

namespace kelvane::ui
{
// The names the board shows for a band's choices, by choice index, as the parameters list them.
inline constexpr const char* filterTypeNames[8] { "Low Cut", "Low Shelf", "Bell", "Notch",
                                                  "Band Pass", "High Shelf", "High Cut", "Tilt" };
inline constexpr const char* filterSlopeNames[7] { "12 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct",
                                                   "72 dB/oct", "96 dB/oct", "Brickwall" };
inline constexpr const char* channelModeNames[5] { "Stereo", "Left", "Right", "Mid", "Side" };
} // namespace kelvane::ui
