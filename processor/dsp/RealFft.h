#pragma once

#include <memory>
#include <mutex>

// A real FFT of one power-of-two size on FFTW's real-to-complex and complex-to-real transforms,
// with buffers aligned for its vector code and plans measured once per size and process. Each
// instance owns its buffers, so one per thread: execution is thread-safe, planning is not, and
// the planner calls are serialised inside.
//
// Measuring the plans takes a few hundred milliseconds once per process (they then run about
// twice as fast as estimated ones), so it happens in prepare, not at construction: a host that
// only scans the plug-in never pays it. Until prepared, forward and inverse do nothing.
//
// Layouts: time() holds size() real samples; spectrum() holds size() / 2 + 1 bins as interleaved
// (re, im) pairs. forward() reads time() and writes spectrum(); inverse() reads spectrum()
// (destroying it) and writes time() scaled by size(): multiply by 1 / size() to undo a forward.
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int size() const noexcept { return length; }
    float* time() noexcept { return timeData; }
    float* spectrum() noexcept { return spectrumData; }

    // Makes or fetches the plans (message thread; not the audio thread).
    void prepare();
    bool isPrepared() const noexcept { return forwardPlan != nullptr; }

    // FFTW's planner (plan creation and destruction, in any FFTW user of the process) is not
    // thread-safe: code that makes or destroys other FFTW plans, such as a juce::dsp::FFT, does so
    // holding this lock.
    static std::mutex& plannerLock();

    void forward() noexcept;
    void inverse() noexcept;

private:
    int length = 0;
    float* timeData = nullptr;
    float* spectrumData = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
