#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/ParameterIds.h"
#include "processor/dsp/BandSettings.h"
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/GuardedJuceFft.h"

#include <vector>

// Linear-phase kernel length for a "g_linres" choice (0..3) at a sample rate: a power of two
// that grows with the rate so the frequency resolution stays the same.
int linearPhaseKernelLength (int resolutionIndex, double sampleRate) noexcept;
// The length of the "Maximum" resolution: every kernel is centred in a frame of this length,
// so the latency does not depend on the resolution.
int maxKernelLength (double sampleRate) noexcept;
// Marks the bands a linear-phase kernel can carry: on, not bypassed, routed Stereo, Mid or Side,
// dynamics off and no saturation. All false when linearPhase is false.
void computeFirMask (const BandSettings settings[ParameterIds::numBands], bool linearPhase, bool mask[ParameterIds::numBands]) noexcept;

// Width in Hz of a brickwall's raised-cosine transition for a kernel of kernelLength samples:
// 8 bins of the design grid at Q 0.1 down to 2 bins at Q 18, so the band's Q sharpens the wall.
double brickwallTransitionWidth (double sampleRate, int kernelLength, float q) noexcept;
// Magnitude of a true brickwall cut at freqHz: 1 in the pass band, -90 dB in the stop band and a
// raised cosine through about -6 dB at the cutoff in between.
double brickwallMagnitude (double freqHz, double cutoffHz, bool highCut, double transitionWidthHz) noexcept;

// One band as a kernel design samples it: either a true brickwall or the band's sections.
struct KernelBandResponse
{
    bool isBrickwall = false;
    double cutoffHz = 0.0;
    bool highCut = false;
    double transitionWidthHz = 0.0;
    int sectionCount = 0;
    BiquadSection sections[maxBandSections];

    // Equal records sample the same magnitude, so they design the same kernel.
    bool operator== (const KernelBandResponse& other) const noexcept;
};

// The record a design samples for one band at a (valid) rate and kernel length; false when the
// band leaves a kernel as it is (a high cut at or above Nyquist). Values that are not finite are
// read as the band engine reads them (BandRules::withFiniteValues).
bool describeBand (const BandSettings& settings, double sampleRate, int kernelLength, KernelBandResponse& record) noexcept;

// Designs the kernels of one length L (at least 2): frequency sampling of the product of the
// bands' magnitudes on a grid of N points (N = 8 L below 8192 samples, 2 L from there on; floored
// at -90 dB), a zero-phase inverse FFT, centring at L / 2 and a Blackman-Harris window. It keeps
// what every design of its length shares (the grid's transform and cosines, the window): making
// one costs about as much as a design, so a caller that designs many kernels of one length keeps
// one. One design at a time; never on the audio thread.
class KernelDesigner
{
public:
    explicit KernelDesigner (int kernelLength);

    int kernelLength() const noexcept { return length; }

    // Writes the kernel (kernelLength samples) of the bands with these records at a rate (48 kHz
    // when not valid). No record gives a pure delay of L / 2 samples.
    void design (const KernelBandResponse* records, int numRecords, double sampleRate, float* kernel);

private:
    int length;
    int gridSize;
    GuardedJuceFft gridFft;            // planned under the planner lock: other threads plan theirs
    std::vector<double> gridCosines;   // cos w and cos 2w of grid points 0..N/2, interleaved
    std::vector<float> window;         // Blackman-Harris, periodic over L
    std::vector<float> spectrum;       // the grid's magnitudes, then their zero-phase impulse response
};

// Designs the mid (side = false) or side (side = true) linear-phase kernel of the masked bands:
// frequency sampling of the bands' magnitudes, a zero-phase inverse FFT, centring at L / 2 and a
// Blackman-Harris window. With no band included the kernel is a pure delay of L / 2 samples.
// Heavy (never on the audio thread); out is resized only when its size differs.
void designLinearPhaseKernel (const BandSettings settings[ParameterIds::numBands], const bool mask[ParameterIds::numBands], bool side, double sampleRate,
                              int kernelLength, juce::AudioBuffer<float>& out);
