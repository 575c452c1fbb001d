#pragma once
// One MIDI configuration's assignments: controller cells keyed by
// controller + 130 x channel (parameter, flag, range as bytes 0-127, takeover
// mode, relative and skip-equal flags), and the RPN and NRPN tables keyed by
// channel x 16384 + parameter number.

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
struct MidiAssignmentCell
{
    std::uint32_t mParamId = 0xFFFFFFFFu;
    std::uint8_t mFlag = 1;
    std::uint8_t mMinimum = 0;
    std::uint8_t mMaximum = 127;
    /** 0 none, 1 hook, 2 scale, 3 legacy relative, 4 knob, 5 the global mode. */
    std::int32_t mTakeoverMode = 0;
    bool mRelative = false;
    bool mSkipEqual = false;
};

/** What a lookup of a controller answers. */
struct MidiAssignmentLookup
{
    std::uint32_t mParamId = 0xFFFFFFFFu;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    std::int32_t mTakeoverMode = 0;
    bool mRelative = false;
    bool mSkipEqual = false;
};

class MidiAssignments
{
public:
    static constexpr std::int32_t kControllersPerChannel = 130;

    static std::int32_t Key(std::int32_t controller, std::int32_t channel)
    {
        return controller + kControllersPerChannel * channel;
    }

    const MidiAssignmentCell* Find(std::int32_t controller, std::int32_t channel) const;
    MidiAssignmentCell* Find(std::int32_t controller, std::int32_t channel);
    std::optional<MidiAssignmentLookup> Lookup(std::int32_t controller, std::int32_t channel) const;

    /** Assigns (controller, channel) to a parameter, replacing the parameter's previous pairs;
        controller -1 removes the parameter's assignments. True when anything changed. */
    bool Assign(std::uint32_t paramId, std::int32_t controller, std::int32_t channel);
    /** Removes the cell of (controller, channel); true when there was one. */
    bool Remove(std::int32_t controller, std::int32_t channel);
    /** The (controller, channel) pairs assigned to a parameter. */
    std::vector<std::pair<std::int32_t, std::int32_t>> PairsOf(std::uint32_t paramId) const;

    /** RPN and NRPN assignments: channel x 16384 + parameter number → parameter id. */
    std::unordered_map<std::int32_t, std::uint32_t> mRpn;
    std::unordered_map<std::int32_t, std::uint32_t> mNrpn;
    bool mLoaded = true;
    bool mModified = false;

private:
    std::map<std::int32_t, MidiAssignmentCell> mCells;
};
} // namespace Quilvane::WrapperLib
