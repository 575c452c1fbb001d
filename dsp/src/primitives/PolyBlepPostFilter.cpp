#include "primitives/PolyBlepPostFilter.h"

#include <algorithm>

namespace Quilvane::dsp
{
PolyBlepPostFilter::PolyBlepPostFilter(std::string moduleName)
    : UnitModule(std::move(moduleName), 1, 1, std::vector<std::string>{"On"})
{
}

void PolyBlepPostFilter::PrepareImpl(std::uint32_t, float)
{
}

void PolyBlepPostFilter::ResetImpl(bool)
{
    mLine.fill(0.0f);
    mWrite = 0;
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
    // Past input k samples ago (1..8) sits at (write - k) mod 8.
    auto ago = [&](std::uint32_t k) { return mLine[(mWrite + 8 - k) & 7]; };
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        const float x = in[n];
        const float y = kTaps[0] * (x + ago(8)) + kTaps[1] * (ago(1) + ago(7)) + kTaps[2] * (ago(2) + ago(6)) +
                        kTaps[3] * (ago(3) + ago(5)) + kTaps[4] * ago(4);
        mLine[mWrite] = x;
        mWrite = (mWrite + 1) & 7;
        out[n] = y;
    }
    return true;
}
} // namespace Quilvane::dsp
