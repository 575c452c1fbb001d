#include "convolution/ConvolutionHead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace Quilvane::dsp
{
ConvolutionHead::~ConvolutionHead()
{
    Release();
}

void ConvolutionHead::Release()
{
    for (int c = 0; c < 2; ++c)
    {
        ippsFree(filterSetup[c]);
        ippsFree(delayLine[c]);
        ippsFree(work[c]);
        filterSetup[c] = nullptr;
        delayLine[c] = nullptr;
        work[c] = nullptr;
    }
}

void SetupHead(ConvolutionHead& head, std::uint64_t tapCount, bool monoImpulse)
{
    head.Release();
    head.tapCount = tapCount;
    head.monoImpulse = monoImpulse ? 1 : 0;
    head.reserved = 0;
    if (tapCount == 0)
        return;
    int setupSize = 0;
    int bufferSize = 0;
    if (ippsFIRSRGetSize(static_cast<int>(tapCount), ipp32f, &setupSize, &bufferSize) != ippStsNoErr)
        throw std::bad_alloc();
    for (int c = 0; c < 2; ++c)
    {
        head.filterSetup[c] = ippsMalloc_8u(std::max(setupSize, 1));
        head.work[c] = ippsMalloc_8u(std::max(bufferSize, 1));
        head.delayLine[c] = tapCount > 1 ? ippsMalloc_32f(static_cast<int>(tapCount - 1)) : nullptr;
        if (head.filterSetup[c] == nullptr || head.work[c] == nullptr || (tapCount > 1 && head.delayLine[c] == nullptr))
        {
            head.Release();
            throw std::bad_alloc();
        }
        // A filter with all-zero taps until the engine loads the impulse.
        std::vector<float> zeros(tapCount, 0.0f);
        ippsFIRSRInit_32f(zeros.data(), static_cast<int>(tapCount), ippAlgAuto,
                          reinterpret_cast<IppsFIRSpec_32f*>(head.filterSetup[c]));
    }
    ClearHead(head);
}

void LoadHeadTaps(ConvolutionHead& head, std::uint32_t channel, const float* taps, std::uint64_t count)
{
    if (channel > 1 || head.filterSetup[channel] == nullptr)
        return;
    std::vector<float> padded(head.tapCount, 0.0f);
    std::copy(taps, taps + std::min(count, head.tapCount), padded.begin());
    ippsFIRSRInit_32f(padded.data(), static_cast<int>(head.tapCount), ippAlgAuto,
                      reinterpret_cast<IppsFIRSpec_32f*>(head.filterSetup[channel]));
}

void ClearHead(ConvolutionHead& head)
{
    for (int c = 0; c < 2; ++c)
        if (head.delayLine[c] != nullptr)
            ippsZero_32f(head.delayLine[c], static_cast<int>(head.tapCount - 1));
}

namespace
{
void Filter(ConvolutionHead& head, int channel, const float* in, float* out, std::uint32_t n)
{
    ippsFIRSR_32f(in, out, static_cast<int>(n), reinterpret_cast<IppsFIRSpec_32f*>(head.filterSetup[channel]),
                  head.delayLine[channel], head.delayLine[channel], head.work[channel]);
}
} // namespace

bool ProcessHead(ConvolutionHead& head, const ProcessContext& block)
{
    if (head.tapCount == 0 || head.filterSetup[0] == nullptr)
        return true;
    const std::uint32_t n = block.frameCount;
    const std::uint32_t channels = block.Input(1) != nullptr ? 2 : 1;
    const bool dualOutput = block.Output(1) != nullptr;
    for (std::uint32_t c = 0; c < channels; ++c)
        if (block.Input(c) != nullptr && block.Output(c) != nullptr)
            Filter(head, int(c), block.Input(c), block.Output(c), n);
    if (channels == 1 && dualOutput && block.Input(0) != nullptr)
    {
        if (head.monoImpulse)
            std::memcpy(block.Output(1), block.Output(0), n * sizeof(float));
        else
            Filter(head, 1, block.Input(0), block.Output(1), n);
    }
    return true;
}
} // namespace Quilvane::dsp
