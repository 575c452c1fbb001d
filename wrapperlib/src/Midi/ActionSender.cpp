#include "Midi/ActionSender.h"

#include "CLog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <thread>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::size_t kV2TextLimit = 99;
constexpr std::size_t kV2ColorTextLimit = 98;

/** A system-exclusive message of the maker's id. Every byte between F0 and F7 is
    reduced to 7 bits: a byte of 80 or above would end the message on the device. */
class Sysex
{
public:
    Sysex(std::initializer_list<std::int32_t> body)
    {
        mBytes = {kSysexStart, 0x00, 0x7D, 0x2A};
        Append(body);
    }
    void Append(std::initializer_list<std::int32_t> bytes)
    {
        for (const std::int32_t byte : bytes)
            mBytes.push_back(static_cast<std::uint8_t>(byte & 0x7F));
    }
    void AppendText(const std::uint8_t* text, std::size_t length)
    {
        for (std::size_t at = 0; at < length; ++at)
            mBytes.push_back(static_cast<std::uint8_t>(text[at] & 0x7F));
    }
    void SendThrough(ActionSender& sender)
    {
        mBytes.push_back(kSysexEnd);
        sender.SendMessage(mBytes);
    }

private:
    MidiBytes mBytes;
};

std::int32_t Clamped(float product, std::int32_t count)
{
    const std::int32_t step = static_cast<std::int32_t>(std::trunc(product));
    return std::max(0, std::min(count - 1, step));
}

std::int32_t Step(const ActionEntry& action, float x, std::int32_t full)
{
    const std::int32_t count = action.discreteCount > 0 ? action.discreteCount : full;
    return Clamped(x * static_cast<float>(count), count);
}

std::int32_t OnValue(const ActionEntry& action)
{
    return action.onValue >= 0 ? action.onValue : 127;
}

std::int32_t LedState(const ActionEntry& action, float x)
{
    return x > 0.5f ? OnValue(action) : 0;
}

std::size_t SelectedPosition(float x, std::size_t count)
{
    return static_cast<std::size_t>(Clamped(x * static_cast<float>(count), static_cast<std::int32_t>(count)));
}

/** The sub byte, 00 for a negative subcommand id. */
std::int32_t SubOrZero(const ActionEntry& action)
{
    return action.subcommandId < 0 ? 0 : action.subcommandId;
}

std::string JoinItems(const std::vector<std::int32_t>& items)
{
    std::ostringstream text;
    for (std::size_t at = 0; at < items.size(); ++at)
        text << (at ? "," : "") << items[at];
    return text.str();
}

/** One item on, the other listed items off; item id 0 sends nothing of its own. */
template <class Send>
void OneOnOthersOff(const ActionEntry& action, float x, const char* label, const char* offWord, const char* onWord,
                    Send&& send)
{
    CLog::LogParts("midi", CLog::kDebug, label, ": set itemids [", JoinItems(action.items), "] ", offWord, " to 0.");
    for (const std::int32_t item : action.items)
        if (item != 0)
            send(item, 0);
    const std::int32_t selected = action.items[SelectedPosition(x, action.items.size())];
    if (selected == 0)
        return;
    CLog::LogParts("midi", CLog::kDebug, label, ": set itemid ", selected, " ", onWord, " to ", OnValue(action));
    send(selected, OnValue(action));
}

template <class Send>
void ValueBuilder(const ActionEntry& action, const ParamValue& value, const char* label, Send&& send)
{
    const float x = value.GetFloat();
    if (action.itemId >= 0)
    {
        const std::int32_t v = action.onValue >= 0 ? action.onValue : Step(action, x, 128);
        CLog::LogParts("midi", CLog::kDebug, label, ": itemid ", action.itemId, ", value ", v, " (float val: ", x, ")");
        send(action.itemId, v);
    }
    else if (!action.items.empty())
    {
        if (action.mUseMultipleItems)
            CLog::LogParts("midi", CLog::kError, label, ": mUseMultipleItems support not implemented.");
        else
            OneOnOthersOff(action, x, label, "values", "value", send);
    }
}

void SetValueV1(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    ValueBuilder(action, value, "SetValue", [&](std::int32_t item, std::int32_t v) {
        Sysex({0x02, 0x02, 0x03, item, v}).SendThrough(sender);
    });
}

void SetValueV2(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    ValueBuilder(action, value, "SetValue", [&](std::int32_t item, std::int32_t v) {
        Sysex({0x7F, 0x42, 0x02, sender.GetPatchIdSetValues(), SubOrZero(action), item, v}).SendThrough(sender);
    });
}

void SetValueWideV2(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    const auto send = [&](std::int32_t item, std::int32_t v) {
        Sysex({0x7F, 0x42, 0x0A, sender.GetPatchIdSetValues(), SubOrZero(action), item, v >> 7, v}).SendThrough(sender);
    };
    const float x = value.GetFloat();
    if (action.itemId >= 0)
    {
        const std::int32_t v = action.onValue >= 0 ? action.onValue : Step(action, x, 16384);
        CLog::LogParts("midi", CLog::kDebug, "SetValueWide: itemid ", action.itemId, ", value ", v, " (float val: ", x,
                       ")");
        send(action.itemId, v);
    }
    else if (!action.items.empty())
    {
        if (action.mUseMultipleItems)
            CLog::LogParts("midi", CLog::kError, "SetValueWide: mUseMultipleItems support not implemented.");
        else
            OneOnOthersOff(action, x, "SetValueWide", "values", "value", send);
    }
}

template <class Send>
void LedBuilder(const ActionEntry& action, const ParamValue& value, Send&& send)
{
    const float x = value.GetFloat();
    if (action.itemId >= 0)
    {
        const std::int32_t v = LedState(action, x);
        CLog::LogParts("midi", CLog::kDebug, "SetLed: itemid ", action.itemId, ", LED value ", v, " (float val: ", x,
                       ")");
        send(action.itemId, v);
    }
    else if (!action.items.empty())
        OneOnOthersOff(action, x, "SetLed", "LEDs", "LED", send);
}

void SetLedV1(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    LedBuilder(action, value, [&](std::int32_t item, std::int32_t v) {
        Sysex({0x02, 0x08, 0x03, item, v}).SendThrough(sender);
    });
}

void SetLedV2(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    LedBuilder(action, value, [&](std::int32_t item, std::int32_t v) {
        Sysex({0x7F, 0x42, 0x02, sender.GetPatchIdGlobal(), 0x10, item, v}).SendThrough(sender);
    });
}

void SetLedColorV2(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    const auto send = [&](std::int32_t item, std::int32_t colour) {
        Sysex({0x7F, 0x42, 0x02, sender.GetPatchIdGlobal(), 0x11, item, colour}).SendThrough(sender);
    };
    const float x = value.GetFloat();
    if (action.itemId >= 0)
    {
        const std::int32_t colour = LedState(action, x);
        CLog::LogParts("midi", CLog::kDebug, "SetLedColor: itemid ", action.itemId, ", LED color", colour,
                       " (float val: ", x, ")");
        send(action.itemId, colour);
        return;
    }
    CLog::LogParts("midi", CLog::kDebug, "SetLed: set itemids [", JoinItems(action.items), "] LEDs color to ",
                   OnValue(action));
    for (const std::int32_t item : action.items)
        if (item != 0)
            send(item, OnValue(action));
}

void SetPropertyV3(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    const std::int32_t v = Step(action, value.GetFloat(), 128);
    const auto send = [&](std::int32_t item) {
        Sysex({0x7F, 0x42, 0x00, sender.GetPatchIdSetValues(), action.subcommandId, item, action.index, v, 0x00})
            .SendThrough(sender);
    };
    if (action.itemId >= 0)
        send(action.itemId);
    else if (action.mUseMultipleItems)
        for (const std::int32_t item : action.items)
            send(item);
    else if (!action.items.empty())
        CLog::LogParts("midi", CLog::kError, "SetProperty: Group ids classic behavior not implemented.");
}

void ConnectV3(IMidiOutputPort&, const ActionEntry& action, const ParamValue&, ActionSender& sender)
{
    Sysex({0x7F, 0x42, 0x00, sender.GetPatchIdGlobal(), action.subcommandId, action.itemId}).SendThrough(sender);
}

void SoftConnectV3(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    const std::int32_t v = static_cast<std::int32_t>(std::trunc(value.GetFloat()));
    Sysex({0x7F, 0x42, 0x00, sender.GetPatchIdGlobal(), action.subcommandId, v}).SendThrough(sender);
}

/** The value string at the selected position, null without values. */
const std::string* SelectedString(const ActionEntry& action, const ParamValue& value)
{
    if (action.itemId < 0 || action.values.empty())
        return nullptr;
    const std::string& text = action.values[SelectedPosition(value.GetFloat(), action.values.size())];
    CLog::LogParts("midi", CLog::kDebug, "SetLedColorString: itemid ", action.itemId, ", LED color", text);
    return &text;
}

void SetLedColorStringV2(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    const std::string* text = SelectedString(action, value);
    if (text == nullptr)
        return;
    Sysex message({0x7F, 0x42, 0x04, sender.GetPatchIdGlobal(), 0x16, action.itemId});
    message.AppendText(reinterpret_cast<const std::uint8_t*>(text->data()), std::min(text->size(), kV2ColorTextLimit));
    message.SendThrough(sender);
}

void SetLedColorStringV3(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    const std::string* text = SelectedString(action, value);
    if (text == nullptr)
        return;
    const std::size_t comma = text->find(',');
    std::uint32_t colour = 0;
    for (const char c : text->substr(0, comma))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            colour = (colour << 4) | static_cast<std::uint32_t>(std::stoi(std::string(1, c), nullptr, 16));
    std::int32_t last = 0;
    if (comma != std::string::npos)
        last = static_cast<std::int32_t>(std::strtol(text->c_str() + comma + 1, nullptr, 10));
    const auto component = [colour](int shift) {
        return static_cast<std::int32_t>(static_cast<float>((colour >> shift) & 0xFF) * 0.49411768f + 1.0f);
    };
    Sysex({0x7F, 0x42, 0x00, sender.GetPatchIdGlobal(), 0x03, action.itemId, component(16), component(8), component(0),
           last})
        .SendThrough(sender);
}

void DisplayStringV2(IMidiOutputPort&, const ActionEntry&, const ParamValue& value, ActionSender& sender)
{
    if (!value.IsData())
        return;
    const std::uint8_t* bytes = value.GetData();
    const std::size_t length = value.GetSize();
    const std::string text(reinterpret_cast<const char*>(bytes), length);
    CLog::LogParts("midi", CLog::kDebug, "DisplayString: value ", text);
    if (length == 0 || (bytes[0] == 0 && (length < 2 || bytes[1] == 0)))
        return;
    CLog::LogParts("midi", CLog::kInfo, "[DisplayString] ", text);
    Sysex message({0x7F, 0x42, 0x04, sender.GetPatchIdGlobal(), 0x60});
    message.AppendText(bytes, std::min(length, kV2TextLimit));
    message.SendThrough(sender);
}

void DisplayStringV3(IMidiOutputPort&, const ActionEntry& action, const ParamValue& value, ActionSender& sender)
{
    Sysex message({0x7F, 0x42, 0x00, sender.GetPatchIdGlobal(), action.subcommandId});
    if (value.IsData())
        message.AppendText(value.GetData(), value.GetSize());
    message.SendThrough(sender);
}

void SendRPN(IMidiOutputPort&, const ActionEntry&, const ParamValue&, ActionSender& sender)
{
    if (sender.IsRpnOutputSuppressed())
        return;
}
} // namespace

const ActionBuilder ActionBuilderTable[kActionTypeCount][kHighestProtocolVersion] = {
    {SetValueV1, SetValueV2, nullptr},
    {SetLedV1, SetLedV2, nullptr},
    {nullptr, SetLedColorV2, nullptr},
    {nullptr, DisplayStringV2, DisplayStringV3},
    {nullptr, nullptr, nullptr},
    {SendRPN, SendRPN, SendRPN},
    {SendRPN, SendRPN, SendRPN},
    {nullptr, SetValueWideV2, nullptr},
    {nullptr, SetLedColorStringV2, SetLedColorStringV3},
    {nullptr, nullptr, ConnectV3},
    {nullptr, nullptr, SetPropertyV3},
    {nullptr, nullptr, SoftConnectV3}};

ActionSender::ActionSender() = default;

ActionSender::~ActionSender()
{
    SetPort(nullptr);
}

ActionSender::PortLock::PortLock(const ActionSender& sender) : mFlag(sender.mPortLock)
{
    while (mFlag.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

ActionSender::PortLock::~PortLock()
{
    mFlag.store(false, std::memory_order_release);
}

void ActionSender::SetPort(std::unique_ptr<IMidiOutputPort> port)
{
    std::unique_ptr<IMidiOutputPort> old;
    {
        PortLock lock(*this);
        old = std::exchange(mPort, std::move(port));
    }
}

void ActionSender::SendMessage(const MidiBytes& message)
{
    if (!mPort)
        return;
    if (CLog::GetInstance()->IsEnabled("midi", CLog::kDebug))
    {
        std::ostringstream text;
        text << std::hex;
        for (const std::uint8_t byte : message)
            text << ' ' << static_cast<int>(byte);
        CLog::LogParts("midi", CLog::kDebug, "==> ", text.str());
    }
    mPort->SendMessageNow(message);
}

void ActionSender::ExecuteAction(const ActionEntry& action, const ParamValue& value)
{
    if (!mPort)
        return;
    if (action.version < 1 || action.version > kHighestProtocolVersion)
    {
        CLog::LogParts("midi", CLog::kError, "OutputMidiManager: Unknown protocol version '", action.version, "'");
        return;
    }
    if (action.type >= kActionTypeCount)
    {
        CLog::LogParts("midi", CLog::kError, "OutputMidiManager: Unknown action");
        return;
    }
    if (action.type == kSendCurrentValues)
    {
        if (mSendCurrentValues)
            mSendCurrentValues();
    }
    else if (const ActionBuilder builder = ActionBuilderTable[action.type][action.version - 1])
    {
        PortLock lock(*this);
        builder(*mPort, action, value, *this);
    }
    else
        CLog::LogParts("midi", CLog::kError, "OutputMidiManager: No action ", kActionTypeTexts[action.type],
                       " for protocol version ", action.version);
    lastSentValues[action.paramId] = value;
}
} // namespace Quilvane::WrapperLib
