#pragma once
// The controller's per-block record of processor swaps, passed to every call
// of the mixer's Process. The controller drives the slot states and advances
// the fades; the mixer reads the record and writes its ready and busy flags,
// promotes slots on request and starts fades. Touched only on the audio thread.

#include <array>
#include <bitset>
#include <cstdint>

namespace Quilvane::WrapperLib
{
struct SlotSwapState
{
    /** Slot states. */
    enum State : std::int32_t
    {
        kNormal = 0,
        kPreparing = 1, // a new processor is being readied; the outgoing one keeps playing
        kSwapping = 2   // both play; the outgoing one fades out
    };

    /** 0 (no swap behaviour), 1 or 2; copied from the plug-ins manager's cache mode. */
    std::int32_t mSwapMode = 0;
    std::array<std::int32_t, 3> mSlotState{};
    /** Gain at the first frame of the block. */
    std::array<float, 3> mFadeGain{1.0f, 1.0f, 1.0f};
    /** 0 no fade, 1 fade with step A, 2 fade with step B. */
    std::array<std::int32_t, 3> mFadeState{};
    float mFadeStepA = 0.0f;
    float mFadeStepB = 0.0f;
    bool mParallelRendering = false;
    /** When set at the end of a block, every slot in state 1 goes to state 2. */
    bool mPromotionRequest = false;
    bool mWaitForLoading = false;
    /** Written by the mixer: the slot's main processor could be reached this block. */
    std::array<bool, 3> mReady{};
    /** Written by the mixer: the slot's processor is busy loading. */
    std::array<bool, 3> mBusy{};
    /** Notes held by slot 0's outgoing processor. */
    std::bitset<128> mOutgoingHeldNotes;
    std::int32_t mOutgoingHeldNoteCount = 0;
    /** 1 when a fade is to start. */
    std::int32_t mFadeStartRequest = 0;
    /** The detected host (4: Live). */
    std::int32_t mHostKind = 0;
};
} // namespace Quilvane::WrapperLib
