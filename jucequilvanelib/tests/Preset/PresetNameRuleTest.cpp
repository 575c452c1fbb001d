// The check of a name the user types, its messages, the preset description
// and the summary line of a preset.

#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "Preset/PresetNameRule.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::JuceQuilvaneLib;

TEST(PresetNameRule, NamesAreCheckedInOrder)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"", 1},        {"CON", 4},        {"con", 4},      {"Con", 4},      {"LPT9", 4},    {"COM1", 4},
        {"CON1", 0},    {"LPT10", 0},      {"CON ", 2},     {" Pad", 2},     {"Pad ", 2},    {".Pad", 3},
        {"Pad.", 3},    {".", 3},          {" ", 2},        {"Warm Pad", 0}, {"a\tb", 0},    {"Pad\t", 0},
        {"con.txt", 4}, {"NUL.tar.gz", 4}, {"CON1.txt", 0}, {"P.a d", 0},    {"Pad.con", 0},
    };
    for (const auto& each : cases)
        EXPECT_EQ(PresetNameRule::ValidateName(each.name), each.code) << '"' << each.name << '"';
}

TEST(PresetNameRule, MessagesNameTheKind)
{
    const struct
    {
        const char* kind;
        int code;
        const char* message;
    } cases[] = {
        {"preset", 0, ""},
        {"preset", 1, "This preset name cannot be empty."},
        {"preset", 2, "This preset name cannot start or end with a space."},
        {"bank", 3, "This bank name cannot start or end with a dot."},
        {"bank", 4, "This bank name cannot be used because it's reserved by the system."},
        {"playlist", 5, "This playlist already exists."},
        {"tag", 6, "This tag name is not allowed."},
        {"tag", -1, "This tag name is not allowed."},
        {"", 1, "This  name cannot be empty."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(PresetNameRule::GetNameErrorMessage(each.kind, each.code), each.message) << each.code;
}

TEST(PresetNameRule, TheSummaryAndTheDescriptionOfAPreset)
{
    PresetDataId id("Tidal Glass", "Glass Harp", "Keys", "Noor Halvard", 0);
    id.instrumentIndex = 101;
    id.subtype = "Bells";
    id.isFactory = true;
    EXPECT_EQ(PresetNameRule::GetPresetSummary(id), GetIdentitySummary(id));
    const std::string summary = PresetNameRule::GetPresetSummary(id);
    EXPECT_EQ(summary.rfind("p : Glass Harp sd : Noor Halvard pk : Tidal Glass i : ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" t : Keys st : Bells m : Single c : [] (Factory)"), std::string::npos) << summary;

    using Entries = std::vector<std::pair<std::string, std::string>>;
    const std::string path = PresetData::GetPresetRelativePath(id).generic_string();
    EXPECT_EQ(GetPresetInfoMap(id, false), (Entries{{"path", path}}));
    EXPECT_EQ(GetPresetInfoMap(id, true), (Entries{{"path", path}, {"preset_modified", "1"}}));
    id.isFactory = false;
    const Entries user = GetPresetInfoMap(id, true);
    ASSERT_EQ(user.size(), 5u);
    EXPECT_EQ(user[0],
              (std::pair<std::string, std::string>{"path", PresetData::GetPresetRelativePath(id).generic_string()}));
    EXPECT_EQ(user[1], (std::pair<std::string, std::string>{"preset_name", "Glass Harp"}));
    EXPECT_EQ(user[2], (std::pair<std::string, std::string>{"type_name", "Keys"}));
    EXPECT_EQ(user[3].first, "instrument_name");
    EXPECT_FALSE(user[3].second.empty());
    EXPECT_EQ(user[4], (std::pair<std::string, std::string>{"preset_modified", "1"}));
    id.instrumentIndex = 105;
    EXPECT_EQ(GetPresetInfoMap(id, false)[3].second, "");
}

TEST(PresetSaveCheck, RefusesMissingFieldsTheReservedBankAndUnsafeNames)
{
    struct Case
    {
        const char* name;
        const char* designer;
        const char* bank;
        const char* type;
        const char* title;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"", "Me", "B", "Pad", "Missing information", "Preset's name is mandatory"},
        {"N", "", "B", "Pad", "Missing information", "Author's name is mandatory"},
        {"N", "Me", "", "Pad", "Missing information", "Bank's name is mandatory"},
        {"N", "Me", "B", "", "Missing information", "Type's name is mandatory"},
        {"N", "Me", "FaCtOrY", "Pad", "Reserved bank name", "FaCtOrY is a reserved bank name"},
        {"N", "Me", "a/../../x", "Pad", "Action canceled", "This bank name is not allowed."},
        {"N", "Me", "B.", "Pad", "Action canceled", "This bank name cannot start or end with a dot."},
        {"../x", "Me", "B", "Pad", "Action canceled", "This preset name is not allowed."},
        {"N", "Me", "B", "Pad", "", ""},
    };
    Quilvane::JuceQuilvaneLib::BasicPresetManager manager;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.bank) + " / " + c.name);
        Quilvane::JuceQuilvaneLib::PresetDataId id(c.bank, c.name, c.type, c.designer, 0);
        const auto check = manager.CheckBankName(id);
        EXPECT_EQ(check.accepted, std::string(c.title).empty());
        EXPECT_EQ(check.title, c.title);
        EXPECT_EQ(check.message, c.message);
    }
}
