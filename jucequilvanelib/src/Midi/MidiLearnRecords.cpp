#include "Midi/MidiLearnRecords.h"

#include "Midi/MidiAssignable.h"

#include "CLog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
void MidiLearnRecords::Add(MidiAssignable& record)
{
    if (Holds(record))
        return;
    mRecords.push_back(&record);
    record.SetMidiLearnModeOn(mLearnOn);
    if (record.IsMidiAssignable() && mSelected != -1 && record.GetParamId() == mSelected)
        record.SetSelectedForMidiAssignment(true);
}

void MidiLearnRecords::Remove(MidiAssignable& record)
{
    mRecords.erase(std::remove(mRecords.begin(), mRecords.end(), &record), mRecords.end());
}

bool MidiLearnRecords::Holds(const MidiAssignable& record) const
{
    return std::find(mRecords.begin(), mRecords.end(), &record) != mRecords.end();
}

void MidiLearnRecords::SetMidiLearnModeOn(bool on)
{
    mLearnOn = on;
    for (MidiAssignable* record : mRecords)
        record->SetMidiLearnModeOn(on);
}

void MidiLearnRecords::SetSelectedParam(int paramId)
{
    mSelected = paramId;
    for (MidiAssignable* record : mRecords)
        if (record->IsMidiAssignable())
            record->SetSelectedForMidiAssignment(paramId != -1 && record->GetParamId() == paramId);
}

void MidiLearnRecords::ApplyAssignment(const MidiAssignmentChange& change)
{
    for (MidiAssignable* record : mRecords)
        if (change.mParamId == -1 || record->GetParamId() == change.mParamId)
            record->SetAssignedController(change.mController, change.mChannel);
}

void MidiLearnRecords::ApplyAssignmentRecord(const std::string& bytes, int recordParamId)
{
    if (bytes.size() != kAssignmentRecordSize)
        CLog::LogParts("gui", CLog::kWarning,
                       "ParamIdMidiAssignmentChanged data value size is wrong for param :", recordParamId, ", is ",
                       bytes.size(), " should be :", kAssignmentRecordSize);
    if (bytes.size() < 12)
        return;
    const auto field = [&bytes](std::size_t offset) {
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < 4; ++index)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + index])) << (8 * index);
        return static_cast<std::int32_t>(value);
    };
    ApplyAssignment({field(0), field(4), field(8)});
}
} // namespace Quilvane::JuceQuilvaneLib
