#include "SampleStore.h"

#include "SfzInstrument.h"

#include "DspMath.h"
#include "FileWindow.h"
#include "LibSndFile.h"
#include "LibSndFileLoader.h"
#include "SndFileReader.h"

#include <boost/lockfree/queue.hpp>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <thread>
#include <unordered_map>

namespace Quilvane
{
namespace SfzPlayer
{
namespace
{
constexpr uint32_t kDefaultPreloadFrames = 8192;
std::atomic<uint32_t> gPreloadFrames{kDefaultPreloadFrames};
constexpr bool kStreamingByDefault = false;
std::atomic<bool> gStreaming{kStreamingByDefault};
constexpr double kDefaultWholeLoopSeconds = 4.0;
std::atomic<double> gWholeLoopSeconds{kDefaultWholeLoopSeconds};

std::atomic<int64_t> gReadDelayUs{0};
std::atomic<bool> gStalled{false};

/** The bytes a file really holds on disk: its size, less what is sparse. */
uint64_t BytesOnDisk(const struct stat& status)
{
    if (status.st_size <= 0)
        return 0;
    const auto allocated = static_cast<uint64_t>(status.st_blocks) * 512u;
    return std::min(static_cast<uint64_t>(status.st_size), allocated);
}

FileIdentity IdentityOf(const struct stat& status)
{
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    identity.size = static_cast<uint64_t>(status.st_size);
    identity.modifiedNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

/** The frames of a sample of `frames` frames at `rate` that `request` holds
    in memory: its head past the largest offset, reaching past the end of a
    loop that would stream less than a ring of it; INT64_MAX (all) when it
    does not stream or a region loops over a short stretch of it. */
int64_t HeldFrames(const SampleRequest& request, int64_t frames, double rate, bool streaming)
{
    if (!streaming || PreloadFrames() == kPreloadWhole)
        return INT64_MAX;
    std::vector<FrameBounds> loops;
    for (FrameBounds loop : request.loops)
    {
        if (!loop.Fit(frames))
            continue;
        if (static_cast<double>(loop.loopEnd - loop.loopStart + 1) <= WholeLoopSeconds() * rate)
            return INT64_MAX;
        loops.push_back(loop);
    }
    int64_t held = std::max<int64_t>(request.largestOffset, 0) + static_cast<int64_t>(PreloadFrames());
    // A longer head can leave another loop streaming less than a ring.
    for (bool grew = true; grew;)
    {
        grew = false;
        for (const FrameBounds& loop : loops)
            if (loop.loopEnd + 1 > held &&
                loop.loopEnd + 1 - std::max(loop.loopStart, held) < static_cast<int64_t>(StreamRing::kFrames))
            {
                held = loop.loopEnd + 1;
                grew = true;
            }
    }
    return held;
}

/** Decodes the frames of the sound file open in `window` that `request`
    holds (HeldFrames); null when it cannot be read or is refused (then
    `problem` says why, when there is more to say than that). */
std::unique_ptr<SampleData> DecodeSample(const SampleRequest& request, FileWindow& window, DecodeScratch& scratch,
                                         const FileIdentity& identity, bool streaming, std::string& problem)
{
    const std::string& realPath = request.realPath;
    try
    {
        LibSndFile file;
        // A headerless file that libsndfile knows only by its name's extension opens by name.
        if (!file.OpenVirtual(window) && !file.Open(realPath.c_str(), SFM_READ))
            return nullptr;
        if (!file.IsOpen())
            return nullptr;
        const SF_INFO info = file.GetInfo();
        if (info.channels < 1 || info.frames <= 0 || info.samplerate <= 0)
            return nullptr;
        // What decoding the whole would take, checked before anything is allocated.
        const uint64_t decoded =
            static_cast<uint64_t>(info.frames) * static_cast<uint64_t>(std::min(info.channels, 2)) * sizeof(float);
        const uint64_t onDisk = BytesOnDisk(window.Status());
        const uint64_t bound = std::min(MaxSampleBytes(), onDisk * kDecodedBytesPerDiskByte);
        if (decoded > bound)
        {
            problem = "it would take " + std::to_string(decoded) + " bytes decoded, more than the " +
                      std::to_string(bound) + " allowed for a file of " + std::to_string(onDisk) + " bytes on disk";
            return nullptr;
        }
        auto sample = std::make_unique<SampleData>();
        sample->sampleRate = info.samplerate;
        sample->fileChannels = info.channels;
        sample->path = realPath;
        sample->identity = identity;
        const int64_t wanted = HeldFrames(request, info.frames, info.samplerate, streaming);
        const bool stereo = info.channels >= 2;
        const auto held = static_cast<size_t>(std::min<int64_t>(wanted, info.frames));
        // The held frames' bytes (their share of the file's, with room to spare) come in one read of the file.
        const auto fileBytes = static_cast<double>(std::max<off_t>(window.Status().st_size, 0));
        const double heldBytes = fileBytes * static_cast<double>(held) / static_cast<double>(info.frames);
        window.SetWindowBytes(static_cast<size_t>(
            std::min(static_cast<double>(DecodeScratch::kWindowBytes), heldBytes + FileWindow::kDefaultWindowBytes)));
        sample->left.resize(held);
        if (stereo)
            sample->right.resize(held);
        const auto channels = static_cast<size_t>(info.channels);
        const size_t chunkFrames = std::clamp<size_t>(DecodeScratch::kFrameBytes / (sizeof(float) * channels), 1, 4096);
        float* chunk = scratch.Frames(chunkFrames, channels);
        float* left = sample->left.data();
        float* right = sample->right.data();
        size_t filled = 0;
        while (filled < held)
        {
            const auto want = static_cast<sf_count_t>(std::min(chunkFrames, held - filled));
            const sf_count_t read = file.ReadFloatFrames(chunk, want);
            if (read <= 0)
                break;
            const float* in = chunk;
            const auto frames = static_cast<size_t>(read);
            if (channels == 2)
                for (size_t i = 0; i < frames; ++i)
                {
                    // A fixed stride: the split runs several frames a register.
                    left[filled + i] = in[2 * i];
                    right[filled + i] = in[2 * i + 1];
                }
            else if (stereo)
                for (size_t i = 0; i < frames; ++i)
                {
                    left[filled + i] = in[i * channels];
                    right[filled + i] = in[i * channels + 1];
                }
            else
                std::copy(in, in + frames, left + filled);
            filled += frames;
        }
        file.Close();
        window.Close();
        sample->left.resize(filled);
        if (stereo)
            sample->right.resize(filled);
        if (!dsp::AllFinite(sample->left.data(), sample->left.size()) ||
            !dsp::AllFinite(sample->right.data(), sample->right.size()))
        {
            problem = SndFileReader::kNotFiniteError;
            return nullptr;
        }
        sample->heldFrames = static_cast<int64_t>(sample->left.size());
        // A whole sample is as long as what was read; a head stands for the file's frames.
        sample->frames = sample->heldFrames < static_cast<int64_t>(held) || held == static_cast<size_t>(info.frames)
                             ? sample->heldFrames
                             : static_cast<int64_t>(info.frames);
        return sample->frames > 0 ? std::move(sample) : nullptr;
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

/** The samples in use, by file, identity and held length. */
struct SampleCache
{
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const SampleData>> samples;
};

SampleCache& Cache()
{
    static SampleCache cache;
    return cache;
}

/** One request to fill a ring. */
struct FillRequest
{
    StreamRing* ring;
};

/** A sample file held open by the streamer. */
struct OpenFile
{
    std::string path;
    FileIdentity identity;
    std::unique_ptr<LibSndFile> file;
    uint64_t lastUse = 0;
};

/** The streaming thread and what it serves. */
class Streamer
{
public:
    static Streamer& Instance()
    {
        static Streamer streamer;
        return streamer;
    }

    void Register(StreamClient& client, uint32_t rings)
    {
        std::lock_guard<std::mutex> life(mLifecycle);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            client.ringBytes = size_t(rings) * StreamRing::kStride;
            void* block = ::mmap(nullptr, client.ringBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED)
                throw std::bad_alloc();
            client.ringMemory = block;
            client.ringCount = rings;
            mClients.push_back(&client);
        }
    }

    void Start()
    {
        std::lock_guard<std::mutex> life(mLifecycle);
        if (!mThread.joinable() && !mStoppedForExit)
        {
            mStop.store(false);
            mThread = std::thread([this] { Run(); });
            // Exit handlers run in the reverse order of their registration, static objects'
            // destructors among them: with players nobody destroyed (an instance never
            // closed), the thread ends before the static objects made so far, which a fill
            // may use, go.
            std::atexit(&StopStreamerAtExit);
        }
    }

    /** At the process's exit: the thread ends (a fill under way first) and never starts again.
        Its files close now, while the sound-file library that opened them (loaded by the
        instrument's load, before the thread started) is still there. */
    void StopForExit()
    {
        std::lock_guard<std::mutex> life(mLifecycle);
        mStoppedForExit = true;
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
        std::lock_guard<std::mutex> lock(mMutex);
        mFiles.clear();
    }

    void Unregister(StreamClient& client)
    {
        std::lock_guard<std::mutex> life(mLifecycle);
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mClients.erase(std::remove(mClients.begin(), mClients.end(), &client), mClients.end());
            last = mClients.empty();
        }
        if (last && mThread.joinable())
        {
            mStop.store(true);
            mThread.join();
            std::lock_guard<std::mutex> lock(mMutex);
            mFiles.clear();
        }
    }

    void WithoutFills(const std::function<void()>& free)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        free();
    }

    /** Audio side. */
    void Queue(StreamRing& ring)
    {
        if (ring.queued.exchange(true))
            return;
        if (!mQueue.bounded_push(FillRequest{&ring}))
            ring.queued.store(false);
    }

    /** A stream id (never 0) that no ring has used for the last 2^24 streams. */
    uint32_t NextStream()
    {
        constexpr uint32_t kIds = uint32_t{1} << kStreamIdBits;
        uint32_t stream = mNextStream.fetch_add(1, std::memory_order_relaxed) % kIds;
        if (stream == 0)
            stream = mNextStream.fetch_add(1, std::memory_order_relaxed) % kIds;
        return stream;
    }

private:
    Streamer() : mQueue(kQueueLength) {}
    ~Streamer()
    {
        // Players left at exit: the thread ends with the process's statics.
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
    }

    static void StopStreamerAtExit() { Instance().StopForExit(); }

    static constexpr size_t kQueueLength = 4096;
    static constexpr int64_t kFirstFillFrames = StreamRing::kFrames / 4;
    static constexpr size_t kMaxOpenFiles = 32;

    void Run()
    {
        CallThreadHook(0);
        while (!mStop.load())
        {
            bool busy = false;
            FillRequest request{};
            while (!mStop.load() && mQueue.pop(request))
            {
                busy = true;
                Fill(request);
            }
            LogUnderruns();
            if (!busy)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        CallThreadHook(1);
    }

    void Fill(const FillRequest& request)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A ring of a client that has gone is not touched.
        const auto owner = std::find_if(mClients.begin(), mClients.end(),
                                        [&](const StreamClient* client) { return client->Holds(request.ring); });
        if (owner == mClients.end())
            return;
        StreamClient& client = **owner;
        StreamRing& ring = *request.ring;
        ring.queued.store(false);
        // A request queued for the ring's previous stream serves the current one.
        const uint32_t stream = ring.stream.load(std::memory_order_acquire);
        if (stream == 0)
            return;
        while (gStalled.load() && !mStop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (const int64_t delay = gReadDelayUs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        const SampleData* sample = ring.sample.load(std::memory_order_acquire);
        const uint64_t consumedBits = ring.consumed.load(std::memory_order_acquire);
        const uint64_t writtenBits = ring.written.load(std::memory_order_acquire);
        if (sample == nullptr || StreamIdOf(writtenBits) != stream || StreamIdOf(consumedBits) != stream)
            return;
        const int64_t written = StreamFramesOf(writtenBits);
        const int64_t consumed = StreamFramesOf(consumedBits);
        const StreamLayout layout = LayoutOf(ring, *sample);
        // Frames the voice has passed are not read any more.
        const int64_t from = std::max(written, consumed);
        // A stream's first fill reads a quarter ring, so that the voices
        // started together all get their first frames soon; later fills top
        // the ring up.
        const int64_t to = std::min<int64_t>(
            {consumed + StreamRing::kFrames, written == 0 ? from + kFirstFillFrames : INT64_MAX, layout.Length()});
        if (to <= from)
            return;

        // Lap by lap: each lap is one stretch of the file.
        bool read = true;
        int64_t index = from;
        while (index < to)
        {
            const int64_t lap = layout.LapAt(index);
            const int64_t first = layout.LapStart(lap) + index - layout.LapBase(lap);
            const int64_t frames = std::min(to - index, layout.LapEnd(lap) - first);
            if (frames <= 0)
                break;
            if (!Read(*sample, first, frames))
            {
                read = false;
                break;
            }
            Copy(*sample, ring, index, frames);
            index += frames;
        }
        if (!read)
        {
            ring.failedStream.store(stream, std::memory_order_release);
            if (!sample->failureLogged.exchange(true) && client.log != nullptr)
                client.log->Write(kLogError, sample->path + ": the sample file vanished, changed or cannot be read "
                                                            "while it plays; its voices are stopped");
            return;
        }
        // A stream stopped or let go of its loop meanwhile keeps what it had.
        uint64_t expected = writtenBits;
        ring.written.compare_exchange_strong(expected, PackStream(stream, index), std::memory_order_release,
                                             std::memory_order_relaxed);
    }

    /** Copies `frames` frames of the scratch buffer into the ring from the
        stream's frame `index` on (a mono sample's into its left channel only). */
    void Copy(const SampleData& sample, StreamRing& ring, int64_t index, int64_t frames)
    {
        const size_t channels = static_cast<size_t>(sample.fileChannels);
        auto slot = static_cast<size_t>(index % StreamRing::kFrames);
        for (size_t i = 0; i < static_cast<size_t>(frames); ++i)
        {
            ring.Left()[slot] = mScratch[i * channels];
            if (channels >= 2)
                ring.Right()[slot] = mScratch[i * channels + 1];
            slot = slot + 1 == StreamRing::kFrames ? 0 : slot + 1;
        }
    }

    /** Reads `frames` frames of the sample from `first` into the scratch buffer. */
    bool Read(const SampleData& sample, int64_t first, int64_t frames)
    {
        LibSndFile* file = OpenFor(sample);
        if (file == nullptr)
            return false;
        try
        {
            mScratch.resize(static_cast<size_t>(frames) * static_cast<size_t>(sample.fileChannels));
            if (LibSndFileLoader::Instance().sf_seek(file->GetHandle(), first, SEEK_SET) != first ||
                file->ReadFloatFrames(mScratch.data(), frames) != frames ||
                !dsp::AllFinite(mScratch.data(), mScratch.size()))
            {
                Forget(sample.path);
                return false;
            }
        }
        catch (const std::exception&)
        {
            return false;
        }
        return true;
    }

    /** The open file of a sample (least recently used closed first), after
        checking that it is still the file the head was read from. */
    LibSndFile* OpenFor(const SampleData& sample)
    {
        FileIdentity now;
        if (!ReadFileIdentity(sample.path, now) || now != sample.identity)
        {
            Forget(sample.path);
            return nullptr;
        }
        ++mUses;
        for (OpenFile& open : mFiles)
            if (open.path == sample.path && open.identity == sample.identity)
            {
                open.lastUse = mUses;
                return open.file.get();
            }
        if (mFiles.size() >= kMaxOpenFiles)
            mFiles.erase(std::min_element(mFiles.begin(), mFiles.end(),
                                          [](const OpenFile& a, const OpenFile& b) { return a.lastUse < b.lastUse; }));
        try
        {
            auto file = std::make_unique<LibSndFile>();
            if (!file->Open(sample.path.c_str(), SFM_READ) || !file->IsOpen() ||
                file->GetInfo().channels != sample.fileChannels || file->GetInfo().frames != sample.frames)
                return nullptr;
            mFiles.push_back({sample.path, sample.identity, std::move(file), mUses});
            return mFiles.back().file.get();
        }
        catch (const std::exception&)
        {
            return nullptr;
        }
    }

    void Forget(const std::string& path)
    {
        mFiles.erase(std::remove_if(mFiles.begin(), mFiles.end(), [&](const OpenFile& f) { return f.path == path; }),
                     mFiles.end());
    }

    void LogUnderruns()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto now = std::chrono::steady_clock::now();
        for (StreamClient* client : mClients)
        {
            const uint64_t count = client->underruns.load(std::memory_order_relaxed);
            if (count == client->loggedUnderruns || now - client->loggedAt < std::chrono::seconds(1))
                continue;
            if (client->log != nullptr)
                client->log->Write(kLogWarning, std::to_string(count - client->loggedUnderruns) +
                                                    " blocks of streamed voices ran out of sample data (" +
                                                    std::to_string(count) + " in all)");
            client->loggedUnderruns = count;
            client->loggedAt = now;
        }
    }

    std::mutex mLifecycle;
    /** Under mLifecycle: set by the process's exit, after which the thread never starts. */
    bool mStoppedForExit = false;
    /** Held by every fill: the rings and clients below, the open files. */
    std::mutex mMutex;
    std::vector<StreamClient*> mClients;
    std::vector<OpenFile> mFiles;
    uint64_t mUses = 0;
    std::vector<float> mScratch;
    boost::lockfree::queue<FillRequest, boost::lockfree::fixed_sized<true>> mQueue;
    std::atomic<uint32_t> mNextStream{1};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
} // namespace

bool ReadFileIdentity(const std::string& path, FileIdentity& identity)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return false;
    identity = IdentityOf(status);
    return true;
}

void SetPreloadFrames(uint32_t frames)
{
    gPreloadFrames.store(frames == 0 ? kDefaultPreloadFrames : frames);
}

void SetStreaming(bool on)
{
    gStreaming.store(on);
}

void SetWholeLoopSeconds(double seconds)
{
    gWholeLoopSeconds.store(seconds > 0.0 ? seconds : kDefaultWholeLoopSeconds);
}

uint32_t PreloadFrames()
{
    return gPreloadFrames.load();
}

double WholeLoopSeconds()
{
    return gWholeLoopSeconds.load();
}

bool FrameBounds::Fit(int64_t frames)
{
    const int64_t last = frames - 1;
    if (end < 0 || end > last)
        end = last;
    offset = std::min(offset, end);
    if (loopEnd < 0 || loopEnd > end)
        loopEnd = end;
    loopStart = std::min(loopStart, loopEnd);
    return loopEnd > loopStart;
}

DecodeScratch::DecodeScratch()
{
    // Fresh zero pages: only what the decodes touch comes into memory, and all of it goes with the load.
    void* block =
        ::mmap(nullptr, kWindowBytes + kFrameBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return;
    mWindow = static_cast<char*>(block);
    mFrames = reinterpret_cast<float*>(mWindow + kWindowBytes);
}

DecodeScratch::~DecodeScratch()
{
    if (mWindow != nullptr)
        ::munmap(mWindow, kWindowBytes + kFrameBytes);
}

float* DecodeScratch::Frames(size_t frames, size_t channels)
{
    if (mFrames != nullptr && frames * channels * sizeof(float) <= kFrameBytes)
        return mFrames;
    if (mOwnFrames.size() < frames * channels)
        mOwnFrames.resize(frames * channels);
    return mOwnFrames.data();
}

std::shared_ptr<const SampleData> AcquireSample(const SampleRequest& request, DecodeScratch& scratch,
                                                std::string& problem)
{
    // The file is opened first: what is held is read from the very file whose identity it keeps.
    FileWindow window(scratch.WindowBytes(), scratch.WindowSize());
    if (!window.Open(request.realPath.c_str()))
        return nullptr;
    const FileIdentity identity = IdentityOf(window.Status());
    // The key holds all that decides how much of the file is held.
    const bool streaming = gStreaming.load();
    std::string key = request.realPath + '\n' + std::to_string(identity.device) + ':' + std::to_string(identity.inode) +
                      ':' + std::to_string(identity.size) + ':' + std::to_string(identity.modifiedNs);
    if (streaming)
    {
        key += ':' + std::to_string(PreloadFrames()) + ':' + std::to_string(request.largestOffset) + ':' +
               std::to_string(WholeLoopSeconds());
        for (const FrameBounds& loop : request.loops)
            key += ':' + std::to_string(loop.end) + '/' + std::to_string(loop.loopStart) + '/' +
                   std::to_string(loop.loopEnd);
    }
    SampleCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (auto it = cache.samples.begin(); it != cache.samples.end();)
        it = it->second.expired() ? cache.samples.erase(it) : std::next(it);
    if (auto shared = cache.samples[key].lock())
        return shared;
    std::shared_ptr<const SampleData> sample = DecodeSample(request, window, scratch, identity, streaming, problem);
    if (sample)
        cache.samples[key] = sample;
    else
        cache.samples.erase(key);
    return sample;
}

StreamClient::~StreamClient()
{
    if (ringMemory != nullptr)
        ::munmap(ringMemory, ringBytes);
}

void RegisterStreamClient(StreamClient& client, uint32_t rings)
{
    Streamer::Instance().Register(client, rings);
}

void StartStreamer()
{
    Streamer::Instance().Start();
}

void UnregisterStreamClient(StreamClient& client)
{
    Streamer::Instance().Unregister(client);
}

void WithoutFills(const std::function<void()>& free)
{
    Streamer::Instance().WithoutFills(free);
}

StreamRing* StartStream(StreamClient& client, const SampleData& sample, int64_t loopStart, int64_t loopEnd)
{
    for (uint32_t i = 0; i < client.ringCount; ++i)
    {
        StreamRing* ring = client.Ring(i);
        bool free = false;
        if (ring->taken.load(std::memory_order_relaxed) || !ring->taken.compare_exchange_strong(free, true))
            continue;
        Streamer& streamer = Streamer::Instance();
        const uint32_t stream = streamer.NextStream();
        ring->sample.store(&sample, std::memory_order_relaxed);
        ring->loopStart.store(loopStart, std::memory_order_relaxed);
        ring->loopEnd.store(loopEnd, std::memory_order_relaxed);
        ring->tailLap.store(StreamLayout::kLoopsOn, std::memory_order_relaxed);
        ring->written.store(PackStream(stream, 0), std::memory_order_relaxed);
        ring->consumed.store(PackStream(stream, 0), std::memory_order_relaxed);
        ring->stream.store(stream, std::memory_order_release);
        streamer.Queue(*ring);
        return ring;
    }
    return nullptr;
}

void EndStream(StreamRing& ring)
{
    ring.stream.store(0);
    ring.taken.store(false);
}

StreamLayout LayoutOf(const StreamRing& ring, const SampleData& sample)
{
    StreamLayout layout;
    layout.head = sample.heldFrames;
    layout.frames = sample.frames;
    layout.loopStart = ring.loopStart.load(std::memory_order_relaxed);
    layout.loopEnd = ring.loopEnd.load(std::memory_order_relaxed);
    layout.tailLap = ring.tailLap.load(std::memory_order_acquire);
    return layout;
}

void ConsumeStream(StreamRing& ring, int64_t index)
{
    const uint32_t stream = ring.stream.load(std::memory_order_relaxed);
    const SampleData* sample = ring.sample.load(std::memory_order_relaxed);
    if (stream == 0 || sample == nullptr)
        return;
    ring.consumed.store(PackStream(stream, index), std::memory_order_release);
    const int64_t written = StreamWritten(ring, stream);
    // A fill once a quarter of the ring is free, until the stream's end is in.
    if (written < LayoutOf(ring, *sample).Length() &&
        written - index < static_cast<int64_t>(StreamRing::kFrames) * 3 / 4)
        Streamer::Instance().Queue(ring);
}

uint32_t EndStreamLoop(StreamRing& ring, uint32_t stream, int64_t lap)
{
    const SampleData* sample = ring.sample.load(std::memory_order_relaxed);
    if (sample == nullptr || ring.stream.load(std::memory_order_relaxed) != stream)
        return stream;
    StreamLayout layout = LayoutOf(ring, *sample);
    // What the ring holds up to the lap's end stays; later laps are read again as the sample's tail.
    const int64_t kept = layout.Index(lap, layout.LapEnd(lap));
    Streamer& streamer = Streamer::Instance();
    const uint32_t next = streamer.NextStream();
    ring.tailLap.store(lap, std::memory_order_release);
    ring.consumed.store(PackStream(next, StreamFramesOf(ring.consumed.load(std::memory_order_relaxed))),
                        std::memory_order_release);
    ring.stream.store(next, std::memory_order_release);
    // A fill that ends meanwhile under the old id fails to publish, or is cut back here.
    uint64_t written = ring.written.load(std::memory_order_acquire);
    while (!ring.written.compare_exchange_weak(written, PackStream(next, std::min(StreamFramesOf(written), kept)),
                                               std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    streamer.Queue(ring);
    return next;
}

bool WaitForStream(StreamRing& ring, uint32_t stream, int64_t from, int64_t index)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ring.consumed.store(PackStream(stream, from), std::memory_order_release);
    while (StreamWritten(ring, stream) <= index)
    {
        if (ring.failedStream.load(std::memory_order_acquire) == stream ||
            ring.stream.load(std::memory_order_relaxed) != stream || std::chrono::steady_clock::now() >= deadline)
            return false;
        Streamer::Instance().Queue(ring);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void SetStreamReadDelay(std::chrono::microseconds delay)
{
    gReadDelayUs.store(delay.count());
}

void SetStreamStalled(bool stalled)
{
    gStalled.store(stalled);
}
} // namespace SfzPlayer
} // namespace Quilvane
