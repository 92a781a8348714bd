#pragma once

#include "processor/ParameterIds.h"

// A run of second-order sections in series, stored contiguously for both channels, that filters
// an interleaved stereo buffer of doubles (L0 R0 L1 R1 ...) in place. Each section is the
// transposed direct form II
//     y = b0 x + s1;  s1 = b1 x - a1 y + s2;  s2 = b2 x - a2 y
// with its own state per channel and coefficients shared by the channels.
//
// Speed: a section's recursion waits on itself (y -> s1 -> next y), so one section over a whole
// buffer is latency-bound. The kernels therefore run a group of sections as a wavefront: at step
// t section g of the group filters sample t - g, and the groups' independent recursions overlap.
// The AVX2/FMA kernel also packs two sections (both channels each) into one 256-bit vector. The
// result equals the plain recurrence to rounding. The AVX2 path is chosen at run time, so the
// plug-in still runs on any x86-64, and only where it is the faster of the two on the machine.
class SectionCascade
{
public:
    static constexpr int maxSections = ParameterIds::numBands * 8;

    SectionCascade() noexcept;

    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }

    // Appends a section: normalised coefficients (a0 = 1) and its left and right state.
    void append (const double coefficients[5], const double leftState[2], const double rightState[2]) noexcept;
    // Appends a section with its own coefficients per lane (a band that filters one channel path
    // passes the other through identity coefficients).
    void append (const double leftCoefficients[5], const double rightCoefficients[5],
                 const double leftState[2], const double rightState[2]) noexcept;
    void readState (int index, double leftState[2], double rightState[2]) const noexcept;
    void clearState (int index) noexcept;
    bool stateIsFinite (int index) const noexcept;
    // True when every state of sections [begin, end) is finite (one pass, no branches).
    bool statesAreFinite (int begin, int end) const noexcept;

    // Filters xy (2 n doubles, interleaved stereo, 16-byte aligned) through sections
    // [begin, end) in order.
    void process (double* xy, int n, int begin, int end) noexcept;

    // The AVX2/FMA kernel is used when the processor has it and it ran faster than the baseline
    // kernel (wideKernelPreferred); tests turn it off to compare.
    bool useWideKernel = false;
    static bool wideKernelSupported() noexcept;
    // Times both kernels once per process on a cascade of 24 sections over 512 samples (a fraction
    // of a millisecond, at the first construction) and says whether the wide one was faster. One
    // answer per process, so every instance runs the same kernel with the same rounding.
    static bool wideKernelPreferred() noexcept;

private:
    explicit SectionCascade (bool wide) noexcept : useWideKernel (wide) {}

    // Per section, each value twice (left, right lane) so a section or a pair of them loads as
    // one vector.
    alignas (32) double b0[maxSections][2];
    alignas (32) double b1[maxSections][2];
    alignas (32) double b2[maxSections][2];
    alignas (32) double a1[maxSections][2];
    alignas (32) double a2[maxSections][2];
    alignas (32) double s1[maxSections][2];
    alignas (32) double s2[maxSections][2];
    int count = 0;

    void processBaseline (double* xy, int n, int begin, int end) noexcept;
    void processWide (double* xy, int n, int begin, int end) noexcept;
};
