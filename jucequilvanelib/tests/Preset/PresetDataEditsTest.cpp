// Edits of whole preset records: the instruments a preset uses, erasing values
// and text values by name, dropping the host state's reserved entries, the
// conversions of a freshly read preset and the default preset file's path.

#include "Preset/PresetData.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
PresetDataId Identity(const std::string& name, std::int32_t instrument)
{
    PresetDataId id;
    id.name = name;
    id.instrumentIndex = instrument;
    return id;
}
} // namespace

TEST(PresetDataEdits, InstrumentIndexesAreThePresetsOwnThenOnePerPart)
{
    PresetData single;
    single.id = Identity("Solo", 101);
    EXPECT_EQ(PresetData::GetInstrumentIndexes(single), (std::vector<std::int32_t>{101}));

    PresetData multi;
    multi.id = Identity("Duo", 60);
    multi.parts = {Identity("A", 17), Identity("B", 0), Identity("C", 101)};
    // The parts' own parts do not count.
    multi.subParts = {{Identity("nested", 58)}};
    EXPECT_EQ(PresetData::GetInstrumentIndexes(multi), (std::vector<std::int32_t>{60, 17, 0, 101}));
}

TEST(PresetDataEdits, RemoveParametersErasesEachListFromItsOwnMap)
{
    PresetData base;
    base.values = {{"Cutoff", 0.5f}, {"Shared", 0.25f}};
    base.textValues = {{"Blob", "x"}, {"Shared", "text"}};
    const struct
    {
        const char* what;
        std::vector<std::string> valueNames;
        std::vector<std::string> textNames;
        bool removed;
        std::vector<std::string> valuesLeft;
        std::vector<std::string> textsLeft;
    } cases[] = {
        {"nothing named", {}, {}, false, {"Cutoff", "Shared"}, {"Blob", "Shared"}},
        {"all absent", {"Nope"}, {"Cutoff"}, false, {"Cutoff", "Shared"}, {"Blob", "Shared"}},
        {"a value name leaves the text of that name", {"Shared"}, {}, true, {"Cutoff"}, {"Blob", "Shared"}},
        {"a text name leaves the value of that name", {}, {"Shared"}, true, {"Cutoff", "Shared"}, {"Blob"}},
        {"both, with absent names skipped", {"Cutoff", "Nope"}, {"Blob", "Nope"}, true, {"Shared"}, {"Shared"}},
    };
    for (const auto& c : cases)
    {
        PresetData record = base;
        EXPECT_EQ(PresetData::RemoveParameters(record, c.valueNames, c.textNames), c.removed) << c.what;
        std::vector<std::string> values;
        for (const auto& entry : record.values)
            values.push_back(entry.first);
        std::vector<std::string> texts;
        for (const auto& entry : record.textValues)
            texts.push_back(entry.first);
        EXPECT_EQ(values, c.valuesLeft) << c.what;
        EXPECT_EQ(texts, c.textsLeft) << c.what;
    }
}

TEST(PresetDataEdits, ReservedStateValuesAreDroppedFromTheTextValuesOnly)
{
    PresetData record;
    record.values = {{"__STATE__RESERVED__MODIFIED", 1.0f}};
    record.textValues = {{"__STATE__RESERVED__MODIFIED", "1"},
                         {"_Slot1___STATE__RESERVED__PL", "Live"},
                         {"__STATE__RESERVED_", "one underscore short"},
                         {"Blob", "x"}};
    EXPECT_TRUE(PresetData::RemoveReservedStateValues(record));
    EXPECT_EQ(record.textValues,
              (std::map<std::string, std::string>{{"Blob", "x"}, {"__STATE__RESERVED_", "one underscore short"}}));
    EXPECT_EQ(record.values.size(), 1u);
    EXPECT_FALSE(PresetData::RemoveReservedStateValues(record));
}

TEST(PresetDataEdits, LegacyConversionsRenameTheIdentityAndEachPartAndLeaveTheRestAsRead)
{
    PresetData record;
    record.id = Identity("Horns", 101);
    record.id.legacyType = "Brass";
    record.id.legacyCharacteristics = {"Calm"};
    record.parts = {Identity("Keys", 101), Identity("Low", 101)};
    record.parts[0].legacyType = "Keys";
    record.parts[0].legacyCharacteristics = {"Funky"};
    record.parts[1].legacyType = "Bass";
    record.parts[1].legacyCharacteristics = {"Calm", "Short", "Dark"};
    PresetDataId nested = Identity("Nested", 101);
    nested.legacyType = "Keys";
    record.subParts = {{nested}, {}};
    record.values = {{"Cutoff", 0.5f}};
    record.textValues = {{"Blob", "x"}};

    PresetData expected = record;
    expected.id.ApplyCategoryRenames();
    for (PresetDataId& part : expected.parts)
        part.ApplyCategoryRenames();

    EXPECT_TRUE(PresetData::ApplyLegacyConversions(record));
    EXPECT_EQ(record, expected);
    EXPECT_EQ(record.id.type, "Brass & Winds");
    EXPECT_EQ(record.parts[0].subtype, "Plucked Keys");
    EXPECT_EQ(record.parts[1].subtype, "Plucked Bass");
    // The nested part lists are not converted.
    EXPECT_EQ(record.subParts[0][0].type, "");
}

TEST(PresetDataEdits, TheDefaultPresetFileLiesInTheUsersData)
{
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string before = resources.GetResourcesFolder();
    const char* dataBefore = std::getenv("XDG_DATA_HOME");
    const std::string keptData = dataBefore != nullptr ? dataBefore : "";
    ::setenv("XDG_DATA_HOME", "/home/mira/.local/share", 1);
    const struct
    {
        const char* resources;
        const char* file;
    } cases[] = {
        // An installed bundle (which may be read-only): the user's data, under the bundle's name.
        {"/usr/lib/vst3/Orvella.vst3/Contents/Resources/",
         "/home/mira/.local/share/Quilvane/Orvella/tmp/defaultpreset.pref"},
        {"/opt/maker/Orvella/resources//", "/home/mira/.local/share/Quilvane/Orvella/tmp/defaultpreset.pref"},
        // Resources already in the user's data: "tmp" beside them.
        {"/home/mira/.local/share/Quilvane/Vornak/resources/",
         "/home/mira/.local/share/Quilvane/Vornak/tmp/defaultpreset.pref"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.resources);
        resources.SetResourcesFolder(each.resources);
        // This product is an instrument (catalog category 7): the suffix is never used.
        EXPECT_EQ(PresetData::GetDefaultPresetPath(""), each.file);
        EXPECT_EQ(PresetData::GetDefaultPresetPath("Stereo"), each.file);
    }
    if (dataBefore != nullptr)
        ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    resources.SetResourcesFolder(before);
}
