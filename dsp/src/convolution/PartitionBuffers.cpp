#include "convolution/PartitionBuffers.h"

#include "convolution/CopyFloats.h"

#include "ipps.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::dsp
{
namespace
{
/** Resizes a list of spectra: new ones are zeroed, surplus ones released
    from the back, the others kept. */
void ResizeSpectra(std::vector<IppBuffer>& list, std::uint64_t count, std::uint64_t length)
{
    while (list.size() > count)
        list.pop_back();
    for (IppBuffer& b : list)
        if (b.size() != length)
            b = IppBuffer(length);
    while (list.size() < count)
        list.emplace_back(length);
}

/** Never cancels. */
struct NoCancel
{
    bool operator()() const { return false; }
};

struct CancelFlag
{
    const std::atomic<std::int32_t>& flag;
    bool operator()() const { return flag.load(std::memory_order_relaxed) > 0; }
};

/** The feed shared by the plain and the cancellable form; `cancelled` is
    asked at each check point. */
template <class Cancelled>
bool Feed(FDL& f, std::uint64_t n, const float* input, Cancelled cancelled)
{
    const std::uint64_t P = f.partitionLength;
    if (n > P || P == 0 || cancelled())
        return false;
    float* time = f.timeBuffer.data();
    const std::uint64_t twoP = 2 * P;
    if (f.fillPosition + n < twoP)
    {
        CopyFloats(input, time + f.fillPosition, n);
        f.fillPosition += n;
        f.inputCount += n;
        return true;
    }

    const std::uint64_t c = twoP - f.fillPosition;
    CopyFloats(input, time + f.fillPosition, c);
    if (cancelled())
        return false;

    const std::uint64_t M = f.inputSpectra.size();
    IppBuffer& newest = f.inputSpectra[f.newestIndex];
    CopyFloats(time, newest.data(), twoP);
    newest.data()[twoP] = newest.data()[twoP + 1] = 0.0f;
    f.transform.ForwardInPlace(newest.data());
    f.emptyFlags[f.newestIndex] = 0;
    if (cancelled())
        return false;

    ComplexMultiply(newest, f.impulseSpectra[0], f.accumulator);
    if (cancelled())
        return false;
    for (std::uint64_t i = 1; i < M; ++i)
    {
        const std::uint64_t slot = (f.newestIndex + i) % M;
        if (!f.emptyFlags[slot])
            ComplexMultiplyAdd(f.inputSpectra[slot], f.impulseSpectra[i], f.accumulator);
        if (cancelled())
            return false;
    }
    f.newestIndex = (f.newestIndex == 0 ? M : f.newestIndex) - 1;
    f.transform.InverseInPlace(f.accumulator.data());
    f.readPosition = 0;
    f.outputStamp = f.inputCount - f.fillPosition + P + f.impulseOffset + f.extraDelay;
    if (cancelled())
        return false;

    std::memmove(time, time + P, P * sizeof(float));
    f.fillPosition = P;
    CopyFloats(input + c, time + P, n - c);
    f.fillPosition += n - c;
    f.inputCount += n;
    return true;
}
} // namespace

bool FDL::TakeOutput(float* destination, std::uint64_t n)
{
    if (Unread() < n || accumulator.empty())
        return false;
    CopyFloats(accumulator.data() + partitionLength + readPosition, destination, n);
    readPosition += n;
    outputStamp += n;
    return true;
}

void InitPartition(FDL& f, std::uint64_t L, const float* impulse, std::uint64_t P, std::uint64_t M, std::uint64_t O)
{
    f.partitionLength = P;
    f.impulseOffset = O;
    f.fftLength = 2 * P;
    if (f.transform.Length() != 2 * P)
    {
        f.transform.Release();
        f.transform.Create(static_cast<std::uint32_t>(2 * P));
    }
    if (f.timeBuffer.size() != 2 * P)
        f.timeBuffer = IppBuffer(2 * P);
    if (f.accumulator.size() != 2 * P + 4)
        f.accumulator = IppBuffer(2 * P + 4);
    ResizeSpectra(f.inputSpectra, M, 2 * P + 4);
    ResizeSpectra(f.impulseSpectra, M, 2 * P + 4);
    f.emptyFlags.assign(M, 1);
    f.extraDelay = 0;
    f.outputStamp = 0;
    ClearPartitionInput(f);

    for (std::uint64_t i = 0; i < M; ++i)
    {
        IppBuffer& spectrum = f.impulseSpectra[i];
        spectrum.Zero();
        const std::uint64_t start = O + P * i;
        if (impulse != nullptr && start < L)
            CopyFloats(impulse + start, spectrum.data(), std::min(P, L - start));
        f.transform.ForwardInPlace(spectrum.data());
    }
}

void ClearPartitionInput(FDL& f)
{
    const std::uint64_t P = f.partitionLength;
    std::fill(f.emptyFlags.begin(), f.emptyFlags.end(), std::uint8_t(1));
    f.newestIndex = f.inputSpectra.empty() ? 0 : f.inputSpectra.size() - 1;
    f.fillPosition = P;
    f.readPosition = P;
    f.inputCount = 0;
    if (!f.timeBuffer.empty())
        std::fill(f.timeBuffer.data(), f.timeBuffer.data() + P, 0.0f);
}

bool FeedPartition(FDL& fdl, std::uint64_t n, const float* input)
{
    return Feed(fdl, n, input, NoCancel());
}

bool FeedPartitionCancellable(FDL& fdl, std::uint64_t n, const float* input, const std::atomic<std::int32_t>& cancel)
{
    return Feed(fdl, n, input, CancelFlag{cancel});
}
} // namespace Quilvane::dsp
