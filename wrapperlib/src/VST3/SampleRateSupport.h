#pragma once
// The sample rates the controller's engine accepts (the processor's range, or
// the defaults), whether the host's rate lies inside them, the notice shown
// while it does not and how often the host was asked to restart for it.

#include "VST3/UnsupportedRateNotice.h"

#include <atomic>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class SampleRateSupport
{
public:
    /** The range of a processor that reports none. */
    static constexpr float kDefaultMinimum = 44100.0f;
    static constexpr float kDefaultMaximum = 384000.0f;

    float Minimum() const { return mMinimum; }
    float Maximum() const { return mMaximum; }
    /** Written by setupProcessing on the host's thread, read by the message and audio threads. */
    bool IsSupported() const { return mSupported; }
    void SetSupported(bool supported) { mSupported = supported; }
    /** The processor's range; a range that is empty or not positive keeps the one before. */
    void Adopt(float minimum, float maximum);
    /** The rate the engine runs at for a host rate: the nearest in the range (the minimum
        for a rate that is not a number). */
    float Clamp(float rate) const;

    /** The notice as last shown (visible until a supported rate). Message thread. */
    const UnsupportedRateNotice& Notice() const { return mNotice; }
    /** Shows the notice for the range and counts one restart request of the host. */
    void ShowNotice();
    /** Hides the notice when it is the unsupported rate's. */
    void HideNotice();
    std::int32_t RestartRequestCount() const { return mRestartRequests; }

private:
    std::atomic<bool> mSupported{true};
    float mMinimum = kDefaultMinimum;
    float mMaximum = kDefaultMaximum;
    UnsupportedRateNotice mNotice;
    std::int32_t mRestartRequests = 0;
};
} // namespace Quilvane::WrapperLib
