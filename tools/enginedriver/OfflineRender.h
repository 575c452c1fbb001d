#pragma once
// Renders a fixed length of audio through a prepared EngineHost: parameter
// values set at the start and notes at given times, delivered with the slice
// whose start they fall in (events carry no frame offset inside a slice), in
// host blocks of whole slices.

#include "EngineHost.h"

#include <cstdint>
#include <vector>

namespace Quilvane
{
namespace EngineDriver
{
/** A note on MIDI channel 1: key and velocity from `seconds` on, released
    `duration` seconds later. */
struct NoteRequest
{
    double seconds = 0.0;
    uint8_t key = 60;
    uint8_t velocity = 100;
    double duration = 0.0;
};

/** A parameter value set before the first slice. */
struct ParameterRequest
{
    uint32_t id = 0;
    float value = 0.0f;
};

struct RenderRequest
{
    double seconds = 0.0;
    std::vector<ParameterRequest> parameters;
    std::vector<NoteRequest> notes;
};

class OfflineRender
{
public:
    /** Frames per host block; a block holds as many whole slices as fit (one
        at least). */
    static constexpr uint32_t kHostBlockFrames = 512;

    /** Schedules the request for `host`, which must be prepared, and
        allocates the output: Run() allocates nothing. */
    OfflineRender(EngineHost& host, const RenderRequest& request);

    /** Frames rendered: the request's length at the host's rate, rounded. */
    uint64_t GetFrameCount() const { return mFrameCount; }
    /** Slices run: enough to cover every frame. */
    uint64_t GetSliceCount() const { return mSliceCount; }

    /** Runs every slice and block; false when the processor refused a slice
        or the host was not prepared. */
    bool Run();

    /** The channels interleaved, GetFrameCount() frames. */
    const std::vector<float>& GetInterleaved() const { return mInterleaved; }

private:
    /** Events of one kind, sorted by the frame they take effect at. */
    template <class TRecord>
    struct Timeline
    {
        std::vector<uint64_t> frames;
        std::vector<TRecord> records;
        size_t next = 0;

        /** How many records from `next` on start before `endFrame`. */
        uint32_t CountBefore(uint64_t endFrame) const;
    };

    EngineHost& mHost;
    uint64_t mFrameCount = 0;
    uint64_t mSliceCount = 0;
    Timeline<Processor::ParameterChange> mParameters;
    Timeline<Processor::MidiRecord> mMidi;
    std::vector<float> mInterleaved;
};
} // namespace EngineDriver
} // namespace Quilvane
