#pragma once
// The frames of the socket transport: a 4-byte length (host byte order)
// followed by a text of "key:value" lines, the message text last.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quilvane::IPC
{
/** The longest frame text a peer may announce; a longer header closes the connection. */
inline constexpr std::uint32_t kMaxFrameLength = 1u << 20;

/** What the header of a frame text says. */
struct FrameHeader
{
    std::string source;
    bool replyExpected = false;
    bool notification = false;
    /** Where the message text begins in the frame text. */
    std::size_t bodyOffset = 0;
};

/** Reads the header of a frame text; false when it is not a valid header. */
bool ParseFrameHeader(std::string_view text, FrameHeader& header);

/** Rebuilds the message text line by line: lines before the first non-empty
    one are dropped, and so is a final line feed. */
std::string ReadFrameText(std::string_view body);

/** The frame text of a client's message. */
std::string ClientFrameText(const std::string& source, bool replyExpected, const std::string& message);

/** The frame text of a server's reply (key "message") or pushed message (key "notif"). */
std::string ServerFrameText(const std::string& source, const char* key, const std::string& message);

/** The frame: the length of the text, then the text. */
std::string WithLengthPrefix(const std::string& text);
} // namespace Quilvane::IPC
