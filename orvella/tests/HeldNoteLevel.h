// The level of the held part of a rendered note.
#pragma once

#include "../../tools/vst3host/tests/HostOutput.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace testsupport
{
/** The mean power in dB of both channels over [from, to) (sample frames),
    cut at the file's end; -300 when nothing is left. */
inline double LevelDb(const HostWav& file, std::size_t from, std::size_t to)
{
    to = std::min(to, file.left.size());
    if (to <= from)
        return -300.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += 0.5 * (file.left[i] * file.left[i] + file.right[i] * file.right[i]);
    return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}
} // namespace testsupport
