#include "master/ConvolutionReverb.h"

#include "effects/EffectTools.h"

#include "CLog.h"
#include "LibSndFile.h"
#include "SndFileReader.h"

#include "sfzplayer/SampleFolders.h"

#include <libresample.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr float kConvolutionHalfPi = 1.5707964f;
/** The resampler's factor bounds. */
constexpr double kMinFactor = 1.0 / 256.0;
constexpr double kConvolutionMaxFactor = 256.0;
/** How often the "Resource worker" looks for work, in milliseconds. */
constexpr std::int64_t kResourcePeriodMs = 10;
/** The longest an offline block waits for the builds queued before it (the
    longest response the module reads takes a few seconds to shape). */
constexpr std::chrono::seconds kOfflineBuildWait{10};
/** Planes of the work buffer. */
enum Plane : std::uint32_t
{
    kPreDelayedLeft = 0,
    kPreDelayedRight,
    kWetLeft,
    kWetRight,
    kCrossfadeRamp,
    kNextWetLeft,
    kNextWetRight,
    kPreDelayRamp,
    kDecimatedLeft,
    kDecimatedRight,
    kWetRamp,
    kDryRamp,
    kPlaneCount
};

std::vector<ModuleParam> ConvolutionParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::InitContinuous("Wet"));
    p.push_back(Linear("IRGain", -40.0f, 40.0f));
    p.push_back(Linear("PreDelayMs", 0.0f, 1000.0f));
    p.push_back(ModuleParam::InitContinuous("Decay"));
    p.push_back(Linear("Stretch", 0.1f, 2.0f));
    p.push_back(ModuleParam::InitContinuous("LengthFactor"));
    p.push_back(ModuleParam::InitContinuous("EngineCrossfadeDuration"));
    p.push_back(Stepped("ImpulseUpdateBehaviour", 2));
    p.push_back(Linear("ImpulseUpdatePollingTime", 100.0f, 1000.0f));
    p.push_back(Stepped("ImpulseFadeBehaviour", 2));
    return p;
}

void Scale(ConvolutionReverb::Channel& channel, float gain)
{
    for (float& x : channel)
        x *= gain;
}
} // namespace

const ConvolutionReverb::ConvoEngineConfig ConvolutionReverb::kBaseConfig = {
    2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 8, 1}}};

ConvolutionReverb::ConvolutionReverb(std::string moduleName)
    : UnitModule(std::move(moduleName), 2, 2, ConvolutionParams())
{
    SetParameterValue(kIRGain, 0.0f);
    SetParameterValue(kDecay, 1.0f);
    SetParameterValue(kStretch, 1.0f);
    SetParameterValue(kLengthFactor, 1.0f);
    SetParameterValue(kEngineCrossfadeDuration, 1.0f);
    SetParameterValue(kImpulseUpdatePollingTime, 500.0f);

    mConfigure = MakeConvoEngineConfig(kBaseConfig);
    mReader = [](const std::string& path, Channel& left, Channel& right, float& fileSampleRate, IrDecayData*) {
        return ReadImpulseFile(path, left, right, fileSampleRate);
    };
    // Last: from here on the worker may run commands on this module.
    // On demand: signalled by the queued builds and by NoteDroppedEngines.
    mResources = std::make_unique<Resources>(kResourcePeriodMs, true);
}

// ---------------------------------------------------------------------------
// The impulse pipeline

ConvolutionReverb::ConfigFunction ConvolutionReverb::MakeConvoEngineConfig(const ConvoEngineConfig& base)
{
    return [base](std::uint64_t length, std::uint64_t blockSize, float) {
        ConvoEngineConfig config;
        if (length <= base.head)
        {
            config.head = length;
            return config;
        }
        config.head = std::max<std::uint64_t>(base.head, 2 * blockSize);
        if (config.head >= length)
            return config;
        std::uint64_t covered = config.head;
        for (const PartitionGroup& group : base.groups)
            for (std::uint64_t k = 0; k < group.count; ++k)
            {
                if (k == 0)
                    config.groups.push_back({group.size, 1, group.worker});
                else
                    ++config.groups.back().count;
                covered += group.size;
                if (covered >= length)
                    return config;
            }
        while (!config.groups.empty() && covered < length)
        {
            ++config.groups.back().count;
            covered += config.groups.back().size;
        }
        return config;
    };
}

bool ConvolutionReverb::ReadImpulseFile(const std::string& path, Channel& left, Channel& right, float& fileSampleRate)
{
    LibSndFile file;
    SF_INFO info{};
    if (!file.Open(path.c_str(), SFM_READ, &info))
        return false;
    info = file.GetInfo();
    if (info.channels != 1 && info.channels != 2)
        return false;
    const auto limit = static_cast<sf_count_t>(kMaxImpulseMs * info.samplerate / 1000.0);
    const sf_count_t frames = std::min<sf_count_t>(limit, info.frames);
    std::vector<float> interleaved(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)) * info.channels);
    const sf_count_t read = frames > 0 ? file.ReadFloatFrames(interleaved.data(), frames) : 0;
    file.Close();
    left.assign(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)), 0.0f);
    right.clear();
    if (info.channels == 2)
        right.assign(left.size(), 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = interleaved[i * info.channels];
        if (info.channels == 2)
            right[i] = interleaved[i * 2 + 1];
    }
    fileSampleRate = static_cast<float>(info.samplerate);
    return read == frames;
}

void ConvolutionReverb::ResampleChannel(Channel& channel, double ratio)
{
    const std::size_t n = channel.size();
    const auto length = static_cast<std::size_t>(std::floor(ratio * static_cast<double>(n)));
    if (length == 0)
    {
        const float first = n > 0 ? channel[0] : 0.0f;
        channel.assign(1, first);
        return;
    }
    Channel output(length, 0.0f);
    // A fresh high-quality resampler per channel: its state starts clear.
    void* handle = resample_open(1, kMinFactor, kConvolutionMaxFactor);
    if (handle != nullptr)
    {
        int used = 0;
        resample_process(handle, ratio, channel.data(), static_cast<int>(n), 1, &used, output.data(),
                         static_cast<int>(length));
        resample_close(handle);
    }
    channel = std::move(output);
}

std::uint32_t ConvolutionReverb::ChooseDecimation(float sampleRate, float maxEngineRate, bool allowed,
                                                  std::uint64_t blockSize)
{
    if (!allowed || sampleRate <= maxEngineRate)
        return 0;
    const auto rate = static_cast<std::int64_t>(sampleRate);
    std::uint32_t factor = 0;
    for (std::uint32_t f : {2u, 4u, 6u, 8u})
        if (rate % f == 0 && sampleRate / static_cast<float>(f) <= maxEngineRate)
        {
            factor = f;
            break;
        }
    if (factor != 0 && blockSize % (4u * factor) != 0)
        return 0;
    return factor;
}

void ConvolutionReverb::ShapeImpulse(Channel& left, Channel& right, float fileSampleRate,
                                     const SwapEngineParams& params, float sampleRate, std::uint32_t decimation,
                                     const IrDecayData* decayData)
{
    if (params.lengthFactor != 1.0f)
        for (Channel* channel : {&left, &right})
            if (!channel->empty())
                channel->resize(
                    std::max<std::size_t>(1, static_cast<std::size_t>(double(channel->size()) * params.lengthFactor)),
                    0.0f);

    if (decayData != nullptr && params.decay != 1.0f && fileSampleRate > 0.0f)
    {
        const double measured = decayData->rate;
        const double target = params.decay <= 0.0f ? 20000.0 : std::min(measured / params.decay, 20000.0);
        const auto onset = static_cast<std::size_t>(std::floor(double(fileSampleRate) * decayData->onset));
        for (Channel* channel : {&left, &right})
            for (std::size_t i = 0; onset + i < channel->size(); ++i)
                (*channel)[onset + i] *=
                    static_cast<float>(std::exp(-0.115129255 * (target - measured) * double(i) / fileSampleRate));
    }

    const double factor = decimation != 0 ? double(decimation) : 1.0;
    // Without a file rate there is nothing to resample against.
    const double ratio =
        fileSampleRate > 0.0f ? double(params.stretch) * double(sampleRate) / (double(fileSampleRate) * factor) : 1.0;
    if (ratio != 1.0)
    {
        const double clamped = std::clamp(ratio, kMinFactor, kConvolutionMaxFactor);
        ResampleChannel(left, clamped);
        if (!right.empty())
            ResampleChannel(right, clamped);
    }
    if (right.empty())
        right = left;

    const float gain = static_cast<float>(std::exp2(0.166096404 * double(params.irGainDb)) / ratio);
    Scale(left, gain);
    Scale(right, gain);

    if (decayData == nullptr && params.decay != 1.0f)
    {
        const double k = 5.0 * double(params.decay) - 5.0;
        const double engineRate = double(sampleRate) / factor;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const auto shape = static_cast<float>(std::exp(k * double(i) / engineRate));
            left[i] *= shape;
            if (i < right.size())
                right[i] *= shape;
        }
    }
}

// ---------------------------------------------------------------------------
// Construction and teardown

ConvolutionReverb::~ConvolutionReverb()
{
    StopWorkers();
}

void ConvolutionReverb::StopWorkers()
{
    // Joins the "Resource worker" (waiting for a build in progress), then
    // discards the queued commands and releases the resource records; the
    // engine slots still hold what they use.
    mResources.reset();
    for (ConvolverPtr* slot : {&mCurrent, &mNext, &mPending})
        if (*slot)
            (*slot)->engine.StopWorkers();
}

void ConvolutionReverb::Terminate()
{
    StopWorkers();
}

// ---------------------------------------------------------------------------
// Impulse path hand-over

void ConvolutionReverb::PathMailbox::Post(const PathRequest& request)
{
    mSlots[mBack] = request;
    // Publish the filled slot as the newest; the slot given back becomes the
    // next one to fill.
    mBack = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel) & 3u;
}

bool ConvolutionReverb::PathMailbox::Take(PathRequest& request)
{
    if ((mMiddle.load(std::memory_order_acquire) & kFresh) == 0)
        return false;
    mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & 3u;
    request = mSlots[mFront];
    return true;
}

void ConvolutionReverb::SetImpulsePath(const char* path, std::size_t length, bool force, bool fade, float sampleRate)
{
    PathRequest request;
    const std::size_t n = path != nullptr ? std::min(length, kMaxPathLength) : 0;
    request.path.assign(path, path + n);
    request.force = force;
    request.fade = fade;
    request.sampleRate = sampleRate;
    mMailbox.Post(request);
}

void ConvolutionReverb::TakePathRequest()
{
    PathRequest request;
    if (!mMailbox.Take(request))
        return;
    mPath = request.path;
    ReadImpulseParams();
    if (request.sampleRate == 0.0f)
        return; // kept for the next prepare, which builds it
    // The owner's prepare hands over the path its own child prepare has just
    // built at this rate: a second, non-fading build would only restart the
    // reverberation a moment after playback starts.
    if (mFreshFromPrepare && !request.fade && request.sampleRate == mSampleRate.load())
        return;
    mDueRequest = request;
    mPathBuildDue = true;
}

bool ConvolutionReverb::QueueBuild(bool force, float sampleRate, bool fade)
{
    if (!mResources || !mResources->WorkerQueue().Enqueue(*this, &ConvolutionReverb::BuildQueued, mPath, force,
                                                          sampleRate, mImpulseParams, fade))
        return false;
    mResources->Signal();
    mQueuedBuildCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void ConvolutionReverb::NoteDroppedEngines()
{
    const Convolver* held[3] = {mCurrent.get(), mNext.get(), mPending.get()};
    if (!mEngineRefused && std::equal(held, held + 3, mNotedEngines))
        return;
    std::copy(held, held + 3, mNotedEngines);
    mEngineRefused = false;
    if (mResources)
        mResources->Signal();
}

void ConvolutionReverb::ReadImpulseParams()
{
    mImpulseParams = {GetParameterValue(kIRGain), GetParameterValue(kDecay), GetParameterValue(kStretch),
                      GetParameterValue(kLengthFactor)};
}

std::string ConvolutionReverb::GetCurrentPath()
{
    std::lock_guard<std::mutex> lock(mBuildMutex);
    return mCurrentPath;
}

std::int32_t ConvolutionReverb::GetPendingJobCount() const
{
    std::int32_t count = 0;
    for (const ConvolverPtr* slot : {&mCurrent, &mNext, &mPending})
        if (*slot)
            count += (*slot)->engine.GetPendingJobCount();
    return count;
}

// ---------------------------------------------------------------------------
// Building and installing engines

void ConvolutionReverb::BuildEngine(PathBuffer pathBytes, bool force, float sampleRate, SwapEngineParams swapParams,
                                    bool fade)
{
    std::lock_guard<std::mutex> lock(mBuildMutex);
    struct CountBuild
    {
        std::atomic<std::uint64_t>& count;
        ~CountBuild() { count.fetch_add(1); }
    } countBuild{mBuildCount};

    // A path ends at its first NUL byte (the host may pad it).
    const std::string path(pathBytes.begin(), std::find(pathBytes.begin(), pathBytes.end(), '\0'));
    if (path.empty())
        return;
    // A request from before the last prepare: that prepare has built the
    // path for the new rate already.
    if (sampleRate != mSampleRate.load())
        return;
    const bool paramsChanged = swapParams != mBuiltParams;
    if (path == mCurrentPath && !force && !paramsChanged && sampleRate == mBuiltRate)
        return;

    // Only a regular file inside the content or user folders is opened.
    const std::optional<std::string> real = SfzPlayer::ResolveInsideSampleFolders(path);
    if (!real)
    {
        CLog::LogParts("audio_engine", CLog::kWarning, "ConvolutionReverb: impulse response refused: ", path);
        return;
    }

    try
    {
        Channel left;
        Channel right;
        float fileRate = 0.0f;
        if (!mReader || !mReader(*real, left, right, fileRate, nullptr) || left.empty())
        {
            CLog::LogParts("audio_engine", CLog::kWarning, "ConvolutionReverb: impulse response unreadable: ", path);
            return;
        }
        if (!SndFileReader::AllFinite(left) || !SndFileReader::AllFinite(right))
        {
            CLog::LogParts("audio_engine", CLog::kError, "ConvolutionReverb: cannot load impulse response \"", path,
                           "\": ", SndFileReader::kNotFiniteError);
            return;
        }

        const std::uint64_t blockSize = mBlockSize.load();
        const std::uint32_t factor =
            ChooseDecimation(sampleRate, mMaxEngineRate.load(), mDecimationAllowed.load(), blockSize);
        mDecimation.store(factor);
        ShapeImpulse(left, right, fileRate, swapParams, sampleRate, factor, nullptr);

        const ConvoEngineConfig config = mConfigure(left.size(), blockSize, sampleRate);
        std::vector<ConvolutionEngine::Group> groups;
        for (const PartitionGroup& group : config.groups)
            groups.push_back({group.size, group.count, group.worker});

        auto unit = std::make_shared<Convolver>();
        unit->engine.SetPlan(config.head, std::move(left), std::move(right), std::move(groups), mWorkerStart);
        unit->decimation = factor;
        unit->blockSize = blockSize;
        unit->sampleRate = sampleRate;
        if (factor != 0)
            for (auto& oversampler : unit->oversamplers)
                oversampler = std::make_unique<Oversampler>(factor, OversamplerIIRConfig::ReducedRate(factor));
        // Registered before the audio thread can see it: the last reference
        // is always dropped here, on the worker.
        if (mResources)
            mResources->AddResource(unit);
        const std::uint32_t divisor = factor != 0 ? factor : 1;
        unit->engine.Prepare(static_cast<std::uint32_t>(blockSize / divisor), sampleRate / float(divisor));

        if (!mResources || !mResources->AudioQueue().Enqueue(*this, &ConvolutionReverb::SwapEngine, unit, fade))
        {
            // Not handed over: the path stays retryable.
            CLog::LogParts("audio_engine", CLog::kWarning,
                           "ConvolutionReverb: impulse response dropped, the audio queue is full: ", path);
            return;
        }
        mCurrentPath = path;
        mBuiltParams = swapParams;
        mBuiltRate = sampleRate;
    }
    catch (const std::exception& e)
    {
        CLog::LogParts("audio_engine", CLog::kError, "ConvolutionReverb: impulse response not built: ", path, ": ",
                       e.what());
    }
}

void ConvolutionReverb::BuildQueued(PathBuffer path, bool force, float sampleRate, SwapEngineParams swapParams,
                                    bool fade)
{
    BuildEngine(std::move(path), force, sampleRate, swapParams, fade);
    mQueuedBuildsDone.fetch_add(1, std::memory_order_release);
}

void ConvolutionReverb::AwaitQueuedBuilds()
{
    const auto deadline = std::chrono::steady_clock::now() + kOfflineBuildWait;
    // The engine a finished build hands over is in the audio queue before the
    // build counts as done.
    while (mResources &&
           mQueuedBuildsDone.load(std::memory_order_acquire) < mQueuedBuildCount.load(std::memory_order_relaxed))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void ConvolutionReverb::SwapEngine(ConvolverPtr engine, bool fade)
{
    // A unit built for another preparation would run with the wrong block
    // size or rate.
    if (!engine || engine->blockSize != mBlockSize.load() || engine->sampleRate != mSampleRate.load())
    {
        mEngineRefused = engine != nullptr;
        return;
    }
    if (!fade)
    {
        mCurrent = std::move(engine);
        mNext.reset();
        mPending.reset();
        mCrossfade.Reset(1.0f);
        return;
    }
    const auto behaviour = static_cast<std::int32_t>(GetParameterValue(kImpulseFadeBehaviour));
    if (behaviour == 1)
    {
        mNext = std::move(engine);
        if (mCrossfade.mTarget == 1.0f)
            mCrossfade.SetTarget(0.0f);
    }
    else if (behaviour == 0)
    {
        if (!mNext)
        {
            mNext = std::move(engine);
            mCrossfade.SetCurrentAndTarget(0.0f, 1.0f);
        }
        else
            mPending = std::move(engine);
    }
}

// ---------------------------------------------------------------------------
// The module

void ConvolutionReverb::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate.store(sampleRate);
    mBlockSize.store(maxFrames);
    mDecimation.store(ChooseDecimation(sampleRate, mMaxEngineRate.load(), mDecimationAllowed.load(), maxFrames));
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kPlaneCount) * mRowSize);

    mCurrent.reset();
    mNext.reset();
    mPending.reset();
    PathRequest request;
    if (mMailbox.Take(request))
    {
        mPath = request.path;
        ReadImpulseParams();
    }
    mPathBuildDue = false;
    mRebuildDue = false;
    BuildEngine(mPath, true, sampleRate, mImpulseParams, false);
    if (mResources)
        mResources->AudioQueue().Drain();
    mFreshFromPrepare = true;

    fx::SetUpSlew(mCrossfade, std::max(GetParameterValue(kEngineCrossfadeDuration), 1e-12f), 1.0f, sampleRate, 1);
    // Room for the longest pre-delay.
    const auto lineSize = static_cast<std::int32_t>(std::floor(0.001 * double(sampleRate) * 1000.0)) + 5;
    for (DelayLineBase<float>& line : mPreDelay)
    {
        line.Resize(lineSize);
        line.Clear();
    }
    fx::SetUpSmoother(mPreDelaySmoother, 0.2, sampleRate);
    fx::SetUpSmoother(mDrySmoother, 0.002, sampleRate);
    fx::SetUpSmoother(mWetSmoother, 0.002, sampleRate);
    mPollingInterval = static_cast<std::uint64_t>(
        std::floor(double(sampleRate) * GetParameterValue(kImpulseUpdatePollingTime) * 0.001));
    NoteDroppedEngines();
}

void ConvolutionReverb::AimMix(bool jump)
{
    const float angle = params[kWet].GetNormalized() * kConvolutionHalfPi;
    const float dry = std::cos(angle);
    const float wet = std::sin(angle);
    if (jump)
    {
        mDrySmoother.Reset(dry);
        mWetSmoother.Reset(wet);
        return;
    }
    fx::Retarget(mDrySmoother, dry);
    fx::Retarget(mWetSmoother, wet);
}

void ConvolutionReverb::ResetImpl(bool hard)
{
    // A waiting engine is the newest: it takes over at once. The engines
    // dropped here are still held by the resource list, so nothing is freed
    // on this thread.
    if (mPending)
        std::swap(mPending, mCurrent);
    else if (mNext)
        std::swap(mNext, mCurrent);
    if (mCurrent)
    {
        mCurrent->engine.Reset(hard);
        for (auto& oversampler : mCurrent->oversamplers)
            if (oversampler)
                oversampler->Reset();
    }
    mNext.reset();
    mPending.reset();
    mCrossfade.Reset(1.0f);

    for (DelayLineBase<float>& line : mPreDelay)
        line.Clear();
    mPreDelaySmoother.Reset(GetParameterValue(kPreDelayMs) * 0.001f * mSampleRate.load());
    AimMix(true);
    NoteDroppedEngines();
}

bool ConvolutionReverb::ControlPass(const ProcessContext& context)
{
    TakePathRequest();
    mFreshFromPrepare = false;

    const bool polled = static_cast<std::int32_t>(GetParameterValue(kImpulseUpdateBehaviour)) == 1;
    mSamplesSincePoll += context.frameCount;
    if (changed[kImpulseUpdatePollingTime])
        mPollingInterval = static_cast<std::uint64_t>(
            std::floor(double(mSampleRate.load()) * GetParameterValue(kImpulseUpdatePollingTime) * 0.001));

    bool rebuildNow = false;
    const std::pair<Param, float SwapEngineParams::*> impulseParams[] = {
        {kIRGain, &SwapEngineParams::irGainDb},
        {kDecay, &SwapEngineParams::decay},
        {kStretch, &SwapEngineParams::stretch},
        {kLengthFactor, &SwapEngineParams::lengthFactor}};
    for (const auto& [index, member] : impulseParams)
    {
        const float value = GetParameterValue(index);
        if (!changed[index] || value == mImpulseParams.*member)
            continue;
        mImpulseParams.*member = value;
        if (polled)
            mImpulseDirty = true;
        else
            rebuildNow = true;
    }

    if (changed[kPreDelayMs])
        fx::Retarget(mPreDelaySmoother, GetParameterValue(kPreDelayMs) * 0.001f * mSampleRate.load());

    if (polled)
    {
        if (mSamplesSincePoll > mPollingInterval)
        {
            mSamplesSincePoll = mPollingInterval > 0 ? mSamplesSincePoll % mPollingInterval : 0;
            if (mImpulseDirty)
            {
                mImpulseDirty = false;
                mRebuildDue = true;
            }
        }
    }
    else if (rebuildNow)
        mRebuildDue = true;

    // A full worker queue keeps the request due for the next block instead
    // of losing it. A queued path build carries the newest parameters too.
    if (mPathBuildDue && QueueBuild(mDueRequest.force, mDueRequest.sampleRate, mDueRequest.fade))
    {
        mPathBuildDue = false;
        mRebuildDue = false;
    }
    if (mRebuildDue && QueueBuild(true, mSampleRate.load(), true))
        mRebuildDue = false;

    if (changed[kEngineCrossfadeDuration])
    {
        mCrossfade.mTime = std::max(GetParameterValue(kEngineCrossfadeDuration), 1e-12f);
        mCrossfade.UpdateCoefficients();
    }
    if (changed[kWet])
        AimMix(false);
    return true;
}

void ConvolutionReverb::ProcessEngine(Convolver& unit, float* wetLeft, float* wetRight, const ProcessContext& context,
                                      ChannelMode mode, bool& inputDecimated)
{
    const std::uint32_t n = context.frameCount;
    const std::uint32_t factor = unit.decimation;
    const bool decimating = factor > 1 && unit.oversamplers[0] && unit.oversamplers[1];
    // Rates that call for factors 6 and 8 can meet blocks that do not divide:
    // the remainder of such a block stays dry of reverberation.
    const std::uint32_t reduced = decimating ? n / factor : n;
    const std::uint32_t covered = decimating ? reduced * factor : n;
    float* delayedLeft = PlanePtr(kPreDelayedLeft);
    float* delayedRight = PlanePtr(kPreDelayedRight);
    if (decimating && !inputDecimated)
    {
        unit.oversamplers[0]->Downsample(delayedLeft, delayedLeft, reduced);
        if (mode == kStereo)
            unit.oversamplers[1]->Downsample(delayedRight, delayedRight, reduced);
        inputDecimated = true;
    }

    float* inputs[2] = {delayedLeft, mode == kOneOutput ? nullptr : mode == kStereo ? delayedRight : delayedLeft};
    float* outputs[2] = {decimating ? PlanePtr(kDecimatedLeft) : wetLeft, mode == kOneOutput ? nullptr
                                                                          : decimating       ? PlanePtr(kDecimatedRight)
                                                                                             : wetRight};
    ProcessContext sub = context.WithChannels(inputs, 2, outputs, 2);
    sub.frameCount = reduced;
    RunModule(unit.engine, sub);

    if (!decimating)
        return;
    unit.oversamplers[0]->Upsample(outputs[0], wetLeft, reduced);
    std::fill(wetLeft + covered, wetLeft + n, 0.0f);
    if (mode != kOneOutput)
    {
        unit.oversamplers[1]->Upsample(outputs[1], wetRight, reduced);
        std::fill(wetRight + covered, wetRight + n, 0.0f);
    }
}

void ConvolutionReverb::RunFades(const ProcessContext& context, ChannelMode mode, bool& inputDecimated)
{
    const std::uint32_t n = context.frameCount;
    const bool twoOutputs = mode != kOneOutput;
    float* wet[2] = {PlanePtr(kWetLeft), PlanePtr(kWetRight)};
    float* ramp = PlanePtr(kCrossfadeRamp);
    const auto behaviour = static_cast<std::int32_t>(GetParameterValue(kImpulseFadeBehaviour));
    if (behaviour == 1)
    {
        if (mCrossfade.mCurrent == mCrossfade.mTarget && mCrossfade.mTarget == 1.0f)
            return;
        mCrossfade.Process(ramp, n);
        for (std::uint32_t c = 0; c < (twoOutputs ? 2u : 1u); ++c)
            for (std::uint32_t j = 0; j < n; ++j)
                wet[c][j] *= ramp[j];
        if (mCrossfade.mCurrent == 0.0f && mCrossfade.mTarget == 0.0f)
        {
            // Faded out: the waiting engine fades in.
            std::swap(mCurrent, mNext);
            mNext.reset();
            mCrossfade.SetTarget(1.0f);
        }
        return;
    }
    if (behaviour != 0 || mCrossfade.mCurrent == mCrossfade.mTarget || !mNext)
        return;

    float* next[2] = {PlanePtr(kNextWetLeft), PlanePtr(kNextWetRight)};
    for (float* plane : next)
        std::fill(plane, plane + n, 0.0f);
    ProcessEngine(*mNext, next[0], next[1], context, mode, inputDecimated);
    mCrossfade.Process(ramp, n);
    for (std::uint32_t c = 0; c < (twoOutputs ? 2u : 1u); ++c)
        for (std::uint32_t j = 0; j < n; ++j)
            wet[c][j] += (next[c][j] - wet[c][j]) * ramp[j];
    if (mCrossfade.mCurrent == mCrossfade.mTarget)
    {
        std::swap(mCurrent, mNext);
        mNext.reset();
        if (mPending)
        {
            // The engine that arrived meanwhile crossfades in at once.
            std::swap(mNext, mPending);
            mCrossfade.SetCurrentAndTarget(0.0f, 1.0f);
        }
    }
}

bool ConvolutionReverb::AudioPass(const ProcessContext& context)
{
    // However the pass ends, the worker hears of the engines it let go.
    struct NoteOnReturn
    {
        ConvolutionReverb& reverb;
        ~NoteOnReturn() { reverb.NoteDroppedEngines(); }
    } noteOnReturn{*this};
    if (context.offline != 0)
        AwaitQueuedBuilds();
    if (mResources)
        mResources->AudioQueue().Drain();

    const std::uint32_t frames = context.frameCount;
    if (frames > mRowSize)
        return false;
    const bool stereoIn = context.inputCount >= 2 && context.Input(1) != nullptr;
    const bool stereoOut = context.outputCount >= 2 && context.Output(1) != nullptr;
    const std::uint32_t inputs = stereoIn ? 2 : 1;
    const ChannelMode mode = !stereoOut ? kOneOutput : stereoIn ? kStereo : kMonoToStereo;

    // Offline renders compute every partition on this thread: the result is
    // then always on time however fast the host renders.
    const bool useWorkers = context.offline == 0;
    for (ConvolverPtr* slot : {&mCurrent, &mNext, &mPending})
        if (*slot)
            (*slot)->engine.mUseWorkers = useWorkers;

    float* wetLeft = PlanePtr(kWetLeft);
    float* wetRight = PlanePtr(kWetRight);
    for (std::uint32_t plane : {kWetLeft, kDecimatedLeft})
        std::fill(PlanePtr(plane), PlanePtr(plane) + frames, 0.0f);
    if (stereoOut)
        for (std::uint32_t plane : {kWetRight, kDecimatedRight})
            std::fill(PlanePtr(plane), PlanePtr(plane) + frames, 0.0f);

    // Pre-delay: an interpolated read at the smoothed delay, bypassed (but
    // still fed) while the delay stays under two samples.
    float* ramp = PlanePtr(kPreDelayRamp);
    fx::FillSmoothed(mPreDelaySmoother, ramp, frames);
    const bool bypassDelay = frames == 0 || ramp[0] < 2.0f || ramp[frames - 1] < 2.0f;
    for (std::uint32_t c = 0; c < inputs; ++c)
    {
        const float* in = context.Input(c);
        float* delayed = PlanePtr(kPreDelayedLeft + c);
        DelayLineBase<float>& line = mPreDelay[c];
        for (std::uint32_t j = 0; j < frames; ++j)
        {
            const float x = in != nullptr ? in[j] : 0.0f;
            if (bypassDelay)
                delayed[j] = x;
            else
            {
                const float d = ramp[j];
                const auto whole = static_cast<std::int32_t>(d);
                delayed[j] = line.ReadInterpolated(whole, d - float(whole));
            }
            line.Write(x);
        }
    }

    bool inputDecimated = false;
    if (mCurrent)
        ProcessEngine(*mCurrent, wetLeft, wetRight, context, mode, inputDecimated);
    else
    {
        // No engine: the wet signal is the pre-delayed input at the IR gain.
        const float gain = fx::DecibelsToGain(GetParameterValue(kIRGain));
        const float* delayedLeft = PlanePtr(kPreDelayedLeft);
        const float* delayedRight = PlanePtr(stereoIn ? kPreDelayedRight : kPreDelayedLeft);
        for (std::uint32_t j = 0; j < frames; ++j)
        {
            wetLeft[j] = delayedLeft[j] * gain;
            wetRight[j] = delayedRight[j] * gain;
        }
    }
    RunFades(context, mode, inputDecimated);

    float* wet = PlanePtr(kWetRamp);
    float* dry = PlanePtr(kDryRamp);
    fx::FillSmoothed(mWetSmoother, wet, frames);
    fx::FillSmoothed(mDrySmoother, dry, frames);
    const float* inLeft = context.Input(0);
    const float* inRight = stereoIn ? context.Input(1) : inLeft;
    auto mix = [&](float* out, const float* in, const float* wetPlane) {
        if (out == nullptr)
            return;
        for (std::uint32_t j = 0; j < frames; ++j)
            out[j] = dry[j] * (in != nullptr ? in[j] : 0.0f) + wet[j] * wetPlane[j];
    };
    mix(context.Output(0), inLeft, wetLeft);
    if (stereoOut)
        mix(context.Output(1), inRight, wetRight);
    return true;
}
} // namespace Quilvane::dsp
