#pragma once

#include "processor/dsp/BandSettings.h"

// Linear-phase kernel length for a "g_linres" choice (0..3) at a sample rate: a power of two
// that grows with the rate so the frequency resolution stays the same.
int linearPhaseKernelLength (int resolutionIndex, double sampleRate) noexcept;
// The length of the "Maximum" resolution: every kernel is centred in a frame of this length,
// so the latency does not depend on the resolution.
int maxKernelLength (double sampleRate) noexcept;
// Marks the bands a linear-phase kernel can carry: on, not bypassed, routed Stereo, Mid or Side,
// dynamics off and no saturation. All false when linearPhase is false.
void computeFirMask (const BandSettings settings[24], bool linearPhase, bool mask[24]) noexcept;
