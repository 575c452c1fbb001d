#include "IPC/SocketFrames.h"

#include "IPC/IPCErrorCode.h"

#include <cstring>

namespace Quilvane::IPC
{
namespace
{
/** The text up to `delimiter` from `position` on; false when the delimiter is missing. */
bool ReadUpTo(std::string_view text, std::size_t& position, char delimiter, std::string_view& piece)
{
    const std::size_t end = text.find(delimiter, position);
    if (end == std::string_view::npos)
        return false;
    piece = text.substr(position, end - position);
    position = end + 1;
    return true;
}
} // namespace

bool ParseFrameHeader(std::string_view text, FrameHeader& header)
{
    header = FrameHeader{};
    std::size_t position = 0;
    std::string_view line;
    if (!ReadUpTo(text, position, '\n', line) || line.size() < 7 || line.substr(0, 6) != kSourceKey)
        return false;
    header.source = std::string(line.substr(7));

    std::string_view key;
    if (!ReadUpTo(text, position, ':', key))
        return false;
    if (key == kReplyKey)
    {
        std::string_view value;
        if (!ReadUpTo(text, position, '\n', value) || value.size() != 1 || (value[0] != '0' && value[0] != '1'))
            return false;
        header.replyExpected = value[0] == '1';
        if (!ReadUpTo(text, position, ':', key))
            return false;
    }
    if (key == kNotifKey)
        header.notification = true;
    else if (key != kMessageKey)
        return false;
    header.bodyOffset = position;
    return true;
}

std::string ReadFrameText(std::string_view body)
{
    std::string result;
    result.reserve(body.size());
    bool started = false;
    std::size_t position = 0;
    while (position < body.size())
    {
        std::size_t end = body.find('\n', position);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view line = body.substr(position, end - position);
        position = end + 1;
        if (!started && line.empty())
            continue;
        if (started)
            result += '\n';
        started = true;
        result.append(line);
    }
    return result;
}

std::string ClientFrameText(const std::string& source, bool replyExpected, const std::string& message)
{
    std::string text;
    text.reserve(source.size() + message.size() + 32);
    text.append(kSourceKey).append(":").append(source).append("\n");
    text.append(kReplyKey).append(replyExpected ? ":1\n" : ":0\n");
    text.append(kMessageKey).append(":").append(message);
    return text;
}

std::string ServerFrameText(const std::string& source, const char* key, const std::string& message)
{
    std::string text;
    text.reserve(source.size() + message.size() + 24);
    text.append(kSourceKey).append(":").append(source).append("\n");
    text.append(key).append(":").append(message);
    return text;
}

std::string WithLengthPrefix(const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    frame += text;
    return frame;
}

const IPCErrorCode& Success()
{
    static const IPCErrorCode success;
    return success;
}
} // namespace Quilvane::IPC
