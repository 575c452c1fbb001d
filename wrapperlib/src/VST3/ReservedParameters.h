#pragma once
// The reserved parameters a controller looks up by name in each slot: three
// tables of kinds (internal controller parameters, reserved host parameters,
// reserved internal parameters), each kind holding the first id of a run of
// consecutive parameters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors;

struct ReservedKind
{
    const char* mName;
    /** Consecutive parameters of the kind. */
    std::int32_t mCount;
};

inline constexpr std::size_t kReservedTableASize = 69;
inline constexpr std::size_t kReservedTableBSize = 34;
inline constexpr std::size_t kReservedTableCSize = 25;
inline constexpr std::size_t kReservedSlotCount = 3;
/** MIDI helper kinds and the entries of each: its own parameter, then MIDI channels 1 to 16. */
inline constexpr std::size_t kMidiHelperKindCount = 14;
inline constexpr std::size_t kMidiHelperEntryCount = 17;

/** Table A's kind of the 128 note parameters ("KeyboardNote1" is note 0). */
inline constexpr std::int32_t kGeneralKeyboardNote1 = 0;

/** Table A: internal controller parameters. */
extern const std::array<ReservedKind, kReservedTableASize> kReservedTableA;
/** Table B: reserved host (VST) parameters. */
extern const std::array<ReservedKind, kReservedTableBSize> kReservedTableB;
/** Table C: reserved internal parameters. */
extern const std::array<ReservedKind, kReservedTableCSize> kReservedTableC;

/** Where a kind's name first appears: its table (0 for A, 1 for B, 2 for C, searched in that
    order) and its index there. */
struct ReservedKindPlace
{
    std::size_t mTable = 0;
    std::size_t mIndex = 0;
};

/** The first place of the kind named `name` in tables A, B and C, or none; any thread. */
std::optional<ReservedKindPlace> FindReservedKind(std::string_view name);

/** A kind's name with its place found once when made. The tables of kinds are constant, so
    the place never changes; what a slot's id of the kind is stays read from the id tables at
    each look-up (they change with the instruments loaded and the parameter set chosen). */
class ReservedName
{
public:
    explicit ReservedName(std::string_view name) : mPlace(FindReservedKind(name)) {}
    const std::optional<ReservedKindPlace>& GetPlace() const { return mPlace; }

private:
    std::optional<ReservedKindPlace> mPlace;
};

/** The host parameters standing for MIDI messages in slot 0, by kind ("VST3_PitchBend" ...);
    each kind also has one parameter per MIDI channel, "Channel<c>_<kind>" for c = 1 to 16. */
extern const std::array<const char*, kMidiHelperKindCount> kMidiHelperKinds;

/** The name of a MIDI helper kind's parameter for channel 1 to 16 (0: the kind's own name). */
std::string MidiHelperParamName(std::size_t kind, std::size_t channel);

/** One MIDI helper entry: the parameter's index in slot 0's host list, when present. */
struct MidiHelperEntry
{
    std::uint32_t mIndex = 0;
    bool mPresent = false;
};

/** The first ids of every kind, per slot; -1 marks a kind not found. */
struct ReservedParamTables
{
    using Ids = std::int32_t;
    std::array<std::array<Ids, kReservedTableASize>, kReservedSlotCount> mTableA;
    std::array<std::array<Ids, kReservedTableBSize>, kReservedSlotCount> mTableB;
    std::array<std::array<Ids, kReservedTableCSize>, kReservedSlotCount> mTableC;
    std::array<std::array<std::array<float, 34>, 14>, kReservedSlotCount> mValues;
    using MidiHelperTable = std::array<std::array<MidiHelperEntry, kMidiHelperEntryCount>, kMidiHelperKindCount>;
    /** Slot 0: per helper kind, its own parameter and its 16 per-channel parameters (bare indexes). */
    MidiHelperTable mMidiHelpers{};
    /** Parts 1 and 2: the same table with full parameter ids, built when a part's instrument loads. */
    std::array<MidiHelperTable, kReservedSlotCount - 1> mPartMidiHelpers{};

    /** The helper table of a slot (0 to 2). */
    MidiHelperTable& MidiHelpersOf(std::size_t slot)
    {
        return slot == 0 ? mMidiHelpers : mPartMidiHelpers.at(slot - 1);
    }
    const MidiHelperTable& MidiHelpersOf(std::size_t slot) const
    {
        return slot == 0 ? mMidiHelpers : mPartMidiHelpers.at(slot - 1);
    }

    ReservedParamTables();
    /** Every id -1, every value 0. */
    void Reset();
    /** Looks every kind's name up in the instrument's set and stores the slot's full first ids. */
    void Fill(std::uint32_t slot, const ParameterDescriptors& descriptors);
    /** Marks every id of the slot absent, its MIDI helper entries too. */
    void ClearSlot(std::uint32_t slot);
};

/** (found, first id) of a kind in a table; not found outside the table or for a missing kind. */
template <std::size_t N>
bool LookupReserved(const std::array<std::array<std::int32_t, N>, kReservedSlotCount>& table, std::int32_t kind,
                    std::int32_t slot, std::uint32_t& firstId)
{
    if (kind < 0 || static_cast<std::size_t>(kind) >= N || slot < 0 ||
        static_cast<std::size_t>(slot) >= kReservedSlotCount)
        return false;
    const std::int32_t id = table[static_cast<std::size_t>(slot)][static_cast<std::size_t>(kind)];
    if (id == -1)
        return false;
    firstId = static_cast<std::uint32_t>(id);
    return true;
}
} // namespace Quilvane::WrapperLib
