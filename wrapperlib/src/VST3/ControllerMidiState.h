#pragma once
// What the controller keeps for its MIDI input: the accepted channel, the MPE
// zone settings, the RPN/NRPN decoder, the MIDI-learn mode and the listeners
// of MIDI-learn changes.

#include "Midi/MidiRPN.h"
#include "Midi/MidiTakeover.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Quilvane::WrapperLib
{
/** Hears of MIDI-learn selections and assignment changes. */
class IMidiLearnListener
{
public:
    virtual ~IMidiLearnListener() = default;
    virtual void OnAssignmentsReset() = 0;
    virtual void OnSelectionChanged(std::int32_t paramId, bool flag) = 0;
    virtual void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                     std::int32_t configuration, float minimum, float maximum) = 0;
    virtual void OnRangeChanged(std::int32_t controller, std::int32_t channel, std::int32_t configuration,
                                float minimum, float maximum) = 0;
};

struct ControllerMidiState
{
    // The channel and the MPE zone are set on the message thread, where the values of
    // their parameters arrive, and read by the host's MIDI mapping queries on its own
    // thread (a host asks again once told the assignments changed).
    /** 0: every channel; 1 to 16: only that channel. */
    std::atomic<std::int32_t> mMidiInputChannel{0};
    std::atomic<bool> mMpeOn{false};
    /** 0 lower zone, 15 upper zone, anything else: no zone test. */
    std::atomic<std::int32_t> mMpeGlobalChannel{0};
    std::atomic<std::int32_t> mMpeNoteChannels{15};
    std::atomic<std::int32_t> mMpeSlideController{74};
    /** Value format of RPN/NRPN messages of the connected hardware. */
    MidiRPN::Format mRpnFormat = MidiRPN::kUnsigned14Bit;
    MidiRPN mRpnDecoder;
    std::atomic<bool> mLearnOn{false};
    /** The global takeover mode (0 to 2) that mode 5 stands for; read on the processing thread. */
    std::atomic<std::int32_t> mGlobalTakeoverMode{0};
    /** What each assigned controller last sent; used on the processing thread only. A change
        of the current configuration asks it to start over, and a controller whose assignment
        is made or removed asks that for itself (RequestReset). */
    MidiTakeoverMemory mTakeover;
    /** The same for controller values that reach the parameters through the host's helper
        parameters; used on the thread that handles those changes only. The transport start,
        a change of the current configuration and an assignment made or removed ask it to
        start over (RequestReset). */
    MidiTakeoverMemory mHostTakeover;
    std::vector<IMidiLearnListener*> mLearnListeners;
};
} // namespace Quilvane::WrapperLib
