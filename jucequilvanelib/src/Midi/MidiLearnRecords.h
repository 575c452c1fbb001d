#pragma once
// The learn records of every control built over one assignment manager, and
// how the plug-in's three learn values reach them: "MIDI Assign" (learn mode
// on or off), "CurrentParamIdSelectedForMidiCCAssignment" (the parameter
// selected for assignment, -1 for none) and "ParamIdMidiAssignmentChanged"
// (the 24-byte record of the assignment change); and, where the plug-in has
// them, the mapping and transfer values: "MapAssignModeOn",
// "CurrentMapAssignTargetParamId", "MacroAssignedParamIdChanged" (8 bytes: the
// parameter id, -1 for every one, and the mapped flag) and
// "ParamTransferAssignModeOn". A manager owns one and hands its
// AddLearnRecord and RemoveLearnRecord here. Message thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MidiAssignable;

/** The fields of the assignment record that the controls read. */
struct MidiAssignmentChange
{
    /** -1 addresses every parameter. */
    std::int32_t mParamId = -1;
    /** 0-129; -1 for none (a removal). */
    std::int32_t mController = -1;
    /** 0-15; -1 for none. */
    std::int32_t mChannel = -1;
};

class MidiLearnRecords
{
public:
    static constexpr std::size_t kAssignmentRecordSize = 24;

    /** A record added while learn mode is on takes the mode and the selection at once. */
    void Add(MidiAssignable& record);
    void Remove(MidiAssignable& record);
    std::size_t GetCount() const { return mPlaces.size(); }
    bool Holds(const MidiAssignable& record) const;

    /** "MIDI Assign" changed (> 0.5 is on). */
    void SetMidiLearnModeOn(bool on);
    bool IsMidiLearnModeOn() const { return mLearnOn; }
    /** "CurrentParamIdSelectedForMidiCCAssignment" changed: the records of that
        parameter are selected, every other one is not. */
    void SetSelectedParam(int paramId);
    int GetSelectedParam() const { return mSelected; }
    /** An assignment changed: the MIDI-assignable records of the parameter (all
        of them for id -1) show the new controller and channel. */
    void ApplyAssignment(const MidiAssignmentChange& change);
    /** The data value of "ParamIdMidiAssignmentChanged", little-endian. A size
        other than 24 bytes is logged ("gui"); the fields it holds are used all
        the same, and one shorter than the three fields read updates nothing. */
    void ApplyAssignmentRecord(const std::string& bytes, int recordParamId);

    static constexpr std::size_t kMappedRecordSize = 8;
    /** "MapAssignModeOn" changed: the mapping sources and destinations show the mode. */
    void SetMapAssignModeOn(bool on);
    bool IsMapAssignModeOn() const { return mMapOn; }
    /** "CurrentMapAssignTargetParamId" changed: the destinations of that parameter are the target. */
    void SetCurrentMapTarget(int paramId);
    /** "MacroAssignedParamIdChanged" changed: the destinations of the parameter it names show
        whether the current source maps them; -1 clears the mark everywhere. A size other than
        8 bytes is logged ("gui") and the fields it holds are used all the same. */
    void ApplyMappedRecord(const std::string& bytes, int recordParamId);
    /** "ParamTransferAssignModeOn" changed: the transfer-assignable records show the mode,
        those of the current transfer target (-1: none) as the target. */
    void SetTransferAssignModeOn(bool on, int targetParamId);
    bool IsTransferAssignModeOn() const { return mTransferOn; }

private:
    /** Brings a record to the mapping and transfer state of the others. */
    void ApplyModes(MidiAssignable& record) const;
    /** Calls `call` with each record, in the order they were added. */
    template <class Call>
    void ForEach(Call call) const
    {
        for (MidiAssignable* record : mRecords)
            if (record != nullptr)
                call(*record);
    }

    /** The records in the order they were added; a removed record leaves an empty
        place until more than half the places are empty. An editor adds and removes
        thousands of records: each is found by its place, not by a search. */
    std::vector<MidiAssignable*> mRecords;
    std::unordered_map<const MidiAssignable*, std::size_t> mPlaces;
    bool mLearnOn = false;
    int mSelected = -1;
    bool mMapOn = false;
    int mMapTarget = -1;
    bool mTransferOn = false;
    int mTransferTarget = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
