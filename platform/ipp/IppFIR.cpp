// The single-rate FIR filter, direct form with SSE.
//
// The set-up record keeps the taps reversed, so that four outputs are one
// running sum of broadcast taps times unaligned four-sample loads. Input is
// filtered in chunks: the work buffer holds the delay line followed by one
// chunk of input, which also makes pSrc == pDst safe.

#include "IppAlign.h"
#include "ipps.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
constexpr std::uint32_t kSpecMagic = 0x46495253u; // "FIRS"
/** Input samples filtered per pass through the work buffer. */
constexpr int kChunk = 256;
} // namespace

/** The set-up record, placed in the caller's spec memory; the reversed taps
    follow it on the next alignment boundary. */
struct IppsFIRSpec_32f
{
    std::uint32_t magic;
    int capacity; // taps the memory was sized for
    int tapsLen;
    float* reversedTaps;
};

namespace
{
std::size_t HeaderBytes()
{
    return Quilvane::ipp::AlignSize(sizeof(IppsFIRSpec_32f));
}

IppsFIRSpec_32f* Record(IppsFIRSpec_32f* pSpec)
{
    return reinterpret_cast<IppsFIRSpec_32f*>(Quilvane::ipp::AlignPointer(reinterpret_cast<std::uint8_t*>(pSpec)));
}

/** out[i] = sum over j < taps of r[j] w[i + j], for i < count. */
void Convolve(const float* w, const float* r, int taps, float* out, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m128 a = _mm_setzero_ps();
        __m128 b = _mm_setzero_ps();
        for (int j = 0; j < taps; ++j)
        {
            const __m128 tap = _mm_set1_ps(r[j]);
            a = _mm_add_ps(a, _mm_mul_ps(tap, _mm_loadu_ps(w + i + j)));
            b = _mm_add_ps(b, _mm_mul_ps(tap, _mm_loadu_ps(w + i + j + 4)));
        }
        _mm_storeu_ps(out + i, a);
        _mm_storeu_ps(out + i + 4, b);
    }
    for (; i + 4 <= count; i += 4)
    {
        __m128 a = _mm_setzero_ps();
        for (int j = 0; j < taps; ++j)
            a = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(r[j]), _mm_loadu_ps(w + i + j)));
        _mm_storeu_ps(out + i, a);
    }
    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j)
            sum += r[j] * w[i + j];
        out[i] = sum;
    }
}
} // namespace

extern "C" {

IppStatus ippsFIRSRGetSize(int tapsLen, IppDataType tapsType, int* pSpecSize, int* pBufSize)
{
    if (pSpecSize == nullptr || pBufSize == nullptr)
        return ippStsNullPtrErr;
    if (tapsLen < 1)
        return ippStsFIRLenErr;
    if (tapsType != ipp32f)
        return ippStsDataTypeErr;
    const std::size_t taps = static_cast<std::size_t>(tapsLen);
    const std::size_t slack = Quilvane::ipp::kAlignment;
    *pSpecSize = static_cast<int>(slack + HeaderBytes() + Quilvane::ipp::AlignSize(taps * sizeof(float)));
    *pBufSize = static_cast<int>(slack + (taps - 1 + kChunk) * sizeof(float));
    return ippStsNoErr;
}

IppStatus ippsFIRSRInit_32f(const Ipp32f* pTaps, int tapsLen, IppAlgType, IppsFIRSpec_32f* pSpec)
{
    if (pTaps == nullptr || pSpec == nullptr)
        return ippStsNullPtrErr;
    if (tapsLen < 1)
        return ippStsFIRLenErr;
    IppsFIRSpec_32f* spec = new (Record(pSpec)) IppsFIRSpec_32f{kSpecMagic, tapsLen, tapsLen, nullptr};
    spec->reversedTaps = reinterpret_cast<float*>(reinterpret_cast<std::uint8_t*>(spec) + HeaderBytes());
    std::reverse_copy(pTaps, pTaps + tapsLen, spec->reversedTaps);
    return ippStsNoErr;
}

IppStatus ippsFIRSR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int numIters, IppsFIRSpec_32f* pSpec, const Ipp32f* pDlySrc,
                        Ipp32f* pDlyDst, Ipp8u* pBuf)
{
    if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr || pBuf == nullptr)
        return ippStsNullPtrErr;
    if (numIters < 1)
        return ippStsSizeErr;
    const IppsFIRSpec_32f* spec = Record(pSpec);
    if (spec->magic != kSpecMagic)
        return ippStsContextMatchErr;

    const int history = spec->tapsLen - 1;
    float* work = reinterpret_cast<float*>(Quilvane::ipp::AlignPointer(pBuf));
    const std::size_t historyBytes = static_cast<std::size_t>(history) * sizeof(float);
    if (pDlySrc != nullptr)
        std::memmove(work, pDlySrc, historyBytes);
    else
        std::fill(work, work + history, 0.0f);

    for (int done = 0; done < numIters;)
    {
        const int count = std::min(kChunk, numIters - done);
        std::memcpy(work + history, pSrc + done, static_cast<std::size_t>(count) * sizeof(float));
        Convolve(work, spec->reversedTaps, spec->tapsLen, pDst + done, count);
        // The newest inputs become the delay line of the next chunk.
        std::memmove(work, work + count, historyBytes);
        done += count;
    }
    if (pDlyDst != nullptr)
        std::memcpy(pDlyDst, work, historyBytes);
    return ippStsNoErr;
}

} // extern "C"
