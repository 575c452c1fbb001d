#pragma once
// Assembles RPN and NRPN messages from the controllers that carry them on one
// channel: 101/100 (RPN number MSB/LSB) or 99/98 (NRPN number MSB/LSB), then
// 6/38 (data entry MSB/LSB). A message is complete when its data entry LSB
// arrives after a number and a data entry MSB.

#include <array>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class MidiRPN
{
public:
    /** Value format of the connected hardware controller. */
    enum Format : std::int32_t
    {
        kSigned14Bit = 0,
        kUnsigned14Bit = 1
    };

    struct Message
    {
        std::uint16_t mParameter = 0;
        std::uint16_t mValue = 0;
        bool mNrpn = false;
        std::int32_t mChannel = 0;
    };

    /** True for the controllers that take part in RPN/NRPN messages. */
    static bool IsRpnController(std::int32_t controller);

    /** Feeds one controller (7-bit value) of a channel (0 to 15); true with a complete message. */
    bool Feed(std::int32_t controller, std::uint8_t value, std::int32_t channel, Message& out);

private:
    struct ChannelState
    {
        std::int32_t mNumberMsb = -1;
        std::int32_t mNumberLsb = -1;
        bool mNrpn = false;
        std::int32_t mDataMsb = -1;
    };
    std::array<ChannelState, 16> mChannels{};
};
} // namespace Quilvane::WrapperLib
