#include "Processing/SampleFifo.h"

#include <cmath>

namespace Quilvane::WrapperLib
{
namespace
{
std::uint32_t PlacesFor(float rate)
{
    const bool positive = rate > 0.0f && std::isfinite(rate);
    const double samples = positive ? std::floor(static_cast<double>(rate) * SampleFifo::kSeconds) : 0.0;
    return static_cast<std::uint32_t>(samples) + 1;
}
} // namespace

SampleFifo::SampleFifo() : mBuffer(new float[1]())
{
}

void SampleFifo::SetSampleRate(float rate)
{
    if (rate == mRate)
        return;
    const std::uint32_t places = PlacesFor(rate);
    mBuffer.reset(new float[places]());
    mIndices.Reset(places);
    mRate = rate;
}

std::uint32_t SampleFifo::Write(const float* samples, std::uint32_t count)
{
    if (samples == nullptr)
        return 0;
    return static_cast<std::uint32_t>(
        mIndices.WriteUpTo(count, [&](std::size_t place, std::size_t index) { mBuffer[place] = samples[index]; }));
}

std::uint32_t SampleFifo::Read(float* out, std::uint32_t count)
{
    return static_cast<std::uint32_t>(
        mIndices.ReadUpTo(count, [&](std::size_t place, std::size_t index) { out[index] = mBuffer[place]; }));
}

std::uint32_t SampleFifo::GetReadable() const
{
    return static_cast<std::uint32_t>(mIndices.Size());
}

void SampleFifo::Drain()
{
    mIndices.Drain();
}
} // namespace Quilvane::WrapperLib
