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
    std::fill (std::begin (carriedThroughout), std::end (carriedThroughout), numPieces > 0);
    bool carriedNowhere[numBands];
    std::fill (std::begin (carriedNowhere), std::end (carriedNowhere), true);
    for (int p = 0; p < numPieces; ++p)
    {
        const auto& piece = pieces[(size_t) p];
        const int last = (p + 1 < numPieces ? pieces[(size_t) p + 1].start : callLength) - 1 - piece.start;
        if (last < 0)
            continue;
        // Within a piece the share moves one way, so its ends bound it: the crossfade's position
        // at both, then every band at once (no branch, so the loop runs as vectors).
        const float c0 = std::min (1.0f, piece.block.c0), c1 = std::min (1.0f, piece.block.c0 + (float) last * piece.block.step);
        for (int b = 0; b < numBands; ++b)
        {
            const float from = piece.block.from[b], span = piece.block.to[b] - from;
            const float first = from + c0 * span, end = from + c1 * span;
            carriedThroughout[b] = carriedThroughout[b] & (first == 1.0f) & (end == 1.0f);
            carriedNowhere[b] = carriedNowhere[b] & (first == 0.0f) & (end == 0.0f);
        }
    }
    for (int b = 0; b < numBands; ++b)
        handingOver[b] = ! carriedThroughout[b] && ! carriedNowhere[b];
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
