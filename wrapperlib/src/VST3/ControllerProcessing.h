#pragma once
// The controller's audio side: the mixer that renders the slots, the per-block
// swap record handed to it, the scratch copies of in-place input channels and
// the flags shared between the audio thread and the message thread; and the
// soft clip applied to every output sample.

#include "Processing/HostBypass.h"
#include "Processing/PlugInsMixer.h"
#include "Processing/SlotSwapState.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane::WrapperLib
{
/** What `process` needs besides the managers; sized off the audio thread. */
struct ControllerProcessing
{
    std::unique_ptr<PlugInsMixer> mMixer;
    SlotSwapState mSwap;
    /** Copies of input channels 0 and 1 when they alias output channels. */
    std::vector<float> mInputScratch[2];
    /** The channel table that stands in for input bus 0 during a call. */
    float* mInputScratchTable[2] = {nullptr, nullptr};
    /** Set at the start of every process call, never reset. */
    std::atomic<bool> mHasRun{false};
    /** The host's processing state: set by setProcessing(true) and by a block that renders
        (for a host that never calls setProcessing), cleared by setProcessing(false) and
        setActive(false). */
    std::atomic<bool> mHostProcessing{false};
    /** True while the mixer reports a slot still swapping or fading. */
    std::atomic<bool> mSwapBusy{false};
    /** Per slot: the outgoing handle received the old engine in this block. */
    std::array<bool, 3> mSwappedThisBlock{};
    /** Slot 0's fade completed in this block. */
    bool mFadeFinished = false;
    /** The reserved "MultiCore" of slot 0 was on when slot 0's processing lock was last released. */
    std::atomic<bool> mMultiCore{false};
    /** The host's bypass switch: fades the outputs out and in. */
    HostBypass mBypass;
    /** Blocks that ended in a caught exception (read by tests and diagnostics). */
    std::atomic<std::uint32_t> mFailedBlocks{0};
};

/** Level where the soft clip starts (+8 dB) and the ceiling it never passes (+12 dB). */
inline constexpr float kSoftClipKnee = 2.5118864f;
inline constexpr float kSoftClipEnd = 5.4502573f;
inline constexpr float kSoftClipCeiling = 3.9810717f;

/** One sample through the soft clip: unchanged up to +8 dB, a quadratic bend
    up to about +14.7 dB, the +12 dB ceiling beyond. */
inline float SoftClipSample(float x)
{
    const float magnitude = x < 0.0f ? -x : x;
    if (magnitude <= kSoftClipKnee)
        return x;
    const float sign = x >= 0.0f ? 1.0f : -1.0f;
    if (magnitude >= kSoftClipEnd)
        return sign * kSoftClipCeiling;
    const float bent = (x * -0.17016234f * sign + 1.854857f) * x + sign * -1.0736517f;
    // Near the top the float rounding of the bend may pass the ceiling by a unit.
    return sign * std::min(bent * sign, kSoftClipCeiling);
}

/** Soft-clips a block in place; only samples above the knee are touched. */
void SoftClipBlock(float* samples, std::int32_t count);
} // namespace Quilvane::WrapperLib
