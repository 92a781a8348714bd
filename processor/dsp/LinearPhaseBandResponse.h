#pragma once

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/KernelDesign.h"

#include <vector>

// The magnitude one band really has in the linear-phase engine: the band's kernel designed alone,
// exactly as the engine designs kernels (designKernel), and transformed back. The kernel's window
// smears every feature narrower than its main lobe (about 8 fs / L wide), so a short kernel lifts
// a notch's bottom, lowers a narrow bell and softens a steep cut: the designed sections alone
// would draw a response the engine never plays.
//
// Built once per band, rate and kernel length (a design and two FFTs: milliseconds at the largest
// lengths, never on the audio thread); read at any frequency cheaply and often. The kernel's
// zero-phase response is kept at 8 points per kernel-length bin (fs / (8 L) apart, finer than the
// window's main lobe by 64 times) and read between them by cubic interpolation, which follows the
// kernel's exact magnitude to a few thousandths of a dB where it matters. Frequencies above
// Nyquist read the value at Nyquist: there is nothing beyond it to hear.
class LinearPhaseBandResponse
{
public:
    // Flat: a kernel with no band (a pure delay) has magnitude 1 everywhere.
    LinearPhaseBandResponse() = default;
    // The response of the kernel the engine would design at sampleRate (48 kHz when not valid)
    // and kernelLength samples from this band alone, whatever its channel.
    LinearPhaseBandResponse (const BandSettings& band, double sampleRate, int kernelLength);

    // True when a response built from these arguments would be this one: the same rate, length
    // and design record (what the design reads of the band). Costs one section design.
    bool isFor (const BandSettings& band, double sampleRate, int kernelLength) const noexcept;

    // The kernel's linear magnitude at freqHz (0 Hz below 0 Hz, Nyquist above it and for a value
    // that is not a number).
    double magnitudeAt (double freqHz) const noexcept;

private:
    double sampleRate = 48000.0;
    int kernelLength = 2;
    bool included = false;   // false: the band leaves the kernel a pure delay
    KernelBandResponse record;
    double pointsPerHz = 0.0;
    // The signed zero-phase response at k fs / M for k = -1 .. M / 2 + 2 (M = 8 L rounded up to a
    // power of two), the outer points mirrored about 0 Hz and Nyquist for the interpolation.
    std::vector<float> zeroPhase;
};
