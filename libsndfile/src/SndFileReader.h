#pragma once
// Reads the channels of an open sound file into one float vector each.

#include "DspMath.h"

#include <vector>

namespace Quilvane
{
class LibSndFile;

namespace SndFileReader
{
/** Reads at most `maxMilliseconds` of the open file (all of it when 0 or less)
    into `left` and, for a stereo file, `right`; a mono file leaves `right`
    empty. The milliseconds count in frames at `countRate` when it is above 0
    (a player's rate: the file's declared rate then bounds nothing), else at
    the file's own rate. Files of other channel counts are not read: the
    vectors stay as they are and the answer is false. True when every wanted
    frame was read. */
bool ReadChannels(LibSndFile& reader, std::vector<float>& left, std::vector<float>& right, int maxMilliseconds,
                  double countRate = 0.0);

/** The highest sample rate a sample file may declare to be played. */
inline constexpr int kMaxSampleRate = 768000;

/** True when none of the samples is a NaN or an infinity. A float file may
    hold either; played, one makes every later output sample of a recursion
    non-finite, so loaders refuse such files. Any contiguous float container. */
template <class TSamples>
inline bool AllFinite(const TSamples& samples)
{
    return dsp::AllFinite(samples.data(), samples.size());
}

/** The error text loaders log for a file that AllFinite refuses. */
inline constexpr const char* kNotFiniteError = "the file holds samples that are not finite (NaN or infinity)";
} // namespace SndFileReader
} // namespace Quilvane
