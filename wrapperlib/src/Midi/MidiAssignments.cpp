#include "Midi/MidiAssignments.h"

#include "CLog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

namespace Quilvane::WrapperLib
{
namespace
{
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the published table must be lock-free");

// One word per cell: bits 0-31 parameter id, 32-39 minimum, 40-47 maximum,
// 48-55 takeover mode (signed byte), 56 enabled, 57 relative, 58 skip-equal,
// 59 ignore, 63 present. A word of 0 is "no cell".
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kEnabled = std::uint64_t{1} << 56;
constexpr std::uint64_t kRelative = std::uint64_t{1} << 57;
constexpr std::uint64_t kSkipEqual = std::uint64_t{1} << 58;
constexpr std::uint64_t kIgnore = std::uint64_t{1} << 59;

std::uint64_t Pack(const MidiAssignmentCell& cell)
{
    // The modes are 0 to 5; anything beyond a signed byte is held at its ends rather than wrapped.
    const auto mode = static_cast<std::int8_t>(std::clamp<std::int32_t>(
        cell.mTakeoverMode, std::numeric_limits<std::int8_t>::min(), std::numeric_limits<std::int8_t>::max()));
    return kPresent | std::uint64_t{cell.mParamId} | (std::uint64_t{cell.mMinimum} << 32) |
           (std::uint64_t{cell.mMaximum} << 40) | (std::uint64_t{static_cast<std::uint8_t>(mode)} << 48) |
           (cell.mFlag != 0 ? kEnabled : 0) | (cell.mRelative ? kRelative : 0) | (cell.mSkipEqual ? kSkipEqual : 0) |
           (cell.mIgnore ? kIgnore : 0);
}

MidiAssignmentEntry Unpack(std::uint64_t word)
{
    MidiAssignmentEntry entry;
    entry.mParamId = static_cast<std::uint32_t>(word);
    entry.mMinimum = static_cast<std::uint8_t>(word >> 32);
    entry.mMaximum = static_cast<std::uint8_t>(word >> 40);
    entry.mTakeoverMode = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> 48));
    entry.mEnabled = (word & kEnabled) != 0;
    entry.mRelative = (word & kRelative) != 0;
    entry.mSkipEqual = (word & kSkipEqual) != 0;
    entry.mIgnore = (word & kIgnore) != 0;
    return entry;
}
// One word per published RPN or NRPN assignment: bits 0-31 parameter id, 32-49 key
// (channel x 16384 + number), 62 NRPN, 63 present.
constexpr std::uint64_t kRpnIsNrpn = std::uint64_t{1} << 62;

std::uint64_t RpnTag(std::int32_t key, bool nrpn)
{
    return kPresent | (nrpn ? kRpnIsNrpn : 0) | (std::uint64_t{static_cast<std::uint32_t>(key)} << 32);
}

/** The hashed place of a key in the published RPN table. */
std::size_t RpnSlot(std::int32_t key, bool nrpn)
{
    const std::uint32_t mixed = (static_cast<std::uint32_t>(key) * 2u + (nrpn ? 1u : 0u)) * 2654435761u;
    return static_cast<std::size_t>(mixed >> 22) % MidiAssignments::kPublishedRpns;
}

/** An RPN or NRPN assignment that drives nothing, over the whole range, with the flags of `from`. */
MidiRpnAssignment FreeRpnAssignment(const MidiRpnAssignment& from)
{
    MidiRpnAssignment free;
    free.mSendByAction = from.mSendByAction;
    free.mEditable = from.mEditable;
    free.mNonExclusive = from.mNonExclusive;
    return free;
}

/** Stores `word` where the published word differs: a store of the word a place holds
    changes nothing a reader can see, and would bring an untouched fresh page into memory.
    Only the thread that edits the cells stores, so its own load sees the last store: the
    message thread, the one writer of a configuration in use (a MIDI learn heard on a host
    thread is carried out there too). The load maps the system's zero page under a page not
    yet written (no memory of the process's own): as every table is published whole when it
    is made, the delivery threads' reads never fault. */
void StoreIfChanged(std::atomic<std::uint64_t>& place, std::uint64_t word) noexcept
{
    if (place.load(std::memory_order_relaxed) != word)
        place.store(word, std::memory_order_release);
}
} // namespace

MidiAssignments::MidiAssignments()
    : mPublished(MakeFreshArray<std::atomic<std::uint64_t>>(kTableSize)),
      mPublishedRpns(MakeFreshArray<std::atomic<std::uint64_t>>(kPublishedRpns))
{
    PublishAll();
    PublishRpns();
}

MidiAssignments::MidiAssignments(WithoutPublishedTables) noexcept
{
}

MidiAssignments::MidiAssignments(const MidiAssignments& other)
    : mLoaded(other.mLoaded), mModified(other.mModified), mCells(other.mCells),
      mPublished(other.KeepsPublishedTables() ? MakeFreshArray<std::atomic<std::uint64_t>>(kTableSize) : nullptr),
      mRpn(other.mRpn), mNrpn(other.mNrpn),
      mPublishedRpns(other.KeepsPublishedTables() ? MakeFreshArray<std::atomic<std::uint64_t>>(kPublishedRpns)
                                                  : nullptr)
{
    PublishAll();
    PublishRpns();
}

MidiAssignments& MidiAssignments::operator=(const MidiAssignments& other)
{
    if (this == &other)
        return *this;
    mRpn = other.mRpn;
    mNrpn = other.mNrpn;
    mLoaded = other.mLoaded;
    mModified = other.mModified;
    mCells = other.mCells;
    PublishAll();
    PublishRpns();
    return *this;
}

void MidiAssignments::DropPublishedTables() noexcept
{
    mPublished.reset();
    mPublishedRpns.reset();
}

void MidiAssignments::PublishRpns()
{
    if (!KeepsPublishedTables())
        return;
    std::array<std::uint64_t, kPublishedRpns> words{};
    std::size_t placed = 0;
    std::size_t dropped = 0;
    for (const bool nrpn : {false, true})
        for (const auto& [key, assignment] : RpnTable(nrpn))
        {
            if (assignment.mParamId == 0xFFFFFFFFu)
                continue;
            if (placed == kPublishedRpns)
            {
                ++dropped;
                continue;
            }
            std::size_t slot = RpnSlot(key, nrpn);
            while (words[slot] != 0)
                slot = (slot + 1) % kPublishedRpns;
            words[slot] = RpnTag(key, nrpn) | assignment.mParamId;
            ++placed;
        }
    // The occupied slots first, then the freed ones: a reader may miss an assignment only
    // while the table is being rewritten, and never finds one of another number.
    for (std::size_t slot = 0; slot < kPublishedRpns; ++slot)
        if (words[slot] != 0)
            StoreIfChanged(mPublishedRpns[slot], words[slot]);
    for (std::size_t slot = 0; slot < kPublishedRpns; ++slot)
        if (words[slot] == 0)
            StoreIfChanged(mPublishedRpns[slot], 0);
    if (dropped != 0)
        CLog::LogParts("midi", CLog::kError, "Too many RPN and NRPN assignments: ", dropped, " beyond the first ",
                       kPublishedRpns, " are not heard");
}

bool MidiAssignments::ReadPublishedRpn(std::int32_t number, std::int32_t channel, bool nrpn,
                                       std::uint32_t& paramId) const noexcept
{
    if (number < 0 || number >= kRpnNumbers || channel < 0 || channel >= kChannels)
        return false;
    const std::int32_t key = RpnKey(channel, number);
    if (!KeepsPublishedTables())
    {
        const MidiRpnTable& table = nrpn ? mNrpn : mRpn;
        const auto found = table.find(key);
        if (found == table.end() || found->second.mParamId == 0xFFFFFFFFu)
            return false;
        paramId = found->second.mParamId;
        return true;
    }
    const std::uint64_t tag = RpnTag(key, nrpn);
    std::size_t slot = RpnSlot(key, nrpn);
    for (std::size_t probe = 0; probe < kPublishedRpns; ++probe, slot = (slot + 1) % kPublishedRpns)
    {
        const std::uint64_t word = mPublishedRpns[slot].load(std::memory_order_acquire);
        if (word == 0)
            return false;
        if ((word & ~std::uint64_t{0xFFFFFFFFu}) == tag)
        {
            paramId = static_cast<std::uint32_t>(word);
            return true;
        }
    }
    return false;
}

MidiAssignments::~MidiAssignments() = default;

void MidiAssignments::Publish(std::int32_t key) noexcept
{
    // Keys outside the table (a controller or channel beyond the MIDI range) are never looked up.
    if (key < 0 || key >= kTableSize || !KeepsPublishedTables())
        return;
    const auto found = mCells.find(key);
    PublishWord(key, found != mCells.end() ? Pack(found->second) : 0);
}

std::pair<std::size_t, std::uint64_t> MidiAssignments::ParamFilterPlace(std::uint32_t paramId) noexcept
{
    // Parameter ids are hashes of their names, or small numbers in a row: mixed, then the top bits.
    const std::uint32_t bit = (paramId * 2654435761u) >> 22;
    static_assert(kParamFilterBits == std::size_t{1} << 10, "the top ten bits of the mixed id");
    return {bit / 64, std::uint64_t{1} << (bit % 64)};
}

void MidiAssignments::PublishWord(std::int32_t key, std::uint64_t word) noexcept
{
    if ((word & kPresent) != 0)
    {
        const auto [index, mask] = ParamFilterPlace(static_cast<std::uint32_t>(word));
        if ((mPublishedParams[index].load(std::memory_order_relaxed) & mask) == 0)
            mPublishedParams[index].fetch_or(mask, std::memory_order_release);
    }
    StoreIfChanged(mPublished[static_cast<std::size_t>(key)], word);
}

void MidiAssignments::PublishAll() noexcept
{
    if (!KeepsPublishedTables())
        return;
    // Each key gets its final word in one store: a reader never sees a present cell vanish in between.
    auto cell = mCells.lower_bound(0);
    for (std::int32_t key = 0; key < kTableSize; ++key)
    {
        while (cell != mCells.end() && cell->first < key)
            ++cell;
        const bool present = cell != mCells.end() && cell->first == key;
        PublishWord(key, present ? Pack(cell->second) : 0);
    }
}

const MidiAssignmentCell* MidiAssignments::Find(std::int32_t controller, std::int32_t channel) const
{
    const auto found = mCells.find(Key(controller, channel));
    return found != mCells.end() ? &found->second : nullptr;
}

bool MidiAssignments::ReadPublished(std::int32_t controller, std::int32_t channel,
                                    MidiAssignmentEntry& out) const noexcept
{
    if (controller < 0 || controller >= kControllersPerChannel || channel < 0 || channel >= kChannels)
        return false;
    if (!KeepsPublishedTables())
    {
        const auto found = mCells.find(Key(controller, channel));
        if (found == mCells.end())
            return false;
        out = Unpack(Pack(found->second));
        return true;
    }
    const std::uint64_t word =
        mPublished[static_cast<std::size_t>(Key(controller, channel))].load(std::memory_order_acquire);
    if ((word & kPresent) == 0)
        return false;
    out = Unpack(word);
    return true;
}

std::optional<MidiAssignmentLookup> MidiAssignments::Lookup(std::int32_t controller, std::int32_t channel) const
{
    MidiAssignmentEntry entry;
    if (!ReadPublished(controller, channel, entry))
        return std::nullopt;
    return LookupOf(entry);
}

MidiAssignmentLookup MidiAssignments::LookupOf(const MidiAssignmentEntry& entry) noexcept
{
    MidiAssignmentLookup found;
    found.mParamId = entry.mParamId;
    found.mMinimum = static_cast<float>(entry.mMinimum) / 127.0f;
    found.mMaximum = static_cast<float>(entry.mMaximum) / 127.0f;
    found.mTakeoverMode = entry.mTakeoverMode;
    found.mRelative = entry.mRelative;
    found.mSkipEqual = entry.mSkipEqual;
    return found;
}

void MidiAssignments::Release(std::map<std::int32_t, MidiAssignmentCell>::iterator cell)
{
    const std::int32_t key = cell->first;
    if (cell->second.mEditable || cell->second.mNonExclusive)
    {
        MidiAssignmentCell free;
        free.mTakeoverMode = cell->second.mTakeoverMode;
        free.mEditable = cell->second.mEditable;
        free.mNonExclusive = cell->second.mNonExclusive;
        cell->second = free;
    }
    else
        mCells.erase(cell);
    Publish(key);
}

bool MidiAssignments::Assign(std::uint32_t paramId, std::int32_t controller, std::int32_t channel)
{
    const std::int32_t key = Key(controller, channel);
    const MidiAssignmentCell* existing = controller >= 0 ? Find(controller, channel) : nullptr;
    // Learning onto an ignored cell makes it an ordinary one.
    const bool keepsExisting = existing != nullptr && existing->mParamId == paramId && !existing->mIgnore;
    if (keepsExisting && PairsOf(paramId).size() == 1)
        return false;
    // The pair's cell leaves its former parameter when it takes this one: a cell that is
    // editable, non-exclusive, ignored or free keeps its takeover mode and its editable and
    // non-exclusive flags, a plain one starts anew. It is
    // written once, so the processing thread never finds the controller unassigned between.
    bool changed = existing != nullptr && !keepsExisting && existing->mParamId != 0xFFFFFFFFu;
    const bool carries = existing != nullptr && (existing->mEditable || existing->mNonExclusive || existing->mIgnore ||
                                                 existing->mParamId == 0xFFFFFFFFu);
    // A parameter follows one controller at a time unless the new or the old cell says otherwise.
    const bool shares = existing != nullptr && existing->mNonExclusive;
    if (!shares)
    {
        changed = ReleaseCellsOf(paramId, key) || changed;
        if (controller >= 0)
            changed = ReleaseRpnsOf(paramId, -1, false) || changed;
    }
    if (controller >= 0 && !keepsExisting)
    {
        MidiAssignmentCell cell;
        if (carries)
        {
            cell.mTakeoverMode = existing->mTakeoverMode;
            cell.mEditable = existing->mEditable;
            cell.mNonExclusive = existing->mNonExclusive;
        }
        cell.mParamId = paramId;
        mCells[key] = cell;
        Publish(key);
        changed = true;
    }
    mModified = mModified || changed;
    return changed;
}

bool MidiAssignments::ReleaseCellsOf(std::uint32_t paramId, std::int32_t keep)
{
    bool changed = false;
    for (auto it = mCells.begin(); it != mCells.end();)
    {
        const auto next = std::next(it);
        if (it->second.mParamId == paramId && it->first != keep && !it->second.mNonExclusive && !it->second.mIgnore)
        {
            Release(it);
            changed = true;
        }
        it = next;
    }
    return changed;
}

bool MidiAssignments::ReleaseRpnsOf(std::uint32_t paramId, std::int32_t keep, bool keepNrpn)
{
    bool changed = false;
    for (const bool nrpn : {false, true})
    {
        MidiRpnTable& table = nrpn ? mNrpn : mRpn;
        for (auto it = table.begin(); it != table.end();)
        {
            if (it->second.mParamId != paramId || it->second.mNonExclusive || (nrpn == keepNrpn && it->first == keep))
            {
                ++it;
                continue;
            }
            changed = true;
            if (it->second.mEditable)
            {
                it->second = FreeRpnAssignment(it->second);
                ++it;
            }
            else
                it = table.erase(it);
        }
    }
    if (changed)
        PublishRpns();
    return changed;
}

MidiRpnAssignment& MidiAssignments::AssignRpn(std::uint32_t paramId, std::int32_t number, std::int32_t channel,
                                              bool nrpn)
{
    const std::int32_t key = RpnKey(channel, number);
    MidiRpnTable& table = nrpn ? mNrpn : mRpn;
    // The assignment leaves its former parameter: an editable or non-exclusive one keeps its flags.
    MidiRpnAssignment carried;
    if (const auto found = table.find(key);
        found != table.end() && (found->second.mEditable || found->second.mNonExclusive))
        carried = FreeRpnAssignment(found->second);
    if (paramId != 0xFFFFFFFFu && !carried.mNonExclusive)
    {
        ReleaseCellsOf(paramId, -1);
        ReleaseRpnsOf(paramId, key, nrpn);
    }
    carried.mParamId = paramId;
    MidiRpnAssignment& assignment = table[key];
    assignment = carried;
    mModified = true;
    PublishRpns();
    return assignment;
}

bool MidiAssignments::PlaceFreeCell(std::int32_t controller, std::int32_t channel)
{
    if (controller < 0 || controller >= kControllersPerChannel || channel < 0 || channel >= kChannels ||
        Find(controller, channel) != nullptr)
        return false;
    mCells[Key(controller, channel)] = MidiAssignmentCell{};
    Publish(Key(controller, channel));
    return true;
}

bool MidiAssignments::Remove(std::int32_t controller, std::int32_t channel)
{
    const bool removed = mCells.erase(Key(controller, channel)) > 0;
    Publish(Key(controller, channel));
    mModified = mModified || removed;
    return removed;
}

std::vector<std::pair<std::int32_t, std::int32_t>> MidiAssignments::PairsOf(std::uint32_t paramId,
                                                                            bool onlyNonExclusive) const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const auto& [key, cell] : mCells)
        if (cell.mParamId == paramId && (!onlyNonExclusive || cell.mNonExclusive))
            pairs.emplace_back(key % kControllersPerChannel, key / kControllersPerChannel);
    return pairs;
}

std::vector<std::pair<std::int32_t, std::int32_t>> MidiAssignments::PublishedPairsOf(std::uint32_t paramId) const
{
    if (!KeepsPublishedTables())
        return PairsOf(paramId);
    // By key, as the cells are ordered: channel by channel, controller by controller.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    const auto [index, mask] = ParamFilterPlace(paramId);
    if ((mPublishedParams[index].load(std::memory_order_acquire) & mask) == 0)
        return pairs;
    for (std::int32_t channel = 0; channel < kChannels; ++channel)
        for (std::int32_t controller = 0; controller < kControllersPerChannel; ++controller)
        {
            MidiAssignmentEntry entry;
            if (ReadPublished(controller, channel, entry) && entry.mParamId == paramId)
                pairs.emplace_back(controller, channel);
        }
    return pairs;
}
} // namespace Quilvane::WrapperLib
