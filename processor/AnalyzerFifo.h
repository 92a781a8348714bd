#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// Single-writer, single-reader queue of analyzer frames. The audio thread pushes a frame every
// 512 samples and drops it when the queue is full; the board's timer is the only reader.
// Every frame is allocated at construction, so neither side allocates afterwards.
struct AnalyzerFifo
{
    static constexpr int capacity = 32;   // frames that can wait at once
    static constexpr int frameSize = 2048;

    AnalyzerFifo()
    {
        for (auto& f : frames)
            f.assign ((size_t) frameSize, 0.0f);
    }

    // Queues a copy of frameSize samples; returns false (and drops the frame) when full.
    bool push (const float* frame) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            return false;
        const int slot = size1 > 0 ? start1 : start2;
        std::copy (frame, frame + frameSize, frames[(size_t) slot].begin());
        fifo.finishedWrite (1);
        return true;
    }

    // Copies the oldest queued frame into dest (frameSize floats); false when empty.
    bool pop (float* dest) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            return false;
        const int slot = size1 > 0 ? start1 : start2;
        std::copy (frames[(size_t) slot].begin(), frames[(size_t) slot].end(), dest);
        fifo.finishedRead (1);
        return true;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    // False while the queue is full, when a push would drop its frame.
    bool hasSpace() const noexcept { return fifo.getFreeSpace() > 0; }

    // juce::AbstractFifo keeps one slot empty to tell full from empty, so it gets one more.
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<std::vector<float>, capacity + 1> frames;
};
