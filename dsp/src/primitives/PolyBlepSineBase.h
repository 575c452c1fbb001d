#pragma once
// The sine of the band-limited oscillator family: a pure sine, whose only
// discontinuities are the value and slope jumps of a hard sync.

#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "primitives/PolyBlepCorrection.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** sin(2 pi phase) from the phase generator's timing stream (inputs 0 to
    4), with the jumps of hard-sync resets smoothed when "AAOn" and
    "HSSlave" are both on. Parameters "On", "HSSlave", "HSPhase0", "AAOn",
    "FMOn"; one output, not clamped. Only the four-lane form (`true`) is
    built. Audio thread only. */
template <bool FourLanes>
class PolyBlepSineBase : public UnitModule, public polyblep::PlainWaveParams
{
public:
    explicit PolyBlepSineBase(std::string moduleName);

    /** Nothing to size: the residuals are worked out on the stack. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Forgets the amplitudes of the last sync. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

private:
    /** Adds the sync corrections to the naive sine already in `out`. */
    void CorrectSyncs(const ProcessContext& context, float* out, std::uint32_t frames);

    bool mEnabled = false;
    bool mSyncCorrections = false;
    bool mPerSampleIncrement = false;
    float mPhase0 = -1.0f;
    float mSinPhase0 = 0.0f;
    float mCosPhase0 = 0.0f;
    /** Half the value jump and pi times the cosine jump of the coming sync. */
    float mNextStepAmp = 0.0f;
    float mNextSlopeAmp = 0.0f;
    /** The same of the last sync, taken over at its pulse. */
    float mLastStepAmp = 0.0f;
    float mLastSlopeAmp = 0.0f;
    /** Samples whose residuals R(nu), R(ns), S(nu), S(ns) are worked out at
        a time. */
    static constexpr std::uint32_t kScratchFrames = 128;
};

extern template class PolyBlepSineBase<true>;
} // namespace Quilvane::dsp
