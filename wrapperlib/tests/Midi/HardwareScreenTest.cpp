// The screen payload formats byte by byte, the display parameter's capacity,
// and the 33 ms pacing of the three-message screen on a timer the test ends.

#include "Midi/HardwareScreen.h"
#include "ManualTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HardwareScreenTest
{
using namespace Quilvane::WrapperLib;
using namespace std::string_literals;

struct Screen
{
    explicit Screen(bool displayExists = true, std::size_t capacity = HardwareScreen::kDisplayCapacity)
        : timer(new ManualTimer), screen(
                                      [this, displayExists](const std::string& bytes) {
                                          if (displayExists)
                                              written.push_back(bytes);
                                          return displayExists;
                                      },
                                      std::unique_ptr<IOutputTimer>(timer), capacity)
    {
    }
    ManualTimer* timer;
    std::vector<std::string> written;
    HardwareScreen screen;
};

TEST(HardwareScreenTest, PayloadFormatsAreByteExact)
{
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string sixteen = twenty.substr(0, 16);
    const struct
    {
        std::string got;
        std::string expected;
    } cases[] = {
        {SerializeKeyedFields({{2, twenty}, {1, twenty}}), "\x01"s + sixteen + "\0"s + "\x02" + sixteen + "\0"s},
        {SerializeKeyedFields({{3, twenty}, {4, twenty}}), "\x03"s + twenty + "\0"s + "\x04" + twenty + "\0"s},
        {SerializeKeyedFields({{1, ""}, {3, "\x09"}}), "\x01\0\x03\x09\0"s},
        {BuildTypedPayload(21, {{1, "Cutoff"}, {2, "40 %"}, {3, "\x3F"}}, true),
         "\x15\x01"s + "Cutoff" + "\0\x02"s + "40 %" + "\0\x03\x3F\0\x01"s},
        {BuildTypedPayload(31, {{1, "Pad"}}), "\x1F\x01Pad\0"s},
        {BuildIconLine(42, "Adding Part 2"), "\x01\x01\x2A\0\x02"s + "Adding Part 2" + "\0"s},
        {BuildIconLine(0, ""), "\x01\x01\0\0\x02\0"s},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.got, row.expected);

    std::array<ScreenButton, 4> buttons;
    buttons[0] = {"Bass", 0x0103, 1, 1};
    buttons[3] = {"Fx", 47, 0, 0};
    EXPECT_EQ(BuildScreenButtonsRecord(buttons), "\x03"s //
                                                 "\x10\x01\0\x11"s +
                                                     "Bass" + "\0\x12\x03\0"s    //
                                                     + "\x20\0\0\x21\0\x22\0\0"s //
                                                     + "\x30\0\0\x31\0\x32\0\0"s //
                                                     + "\x40\0\0\x41"s + "Fx" + "\0\x42\x2F\0"s);
}

TEST(HardwareScreenTest, NoteNamesRunFromCMinus2ToG8)
{
    const std::pair<int, const char*> cases[] = {{0, "C-2"},  {1, "C#-2"}, {23, "B-1"}, {24, "C0"}, {60, "C3"},
                                                 {61, "C#3"}, {127, "G8"}, {128, ""},   {-1, ""}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(NoteName(note), name) << note;
}

TEST(HardwareScreenTest, PayloadIsCutToTheDisplayCapacity)
{
    Screen fixture;
    const std::string large(1500, 'x');
    fixture.screen.SendDisplayText(large, true);
    ASSERT_EQ(fixture.written.size(), 1u);
    EXPECT_EQ(fixture.written[0], std::string(1024, 'x'));
    EXPECT_EQ(fixture.screen.GetRememberedText(), large);

    fixture.screen.SendDisplayBytes({'h', 'i', 0, 0x7F});
    EXPECT_EQ(fixture.written.back(), "hi\0\x7F"s);
    EXPECT_EQ(fixture.screen.GetRememberedText(), large) << "bytes are never remembered";
}

TEST(HardwareScreenTest, WithoutTheDisplayParameterNothingIsRemembered)
{
    Screen fixture(false);
    fixture.screen.SendDisplayText("Split Point:\nC3", true);
    EXPECT_TRUE(fixture.written.empty());
    EXPECT_EQ(fixture.screen.GetRememberedText(), "");
}

TEST(HardwareScreenTest, ThreeScreensWithinTheRefreshSendTheFirstAndTheLast)
{
    Screen fixture;
    fixture.screen.SetScreen({"first", "buttons-1", ""});
    EXPECT_EQ(fixture.written, (std::vector<std::string>{"first", "buttons-1"})) << "empty messages are not sent";
    EXPECT_TRUE(fixture.timer->mRunning);
    EXPECT_EQ(fixture.timer->mInterval, 33);

    fixture.screen.SetScreen({"second", "buttons-2", "icons-2"});
    fixture.screen.SetScreen({"third", "buttons-3", "icons-3"});
    EXPECT_EQ(fixture.written.size(), 2u);

    fixture.screen.OnRefreshTimer();
    EXPECT_FALSE(fixture.timer->mRunning);
    EXPECT_EQ(fixture.written, (std::vector<std::string>{"first", "buttons-1", "third", "buttons-3", "icons-3"}));

    fixture.screen.OnRefreshTimer();
    EXPECT_EQ(fixture.written.size(), 5u) << "nothing pending, nothing resent";

    fixture.screen.SetScreen({"fourth", "", ""});
    EXPECT_EQ(fixture.written.back(), "fourth") << "a screen after the refresh goes out at once";
    EXPECT_TRUE(fixture.timer->mRunning);
}
} // namespace HardwareScreenTest
