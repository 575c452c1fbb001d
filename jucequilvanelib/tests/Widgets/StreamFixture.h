#pragma once
// A feedback stream for the widgets' tests: the ring a processing thread
// would fill, written here with a sine, and the frequency list of a scope
// written into its fake data parameter.

#include "ParamFixture.h"

#include "Utils/SampleFifo.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace widgetstest
{
class FakeStream
{
public:
    /** Attached as a reader would be, so the ring exists before the widgets'
        readers attach (the tests write before and after their build). */
    explicit FakeStream(float rate) : mFifo(LastingBuffer()), mAttached(mFifo), mRate(rate)
    {
        mFifo.SetSampleRate(rate);
    }

    /** Writes `seconds` of a sine of that frequency and amplitude; answers
        whether the ring took all of it. */
    bool Play(float frequency, float amplitude, float seconds)
    {
        const auto count = static_cast<std::size_t>(seconds * mRate);
        mBlock.resize(count);
        for (std::size_t n = 0; n < count; ++n, ++mWritten)
            mBlock[n] = amplitude * std::sin(2.0f * 3.14159265f * frequency * static_cast<float>(mWritten) / mRate);
        return mFifo.Write(mBlock.data(), static_cast<std::uint32_t>(count)) == count;
    }

    Quilvane::JuceQuilvaneLib::SampleFifo& mFifo;
    const Quilvane::JuceQuilvaneLib::SampleFifo::Attachment mAttached;
    float mRate;
    std::size_t mWritten = 0;
    std::vector<float> mBlock;

private:
    /** A buffer that lives until the process ends, as a controller's buffers
        outlive its editor: the widgets' readers, which the base fixture
        deletes after this stream, leave it last. */
    static Quilvane::JuceQuilvaneLib::SampleFifo& LastingBuffer()
    {
        static std::deque<Quilvane::JuceQuilvaneLib::SampleFifo> buffers;
        return buffers.emplace_back();
    }
};

/** Writes the list into the data parameter as the engine would (a change). */
inline void SetFrequencies(ParamBuilder& builder, unsigned dataParamId, const std::vector<float>& list)
{
    FakeController* controller = builder.Controller(dataParamId);
    controller->mData.assign(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(float));
    controller->Change(0.0f);
}
} // namespace widgetstest
