#include "processor/dsp/KernelHandOver.h"

#include <algorithm>

void KernelHandOver::prepare (int maxSamples)
{
    // A new output block every 512 samples, plus the one playing at the start.
    pieces.assign ((size_t) (std::max (1, maxSamples) / 512 + 3), Piece {});
    numPieces = 0;
    callLength = 0;
    std::fill (std::begin (carriedThroughout), std::end (carriedThroughout), false);
    std::fill (std::begin (handingOver), std::end (handingOver), false);
}

void KernelHandOver::begin() noexcept
{
    numPieces = 0;
    callLength = 0;
}

void KernelHandOver::play (int sample, const Block& block, int offset) noexcept
{
    if (pieces.empty())
        return;
    // A block that starts where the last one started replaces it (it played no sample); when the
    // call is longer than prepared for, the last piece stands for the rest.
    if (numPieces > 0 && pieces[(size_t) numPieces - 1].start == sample)
        --numPieces;
    if (numPieces == (int) pieces.size())
        return;
    auto& piece = pieces[(size_t) numPieces++];
    piece.start = sample;
    piece.block = block;
    piece.block.c0 = block.c0 + (float) offset * block.step;
}

void KernelHandOver::end (int numSamples) noexcept
{
    callLength = std::max (0, numSamples);
    for (int b = 0; b < numBands; ++b)
    {
        // Within a piece the share moves one way, so its ends bound it.
        bool full = numPieces > 0, none = true;
        for (int p = 0; p < numPieces; ++p)
        {
            const int last = (p + 1 < numPieces ? pieces[(size_t) p + 1].start : callLength) - 1 - pieces[(size_t) p].start;
            if (last < 0)
                continue;
            const float first = shareOf (pieces[(size_t) p].block, b, 0), end = shareOf (pieces[(size_t) p].block, b, last);
            full = full && first == 1.0f && end == 1.0f;
            none = none && first == 0.0f && end == 0.0f;
        }
        carriedThroughout[b] = full;
        handingOver[b] = ! full && ! none;
    }
}

float KernelHandOver::shareAt (int band, int sample) const noexcept
{
    if (numPieces == 0)
        return 0.0f;
    // The last piece that starts at or before the sample.
    const auto* first = pieces.data();
    const auto* after = std::upper_bound (first + 1, first + numPieces, sample,
                                          [] (int s, const Piece& piece) { return s < piece.start; });
    const auto& piece = *(after - 1);
    return shareOf (piece.block, band, sample - piece.start);
}

float KernelHandOver::shareOf (const Block& block, int band, int k) noexcept
{
    const float c = std::min (1.0f, block.c0 + (float) k * block.step);
    return block.from[band] + c * (block.to[band] - block.from[band]);
}
