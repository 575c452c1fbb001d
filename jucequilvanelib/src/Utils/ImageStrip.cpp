#include "Utils/ImageStrip.h"

#include "CLog.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace Quilvane::JuceQuilvaneLib::ImageStrip
{
namespace
{
constexpr std::int64_t kHeaderSize = 20;

/** Reads one little-endian 32-bit number; false on a short or failed read. */
bool ReadUint32(juce::InputStream& stream, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (stream.read(bytes, 4) != 4)
        return false;
    value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

void LogTruncated(const std::string& path)
{
    CLog::LogParts("gui", CLog::kError, "Failed to read image strip file '", path, "': truncated header");
}

juce::File FileOf(const std::string& path)
{
    const juce::String text = juce::String::fromUTF8(path.c_str());
    // A relative text is taken relative to the working folder, as the file
    // system would (the toolkit's file class wants absolute paths).
    return juce::File::isAbsolutePath(text) ? juce::File(text)
                                            : juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

juce::Image ReadFromFile(const std::string& path, std::uint32_t index)
{
    juce::FileInputStream stream(FileOf(path));
    if (stream.failedToOpen())
    {
        CLog::LogParts("gui", CLog::kError, "Failed to read image strip file '", path,
                       "': ", stream.getStatus().getErrorMessage().toStdString());
        return {};
    }
    char magic[4];
    if (stream.read(magic, 4) != 4)
    {
        LogTruncated(path);
        return {};
    }
    if (std::memcmp(magic, "QSTR", 4) != 0)
        return {};
    std::uint32_t ignored = 0;
    std::uint32_t count = 0;
    if (!ReadUint32(stream, ignored) || !ReadUint32(stream, count))
    {
        LogTruncated(path);
        return {};
    }
    if (index >= count)
    {
        CLog::LogParts("gui", CLog::kError, "Trying to read bad strip index ", index, " in file '", path,
                       "' containing ", count, " images.");
        return {};
    }
    std::uint32_t offset = 0;
    if (!stream.setPosition(kHeaderSize + 4 * static_cast<std::int64_t>(index)) || !ReadUint32(stream, offset))
    {
        LogTruncated(path);
        return {};
    }
    if (!stream.setPosition(offset))
        return {};
    return juce::ImageFileFormat::loadFrom(stream);
}
} // namespace

std::int64_t CacheKey(const std::string& path, std::uint32_t index)
{
    return juce::String::fromUTF8((path + ":" + std::to_string(index)).c_str()).hashCode64();
}

juce::Image ReadImage(const std::string& path, std::uint32_t index)
{
    const std::int64_t key = CacheKey(path, index);
    juce::Image cached = juce::ImageCache::getFromHashCode(key);
    if (cached.isValid())
        return cached;
    juce::Image image = ReadFromFile(path, index);
    if (image.isValid())
        juce::ImageCache::addImageToCache(image, key);
    return image;
}
} // namespace Quilvane::JuceQuilvaneLib::ImageStrip
