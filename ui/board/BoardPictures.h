#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{
// The four chalk pictures of the board: the maker's wordmark (top left), the shared umbrella
// with the A/B letters (bottom left), the face doodle and the day-duty sign with the date
// (bottom right). Decoded once per process, scaled down to what the board shows, and shared by
// every editor; a picture that fails to decode stays invalid and is skipped.
struct BoardPictures
{
    juce::Image wordmark, umbrella, face, dutySign;

    static const BoardPictures& get();
};
} // namespace kelvane::ui
