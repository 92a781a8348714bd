#pragma once

#include "processor/dsp/BandSettings.h"
#include "processor/dsp/GuardedJuceFft.h"
#include "processor/dsp/KernelDesign.h"

#include <memory>
#include <vector>

// The magnitude a band really has in the linear-phase engine: the band's kernel designed alone,
// exactly as the engine designs kernels (KernelDesigner), and transformed back; or, for Draw EQ,
// the kernel of several bands together. The kernel's window smears every feature narrower than
// its main lobe (about 8 fs / L wide), so a short kernel lifts a notch's bottom, lowers a narrow
// bell and softens a steep cut: the designed sections alone would draw a response the engine
// never plays.
//
// Built once per band, rate and kernel length (a kernel design and one more FFT, never on the
// audio thread); then read at any frequency cheaply and often. The kernel's zero-phase response
// is kept at 4 points per bin of the kernel's length (fs / (4 L) apart, 32 points across the
// window's main lobe) and read between them by cubic interpolation: within a few hundredths of
// a dB of the kernel's exact magnitude. Frequencies above Nyquist read the value at Nyquist:
// there is nothing beyond it to hear.
class LinearPhaseBandResponse
{
public:
    // What builds share, kept from one build to the next: the kernel designer of the length and
    // the response's transform, which cost more to make than a build does. A caller that builds
    // many responses (the board, a Draw EQ fit) keeps one workspace and passes it to each build.
    // One thread at a time; it makes them anew only when the kernel length changes.
    class Workspace
    {
    private:
        friend class LinearPhaseBandResponse;
        // Makes the designer and the transform for a kernel length unless they are made for it.
        void prepare (int kernelLength);

        std::unique_ptr<KernelDesigner> designer;
        std::unique_ptr<GuardedJuceFft> responseFft;   // of order responseOrder
        int responseOrder = 0;
        std::vector<float> kernel, spectrum;
    };

    // Flat: a kernel with no band (a pure delay) has magnitude 1 everywhere.
    LinearPhaseBandResponse() = default;
    // The response of the kernel the engine would design at sampleRate (48 kHz when not valid)
    // and kernelLength samples from this band alone, whatever its channel.
    LinearPhaseBandResponse (const BandSettings& band, double sampleRate, int kernelLength, Workspace& workspace);
    // The same of several bands played together: one kernel of them all, which is not the sum of
    // their own responses in dB where the window smears bands into each other.
    LinearPhaseBandResponse (const BandSettings* bands, int numBands, double sampleRate, int kernelLength,
                             Workspace& workspace);

    // True when a response built from these arguments would be this one: the same rate, length
    // and design record (what the design reads of the band). Costs one section design.
    bool isFor (const BandSettings& band, double sampleRate, int kernelLength) const noexcept;
    // The same for a response of several bands played together.
    bool isFor (const BandSettings* bands, int numBands, double sampleRate, int kernelLength) const noexcept;

    // The kernel's linear magnitude at freqHz (the value at 0 Hz below 0 Hz, at Nyquist above it
    // and for a value that is not a number).
    double magnitudeAt (double freqHz) const noexcept;

private:
    double sampleRate = 48000.0;
    int kernelLength = 2;
    std::vector<KernelBandResponse> records;   // none: the kernel is a pure delay
    double pointsPerHz = 0.0;
    // The signed zero-phase response at k fs / M for k = -1 .. M / 2 + 2 (M = 4 L rounded up to a
    // power of two), the outer points mirrored about 0 Hz and Nyquist for the interpolation.
    std::vector<float> zeroPhase;
};
