#pragma once
// The records of the macro mappings: for each of the three part slots, the live and
// the spare record of its sources (macros and sources of one row) with their rows'
// parameters, and the queries on them. The rows' values live in the parameters; the
// records name them. Message thread only, but for what the published rows ask of them.

#include "Macros/IMappingParams.h"
#include "Macros/PublishedMappings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors;

/** The parameters of one mapping row (kNoParam where the product has none). */
struct MappingRow
{
    static constexpr std::uint32_t kNoParam = 0xFFFFFFFFu;
    std::uint32_t mSelector = kNoParam;
    std::uint32_t mAmount = kNoParam;
    std::uint32_t mBase = kNoParam;
    std::uint32_t mCurrent = kNoParam;
    std::uint32_t mRangeStart = kNoParam;
    std::uint32_t mRangeEnd = kNoParam;
    /** The curve: its step count (the number of active segments) and its points' x and y. */
    std::uint32_t mCurveSteps = kNoParam;
    std::vector<std::uint32_t> mCurveX;
    std::vector<std::uint32_t> mCurveY;
};

/** A macro of a slot: its parameter, its name parameter and its rows. */
struct MacroMappings
{
    std::uint32_t mSourceId = MappingRow::kNoParam;
    std::uint32_t mNameId = MappingRow::kNoParam;
    std::string mFamily;
    std::vector<MappingRow> mRows;
    /** For a hardware control, the row of the hardware family it drives; -1 otherwise. */
    std::int32_t mHardwareRow = -1;
    /** For a source of the family of plain mapped rows ("__Mapped__" + k), its row k; -1 otherwise. */
    std::int32_t mMappedRow = -1;
    /** A source of one row without an amount: its destination takes the source's value. */
    bool IsDirectLink() const { return mRows.size() == 1 && mRows[0].mAmount == MappingRow::kNoParam; }
};

/** The sources of one part slot: its instrument, its macros and its sources of one row,
    their ids in the slot. */
struct SlotMappings
{
    std::int32_t mInstrument = -1;
    std::vector<MacroMappings> mMacros;
    std::vector<MacroMappings> mSingleRowSources;
    /** For each family, the parameters its loaded rows drive that its description's page does
        not name: its selectors offer them after the page's. */
    std::map<std::string, std::set<std::string>> mFamilyNames;
};

/** The slots' records and the queries on them. */
class MappingRecords : public IPublishedSourcesHost
{
public:
    explicit MappingRecords(IMappingParams* params);
    MappingRecords(const MappingRecords&) = delete;
    MappingRecords& operator=(const MappingRecords&) = delete;

    // ---- Building the records
    /** The catalog index of the main part's instrument, whose parameters slot 0's sources are. */
    void SetMainInstrument(std::int32_t instrument) { mInstrument = instrument; }
    std::int32_t MainInstrument() const { return mInstrument; }
    /** Finds the macros of slot 0, the sources with one row, and their rows in the main
        instrument's parameters; the instrument slot 0 records stays. */
    void CollectMainSlot();
    /** The spare record of slot 0 records `instrument`. */
    void SetSpareMainInstrument(std::int32_t instrument) { mSpareSlots[0].mInstrument = instrument; }
    /** Builds the spare record of part slot 1 or 2 from `instrument`: its sources and their
        rows, ids in the slot; its hardware controls share their current value and range with
        slot 0's. A record that cannot be built is logged and left empty, never half built. */
    void BuildSpareSlot(std::uint32_t slot, std::int32_t instrument);
    /** Makes a slot's spare record the live one (the live one becomes the spare); for slot 0
        only the instrument. */
    void SwapSlot(std::uint32_t slot);
    /** A slot's record forgets its instrument. */
    void ForgetInstrument(std::uint32_t slot) { mSlots[slot].mInstrument = -1; }
    /** Empties a part slot's live record; true when it had sources. */
    bool ClearSources(std::uint32_t slot);
    /** What a family's selectors offer beyond its page, for the rows a slot's load kept. */
    void ForgetFamilyNames(std::uint32_t slot) { mSlots[slot].mFamilyNames.clear(); }
    void RememberFamilyName(std::uint32_t slot, const std::string& family, const std::string& name)
    {
        mSlots[slot].mFamilyNames[family].insert(name);
    }

    // ---- Queries
    /** The live records of the three slots. */
    const std::array<SlotMappings, 3>& Slots() const { return mSlots; }
    /** A macro row and the source it belongs to. */
    struct DrivingRow
    {
        const MacroMappings* mSource;
        const MappingRow* mRow;
    };
    /** The sources of a slot's live record (slot 0's are its macros and the hardware
        controls); null beyond the slots. */
    const SlotMappings* GetSlotMappings(std::uint32_t slot) const { return slot < 3 ? &mSlots[slot] : nullptr; }
    /** The destination a row of `source` drives: a part's selectors hold ids within the
        part's slot. -1 for none. */
    std::int32_t GetSourceRowDestination(const MacroMappings& source, const MappingRow& row) const;
    /** The macros of slot 0, in macro order. */
    const std::vector<MacroMappings>& GetMacros() const { return mSlots[0].mMacros; }
    /** The destination a row's selector holds; -1 for none. */
    std::int32_t GetRowDestination(const MappingRow& row) const;
    /** The hardware controls of a slot's live record (slot 0's by default), in the order of
        the parameters; a part's share their current value and range with slot 0's. */
    std::vector<const MacroMappings*> GetHardwareControls(std::uint32_t slot = 0) const;
    /** Macro `index` (0-based) of a slot's live record; null beyond its macros or the slots. */
    const MacroMappings* FindMacroFamily(std::uint32_t slot, std::uint64_t index) const;
    /** The sources whose rows drive `destination`, once per row, in the table's order. */
    std::vector<std::uint32_t> GetSourcesMappedTo(std::int32_t destination) const;
    /** The macro a parameter is, counted from 1; 0 for any other parameter. */
    std::int32_t GetMacroNumber(std::uint32_t paramId) const;
    /** The macro of a source id, null for any other parameter. */
    const MacroMappings* FindMacro(std::uint32_t sourceId) const;
    /** The catalog index of the instrument a slot holds (the main part's for slot 0); -1 for none. */
    std::int32_t SlotInstrumentIndex(std::uint32_t slot) const;
    /** Empties `ids`, then adds the source of every mapped row: each macro that drives
        at least one destination, of the main slot, then of parts 1 and 2 (their ids in
        their slot). */
    void CollectSourceParamIds(std::unordered_set<std::uint32_t>& ids) const;
    /** The mapping-table entry of a slot (its instrument, -1 when forgotten). */
    std::int32_t GetSlotInstrument(std::uint32_t slot) const { return slot < 3 ? mSlots[slot].mInstrument : -1; }
    /** The id of a parameter name of slot 0; kNoParam when the instrument lacks it. */
    std::uint32_t FindParam(const std::string& name) const;
    /** A parameter of a slot's instrument by name, its id in the slot; kNoParam without one. */
    std::uint32_t FindParamInSlot(const std::string& name, std::uint32_t slot) const;
    /** Every row of the three slots whose selector holds `destination`, in slot and source order. */
    std::vector<DrivingRow> RowsDriving(std::int32_t destination) const;
    /** A parameter's value now; 0 without the parameters. */
    float ReadFloat(std::uint32_t id) const override;
    /** A source's place among the sources of its slot (slot x 24 + its position in the slot's
        record), which no publication of rows moves; kMaxSources for no source. */
    std::size_t SourceKey(std::uint32_t sourceId) const override;
    /** The source whose row's curve (step count or a point) the parameter is; null for none. */
    const MacroMappings* FindCurveSource(std::uint32_t paramId) const;
    /** A source of part slot 1 or 2; null for any other parameter. */
    const MacroMappings* FindPartSource(std::uint32_t sourceId) const;
    /** Every source of every slot, slot by slot in the order of the parameters. */
    std::vector<const MacroMappings*> SourcesOfAllSlots() const;
    /** The destination of a macro's `position`-th mapped row; -1 without one. */
    std::int32_t MappedRowDestination(const MacroMappings& macro, std::size_t position) const;
    /** A macro of any slot; null for another parameter. */
    const MacroMappings* FindAnyMacro(std::uint32_t sourceId) const;
    /** The descriptors of the instrument a slot holds; null without one. */
    const ParameterDescriptors* SlotDescriptors(std::uint32_t slot) const;
    /** A macro or a single-row source of slot 0; null for any other parameter. */
    const MacroMappings* FindSource(std::uint32_t sourceId) const;
    /** Every source of slot 0 in the order of the parameters. */
    std::vector<const MacroMappings*> SourcesInOrder() const;
    /** The destination of a source's row; -1 for none or a row it lacks. */
    std::int32_t SourceRowDestination(std::int32_t source, std::size_t row) const;

private:
    IMappingParams* mParams;
    std::int32_t mInstrument = -1;
    /** The live and the spare records of the three slots. Slot 0's sources are the main
        part's macros and its sources of a single row (hardware controls and the slots they
        map to); the processing side evaluates the rows of all three. */
    std::array<SlotMappings, 3> mSlots;
    std::array<SlotMappings, 3> mSpareSlots;
};
} // namespace Quilvane::WrapperLib
