#pragma once
// A feedback stream for the widgets' tests: the ring a processing thread
// would fill, written here with a sine, and the frequency list of a scope
// written into its fake data parameter.

#include "ParamFixture.h"

#include "Utils/SampleFifo.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace widgetstest
{
class FakeStream
{
public:
    explicit FakeStream(float rate) : mRate(rate) { mFifo.SetSampleRate(rate); }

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

    Quilvane::JuceQuilvaneLib::SampleFifo mFifo;
    float mRate;
    std::size_t mWritten = 0;
    std::vector<float> mBlock;
};

/** Writes the list into the data parameter as the engine would (a change). */
inline void SetFrequencies(ParamBuilder& builder, unsigned dataParamId, const std::vector<float>& list)
{
    FakeController* controller = builder.Controller(dataParamId);
    controller->mData.assign(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(float));
    controller->Change(0.0f);
}
} // namespace widgetstest
