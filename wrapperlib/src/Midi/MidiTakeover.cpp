#include "Midi/MidiTakeover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::WrapperLib
{
namespace
{
/** A controller this close to the parameter takes it over at once. */
constexpr float kHookDistance = 1.0f / 128.0f;
/** The least a scaling parameter moves where it has further to go than the controller. */
constexpr float kLeastScaleStep = 1.0f / 64.0f;
/** Rounding between a value given and the same value read back. */
constexpr float kSame = 1e-6f;

bool Near(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

std::uint32_t TakeoverBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float TakeoverFloat(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

/** The bits of a forgotten cell's values (-1): a stored value is its bits turned by these. */
constexpr std::uint32_t kForgottenBits = 0xBF800000u;
} // namespace

static_assert(__builtin_bit_cast(std::uint32_t, MidiTakeoverMemory::Cell{}.mLast) == kForgottenBits,
              "the bits of a forgotten value");

static_assert(MidiTakeoverMemory::Cell{}.mLast == MidiTakeoverMemory::Cell{}.mReference &&
                  MidiTakeoverMemory::Cell{}.mState == 0,
              "a forgotten cell is kept as zeros");

MidiTakeoverMemory::MidiTakeoverMemory() : mCells(MakeFreshArray<StoredCell>(kCellCount))
{
}

MidiTakeoverMemory::Cell MidiTakeoverMemory::Load(const StoredCell& stored)
{
    return Cell{TakeoverFloat(stored.mLast ^ kForgottenBits), TakeoverFloat(stored.mReference ^ kForgottenBits),
                stored.mState};
}

MidiTakeoverMemory::StoredCell MidiTakeoverMemory::Store(const Cell& cell)
{
    return StoredCell{TakeoverBits(cell.mLast) ^ kForgottenBits, TakeoverBits(cell.mReference) ^ kForgottenBits,
                      cell.mState};
}

void MidiTakeoverMemory::Forget(StoredCell& stored)
{
    if (stored.mLast != 0 || stored.mReference != 0 || stored.mState != 0)
        stored = StoredCell{0, 0, 0};
}

bool MidiTakeoverMemory::IsMarked(std::size_t cell) const
{
    const std::uint32_t spans = (2u << LastSpan(cell)) - (1u << FirstSpan(cell));
    return (mMarkedSpans & spans) == spans;
}

void MidiTakeoverMemory::Mark(std::size_t cell)
{
    mMarkedSpans |= (2u << LastSpan(cell)) - (1u << FirstSpan(cell));
}

void MidiTakeoverMemory::ForgetCell(std::size_t cell)
{
    if (IsMarked(cell))
        Forget(mCells[cell]);
}

void MidiTakeoverMemory::Reset()
{
    // Only the cells of marked spans can hold anything; the others' pages are not read.
    for (std::size_t span = 0; span < kSpans; ++span)
    {
        if ((mMarkedSpans & (1u << span)) == 0)
            continue;
        const std::size_t first = span * kSpanBytes / sizeof(StoredCell);
        const std::size_t end =
            std::min(kCellCount, ((span + 1) * kSpanBytes + sizeof(StoredCell) - 1) / sizeof(StoredCell));
        for (std::size_t cell = first; cell < end; ++cell)
            ForgetCell(cell);
    }
    // Every cell is forgotten: none written since.
    mMarkedSpans = 0;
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
        ForgetCell(IndexOf(configuration, controller, channel));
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

std::size_t MidiTakeoverMemory::IndexOf(std::int32_t configuration, std::int32_t controller, std::int32_t channel)
{
    if (configuration < 0 || configuration >= kConfigurations || !IsValidPair(controller, channel))
        return kCellCount;
    return static_cast<std::size_t>((configuration * kChannels + channel) * kControllers + controller);
}

std::optional<MidiTakeoverMemory::Cell> MidiTakeoverMemory::Find(std::int32_t configuration, std::int32_t controller,
                                                                 std::int32_t channel) const
{
    const std::size_t cell = IndexOf(configuration, controller, channel);
    if (cell == kCellCount)
        return std::nullopt;
    const StoredCell& stored = mCells[cell];
    return Load(stored);
}

bool MidiTakeoverMemory::Apply(std::int32_t configuration, std::int32_t controller, std::int32_t channel,
                               std::int32_t mode, float incoming, float current, float minimum, float maximum,
                               float& out)
{
    (void)minimum;
    (void)maximum;
    out = incoming;
    ResetIfRequested(controller, channel);
    // Relative encoders send steps, not positions: nothing to take over, nothing to remember.
    if (mode == kLegacyRelative)
    {
        out = LegacyRelativeValue(incoming);
        return true;
    }
    const std::size_t cell = IndexOf(configuration, controller, channel);
    if (cell == kCellCount)
        return true;
    // A cell of a span not marked is forgotten: it is not read, so its first value
    // costs only the write.
    const bool marked = IsMarked(cell);
    const StoredCell before = marked ? mCells[cell] : StoredCell{0, 0, 0};
    Cell held = Load(before);
    const bool taken = Decide(held, mode, incoming, current, out);
    const StoredCell kept = Store(held);
    if (std::memcmp(&kept, &before, sizeof kept) != 0)
    {
        mCells[cell] = kept;
        Mark(cell);
    }
    return taken;
}

bool MidiTakeoverMemory::Decide(Cell& held, std::int32_t mode, float incoming, float current, float& out)
{
    Cell* const cell = &held;
    const auto follow = [&] {
        cell->mState = 1;
        cell->mLast = cell->mReference = out = incoming;
        return true;
    };
    const auto stay = [&] {
        cell->mReference = current;
        cell->mLast = incoming;
        out = current;
        return false;
    };
    // Moved by other means since the controller last gave it a value: the controller lets go.
    if (cell->mState == 1 && !Near(current, cell->mReference, kSame))
        *cell = Cell{};
    if (mode == kNone || mode == kKnob || cell->mState == 1)
        return follow();
    const float toward = incoming - current;
    if (std::fabs(toward) <= kHookDistance)
        return follow();
    const float last = cell->mLast;
    if (incoming == last)
        return stay();
    if (mode == kHook)
    {
        // It follows once the controller has reached or passed the parameter's value.
        if (last < 0.0f || (last - current) * toward > 0.0f)
            return stay();
        return follow();
    }
    if (mode != kScale || last < 0.0f)
        return stay();
    // The parameter moves towards the controller in proportion to what each has left, at
    // least by 1/64 where it has further to go, until they meet.
    const float move = incoming - last;
    const float room = move > 0.0f ? 1.0f - current : current;
    const float travel = move > 0.0f ? 1.0f - incoming : incoming;
    float step = 0.0f;
    if (travel == 0.0f)
        step = 0.0f;
    else if (room > travel)
        step = std::copysign(std::max(room * std::fabs(move) / travel, kLeastScaleStep), move);
    else
        step = move * 0.8f * room / travel;
    const float next = std::clamp(current + step, 0.0f, 1.0f);
    if ((incoming - next) * toward <= 0.0f)
        return follow();
    cell->mLast = incoming;
    cell->mReference = out = next;
    return true;
}

} // namespace Quilvane::WrapperLib
