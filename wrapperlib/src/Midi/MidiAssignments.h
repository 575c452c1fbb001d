#pragma once
// One MIDI configuration's assignments: controller cells keyed by
// controller + 130 x channel (parameter, flag, range as bytes 0-127, takeover
// mode, relative and skip-equal flags), and the RPN and NRPN tables keyed by
// channel x 16384 + parameter number.
//
// The processing thread reads the controller cells while the message thread
// edits them, so every change to the cells is also published into a fixed
// table with one atomic word per (controller, channel): a reader sees either
// the old or the new cell of a key, never a mix, and never locks or allocates.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
struct MidiAssignmentCell
{
    std::uint32_t mParamId = 0xFFFFFFFFu;
    std::uint8_t mFlag = 1;
    std::uint8_t mMinimum = 0;
    std::uint8_t mMaximum = 127;
    /** 0 none, 1 hook, 2 scale, 3 legacy relative, 4 knob, 5 the global mode. */
    std::int32_t mTakeoverMode = 0;
    bool mRelative = false;
    bool mSkipEqual = false;
    /** A cell of a hardware controller's configuration that the user may change. */
    bool mEditable = false;
    /** This cell does not take its parameter away from the parameter's other controllers. */
    bool mNonExclusive = false;
};

/** What a lookup of a controller answers. */
struct MidiAssignmentLookup
{
    std::uint32_t mParamId = 0xFFFFFFFFu;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    std::int32_t mTakeoverMode = 0;
    bool mRelative = false;
    bool mSkipEqual = false;
};

/** What the processing thread reads of one published cell. */
struct MidiAssignmentEntry
{
    std::uint32_t mParamId = 0xFFFFFFFFu;
    bool mEnabled = false;
    std::uint8_t mMinimum = 0;
    std::uint8_t mMaximum = 127;
    std::int32_t mTakeoverMode = 0;
    bool mRelative = false;
    bool mSkipEqual = false;
};

class MidiAssignments
{
public:
    static constexpr std::int32_t kControllersPerChannel = 130;
    static constexpr std::int32_t kChannels = 16;

    /** The published table is sized here, once; nothing allocates for it afterwards. */
    MidiAssignments();
    /** Copying (and so loading, resetting or swapping a configuration) copies the cells and
        republishes them into this object's own table, which keeps its place in memory. */
    MidiAssignments(const MidiAssignments& other);
    MidiAssignments& operator=(const MidiAssignments& other);
    ~MidiAssignments();

    static std::int32_t Key(std::int32_t controller, std::int32_t channel)
    {
        return controller + kControllersPerChannel * channel;
    }

    /** RPN and NRPN parameter numbers have 14 bits. */
    static constexpr std::int32_t kRpnNumbers = 16384;
    /** The key of an RPN or NRPN number of a channel in mRpn and mNrpn. */
    static std::int32_t RpnKey(std::int32_t channel, std::int32_t number) { return channel * kRpnNumbers + number; }

    const MidiAssignmentCell* Find(std::int32_t controller, std::int32_t channel) const;
    /** Changes the cell of (controller, channel) with `change(MidiAssignmentCell&)` and publishes
        it; false (nothing called) when there is no such cell. Cells change only through here,
        `Assign`, `Remove` and copying, so that the published table always follows them. */
    template <typename Change>
    bool Update(std::int32_t controller, std::int32_t channel, Change&& change)
    {
        const auto found = mCells.find(Key(controller, channel));
        if (found == mCells.end())
            return false;
        change(found->second);
        Publish(found->first);
        return true;
    }

    /** The published cell of (controller, channel); safe on any thread, lock- and allocation-free.
        False when there is none or the pair is out of range. */
    bool ReadPublished(std::int32_t controller, std::int32_t channel, MidiAssignmentEntry& out) const noexcept;
    /** Reads the published table as well. */
    std::optional<MidiAssignmentLookup> Lookup(std::int32_t controller, std::int32_t channel) const;
    /** A published cell as a lookup answers it: its range in the parameter's normalised units. */
    static MidiAssignmentLookup LookupOf(const MidiAssignmentEntry& entry) noexcept;

    /** Assigns (controller, channel) to a parameter with the full range, replacing the
        parameter's previous pairs unless the new or the old cell is non-exclusive; controller -1
        removes the parameter's assignments but its non-exclusive ones. A cell that is editable or
        non-exclusive stays, free, when its parameter goes, and keeps its takeover mode and both
        flags when it takes another parameter. True when anything changed. */
    bool Assign(std::uint32_t paramId, std::int32_t controller, std::int32_t channel);
    /** Places a cell that drives nothing at (controller, channel) when there is none there:
        a hardware controller's cell its user may give a parameter. True when placed. */
    bool PlaceFreeCell(std::int32_t controller, std::int32_t channel);
    /** Removes the cell of (controller, channel); true when there was one. */
    bool Remove(std::int32_t controller, std::int32_t channel);
    /** The (controller, channel) pairs assigned to a parameter; with onlyNonExclusive, only those
        whose cell is non-exclusive. */
    std::vector<std::pair<std::int32_t, std::int32_t>> PairsOf(std::uint32_t paramId,
                                                               bool onlyNonExclusive = false) const;

    /** RPN and NRPN assignments: RpnKey(channel, parameter number) → parameter id. */
    std::unordered_map<std::int32_t, std::uint32_t> mRpn;
    std::unordered_map<std::int32_t, std::uint32_t> mNrpn;
    bool mLoaded = true;
    bool mModified = false;

private:
    static constexpr std::int32_t kTableSize = kControllersPerChannel * kChannels;

    /** Takes the cell of a key from its parameter: an editable or non-exclusive cell stays, free,
        with its takeover mode and flags; any other goes. Publishes the key. */
    void Release(std::map<std::int32_t, MidiAssignmentCell>::iterator cell);
    /** Writes the current state of one key into the table. */
    void Publish(std::int32_t key) noexcept;
    /** Writes every key (after the cells were replaced as a whole). */
    void PublishAll() noexcept;

    std::map<std::int32_t, MidiAssignmentCell> mCells;
    /** One packed entry per key; 0 means no cell. Never reallocated after construction. */
    std::unique_ptr<std::atomic<std::uint64_t>[]> mPublished;
};
} // namespace Quilvane::WrapperLib
