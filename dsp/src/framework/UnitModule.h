#pragma once
// A leaf of the module tree: a module that owns its parameters and tracks
// which of them changed since its last block.

#include "framework/ChangedBytes.h"
#include "framework/FreshBlocks.h"
#include "framework/Module.h"
#include "framework/ModuleParam.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Quilvane::dsp
{
/** A leaf's parameter records: a block of its own, or the block of a module
    frozen once for the process (FreezeRecords), which copies of it read in
    place until one of them writes (Own). A copy of a list frozen for copies
    that may write (Freeze(true)) is given, when it is made, a block of fresh
    zero pages for its own records (see FreshBlocks.h): its first write
    copies the shared records there, without allocating, so a voice may
    first write on the audio thread, and a copy never written takes no
    memory for them. Reads go straight to the records
    either way. The stores of UnitModule (SetParameter, SetParameterValue,
    SetParamMapping, SetParamStepped, AddParameter) take the copy's own
    records first (SetParameter and SetParameterValue not when the store
    would leave the record reading as it does); a write through operator[],
    data(), begin(), back() or
    UnitModule::FindParam does not, and would change the block every copy
    reads. FrozenBlocksUnchanged tells whether one did. Sixteen bytes: a
    leaf type held by the thousand keeps its list small. */
class ParamRecords
{
public:
    ParamRecords() noexcept = default;
    /** The records, in a block of exactly their number. */
    explicit ParamRecords(std::vector<ModuleParam>&& records);
    /** A copy of the records, straight into a block of exactly their number. */
    explicit ParamRecords(const std::vector<ModuleParam>& records);
    /** A frozen list's copy reads the same block; an owned one's gets a block of its own. */
    ParamRecords(const ParamRecords& other);
    ParamRecords(ParamRecords&& other) noexcept;
    ParamRecords& operator=(const ParamRecords& other);
    ParamRecords& operator=(ParamRecords&& other) noexcept;
    ~ParamRecords() { Release(); }

    std::size_t size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    ModuleParam& operator[](std::size_t index) noexcept { return mData[index]; }
    const ModuleParam& operator[](std::size_t index) const noexcept { return mData[index]; }
    ModuleParam* data() noexcept { return mData; }
    const ModuleParam* data() const noexcept { return mData; }
    ModuleParam* begin() noexcept { return mData; }
    ModuleParam* end() noexcept { return mData + mSize; }
    const ModuleParam* begin() const noexcept { return mData; }
    const ModuleParam* end() const noexcept { return mData + mSize; }
    ModuleParam& back() noexcept { return mData[mSize - 1]; }

    /** Room for `count` records without a further block (owning them). Not for the audio thread. */
    void reserve(std::size_t count);
    void push_back(ModuleParam&& record);
    void push_back(const ModuleParam& record) { push_back(ModuleParam(record)); }
    /** No records (a frozen block is let go, not changed). */
    void clear() noexcept;
    /** The block made exactly as large as the records (a frozen one stays). */
    void shrink_to_fit();

    /** Read in place from a frozen block. */
    bool IsFrozen() const noexcept { return (mCapacity & kFrozen) != 0; }
    /** A frozen list with a block of its own waiting for its first write
        (a copy of a frozen list): Own then neither allocates nor locks. */
    bool HasReserve() const noexcept { return IsFrozen() && (mCapacity & kReserveMask) != 0; }
    /** Places in the block of its own (0 for a frozen list). */
    std::size_t capacity() const noexcept { return IsFrozen() ? 0 : mCapacity; }
    /** Each record brought up to date (no conversion left for a read to
        write), then moved into a block kept for the rest of the process
        that no one writes: this list and every copy of it read it in place.
        With `copiesMayWrite`, every copy made of it (and of a copy) is given
        a reserved block for its own records (HasReserve). Not for the audio
        thread. */
    void Freeze(bool copiesMayWrite = false);
    /** A frozen list takes a copy of its own: into its reserved block when
        it has one (no allocation; the block's pages come into memory), else
        into a block allocated here; nothing for an owned one. */
    void Own()
    {
        if (IsFrozen())
            CopyOut();
    }
    /** Every frozen block still holds the bytes it held when it was frozen
        (a check for tests, after playing: nothing may write a frozen block). */
    static bool FrozenBlocksUnchanged();

private:
    /** mCapacity of a frozen list: this bit, kCopiesReserve when its copies
        are given a reserved block, and the reserved block's number
        (FreshBlockNumber) or 0 in the others. */
    static constexpr std::uint32_t kFrozen = 0x80000000u;
    static constexpr std::uint32_t kCopiesReserve = 0x40000000u;
    static constexpr std::uint32_t kReserveMask = 0x3FFFFFFFu;
    static_assert(kReserveMask == kFreshBlockNumberLimit - 1, "every FreshBlockNumber fits below kCopiesReserve");
    void Release() noexcept;
    /** A block of its own for the records, of `capacity` places. */
    void Reallocate(std::size_t capacity);
    void CopyOut();

    ModuleParam* mData = nullptr;
    std::uint32_t mSize = 0;
    /** Places in the owned block, or kFrozen with the reserved block's number. */
    std::uint32_t mCapacity = 0;
};
static_assert(sizeof(ParamRecords) == 16, "a record list is two words");

/** A module with its own parameter list, indexed from 0, one changed byte
    per parameter and an any-changed byte. Concrete leaves implement
    PrepareImpl, ResetImpl, ControlPass and AudioPass. */
class UnitModule : public Module
{
public:
    /** One continuous parameter per name, in order. */
    UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
               const std::vector<std::string>& parameterNames);
    /** Takes over ready parameters made for this leaf. */
    UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
               std::vector<ModuleParam>&& parameters);
    /** Copies ready parameters (a list kept with SharedContinuousRecords)
        straight into a block of their number. */
    UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
               const std::vector<ModuleParam>& parameters);
    /** Room for `parameterCount` parameters, added afterwards with AddParameter. */
    UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
               std::uint32_t parameterCount);

    /** Module::Prepare, then every parameter marked changed. */
    void Prepare(std::uint32_t maxFrames, float sampleRate) override;
    /** ResetImpl(hard); a hard reset also marks every parameter changed. */
    void Reset(bool hard) override;
    /** Stores a position; false (and nothing happens) for an index beyond
        the parameters. */
    bool SetParameter(std::uint32_t index, float position) override;
    /** The position of a parameter; 0 for an index beyond the parameters. */
    float GetParameter(std::uint32_t index) override;
    /** "name_parameter", or the parameter's name when the module has none;
        nothing for an index beyond the parameters. */
    void GetParameterName(std::uint32_t index, std::string& out) override;
    /** When something may have changed or `fill` is set: every changed
        byte = fill; then any-changed = fill. */
    void ClearChanged(bool fill) override;
    /** The records' block made as large as the records (a frozen one stays). */
    void FitRecords() override;
    /** Stores a plain value; false (and nothing happens) for an index beyond
        the parameters. */
    virtual bool SetParameterValue(std::uint32_t index, float value);

    /** The plain value of a parameter (no check of the index). */
    float GetParameterValue(std::uint32_t index) { return params[index].GetValue(); }
    /** Appends a parameter with a cleared changed byte. Not for the audio thread. */
    void AddParameter(ModuleParam&& parameter);

    /** Re-forms a parameter as a mapped one (position 0, value = minimum) and
        marks it changed; nothing for an index beyond the parameters. */
    void SetParamMapping(std::uint32_t index, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                         float order, float centre);
    /** Re-forms a parameter as a stepped one (position 0, value = the lower
        bound) and marks it changed; nothing for an index beyond the parameters. */
    void SetParamStepped(std::uint32_t index, std::uint32_t count, float first, float step);
    /** For a module kept once for the process whose copies never write a
        record once built (their owner stores into none and nothing else
        reaches them): freezes the records (ParamRecords::Freeze), so the
        copies read the model's instead of holding their own. A store made
        through this class's setters all the same gives that copy its own
        records first; a write through `params` or FindParam does not (see
        ParamRecords). Not for the audio thread. */
    void FreezeRecords() { params.Freeze(); }
    /** FreezeRecords for a module whose copies may write their records (on
        the audio thread too): each copy is given a block for its own records
        when it is made, which its first store that changes a reading fills
        without allocating (ParamRecords::Freeze(true)). Not for the audio
        thread. */
    void FreezeRecordsForCopiesThatWrite() { params.Freeze(true); }

    /** The number of parameters. */
    std::uint32_t GetNumParameters() const { return static_cast<std::uint32_t>(params.size()); }
    /** The record at a flat index, or null beyond the parameters. */
    ModuleParam* FindParam(std::uint32_t index) { return index < params.size() ? &params[index] : nullptr; }

    /** Some changed byte may be set (cleared only by ClearChanged).
        Declared first: it fills the tail of the module header. */
    std::uint8_t anyChanged = 0;
    ParamRecords params;
    ChangedBytes changed;

private:
    /** StorePositionTracked or StoreValueTracked. */
    using TrackedStore = bool (*)(ModuleParam&, std::uint8_t&, float);
    /** Stores into a parameter with its change bytes; false beyond the list. */
    bool Store(std::uint32_t index, float x, TrackedStore store, bool isPosition);
    /** Every changed byte and any-changed set. */
    void MarkAllChanged();
    /** Sets a changed byte after a parameter was re-formed. */
    void MarkChanged(std::uint32_t index);
};
/** Continuous records of `names`, in order: what the constructor from names
    makes. A leaf type built by the thousand (every voice's oscillators)
    keeps its list in a function-local static and hands the constructor
    that list, so its names are looked up once per process. */
std::vector<ModuleParam> SharedContinuousRecords(const std::vector<std::string>& names);
/** FinishModuleBlock for a child whose type is M itself and never a
    subclass of it (an element of an array of M) and whose changed flags are
    UnitModule's: the same steps, the flags cleared only when one may be set
    (as ClearChanged(false) does), without a call when none is. */
template <class M>
void FinishExactUnitBlock(M& child)
{
    static_assert(std::is_same_v<decltype(&M::ClearChanged), void (UnitModule::*)(bool)>,
                  "the child's changed flags are UnitModule's own");
    child.resetPending = false;
    if (child.anyChanged != 0)
        child.UnitModule::ClearChanged(false);
}

namespace detail
{
/** Whether M's stores are a StartPhaseLeaf's (primitives/StartPhaseLeaf.h):
    UnitModule's, and for its start phase's index a member set besides. */
template <class M, class = void>
struct StoresAsStartPhaseLeaf : std::false_type
{
};
template <class M>
struct StoresAsStartPhaseLeaf<M, std::void_t<typename M::StartPhaseStores>>
    : std::bool_constant<
          std::is_same_v<decltype(&M::SetParameterValue), bool (M::StartPhaseStores::*)(std::uint32_t, float)>>
{
};
} // namespace detail

/** `child.SetParameterValue(index, value)` for a caller that hands the same
    value block after block: where the record already holds it as its newer
    side and its changed byte is clear, the store would change nothing, and
    none is made. The child stores as UnitModule does, or is a leaf that
    keeps its start phase beside the records (StartPhaseLeaf), whose store of
    that phase is always made: it also sets the member, which may differ
    from the record. */
template <class M>
[[gnu::always_inline]] inline void SetValueUnlessHeld(M& child, std::uint32_t index, float value)
{
    constexpr bool startPhaseLeaf = detail::StoresAsStartPhaseLeaf<M>::value;
    static_assert(startPhaseLeaf ||
                      std::is_same_v<decltype(&M::SetParameterValue), bool (UnitModule::*)(std::uint32_t, float)>,
                  "the child stores its values as UnitModule does");
    if constexpr (startPhaseLeaf)
    {
        if (index == M::kStartPhaseIndex)
        {
            child.SetParameterValue(index, value);
            return;
        }
    }
    if (index < child.params.size() && StoreWouldKeep(child.params[index], child.changed[index], value, false))
        return;
    child.SetParameterValue(index, value);
}
} // namespace Quilvane::dsp
