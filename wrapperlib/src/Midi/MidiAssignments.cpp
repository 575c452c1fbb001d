#include "Midi/MidiAssignments.h"

namespace Quilvane::WrapperLib
{
const MidiAssignmentCell* MidiAssignments::Find(std::int32_t controller, std::int32_t channel) const
{
    const auto found = mCells.find(Key(controller, channel));
    return found != mCells.end() ? &found->second : nullptr;
}

MidiAssignmentCell* MidiAssignments::Find(std::int32_t controller, std::int32_t channel)
{
    const auto found = mCells.find(Key(controller, channel));
    return found != mCells.end() ? &found->second : nullptr;
}

std::optional<MidiAssignmentLookup> MidiAssignments::Lookup(std::int32_t controller, std::int32_t channel) const
{
    const MidiAssignmentCell* cell = Find(controller, channel);
    if (cell == nullptr)
        return std::nullopt;
    MidiAssignmentLookup found;
    found.mParamId = cell->mParamId;
    found.mMinimum = static_cast<float>(cell->mMinimum) / 127.0f;
    found.mMaximum = static_cast<float>(cell->mMaximum) / 127.0f;
    found.mTakeoverMode = cell->mTakeoverMode;
    found.mRelative = cell->mRelative;
    found.mSkipEqual = cell->mSkipEqual;
    return found;
}

bool MidiAssignments::Assign(std::uint32_t paramId, std::int32_t controller, std::int32_t channel)
{
    bool changed = false;
    const bool keepsExisting = controller >= 0 && Find(controller, channel) != nullptr &&
                               Find(controller, channel)->mParamId == paramId;
    if (keepsExisting && PairsOf(paramId).size() == 1)
        return false;
    for (auto it = mCells.begin(); it != mCells.end();)
    {
        if (it->second.mParamId == paramId && it->first != Key(controller, channel))
        {
            it = mCells.erase(it);
            changed = true;
        }
        else
            ++it;
    }
    if (controller >= 0 && !keepsExisting)
    {
        MidiAssignmentCell cell;
        cell.mParamId = paramId;
        mCells[Key(controller, channel)] = cell;
        changed = true;
    }
    mModified = mModified || changed;
    return changed;
}

bool MidiAssignments::Remove(std::int32_t controller, std::int32_t channel)
{
    const bool removed = mCells.erase(Key(controller, channel)) > 0;
    mModified = mModified || removed;
    return removed;
}

std::vector<std::pair<std::int32_t, std::int32_t>> MidiAssignments::PairsOf(std::uint32_t paramId) const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const auto& [key, cell] : mCells)
        if (cell.mParamId == paramId)
            pairs.emplace_back(key % kControllersPerChannel, key / kControllersPerChannel);
    return pairs;
}
} // namespace Quilvane::WrapperLib
