#include "Midi/MidiTakeover.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::WrapperLib
{
namespace
{
/** One step of a 7-bit controller: values this close count as equal. */
constexpr float kStep = 1.0f / 127.0f;
/** Rounding between a value given and the same value read back. */
constexpr float kSame = 1e-6f;

bool Near(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}
} // namespace

void MidiTakeoverMemory::Reset()
{
    mCells.fill(Cell{});
}

bool MidiTakeoverMemory::IsValidPair(std::int32_t controller, std::int32_t channel)
{
    return controller >= 0 && controller < kControllers && channel >= 0 && channel < kChannels;
}

void MidiTakeoverMemory::RequestReset(std::int32_t controller, std::int32_t channel) noexcept
{
    if (IsValidPair(controller, channel))
        mControllerResetRequests[static_cast<std::size_t>(channel * kControllers + controller)].store(
            true, std::memory_order_release);
}

void MidiTakeoverMemory::ResetIfRequested(std::int32_t controller, std::int32_t channel)
{
    const std::uint32_t requests = mResetRequests.load(std::memory_order_acquire);
    if (requests != mResetsDone)
    {
        mResetsDone = requests;
        Reset();
    }
    if (!IsValidPair(controller, channel))
        return;
    std::atomic<bool>& request =
        mControllerResetRequests[static_cast<std::size_t>(channel * kControllers + controller)];
    if (!request.load(std::memory_order_relaxed) || !request.exchange(false, std::memory_order_acquire))
        return;
    for (std::int32_t configuration = 0; configuration < kConfigurations; ++configuration)
        *CellOf(configuration, controller, channel) = Cell{};
}

float MidiTakeoverMemory::LegacyRelativeValue(float incoming) noexcept
{
    const float code = incoming * 128.0f;
    const std::int32_t n = code >= 127.0f ? 127 : code > 0.0f ? static_cast<std::int32_t>(code) : 0;
    if (n <= 63)
        return static_cast<float>(n + 64) / 127.0f;
    if (n == 64)
        return 64.0f / 127.0f;
    return static_cast<float>(128 - n) / 127.0f;
}

MidiTakeoverMemory::Cell* MidiTakeoverMemory::CellOf(std::int32_t configuration, std::int32_t controller,
                                                     std::int32_t channel)
{
    if (configuration < 0 || configuration >= kConfigurations || !IsValidPair(controller, channel))
        return nullptr;
    return &mCells[static_cast<std::size_t>((configuration * kChannels + channel) * kControllers + controller)];
}

const MidiTakeoverMemory::Cell* MidiTakeoverMemory::Find(std::int32_t configuration, std::int32_t controller,
                                                         std::int32_t channel) const
{
    return const_cast<MidiTakeoverMemory*>(this)->CellOf(configuration, controller, channel);
}

bool MidiTakeoverMemory::Apply(std::int32_t configuration, std::int32_t controller, std::int32_t channel,
                               std::int32_t mode, float incoming, float current, float minimum, float maximum,
                               float& out)
{
    out = incoming;
    ResetIfRequested(controller, channel);
    // Relative encoders send steps, not positions: nothing to take over, nothing to remember.
    if (mode == kLegacyRelative)
    {
        out = LegacyRelativeValue(incoming);
        return true;
    }
    Cell* cell = CellOf(configuration, controller, channel);
    if (cell == nullptr)
        return true;
    const float last = cell->mLast;
    cell->mLast = incoming;
    // The controller still holds the parameter when nothing else moved it since.
    const bool holding = cell->mState == 1 && Near(cell->mReference, current, kSame);

    switch (mode)
    {
    case kHook:
    {
        const bool reached = Near(incoming, current, kStep);
        const bool passed =
            last >= 0.0f && ((last <= current && incoming >= current) || (last >= current && incoming <= current));
        if (!holding && !reached && !passed)
        {
            cell->mState = 0;
            return false;
        }
        break;
    }
    case kScale:
    {
        if (holding || Near(incoming, current, kStep))
            break;
        // Without a previous value the direction of the motion is unknown.
        if (last < 0.0f || incoming == last)
        {
            cell->mState = 0;
            return false;
        }
        // The rest of the controller's travel moves the parameter through the
        // rest of its own, so that both arrive at the end together.
        if (incoming > last)
            out =
                maximum - last > kSame ? current + (incoming - last) * (maximum - current) / (maximum - last) : maximum;
        else
            out =
                last - minimum > kSame ? current - (last - incoming) * (current - minimum) / (last - minimum) : minimum;
        out = std::clamp(out, std::min(minimum, maximum), std::max(minimum, maximum));
        // Met: the controller holds the parameter; not yet: it goes on scaling.
        cell->mState = Near(out, incoming, kStep) ? 1 : 2;
        cell->mReference = out;
        return true;
    }
    default:
        break;
    }
    cell->mState = 1;
    cell->mReference = out;
    return true;
}
} // namespace Quilvane::WrapperLib
