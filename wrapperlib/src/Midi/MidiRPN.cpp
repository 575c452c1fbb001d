#include "Midi/MidiRPN.h"

namespace Quilvane::WrapperLib
{
bool MidiRPN::IsRpnController(std::int32_t controller)
{
    return controller == 6 || controller == 38 || (controller >= 98 && controller <= 101);
}

bool MidiRPN::Feed(std::int32_t controller, std::uint8_t value, std::int32_t channel, Message& out)
{
    if (channel < 0 || channel >= static_cast<std::int32_t>(mChannels.size()))
        return false;
    ChannelState& state = mChannels[static_cast<std::size_t>(channel)];
    const std::int32_t data = value & 0x7F;
    switch (controller)
    {
    case 99:
    case 101:
        state.mNrpn = controller == 99;
        state.mNumberMsb = data;
        state.mNumberLsb = -1;
        state.mDataMsb = -1;
        return false;
    case 98:
    case 100:
        if (state.mNrpn != (controller == 98) && state.mNumberMsb >= 0)
            state.mNumberMsb = -1;
        state.mNrpn = controller == 98;
        state.mNumberLsb = data;
        state.mDataMsb = -1;
        return false;
    case 6:
        state.mDataMsb = data;
        return false;
    case 38:
        if (state.mNumberMsb < 0 || state.mNumberLsb < 0 || state.mDataMsb < 0)
            return false;
        out.mParameter = static_cast<std::uint16_t>((state.mNumberMsb << 7) | state.mNumberLsb);
        out.mValue = static_cast<std::uint16_t>((state.mDataMsb << 7) | data);
        out.mNrpn = state.mNrpn;
        out.mChannel = channel;
        // The number stays selected: the next data entry continues it.
        state.mDataMsb = -1;
        return true;
    default:
        return false;
    }
}
} // namespace Quilvane::WrapperLib
