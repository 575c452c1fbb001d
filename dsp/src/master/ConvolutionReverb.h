#pragma once
// The convolution reverb module: its ten parameters, the impulse pipeline
// (file reading, length cut, decay shaping, resampling to the engine rate,
// gain), the partition plan for an impulse, the hand-over of engines built
// on the "Resource worker" to the audio thread with a crossfade or a
// fade-out/fade-in, a smoothed pre-delay and the equal-power dry/wet mix.
//
// Threads:
// - the thread that runs the module's passes (the audio thread; the set-up
//   thread in PrepareImpl while no block is rendered) is the only writer of
//   the worker queue. A path handed to SetImpulsePath reaches it through a
//   lock-free mailbox and is queued by the next ControlPass;
// - the "Resource worker" builds engines (BuildEngine) and frees the ones
//   nobody uses any more;
// - the audio thread installs built engines (SwapEngine) from the audio
//   queue, and never allocates, frees, locks, logs or touches files. Only
//   when it renders offline does it wait (bounded) for the builds it queued,
//   so that an export hears the response a restored state or a change names
//   from the block it was asked for, however fast the host renders.

#include "convolution/ConvolutionEngine.h"
#include "distortion/Oversampler.h"
#include "framework/AlignedAllocator.h"
#include "framework/ResourceManager.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"

#include <boost/container/static_vector.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
            return irGainDb == o.irGainDb && decay == o.decay && stretch == o.stretch && lengthFactor == o.lengthFactor;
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

    using ConfigFunction =
        std::function<ConvoEngineConfig(std::uint64_t impulseLength, std::uint64_t blockSize, float sampleRate)>;
    using Channel = AlignedFloatVector;
    /** An impulse path as it travels between threads (no allocation). */
    using PathBuffer = boost::container::static_vector<char, kMaxPathLength>;
    /** Reads an impulse file: (path, left, right, file rate out, measured
        decay out or null) -> success. */
    using ImpulseReader = std::function<bool(const std::string& path, Channel& left, Channel& right,
                                             float& fileSampleRate, IrDecayData* decay)>;

    /** One shareable engine unit: the engine and, when it runs decimated,
        one oversampler per channel. Always held by shared pointer; freed by
        the "Resource worker" once no engine slot or command holds it. */
    struct Convolver
    {
        ConvolutionEngine engine;
        std::unique_ptr<Oversampler> oversamplers[2];
        /** Decimation factor the unit runs at (0 = none). */
        std::uint32_t decimation = 0;
        /** Host block size and rate it was prepared for: a unit built for an
            earlier preparation is never installed. */
        std::uint64_t blockSize = 0;
        float sampleRate = 0.0f;
    };
    using ConvolverPtr = std::shared_ptr<Convolver>;
    /** Commands of at most 328 bytes, queues of 10. */
    using Resources = ResourceManager<328, 10>;

    /** The plan the module starts from: a 2048-sample head, then partitions of
        1024 (4), 4096 (8), 32768 (8) and 65536 (8) samples, the two smaller
        sizes on worker 0 and the two larger on worker 1. */
    static const ConvoEngineConfig kBaseConfig;

    /** Starts the "Resource worker"; throws std::system_error when it
        cannot. */
    explicit ConvolutionReverb(std::string moduleName);
    /** Stops every worker, then frees the engines. */
    ~ConvolutionReverb() override;

    /** Stops the "Resource worker" (discarding the commands still queued)
        and the workers of the installed engines. No pass runs afterwards. */
    void StopWorkers();
    void Terminate() override;
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Hands a new impulse path (at most kMaxPathLength bytes; longer paths
        are cut) to the module. Lock- and allocation-free, so it may run on
        the audio thread; callers must not overlap each other. The next
        ControlPass (or PrepareImpl) takes it, reads the impulse parameters
        and, unless sampleRate is 0, queues a build on the "Resource worker";
        `fade` chooses a fading hand-over, `force` a rebuild of an unchanged
        path. */
    void SetImpulsePath(const char* path, std::size_t length, bool force, bool fade, float sampleRate);
    /** The last path the module's passes took over. */
    std::string GetImpulsePath() const { return std::string(mPath.begin(), mPath.end()); }
    /** The path of the last engine built and handed to the audio thread
        (empty before). Takes the build lock: not for the audio thread. */
    std::string GetCurrentPath();
    /** Builds finished on the worker or in PrepareImpl, successful or not. */
    std::uint64_t GetBuildCount() const { return mBuildCount.load(); }
    /** The engines the resource list still holds (for diagnostics; takes its mutex). */
    std::size_t HeldEngineCount() { return mResources ? mResources->ResourceCount() : 0; }
    /** Builds the passes have queued to the worker so far. */
    std::uint64_t GetQueuedBuildCount() const { return mQueuedBuildCount.load(std::memory_order_relaxed); }
    /** Partition jobs queued to or running on the installed engines' workers
        (read between blocks; an offline driver faster than real time may
        wait for 0). */
    std::int32_t GetPendingJobCount() const;
    /** The installed engine (null when none); read between blocks. */
    const Convolver* GetCurrentEngine() const { return mCurrent.get(); }

    /** Builds an engine for an impulse file and queues its hand-over to the
        audio thread. Runs on the "Resource worker" (or inside PrepareImpl)
        under the build lock. A failed build keeps the running engine and
        leaves the path retryable. */
    void BuildEngine(PathBuffer path, bool force, float sampleRate, SwapEngineParams params, bool fade);
    /** BuildEngine for a build the passes queued; counts it as done. */
    void BuildQueued(PathBuffer path, bool force, float sampleRate, SwapEngineParams swapParams, bool fade);
    /** Installs a built engine; audio thread only (from the audio queue). */
    void SwapEngine(ConvolverPtr engine, bool fade);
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
    static std::uint32_t ChooseDecimation(float sampleRate, float maxEngineRate, bool allowed, std::uint64_t blockSize);

    /** Shapes a read impulse for the engine: length factor, measured or plain
        decay, resampling to the engine rate (sampleRate / decimation), mono
        to both channels, and the gain (IR gain over the resampling ratio). */
    static void ShapeImpulse(Channel& left, Channel& right, float fileSampleRate, const SwapEngineParams& params,
                             float sampleRate, std::uint32_t decimation, const IrDecayData* decayData);

    /** Written by the owner before each prepare. */
    std::atomic<bool> mDecimationAllowed{true};
    std::atomic<float> mMaxEngineRate{48000.0f};
    /** The factor chosen by the last build (0 = none). */
    std::atomic<std::uint64_t> mDecimation{0};

private:
    /** A path handed over by SetImpulsePath. */
    struct PathRequest
    {
        PathBuffer path;
        bool force = false;
        bool fade = false;
        float sampleRate = 0.0f;
    };

    /** Latest-value hand-over of path requests from one writer at a time to
        the thread that runs the passes (a triple buffer: neither side ever
        waits, and the reader always gets the newest request). */
    class PathMailbox
    {
    public:
        void Post(const PathRequest& request);
        /** True, with the newest request, when one arrived since the last take. */
        bool Take(PathRequest& request);

    private:
        static constexpr std::uint32_t kFresh = 4;
        PathRequest mSlots[3];
        std::atomic<std::uint32_t> mMiddle{1};
        std::uint32_t mBack = 0;
        std::uint32_t mFront = 2;
    };

    /** Channel layout of a block: 0 = one output, 1 = two inputs and two
        outputs, 2 = one input and two outputs. */
    enum ChannelMode : std::uint32_t
    {
        kOneOutput = 0,
        kStereo = 1,
        kMonoToStereo = 2
    };

    float* PlanePtr(std::uint32_t plane) { return mWork.data() + std::size_t(plane) * mRowSize; }
    void ReadImpulseParams();
    /** Dry = cos, wet = sin of the "Wet" position × π/2. */
    void AimMix(bool jump);
    /** Takes a path from the mailbox; a build it asks for becomes due. */
    void TakePathRequest();
    /** Queues BuildEngine for mPath to the worker; false when the queue is
        full (the caller retries on the next block). */
    bool QueueBuild(bool force, float sampleRate, bool fade);
    /** After engines may have been let go (installed, swapped, faded out,
        refused or dropped): signals the on-demand worker, which frees what
        nobody holds any more. */
    void NoteDroppedEngines();
    /** Renders one engine over the pre-delayed planes into a wet pair,
        decimating the input once per block when the engine runs decimated. */
    void ProcessEngine(Convolver& unit, float* wetLeft, float* wetRight, const ProcessContext& context,
                       ChannelMode mode, bool& inputDecimated);
    /** Offline: waits until the worker has run every build the passes
        queued (at most kOfflineBuildWait), so that the audio queue holds
        their engines. */
    void AwaitQueuedBuilds();
    /** Crossfade or fade-out/fade-in between the installed engines. */
    void RunFades(const ProcessContext& context, ChannelMode mode, bool& inputDecimated);

    std::atomic<float> mSampleRate{0.0f};
    std::atomic<std::uint64_t> mBlockSize{0};
    ConfigFunction mConfigure;
    ImpulseReader mReader;
    ConvolutionEngine::StartCallback mWorkerStart;
    ConvolverPtr mCurrent;
    ConvolverPtr mNext;
    ConvolverPtr mPending;
    /** The engines held when the worker was last signalled, and whether one
        was refused since (its command dropped it). */
    const Convolver* mNotedEngines[3] = {nullptr, nullptr, nullptr};
    bool mEngineRefused = false;
    bool mImpulseDirty = false;
    std::uint64_t mSamplesSincePoll = 0;
    std::uint64_t mPollingInterval = 0;

    std::uint32_t mRowSize = 0;
    AlignedFloatVector mWork;
    SmootherSRL mCrossfade{1.0f};
    /** Built under the build lock only. */
    std::string mCurrentPath;
    PathBuffer mPath;
    PathMailbox mMailbox;
    DelayLineBase<float> mPreDelay[2];
    SmootherLPF mPreDelaySmoother{0.2};
    std::mutex mBuildMutex;
    SwapEngineParams mImpulseParams{0.0f, 1.0f, 1.0f, 1.0f};
    SmootherLPF mDrySmoother{0.002};
    SmootherLPF mWetSmoother{0.002};
    /** Under the build lock: what the last handed-over engine was built from. */
    SwapEngineParams mBuiltParams{0.0f, 0.0f, 0.0f, 0.0f};
    float mBuiltRate = 0.0f;
    std::atomic<std::uint64_t> mBuildCount{0};
    std::atomic<std::uint64_t> mQueuedBuildCount{0};
    /** Queued builds the worker has run, successful or not. */
    std::atomic<std::uint64_t> mQueuedBuildsDone{0};
    /** Builds waiting for room in the worker queue (pass thread only). */
    bool mPathBuildDue = false;
    PathRequest mDueRequest;
    bool mRebuildDue = false;
    /** Set by PrepareImpl's own build until the next control pass. */
    bool mFreshFromPrepare = false;
    /** Last: its worker runs commands on the members above. */
    std::unique_ptr<Resources> mResources;
};
} // namespace Quilvane::dsp
