#include "Preset/AudioSample.h"

#include "Preset/PresetArchive.h"

#include "CLog.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include <cstring>
#include <sstream>

namespace Quilvane::WrapperLib
{
using Sample = ISamplesManager::AudioSample;

Sample::AudioSample() noexcept : mPath{}, mPathLength(0), mFirst(-1), mSecond(-1) {}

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
    std::ostringstream out;
    out << JuceQuilvaneLib::PresetArchive::kHeader << ' ';
    {
        boost::archive::text_oarchive ar(out, boost::archive::no_header | boost::archive::no_codecvt);
        const std::string path = GetPath();
        ar << path << mFirst << mSecond;
    }
    return out.str();
}

bool Sample::LoadFromString(const std::string& text)
{
    namespace Archive = JuceQuilvaneLib::PresetArchive;
    const auto refuse = [] {
        CLog::LogParts("preset", CLog::kError, "[AudioSample]: Unable to deserialize audio sample data");
        return false;
    };
    // The stored form is small: a header, a path of at most 255 characters and
    // two numbers. Anything else is refused before boost reads it.
    constexpr std::size_t kMaxStoredBytes = 512;
    if (text.size() > kMaxStoredBytes || text.compare(0, Archive::kSignatureLength, Archive::kSignature) != 0)
        return refuse();
    try
    {
        std::istringstream in(text);
        std::string signature, version;
        in >> signature >> signature >> version; // "22", "serialization::archive", its version
        if (!in)
            return refuse();
        boost::archive::text_iarchive ar(in, boost::archive::no_header | boost::archive::no_codecvt);
        std::uint64_t length = 0;
        ar >> length;
        if (length >= kPathCapacity || in.get() != ' ')
            return refuse();
        std::string path(static_cast<std::size_t>(length), '\0');
        if (length > 0 && !in.read(path.data(), static_cast<std::streamsize>(length)))
            return refuse();
        std::int32_t first = -1, second = -1;
        ar >> first >> second;
        if (path.find('\0') != std::string::npos)
            return refuse();
        SetPath(path);
        mFirst = first;
        mSecond = second;
        return true;
    }
    catch (const std::exception&)
    {
        return refuse();
    }
}
} // namespace Quilvane::WrapperLib
