// The third-generation screen messages byte by byte against the references
// printed by tvx3_references.py (composed from the layouts), the icon lookups,
// and a global colour message through the protocol-3 "lcd" action.

#include "Midi/ActionSender.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "RecordingPort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Tvx3FormatTest
{
using namespace Quilvane::WrapperLib;
using namespace Quilvane::WrapperLib::Tvx3Format;

std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", byte);
        text += hex;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

TEST(Tvx3FormatTest, MessagesMatchTheReferences)
{
    Message masked{30, {}};
    masked.fields[1] = Field::OfByte(0x85);
    masked.fields[2] = Field::OfValue14(0xFFFF);
    const struct
    {
        const char* name;
        Bytes got;
        const char* expected;
    } cases[] = {
        {"no fields", Serialize({21, {}}), "15"},
        {"button off 2", ButtonOffMsg(2), "03 00 00 00"},
        {"global white", GlobalColorMsg(0xFFFFFF), "00 00 7F 7F 7F 00"},
        {"global blue", GlobalColorMsg(0xFF00BCFA), "00 00 01 5D 7C 00"},
        {"global orange", GlobalColorMsg(0xFF792F), "00 00 7F 3C 18 00"},
        {"two lines AB", TwoLineMsg(12, {"AB"}, {""}), "0C 00 41 42 00 01 00 00 03 00 04 00 00"},
        {"two lines coloured", TwoLineMsg(14, {"Pad", 0x2AFF86, true}, {"\xC3\xA9"}),
         "0E 00 50 61 64 00 01 01 00 02 15 7F 43 00 03 43 29 00 04 00 00"},
        {"two lines icon", TwoLineIconMsg(16, {"a"}, {"b"}, 42), "10 00 61 00 01 00 00 03 62 00 04 00 00 06 2A 00"},
        {"two icons", TwoLineTwoIconsMsg({"x"}, {"y"}, 66, 77, 0x1234),
         "11 00 78 00 01 00 00 03 79 00 04 00 00 06 42 00 07 4D 00 08 34 00"},
        {"button text", ButtonTextMsg(4, 3, "ABCDEFGHIJKL", "", 22, 0xFF792F),
         "05 00 03 00 01 01 00 02 01 00 03 16 00 04 7F 3C 18 00 05 41 42 43 44 45 46 47 48 49 4A 00 06 00"},
        {"button icon", ButtonIconMsg(7, 2, 15), "08 00 02 00 02 00 00 03 0F 00"},
        {"text pair", TextPairMsg("A\nB", "Two", 5, 0x00BCFA, 28),
         "1C 00 41 00 01 54 77 6F 00 02 05 00 03 01 00 04 01 5D 7C 00"},
        {"masked byte and value14", Serialize(masked), "1E 01 05 00 02 7F 7F 00"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(HexOf(row.got), row.expected) << row.name;
    EXPECT_EQ(HexOf(ButtonTextMsg(0, 1, "", "")), "01 00 01 00 01 00 00 02 00 00 05 00 06 00");
}

TEST(Tvx3FormatTest, IconLookups)
{
    EXPECT_EQ(TypeIcon("Bass"), 1);
    EXPECT_EQ(TypeIcon("Vocal"), 14);
    EXPECT_EQ(TypeIcon("bass"), 15);
    EXPECT_EQ(TypeIcon(""), 15);
    EXPECT_EQ(InstrumentIcon(0), std::nullopt);
    EXPECT_EQ(InstrumentIcon(1), 18);
    EXPECT_EQ(InstrumentIcon(30), 59);
    EXPECT_EQ(InstrumentIcon(96), 87);
    EXPECT_EQ(InstrumentIcon(97), 88);
    EXPECT_EQ(InstrumentIcon(98), 59);
}

TEST(Tvx3FormatTest, TheLcdActionOfTheThirdProtocolFramesAPayload)
{
    ActionSender sender;
    auto port = std::make_unique<RecordingPort>();
    RecordingPort& recorder = *port;
    sender.SetPort(std::move(port));
    sender.SetDeviceBytes(0, 6);
    ActionEntry action;
    action.type = kLcd;
    action.version = 3;
    action.paramId = 15;
    action.subcommandId = 0x1F;
    const Bytes payload = GlobalColorMsg(0xFFFFFF);
    sender.ExecuteAction(action, ParamValue(payload.data(), payload.size()));
    ASSERT_EQ(recorder.mSent.size(), 1u);
    EXPECT_EQ(HexOf(recorder.mSent[0]), "F0 00 7D 2A 7F 42 00 06 1F 00 00 7F 7F 7F 00 F7");
}
} // namespace Tvx3FormatTest
