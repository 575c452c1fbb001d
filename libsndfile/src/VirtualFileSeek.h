#pragma once
// The seek both virtual files hand libsndfile: where a seek leaves the position.

#include "SndFileTypes.h"

#include <cstdio>

namespace Quilvane
{
/** The position after a seek by `offset` from the start, the position or the end (`whence`:
    SEEK_SET, SEEK_CUR, SEEK_END) of a file of `size` bytes. An unknown `whence`, or an offset
    taken from a corrupt header so huge that the sum would wrap around, leaves it where it is. */
inline sf_count_t SeekedPosition(sf_count_t position, sf_count_t size, sf_count_t offset, int whence)
{
    sf_count_t base = 0;
    switch (whence)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = position;
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return position;
    }
    sf_count_t moved = 0;
    return __builtin_add_overflow(base, offset, &moved) ? position : moved;
}
} // namespace Quilvane
