#include "WavWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace Quilvane
{
namespace EngineDriver
{
namespace
{
constexpr uint16_t kFormatIeeeFloat = 3;
constexpr uint32_t kBytesPerSample = 4;
/** "fmt " of a non-PCM format: the 16 PCM bytes and an empty extension size. */
constexpr uint32_t kFormatChunkSize = 18;
constexpr uint32_t kFactChunkSize = 4;
/** Everything before the samples, after the 8 bytes of "RIFF" and its size. */
constexpr uint64_t kHeaderAfterRiff = 4 + (8 + kFormatChunkSize) + (8 + kFactChunkSize) + 8;

/** Little-endian fields into a byte array. */
class HeaderBytes
{
public:
    void Tag(const char (&tag)[5]) { Append(tag, 4); }
    void U16(uint16_t value) { Little(value, 2); }
    void U32(uint32_t value) { Little(value, 4); }
    const std::string& Bytes() const { return mBytes; }

private:
    void Append(const char* bytes, size_t count) { mBytes.append(bytes, count); }
    void Little(uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            mBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }

    std::string mBytes;
};

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
} // namespace

bool WriteFloatWav(const std::string& path, const std::vector<float>& interleaved, uint32_t channels,
                   uint32_t sampleRate, std::string& error)
{
    static_assert(sizeof(float) == kBytesPerSample, "samples are 32-bit floats");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are written as they lie in memory");
    if (channels == 0 || interleaved.size() % channels != 0)
    {
        error = "the samples do not divide into " + std::to_string(channels) + " channels";
        return false;
    }
    const uint64_t dataBytes = static_cast<uint64_t>(interleaved.size()) * kBytesPerSample;
    if (kHeaderAfterRiff + dataBytes > std::numeric_limits<uint32_t>::max())
    {
        error = "too much audio for a WAV file";
        return false;
    }
    const uint64_t frames = interleaved.size() / channels;

    HeaderBytes header;
    header.Tag("RIFF");
    header.U32(static_cast<uint32_t>(kHeaderAfterRiff + dataBytes));
    header.Tag("WAVE");
    header.Tag("fmt ");
    header.U32(kFormatChunkSize);
    header.U16(kFormatIeeeFloat);
    header.U16(static_cast<uint16_t>(channels));
    header.U32(sampleRate);
    header.U32(sampleRate * channels * kBytesPerSample);
    header.U16(static_cast<uint16_t>(channels * kBytesPerSample));
    header.U16(8 * kBytesPerSample);
    header.U16(0);
    header.Tag("fact");
    header.U32(kFactChunkSize);
    header.U32(static_cast<uint32_t>(frames));
    header.Tag("data");
    header.U32(static_cast<uint32_t>(dataBytes));

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr)
    {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written =
        std::fwrite(header.Bytes().data(), 1, header.Bytes().size(), file.get()) == header.Bytes().size() &&
        (interleaved.empty() ||
         std::fwrite(interleaved.data(), kBytesPerSample, interleaved.size(), file.get()) == interleaved.size());
    if (!written || std::fclose(file.release()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace EngineDriver
} // namespace Quilvane
