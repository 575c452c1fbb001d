#pragma once
// The learn records of every control built over one assignment manager, and
// how the plug-in's three learn values reach them: "MIDI Assign" (learn mode
// on or off), "CurrentParamIdSelectedForMidiCCAssignment" (the parameter
// selected for assignment, -1 for none) and "ParamIdMidiAssignmentChanged"
// (the 24-byte record of the assignment change). A manager owns one and hands
// its AddLearnRecord and RemoveLearnRecord here. Message thread only.

#include <cstddef>
#include <cstdint>
#include <string>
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
    std::size_t GetCount() const { return mRecords.size(); }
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

private:
    std::vector<MidiAssignable*> mRecords;
    bool mLearnOn = false;
    int mSelected = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
