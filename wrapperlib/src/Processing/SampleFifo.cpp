#include "Processing/SampleFifo.h"

#include <algorithm>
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

/** Calls `visit(place, index)` for `count` places of a ring from `position` on,
    wrapping at `capacity`; answers the place after the last. */
template <class Visit>
std::uint32_t Walk(std::uint32_t position, std::uint32_t count, std::uint32_t capacity, Visit&& visit)
{
    for (std::uint32_t index = 0; index < count; ++index)
    {
        visit(position, index);
        position = position + 1 == capacity ? 0 : position + 1;
    }
    return position;
}
} // namespace

SampleFifo::SampleFifo() : mBuffer(new float[1]()), mCapacity(1)
{
}

void SampleFifo::SetSampleRate(float rate)
{
    if (rate == mRate)
        return;
    const std::uint32_t places = PlacesFor(rate);
    mBuffer.reset(new float[places]());
    mCapacity = places;
    mRate = rate;
    mWrite.store(0, std::memory_order_relaxed);
    mRead.store(0, std::memory_order_release);
}

std::uint32_t SampleFifo::Write(const float* samples, std::uint32_t count)
{
    if (samples == nullptr || mCapacity < 2)
        return 0;
    std::uint32_t write = mWrite.load(std::memory_order_relaxed);
    const std::uint32_t read = mRead.load(std::memory_order_acquire);
    const std::uint32_t room = (read + mCapacity - write - 1) % mCapacity;
    const std::uint32_t taken = std::min(count, room);
    write = Walk(write, taken, mCapacity,
                 [&](std::uint32_t place, std::uint32_t index) { mBuffer[place] = samples[index]; });
    mWrite.store(write, std::memory_order_release);
    return taken;
}

std::uint32_t SampleFifo::Read(float* out, std::uint32_t count)
{
    std::uint32_t read = mRead.load(std::memory_order_relaxed);
    const std::uint32_t available = GetReadable();
    const std::uint32_t taken = std::min(count, available);
    read = Walk(read, taken, mCapacity, [&](std::uint32_t place, std::uint32_t index) { out[index] = mBuffer[place]; });
    mRead.store(read, std::memory_order_release);
    return taken;
}

std::uint32_t SampleFifo::GetReadable() const
{
    const std::uint32_t write = mWrite.load(std::memory_order_acquire);
    const std::uint32_t read = mRead.load(std::memory_order_relaxed);
    return (write + mCapacity - read) % mCapacity;
}

void SampleFifo::Drain()
{
    mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release);
}
} // namespace Quilvane::WrapperLib
