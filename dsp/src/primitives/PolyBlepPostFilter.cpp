#include "primitives/PolyBlepPostFilter.h"

#include <algorithm>

namespace Quilvane::dsp
{
PolyBlepPostFilter::PolyBlepPostFilter(std::string moduleName)
    : UnitModule(std::move(moduleName), 1, 1, []() -> const std::vector<ModuleParam>& {
          static const std::vector<ModuleParam> records = SharedContinuousRecords({"On"});
          return records;
      }())
{
}

void PolyBlepPostFilter::PrepareImpl(std::uint32_t, float)
{
}

void PolyBlepPostFilter::ResetImpl(bool)
{
    mLine.fill(0.0f);
}

bool PolyBlepPostFilter::ControlPass(const ProcessContext&)
{
    if (changed[kOn])
    {
        mEnabled = params[kOn].GetValue() >= 0.5f;
        if (mEnabled)
            ResetImpl(false);
    }
    return true;
}

void PolyBlepPostFilter::FilterSpan(const float* window, float* y, std::uint32_t count)
{
    // p[8] is the new input, p[8 - k] the input k samples ago.
    const std::uint32_t whole = count & ~3u;
    for (std::uint32_t n = 0; n < whole; n += 4)
        _mm_storeu_ps(y + n, FilterLanes(window + n));
    for (std::uint32_t n = whole; n < count; ++n)
    {
        const float* p = window + n;
        y[n] = kTaps[0] * (p[8] + p[0]) + kTaps[1] * (p[7] + p[1]) + kTaps[2] * (p[6] + p[2]) +
               kTaps[3] * (p[5] + p[3]) + kTaps[4] * p[4];
    }
}

void PolyBlepPostFilter::CopyLine(float* window) const
{
    std::copy(mLine.begin(), mLine.end(), window);
}

void PolyBlepPostFilter::FilterWindow(const float* window, float* out, std::uint32_t frames)
{
    FilterSpan(window, out, frames);
    std::copy(window + frames, window + frames + 8, mLine.begin());
}

bool PolyBlepPostFilter::AudioPass(const ProcessContext& context)
{
    float* out = context.Output(0);
    const float* in = context.Input(0);
    const std::uint32_t frames = context.frameCount;
    if (out == nullptr)
        return true;
    if (in == nullptr)
    {
        // Nothing to filter: silence, the delay line untouched.
        std::fill(out, out + frames, 0.0f);
        return true;
    }
    if (!mEnabled)
    {
        std::copy(in, in + frames, out);
        return true;
    }
    // The filter reads a window of the last 8 inputs followed by a chunk of
    // new ones, all contiguous: the loop over a chunk has no carried state
    // and vectorises. Chunks through a window on the stack keep in-place
    // blocks (out == in) correct.
    float window[8 + kChunk];
    std::copy(mLine.begin(), mLine.end(), window);
    for (std::uint32_t start = 0; start < frames; start += kChunk)
    {
        const std::uint32_t count = std::min(kChunk, frames - start);
        std::copy(in + start, in + start + count, window + 8);
        FilterSpan(window, out + start, count);
        std::copy(window + count, window + count + 8, window);
    }
    std::copy(window, window + 8, mLine.begin());
    return true;
}
} // namespace Quilvane::dsp
