#pragma once
// Measures the level of a mono or stereo signal (peak, or RMS over a
// window), shapes it with attack and release times and an optional gate, and
// delivers the envelope at audio rate or once per block.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "framework/ZeroPageAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** The envelope follower module. Inputs: 0 left, 1 right, 2 `Gain`
    modulation; output 0 the envelope. An owner may hand it a side chain
    (SetSideChain), used while `Source` is exactly 1. */
class EnvFollower : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kAttack = 0,
        kRelease,
        kRMSWindowDurationMs,
        kFixedLinearGain,
        kGain,
        kStereoInput,
        kThreshold,
        kThresholdActive,
        kSource,
        kConfClipOutput,
        kEnableFeedbacks,
        kConfCntrlRateOutput
    };

    /** The RMS window: a ring of squared samples over N with a running sum. */
    class DelayLineDouble
    {
    public:
        virtual ~DelayLineDouble() = default;
        std::vector<double, ZeroPageAllocator<double>> ring;
        double* data = nullptr;
        std::int32_t size = 0;
        std::int32_t index = 0;
        double sum = 0.0;
        double inverseLength = 1.0;
        std::int32_t length = 1;
        bool rmsActive = false;
        /** Some sample of the ring may not be zero. */
        bool written = false;
    };

    /** `auxIndex` is the first of the two auxiliary outputs fed while
        `EnableFeedbacks` is on. */
    EnvFollower(std::string moduleName, std::uint32_t auxIndex);

    /** The side-chain detection channels for the next blocks (right may be
        null: the left one then serves both); null left removes it. */
    void SetSideChain(const float* left, const float* right)
    {
        mSideLeft = left;
        mSideRight = right;
    }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    float Envelope() const { return mEnvelope; }
    const DelayLineDouble& Window() const { return mWindow; }

private:
    float mSampleRate = 1.0f;
    float mFixedLinearGain = 1.4142135f;
    bool mStereo = false;
    bool mControlRate = false;
    float mEnvelope = 0.0f;
    bool mThresholdActive = false;
    float mThresholdLinear = 0.0f;
    DelayLineDouble mWindow;
    float mReleaseCoefficient = 1.0f;
    float mAttackCoefficient = 1.0f;
    AlignedFloatVector mBuffers;
    std::uint32_t mBlock = 0;
    float* mGainRow = nullptr;
    float* mDetectA = nullptr;
    float* mDetectB = nullptr;
    float* mControlScratch = nullptr;
    SmootherLPF mGainSmoother{static_cast<double>(0.01f)};
    std::uint32_t mAuxIndex = 0;
    const float* mSideLeft = nullptr;
    const float* mSideRight = nullptr;
};
} // namespace Quilvane::dsp
