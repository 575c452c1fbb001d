#pragma once
// Reads the channels of an open sound file into one float vector each.

#include <vector>

namespace Quilvane
{
class LibSndFile;

namespace SndFileReader
{
/** Reads at most `maxMilliseconds` of the open file (all of it when 0 or less)
    into `left` and, for a stereo file, `right`; a mono file leaves `right`
    empty. Files of other channel counts are not read: the vectors stay as they
    are and the answer is false. True when every wanted frame was read. */
bool ReadChannels(LibSndFile& reader, std::vector<float>& left, std::vector<float>& right, int maxMilliseconds);
} // namespace SndFileReader
} // namespace Quilvane
