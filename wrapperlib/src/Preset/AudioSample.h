#pragma once
// A reference to an audio sample as presets and parameters store it: a path of
// at most 255 characters and two numbers whose meaning belongs to the sample
// code (the default of an audio-sample parameter uses 0 for "a default path is
// given" and -1 for "none"). Data parameters carry its stored form as their
// bytes: a small fixed binary layout, every number little-endian whatever the
// machine that writes or reads it (n is the path length):
//
//   offset   size  field
//   0        4     signature: the bytes 0x89 'A' 'S' 'R'
//   4        1     layout version: 1
//   5        8     path length n, unsigned, 0 to 255
//   13       n     the path's characters (no terminator, no NUL among them)
//   13 + n   4     first number, signed (two's complement)
//   17 + n   4     second number, signed (two's complement)
//
// 21 + n bytes in all; a stored form of any other length is refused. Earlier
// stored forms, a boost text archive with the preset files' header, are still
// read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class ISamplesManager
{
public:
    virtual ~ISamplesManager() = default;

    struct AudioSample
    {
        /** Path capacity in bytes, terminator included. */
        static constexpr std::size_t kPathCapacity = 256;

        /** An empty path and -1 for both numbers. */
        AudioSample() noexcept;
        /** The path is cut to 255 characters; null counts as empty. */
        AudioSample(const char* path, std::int32_t first, std::int32_t second) noexcept;

        std::string GetPath() const { return std::string(mPath, static_cast<std::size_t>(mPathLength)); }
        void SetPath(const std::string& path) noexcept;

        /** The stored form (the binary layout above). */
        std::string SaveToString() const;
        /** Reads a stored form, binary or the earlier archive text; false (with
            a log line) when the bytes are not one. On failure the reference is
            left as it was. */
        bool LoadFromString(const std::string& text);

        char mPath[kPathCapacity];
        std::uint64_t mPathLength;
        std::int32_t mFirst;
        std::int32_t mSecond;
    };
};
} // namespace Quilvane::WrapperLib
