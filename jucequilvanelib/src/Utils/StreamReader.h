#pragma once
// The editor's side of one feedback stream: the only consumer of the stream's
// ring, on the message thread. Every widget bound to the stream listens to
// the one reader; a pull takes what the ring holds and hands the values, in
// order, to every listener, so each sees every value once whichever of them
// pulled. A pull never waits: while a resize holds the ring's hand-over flag
// it takes nothing, and the values wait for the next pull. The reader is
// attached to the ring while it lives: the ring exists while an editor shows
// the stream, and the reader must end before the buffer does.

#include "Utils/SampleFifo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class StreamReader
{
public:
    /** Values taken from the ring in one copy at most. */
    static constexpr std::uint32_t kChunk = 2048;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The next values of the stream, in order. */
        virtual void OnStreamValues(const float* values, std::uint32_t count) = 0;
    };

    /** The reader of a stream's ring, the one the controller answers for the
        stream parameter (one reader per ring while a widget holds it); null
        for no ring. Message thread. */
    static std::shared_ptr<StreamReader> For(SampleFifo* fifo);

    explicit StreamReader(SampleFifo& fifo);
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    /** Takes what the ring holds and hands it to every listener; answers the
        number of values taken. Allocates nothing. */
    std::uint32_t Pull();
    float GetSampleRate() const;
    /** Places of a ring at the stream's rate (the most a pull takes), known
        without taking the ring's hand-over flag. */
    std::uint32_t GetCapacity() const;

private:
    SampleFifo& mFifo;
    const SampleFifo::Attachment mAttachment;
    std::vector<Listener*> mListeners;
    std::vector<float> mChunk;
};
} // namespace Quilvane::JuceQuilvaneLib
