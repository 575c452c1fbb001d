// The controller's answers to the processing path about MIDI controllers: the
// current configuration's assignment of a controller, the takeover decision
// of each value, the learn mode, and the takeover memory's reset when the
// transport starts. These run on the thread that processes a slot: they read
// the controller's state and write only the takeover memory, which no other
// thread touches; nothing here allocates, locks or logs. Assignments are read
// from the configuration's published table, never from the cells the message
// thread edits. The host's helper-parameter road keeps a takeover memory of its
// own on the thread that handles those changes. The transport start asks that
// one to start over; a change of the current configuration asks both.

#include "VST3/BaseController.h"

namespace Quilvane::WrapperLib
{
bool BaseController::LookupMidiAssignment(std::int32_t controller, std::int32_t channel, MidiAssignment& out) const
{
    if (!mLookupEnabled.load(std::memory_order_acquire))
        return false;
    MidiAssignmentEntry entry;
    if (!mConfigs[0].ReadPublished(controller, channel, entry) || entry.mParamId == 0xFFFFFFFFu)
        return false;
    out.mParamId = static_cast<std::int32_t>(entry.mParamId);
    out.mEnabled = entry.mEnabled;
    out.mMinimum = static_cast<float>(entry.mMinimum) / 127.0f;
    out.mMaximum = static_cast<float>(entry.mMaximum) / 127.0f;
    out.mRelative = entry.mRelative;
    out.mTakeoverMode = entry.mTakeoverMode == MidiTakeoverMemory::kGlobal
                            ? mMidi->mGlobalTakeoverMode.load(std::memory_order_relaxed)
                            : entry.mTakeoverMode;
    out.mController = controller;
    out.mChannel = channel;
    return true;
}

bool BaseController::ApplyMidiTakeover(const MidiAssignment& assignment, std::int32_t mode, float incoming,
                                       float current, float& out)
{
    return mMidi->mTakeover.Apply(0, assignment.mController, assignment.mChannel, mode, incoming, current,
                                  assignment.mMinimum, assignment.mMaximum, out);
}

bool BaseController::IsMidiAssignMode() const
{
    // "MIDI Assign" at 0.5 or more: its value is mirrored in the learn flag.
    return mMidi->mLearnOn.load(std::memory_order_relaxed);
}

void BaseController::ResetMidiTakeoverMemory()
{
    mMidi->mTakeover.Reset();
    mMidi->mHostTakeover.RequestReset();
}

void BaseController::OnCurrentConfigReplaced()
{
    if (mMidi == nullptr)
        return;
    mMidi->mTakeover.RequestReset();
    mMidi->mHostTakeover.RequestReset();
}

void BaseController::SetTransportRunning(bool running)
{
    mMidi->mTakeover.SetTransportRunning(running);
}
} // namespace Quilvane::WrapperLib
