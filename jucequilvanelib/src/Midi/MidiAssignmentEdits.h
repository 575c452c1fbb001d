#pragma once
// The edits the rows of the MIDI assignment list make to one controller cell
// (moving it to another channel or controller number, changing an end of its
// range) and the rows a configuration gives, over IMidiConfigAccess. The
// list's editors call these; they hold no state of their own.

#include "Midi/IMidiConfigAccess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** One assigned cell of a configuration as a row of the list. */
struct MidiAssignmentRowData
{
    std::int32_t mParamId = -1;
    std::int32_t mChannel = -1;
    std::int32_t mController = -1;
    float mMinimum = 0.0f;
    float mMaximum = 0.0f;
};

/** The cells of the configuration, channel by channel, each channel in ascending
    controller order; with `fallback` the fallback configuration's editable cells only. */
std::vector<MidiAssignmentRowData> CollectAssignmentRows(const IMidiConfigAccess& access, bool fallback);

/** The cell an editor belongs to: its parameter (-1) and range (0..1) when there is none. */
MidiCellView CurrentCell(const IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel, bool fallback);

/** Moves the cell's parameter and range to `newChannel`, freeing a parameter that held the
    target cell first; false when the channel is the same or out of range. */
bool MoveAssignmentToChannel(IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel,
                             std::int32_t newChannel, bool fallback);
/** Likewise to another controller number of the same channel. */
bool MoveAssignmentToController(IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel,
                                std::int32_t newController, bool fallback);

/** The controller number a typed text gives: its decimal digits, clamped to 0..127 (an
    empty text or one without leading digits gives 0). */
std::int32_t ParseControllerText(const std::string& text);

/** The 128 steps a range end is kept in: round(v * 127) / 127, v clamped to 0..1. */
float QuantiseRangeEnd(float value);
/** Stores one end of the cell's range (the other end kept) and returns the stored value. */
float SetRangeEnd(IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel, bool fallback,
                  bool isMaximum, float value);
float GetRangeEnd(const IMidiConfigAccess& access, std::int32_t controller, std::int32_t channel, bool fallback,
                  bool isMaximum);
} // namespace Quilvane::JuceQuilvaneLib
