/*
 * Builds the signal that flat bands would be handed, by upsampling the aligned dry input or by
 * copying a block. The returned block views memory owned by this object, so the next call to make
 * can overwrite it.
 */
#include "processor/dsp/FlatPathReference.h"

std::unique_ptr<juce::dsp::Oversampling<float>> makeBlockPathOversampler (int numChannels, int stages, int maxBlockSize)
{
    using OS = juce::dsp::Oversampling<float>;
    auto os = std::make_unique<OS> ((size_t) numChannels, (size_t) stages, OS::filterHalfBandPolyphaseIIR, true, true);
    os->initProcessing ((size_t) maxBlockSize);
    os->reset();
    return os;
}

void FlatPathReference::prepare (int numChannels, int maxBlockSize)
{
    // The index equals the stage count, so slot 2 upsamples 4x; slot 0 stays null.
    for (int stages = 1; stages <= 2; ++stages)
        upsamplers[(size_t) stages] = makeBlockPathOversampler (numChannels, stages, maxBlockSize);
    // Room for a 4x engine block: 512 host samples need 2048.
    copy.setSize (numChannels, maxBlockSize * 4);
    warmFactorIndex = 0;
}

juce::dsp::AudioBlock<float> FlatPathReference::make (const juce::dsp::AudioBlock<float>& engineInput,
                                                      const juce::dsp::AudioBlock<float>* alignedDry, int factorIndex,
                                                      bool needed) noexcept
{
    const bool upsample = needed && alignedDry != nullptr && (factorIndex == 1 || factorIndex == 2)
                          && upsamplers[(size_t) factorIndex] != nullptr;
    const int ranBefore = warmFactorIndex;
    // Stored before the early return, so a skipped run counts as a break: factors 2, skipped, 2
    // reset the upsampler on the third call.
    warmFactorIndex = upsample ? factorIndex : 0;
    if (! needed)
        return {};
    if (upsample)
    {
        auto& upsampler = *upsamplers[(size_t) factorIndex];
        if (ranBefore != factorIndex)
            upsampler.reset();
        return upsampler.processSamplesUp (*alignedDry);
    }
    // Without oversampling the dry input is already at the engine's rate, so a plain copy
    // suffices.
    const auto& source = alignedDry != nullptr ? *alignedDry : engineInput;
    auto block = juce::dsp::AudioBlock<float> (copy)
                     .getSubsetChannelBlock (0, source.getNumChannels())
                     .getSubBlock (0, source.getNumSamples());
    block.copyFrom (source);
    return block;
}
