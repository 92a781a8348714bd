#pragma once

#include <vector>

#include "processor/ParameterIds.h"

// How much of each band the convolver's output carries, sample by sample, over its last process
// call: the record the band engine follows when a band moves between the two engines.
//
// A kernel crossfade plays (1 - c) K1 + c K2. When only K2 carries band b, that is the rest of the
// kernel times (1 - c) + c H_b: band b at weight c against its dry input, the very weight the band
// engine fades a band by (convolution is linear). So the engine runs such a band at weight 1 - c
// and the band hands over between the engines with no jump. A crossfade frozen part-way leaves the
// installed kernel carrying the band at the weight it had reached; the record keeps such weights.
//
// Written by the convolver and read by the band engine, both on the audio thread.
class KernelHandOver
{
public:
    static constexpr int numBands = ParameterIds::numBands;

    // One output block of the convolver: band b is carried at from[b] + c (to[b] - from[b]), where
    // c = min (1, c0 + step k) at the block's sample k.
    struct Block
    {
        float from[numBands] {}, to[numBands] {};
        float c0 = 0.0f, step = 0.0f;
    };

    // Message thread: room for a call of up to maxSamples samples.
    void prepare (int maxSamples);

    // The convolver, over one call: begin, then from each sample where another output block starts
    // playing (at its sample offset) play, then end with the call's length.
    void begin() noexcept;
    void play (int sample, const Block& block, int offset) noexcept;
    void end (int numSamples) noexcept;

    // The band engine, about the last call.
    int numSamples() const noexcept { return callLength; }
    // Band b is carried in full at every sample: the engine leaves it to the kernel.
    bool carriesThroughout (int band) const noexcept { return carriedThroughout[band]; }
    // Band b is carried in part somewhere: the engine runs it at 1 minus the share.
    bool isHandingOver (int band) const noexcept { return handingOver[band]; }
    // The share of band b the output carries at sample i of the call, 0 to 1.
    float shareAt (int band, int sample) const noexcept;

private:
    struct Piece
    {
        int start = 0;   // first sample of the call
        Block block;     // c0 already moved on to the piece's first sample
    };
    static float shareOf (const Block& block, int band, int k) noexcept;

    std::vector<Piece> pieces;
    int numPieces = 0;
    int callLength = 0;
    bool carriedThroughout[numBands] {};
    bool handingOver[numBands] {};
};
