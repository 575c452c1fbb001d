#pragma once

// The host's stereo WAV files, written block by block as a render goes, and
// the levels it reports, kept in a running form: neither grows with the
// length of the render.

#include "WavSamples.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quilvane {
namespace Vst3Host {

// The header of a little-endian stereo WAV file of `frames` frames, 32-bit
// float (with a fact chunk) or 24-bit PCM. The sizes wrap as 32-bit fields do.
inline std::vector<unsigned char> WavHeader (uint32_t frames, double sampleRate, bool float32)
{
    const uint16_t channels = 2;
    const uint16_t bytesPerSample = float32 ? 4 : 3;
    const uint32_t dataBytes = frames * channels * bytesPerSample;
    // The whole header's room at once (58 bytes at most): the optimiser then
    // sees no growth from an empty vector in the tags' inserts.
    std::vector<unsigned char> bytes;
    bytes.reserve (58);
    auto put = [&bytes] (uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back (static_cast<unsigned char> ((value >> (8 * i)) & 0xFF));
    };
    auto tag = [&bytes] (const char* text) { bytes.insert (bytes.end (), text, text + 4); };

    const uint32_t fmtSize = float32 ? 18 : 16;
    const uint32_t factBytes = float32 ? 12 : 0;
    tag ("RIFF");
    put (4 + (8 + fmtSize) + factBytes + (8 + dataBytes), 4);
    tag ("WAVE");
    tag ("fmt ");
    put (fmtSize, 4);
    put (float32 ? 3 : 1, 2);
    put (channels, 2);
    put (static_cast<uint32_t> (std::lround (sampleRate)), 4);
    put (static_cast<uint32_t> (std::lround (sampleRate)) * channels * bytesPerSample, 4);
    put (channels * bytesPerSample, 2);
    put (bytesPerSample * 8, 2);
    if (float32)
    {
        put (0, 2); // no extension
        tag ("fact");
        put (4, 4);
        put (frames, 4);
    }
    tag ("data");
    put (dataBytes, 4);
    return bytes;
}

// Peak and RMS of a stereo signal over all its samples, left then right in
// each frame: the sum of squares keeps that order of additions whatever the
// blocks it comes in.
class StereoLevels
{
public:
    void Add (const float* left, const float* right, int frames)
    {
        count += frames;
        // A silent block changes neither figure: its squares add +0 to a sum
        // that is never -0, and the peak is never below +0. Telling one costs
        // a pass the compiler vectorises; the sum itself has to go sample by
        // sample.
        if (IsSilent (left, frames) && IsSilent (right, frames))
            return;
        for (int i = 0; i < frames; ++i)
        {
            const double l = left[i], r = right[i];
            peak = std::max (peak, std::fabs (l));
            peak = std::max (peak, std::fabs (r));
            sumSquares += l * l;
            sumSquares += r * r;
        }
    }

    double Peak () const { return peak; }
    double Rms () const { return count > 0 ? std::sqrt (sumSquares / (2.0 * static_cast<double> (count))) : 0.0; }

private:
    // Every sample +0 or -0 (no early exit: the whole block in wide steps).
    static bool IsSilent (const float* samples, int frames)
    {
        uint32_t bits = 0;
        for (int i = 0; i < frames; ++i)
        {
            uint32_t word = 0;
            std::memcpy (&word, &samples[i], 4);
            bits |= word;
        }
        return (bits & 0x7FFFFFFFu) == 0;
    }

    double peak = 0.0;
    double sumSquares = 0.0;
    int64_t count = 0;
};

// A stereo WAV file of a length known up front: the header goes out first,
// then the frames as they come, through a staging buffer of a fixed size.
// Errors are kept until Finish, which reports them as "cannot write <file>".
class WavStream
{
    static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "WAV files are little-endian, as this machine is");

public:
    WavStream (const std::string& file, uint64_t frames, double sampleRate, bool float32)
        : fileName (file), declaredFrames (frames), bytesPerFrame (float32 ? 8 : 6), isFloat (float32),
          staging (stagingBytes)
    {
        // A file (or no file yet) at the path is written beside it and takes
        // its place only when the render is whole: a render that fails keeps
        // what was there. A device or a pipe is written as it is.
        struct stat status
        {
        };
        const bool device = ::stat (file.c_str (), &status) == 0 && !S_ISREG (status.st_mode);
        if (!device)
        {
            partName = file + ".part-" + std::to_string (::getpid ());
            out = std::fopen (partName.c_str (), "wb");
            if (out == nullptr)
                partName.clear ();
        }
        if (out == nullptr)
            out = std::fopen (file.c_str (), "wb");
        failed = out == nullptr;
        // The staging buffer is the only one: the stream's own would copy it once more.
        if (out != nullptr)
            std::setvbuf (out, nullptr, _IONBF, 0);
        const std::vector<unsigned char> header = WavHeader (static_cast<uint32_t> (frames), sampleRate, float32);
        std::copy (header.begin (), header.end (), staging.begin ());
        filled = header.size ();
    }

    // A render that ends before Finish leaves the path as it found it.
    ~WavStream ()
    {
        if (out != nullptr)
            std::fclose (out);
        if (!partName.empty ())
            std::remove (partName.c_str ());
    }

    WavStream (const WavStream&) = delete;
    WavStream& operator= (const WavStream&) = delete;

    void Write (const float* left, const float* right, int frames)
    {
        for (int i = 0; i < frames;)
        {
            if (filled + bytesPerFrame > staging.size ())
                Flush ();
            const size_t room = (staging.size () - filled) / bytesPerFrame;
            const int run = static_cast<int> (std::min<size_t> (room, static_cast<size_t> (frames - i)));
            unsigned char* at = staging.data () + filled;
            if (isFloat)
            {
                // The file's byte order is the machine's: the floats go as they are, interleaved.
                for (int k = 0; k < run; ++k, at += 8)
                {
                    std::memcpy (at, &left[i + k], 4);
                    std::memcpy (at + 4, &right[i + k], 4);
                }
            }
            else
            {
                for (int k = 0; k < run; ++k, at += 6)
                {
                    PutCode (at, static_cast<uint32_t> (Pcm24Of (left[i + k])), 3);
                    PutCode (at + 3, static_cast<uint32_t> (Pcm24Of (right[i + k])), 3);
                }
            }
            filled += static_cast<size_t> (run) * bytesPerFrame;
            written += static_cast<uint64_t> (run);
            i += run;
        }
    }

    // Writes what is staged and closes the file. The frames written must be
    // the ones the header declared.
    void Finish ()
    {
        if (written != declaredFrames)
            throw std::logic_error ("a WAV file of " + std::to_string (declaredFrames) + " frames got " +
                                    std::to_string (written));
        Flush ();
        if (out != nullptr && std::fclose (out) != 0)
            failed = true;
        out = nullptr;
        if (!failed && !partName.empty ())
        {
            failed = std::rename (partName.c_str (), fileName.c_str ()) != 0;
            if (!failed)
                partName.clear ();
        }
        if (failed)
            throw std::runtime_error ("cannot write " + fileName);
    }

private:
    static constexpr size_t stagingBytes = 1 << 16;

    static void PutCode (unsigned char* at, uint32_t code, int count)
    {
        for (int b = 0; b < count; ++b)
            at[b] = static_cast<unsigned char> (code >> (8 * b));
    }

    void Flush ()
    {
        if (out != nullptr && filled > 0 && std::fwrite (staging.data (), 1, filled, out) != filled)
            failed = true;
        filled = 0;
    }

    std::string fileName;
    uint64_t declaredFrames;
    size_t bytesPerFrame;
    bool isFloat;
    std::vector<unsigned char> staging;
    size_t filled = 0;
    uint64_t written = 0;
    std::FILE* out = nullptr;
    std::string partName; // the file written beside the path, empty when written in place
    bool failed = false;
};

} // namespace Vst3Host
} // namespace Quilvane
