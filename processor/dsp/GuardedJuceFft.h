#pragma once

#include "processor/dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// A juce::dsp::FFT whose FFTW plan is made and destroyed under the process-wide planner lock,
// because the kernel builder thread plans its own transforms while the editor plans the
// analyzer's. Running the transform needs no lock.
class GuardedJuceFft
{
public:
    explicit GuardedJuceFft (int order) : fft (make (order)) {}

    ~GuardedJuceFft()
    {
        const std::lock_guard<std::mutex> guard (RealFft::plannerLock());
        fft.reset();
    }

    GuardedJuceFft (const GuardedJuceFft&) = delete;
    GuardedJuceFft& operator= (const GuardedJuceFft&) = delete;

    juce::dsp::FFT* operator->() const noexcept { return fft.get(); }
    juce::dsp::FFT& operator*() const noexcept { return *fft; }

private:
    static std::unique_ptr<juce::dsp::FFT> make (int order)
    {
        const std::lock_guard<std::mutex> guard (RealFft::plannerLock());
        return std::make_unique<juce::dsp::FFT> (order);
    }

    std::unique_ptr<juce::dsp::FFT> fft;
};
