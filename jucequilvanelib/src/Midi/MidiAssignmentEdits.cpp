#include "Midi/MidiAssignmentEdits.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
bool IsAssignmentChannel(std::int32_t channel)
{
    return channel >= 0 && channel < IMidiConfigAccess::kChannels;
}

bool IsAssignmentController(std::int32_t controller)
{
    return controller >= 0 && controller < IMidiConfigAccess::kControllersPerChannel;
}

/** Frees the target cell, then moves the parameter and range of `from` into it. */
void MoveAssignmentCell(IMidiConfigAccess& access, const MidiCellView& from, std::int32_t targetController,
                        std::int32_t targetChannel, bool fallback, bool tellHostOfRemovals)
{
    MidiCellView target;
    if (access.LookupCell(targetController, targetChannel, fallback, target) && target.mParamId != -1)
        access.SetMIDICCAssigned(target.mParamId, -1, -1, fallback, tellHostOfRemovals);
    access.SetMIDICCAssigned(from.mParamId, -1, -1, fallback, tellHostOfRemovals);
    access.SetMIDICCAssigned(from.mParamId, targetController, targetChannel, fallback, true);
    access.SetAssignmentRange(targetController, targetChannel, fallback, from.mMinimum, from.mMaximum);
}
} // namespace

std::vector<MidiAssignmentRowData> CollectAssignmentRows(const IMidiConfigAccess& access, bool fallback)
{
    std::vector<MidiAssignmentRowData> rows;
    for (std::int32_t channel = 0; channel < IMidiConfigAccess::kChannels; ++channel)
        for (std::int32_t controller = 0; controller < IMidiConfigAccess::kControllersPerChannel; ++controller)
        {
            MidiCellView cell;
            if (!access.LookupCell(controller, channel, fallback, cell) || (fallback && !cell.mEditable))
                continue;
            rows.push_back({cell.mParamId, channel, controller, cell.mMinimum, cell.mMaximum});
        }
    return rows;
}

MidiCellView CurrentCell(const IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel, bool fallback)
{
    MidiCellView cell;
    if (!access.LookupCell(controller, channel, fallback, cell))
        cell = MidiCellView{};
    return cell;
}

bool MoveAssignmentToChannel(IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel,
                             std::int32_t newChannel, bool fallback)
{
    if (newChannel == channel || !IsAssignmentChannel(newChannel) || !IsAssignmentController(controller))
        return false;
    // Only the final assignment reaches the host: the two removals are steps of one move.
    MoveAssignmentCell(access, CurrentCell(access, controller, channel, fallback), controller, newChannel, fallback,
                       false);
    return true;
}

bool MoveAssignmentToController(IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel,
                                std::int32_t newController, bool fallback)
{
    if (newController == controller || !IsAssignmentController(newController) || !IsAssignmentChannel(channel))
        return false;
    MoveAssignmentCell(access, CurrentCell(access, controller, channel, fallback), newController, channel, fallback,
                       true);
    return true;
}

std::int32_t ParseControllerText(const std::string& text)
{
    std::int32_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min(value * 10 + (c - '0'), 1000);
    }
    return std::clamp(value, 0, 127);
}

float QuantiseRangeEnd(float value)
{
    const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    return std::round(clamped * 127.0f) / 127.0f;
}

float SetRangeEnd(IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel, bool fallback,
                  bool isMaximum, float value)
{
    const MidiCellView cell = CurrentCell(access, controller, channel, fallback);
    const float stored = QuantiseRangeEnd(value);
    if (isMaximum)
        access.SetAssignmentRange(controller, channel, fallback, cell.mMinimum, stored);
    else
        access.SetAssignmentRange(controller, channel, fallback, stored, cell.mMaximum);
    return stored;
}

float GetRangeEnd(const IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel, bool fallback,
                  bool isMaximum)
{
    const MidiCellView cell = CurrentCell(access, controller, channel, fallback);
    return isMaximum ? cell.mMaximum : cell.mMinimum;
}
} // namespace Quilvane::JuceQuilvaneLib
