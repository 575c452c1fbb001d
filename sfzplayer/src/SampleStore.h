#pragma once
// Samples as the player holds them: a head in memory (or the whole sample),
// shared process-wide between every player that loads the same file, and the
// rest streamed from disk into per-voice rings by one streaming thread.
//
// Threads: AcquireSample on loader threads; the ring calls marked "audio side"
// never allocate, lock or touch a file; everything else of the streamer runs
// on its own thread, which requests reach through a lock-free queue.

#include <sfzplayer/SfzPlayer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Quilvane
{
namespace SfzPlayer
{
struct LoadLog;

/** What tells a file apart from the one that replaced it. */
struct FileIdentity
{
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

/** The identity of the file at `path`, or nothing when it cannot be read. */
bool ReadFileIdentity(const std::string& path, FileIdentity& identity);

/** A sample: its first `heldFrames` frames decoded, one float vector per
    channel (one or two); the rest, when there is any, is streamed. */
struct SampleData
{
    std::vector<float> left;
    std::vector<float> right; // empty for a mono sample
    double sampleRate = 44100.0;
    /** Frames of the whole sample. */
    int64_t frames = 0;
    /** Frames held in memory: all of them, or the head. */
    int64_t heldFrames = 0;
    /** Channels of the file. */
    int fileChannels = 1;
    std::string path;
    FileIdentity identity;
    /** Set once the file's loss has been logged. */
    mutable std::atomic<bool> failureLogged{false};

    bool Whole() const { return heldFrames >= frames; }
};

/** What a loader asks of a sample. */
struct SampleRequest
{
    std::string realPath;
    /** The largest region offset into it: the head reaches past it. */
    int64_t largestOffset = 0;
    /** Held whole (a region loops over it). */
    bool whole = false;
};

/** The sample of `request`, shared with every other user of the same file,
    head length and form; null when it cannot be read or is refused (then
    `problem` says why, when there is more to say than that). Reads only the
    head of a streamed sample. */
std::shared_ptr<const SampleData> AcquireSample(const SampleRequest& request, std::string& problem);

/** Frames of a streamed sample's head past the largest offset (SetPreloadFrames). */
uint32_t PreloadFrames();

/** A ring that a voice layer plays a streamed sample's rest from. */
struct StreamRing
{
    /** Frames a ring holds. */
    static constexpr uint32_t kFrames = 32768;

    /** Its two channels, kFrames floats each. */
    float* left = nullptr;
    float* right = nullptr;
    /** Taken by a layer (audio side). */
    std::atomic<bool> taken{false};
    /** The stream's number, unique in the process; 0 when idle. */
    std::atomic<uint32_t> stream{0};
    std::atomic<const SampleData*> sample{nullptr};
    /** (stream << 32) | frames past the head written so far. */
    std::atomic<uint64_t> written{0};
    /** (stream << 32) | the first frame past the head the voice still reads. */
    std::atomic<uint64_t> consumed{0};
    /** A fill is queued. */
    std::atomic<bool> queued{false};
    /** The stream whose file vanished, changed or cannot be read. */
    std::atomic<uint32_t> failedStream{0};
};

/** A player's part of the streaming: its rings and its underrun count. */
struct StreamClient
{
    StreamClient() = default;
    ~StreamClient();
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    std::vector<std::unique_ptr<StreamRing>> rings;
    /** The rings' samples: fresh zero pages, in memory only once a ring is used. */
    void* ringMemory = nullptr;
    size_t ringBytes = 0;
    std::atomic<uint64_t> underruns{0};
    const LoadLog* log = nullptr;
    /** Streamer side: the count last logged and when. */
    uint64_t loggedUnderruns = 0;
    std::chrono::steady_clock::time_point loggedAt{};
};

/** Builds `rings` rings for the client and registers it with the streamer. */
void RegisterStreamClient(StreamClient& client, uint32_t rings);
/** Starts the streaming thread unless it runs (a registered client loaded a
    streamed sample); it ends with the last client. */
void StartStreamer();
/** Unregisters it; afterwards the streamer touches none of its rings. */
void UnregisterStreamClient(StreamClient& client);
/** Runs `free` while no fill runs: what it frees cannot be read by the streamer. */
void WithoutFills(const std::function<void()>& free);

/** Audio side: a free ring of the client, set to stream `sample` from its
    head's end, its first fill queued; null when every ring is taken. */
StreamRing* StartStream(StreamClient& client, const SampleData& sample);
/** Audio side: gives the ring back. */
void EndStream(StreamRing& ring);
/** Audio side: the voice reads no frame below `frame` (of the whole sample)
    any more; queues a fill when the ring has room for one. */
void ConsumeStream(StreamRing& ring, int64_t frame);

/** Test hooks: every read of the streamer waits `delay` first; while
    stalled, the streamer reads nothing. */
void SetStreamReadDelay(std::chrono::microseconds delay);
void SetStreamStalled(bool stalled);

/** Audio side: frames past the head written for `stream` (0 once the ring serves another). */
inline int64_t StreamWritten(const StreamRing& ring, uint32_t stream)
{
    const uint64_t written = ring.written.load(std::memory_order_acquire);
    return static_cast<uint32_t>(written >> 32) == stream ? static_cast<int64_t>(written & 0xffffffffu) : 0;
}

/** Calls the thread hook of SetThreadHook (0 start, 1 end) on the calling thread. */
void CallThreadHook(int event);
} // namespace SfzPlayer
} // namespace Quilvane
