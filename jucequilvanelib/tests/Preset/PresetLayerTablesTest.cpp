// The preset layer's constant tables: membership is exact, each pack table
// serves its own instrument, and the name texts hold what the name checks
// expect.

#include "Preset/PresetLayerTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace Quilvane::JuceQuilvaneLib;

TEST(PresetLayerTables, PackNameMembershipIsExactAndPerInstrument)
{
    const struct
    {
        const std::set<std::string>& table;
        std::string name;
        bool member;
    } cases[] = {
        {AcceptedPackNames26(), "ANALOG", true},      {AcceptedPackNames26(), "analog", false},
        {AcceptedPackNames26(), "Analog", false},     {AcceptedPackNames26(), "ANALOG ", false},
        {AcceptedPackNames26(), "REEDS2", true},      {AcceptedPackNames22(), "Chromaly 5.0", true},
        {AcceptedPackNames22(), "Chromaly 5", false}, {AcceptedPackNames22(), "Mirafon 2.0", false},
        {AcceptedPackNames66(), "Mirafon 2.0", true}, {AcceptedPackNames26(), "", false},
        {AcceptedPackNames22(), "", false},           {AcceptedPackNames66(), "", false},
        {AcceptedSoundDesigners(), "", false},        {AcceptedTributeArtists(), "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table.count(c.name) == 1, c.member) << '"' << c.name << '"';
    EXPECT_EQ(AcceptedPackNames26().size(), 32u);
    EXPECT_EQ(AcceptedPackNames22().size(), 5u);
    EXPECT_EQ(AcceptedPackNames66().size(), 1u);
}

TEST(PresetLayerTables, AcceptedNamesHaveTheirNumberAndForm)
{
    const auto allOf = [](const std::string& name, const std::string& signs) {
        return std::all_of(name.begin(), name.end(), [&signs](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0 || signs.find(c) != std::string::npos;
        });
    };
    EXPECT_EQ(AcceptedSoundDesigners().size(), 288u);
    for (const std::string& name : AcceptedSoundDesigners())
        EXPECT_TRUE(name.size() >= 3 && name.size() <= 20 && allOf(name, "0123456789 &-._")) << name;
    EXPECT_EQ(AcceptedTributeArtists().size(), 96u);
    for (const std::string& name : AcceptedTributeArtists())
        EXPECT_TRUE(name.size() >= 10 && name.size() <= 21 && allOf(name, " &-")) << name;
}

TEST(PresetLayerTables, NameCharactersBelongToOneTextOrNeither)
{
    EXPECT_EQ(PresetNameAllowedCharacters.size(), 74u);
    EXPECT_EQ(PresetNameExtraCharacters.size(), 13u);
    const auto in = [](std::string_view text, char c) { return text.find(c) != std::string_view::npos; };
    for (char c : {',', '\\', '"'})
        EXPECT_TRUE(!in(PresetNameAllowedCharacters, c) && in(PresetNameExtraCharacters, c)) << c;
    for (char c : {'\'', ' ', '&'})
        EXPECT_TRUE(in(PresetNameAllowedCharacters, c) && !in(PresetNameExtraCharacters, c)) << c;
    for (int byte = 0; byte < 256; ++byte)
    {
        const char c = static_cast<char>(byte);
        if (byte == '\t' || byte == '@' || byte == '*' || byte > 127)
        {
            EXPECT_FALSE(in(PresetNameAllowedCharacters, c) || in(PresetNameExtraCharacters, c)) << byte;
        }
    }
}

TEST(PresetLayerTables, LoaderModeFallsBackToAll)
{
    const std::string multi = "multi";
    const std::string capital = "Single";
    const std::string empty;
    const std::string single = "single";
    EXPECT_EQ(PresetLoaderModeOf(&multi), 1);
    EXPECT_EQ(PresetLoaderModeOf(&single), 0);
    EXPECT_EQ(PresetLoaderModeOf(&capital), 2);
    EXPECT_EQ(PresetLoaderModeOf(&empty), 2);
    EXPECT_EQ(PresetLoaderModeOf(nullptr), 2);
}

TEST(PresetLayerTables, OptionalKeysAndFolderNames)
{
    const auto& keys = PresetIdOptionalKeys();
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 20u);
    EXPECT_EQ(OptionalKey(PresetIdOptionalKey::InstrumentPart2VariationIdx), "InstrumentPart2VariationIdx");
    EXPECT_EQ(OptionalKey(PresetIdOptionalKey::IsInitPreset), "IsInitPreset");
    EXPECT_EQ(ModifiedPresetMarker.size(), 1u);
    EXPECT_EQ(FactoryAndUserFolderNames[0], "Factory");
    EXPECT_EQ(FactoryAndUserFolderNames[1], "User");
    EXPECT_EQ(FactoryEditFolderName, "FactoryEdit");
}
