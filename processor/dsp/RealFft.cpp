#include "processor/dsp/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
struct Plans
{
    fftwf_plan forward = nullptr, inverse = nullptr;
};

// One pair of plans per size, kept until the module is unloaded, so every instance (and every
// processor) runs the same algorithm and gets the same rounding. Destroyed with the module, after
// every processor has gone.
struct PlanCache
{
    std::map<int, Plans> plans;

    ~PlanCache()
    {
        for (auto& [length, pair] : plans)
        {
            if (pair.forward != nullptr)
                fftwf_destroy_plan (pair.forward);
            if (pair.inverse != nullptr)
                fftwf_destroy_plan (pair.inverse);
        }
    }
};

Plans plansFor (int length)
{
    const std::lock_guard<std::mutex> guard (RealFft::plannerLock());
    static PlanCache cache;
    auto& plans = cache.plans[length];
    if (plans.forward == nullptr)
    {
        // Measured plans (a few milliseconds once) run about twice as fast as estimated ones. The
        // planner overwrites its arrays while it measures, so it gets scratch arrays of its own.
        auto* t = fftwf_alloc_real ((size_t) length);
        auto* s = fftwf_alloc_complex ((size_t) (length / 2 + 1));
        plans.forward = fftwf_plan_dft_r2c_1d (length, t, s, FFTW_MEASURE);
        plans.inverse = fftwf_plan_dft_c2r_1d (length, s, t, FFTW_MEASURE);
        fftwf_free (t);
        fftwf_free (s);
    }
    return plans;
}
} // namespace

std::mutex& RealFft::plannerLock()
{
    static std::mutex lock;
    return lock;
}

RealFft::RealFft (int order) : length (1 << order)
{
    // fftwf_alloc_* aligns for the widest vector code the plans may use; every buffer the plans
    // run on comes from there, as new-array execution requires.
    timeData = fftwf_alloc_real ((size_t) length);
    spectrumData = reinterpret_cast<float*> (fftwf_alloc_complex ((size_t) (length / 2 + 1)));
    std::fill (timeData, timeData + length, 0.0f);
    std::fill (spectrumData, spectrumData + length + 2, 0.0f);
}

void RealFft::prepare()
{
    if (forwardPlan != nullptr)
        return;
    const auto plans = plansFor (length);
    inversePlan = plans.inverse;
    forwardPlan = plans.forward;
}

RealFft::~RealFft()
{
    fftwf_free (timeData);
    fftwf_free (spectrumData);
}

void RealFft::forward() noexcept
{
    if (forwardPlan == nullptr)
        return;
    fftwf_execute_dft_r2c ((fftwf_plan) forwardPlan, timeData, reinterpret_cast<fftwf_complex*> (spectrumData));
}

void RealFft::inverse() noexcept
{
    if (inversePlan == nullptr)
        return;
    fftwf_execute_dft_c2r ((fftwf_plan) inversePlan, reinterpret_cast<fftwf_complex*> (spectrumData), timeData);
}
