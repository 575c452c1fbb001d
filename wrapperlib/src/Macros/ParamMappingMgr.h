#pragma once
// The controller's macro mappings: the edits of the rows (which destinations each
// macro drives, the rows' amounts, ranges and curves, the default rows of the
// installed description, a preset's rows). It builds and wires the parts that own
// the rest: the slots' records (MappingRecords), the parameters' names
// (MappingNames), the editor's selectors (MappingSelectors), the assignment
// (MappingAssignment), the hardware part buttons (MappingSlotButtons) and the rows
// the processing thread evaluates (PublishedMappings).
//
// Threads: everything runs on the message thread but what the process-data
// manager calls of the published rows during the host's process call.

#include "Preset/IPresetMacroMappings.h"
#include "Macros/IMappingParams.h"
#include "Macros/MappingBaseValues.h"
#include "Macros/MappingDescription.h"
#include "Macros/MappingSnapshot.h"
#include "Macros/MappingAssignment.h"
#include "Macros/MappingNames.h"
#include "Macros/MappingRecords.h"
#include "Macros/MappingSelectors.h"
#include "Macros/MappingSlotButtons.h"
#include "Macros/PublishedMappings.h"
#include "Macros/ParamMappingInstrumentData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigManager;
struct PresetData;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class InstrumentParamDescProxy;
class MacroContentPanel;
class ParameterDescriptors;
class ParamSelector;
class PresetManager;
struct SlotData;

/** Logs, for the content's authors, what does not add up in an instrument's macro parameters:
    a count of macros unlike that of the parameters naming them or of `expectedMacros` (the
    items of "Macro Edited"), a source whose family the description lacks, an instrument
    without a source, a family whose amounts and curves differ in number. Building goes on
    whatever it finds; returns whether the macros' counts agree. */
bool LogMacroParameterFaults(const ParameterDescriptors& set, std::int32_t instrument, std::size_t expectedMacros,
                             const std::vector<MappingFamilyDescriptor>& families);

/** The parameters of one mapping row as a query gives them: the source, its value (-1: read
    it when needed) and the row (its selector, amount, range, current value and curve). The
    row belongs to the manager's record and holds while the slot's sources stay. */
struct MappingParams
{
    std::uint32_t mSource = MappingRow::kNoParam;
    float mSourceValue = -1.0f;
    const MappingRow* mRow = nullptr;
};

/** The rows that act on one destination: at most as many as the processing side evaluates. */
struct MappingCollection
{
    static constexpr std::size_t kCapacity = 36;
    std::array<MappingParams, kCapacity> mEntries{};
    std::size_t mCount = 0;
    /** False, leaving the list as it is, when it is full. */
    bool Add(const MappingParams& entry)
    {
        if (mCount == kCapacity)
            return false;
        mEntries[mCount++] = entry;
        return true;
    }
};

/** The macro and hardware parameter mappings of a controller. */
class ParamMappingMgr : public IPresetMacroMappings,
                        private IEditedSlotHost,
                        private IAssignmentHost,
                        private ISelectorsHost
{
public:
    /** `gestures` frames the writes of the mappings in the host's edits (none without a host). */
    ParamMappingMgr(IMappingParams* controller, JuceQuilvaneLib::MidiConfigManager* midiConfig,
                    InstrumentParamDescProxy* descriptors, IMappingEditGestures* gestures = nullptr);
    ~ParamMappingMgr() override;
    ParamMappingMgr(const ParamMappingMgr&) = delete;
    ParamMappingMgr& operator=(const ParamMappingMgr&) = delete;

    /** Binds the manager to the preset manager and reads the installed description
        (resources folder, "mapping.pref.xml"); false when either fails (logged). True
        at once when already initialised. */
    bool Init(PresetManager* presetManager, std::int32_t instrumentIndex);
    /** The controller terminates: the slots' mappings go and the preset manager is let go
        of (a rebuild still queued for the message thread then does nothing). */
    void Terminate();
    /** The hardware controllers the descriptions know, which the description's layouts may
        name; set before Init. */
    void SetControllerNames(std::vector<std::string> names) { mControllerNames = std::move(names); }
    /** Reads a description file (for Init and the tests); false, logged, when it is broken. */
    bool LoadDescription(const std::string& path);
    const MappingDescription& GetDescription() const { return mDescription; }
    /** Builds the spare record of a part slot (1 or 2) from the instrument it takes: its
        macros and sources of one row with their rows, ids in the slot. Slot 0's sources are
        the ones Init found; for it only the instrument is recorded. A record that cannot
        be built is logged and left empty, never half built. */
    void InitializeSlot(std::uint32_t slot, std::int32_t instrumentIndex, const SlotData& context);
    /** Makes a slot's spare mappings the live ones (the old live ones become the spare) and
        publishes the rows. */
    void SwapSlotMappings(std::uint32_t slot);
    /** Rebuilds the mappings after a preset was loaded: `part` 0 for a whole preset, 1 or 2
        for one part of a multi preset. The slots the preset's identity asks for are loaded
        in turn (`afterSlot` runs after each) and the edited slot follows the preset; a
        slot whose macros carry nothing gets the description's default rows. Does nothing
        before `Init` and while the host's state is restored. */
    void ApplyPresetMappings(std::uint32_t part, std::function<void()> afterSlot = {});
    /** The part slot shown and edited (0 the main part). */
    std::uint32_t GetCurrentSlot() const override { return mCurrentSlot; }
    /** Whether a mapping or a mapped value changed since the preset was loaded. */
    bool IsMappingModified() const { return mMappingModified; }
    /** Forgets a slot's mappings (its instrument leaves): a part's sources go, and every
        row of any slot whose destination lies in the slot is emptied; the other slots keep
        their rows. With `unmapMainMacros`, the main part's macros also let go of every
        destination they drive, wherever it lies, and each keeps the value they gave it. */
    void ClearSlot(std::uint32_t slot, bool unmapMainMacros = false);

    /** Row `row` of macro `source` drives `destination` (-1: nothing). A macro's row starts
        from the neutral mapping (amount 1, base 0, range 0 to 1, the straight curve) and is
        then fitted so that the destination keeps its value; a row that loses its destination
        goes back to the neutral mapping. A part's source drives only its own part's
        parameters (another is refused, logged). */
    void SetMappedParameterModel(std::uint32_t source, std::int32_t destination, std::int32_t row) override;
    /** Puts a row's parameters back to the neutral mapping: amount 1, base 0, current 0, range
        0 to 1 and the one segment from (0, 0) to (1, 1). Nothing for a row without an amount. */
    void ResetMappingRow(const MappingRow& row);
    /** Fits row `row` of macro `macroIndex` of the active slot (-1: the macro "Macro Edited"
        selects) to its destination's value: its amount follows its range, and the macro moves
        (one mapped row) or the row's curve passes through the macro's value (several) so that
        the destination keeps the value the row's current value holds; a macro whose mapped rows
        all drive two-state parameters moves to a value that keeps each of them. A macro moved
        reaches the host as an edit of its own once its rows are published, so that the host's
        automation and the processing side hold the value the rows were fitted to. */
    void FitMacroRow(std::int32_t macroIndex, std::int32_t row);
    /** Makes a row's curve pass through (x, y): a point on an active segment changes nothing
        (false); else point 1 becomes (x, y), the one segment split in two first. */
    bool InsertEnvelopePoint(const MappingRow& row, float x, float y);
    /** A macro moved on the message thread: each destination takes its base plus the rows'
        contributions (ApplyDestinationValue with the program's own change source: not sent to
        the engine, which the processing side feeds); a part's macro it moves passes its value
        on to its own rows the same way. */
    void SetMacroValue(std::uint32_t source, float value);
    /** A hardware control (a source of one row) moved, written with `changeSource`: its
        destination takes its value as its base, with the contributions of the macros' rows on
        it, as a change the host and the engine receive (for a main-part destination one whole
        edit of the host's, or a value within the gesture already open); the macro rows on it
        start from there, and the instrument's link rules of the destination apply. A
        destination that is itself a source moves on: a macro's destinations follow it, a
        control's its own. The control's own change is the undo step (the parameter path
        records it). */
    void SetSourceValue(std::int32_t changeSource, std::uint32_t source, float value);

    // ---- Base values: each mapped destination's own position, without the contributions of
    // the rows that drive it. A row's base and range start hold its destination's base; the
    // processing side reads the bases in the snapshot.
    /** What a row of `source` adds to `destination` at the source's current value: its curve
        of the value times its factor (2 x amount - 1); 0 for a row without an amount. */
    float GetMappingContribution(const MacroMappings& source, const MappingRow& row, std::int32_t destination) const;
    /** `destination` takes `base` as its base: its value is the base plus the contributions of
        the rows on it (held in 0 to 1); the hardware controls that drive it show the base, the
        macro rows on it hold base, current value and range (the range keeps its width). A
        change source outside 1 to 10 also sends the value to the host (a main-part
        parameter) or to the engine (a part's). A part's macro passes the value it takes on to
        its own rows (SetMacroValue). */
    void ApplyDestinationValue(std::int32_t changeSource, std::int32_t destination, float base);
    /** `destination` shall take `value`: its base becomes the value less the rows'
        contributions (not held in 0 to 1, so that the rows give the value back), which the
        macro rows on it take as their base and range start; a value its base gives already
        (held at an end among them) leaves the base. The hardware controls that drive it
        follow the base (held in 0 to 1) for the host's, the engine's, the MIDI's and the
        editor's writes (0, 3, 5, 10 and above). Nothing for a parameter no row drives. A
        stepped destination the editor sets (11 and above) first drops the curves of the
        parts' macro rows on it, as a change of the edit's own step. */
    void SetDestinationValue(std::int32_t changeSource, std::int32_t destination, float value) override;
    /** A parameter of any slot took `value`, written with `changeSource`: a write of the host,
        the engine, the MIDI or the editor (0, 3, 5, 10 and above), or any while the edit
        history replays, is the destination's new value (SetDestinationValue); the program's
        and the mappings' own writes are not. */
    void OnParamValueChanged(std::uint32_t id, float value, std::int32_t changeSource);
    /** A row's base or current-value parameter written by a hand (`changeSource`): the row's
        destination takes the base (ApplyDestinationValue), or the current value as its value
        (a parameter write of the same source). False when no row has that parameter. */
    bool ApplyRowValueEdit(std::int32_t changeSource, std::uint32_t paramId, float value);
    /** The instrument's link rules triggered by a change of `destination` in the active slot:
        each sets its targets (when they hold the value the rule asks for). Nothing for change
        sources 0, 1 and 4. */
    void ApplyLinkRules(std::int32_t changeSource, std::uint32_t destination);
    /** The description's instrument-wide sections of an instrument catalog index (below 105),
        to be changed in place. */
    ParamMappingInstrumentData& EditInstrumentData(std::size_t instrument)
    {
        return mDescription.mInstrumentData.at(instrument);
    }
    /** Another hardware controller was chosen ("MidiControllerName", written with
        `changeSource`): the mappings are applied again, so that the hardware rows follow its
        layout. Not for a name a state or a preset restores, nor while the editor's view is
        rebuilt. */
    void OnHardwareControllerChanged(std::int32_t changeSource);
    /** A row's range start or end changed (written with `changeSource`): its amount follows;
        a new range start is the destination's base, and the destination takes what the rows
        give at once; a two-state destination's row keeps the range 0 to 1. A point or the step
        count of a row's curve changed: the layout follows. */
    void ApplyRowRangeEdit(std::uint32_t paramId, std::int32_t changeSource = 2);
    /** The curve a row's parameters hold now (no segment when the row has no curve). */
    MappingCurve ReadRowCurve(const MappingRow& row, std::int32_t destination) const;
    /** Rows of slot 0 whose range start or end lies outside 0 to 1 get the range 0 to 1. A
        macro whose mapped rows were all repaired and whose destinations hold one value takes
        that value, so that its destinations stay where they are; any other macro keeps its
        value. True when a row was repaired. Each repaired mapped row is logged ("Unmap - remap
        parameter at idx N"), a destination the repair moved is logged as an error ("Invalid fix
        changing value from A to B"), and a pass that repairs nothing logs "No changes.". */
    bool RepairRowRanges() override;
    /** Publishes the current rows to the processing side. */
    void RebuildSnapshot();
    /** The slots' records and the queries on them. */
    const MappingRecords& Records() const { return mRecords; }
    /** The mapped destinations' bases. */
    MappingBaseValues& Bases() { return mBases; }
    /** The mapped parameters' names and the description's lookups they rest on. */
    const MappingNames& Names() const { return mNames; }
    /** The parameter selectors of the open editor. */
    MappingSelectors& Selectors() { return mSelectors; }
    /** The rows as the processing side reads them. */
    PublishedMappings& Published() { return mPublished; }
    const PublishedMappings& Published() const { return mPublished; }
    /** The hardware part buttons and the edited part's tab. */
    MappingSlotButtons& SlotButtons() { return mSlotButtons; }
    /** The assignment of destinations to macros. */
    MappingAssignment& Assignment() { return mAssignment; }
    const MappingAssignment& Assignment() const { return mAssignment; }

    /** Turns the stored selectors of the active slot (of `slot` while a macro filter is
        given; a part's selectors hold ids within its slot) back into its live rows: stored
        ids out of range are emptied (logged), the
        selectors of multi presets of releases before 5.2.0 (and the macro rows of older
        parts) are converted to today's ids, and the macros `loadMacros` names (or the one
        `macroFilter` names when `hasFilter`) get the description's default rows and name. A filter
        beyond the slot's macros is logged and loads nothing. Change source 4 (a preset's
        load) also brings a row's amount to its range where the preset kept a plain one. */
    void LoadCurrentSlot(std::int32_t changeSource, bool loadMappings, bool loadMacros, bool loadOddHardwareRows,
                         std::uint32_t slot, std::uint64_t macroFilter, bool hasFilter);
    /** Generates macro `index` (with `single`) or every macro after part `loadedPart` of a
        multi was loaded: each is selected; one that drives nothing takes the destinations of
        both parts' hardware rows of it (GetHardwareMappedDestination) and its default name,
        one with rows only the destination of the part loaded (after part 1 its name is reset
        too). The edited and the active slot are the main part's meanwhile and come back as
        they were. False, logged, for a single macro beyond the macros, which changes nothing. */
    bool GenerateMacro(std::int32_t loadedPart, std::uint64_t index, bool single) override;
    /** The preset manager's calls: ApplyPresetMappings of a part, LoadCurrentSlot of a part's
        macro defaults (change source 2, the macros only); nothing for a negative part. */
    void ApplyLoadedPresetMappings(std::int32_t part) override;
    void LoadSlotMacroDefaults(std::int32_t slot, std::uint64_t macroFilter, bool hasMacroFilter) override;
    /** The destination the active slot's hardware row of macro `macroIndex` leads to: the main
        part's first hardware row that drives the macro, the same row of the active slot, the
        source of one row it drives and that source's destination. -1 where the chain breaks
        (no such row, a row unmapped, or one that drives a plain parameter or a macro). */
    std::int32_t GetHardwareMappedDestination(std::uint64_t macroIndex) const;
    /** The slot whose rows a load reads (0 the main part). */
    std::uint32_t GetActiveSlot() const { return mActiveSlot; }
    /** One row of the active slot: its source, what its selector holds (a hardware row: its
        source's destination and that destination's own), and its row (a hardware row: its
        place in its run of rows of one source). */
    struct SlotRow
    {
        std::int32_t mSource;
        std::int32_t mDestination;
        std::int32_t mNext;
        std::int32_t mRow;
    };
    /** The active slot's rows: its macros' rows in family-name order, then its hardware rows. */
    std::vector<SlotRow> CollectCurrentSlotRows() const;
    /** A macro's name parameter changed: the selectors of the macro and of the rows that drive
        it show the name (not while the editor's view is rebuilt). */
    void RefreshMacroName(std::uint32_t nameParamId);
    // ---- The editor's widgets: the parameter selectors and the macro panel.
    /** The macros of the part slot shown and edited (GetCurrentSlot): the main part's, or a
        part's (empty while the part holds no instrument). The panel and the selectors show
        them. */
    const std::vector<MacroMappings>& GetShownMacros() const override;
    /** The text a panel row shows for its destination: the display name, after "P1 " or
        "P2 " for a part's parameter while a multi preset of two parts is loaded. */
    std::string GetRowLabel(std::int32_t destination) const;
    /** Maps a row by names (a name the source may not drive clears the row) as one undo
        step; false when the source or the row does not exist or the name is unknown. */
    bool SetMappedParameterByName(const std::string& source, const std::string& destination, std::int32_t row,
                                  std::int32_t indirection);
    /** Changes a row's destination as one undo step and refreshes the selectors and the panel. */
    void SetMappingAndNotify(std::uint32_t source, std::int32_t destination, std::int32_t row);
    /** The macro panel of the open editor (it registers and unregisters itself). */
    MacroContentPanel* mMacroContentPanel = nullptr;

    // ---- The description's pages and instrument records, and the queries on the rows.
    /** The page of a family of `mappingType` for the active slot: 0 for type 0, the slot's
        instrument for type 1, the slot for type 2. Throws std::out_of_range (logged) for
        another type. */
    std::uint32_t GetCurrentMappingPage(std::uint32_t mappingType) const;
    /** Switches "SplitPointMode" (the program's own write). */
    void SetSplitPointMode(bool on) override;
    /** Where a row lives: its family and its place there. */
    struct RowPlace
    {
        std::string mFamily;
        std::size_t mPosition = 0;
    };
    /** Row `n` of a source of any slot: its selector, its parameters and its place; false for
        an unknown source, a row it lacks or a slot beyond the parts. */
    bool GetMappingRowInfo(std::uint32_t source, std::size_t n, std::int32_t& selectorId, MappingParams& params,
                           RowPlace& place) const;
    /** The rows of the three slots that drive `destination`, slot by slot and family by family;
        rows beyond the list's capacity are left out with one notice. A row of a family of one
        page per part counts only for a main-part source and while the part it is for (its
        "mapped_slot", else the part whose rows are walked) is shown. */
    void CollectMappingsForParam(std::uint32_t destination, MappingCollection& out) const;

    /** The destination of the `position`-th mapped row (0 first, in row order) of the
        macro `source` (of the main slot or, by its slot's id, of a part); false when it has
        no such row, `source` is no macro, or the edited slot is beyond the parts. */
    bool GetMappedDestinations(std::uint32_t source, std::uint32_t& destination, std::size_t position) const;

    bool IsAttached() const { return mPresetManager != nullptr; }
    /** The mapped parameters' display mode: 1 while the editor's GUI is built, else 0. */
    void SetDisplayMode(std::int32_t mode);
    std::int32_t GetDisplayMode() const { return mDisplayMode; }
    std::int32_t GetApplyCount() const { return mApplyCount; }

    bool mRestoring = false;

    /** The macro roles under which a parameter change reaches the mapper. */
    enum class ChangeRole : std::int32_t
    {
        kMacro,       // a macro target of macro kind 1 (0x1)
        kMacroTarget, // a macro target of another kind (0x1)
        kMacroLink,   // a macro link role (0x198)
        kMappedValue, // a mapped-parameter role (0x20, 0x40)
        kMacroName    // the further macro role (0x200)
    };
    struct ParamChange
    {
        ChangeRole mRole;
        std::uint32_t mId;
        float mValue;
        std::int32_t mSource;
    };
    /** A change of a parameter with a macro role: a macro's destinations follow it, a row's
        range edit re-fits the row. The last change is kept, and how many came. */
    void OnParamChange(ChangeRole role, std::uint32_t id, float value, std::int32_t source);
    ParamChange mLastParamChange{ChangeRole::kMacro, 0, 0.0f, 0};
    std::size_t mParamChangeCount = 0;
    /** Whether macros map targets onto a parameter: its direct engine sends then wait for
        the macro's own (ids a test or the macro subsystem enters). */
    bool HasMappedTargets(std::uint32_t id) const
    {
        return std::find(mIdsWithTargets.begin(), mIdsWithTargets.end(), id) != mIdsWithTargets.end();
    }
    std::vector<std::uint32_t> mIdsWithTargets;

private:
    MacroContentPanel* MacroPanel() const override { return mMacroContentPanel; }
    /** Finds the macros of slot 0, the sources with one row, and their rows in the
        instrument's parameters. */
    void CollectMacroParameters();
    /** LogMacroParameterFaults for an instrument's parameters against the description. */
    void LogInstrumentMappingFaults(std::int32_t instrument) const;
    /** The shown slot's macro with the number of the main part's macro `mainSource`; null for
        another parameter. */
    const MacroMappings* ShownMacroOf(std::uint32_t mainSource) const override;
    /** The name the "MIDI Controller" list shows for its value; empty without names. */
    std::string CurrentControllerName() const;
    /** Gives a hardware control's row the destination the description names for its row,
        laid out for the current hardware controller, among the parameters of the control's
        slot. */
    void RebuildHardwareRow(const MacroMappings& control);
    /** The description's family of that name; null, with a notice of the load, for none. */
    const MappingFamilyDescriptor* FindLoadedFamily(const std::string& name) const;
    /** A plain mapped row a load kept as stored drives a parameter its family's page does not
        name: the family's selectors offer that parameter too. */
    void RememberUnlistedDestination(std::uint32_t slot, const MacroMappings& source);
    /** Gives a source of the plain mapped rows the destination the description's page of its
        slot names for its row, under the destination's rules (an empty name empties the row);
        a family without default rows, or a row beyond its page, keeps what it holds. */
    void RebuildMappedRow(const MacroMappings& source);
    /** Writes the description's default rows and name into macro `x` of `slot`, on the
        slot's own parameters; a macro the description gives nothing drives nothing and is at 0. */
    void WriteDefaultMacro(std::uint32_t slot, std::size_t x, bool laterMacrosRewritten);
    /** Before row `i` of macro `x` of `slot` takes `destination` from the description: every
        other macro row of the three slots that drives it lets it go, logged, so that no
        destination follows two macro rows. The rows this load still rewrites are left to their
        own rewrite: the later rows of macro x and, with `laterMacrosRewritten`, every row of the
        slot's later macros. */
    void CheckSharedDestination(std::uint32_t slot, std::size_t x, std::size_t i, std::int32_t destination,
                                bool laterMacrosRewritten);
    /** After a load rewrote a slot's rows: an emptied row goes back to the neutral mapping; a
        selector naming no parameter is emptied, logged; each destination's value is taken once,
        for the first row that names it (the rows on it hold it as their current value, a macro
        driven by a row without a range moves its own destinations; a row whose range left 0 to
        1 is left to the repair of such rows); every row's source shows its rows again. */
    void ApplyLoadedRows(std::uint32_t slot);
    /** The rows with an amount that drive `destination` hold `value` as its current value. */
    void KeepDestinationValue(std::int32_t destination, float value);
    /** Whether a row holds the neutral mapping (ResetMappingRow). */
    bool IsNeutralRow(const MappingRow& row) const;
    /** Whether the instrument of an id's slot has no parameter of that id (false for a slot
        without an instrument). */
    bool IsMissingParameter(std::int32_t id) const;
    /** The conversions a load applies to the stored selectors of an older multi preset. */
    struct StoredRowConversions
    {
        bool mPre520 = false;
        bool mPre520Macro = false;
        bool mPre585 = false;
        std::uint32_t mPart1 = 0;
        std::uint32_t mPart2 = 0;
    };
    StoredRowConversions ConversionsOfCurrentPreset(std::uint32_t slot) const;
    /** Rewrites a stored selector of a slot-0 macro row as a load finds it (see LoadCurrentSlot). */
    void ConvertStoredRow(const std::string& family, std::size_t index, const MappingRow& row,
                          const StoredRowConversions& conversions);
    /** A row of a source: the place a redo maps again. */
    struct SourceRow
    {
        std::uint32_t mSource;
        std::int32_t mRow;
    };
    /** Records one undo step of a row's change from `before` to `after` (nothing while the
        undo system replays or when nothing changes). Its undo maps `before` onto the row; its
        redo maps `after` onto `redoRow` (the row itself when absent). */
    void RecordRowChange(std::uint32_t source, std::int32_t before, std::int32_t after, std::int32_t row,
                         std::optional<SourceRow> redoRow = std::nullopt);
    /** A macro row another macro row's mapping emptied: its source, its row and the destination
        it drove. */
    struct FreedRow
    {
        std::uint32_t mSource;
        std::int32_t mRow;
        std::int32_t mDestination;
    };
    /** Un-maps every macro row of the three slots but `row` of `source` that drives
        `destination`, in slot, macro and row order; the rows it emptied. */
    std::vector<FreedRow> FreeMacroDestination(std::uint32_t source, std::int32_t row, std::int32_t destination);
    /** Records a row's change as an undo step, then the emptying of each row the change took
        its destination from as a step of its own, whose redo is the taking row's mapping again
        (after an undo of that step alone gave the destination back to the emptied row, mapping
        -1 onto it again would leave the destination to no row). */
    void RecordMappingEdit(std::uint32_t source, std::int32_t before, std::int32_t after, std::int32_t row) override;
    /** Fits row `row` of `macro` (see FitMacroRow), then publishes the rows and tells the
        host of the macro's new value when the fit moved it. */
    void FitRowAndPublish(const MacroMappings& macro, std::size_t row);
    /** Fits row `row` of `macro` (see FitMacroRow). */
    void FitRow(const MacroMappings& macro, std::size_t row);
    /** A destination takes its base plus the contributions of the rows of the live rows on it. */
    using DrivingRow = MappingRecords::DrivingRow;
    /** The hardware controls (rows without an amount) on `destination` follow its base (held in
        0 to 1), with every source that drives them. */
    void PropagateLinkedSources(const std::vector<DrivingRow>& rows, float base);
    /** The macro rows on `destination` hold `base` as their base and range start (the range end
        keeping the range's width) and `result` as their current value; the destination takes
        `result`. True when a base or a range changed (the rows are to be published). */
    bool WriteRowState(const std::vector<DrivingRow>& rows, std::int32_t destination, float base, float result,
                       bool writeDestination = true);
    /** SetDestinationValue; with `keepGivingBase` false the base is the value less the rows'
        contributions even when the base it has gives the value. */
    void TakeDestinationValue(std::int32_t changeSource, std::int32_t destination, float value, bool keepGivingBase);
    /** Writes the curve parameters (id, value) of the rows on `destination`, which keeps its
        value: its base is taken again against them (the edit history's steps of a curve reset). */
    bool RestoreRowCurves(const std::vector<std::pair<std::uint32_t, float>>& values, std::int32_t destination);
    /** SetBaseValue; true when the base of a destination with macro rows on it changed, so
        that the rows are to be published (the processing side reads the bases there). */
    bool SetBaseValueChanged(std::uint32_t id, float value, const std::vector<DrivingRow>& rows);
    /** The panel and the selectors show a row change. */
    void ShowRowChange(std::uint32_t source) override;
    void WriteFloat(std::uint32_t id, float value);
    /** Writes a row's curve: the points given (the later ones left as they are), their
        segments active. */
    void WriteRowCurve(const MappingRow& row, const std::vector<std::pair<float, float>>& points);
    void WriteSelector(std::uint32_t id, std::int32_t destination);

    /** Whether a row of `source` found among `slot`'s rows counts for the part shown
        (CollectMappingsForParam). */
    bool IsCollectedForShownSlot(const MacroMappings& source, std::uint32_t slot) const;
    /** "MapControllerTab" took `value`. */
    void OnEditedSlotChanged(float value, std::int32_t changeSource) override;
    /** A row's curve was bent: the source's destinations take what it gives now, here and, at the
        next block, on the processing side. */
    void ReapplySource(std::uint32_t source);

    IMappingParams* mController;
    IMappingEditGestures& mGestures;
    JuceQuilvaneLib::MidiConfigManager* mMidiConfig;
    PresetManager* mPresetManager = nullptr;
    /** How deep link rules are applied inside each other (a rule's target a hardware control
        whose destination triggers rules again). */
    std::int32_t mLinkRuleDepth = 0;
    static constexpr std::int32_t kMaxLinkRuleDepth = 8;
    /** How deep hardware controls pass their moves on to the sources they drive. */
    std::int32_t mSourceDepth = 0;
    static constexpr std::int32_t kMaxSourceDepth = 8;
    /** The control whose move began the chain of controls running now. */
    std::uint32_t mChainControl = 0;
    MappingDescription mDescription;
    /** The instrument records of the description, one per catalog index. */
    const std::array<ParamMappingInstrumentData, kMappingInstrumentCount>& mInstrumentData =
        mDescription.mInstrumentData;
    std::vector<std::string> mControllerNames;
    /** The records of the three slots; slot 0's macros and sources of one row. */
    MappingRecords mRecords{mController};
    const std::vector<MacroMappings>& mMacros = mRecords.Slots()[0].mMacros;
    const std::vector<MacroMappings>& mSingleRowSources = mRecords.Slots()[0].mSingleRowSources;
    std::int32_t mApplyCount = 0;
    std::int32_t mDisplayMode = 0;
    std::uint32_t mCurrentSlot = 0;
    std::uint32_t mActiveSlot = 0;
    bool mMappingModified = false;

    /** The bases of the mapped destinations. */
    MappingBaseValues mBases;
    /** The mapped parameters' names. */
    MappingNames mNames{mRecords, mDescription, mController};
    /** The parameter selectors of the open editor. */
    MappingSelectors mSelectors{*this, mRecords, mNames, mMidiConfig};
    /** The rows as the processing side reads them. */
    PublishedMappings mPublished{mRecords, mBases};
    /** The assignment of destinations to macros. */
    MappingAssignment mAssignment{*this, mRecords, mSelectors, mController};
    /** The hardware part buttons and the edited part's tab. */
    MappingSlotButtons mSlotButtons{*this, mRecords, mAssignment, mController};
    /** The rows RebuildSnapshot last published, in the order it found them. */
    std::vector<MappingEntry> mEntries;
    /** The rows the last mapping of a macro row emptied (FreeMacroDestination). */
    std::vector<FreedRow> mFreedByLastMapping;
};
} // namespace Quilvane::WrapperLib
