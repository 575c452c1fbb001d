#include "OfflineRender.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Quilvane
{
namespace EngineDriver
{
namespace
{
using Processor::MidiRecord;
using Processor::ParameterChange;

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;

uint64_t SecondsToFrame(double seconds, float sampleRate)
{
    return seconds <= 0.0 ? 0 : static_cast<uint64_t>(std::llround(seconds * sampleRate));
}

/** Splits (frame, order, record) entries, sorted, into the timeline's arrays. */
template <class TTimeline, class TEntry>
void FillTimeline(TTimeline& timeline, std::vector<TEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (const TEntry& entry : entries)
    {
        timeline.frames.push_back(std::get<0>(entry));
        timeline.records.push_back(std::get<2>(entry));
    }
}
} // namespace

template <class TRecord>
uint32_t OfflineRender::Timeline<TRecord>::CountBefore(uint64_t endFrame) const
{
    size_t end = next;
    while (end < frames.size() && frames[end] < endFrame)
        ++end;
    return static_cast<uint32_t>(end - next);
}

OfflineRender::OfflineRender(EngineHost& host, const RenderRequest& request) : mHost(host)
{
    const float rate = host.GetPreparedSampleRate();
    const uint32_t slice = host.GetPreparedSliceSize();
    mFrameCount = SecondsToFrame(request.seconds, rate);
    mSliceCount = slice > 0 ? (mFrameCount + slice - 1) / slice : 0;

    std::vector<std::tuple<uint64_t, int, ParameterChange>> parameters;
    for (const ParameterRequest& parameter : request.parameters)
    {
        const ParameterChange change{static_cast<int32_t>(parameter.id), 0, parameter.value};
        parameters.emplace_back(0, 0, change);
    }
    FillTimeline(mParameters, std::move(parameters));

    // At one frame a release goes before a new note, so a key struck again
    // where its previous note ends sounds.
    std::vector<std::tuple<uint64_t, int, MidiRecord>> midi;
    for (const NoteRequest& note : request.notes)
    {
        midi.emplace_back(SecondsToFrame(note.seconds, rate), 1, MakeMidiMessage(kNoteOn, note.key, note.velocity));
        midi.emplace_back(SecondsToFrame(note.seconds + note.duration, rate), 0,
                          MakeMidiMessage(kNoteOff, note.key, 0));
    }
    FillTimeline(mMidi, std::move(midi));

    mInterleaved.assign(mFrameCount * host.GetOutputCount(), 0.0f);
}

bool OfflineRender::Run()
{
    const uint32_t slice = mHost.GetPreparedSliceSize();
    if (slice == 0)
        return mFrameCount == 0; // the host was not prepared
    const uint32_t channels = mHost.GetOutputCount();
    const uint64_t slicesPerBlock = std::max<uint64_t>(1, kHostBlockFrames / slice);
    bool allRendered = true;
    uint64_t sliceIndex = 0;
    while (sliceIndex < mSliceCount)
    {
        const uint64_t blockEnd = std::min(mSliceCount, sliceIndex + slicesPerBlock);
        for (; sliceIndex < blockEnd; ++sliceIndex)
        {
            const uint64_t start = sliceIndex * slice;
            const uint32_t parameterCount = mParameters.CountBefore(start + slice);
            const uint32_t midiCount = mMidi.CountBefore(start + slice);
            allRendered &= mHost.ProcessSlice(mParameters.records.data() + mParameters.next, parameterCount,
                                              mMidi.records.data() + mMidi.next, midiCount);
            mParameters.next += parameterCount;
            mMidi.next += midiCount;

            // The last slice may reach past the requested length.
            const uint64_t frames = std::min<uint64_t>(slice, mFrameCount - start);
            float* out = mInterleaved.data() + start * channels;
            for (uint32_t channel = 0; channel < channels; ++channel)
            {
                const float* samples = mHost.GetOutput(channel);
                for (uint64_t frame = 0; frame < frames; ++frame)
                    out[frame * channels + channel] = samples[frame];
            }
        }
        mHost.EndBlock();
    }
    return allRendered;
}
} // namespace EngineDriver
} // namespace Quilvane
