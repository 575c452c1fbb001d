// The sound designers' preset clean-ups: macro data removal, macro names,
// characteristic filtering and the type that follows from a subtype.

#include "Preset/PresetMacroEdits.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
std::string MacroReference(std::int32_t number)
{
    std::string text(4, '\0');
    std::memcpy(text.data(), &number, sizeof number);
    return text;
}

/** Every stored name of one macro destination, with the destination's mapping. */
void AddDestination(PresetData& record, const std::string& prefix, int macro, int destination, std::int32_t mapped)
{
    const std::string head = prefix + "Macro" + std::to_string(macro);
    const std::string n = std::to_string(destination);
    record.textValues[head + "_Mapped" + n] = MacroReference(mapped);
    for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
        record.values[head + field + n] = 0.5f;
    record.values[head + "_Env" + n + "_LastActivePointIndex"] = 0.1f;
    for (int point = 1; point <= 32; ++point)
    {
        record.values[head + "_Env" + n + "_PointX" + std::to_string(point)] = 0.2f;
        record.values[head + "_Env" + n + "_PointY" + std::to_string(point)] = 0.3f;
    }
}

PresetData MacroPreset(const std::string& prefix = "")
{
    PresetData record;
    record.values["Volume"] = 0.5f;
    record.textValues["Wave"] = "saw";
    for (int macro = 1; macro <= 4; ++macro)
    {
        record.values[prefix + "__Macro" + std::to_string(macro)] = 0.5f;
        record.textValues[prefix + "__Macro" + std::to_string(macro) + "_Name"] = "Macro";
        AddDestination(record, prefix, macro, 1, 7);
        AddDestination(record, prefix, macro, 36, -1);
    }
    record.textValues[prefix + "__HW_Mapped__0"] = "hw";
    record.textValues[prefix + "__Mapped__19"] = "map";
    return record;
}

TEST(PresetMacroEdits, RemovingEveryMacroLeavesOnlyTheOtherParameters)
{
    PresetData record = MacroPreset();
    EXPECT_TRUE(RemoveMacrosParameters(record, 0, false, 0, false));
    EXPECT_EQ(record.values, (std::map<std::string, float>{{"Volume", 0.5f}}));
    EXPECT_EQ(record.textValues, (std::map<std::string, std::string>{{"Wave", "saw"}}));
    EXPECT_FALSE(RemoveMacrosParameters(record, 0, false, 0, false));

    // A slot's prefix: the values of slot 2 of the preset player go, those of slot 0 stay.
    PresetData slots = MacroPreset("_Slot2_");
    slots.id.instrumentIndex = 60;
    slots.values["__Macro1"] = 0.5f;
    EXPECT_TRUE(RemoveMacrosParameters(slots, 2, false, 0, false));
    EXPECT_EQ(slots.values.count("__Macro1"), 1u);
    EXPECT_EQ(slots.values.count("_Slot2___Macro1"), 0u);
    EXPECT_EQ(slots.textValues.count("_Slot2___HW_Mapped__0"), 0u);
}

TEST(PresetMacroEdits, KeepingAssignedDestinationsAndOneMacro)
{
    PresetData record = MacroPreset();
    EXPECT_TRUE(RemoveMacrosParameters(record, 0, true, 0, false));
    for (int macro = 1; macro <= 4; ++macro)
    {
        const std::string m = std::to_string(macro);
        EXPECT_EQ(record.values.count("__Macro" + m), 1u);
        EXPECT_EQ(record.textValues.count("__Macro" + m + "_Name"), 1u);
        EXPECT_EQ(record.values.count("Macro" + m + "_Env1_PointY32"), 1u);
        EXPECT_EQ(record.textValues.count("Macro" + m + "_Mapped36"), 0u);
        EXPECT_EQ(record.values.count("Macro" + m + "_Amount36"), 0u);
    }
    EXPECT_EQ(record.textValues.count("__HW_Mapped__0"), 1u);

    PresetData single = MacroPreset();
    EXPECT_TRUE(RemoveMacrosParameters(single, 0, false, 2, true));
    EXPECT_EQ(single.values.count("__Macro3"), 0u);
    EXPECT_EQ(single.values.count("Macro3_Amount1"), 0u);
    EXPECT_EQ(single.values.count("__Macro2"), 1u);
    EXPECT_EQ(single.values.count("Macro4_Amount1"), 1u);
    EXPECT_EQ(single.textValues.count("__HW_Mapped__0"), 1u);

    testsupport::LogLinesCapture log({"preset"});
    const PresetData before = MacroPreset();
    PresetData refused = before;
    EXPECT_FALSE(RemoveMacrosParameters(refused, 0, false, 4, true));
    EXPECT_EQ(refused, before);
    EXPECT_EQ(log.LinesWith("[RemoveMacrosParameters] Cannot remove macro at index 4").size(), 1u);
}

/** The names a stored preset keeps after a removal, the record written to a
    real file, changed, written again and read back from it. */
std::set<std::string> NamesKeptInFile(PresetData record, const std::string& file, bool keepAssigned,
                                      std::int32_t macroIndex, bool singleMacro)
{
    const std::filesystem::path path = std::filesystem::path(testsupport::FreshScratchFolder("macro-rows")) / file;
    PresetData stored;
    if (!Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record) ||
        !Quilvane::JuceQuilvaneLib::ReadPresetFile(stored, path.string(), 0))
        return {"<unreadable>"};
    RemoveMacrosParameters(stored, 0, keepAssigned, macroIndex, singleMacro);
    PresetData reread;
    if (!Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), stored) ||
        !Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, path.string(), 0))
        return {"<unreadable>"};
    std::set<std::string> names;
    for (const auto& entry : reread.values)
        names.insert(entry.first);
    for (const auto& entry : reread.textValues)
        names.insert(entry.first);
    return names;
}

TEST(PresetMacroEdits, RemovingTheRowsOfAStoredPresetUnderBothNamings)
{
    // This product's rows: the selector "Macro1_Mapped2" and its values under its own name.
    PresetData rows;
    rows.id = PresetDataId("Factory", "Rows", "Pad", "Teo Vantini", 0);
    rows.id.instrumentIndex = 101;
    rows.values["Volume"] = 0.5f;
    for (int macro = 1; macro <= 4; ++macro)
    {
        const std::string m = std::to_string(macro);
        rows.values["__Macro" + m] = 0.25f;
        rows.textValues["__Macro" + m + "_Name"] = "Tone";
        for (const int row : {2, 32})
        {
            const std::string mapped = "Macro" + m + "_Mapped" + std::to_string(row);
            rows.textValues[mapped] = MacroReference(row == 2 ? 7 : -1);
            for (const char* field : {"_Amount", "_Base", "_Current", "_RangeStart", "_RangeEnd"})
                rows.values[mapped + field] = 0.75f;
        }
    }
    PresetData old = MacroPreset();
    old.id = rows.id;

    std::set<std::string> rowsOfMacro1;
    for (const char* name : {"__Macro1", "__Macro1_Name"})
        rowsOfMacro1.insert(name);
    for (const int row : {2, 32})
    {
        const std::string mapped = "Macro1_Mapped" + std::to_string(row);
        rowsOfMacro1.insert(mapped);
        for (const char* field : {"_Amount", "_Base", "_Current", "_RangeStart", "_RangeEnd"})
            rowsOfMacro1.insert(mapped + field);
    }
    std::set<std::string> allButMacro1;
    for (const auto& entry : rows.values)
        if (rowsOfMacro1.count(entry.first) == 0)
            allButMacro1.insert(entry.first);
    for (const auto& entry : rows.textValues)
        if (rowsOfMacro1.count(entry.first) == 0)
            allButMacro1.insert(entry.first);

    std::set<std::string> assignedRows{"Volume"};
    for (int macro = 1; macro <= 4; ++macro)
    {
        const std::string m = std::to_string(macro);
        for (const std::string& name : {"__Macro" + m, "__Macro" + m + "_Name", "Macro" + m + "_Mapped2"})
            assignedRows.insert(name);
        for (const char* field : {"_Amount", "_Base", "_Current", "_RangeStart", "_RangeEnd"})
            assignedRows.insert("Macro" + m + "_Mapped2" + field);
    }
    std::set<std::string> oldAssigned{"Volume", "Wave", "__HW_Mapped__0", "__Mapped__19"};
    for (int macro = 1; macro <= 4; ++macro)
    {
        const std::string m = std::to_string(macro);
        oldAssigned.insert({"__Macro" + m, "__Macro" + m + "_Name", "Macro" + m + "_Mapped1",
                            "Macro" + m + "_Env1_LastActivePointIndex"});
        for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
            oldAssigned.insert("Macro" + m + field + "1");
        for (int point = 1; point <= 32; ++point)
        {
            oldAssigned.insert("Macro" + m + "_Env1_PointX" + std::to_string(point));
            oldAssigned.insert("Macro" + m + "_Env1_PointY" + std::to_string(point));
        }
    }

    struct Case
    {
        const char* name;
        const PresetData& record;
        bool keepAssigned;
        std::int32_t macroIndex;
        bool singleMacro;
        std::set<std::string> kept;
    };
    const Case cases[] = {
        {"every row", rows, false, 0, false, {"Volume"}},
        {"the rows of macro 1", rows, false, 0, true, allButMacro1},
        {"the unassigned rows", rows, true, 0, false, assignedRows},
        {"every row, old names", old, false, 0, false, {"Volume", "Wave"}},
        {"the unassigned rows, old names", old, true, 0, false, oldAssigned},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesKeptInFile(c.record, "Rows", c.keepAssigned, c.macroIndex, c.singleMacro), c.kept) << c.name;
}

TEST(PresetMacroEdits, MacroNamesUnderTheMacroSlot)
{
    struct Case
    {
        std::int32_t instrument;
        std::int32_t mode;
        std::uint32_t part1;
        std::uint32_t part2;
        std::uint32_t slot;
    };
    const Case cases[] = {{101, 0, 3, 0, 0}, {60, 1, 3, 4, 0}, {60, 0, 0, 4, 2},
                          {60, 0, 3, 4, 1},  {50, 1, 3, 4, 1}, {1, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        PresetData record;
        record.id.instrumentIndex = c.instrument;
        record.id.mode = c.mode;
        record.id.instrumentPart1 = c.part1;
        record.id.instrumentPart2 = c.part2;
        EXPECT_EQ(MacroSlotOf(record), c.slot) << c.instrument << " " << c.part1 << " " << c.part2;
    }
    PresetData parts;
    parts.id.instrumentIndex = 60;
    parts.parts.resize(2);
    parts.parts[1].instrumentIndex = 7;
    EXPECT_EQ(MacroSlotOf(parts), 2u);

    PresetData named;
    named.id.instrumentIndex = 60;
    named.id.instrumentPart2 = 4;
    EXPECT_TRUE(PresetData::SetDefaultMacroNames(named, 0, false));
    EXPECT_EQ(named.textValues, (std::map<std::string, std::string>{{"_Slot2___Macro1_Name", "Brightness"},
                                                                    {"_Slot2___Macro2_Name", "Timbre"},
                                                                    {"_Slot2___Macro3_Name", "Time"},
                                                                    {"_Slot2___Macro4_Name", "Movement"}}));
    PresetData one;
    EXPECT_TRUE(PresetData::SetDefaultMacroNames(one, 2, true));
    EXPECT_EQ(one.textValues, (std::map<std::string, std::string>{{"__Macro3_Name", "Time"}}));
    EXPECT_TRUE(PresetData::SetDefaultMacroNames(one, 4, true));
    EXPECT_EQ(one.textValues.size(), 1u);

    PresetData normal;
    normal.textValues = {
        {"__Macro1_Name", "FX"}, {"__Macro2_Name", "fx"}, {"__Macro3_Name", "bRIGHT tone"}, {"__Macro4_Name", ""}};
    EXPECT_TRUE(PresetData::NormalizeMacroNames(normal));
    EXPECT_EQ(normal.textValues, (std::map<std::string, std::string>{{"__Macro1_Name", "FX"},
                                                                     {"__Macro2_Name", "FX"},
                                                                     {"__Macro3_Name", "Bright tone"},
                                                                     {"__Macro4_Name", ""}}));
}

TEST(PresetMacroEdits, CharacteristicsAndTypeFollowTheTaxonomy)
{
    PresetDataId id;
    id.instrumentIndex = 101;
    id.characteristics = {{"Characteristics", {"Acoustic", "Not A Word"}}, {"Styles", {"Nope"}}, {"Own", {"Kept"}}};
    EXPECT_TRUE(id.FilterCharacteristics());
    EXPECT_EQ(id.characteristics, (std::map<std::string, std::vector<std::string>>{
                                      {"Characteristics", {"Acoustic"}}, {"Styles", {}}, {"Own", {"Kept"}}}));

    PresetDataId typed;
    typed.instrumentIndex = 101;
    typed.type = "Keys";
    typed.subtype = "Bass Line";
    EXPECT_TRUE(typed.FixTypeFromSubtype());
    EXPECT_EQ(typed.type, "Bass");
    EXPECT_FALSE(typed.FixTypeFromSubtype());
    typed.subtype = "No Such Subtype";
    EXPECT_FALSE(typed.FixTypeFromSubtype());
    EXPECT_EQ(typed.type, "Bass");
}
} // namespace
