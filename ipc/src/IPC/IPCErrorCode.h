#pragma once
// The result of every client operation of the IPC library.

#include <cstdint>
#include <string>

namespace Quilvane::IPC
{
class IPCErrorCode
{
public:
    enum Code : std::int32_t
    {
        Ok = 0,
        Failed = 1,
        ConnectionError = 2,
        Timeout = 3,
        RequestPending = 4,
        NoRequest = 5,
        BadFrame = 6
    };

    IPCErrorCode() = default;
    explicit IPCErrorCode(std::int32_t value, std::string text = {}) : code(value), message(std::move(text)) {}
    IPCErrorCode(const IPCErrorCode&) = default;
    IPCErrorCode(IPCErrorCode&&) = default;
    IPCErrorCode& operator=(const IPCErrorCode&) = default;
    IPCErrorCode& operator=(IPCErrorCode&&) = default;
    virtual ~IPCErrorCode() = default;

    bool operator==(std::int32_t other) const { return code == other; }
    bool operator!=(std::int32_t other) const { return code != other; }

    std::int32_t code = Ok;
    std::string message;
};

/** The process-wide success value. */
const IPCErrorCode& Success();

// Names and keys shared by the transports.
inline constexpr const char* kXPCServicePrefix = "com.Quilvane.";
/** The endpoint's file name is this prefix followed by the server name. */
inline constexpr const char* kSocketNamePrefix = "Quilvane.";
inline constexpr const char* kSourceKey = "source";
inline constexpr const char* kMessageKey = "message";
inline constexpr const char* kReplyKey = "reply";
inline constexpr const char* kNotifKey = "notif";
} // namespace Quilvane::IPC
