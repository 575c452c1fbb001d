// The console's MIDI commands: control changes, notes and raw messages,
// handed message by message to the standalone host, which plays them.

#include "Remote/RemoteController.h"

#include "VST3/StandaloneHostNotifier.h"

#include "MidiNoteNames.h"

#include <cctype>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kNotStandalone = "Error: midi commands only available in standalone.";
/** The notification kind of a MIDI message to the standalone host. */
constexpr std::int32_t kMidiMessageKind = 3;

/** The length of a message that starts with this status byte (MIDI 1.0). */
std::size_t MessageLength(std::uint8_t status)
{
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3;
    if (status < 0xE0 || status == 0xF1 || status == 0xF3)
        return 2;
    if (status == 0xF2)
        return 3;
    return 1;
}

std::vector<std::string> Numbers(int count)
{
    std::vector<std::string> numbers;
    for (int number = 0; number < count; ++number)
        numbers.push_back(std::to_string(number));
    return numbers;
}
} // namespace

std::uint8_t RemoteController::ParseBoundedInt(const std::string& token, std::uint8_t maximum)
{
    const int value = std::stoi(token);
    const unsigned bound = std::min<unsigned>(maximum, 127);
    if (static_cast<unsigned>(value) > bound)
        throw std::out_of_range("must be between 0 and " + std::to_string(bound) + ".");
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::string RemoteController::SendMidiBytes(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size())
    {
        const std::uint8_t status = bytes[at];
        if (status < 0x80)
            return "Error: bad midi message : should start with a status byte";
        std::size_t length = 0;
        if (status == 0xF0)
        {
            std::size_t end = at;
            while (end < bytes.size() && bytes[end] != 0xF7)
                ++end;
            if (end == bytes.size())
                return "Error: Unfinished SysEx: missing F7.";
            length = end - at + 1;
        }
        else
        {
            length = MessageLength(status);
            if (bytes.size() - at < length)
                return "Error: bad midi message: length does not match status byte.";
        }
        if (mNotifier->GetReceiver() != nullptr)
            mNotifier->Post(kMidiMessageKind, bytes.data() + at, length);
        at += length;
    }
    return {};
}

std::string RemoteController::ControlChange(const Tokens& tokens)
{
    if (mNotifier->GetReceiver() == nullptr)
        return kNotStandalone;
    if (tokens.size() < 4 || tokens.size() % 2 != 0)
        return UsageError("cc", "\nusage:\n");
    std::uint8_t channel = 0;
    try
    {
        channel = ParseBoundedInt(tokens[1], 15);
    }
    catch (const std::logic_error& error)
    {
        return std::string("Error: bad channel: ") + error.what();
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 2; at + 1 < tokens.size(); at += 2)
    {
        try
        {
            const std::uint8_t number = ParseBoundedInt(tokens[at], 127);
            const std::uint8_t value = ParseBoundedInt(tokens[at + 1], 127);
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(0xB0 | channel), number, value});
        }
        catch (const std::logic_error& error)
        {
            return std::string("Error: bad cc/value: ") + error.what();
        }
    }
    return SendMidiBytes(bytes);
}

std::string RemoteController::Note(const Tokens& tokens)
{
    if (mNotifier->GetReceiver() == nullptr)
        return kNotStandalone;
    const std::string usage = UsageError("note", "\nusage:\n");
    if (tokens.size() <= 3)
        return usage;
    const bool on = tokens[1] == "on";
    if (!on && tokens[1] != "off")
        return "Error: expected 'on' or 'off' after 'note'";
    std::uint8_t channel = 0;
    try
    {
        channel = ParseBoundedInt(tokens[2], 15);
    }
    catch (const std::logic_error& error)
    {
        return std::string("Error: bad channel: ") + error.what();
    }
    if (tokens[3] == "all")
    {
        if (on)
            return "Error: can't use 'all' for note on. Only note off.";
        if (tokens.size() != 4)
            return usage;
        return SendMidiBytes({static_cast<std::uint8_t>(0xB0 | channel), 123, 0});
    }
    if (tokens.size() < 5 || tokens.size() % 2 == 0)
        return usage;
    const auto status = static_cast<std::uint8_t>((on ? 0x90 : 0x80) | channel);
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 3; at + 1 < tokens.size(); at += 2)
    {
        if (mNoteNames.empty())
        {
            mNoteNames.max_load_factor(1.0f);
            const auto& names = MidiNoteNames();
            for (std::size_t note = 0; note < names.size(); ++note)
                mNoteNames.emplace(names[note], static_cast<int>(note));
        }
        try
        {
            const auto named = mNoteNames.find(tokens[at]);
            const std::uint8_t note =
                named != mNoteNames.end() ? static_cast<std::uint8_t>(named->second) : ParseBoundedInt(tokens[at], 127);
            const std::uint8_t velocity = ParseBoundedInt(tokens[at + 1], 127);
            bytes.insert(bytes.end(), {status, note, velocity});
        }
        catch (const std::logic_error& error)
        {
            return std::string("Error: bad note/velo : ") + error.what();
        }
    }
    return SendMidiBytes(bytes);
}

std::string RemoteController::RawMidi(const Tokens& tokens)
{
    std::string text;
    for (std::size_t at = 1; at < tokens.size(); ++at)
        text += tokens[at];
    if (mNotifier->GetReceiver() == nullptr)
        return kNotStandalone;
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.empty())
        return "Error: empty midi message.";
    if (text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return "Error: bad midi message: " + text;
    if (text.size() % 2 != 0)
        return "Error: bad midi message size (should be even): " + text;
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < text.size(); at += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)));
    return SendMidiBytes(bytes);
}

std::string RemoteController::CompleteControlChange(const Tokens& tokens, unsigned long index)
{
    if (index != 1)
        return {};
    return CompleteFromList(tokens.size() > 1 ? tokens[1] : std::string(), Numbers(16), true);
}

std::string RemoteController::CompleteNote(const Tokens& tokens, unsigned long index)
{
    const std::string partial = index < tokens.size() ? tokens[index] : std::string();
    if (index == 1)
        return CompleteFromList(partial, {"on", "off"}, true);
    if (index == 2)
        return CompleteFromList(partial, Numbers(16), true);
    return {};
}
} // namespace Quilvane::WrapperLib
