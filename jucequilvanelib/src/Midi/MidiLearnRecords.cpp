#include "Midi/MidiLearnRecords.h"

#include "Midi/MidiAssignable.h"

#include "CLog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The signed 32-bit little-endian number at that offset (the caller checks the size). */
std::int32_t ReadLittleEndian32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + index])) << (8 * index);
    return static_cast<std::int32_t>(value);
}
} // namespace

void MidiLearnRecords::Add(MidiAssignable& record)
{
    if (!mPlaces.emplace(&record, mRecords.size()).second)
        return;
    mRecords.push_back(&record);
    record.SetMidiLearnModeOn(mLearnOn);
    if (record.IsMidiAssignable() && mSelected != -1 && record.GetParamId() == mSelected)
        record.SetSelectedForMidiAssignment(true);
    ApplyModes(record);
}

void MidiLearnRecords::ApplyModes(MidiAssignable& record) const
{
    // Each setter stores only what the record's parameter may take part in.
    if (mMapOn)
    {
        record.SetMapAssignModeOn(true);
        record.SetMapAssignModeOnForDestination(true);
    }
    if (mMapTarget != -1 && record.GetParamId() == mMapTarget)
        record.SetCurrentMapTarget(true);
    if (mTransferOn)
    {
        record.SetTransferAssignModeOn(true);
        record.SetCurrentTransferTarget(mTransferTarget != -1 && record.GetParamId() == mTransferTarget);
    }
}

void MidiLearnRecords::Remove(MidiAssignable& record)
{
    const auto found = mPlaces.find(&record);
    if (found == mPlaces.end())
        return;
    mRecords[found->second] = nullptr;
    mPlaces.erase(found);
    if (mPlaces.size() >= mRecords.size() / 2)
        return;
    // Mostly empty places: the records close up, in their order.
    mRecords.erase(std::remove(mRecords.begin(), mRecords.end(), nullptr), mRecords.end());
    for (std::size_t place = 0; place < mRecords.size(); ++place)
        mPlaces[mRecords[place]] = place;
}

bool MidiLearnRecords::Holds(const MidiAssignable& record) const
{
    return mPlaces.count(&record) != 0;
}

void MidiLearnRecords::SetMidiLearnModeOn(bool on)
{
    mLearnOn = on;
    ForEach([on](MidiAssignable& record) { record.SetMidiLearnModeOn(on); });
}

void MidiLearnRecords::SetSelectedParam(int paramId)
{
    mSelected = paramId;
    ForEach([paramId](MidiAssignable& record) {
        if (record.IsMidiAssignable())
            record.SetSelectedForMidiAssignment(paramId != -1 && record.GetParamId() == paramId);
    });
}

void MidiLearnRecords::ApplyAssignment(const MidiAssignmentChange& change)
{
    ForEach([&change](MidiAssignable& record) {
        if (change.mParamId == -1 || record.GetParamId() == change.mParamId)
            record.SetAssignedController(change.mController, change.mChannel);
    });
}

void MidiLearnRecords::ApplyAssignmentRecord(const std::string& bytes, int recordParamId)
{
    if (bytes.size() != kAssignmentRecordSize)
        CLog::LogParts("gui", CLog::kWarning,
                       "ParamIdMidiAssignmentChanged data value size is wrong for param :", recordParamId, ", is ",
                       bytes.size(), " should be :", kAssignmentRecordSize);
    if (bytes.size() < 12)
        return;
    const auto field = [&bytes](std::size_t offset) { return ReadLittleEndian32(bytes, offset); };
    ApplyAssignment({field(0), field(4), field(8)});
}

void MidiLearnRecords::SetMapAssignModeOn(bool on)
{
    mMapOn = on;
    ForEach([on](MidiAssignable& record) {
        record.SetMapAssignModeOn(on);
        record.SetMapAssignModeOnForDestination(on);
    });
}

void MidiLearnRecords::SetCurrentMapTarget(int paramId)
{
    mMapTarget = paramId;
    ForEach([paramId](MidiAssignable& record) {
        record.SetCurrentMapTarget(paramId != -1 && record.GetParamId() == paramId);
    });
}

void MidiLearnRecords::ApplyMappedRecord(const std::string& bytes, int recordParamId)
{
    if (bytes.size() != kMappedRecordSize)
        CLog::LogParts("gui", CLog::kWarning,
                       "MacroAssignedParamIdChanged data value size is wrong for param :", recordParamId, ", is ",
                       bytes.size(), " should be :", kMappedRecordSize);
    if (bytes.size() < 4)
        return;
    const std::int32_t paramId = ReadLittleEndian32(bytes, 0);
    const bool mapped = bytes.size() >= 8 && ReadLittleEndian32(bytes, 4) != 0;
    ForEach([paramId, mapped](MidiAssignable& record) {
        if (paramId == -1)
            record.SetMappedToCurrentSource(false);
        else if (record.GetParamId() == paramId)
            record.SetMappedToCurrentSource(mapped);
    });
}

void MidiLearnRecords::SetTransferAssignModeOn(bool on, int targetParamId)
{
    mTransferOn = on;
    mTransferTarget = targetParamId;
    ForEach([on, targetParamId](MidiAssignable& record) {
        record.SetTransferAssignModeOn(on);
        record.SetCurrentTransferTarget(targetParamId != -1 && record.GetParamId() == targetParamId);
    });
}
} // namespace Quilvane::JuceQuilvaneLib
