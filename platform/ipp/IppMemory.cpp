// Aligned buffers and vector fill and copy.

#include "IppAlign.h"
#include "ipps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
void* AllocateAligned(std::size_t bytes)
{
    void* block = nullptr;
    if (posix_memalign(&block, Quilvane::ipp::kAlignment, Quilvane::ipp::AlignSize(bytes)) != 0)
        return nullptr;
    return block;
}

/** The shared argument check of the vector functions. */
IppStatus CheckVector(const void* p, int len)
{
    if (p == nullptr)
        return ippStsNullPtrErr;
    return len > 0 ? ippStsNoErr : ippStsSizeErr;
}
} // namespace

extern "C" {

Ipp32f* ippsMalloc_32f(int len)
{
    if (len < 1)
        return nullptr;
    return static_cast<Ipp32f*>(AllocateAligned(static_cast<std::size_t>(len) * sizeof(Ipp32f)));
}

Ipp8u* ippsMalloc_8u(int len)
{
    if (len < 1)
        return nullptr;
    return static_cast<Ipp8u*>(AllocateAligned(static_cast<std::size_t>(len)));
}

void ippsFree(void* ptr)
{
    std::free(ptr);
}

IppStatus ippsZero_32f(Ipp32f* pDst, int len)
{
    return ippsSet_32f(0.0f, pDst, len);
}

IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len)
{
    const IppStatus status = CheckVector(pDst, len);
    if (status == ippStsNoErr)
        std::fill(pDst, pDst + len, val);
    return status;
}

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len)
{
    if (pSrc == nullptr)
        return ippStsNullPtrErr;
    const IppStatus status = CheckVector(pDst, len);
    if (status == ippStsNoErr)
        std::memmove(pDst, pSrc, static_cast<std::size_t>(len) * sizeof(Ipp32f));
    return status;
}

} // extern "C"
