#include "Midi/HardwareScreen.h"

#include "CLog.h"

#include <utility>

namespace Quilvane::WrapperLib
{
std::string SerializeKeyedFields(const KeyedFields& fields)
{
    constexpr std::size_t kShortFieldChars = 16;
    std::string bytes;
    for (const auto& [key, text] : fields)
    {
        bytes.push_back(static_cast<char>(key));
        bytes += (key == 1 || key == 2) ? text.substr(0, kShortFieldChars) : text;
        bytes.push_back('\0');
    }
    return bytes;
}

std::string BuildTypedPayload(std::uint8_t type, const KeyedFields& fields, bool trailer)
{
    std::string bytes(1, static_cast<char>(type));
    bytes += SerializeKeyedFields(fields);
    if (trailer)
        bytes.push_back('\x01');
    return bytes;
}

std::string BuildIconLine(std::uint8_t icon, const std::string& text)
{
    std::string bytes = {'\x01', '\x01', static_cast<char>(icon), '\0', '\x02'};
    bytes += text;
    bytes.push_back('\0');
    return bytes;
}

std::string BuildScreenButtonsRecord(const std::array<ScreenButton, 4>& buttons)
{
    std::string bytes(1, '\x03');
    for (std::size_t index = 0; index < buttons.size(); ++index)
    {
        const ScreenButton& button = buttons[index];
        const char base = static_cast<char>(16 * (index + 1));
        bytes += {base, static_cast<char>(button.selected), '\0', static_cast<char>(base + 1)};
        bytes += button.label;
        bytes += {'\0', static_cast<char>(base + 2), static_cast<char>(button.icon & 0xFF), '\0'};
    }
    return bytes;
}

std::string NoteName(int note)
{
    static const char* const kPitches[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127)
        return {};
    return std::string(kPitches[note % 12]) + std::to_string(note / 12 - 2);
}

HardwareScreen::HardwareScreen(std::function<bool(const std::string&)> write, std::unique_ptr<IOutputTimer> timer,
                               std::size_t capacity)
    : mWrite(std::move(write)), mTimer(std::move(timer)), mCapacity(capacity)
{
}

void HardwareScreen::SendDisplayText(const std::string& payload, bool remember)
{
    if (!mWrite)
        return;
    std::string bytes = payload;
    if (bytes.size() > mCapacity)
    {
        CLog::LogParts("midi", CLog::kWarning, "[HW] Display payload of ", bytes.size(), " bytes cut to ", mCapacity,
                       " bytes");
        bytes.resize(mCapacity);
    }
    if (mWrite(bytes) && remember)
        mRememberedText = payload;
}

void HardwareScreen::SendDisplayBytes(const std::vector<std::uint8_t>& payload)
{
    SendDisplayText(std::string(payload.begin(), payload.end()), false);
}

void HardwareScreen::SetScreen(const std::array<std::string, 3>& messages)
{
    mScreenMessages = messages;
    if (mTimer != nullptr && mTimer->IsRunning())
    {
        mScreenResendPending = true;
        return;
    }
    SendScreenMessages();
    if (mTimer != nullptr)
        mTimer->Start(kRefreshMs);
}

void HardwareScreen::OnRefreshTimer()
{
    if (mTimer != nullptr)
        mTimer->Stop();
    if (mScreenResendPending)
        SendScreenMessages();
    mScreenResendPending = false;
}

void HardwareScreen::SendScreenMessages()
{
    for (const std::string& message : mScreenMessages)
        if (!message.empty())
            SendDisplayText(message, false);
}
} // namespace Quilvane::WrapperLib
