#include "synth/WavetableLoader.h"

#include "synth/BuiltInWavetableRecords.h"

#include "CLog.h"
#include "LibSndFile.h"
#include "SndFileReader.h"
#include "dsp/WavetableShapes.h"
#include "sfzplayer/SampleFolders.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <optional>

namespace Quilvane::ChromalyShared
{
namespace
{
constexpr std::uint32_t kFrameSize = dsp::kWavetableFrameSize;
/** Sample frames read per call from a multi-channel file. */
constexpr std::uint32_t kReadBlock = 128;

/** Band-limits frames [begin, end) into their records with a workspace of
    the calling thread's own. */
void ComputeRange(std::vector<dsp::MipMapFrame>& records, const float* frames, std::uint32_t begin, std::uint32_t end)
{
    dsp::MipMapWorkspace workspace;
    dsp::PrepareBandLimitFFTs(workspace);
    for (std::uint32_t i = begin; i < end; ++i)
        dsp::BandLimitFrame(records[i], frames + std::size_t(i) * kFrameSize, workspace);
}

/** Rebuilds `records` from `count` consecutive frames, in four chunks on up
    to three extra threads. */
void ComputeRecords(std::vector<dsp::MipMapFrame>& records, const float* frames, std::uint32_t count)
{
    const bool shrinking = count < records.size();
    records.resize(count);
    if (shrinking)
        records.shrink_to_fit();

    const auto chunk = static_cast<std::uint32_t>(std::ceil(float(count) * 0.25f));
    const auto task = [&records, frames](std::uint32_t begin, std::uint32_t end) {
        return std::async(std::launch::async,
                          [&records, frames, begin, end] { ComputeRange(records, frames, begin, end); });
    };
    std::future<void> a = task(0, std::min(chunk, count));
    std::future<void> b;
    std::future<void> c;
    std::uint32_t rest = count;
    if (count > chunk)
    {
        const std::uint32_t endB = std::min(2 * chunk, count);
        b = task(chunk, endB);
        rest = endB;
        if (endB != count)
        {
            const std::uint32_t endC = std::min(3 * chunk, count);
            c = task(2 * chunk, endC);
            rest = endC;
        }
    }
    // The calling thread takes what is left; every task has ended (a
    // future from std::async waits when destroyed) before this returns,
    // also when one of them throws.
    ComputeRange(records, frames, rest, count);
    a.get();
    if (b.valid())
        b.get();
    if (c.valid())
        c.get();
}
} // namespace

const std::vector<float>& WavetableLoader::BuiltInTable()
{
    return dsp::WavetableShapes::BuiltInTable();
}

const std::vector<dsp::MipMapFrame>& WavetableLoader::SharedBuiltInRecords()
{
    // The levels were band-limited at build time (BuiltInWavetableRecords.h):
    // the first caller copies them, frame after frame.
    static const std::vector<dsp::MipMapFrame> records = [] {
        using BuiltInWavetableRecords::kFloatsPerFrame;
        static_assert(sizeof(float) == sizeof(std::uint32_t));
        static_assert(std::tuple_size_v<decltype(dsp::MipMapFrame::mLevels)> == kFloatsPerFrame);
        std::vector<dsp::MipMapFrame> built(kBuiltInFrameCount);
        const std::uint32_t* bits = BuiltInWavetableRecords::kLevelBits;
        for (dsp::MipMapFrame& record : built)
        {
            std::memcpy(record.mLevels.data(), bits, kFloatsPerFrame * sizeof(float));
            bits += kFloatsPerFrame;
        }
        return built;
    }();
    return records;
}

WavetableLoader::WavetableLoader()
{
    mPath.reserve(kMaxPathSize);
    mWorker.StartOnDemand([this] { return Poll(); }, std::chrono::milliseconds(10));
}

WavetableLoader::~WavetableLoader()
{
    mStop.Request();
    mWorker.Stop();
}

bool WavetableLoader::Poll()
{
    if (mLoadRequest.load() == 1)
    {
        mDiscardRequested.exchange(0);
        bool loaded = false;
        // A failed load must neither end the worker nor leave the owner
        // waiting: it is reported as failed and the owner keeps its table.
        try
        {
            loaded = Load();
        }
        catch (const std::exception& e)
        {
            CLog::LogParts("audio_engine", CLog::kError, "WavetableLoader: load failed: ", e.what());
        }
        catch (...)
        {
            CLog::LogParts("audio_engine", CLog::kError, "WavetableLoader: load failed");
        }
        mLoadSucceeded.exchange(loaded ? 1 : 0);
        mLoadRequest.exchange(0);
    }
    if (mDiscardRequested.load() == 1)
    {
        DiscardRecords();
        mDiscardRequested.exchange(0);
    }
    return !mStop.Requested() && (mLoadRequest.load() == 1 || mDiscardRequested.load() == 1);
}

void WavetableLoader::DiscardRecords()
{
    while (!mMipMaps.empty())
        mMipMaps.pop_back();
    mMipMaps.shrink_to_fit();
}

bool WavetableLoader::Load()
{
    if (mPath.empty())
    {
        // Each loader holds records of its own (the owner swaps and frees
        // them); only their levels come from the shared computation.
        const std::vector<dsp::MipMapFrame>& builtIn = SharedBuiltInRecords();
        const bool shrinking = builtIn.size() < mMipMaps.size();
        mMipMaps.resize(builtIn.size());
        if (shrinking)
            mMipMaps.shrink_to_fit();
        for (std::size_t i = 0; i < builtIn.size(); ++i)
            mMipMaps[i].mLevels = builtIn[i].mLevels;
        return true;
    }
    std::vector<float> samples;
    std::uint32_t frameCount = 0;
    if (!ReadWavetableFile(samples, frameCount))
    {
        CLog::LogParts("audio_engine", CLog::kWarning, "WavetableLoader: cannot read wavetable file ",
                       std::string(mPath.begin(), mPath.end()));
        return false;
    }
    if (!SndFileReader::AllFinite(samples))
    {
        CLog::LogParts("audio_engine", CLog::kError, "WavetableLoader: cannot load wavetable file \"",
                       std::string(mPath.begin(), mPath.end()), "\": ", SndFileReader::kNotFiniteError);
        return false;
    }
    ComputeMipMaps(samples.data(), frameCount);
    return true;
}

bool WavetableLoader::ReadWavetableFile(std::vector<float>& samples, std::uint32_t& frameCount)
{
    // Only a regular file inside the sample folders is opened: a FIFO would block the
    // reader, and a state or preset may name any path.
    const std::string path(mPath.begin(), mPath.end());
    const std::optional<std::string> real = SfzPlayer::ResolveInsideSampleFolders(path);
    if (!real)
    {
        if (!path.empty())
            CLog::LogParts("audio_engine", CLog::kWarning, "WavetableLoader: wavetable refused: ", path);
        return false;
    }
    LibSndFile file;
    if (!file.Open(real->c_str(), SFM_READ) || !file.IsOpen())
    {
        file.Close();
        return false;
    }
    const SF_INFO& info = file.GetInfo();
    if (info.frames < 0 || info.channels < 1)
    {
        file.Close();
        return false;
    }
    const std::uint32_t frames =
        static_cast<std::uint32_t>(std::min<sf_count_t>(info.frames / kFrameSize, dsp::kMaxWavetableFrames));
    if (frames == 0)
    {
        file.Close();
        return false;
    }
    frameCount = frames;
    const std::size_t total = std::size_t(frames) * kFrameSize;
    samples.assign(total, 0.0f);

    if (info.channels == 1)
    {
        file.ReadFloatFrames(samples.data(), static_cast<sf_count_t>(total));
    }
    else
    {
        // Interleaved blocks; the first channel of each is kept. Files of
        // more than two channels give their first channel too.
        const std::size_t channels = static_cast<std::size_t>(info.channels);
        std::vector<float> block(kReadBlock * channels);
        std::size_t filled = 0;
        while (filled < total)
        {
            const sf_count_t read = file.ReadFloatFrames(block.data(), kReadBlock);
            if (read <= 0)
                break;
            const std::size_t take = std::min<std::size_t>(std::size_t(read), total - filled);
            for (std::size_t i = 0; i < take; ++i)
                samples[filled + i] = block[i * channels];
            filled += take;
        }
    }
    file.Close();
    return true;
}

void WavetableLoader::ComputeMipMaps(const float* frames, std::uint32_t count)
{
    ComputeRecords(mMipMaps, frames, count);
}
} // namespace Quilvane::ChromalyShared
