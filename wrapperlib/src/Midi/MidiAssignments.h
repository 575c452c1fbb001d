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
// The RPN and NRPN assignments that drive a parameter are published the same
// way into a small hashed table, one word each.

#include "Memory/FreshPages.h"

#include <array>
#include <atomic>
#include <cstddef>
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
    /** The controller is to be ignored: a fallback configuration's cell then silences it. Such
        a cell stays when its parameter goes to another controller or is removed; learning onto
        it makes it an ordinary cell. */
    bool mIgnore = false;
};

/** An RPN or NRPN number of a channel: the parameter it drives, within which range (in
    1/16383 steps), and the flags its configuration file gives it. */
struct MidiRpnAssignment
{
    std::uint32_t mParamId = 0xFFFFFFFFu;
    std::uint16_t mMinimum = 0;
    std::uint16_t mMaximum = 16383;
    /** Kept for the hardware controller's MIDI output ("sendrpnbyaction"). */
    bool mSendByAction = false;
    /** An assignment of a hardware controller's configuration that the user may change. */
    bool mEditable = false;
    /** This assignment does not take its parameter away from the parameter's other controllers. */
    bool mNonExclusive = false;
};

/** RPN or NRPN assignments by MidiAssignments::RpnKey(channel, number). */
using MidiRpnTable = std::unordered_map<std::int32_t, MidiRpnAssignment>;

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
    bool mIgnore = false;
};

class MidiAssignments
{
public:
    static constexpr std::int32_t kControllersPerChannel = 130;
    static constexpr std::int32_t kChannels = 16;

    /** The published table is sized here, once; nothing allocates for it afterwards. */
    MidiAssignments();
    /** Asks for assignments without the published tables. */
    struct WithoutPublishedTables
    {
    };
    /** Assignments that keep no tables, as a configuration kept in a list (see
        `DropPublishedTables`): they cost no pages, and neither does a copy of them. Assigning
        them to assignments that keep tables publishes their cells there. */
    explicit MidiAssignments(WithoutPublishedTables) noexcept;
    /** Copying (and so loading, resetting or swapping a configuration) copies the cells and
        republishes them into this object's own table, which keeps its place in memory. A copy
        of assignments that keep no tables keeps none either. */
    MidiAssignments(const MidiAssignments& other);
    MidiAssignments& operator=(const MidiAssignments& other);
    ~MidiAssignments();

    /** Gives back the published tables (about 25 KB): for a configuration kept in a list,
        which only the message thread reads and which reaches the delivery threads only
        copied into a working copy. From then on the published reads answer from the cells
        on the calling thread, and assigning into the object publishes nothing. */
    void DropPublishedTables() noexcept;
    /** Whether the object keeps the tables the delivery threads read. */
    bool KeepsPublishedTables() const noexcept { return mPublished != nullptr; }
    /** The published tables' blocks and their sizes (for tests of the memory they hold). */
    const void* PublishedCellsBlock() const noexcept { return mPublished.get(); }
    const void* PublishedRpnsBlock() const noexcept { return mPublishedRpns.get(); }
    static constexpr std::size_t kPublishedCellsBytes =
        std::size_t(kControllersPerChannel) * kChannels * sizeof(std::atomic<std::uint64_t>);

    static std::int32_t Key(std::int32_t controller, std::int32_t channel)
    {
        return controller + kControllersPerChannel * channel;
    }

    /** RPN and NRPN parameter numbers have 14 bits. */
    static constexpr std::int32_t kRpnNumbers = 16384;
    /** The key of an RPN or NRPN number of a channel in its table. */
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
        parameter's previous pairs and RPN and NRPN assignments unless the new or the old one is
        non-exclusive; controller -1 removes the parameter's controller cells but its
        non-exclusive ones. A cell that is editable or non-exclusive stays, free, when its
        parameter goes, and keeps its takeover mode and both flags when it takes another
        parameter; an ignored cell stays as it is. True when anything changed. */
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
    /** The same pairs, in the same order, read from the published cells: safe on any thread
        while the message thread edits or replaces the assignments, without a lock (without
        published tables, only the message thread may ask, as for PairsOf). */
    std::vector<std::pair<std::int32_t, std::int32_t>> PublishedPairsOf(std::uint32_t paramId) const;

    /** Assigns an RPN or NRPN number of a channel to a parameter (or, with 0xFFFFFFFF, places
        it free), as a controller cell is assigned: the parameter's other controller cells and
        RPN and NRPN assignments go unless the new or the old one is non-exclusive, and an
        editable or non-exclusive assignment keeps its flags. The assignment, to be given its
        range and flags; the number and channel must be in range. */
    MidiRpnAssignment& AssignRpn(std::uint32_t paramId, std::int32_t number, std::int32_t channel, bool nrpn);
    /** Changes the RPN or NRPN assignment of a number and channel with
        `change(MidiRpnAssignment&)` and publishes it; false (nothing called) when there is none. */
    template <typename Change>
    bool UpdateRpn(std::int32_t number, std::int32_t channel, bool nrpn, Change&& change)
    {
        if (number < 0 || number >= kRpnNumbers || channel < 0 || channel >= kChannels)
            return false;
        MidiRpnTable& table = nrpn ? mNrpn : mRpn;
        const auto found = table.find(RpnKey(channel, number));
        if (found == table.end())
            return false;
        change(found->second);
        PublishRpns();
        return true;
    }
    const MidiRpnTable& RpnTable(bool nrpn) const { return nrpn ? mNrpn : mRpn; }
    /** The parameter the published RPN or NRPN assignment of a number and channel drives;
        safe on any thread, lock- and allocation-free. False when none is published (or, for a
        moment, while the message thread replaces the assignments as a whole). */
    bool ReadPublishedRpn(std::int32_t number, std::int32_t channel, bool nrpn, std::uint32_t& paramId) const noexcept;
    /** At most this many RPN and NRPN assignments are published; any more are logged and not heard. */
    static constexpr std::size_t kPublishedRpns = 1024;
    bool mLoaded = true;
    bool mModified = false;

private:
    static constexpr std::int32_t kTableSize = kControllersPerChannel * kChannels;
    /** The bits of the published parameters' filter. */
    static constexpr std::size_t kParamFilterBits = 1024;

    /** Where a parameter falls in the filter: its word and bit. */
    static std::pair<std::size_t, std::uint64_t> ParamFilterPlace(std::uint32_t paramId) noexcept;
    /** Publishes the cell word of a key; a present cell's parameter is marked in the filter
        first, so a reader that finds the parameter unmarked finds no cell of it either. */
    void PublishWord(std::int32_t key, std::uint64_t word) noexcept;

    /** Takes the cell of a key from its parameter: an editable or non-exclusive cell stays, free,
        with its takeover mode and flags; any other goes. Publishes the key. */
    void Release(std::map<std::int32_t, MidiAssignmentCell>::iterator cell);
    /** Takes the parameter's controller cells (but the one at `keep`) from it, but the
        non-exclusive and the ignored ones; true when any changed. */
    bool ReleaseCellsOf(std::uint32_t paramId, std::int32_t keep);
    /** Takes the parameter's RPN and NRPN assignments (but the one at `keep` of the table
        `keepNrpn`) from it, but the non-exclusive ones; true when any changed. */
    bool ReleaseRpnsOf(std::uint32_t paramId, std::int32_t keep, bool keepNrpn);
    /** Writes the current state of one key into the table. */
    void Publish(std::int32_t key) noexcept;
    /** Writes every key (after the cells were replaced as a whole). */
    void PublishAll() noexcept;

    /** Writes the RPN and NRPN assignments that drive a parameter into their table. */
    void PublishRpns();

    std::map<std::int32_t, MidiAssignmentCell> mCells;
    /** One packed entry per key; 0 means no cell. Never reallocated after construction.
        Fresh pages, and a word is stored only when it changes: the pages of keys that
        never had a cell (every channel but the few a configuration uses) stay unwritten. */
    FreshArray<std::atomic<std::uint64_t>> mPublished;
    /** A bit for every parameter a published cell has driven since the table was made (a
        bit may stand for several parameters, and a cell taken since leaves it set):
        PublishedPairsOf answers at once for a parameter whose bit is clear, as it is for
        nearly every parameter a host automates. */
    std::array<std::atomic<std::uint64_t>, kParamFilterBits / 64> mPublishedParams{};
    MidiRpnTable mRpn;
    MidiRpnTable mNrpn;
    /** The RPN and NRPN assignments that drive a parameter, packed one a word (0: none) and
        placed by their key, each at the first free slot from its hashed place. Never
        reallocated after construction. Fresh pages, stored into as the keys' table. */
    FreshArray<std::atomic<std::uint64_t>> mPublishedRpns;
};
} // namespace Quilvane::WrapperLib
