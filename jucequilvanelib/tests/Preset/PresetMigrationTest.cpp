// The conversions of a freshly read preset: the version-keyed migration of
// older presets, the factory fix-ups, the nested part lists some instruments
// do not keep, and the errors that leave the conversion.

#include "Preset/PresetData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
PresetData MigrationPreset(std::int32_t index, const std::string& version, bool factory = false)
{
    PresetData preset;
    preset.id = PresetDataId("Pack", "Name", "Keys", "", 0);
    preset.id.instrumentIndex = index;
    preset.id.instrumentVersion = version;
    preset.id.isFactory = factory;
    return preset;
}

std::string IndexBytes(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint32_t MigrationReference(const std::string& bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}
} // namespace

TEST(PresetMigration, TheAlgorithmGridMovesToThirtyOneSteps)
{
    const struct
    {
        float before;
        float after;
    } cases[] = {{0.5f, 16.0f * 0.032258064f}, {1.0f, 31.0f * 0.032258064f}, {0.0f, 0.0f}, {0.3f, 0.3f}};
    for (const auto& each : cases)
    {
        PresetData preset = MigrationPreset(25, "2.0");
        preset.values["Algorithm"] = each.before;
        PresetData::MigrateParametersByVersion(preset, 0);
        EXPECT_FLOAT_EQ(preset.values.at("Algorithm"), each.after) << each.before;
    }
    PresetData missing = MigrationPreset(25, "2.0");
    missing.values["Other"] = 0.5f;
    EXPECT_THROW(PresetData::MigrateParametersByVersion(missing, 0), std::out_of_range);
    EXPECT_THROW(PresetData::ApplyLegacyConversions(missing), std::out_of_range);
    EXPECT_THROW(PresetData::MigrateParametersByVersion(missing, 1), std::out_of_range); // beyond the parts
}

TEST(PresetMigration, CompressorGainAndVibratoDepthOfOldVersions)
{
    PresetData old = MigrationPreset(51, "0.90.1");
    old.values = {{"FX1_Compressor_InputGain", 0.2f},
                  {"FX2_Compressor_InputGain", 0.5f},
                  {"FX3_Compressor_InputGain", 0.9f},
                  {"Vibrato_Depth", 0.5f}};
    PresetData::MigrateParametersByVersion(old, 0);
    EXPECT_EQ(old.values.at("FX1_Compressor_InputGain"), 0.0f);
    EXPECT_EQ(old.values.at("FX2_Compressor_InputGain"), 0.5f);
    EXPECT_EQ(old.values.at("FX3_Compressor_InputGain"), 1.0f);
    EXPECT_NEAR(old.values.at("Vibrato_Depth"), 0.8936f, 1e-3);

    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {0.25f, 0.6023f}, {1.0f, 1.0f}})
    {
        PresetData vibrato = MigrationPreset(51, "0.90.5");
        vibrato.values["Vibrato_Depth"] = x;
        PresetData::MigrateParametersByVersion(vibrato, 0);
        EXPECT_NEAR(vibrato.values.at("Vibrato_Depth"), y, 1e-3) << x;
        EXPECT_EQ(vibrato.values.count("FX1_Compressor_InputGain"), 0u); // 0.90.5 is past the gain rule
    }
    PresetData recent = MigrationPreset(51, "0.91");
    PresetData::MigrateParametersByVersion(recent, 0);
    EXPECT_TRUE(recent.values.empty());
}

TEST(PresetMigration, PlayerMacrosAreRenamedBelowVersionFourNinety)
{
    for (const auto& [version, renamed] :
         std::vector<std::pair<std::string, bool>>{{"4.89.9", true}, {"4.90.0", false}, {"4.90.1", false}, {"", true}})
    {
        PresetData preset = MigrationPreset(60, version);
        preset.values["Macro2"] = 0.25f;
        preset.textValues["Macro2_Name"] = "Cutoff";
        PresetData::MigrateParametersByVersion(preset, 0);
        EXPECT_EQ(preset.values.count("__Macro2"), renamed ? 1u : 0u) << version;
        EXPECT_EQ(preset.textValues.count("__Macro2_Name"), renamed ? 1u : 0u) << version;
        EXPECT_EQ(preset.values.count("Macro2"), renamed ? 0u : 1u) << version;
    }
}

TEST(PresetMigration, MappingReferencesOfOldUserPresets)
{
    PresetData user = MigrationPreset(11, "2.5.1");
    user.textValues = {
        {"__Mapped__1", IndexBytes(120)}, {"__Mapped__2", IndexBytes(133)}, {"__Mapped__3", IndexBytes(107)}};
    PresetData factory = user;
    factory.id.isFactory = true;
    PresetData::MigrateParametersByVersion(user, 0);
    EXPECT_EQ(MigrationReference(user.textValues.at("__Mapped__1")), 12u | 0x80000000u);
    EXPECT_EQ(MigrationReference(user.textValues.at("__Mapped__2")), 133u);
    EXPECT_EQ(MigrationReference(user.textValues.at("__Mapped__3")), 107u);
    PresetData::MigrateParametersByVersion(factory, 0);
    EXPECT_EQ(MigrationReference(factory.textValues.at("__Mapped__1")), 120u);
}

TEST(PresetMigration, MacroMappingsAreShiftedAndRemapped)
{
    PresetData shifted = MigrationPreset(68, "0.90.0");
    const std::uint32_t before[] = {91, 92, 135, 0x80000000u};
    const std::uint32_t after[] = {91, 94, 138, 0x80000005u};
    for (int k = 0; k < 4; ++k)
        shifted.textValues["Macro1_Mapped" + std::to_string(k + 1)] = IndexBytes(before[k]);
    PresetData::MigrateParametersByVersion(shifted, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(MigrationReference(shifted.textValues.at("Macro1_Mapped" + std::to_string(k + 1))), after[k]) << k;

    PresetData remapped = MigrationPreset(36, "1.4.0");
    remapped.textValues["Macro4_Mapped1"] = IndexBytes(11031u | 0x80000000u);
    remapped.textValues["Macro4_Mapped2"] = IndexBytes(11031u);
    PresetData::MigrateParametersByVersion(remapped, 0);
    EXPECT_EQ(MigrationReference(remapped.textValues.at("Macro4_Mapped1")), 21u | 0x80000000u);
    EXPECT_EQ(MigrationReference(remapped.textValues.at("Macro4_Mapped2")), 11031u);
}

TEST(PresetMigration, PlayerEffectLevelsOfFiveFourVersions)
{
    const struct
    {
        const char* version;
        float selector;
        float dryWet;
        float expected;
    } cases[] = {{"5.4.2", 0.7f, 0.3f, 0.6f},   {"5.4.2", 0.7f, 0.7f, 1.0f}, {"5.4.2", 0.75f, 0.3f, 0.6f},
                 {"5.4.2", 0.8f, 0.3f, 0.3f},   {"5.4.0", 0.7f, 0.3f, 0.3f}, {"5.4.4", 0.7f, 0.3f, 0.3f},
                 {"5.4.3.77", 0.7f, 0.3f, 0.6f}};
    for (const auto& each : cases)
    {
        PresetData preset = MigrationPreset(60, each.version);
        preset.id.mode = 1;
        preset.id.instrumentPart1 = 3;
        preset.id.instrumentPart2 = 4;
        preset.values = {{"FX1_SELECTOR", each.selector}, {"FX1_Dry_Wet", each.dryWet}};
        PresetData::MigrateParametersByVersion(preset, 0);
        EXPECT_FLOAT_EQ(preset.values.at("FX1_Dry_Wet"), each.expected) << each.version << " " << each.selector;
    }
}

TEST(PresetMigration, FactoryFixUps)
{
    // A user preset is never changed.
    PresetData user = MigrationPreset(28, "1.0");
    PresetData::MigrateParametersByVersion(user, 0);
    EXPECT_TRUE(user.values.empty());

    PresetData shelves = MigrationPreset(28, "1.0", true);
    PresetData::MigrateParametersByVersion(shelves, 0);
    EXPECT_EQ(shelves.values.at("Equalizer Low Shelf Active"), 1.0f);
    EXPECT_EQ(shelves.values.at("Equalizer High Shelf Gain"), 0.5f);

    PresetData route = MigrationPreset(3, "1.0", true);
    PresetData::MigrateParametersByVersion(route, 0);
    EXPECT_EQ(route.values.at("MODULATION00_INPUT"), 0.53333336f);
    EXPECT_EQ(route.values.at("MODULATION00_OUTPUT"), 0.31428573f);

    const struct
    {
        float fm2, fm3, fm1, select, rm1;
        const char* set;
    } filters[] = {{0, 0, 0, 0, 0, "IN_FM2_FILTRE1"},
                   {1, 1, 0, 0.5f, 0, "IN_FM1_FILTRE1"},
                   {1, 1, 0, 1, 0, "IN_RM1_FILTRE1"},
                   {1, 1, 1, 0.5f, 0, nullptr}};
    for (const auto& each : filters)
    {
        PresetData preset = MigrationPreset(2, "1.0", true);
        preset.values = {{"IN_FM2_FILTRE1", each.fm2},
                         {"IN_FM3_FILTRE1", each.fm3},
                         {"IN_FM1_FILTRE1", each.fm1},
                         {"SELECT_FILTRE1", each.select},
                         {"IN_RM1_FILTRE1", each.rm1}};
        PresetData::MigrateParametersByVersion(preset, 0);
        for (const char* name : {"IN_FM2_FILTRE1", "IN_FM1_FILTRE1", "IN_RM1_FILTRE1"})
            if (each.set != nullptr && std::string(name) == each.set)
            {
                EXPECT_EQ(preset.values.at(name), 0.5974843f) << name;
            }
        if (each.set == nullptr)
        {
            EXPECT_EQ(preset.values.at("IN_RM1_FILTRE1"), 0.0f);
        }
    }

    PresetData pedals = MigrationPreset(59, "1.0", true);
    pedals.values = {{"Vomblet_Pedal4_ModuleType", 0.0f},
                     {"Vomblet_Pedal2_ModuleType", 0.0f},
                     {"Vomblet_Pedal3_ModuleType", 0.2f},
                     {"Vomblet_Pedal1_ModuleType", 0.2f}};
    PresetData::MigrateParametersByVersion(pedals, 0);
    EXPECT_EQ(pedals.values.at("Vomblet_Pedal4_ModuleType"), 0.6f);
    EXPECT_EQ(pedals.values.at("Vomblet_Pedal2_ModuleType"), 0.0f);

    PresetData packed = MigrationPreset(36, "2.0", true);
    packed.id.packName = "Factory";
    PresetData::MigrateParametersByVersion(packed, 0);
    EXPECT_TRUE(packed.values.empty());

    PresetData envelope = MigrationPreset(27, "2.0", true);
    envelope.values["ModEnvelope_2_FunctionGenerator_Destination"] = 0.5f;
    PresetData::MigrateParametersByVersion(envelope, 0);
    EXPECT_EQ(envelope.values.at("ModEnvelope_5_FunctionGenerator_Destination"), 0.35714287f);
    EXPECT_EQ(envelope.values.count("Glendor_ModEnvelopes_OnOff"), 0u);

    PresetData slot = MigrationPreset(8, "2.0", true);
    slot.values["Modulation 1 Source"] = 0.2f;
    PresetData::MigrateParametersByVersion(slot, 0);
    EXPECT_EQ(slot.values.at("Modulation 2 Source"), 1.0f);
    EXPECT_EQ(slot.values.at("Modulation 2 Destination"), 0.30769232f);
}

TEST(PresetMigration, PartsOfAMultiPresetArePassesOfTheirOwn)
{
    PresetData multi = MigrationPreset(60, "5.0", true);
    multi.id.mode = 1;
    multi.id.instrumentPart1 = 28;
    multi.id.instrumentPart2 = 58;
    PresetDataId first("Pack", "A", "", "", 0);
    first.instrumentIndex = 28;
    PresetDataId second("Pack", "B", "", "", 0);
    second.instrumentIndex = 58;
    multi.parts = {first, second};
    multi.subParts = {{PresetDataId()}, {PresetDataId()}};
    PresetData::ApplyLegacyConversions(multi);
    // The part's fix-up addresses the names without a slot prefix.
    EXPECT_EQ(multi.values.at("Equalizer Low Shelf Active"), 1.0f);
    ASSERT_EQ(multi.subParts.size(), 2u);
    EXPECT_EQ(multi.subParts[0].size(), 1u);
    EXPECT_TRUE(multi.subParts[1].empty());

    PresetData single = MigrationPreset(58, "1.0");
    single.parts = {first};
    single.subParts = {{PresetDataId()}};
    PresetData::ApplyLegacyConversions(single);
    EXPECT_TRUE(single.parts.empty());
    EXPECT_TRUE(single.subParts.empty());

    // A part of catalog index 0 gets no migration.
    PresetData empty = MigrationPreset(60, "5.0");
    empty.id.mode = 1;
    empty.parts = {PresetDataId(), first};
    empty.parts[0].instrumentIndex = 0;
    PresetData::ApplyLegacyConversions(empty);
    EXPECT_EQ(empty.values.count("Algorithm"), 0u);
}
