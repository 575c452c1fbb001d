#pragma once
// A reference to an audio sample as presets and parameters store it: a path of
// at most 255 characters and two numbers whose meaning belongs to the sample
// code (the default of an audio-sample parameter uses 0 for "a default path is
// given" and -1 for "none"). Its stored form is a boost text archive with the
// same header as preset files, carried by data parameters as their bytes.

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

        /** The stored form (archive text). */
        std::string SaveToString() const;
        /** Reads a stored form; false (with a log line) when the text is not one.
            On failure the reference is left as it was. */
        bool LoadFromString(const std::string& text);

        char mPath[kPathCapacity];
        std::uint64_t mPathLength;
        std::int32_t mFirst;
        std::int32_t mSecond;
    };
};
} // namespace Quilvane::WrapperLib
