#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// The oversamplers of the block path: half-band polyphase IIR stages at maximum quality with an
// integer latency (one stage for 2x, two for 4x), sized for blocks of maxBlockSize samples.
std::unique_ptr<juce::dsp::Oversampling<float>> makeBlockPathOversampler (int numChannels, int stages, int maxBlockSize);

// What the band engine would be handed with every band flat: the plug-in's input at the processing
// rate, aligned with the engine's block. The delta monitor subtracts it from the engine's output and
// the dynamics detectors listen to it, so both hear the same thing in either phase mode.
//
// In zero-latency mode the engine's own input is that signal; it is copied, since the engine filters
// its block in place. In linear phase the engine's input has been through the kernel, so the
// reference is the dry input at the kernel's latency, through an upsampler of the oversampler's own
// design: its filters then match those the engine's block went through.
class FlatPathReference
{
public:
    // Message thread, audio stopped.
    void prepare (int numChannels, int maxBlockSize);

    // Audio thread, once per run of the band engine stage (the runs of the oversampler), whether the
    // reference is needed or not: an upsampler stays warm only while it runs at every such run at
    // one factor, as the oversampler does; otherwise it starts from rest like the oversampler after
    // a factor change. engineInput: the engine's block before the bands (upsampled when
    // oversampling). alignedDry: the host-rate dry input at the kernel's latency in linear phase,
    // null in zero-latency mode. factorIndex: 0 (no oversampling), 1 (2x) or 2 (4x).
    // Returns the reference, or an empty block when it is not needed.
    juce::dsp::AudioBlock<float> make (const juce::dsp::AudioBlock<float>& engineInput, const juce::dsp::AudioBlock<float>* alignedDry,
                                       int factorIndex, bool needed) noexcept;

private:
    juce::AudioBuffer<float> copy;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 3> upsamplers;
    // The factor index whose upsampler ran at the last call, 0 when none did.
    int warmFactorIndex = 0;
};
