#include "Preset/AudioSample.h"

#include "Preset/PresetTextArchive.h"

#include "CLog.h"

#include <boost/archive/text_iarchive.hpp>

#include <cstring>
#include <sstream>

namespace Quilvane::WrapperLib
{
using Sample = ISamplesManager::AudioSample;

namespace
{
constexpr char kBinarySignature[] = {'\x89', 'A', 'S', 'R'};
constexpr std::uint8_t kBinaryVersion = 1;
/** Signature, version and path length. */
constexpr std::size_t kBinaryHead = sizeof(kBinarySignature) + 1 + 8;
/** Everything but the path's characters. */
constexpr std::size_t kBinaryFixedBytes = kBinaryHead + 4 + 4;

void AppendLittleEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t ReadLittleEndian(const std::string& in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

bool RefuseStoredForm()
{
    CLog::LogParts("preset", CLog::kError, "[AudioSample]: Unable to deserialize audio sample data");
    return false;
}

/** Reads the binary stored form into the sample; false, leaving it as it was, when malformed. */
bool ReadBinary(const std::string& bytes, Sample& sample)
{
    if (bytes.size() < kBinaryFixedBytes ||
        static_cast<std::uint8_t>(bytes[sizeof(kBinarySignature)]) != kBinaryVersion)
        return RefuseStoredForm();
    const std::uint64_t length = ReadLittleEndian(bytes, sizeof(kBinarySignature) + 1, 8);
    if (length >= Sample::kPathCapacity || bytes.size() != kBinaryFixedBytes + length)
        return RefuseStoredForm();
    const std::string path = bytes.substr(kBinaryHead, static_cast<std::size_t>(length));
    if (path.find('\0') != std::string::npos)
        return RefuseStoredForm();
    const std::size_t numbers = kBinaryHead + static_cast<std::size_t>(length);
    sample.SetPath(path);
    sample.mFirst = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(bytes, numbers, 4)));
    sample.mSecond = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(bytes, numbers + 4, 4)));
    return true;
}

/** Reads the earlier archive-text stored form into the sample. */
bool ReadArchiveText(const std::string& text, Sample& sample)
{
    // The earlier stored form is small: a header, a path of at most 255
    // characters and two numbers. Anything else is refused before boost reads it.
    constexpr std::size_t kMaxStoredBytes = 512;
    if (text.size() > kMaxStoredBytes ||
        text.compare(0, JuceQuilvaneLib::kPresetArchiveSignature.size(), JuceQuilvaneLib::kPresetArchiveSignature) != 0)
        return RefuseStoredForm();
    try
    {
        std::istringstream in(text);
        std::string signature, version;
        in >> signature >> signature >> version; // "22", "serialization::archive", its version
        if (!in)
            return RefuseStoredForm();
        boost::archive::text_iarchive ar(in, boost::archive::no_header | boost::archive::no_codecvt);
        std::uint64_t length = 0;
        ar >> length;
        if (length >= Sample::kPathCapacity || in.get() != ' ')
            return RefuseStoredForm();
        std::string path(static_cast<std::size_t>(length), '\0');
        if (length > 0 && !in.read(path.data(), static_cast<std::streamsize>(length)))
            return RefuseStoredForm();
        std::int32_t first = -1, second = -1;
        ar >> first >> second;
        if (path.find('\0') != std::string::npos)
            return RefuseStoredForm();
        sample.SetPath(path);
        sample.mFirst = first;
        sample.mSecond = second;
        return true;
    }
    catch (const std::exception&)
    {
        return RefuseStoredForm();
    }
}
} // namespace

Sample::AudioSample() noexcept : mPath{}, mPathLength(0), mFirst(-1), mSecond(-1)
{
}

Sample::AudioSample(const char* path, std::int32_t first, std::int32_t second) noexcept
    : mPath{}, mPathLength(0), mFirst(first), mSecond(second)
{
    if (path != nullptr)
    {
        const std::size_t length = ::strnlen(path, kPathCapacity - 1);
        std::memcpy(mPath, path, length);
        mPathLength = length;
    }
}

void Sample::SetPath(const std::string& path) noexcept
{
    std::memset(mPath, 0, sizeof(mPath));
    const std::size_t length = std::min(path.size(), kPathCapacity - 1);
    std::memcpy(mPath, path.data(), length);
    mPathLength = length;
}

std::string Sample::SaveToString() const
{
    std::string out(kBinarySignature, sizeof(kBinarySignature));
    out.push_back(static_cast<char>(kBinaryVersion));
    AppendLittleEndian(out, mPathLength, 8);
    out.append(mPath, static_cast<std::size_t>(mPathLength));
    AppendLittleEndian(out, static_cast<std::uint32_t>(mFirst), 4);
    AppendLittleEndian(out, static_cast<std::uint32_t>(mSecond), 4);
    return out;
}

bool Sample::LoadFromString(const std::string& text)
{
    if (text.compare(0, sizeof(kBinarySignature), kBinarySignature, sizeof(kBinarySignature)) == 0)
        return ReadBinary(text, *this);
    return ReadArchiveText(text, *this);
}

} // namespace Quilvane::WrapperLib
