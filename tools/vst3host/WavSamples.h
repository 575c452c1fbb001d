#pragma once

// The sample codes of the host's WAV files.

#include <algorithm>
#include <cstdint>

namespace Quilvane {
namespace Vst3Host {

// The 24-bit PCM code of a sample: clamped to [-1, 1], scaled by 2^23 - 1 and
// rounded half away from zero, as std::lround does; NaN gives 0. The scaled
// value is exact in double (24 by 23 significant bits), and adding one half to
// it is exact wherever the sum can reach the next integer, so truncating the
// sum rounds the way std::lround does without its call per sample.
inline int32_t Pcm24Of (float sample)
{
    const double scaled = std::clamp (static_cast<double> (sample), -1.0, 1.0) * 8388607.0;
    if (scaled >= 0.0)
        return static_cast<int32_t> (scaled + 0.5);
    if (scaled < 0.0)
        return -static_cast<int32_t> (0.5 - scaled);
    return 0;
}

} // namespace Vst3Host
} // namespace Quilvane
