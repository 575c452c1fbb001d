#pragma once
// The takeover memory of assigned MIDI controllers: what each controller last
// sent and whether it has taken the parameter over, so that a knob whose
// position differs from the parameter's value does not make the parameter
// jump. Each memory belongs to the one thread that delivers its controller
// values (the processing thread's parameter input, or the thread that handles
// the host's helper-parameter changes): fixed storage, no allocation, no lock.
// Other threads only ask for a reset, of every controller or of one, which the
// owner performs before its next value.

#include "Memory/FreshPages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace Quilvane::WrapperLib
{
class MidiTakeoverMemory
{
public:
    /** Takeover modes of an assignment; kGlobal stands for the controller's global mode. */
    enum Mode : std::int32_t
    {
        kNone = 0,           // the parameter follows every value
        kHook = 1,           // it follows once the controller reaches or passes its value
        kScale = 2,          // it moves towards the controller in proportion until they meet
        kLegacyRelative = 3, // relative encoders: each value becomes a step around the centre
        kKnob = 4,           // it follows every value
        kGlobal = 5
    };

    static constexpr std::int32_t kConfigurations = 2;
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kControllers = 130;

    /** One controller on one channel: {last value, reference value, state}. */
    struct Cell
    {
        float mLast = -1.0f;      // the controller's last value (parameter units); -1: none yet
        float mReference = -1.0f; // the value the controller last gave the parameter; -1: none
        std::int32_t mState = 0;  // 1 while the controller holds the parameter
    };

    /** Every cell forgotten: the cells are fresh zero pages, which is how a forgotten
        cell is kept, so none comes into memory before its controller sends. */
    MidiTakeoverMemory();

    /** Forgets every controller's values (the transport started). Owner thread only. */
    void Reset();
    /** Asks, from any thread, that every controller's values be forgotten: the owner
        thread does it before it applies its next value. Lock- and allocation-free. */
    void RequestReset() noexcept { mResetRequests.fetch_add(1, std::memory_order_release); }
    /** Asks, from any thread, that one controller's values on one channel be forgotten (its
        assignment was made or removed): the owner thread does it before it applies that
        controller's next value. Lock- and allocation-free; pairs out of range are ignored. */
    void RequestReset(std::int32_t controller, std::int32_t channel) noexcept;

    /** A legacy relative encoder's value (already scaled into 0..1), which carries a step
        in sign-magnitude form, as a value around the centre 64/127: the code
        n = value x 128 (truncated, held to 0..127) gives (n + 64) / 127 for 0 to 63,
        the centre for 64 and (128 - n) / 127 for 65 to 127. Not a number reads as 0. */
    static float LegacyRelativeValue(float incoming) noexcept;

    /** Decides whether a value of a controller moves the parameter, and to
        which value. `incoming` is already scaled into the assignment's range
        [minimum, maximum]; `current` is the parameter's value; the rules weigh
        both in the whole normalised range. A controller within 1/128 of the
        parameter, or holding it, moves it to its value. Hook: the parameter
        follows once the controller has reached or passed it. Scale: it moves
        towards the controller in proportion to what each has left in that
        direction (at least 1/64 where it has further to go) until they meet.
        A parameter moved by other means is let go. False: the parameter stays.
        A legacy relative value is converted (LegacyRelativeValue) and always
        taken; it keeps no memory. */
    bool Apply(std::int32_t configuration, std::int32_t controller, std::int32_t channel, std::int32_t mode,
               float incoming, float current, float minimum, float maximum, float& out);

    /** The cell of a controller; nothing out of range. */
    std::optional<Cell> Find(std::int32_t configuration, std::int32_t controller, std::int32_t channel) const;

    /** Where the cells are kept and their bytes (for tests of their memory). */
    const void* CellBlock() const { return mCells.get(); }
    static constexpr std::size_t CellBlockBytes() { return kCellCount * sizeof(StoredCell); }

    bool IsTransportRunning() const { return mTransportRunning; }
    void SetTransportRunning(bool running) { mTransportRunning = running; }

private:
    /** A cell as it is kept: the bits of each value turned by those of a forgotten
        cell's, so that a forgotten cell is all zeros (and exactly what was stored
        reads back). */
    struct StoredCell
    {
        std::uint32_t mLast;
        std::uint32_t mReference;
        std::int32_t mState;
    };
    static_assert(std::has_unique_object_representations_v<StoredCell>,
                  "cells are compared by their bytes: no padding");
    static Cell Load(const StoredCell& stored);
    static StoredCell Store(const Cell& cell);
    /** Forgets a cell, writing it only when it holds something. */
    static void Forget(StoredCell& stored);
    /** The cells are kept in spans of 4 KiB (a page on x86-64; every page size
        is a multiple of it, so a span never lies on two pages); a span is marked
        once a cell on it is written, and until the next Reset. A cell with a span
        not marked was not written since the last Reset: it is forgotten without
        being read, so neither a reset nor a controller's first value maps in a
        page it does not write. The results do not depend on the span's size. */
    static constexpr std::size_t kSpanBytes = 4096;
    static std::size_t FirstSpan(std::size_t cell) { return cell * sizeof(StoredCell) / kSpanBytes; }
    static std::size_t LastSpan(std::size_t cell) { return ((cell + 1) * sizeof(StoredCell) - 1) / kSpanBytes; }
    bool IsMarked(std::size_t cell) const;
    void Mark(std::size_t cell);
    /** Forgets one cell (an index into the cells). */
    void ForgetCell(std::size_t cell);
    /** Apply's rules over a cell's values (`cell` updated). */
    static bool Decide(Cell& cell, std::int32_t mode, float incoming, float current, float& out);

    static bool IsValidPair(std::int32_t controller, std::int32_t channel);
    /** The index of a controller's cell; kCellCount out of range. */
    static std::size_t IndexOf(std::int32_t configuration, std::int32_t controller, std::int32_t channel);
    /** Performs a reset that another thread asked for: of everything, and of the
        controller about to be used (a valid pair). */
    void ResetIfRequested(std::int32_t controller, std::int32_t channel);

    static constexpr std::size_t kCellCount = std::size_t(kConfigurations) * kChannels * kControllers;
    FreshArray<StoredCell> mCells;
    static constexpr std::size_t kSpans = (kCellCount * sizeof(StoredCell) + kSpanBytes - 1) / kSpanBytes;
    static_assert(kSpans <= 32, "one bit a span");
    std::uint32_t mMarkedSpans = 0;
    bool mTransportRunning = false;
    std::atomic<std::uint32_t> mResetRequests{0};
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the processing thread asks for resets");
    std::uint32_t mResetsDone = 0;
    /** One flag per (channel, controller): set by RequestReset, cleared by the owner. */
    std::array<std::atomic<bool>, kChannels * kControllers> mControllerResetRequests{};
    static_assert(std::atomic<bool>::is_always_lock_free, "any thread asks for a controller's reset");
};
} // namespace Quilvane::WrapperLib
