#pragma once

#include "processor/ParameterIds.h"

// The level detectors of one block, run side by side: each detector band-passes the left and
// right input (its own second-order filter per channel), takes the larger magnitude and follows it
// with an attack/release envelope:
//     x > env:            env = x + aA (env - x)
//     x < env / 2:        env = x + sqrt(aR) (env - x)    (the release time doubles far below)
//     otherwise:          env = x + aR (env - x)
// A filtered value beyond the detector's input limit, or not a number, counts as 0; an envelope
// that is not finite or negative becomes 0 after each sample.
//
// Every detector hears the same input, so they run four to a vector: the recursions of four bands
// overlap instead of each waiting on itself. The broadband detector is one more detector with an
// identity filter.
class DetectorBank
{
public:
    static constexpr int maxDetectors = (ParameterIds::numBands + 1 + 3) / 4 * 4;   // every band and the broadband detector, in groups of 4

    struct Detector
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;   // normalised band pass
        float leftState[2] {}, rightState[2] {};
        float envelope = 0.0f;
        float attack = 0.0f, release = 0.0f;   // per-sample coefficients
        float inputLimit = 10.0f;
    };

    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }

    // Adds a detector and returns its index (-1 when full).
    int add (const Detector& d) noexcept;
    // The filter states and envelope of detector i after run.
    void read (int i, Detector& d) const noexcept;

    // Runs every detector over n samples; right is null for a mono block (then only the left
    // filter runs and x = |left|). Non-finite input samples enter as 0.
    void run (const float* left, const float* right, int n) noexcept;

private:
    static constexpr int chunkLength = 256;

    alignas (16) float b0[maxDetectors], b1[maxDetectors], b2[maxDetectors], a1[maxDetectors], a2[maxDetectors];
    alignas (16) float ls1[maxDetectors], ls2[maxDetectors], rs1[maxDetectors], rs2[maxDetectors];
    alignas (16) float env[maxDetectors], attack[maxDetectors], release[maxDetectors], farRelease[maxDetectors];
    alignas (16) float limit[maxDetectors];
    alignas (16) float leftChunk[chunkLength], rightChunk[chunkLength];
    int count = 0;

    template <bool stereo>
    void runGroup (int first, int n) noexcept;
};
