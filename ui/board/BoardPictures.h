#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelvane::ui
{
// The four chalk pictures of the board: the maker's wordmark (top left), the shared umbrella
// with the A/B letters (bottom left), the face doodle and the day-duty sign with the date
// (bottom right). The embedded files are 2048 x 2048 (16 MB each once decoded), so they are
// decoded once per process, scaled down at once to what the board can show, and shared by
// every editor; a picture that fails to decode stays invalid and is skipped when drawing.
struct BoardPictures
{
    // Side of the kept pictures: the largest box (168 x 128) at the largest window scale (1.6)
    // on a 2x display still gets more pixels than it shows.
    static constexpr int keptSize = 512;

    juce::Image wordmark, umbrella, face, dutySign;

    static const BoardPictures& get();

    // One embedded PNG decoded and scaled to at most keptSize; invalid when it does not decode.
    static juce::Image decode (const void* data, size_t size);
};
} // namespace kelvane::ui
