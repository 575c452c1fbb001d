#pragma once
// The timing core of the analog-style oscillators: a normalised phase with
// optional linear FM and hard sync, and the stream that tells the waveform
// modules where their discontinuities fall.

#include "framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Advances a phase in [0, 1) per sample and writes the timing stream:
    phase, increment (cycles per sample), discontinuity flag, samples to the
    next and since the last discontinuity (FLT_MAX when none is known).
    Inputs: sync flag, the master's samples to next and since (a master's
    outputs 2 to 4), and frequency modulation in hertz. Only the four-lane
    form (`true`) is built. Audio thread only. */
template <bool FourLanes>
class PolyBlepPhaseGenBase : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kOn = 0,
        kFrequency,
        kPhase0,
        kHSMaster,
        kHSSlave,
        kHSPhase0,
        kFMOn,
        kNumParams
    };

    explicit PolyBlepPhaseGenBase(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** The phase returns to "Phase0" (soft and hard alike). */
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The phase the next sample starts from. */
    float CurrentPhase() const { return mPhase; }

private:
    /** The free-running path four samples at a time (no sync, FM or master). */
    void RenderFreeRunning(float* phaseOut, std::uint32_t frames);
    /** Any mode, one sample at a time. */
    void RenderScalar(const ProcessContext& context, std::uint32_t frames, bool slave, bool fm);

    float mSampleRate = 44100.0f;
    float mInvSampleRate = 1.0f / 44100.0f;
    float mFrequency = -1.0f;
    float mHSPhase0 = -1.0f;
    float mIncrement = 0.0f;
    float mPeriod = 0.0f;
    float mPhase = 0.0f;
    bool mRunning = false;
    bool mMaster = false;
    bool mSlave = false;
    bool mFM = false;
};

extern template class PolyBlepPhaseGenBase<true>;
} // namespace Quilvane::dsp
