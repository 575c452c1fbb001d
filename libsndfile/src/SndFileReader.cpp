#include "SndFileReader.h"

#include "LibSndFile.h"

#include <algorithm>

namespace Quilvane::SndFileReader
{
namespace
{
// Frames per read of a stereo file, de-interleaved from one local buffer.
constexpr sf_count_t kChunkFrames = 512;

/** The frames to read: the limit in milliseconds at `countRate` (the file's
    own rate when 0 or less), never more than the file holds; the whole file
    without a limit. */
sf_count_t WantedFrames(const SF_INFO& info, int maxMilliseconds, double countRate)
{
    const sf_count_t frames = std::max<sf_count_t>(info.frames, 0);
    if (maxMilliseconds <= 0)
        return frames;
    if (countRate <= 0.0)
        return std::clamp<sf_count_t>(static_cast<sf_count_t>(maxMilliseconds) * info.samplerate / 1000, 0, frames);
    const double limit = static_cast<double>(maxMilliseconds) * countRate / 1000.0;
    return limit < static_cast<double>(frames) ? static_cast<sf_count_t>(limit) : frames;
}

sf_count_t ReadStereo(LibSndFile& reader, float* left, float* right, sf_count_t wanted)
{
    float interleaved[kChunkFrames * 2];
    sf_count_t done = 0;
    while (done < wanted)
    {
        const sf_count_t got = reader.ReadFloatFrames(interleaved, std::min(kChunkFrames, wanted - done));
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
        {
            left[done + i] = interleaved[2 * i];
            right[done + i] = interleaved[2 * i + 1];
        }
        done += got;
    }
    return done;
}
} // namespace

bool ReadChannels(LibSndFile& reader, std::vector<float>& left, std::vector<float>& right, int maxMilliseconds,
                  double countRate)
{
    const SF_INFO& info = reader.GetInfo();
    const sf_count_t wanted = WantedFrames(info, maxMilliseconds, countRate);
    sf_count_t read = 0;
    switch (info.channels)
    {
    case 2:
        left.resize(static_cast<size_t>(wanted));
        right.resize(static_cast<size_t>(wanted));
        read = ReadStereo(reader, left.data(), right.data(), wanted);
        break;
    case 1:
        left.resize(static_cast<size_t>(wanted));
        right.clear();
        read = wanted > 0 ? reader.ReadFloatFrames(left.data(), wanted) : 0;
        break;
    default:
        return false;
    }
    return read == static_cast<sf_count_t>(left.size());
}

} // namespace Quilvane::SndFileReader
