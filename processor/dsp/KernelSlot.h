#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "processor/ParameterIds.h"

// The partitions of a spectra vector that hold anything but zeros, [begin, end): a kernel shorter
// than the frame only fills the partitions around the frame's centre, and the convolver skips
// the rest.
struct PartitionRange
{
    int begin = 0, end = 0;

    bool isEmpty() const noexcept { return end <= begin; }
    PartitionRange unionWith (PartitionRange other) const noexcept
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        return { begin < other.begin ? begin : other.begin, end > other.end ? end : other.end };
    }
};

// One hand-over place for a kernel from the kernel builder to the audio thread.
//
// The state says who owns the spectra: in `filling` only the builder touches them, in `inUse`
// only the audio thread; in `free` and `ready` nobody writes them. Every change out of `free` and
// `ready` is a compare-and-swap, so a slot two threads want goes to exactly one of them; the owner
// of a `filling` or `inUse` slot hands it on with a plain atomic store. The builder writes the
// stamp and spectra before its release store of `ready`; the audio thread reads them only after
// an acquire load (or a successful compare-and-swap) of the state.
struct KernelSlot
{
    enum State : int { free = 0, filling = 1, ready = 2, inUse = 3 };

    static constexpr int numBands = ParameterIds::numBands;

    std::vector<float> midSpectra, sideSpectra;
    PartitionRange midRange, sideRange;
    // The bands the kernel carries: the band engine skips exactly these while it plays.
    bool firMask[numBands] {};
    std::atomic<int> state { free };
    // Generation in the upper 32 bits, kernel change counter in the lower 32: larger is newer.
    std::atomic<std::uint64_t> stamp { 0 };
};
