#pragma once
// The assignment of destinations to macros: the musician presses the add-destination
// button ("MapAssignModeOn" on) and clicks a control; that control's parameter fills the
// edited macro's next row. The assign and MIDI-learn modes, the macro selected, the
// destination picked in the editor and the rows it is mapped onto. Message thread only.

#include "Macros/IMappingParams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class MacroContentPanel;
class MappingRecords;
class MappingSelectors;
struct MacroMappings;

/** What the assignment asks of the mapping rows it fills. */
class IAssignmentHost
{
public:
    virtual ~IAssignmentHost() = default;
    /** The part slot shown and edited (0 the main part). */
    virtual std::uint32_t GetCurrentSlot() const = 0;
    /** The macros of the part slot shown. */
    virtual const std::vector<MacroMappings>& GetShownMacros() const = 0;
    /** Row `row` of `source` drives `destination` (-1: nothing), fitted to keep its value. */
    virtual void SetMappedParameterModel(std::uint32_t source, std::int32_t destination, std::int32_t row) = 0;
    /** Records a row's mapping from `before` to `after` as an undo step. */
    virtual void RecordMappingEdit(std::uint32_t source, std::int32_t before, std::int32_t after, std::int32_t row) = 0;
    /** The panel and the selectors show a row change. */
    virtual void ShowRowChange(std::uint32_t source) = 0;
    /** `destination` shall take `value` (written with `changeSource`). */
    virtual void SetDestinationValue(std::int32_t changeSource, std::int32_t destination, float value) = 0;
    /** The macro panel of the open editor; null without one. */
    virtual MacroContentPanel* MacroPanel() const = 0;
};

class MappingAssignment
{
public:
    /** The assignment reads the rows in `records`; `selectors` show what it maps. */
    MappingAssignment(IAssignmentHost& host, const MappingRecords& records, MappingSelectors& selectors,
                      IMappingParams* params);
    MappingAssignment(const MappingAssignment&) = delete;
    MappingAssignment& operator=(const MappingAssignment&) = delete;

    /** Switches "MapAssignModeOn" (the program's own write). */
    void SetMappingFlagParam(bool on);
    bool IsAssignModeOn() const;
    /** "CurrentMapAssignTargetParamId": the destination the editor shows as the target. */
    void PublishAssignTarget(std::int32_t paramId);
    /** "MapAssignModeOn" switched: on, no destination is the target yet; the macros'
        selectors show the mode while it is on, then whether they have a destination; the
        open panel stands aside while it is on. */
    void OnAssignModeSwitched(bool on);
    /** MIDI learn switched: learning leaves the assignment; the panel's macro controls follow. */
    void OnMidiLearnSwitched(bool on);
    /** "MacroAssignedParamIdChanged": the destination id and whether the edited macro drives
        it (-1: no destination is marked any more); nothing without the parameter. */
    void PublishMappedDestination(std::int32_t paramId, bool mapped);
    /** The target "CurrentMapAssignTargetParamId" holds; -1 for none or without the parameter. */
    std::int32_t GetPublishedAssignTarget() const;
    /** "Macro Edited": the macro the assignment fills (0-based; clamped). */
    void SelectMacro(std::int32_t macroIndex);
    /** The macro "Macro Edited" selects; -1 when the parameter is missing. */
    std::int32_t GetSelectedMacro() const;
    /** A parameter the assignment may map: a host parameter that is no macro, of the main
        part or of a part that holds an instrument. */
    bool CanBeDestination(std::uint32_t paramId) const;
    /** Maps `destination` on the row after the last mapped one of the macro "Macro Edited"
        selects in the part shown, as one undo step, publishes it as the target and leaves the
        assignment mode. A destination the macro already drives is only published; a part's
        macro takes its own part's parameters only (another is refused, logged); false when
        nothing was mapped. */
    bool AssignToSelectedMacro(std::int32_t destination);
    /** The source the assignment fills (-1: none, the edited macro's next row): a
        parameter with a single row, which it names or leads to. With `publish` the
        destination of a single-row target becomes "CurrentMapAssignTargetParamId" (-1.0
        without one). Returns the new target. */
    std::int32_t SelectAssignTarget(std::int32_t paramId, bool publish);
    std::int32_t GetAssignTarget() const { return mAssignTarget; }
    /** Maps `destination` on the first row of the target and publishes it; the
        destination keeps its value. */
    void AssignToTarget(std::int32_t destination);
    /** A row's chooser starts the assignment for its source: the mode on, the target
        selected and published. A source whose first row drives a plain parameter becomes
        the target itself (its destination published); one that drives a macro leaves no
        target. Returns the destination published, -1 for none. */
    std::int32_t StartAssignment(std::uint32_t source);
    /** Whether a source's first row drives a macro. */
    bool MapsToMacro(std::int32_t source) const;
    /** Whether a source may become the assignment's target: its first row drives a plain
        parameter or nothing. */
    bool CanBecomeAssignTarget(std::int32_t source) const;
    /** Copies the main part's macro "Macro Edited" selects; false without one. */
    bool CopySelectedMacroFamily(MacroMappings& out) const;
    /** Copies the shown slot's macro "Macro Edited" selects; false without one. */
    bool CopySelectedSlotMacroFamily(MacroMappings& out) const;
    /** Whether a macro of the shown slot (among those "Macro Edited" lists) has a row whose
        selector holds a destination, respectively a value below -1. */
    bool HasMappedMacroRow() const;
    bool HasSpecialMacroRow() const;
    /** The macro "Macro Edited" selects, null without one. */
    const MacroMappings* GetSelectedMacroMappings() const;
    /** The macro "Macro Edited" selects among the shown slot's; null when it has none. */
    const MacroMappings* GetShownSelectedMacro() const;
    /** The two destination queries of the macro assignment. */
    bool HasDestinationValue() const { return mHasDestinationValue; }
    bool HasDestinationBelow() const { return mHasDestinationBelow; }

    bool mHasDestinationValue = false;
    bool mHasDestinationBelow = false;

private:
    IAssignmentHost& mHost;
    const MappingRecords& mRecords;
    MappingSelectors& mSelectors;
    IMappingParams* mController;
    std::int32_t mAssignTarget = -1;
};
} // namespace Quilvane::WrapperLib
