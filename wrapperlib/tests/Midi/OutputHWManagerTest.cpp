// The hardware output manager's small pages and its goodbye, by controller
// model, on a display parameter that records what is written.

#include "Midi/OutputHWManager.h"
#include "ManualTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OutputHWManagerTest
{
using namespace Quilvane::WrapperLib;
using namespace std::string_literals;

struct Hardware
{
    explicit Hardware(std::string model) : name(std::move(model))
    {
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return written.push_back(bytes), true; };
        services.currentControllerName = [this] { return name; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        manager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
    }
    std::string name;
    std::vector<std::string> written;
    std::unique_ptr<OutputHWManager> manager;
};

TEST(OutputHWManagerTest, TheSplitPointPageFollowsTheModel)
{
    const struct
    {
        const char* model;
        std::uint8_t note;
        bool on;
        std::string expected;
    } cases[] = {
        {"Generic MIDI Controller", 60, true, "Split Point:\nC3"},
        {"Talvex mk3", 59, true, "Split Point:\nB2"},
        {"Generic MIDI Controller", 60, false, "Split Point:\nOff"},
        {"Generic MIDI Controller", 128, true, "Split Point:\n"},
        // The essential edition's first line keeps 16 characters.
        {"Talvex Essential mk3", 61, true, "\x17\x01Split Point : C#\0\x02\0\x03\0\0"s},
        {"Talvex Essential mk3", 61, false, "\x17\x01Split Point : Of\0\x02\0\x03\0\0"s},
    };
    for (const auto& row : cases)
    {
        Hardware hardware(row.model);
        hardware.manager->ShowSplitPoint(row.note, row.on);
        ASSERT_EQ(hardware.written.size(), 1u) << row.model;
        EXPECT_EQ(hardware.written[0], row.expected) << row.model << " " << int(row.note);
        EXPECT_EQ(hardware.manager->GetScreen().GetRememberedText(), row.expected);
    }
}

TEST(OutputHWManagerTest, EssentialEditionPagesAreTypedAndOthersSeeNothing)
{
    Hardware essential("Talvex Essential mk3");
    essential.manager->ShowTwoLines("Part 1", "Edit", 9);
    essential.manager->ShowSplitPointSetting();
    ASSERT_EQ(essential.written.size(), 2u);
    EXPECT_EQ(essential.written[0], "\x17\x01Part 1\0\x02"s + "Edit" + "\0\x03\x09\0"s);
    EXPECT_EQ(essential.written[1], "\x12\x01Split point sett\0\x02Press a key to s\0"s);

    Hardware generic("Talvex mk3");
    generic.manager->ShowTwoLines("Part 1", "Edit", 9);
    generic.manager->ShowSplitPointSetting();
    EXPECT_TRUE(generic.written.empty());
}

TEST(OutputHWManagerTest, FilterItemsShowTwoCentredLines)
{
    EXPECT_EQ(CentreText("Bass", 9), "  Bass   ");
    EXPECT_EQ(CentreText("Keys", 8), "  Keys  ");
    EXPECT_EQ(CentreText("Electric Piano Classics", 14), "Electric Piano");
    EXPECT_EQ(CentreText("", 4), "    ");

    const struct
    {
        FilterInfo item;
        bool arrows;
        bool centredName;
        std::uint8_t icon;
        std::string expected;
    } cases[] = {
        {{"Bass", "Types", "", false},
         true,
         false,
         0,
         "\x01<    Types     >\0\x02      Bass      \0\x03<    Types     >\0"s},
        {{"Bass", "Types", "3 presets", true},
         false,
         true,
         2,
         "\x01Types\0\x02<    *Bass     >\0\x03"
         "3 presets\0\x04i\x02\0"s},
        {{"", "Banks", "", false},
         false,
         true,
         0,
         "\x01"
         "Banks\0\x02                \0\x03"
         "Banks\0"s},
        {{"Sound Effects And More", "Instruments", "", false},
         false,
         false,
         0,
         "\x01Instruments\0\x02Sound Effects An\0\x03Instruments\0"s},
    };
    for (const auto& row : cases)
    {
        Hardware hardware("Generic MIDI Controller");
        hardware.manager->ShowFilterInfoLines(row.item, row.arrows, row.centredName, row.icon);
        ASSERT_EQ(hardware.written.size(), 1u);
        EXPECT_EQ(hardware.written[0], row.expected) << row.item.first;
        EXPECT_EQ(hardware.manager->GetScreen().GetRememberedText(), row.expected);
    }
}

TEST(OutputHWManagerTest, OnlyThePocora3IsToldThatThePlugInLeaves)
{
    for (const char* model : {"Pocora 3", "Pocora", "Pocora mkII", "Talvex Essential mk3"})
    {
        Hardware hardware(model);
        hardware.manager->SendDisplayQuit();
        EXPECT_EQ(hardware.written,
                  std::string(model) == "Pocora 3" ? std::vector<std::string>{"_Q"} : std::vector<std::string>{})
            << model;
    }
}
} // namespace OutputHWManagerTest
