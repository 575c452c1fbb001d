#pragma once
// An owned float buffer from the IPP allocator (aligned for four-float
// vector work) and the complex product of two packed spectra.

#include <cstdint>

namespace Quilvane::dsp
{
/** A zero-initialised float buffer from ippsMalloc_32f, released with
    ippsFree. Copying allocates a new buffer with the same contents; a
    0-length buffer owns nothing. Not for the audio thread, except reading
    and writing its contents. */
class IppBuffer
{
public:
    IppBuffer() = default;
    /** `length` zeros (std::bad_alloc when the allocator fails). */
    explicit IppBuffer(std::uint64_t length);
    IppBuffer(const IppBuffer& other);
    IppBuffer& operator=(const IppBuffer& other);
    IppBuffer(IppBuffer&& other) noexcept;
    IppBuffer& operator=(IppBuffer&& other) noexcept;
    ~IppBuffer();

    /** Takes the pointer, clears the fields, then releases the storage. */
    static void Free(IppBuffer& buffer);

    float* data() { return mData; }
    const float* data() const { return mData; }
    std::uint64_t size() const { return mLength; }
    bool empty() const { return mData == nullptr; }
    /** Sets every float to 0. */
    void Zero();

private:
    float* mData = nullptr;
    std::uint64_t mLength = 0;
};

/** The name the convolution engine uses for the same buffer. */
using IppFloatBuffer = IppBuffer;

/** out = a x b for packed complex spectra (real part first), four floats per
    step over out's length rounded down to a multiple of 4; nothing when out
    has fewer than 4 floats. a and b must be at least as long as out. */
void ComplexMultiply(const IppBuffer& a, const IppBuffer& b, IppBuffer& out);
/** out += a x b, the accumulating form of ComplexMultiply. */
void ComplexMultiplyAdd(const IppBuffer& a, const IppBuffer& b, IppBuffer& out);
} // namespace Quilvane::dsp
