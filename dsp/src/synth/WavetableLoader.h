#pragma once
// The asynchronous wavetable loader of one layer: a worker task on the
// process's shared background threads (BackgroundTask) that rests until its owner asks, reads a wavetable file (frames
// of 2048 samples) or takes the built-in table, band-limits every frame into its nine mip-map levels on up to four
// threads, and leaves the result for its owner, which takes it by exchanging vectors without a lock. The same worker
// frees the table that the owner gives back, so the audio thread never allocates or frees mip-map memory.

#include "oscillators/WavetableBandLimit.h"
#include "dsp/WavetableShapes.h"

#include "framework/BackgroundTask.h"

#include "WorkerStop.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::ChromalyShared
{
/** Hand-over protocol of the owner (the processor's command step):
    1. While mLoadRequest reads 0 it may write mPath (at most 256 bytes;
       empty asks for the built-in table) and then set mLoadRequest to 1
       and call Notify.
    2. When mLoadRequest reads 0 again the load has ended. When
       mLoadSucceeded reads 1, the owner exchanges mMipMaps with its active
       table and sets mDiscardRequested to 1 when the table it gave back
       holds records, then calls Notify; when it reads 0 the load failed (a
       bad file, an exception) and the owner keeps its active table.
    3. It gives the new records to its oscillators.
    The flags are sequentially consistent atomics; no mutex. */
class WavetableLoader
{
public:
    /** The longest path the owner may write. */
    static constexpr std::size_t kMaxPathSize = 256;
    /** Frames of the built-in table. */
    static constexpr std::uint32_t kBuiltInFrameCount = dsp::WavetableShapes::kBuiltInFrameCount;

    /** Starts the worker task. */
    WavetableLoader();
    /** After a flag was set: wakes the worker (lock-free, for the audio thread). */
    void Notify() { mWorker.Signal(); }
    /** Stops the worker (waiting for a load under way) and frees the table. */
    ~WavetableLoader();
    WavetableLoader(const WavetableLoader&) = delete;
    WavetableLoader& operator=(const WavetableLoader&) = delete;

    /** One complete load on the calling thread: the built-in table for an
        empty path (band-limited at build time; every loader gets a copy of
        its levels), else the file. True when mMipMaps holds the new table;
        false (mMipMaps then holds nothing the owner may use) when the file
        could not be read. Exceptions of the band-limiting pass through. */
    bool Load();
    /** Rebuilds mMipMaps from `count` consecutive frames of 2048 samples,
        in four chunks on up to three extra threads. */
    void ComputeMipMaps(const float* frames, std::uint32_t count);
    /** Reads the file named by mPath into `samples` (first channel, whole
        frames, at most 256); `frameCount` receives the frames. False for a
        path that is not a regular file, a file that cannot be opened or one
        without a complete frame. */
    bool ReadWavetableFile(std::vector<float>& samples, std::uint32_t& frameCount);

    /** The four built-in frames (sine, triangle, falling ramp, square),
        2048 samples each. */
    static const std::vector<float>& BuiltInTable();
    /** The built-in table's records, band-limited at build time (the first
        caller copies their levels in; the initialisation of a function
        static is thread-safe): read-only, for any number of players at once.
        A loader that takes the built-in table copies their levels. */
    static const std::vector<dsp::MipMapFrame>& SharedBuiltInRecords();

    std::vector<char> mPath;
    std::vector<dsp::MipMapFrame> mMipMaps;
    std::atomic<std::uint32_t> mLoadRequest{0};
    /** Set when the loader is destroyed, before its worker task stops. */
    WorkerStop mStop;
    std::atomic<std::uint8_t> mDiscardRequested{0};
    /** Written before mLoadRequest returns to 0: 1 when the load produced a
        table, 0 when it failed. */
    std::atomic<std::uint8_t> mLoadSucceeded{0};

private:
    /** One run of the worker: a requested load, then a requested discard; true while a flag is
        still set (the next run one period later). */
    bool Poll();
    /** Frees the records the owner gave back, last first. */
    void DiscardRecords();

    dsp::BackgroundTask mWorker;
};
} // namespace Quilvane::ChromalyShared
