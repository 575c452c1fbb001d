#pragma once
// The convolution reverb module: its ten parameters, the impulse pipeline
// (file reading, length cut, decay shaping, resampling to the engine rate,
// gain), the partition plan for an impulse, a smoothed pre-delay and the
// equal-power dry/wet mix.
//
// The partitioned engine that convolves the pre-delayed signal with the
// shaped impulse is not part of the engine yet. Until it is, the module runs
// as it does before any impulse is loaded: the wet signal is the pre-delayed
// input scaled by "IRGain".

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** Inputs: 0 left (or mono), 1 right. Outputs: left, right. */
class ConvolutionReverb : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kWet = 0,
        kIRGain,
        kPreDelayMs,
        kDecay,
        kStretch,
        kLengthFactor,
        kEngineCrossfadeDuration,
        kImpulseUpdateBehaviour,
        kImpulseUpdatePollingTime,
        kImpulseFadeBehaviour,
        kParamCount
    };

    /** The longest impulse path the module keeps, in bytes. */
    static constexpr std::size_t kMaxPathLength = 256;
    /** The longest part of an impulse file that is used. */
    static constexpr double kMaxImpulseMs = 100000.0;

    /** The four parameters that shape the impulse: a change rebuilds it. */
    struct SwapEngineParams
    {
        float irGainDb = 0.0f;
        float decay = 0.0f;
        float stretch = 0.0f;
        float lengthFactor = 0.0f;

        bool operator==(const SwapEngineParams& o) const
        {
            return irGainDb == o.irGainDb && decay == o.decay && stretch == o.stretch &&
                   lengthFactor == o.lengthFactor;
        }
        bool operator!=(const SwapEngineParams& o) const { return !(*this == o); }
    };

    /** A measured decay an impulse reader may report: dB per second from
        an onset time (seconds). */
    struct IrDecayData
    {
        float rate = 0.0f;
        float onset = 0.0f;
    };

    /** One group of equal partitions of the plan. */
    struct PartitionGroup
    {
        std::uint64_t size = 0;
        std::uint64_t count = 0;
        /** The worker that computes the group; -1 for none. */
        std::int64_t worker = -1;

        bool operator==(const PartitionGroup& o) const
        {
            return size == o.size && count == o.count && worker == o.worker;
        }
    };

    /** How an impulse is split: a directly convolved head, then the groups. */
    struct ConvoEngineConfig
    {
        std::uint64_t head = 0;
        std::vector<PartitionGroup> groups;
    };

    using ConfigFunction = std::function<ConvoEngineConfig(std::uint64_t impulseLength, std::uint64_t blockSize,
                                                           float sampleRate)>;
    using Channel = AlignedFloatVector;

    /** The plan the module starts from: a 2048-sample head, then partitions of
        1024 (4), 4096 (8), 32768 (8) and 65536 (8) samples, the two smaller
        sizes on worker 0 and the two larger on worker 1. */
    static const ConvoEngineConfig kBaseConfig;

    explicit ConvolutionReverb(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Keeps the impulse path (at most kMaxPathLength bytes; longer paths are
        cut) and the impulse parameters as they are now. */
    void SetImpulsePath(const char* path, std::size_t length, bool force, bool fade, float sampleRate);
    /** The last path received. */
    std::string GetImpulsePath() const { return std::string(mPath.data(), mPathLength); }
    /** The impulse parameters as last read. */
    const SwapEngineParams& GetImpulseParams() const { return mImpulseParams; }
    /** Samples between two impulse-update polls. */
    std::uint64_t GetPollingInterval() const { return mPollingInterval; }

    /** The plan function over a base plan: an impulse of at most the base
        head is all head; otherwise the head is max(base head, 2 × block) and
        the base groups follow, partition by partition, until the impulse is
        covered (the last group growing when the base groups run out). */
    static ConfigFunction MakeConvoEngineConfig(const ConvoEngineConfig& base);

    /** Reads at most kMaxImpulseMs of a mono or stereo sound file into left
        (and right); false when it cannot be opened, has another channel
        count, or reads short. */
    static bool ReadImpulseFile(const std::string& path, Channel& left, Channel& right, float& fileSampleRate);

    /** Resamples a channel by ratio (output length ⌊ratio × n⌋, at least one
        sample) with a high-quality resampler. */
    static void ResampleChannel(Channel& channel, double ratio);

    /** The decimation factor (0, 2, 4, 6 or 8) for an engine at the host rate:
        the first factor that divides the rate and brings it to at most
        maxEngineRate, dropped unless the block is a multiple of 4 × factor. */
    static std::uint32_t ChooseDecimation(float sampleRate, float maxEngineRate, bool allowed,
                                          std::uint64_t blockSize);

    /** Shapes a read impulse for the engine: length factor, measured or plain
        decay, resampling to the engine rate (sampleRate / decimation), mono
        to both channels, and the gain (IR gain over the resampling ratio). */
    static void ShapeImpulse(Channel& left, Channel& right, float fileSampleRate, const SwapEngineParams& params,
                             float sampleRate, std::uint32_t decimation, const IrDecayData* decayData);

    /** Written by the owner before each prepare. */
    std::atomic<bool> mDecimationAllowed{true};
    std::atomic<float> mMaxEngineRate{48000.0f};
    std::atomic<std::uint64_t> mDecimation{0};

private:
    float* PlanePtr(std::uint32_t plane) { return mWork.data() + std::size_t(plane) * mRowSize; }
    void ReadImpulseParams();
    /** Dry = cos, wet = sin of the "Wet" position × π/2. */
    void AimMix(bool jump);

    std::atomic<float> mSampleRate{0.0f};
    std::atomic<std::uint64_t> mBlockSize{0};
    std::array<char, kMaxPathLength> mPath{};
    std::size_t mPathLength = 0;
    SwapEngineParams mImpulseParams{0.0f, 1.0f, 1.0f, 1.0f};
    bool mImpulseDirty = false;
    std::uint64_t mSamplesSincePoll = 0;
    std::uint64_t mPollingInterval = 0;

    std::uint32_t mRowSize = 0;
    AlignedFloatVector mWork;
    DelayLineBase<float> mPreDelay[2];
    SmootherLPF mPreDelaySmoother{0.2};
    SmootherLPF mDrySmoother{0.002};
    SmootherLPF mWetSmoother{0.002};
};
} // namespace Quilvane::dsp
