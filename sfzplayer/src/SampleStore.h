#pragma once
// Samples as the player holds them: a head in memory (or the whole sample),
// shared process-wide between every player that loads the same file, and the
// rest streamed from disk into per-voice rings by one streaming thread.
//
// Threads: AcquireSample on loader threads; the ring calls marked "audio side"
// never allocate, lock or touch a file; everything else of the streamer runs
// on its own thread, which requests reach through a lock-free queue.

#include <sfzplayer/SfzPlayer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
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

/** A region's frame bounds in a sample, -1 standing for the sample's last
    frame until fitted. */
struct FrameBounds
{
    int64_t offset = 0;
    int64_t end = -1;
    int64_t loopStart = 0;
    int64_t loopEnd = -1;

    /** Fits the bounds to a sample of `frames` frames; false when the loop
        has no length (and cannot repeat). */
    bool Fit(int64_t frames);
};

/** What a loader asks of a sample. */
struct SampleRequest
{
    std::string realPath;
    /** The largest region offset into it: the head reaches past it. */
    int64_t largestOffset = 0;
    /** The loops of the regions that loop over it: a loop of at most
        WholeLoopSeconds holds the sample whole; the head reaches past the
        end of a longer one that would stream less than a ring of it. */
    std::vector<FrameBounds> loops;
};

/** What one load's decodes read through, kept warm from sample to sample:
    the file's bytes as read ahead and the frames before they are split into
    channels. Its memory is mapped for the load alone and given back whole. */
class DecodeScratch
{
public:
    DecodeScratch();
    ~DecodeScratch();
    DecodeScratch(const DecodeScratch&) = delete;
    DecodeScratch& operator=(const DecodeScratch&) = delete;

    /** The bytes a file's window may use (null when nothing could be mapped). */
    char* WindowBytes() const { return mWindow; }
    size_t WindowSize() const { return mWindow != nullptr ? kWindowBytes : 0; }
    /** Room for `frames` frames of `channels` channels (the chunk fits it), or null. */
    float* Frames(size_t frames, size_t channels);

    /** The largest window a decode reads at once. */
    static constexpr size_t kWindowBytes = size_t(1) << 20;
    /** The frames' room in bytes. */
    static constexpr size_t kFrameBytes = size_t(256) << 10;

private:
    char* mWindow = nullptr;
    float* mFrames = nullptr;
    std::vector<float> mOwnFrames;
};

/** The sample of `request`, shared with every other user of the same file,
    head length and form; null when it cannot be read or is refused (then
    `problem` says why, when there is more to say than that). Reads only the
    head of a streamed sample, through the load's `scratch`. */
std::shared_ptr<const SampleData> AcquireSample(const SampleRequest& request, DecodeScratch& scratch,
                                                std::string& problem);

/** Frames of a streamed sample's head past the largest offset (SetPreloadFrames). */
uint32_t PreloadFrames();
/** The longest loop that holds its sample whole, in seconds (SetWholeLoopSeconds). */
double WholeLoopSeconds();

/** Stream ids take the high bits of a ring's packed counters, frames the rest. */
constexpr int kStreamIdBits = 24;
constexpr uint64_t kStreamFrameMask = (uint64_t{1} << (64 - kStreamIdBits)) - 1;

/** A ring's stream id and frame count in one word. */
inline uint64_t PackStream(uint32_t stream, int64_t frames)
{
    return (static_cast<uint64_t>(stream) << (64 - kStreamIdBits)) | (static_cast<uint64_t>(frames) & kStreamFrameMask);
}
inline uint32_t StreamIdOf(uint64_t packed)
{
    return static_cast<uint32_t>(packed >> (64 - kStreamIdBits));
}
inline int64_t StreamFramesOf(uint64_t packed)
{
    return static_cast<int64_t>(packed & kStreamFrameMask);
}

/** How a stream runs through its sample: from the head's end on, and when
    its loop reaches past the head, round the loop lap after lap: lap 0 runs
    from the head's end to the loop's end, each later lap from the loop's
    start (or the head's end, where the loop starts in the head) to its end,
    and lap `tailLap` (once a sustain loop is let go) on to the sample's end.
    The stream's frames are numbered from 0 in that order. */
struct StreamLayout
{
    static constexpr int64_t kLoopsOn = INT64_MAX;

    int64_t head = 0;
    int64_t frames = 0;
    int64_t loopStart = 0;
    /** Below the head: nothing of the loop streams, the stream runs straight on. */
    int64_t loopEnd = -1;
    int64_t tailLap = kLoopsOn;

    bool Loops() const { return loopEnd >= head; }
    /** The first frame of the sample that lap `lap` streams. */
    int64_t LapStart(int64_t lap) const { return lap == 0 || !Loops() ? head : std::max(loopStart, head); }
    /** One past the last frame of the sample that lap `lap` streams. */
    int64_t LapEnd(int64_t lap) const { return Loops() && lap < tailLap ? loopEnd + 1 : frames; }
    /** The stream's number of the first frame lap `lap` streams. */
    int64_t LapBase(int64_t lap) const
    {
        return lap == 0 || !Loops() ? 0 : (loopEnd + 1 - head) + (lap - 1) * (loopEnd + 1 - LapStart(1));
    }
    /** The stream's number of `frame` of the sample, played in lap `lap`. */
    int64_t Index(int64_t lap, int64_t frame) const { return LapBase(lap) + frame - LapStart(lap); }
    /** The lap that the stream's frame `index` lies in. */
    int64_t LapAt(int64_t index) const
    {
        const int64_t first = loopEnd + 1 - head;
        if (!Loops() || index < first || tailLap == 0)
            return 0;
        return std::min(tailLap, 1 + (index - first) / (loopEnd + 1 - LapStart(1)));
    }
    /** The stream's frames in all (kLoopsOn while it loops on). */
    int64_t Length() const
    {
        if (!Loops())
            return frames - head;
        return tailLap == kLoopsOn ? kLoopsOn : Index(tailLap, frames);
    }
};

/** A ring that a voice layer plays a streamed sample's rest from. The
    rings of a player lie in fresh zero pages, each this header followed by its
    samples: all zero bits is an idle ring, so a ring costs memory only once it
    is used (StartStream sets everything a stream reads). */
struct StreamRing
{
    /** Frames a ring holds. */
    static constexpr uint32_t kFrames = 32768;
    /** Bytes of the header, which the ring's samples follow. */
    static constexpr size_t kHeaderBytes = 128;
    /** Bytes from one ring to the next. */
    static constexpr size_t kStride = kHeaderBytes + size_t(2) * kFrames * sizeof(float);

    /** Its two channels, kFrames floats each (a mono sample streams into the left one only). */
    float* Left() { return reinterpret_cast<float*>(reinterpret_cast<char*>(this) + kHeaderBytes); }
    float* Right() { return Left() + kFrames; }
    /** Taken by a layer (audio side). */
    std::atomic<bool> taken;
    /** The stream's number, unique in the process; 0 when idle. */
    std::atomic<uint32_t> stream;
    std::atomic<const SampleData*> sample;
    /** The stream's loop (StreamLayout), set before the stream starts. */
    std::atomic<int64_t> loopStart;
    std::atomic<int64_t> loopEnd;
    std::atomic<int64_t> tailLap;
    /** PackStream(stream, the stream's frames written so far). */
    std::atomic<uint64_t> written;
    /** PackStream(stream, the first of the stream's frames the voice still reads). */
    std::atomic<uint64_t> consumed;
    /** A fill is queued. */
    std::atomic<bool> queued;
    /** The stream whose file vanished, changed or cannot be read. */
    std::atomic<uint32_t> failedStream;
};
static_assert(std::is_aggregate_v<StreamRing> && std::is_trivially_destructible_v<StreamRing> &&
                  std::is_trivially_default_constructible_v<StreamRing>,
              "a ring lives in the zero pages as they are");
static_assert(sizeof(StreamRing) <= StreamRing::kHeaderBytes, "the ring's samples follow its header");

/** A player's part of the streaming: its rings and its underrun count. */
struct StreamClient
{
    StreamClient() = default;
    ~StreamClient();
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    /** The rings, StreamRing::kStride bytes apart in fresh zero pages, in
        memory only once a ring is used. */
    void* ringMemory = nullptr;
    size_t ringBytes = 0;
    uint32_t ringCount = 0;
    StreamRing* Ring(uint32_t index) const
    {
        return reinterpret_cast<StreamRing*>(static_cast<char*>(ringMemory) + size_t(index) * StreamRing::kStride);
    }
    bool Holds(const StreamRing* ring) const
    {
        const char* at = reinterpret_cast<const char*>(ring);
        const char* base = static_cast<const char*>(ringMemory);
        return ringMemory != nullptr && at >= base && at < base + size_t(ringCount) * StreamRing::kStride;
    }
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
    head's end (round the loop [loopStart, loopEnd] when loopEnd is not
    below the head), its first fill queued; null when every ring is taken. */
StreamRing* StartStream(StreamClient& client, const SampleData& sample, int64_t loopStart, int64_t loopEnd);
/** Audio side: gives the ring back. */
void EndStream(StreamRing& ring);
/** The layout of the ring's current stream. */
StreamLayout LayoutOf(const StreamRing& ring, const SampleData& sample);
/** Audio side: the voice reads none of the stream's frames below `index`
    any more; queues a fill when the ring has room for one. */
void ConsumeStream(StreamRing& ring, int64_t index);
/** Audio side: the stream stops looping after lap `lap` and runs on to the
    sample's end; what was read of later laps is dropped. Answers the
    stream's new id (the ring's frames up to the lap's end stay). */
uint32_t EndStreamLoop(StreamRing& ring, uint32_t stream, int64_t lap);
/** Audio side, offline only: waits until the stream's frame `index` is in
    (true), the stream failed or 5 s passed (false); the voice reads no frame
    below `from` any more. */
bool WaitForStream(StreamRing& ring, uint32_t stream, int64_t from, int64_t index);

/** Test hooks: every read of the streamer waits `delay` first; while
    stalled, the streamer reads nothing. */
void SetStreamReadDelay(std::chrono::microseconds delay);
void SetStreamStalled(bool stalled);

/** Audio side: the stream's frames written for `stream` (0 once the ring serves another). */
inline int64_t StreamWritten(const StreamRing& ring, uint32_t stream)
{
    const uint64_t written = ring.written.load(std::memory_order_acquire);
    return StreamIdOf(written) == stream ? StreamFramesOf(written) : 0;
}

/** Calls the thread hook of SetThreadHook (0 start, 1 end) on the calling thread. */
void CallThreadHook(int event);
} // namespace SfzPlayer
} // namespace Quilvane
