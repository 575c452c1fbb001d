#include "convolution/IppBuffer.h"

#include "ipps.h"

#include <xmmintrin.h>

#include <new>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
float* Allocate(std::uint64_t length)
{
    if (length == 0)
        return nullptr;
    float* p = ippsMalloc_32f(static_cast<int>(length));
    if (p == nullptr)
        throw std::bad_alloc();
    ippsZero_32f(p, static_cast<int>(length));
    return p;
}

/** (a.re b.re - a.im b.im, a.re b.im + a.im b.re) for the two complex values
    held in four floats. */
inline __m128 ComplexProduct(__m128 a, __m128 b)
{
    const __m128 aRe = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 aIm = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 bSwap = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 sign = _mm_set_ps(1.0f, -1.0f, 1.0f, -1.0f);
    return _mm_add_ps(_mm_mul_ps(aRe, b), _mm_mul_ps(_mm_mul_ps(aIm, bSwap), sign));
}
} // namespace

IppBuffer::IppBuffer(std::uint64_t length) : mData(Allocate(length)), mLength(mData ? length : 0)
{
}

IppBuffer::IppBuffer(const IppBuffer& other) : mData(Allocate(other.mLength)), mLength(other.mLength)
{
    if (mData != nullptr)
        ippsCopy_32f(other.mData, mData, static_cast<int>(mLength));
}

IppBuffer& IppBuffer::operator=(const IppBuffer& other)
{
    if (this != &other)
    {
        IppBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

IppBuffer::IppBuffer(IppBuffer&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mLength(std::exchange(other.mLength, 0))
{
}

IppBuffer& IppBuffer::operator=(IppBuffer&& other) noexcept
{
    if (this != &other)
    {
        Free(*this);
        mData = std::exchange(other.mData, nullptr);
        mLength = std::exchange(other.mLength, 0);
    }
    return *this;
}

IppBuffer::~IppBuffer()
{
    Free(*this);
}

void IppBuffer::Free(IppBuffer& buffer)
{
    float* p = std::exchange(buffer.mData, nullptr);
    buffer.mLength = 0;
    if (p != nullptr)
        ippsFree(p);
}

void IppBuffer::Zero()
{
    if (mData != nullptr)
        ippsZero_32f(mData, static_cast<int>(mLength));
}

void ComplexMultiply(const IppBuffer& a, const IppBuffer& b, IppBuffer& out)
{
    if (out.empty() || out.size() < 4)
        return;
    const std::uint64_t n = out.size() & ~std::uint64_t(3);
    for (std::uint64_t k = 0; k < n; k += 4)
        _mm_store_ps(out.data() + k, ComplexProduct(_mm_load_ps(a.data() + k), _mm_load_ps(b.data() + k)));
}

void ComplexMultiplyAdd(const IppBuffer& a, const IppBuffer& b, IppBuffer& out)
{
    if (out.empty() || out.size() < 4)
        return;
    const std::uint64_t n = out.size() & ~std::uint64_t(3);
    for (std::uint64_t k = 0; k < n; k += 4)
    {
        const __m128 product = ComplexProduct(_mm_load_ps(a.data() + k), _mm_load_ps(b.data() + k));
        _mm_store_ps(out.data() + k, _mm_add_ps(_mm_load_ps(out.data() + k), product));
    }
}
} // namespace Quilvane::dsp
