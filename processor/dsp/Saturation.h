#pragma once

// The saturation curve of a band's harmonic layer and the fast tanh it is built on.
//
// fastTanh is the 9th-order continued fraction of tanh (Lambert), with its input clamped at
// +-6.29, where the fraction is within a float step of 1: the curve is continuous, monotonic and
// never beyond +-1, and its largest error against tanh is 7e-6 (-103 dBFS), far below what the
// layer (mixed in at no more than half level) could make audible. It costs ten multiply-adds and
// one division, with no table and no branch, so four values run in one SSE vector.

// tanh(x) to within 7e-6.
float fastTanh (float x) noexcept;

// character times tanh(v when v >= 0, else v / 2) plus (1 - character) times tanh(v): character 0
// is a symmetric tanh (odd harmonics), character 1 drives the negative half at half strength
// (even harmonics). tanh(v) comes from t = tanh(v / 2) as 2 t / (1 + t^2), so one fraction
// serves both terms.
float saturationShape (float v, float character) noexcept;

// saturationShape of four values at once (in and out may be the same array). Equals the scalar
// version to rounding.
void saturationShape4 (const float in[4], float out[4], float character) noexcept;

// The shaped signal of a driven block: shaped[i] = (saturationShape (m, character) +
// saturationShape (driven[i], character)) / 2, m = (driven[i] + driven[i - 1]) / 2, the shaper
// at the half-sample point and at the sample (driven[-1] is previousDriven). Runs four samples to
// a vector; equals the per-sample form to rounding.
void saturationShapeBlock (const float* driven, float previousDriven, float* shaped, int n, float character) noexcept;
