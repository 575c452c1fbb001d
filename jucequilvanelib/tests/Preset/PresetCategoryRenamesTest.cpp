// Category renames: identities saved before the current sound taxonomy get
// their type, subtype and keyed characteristics; factory identities have
// their old words replaced.

#include "Preset/PresetData.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
constexpr std::int32_t kThisProduct = 101;
constexpr std::int32_t kTapeDelay = 44;

PresetDataId Legacy(const std::string& name, std::int32_t instrument, const std::string& legacyType,
                    std::vector<std::string> legacyCharacteristics, bool factory = false)
{
    PresetDataId id;
    id.name = name;
    id.instrumentIndex = instrument;
    id.legacyType = legacyType;
    id.legacyCharacteristics = std::move(legacyCharacteristics);
    id.isFactory = factory;
    return id;
}

PresetDataId Renamed(PresetDataId id)
{
    id.ApplyCategoryRenames();
    return id;
}
} // namespace

TEST(PresetCategoryRenames, TypeAndSubtypeAreDerived)
{
    ASSERT_TRUE(InstrumentCatalog::IsEffect(kTapeDelay));
    ASSERT_FALSE(InstrumentCatalog::IsEffect(kThisProduct));
    PresetDataId upright = Legacy("Keys", 16, "Unknown", {});
    upright.variationIndex = 0;
    PresetDataId renamedType = Legacy("Lead", kThisProduct, "Unknown", {});
    renamedType.type = "Mystery";
    const struct
    {
        PresetDataId id;
        std::string type;
        std::string subtype;
    } cases[] = {
        {Legacy("Keys", kThisProduct, "Keys", {"Funky"}), "Keys", "Plucked Keys"},
        {Legacy("Keys", kThisProduct, "Keys", {"Bright"}), "Keys", "Classic Synth Keys"},
        {Legacy("Keys", kThisProduct, "Keys", {}), "Keys", ""},
        {Legacy("Default", kThisProduct, "Keys", {"Funky"}), "Keys", ""},
        {Legacy("Piano", 16, "Keys", {"Funky"}), "Piano", ""},
        {upright, "Piano", "Acoustic Upright"},
        {Legacy("Echo", kTapeDelay, "Bass", {"Dark"}), "Delay", "Tape Delay"},
        {Legacy("EP", 17, "Keys", {}), "Electric Piano", "Classic EP"},
        {Legacy("Arp Lines", kThisProduct, "Sequence", {"Noise"}), "Sequence", "Arpeggio"},
        {Legacy("Lines", kThisProduct, "Sequence", {"Noise"}), "Sequence", "Noise Sequence"},
        {Legacy("Lines", kThisProduct, "Sequence", {"Calm"}), "Sequence", ""},
        {Legacy("Low", kThisProduct, "Bass", {"Calm", "Short", "Dark"}), "Bass", "Plucked Bass"},
        {Legacy("Horns", kThisProduct, "Brass", {"Calm"}), "Brass & Winds", "Synth Brass"},
        {Legacy("Boom", kThisProduct, "SFX", {"Noise"}), "Sound Effects", "Noise"},
        // A type neither the taxonomy nor the renames know is a subtype.
        {renamedType, "Custom", "Mystery"},
    };
    for (const auto& c : cases)
    {
        const PresetDataId id = Renamed(c.id);
        EXPECT_EQ(id.type, c.type) << c.id.name << " / " << c.id.legacyType;
        EXPECT_EQ(id.subtype, c.subtype) << c.id.name << " / " << c.id.legacyType;
    }
}

TEST(PresetCategoryRenames, AVariationOutsideTheInstrumentsCountsAsNone)
{
    testsupport::LogLinesCapture log({"preset"});
    PresetDataId piano = Legacy("Piano", 28, "Unknown", {});
    for (const std::int32_t variation : {2, 1000, -5})
    {
        piano.variationIndex = variation;
        const PresetDataId id = Renamed(piano);
        EXPECT_EQ(id.type, "Piano");
        EXPECT_EQ(id.subtype, "") << variation;
    }
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[ApplyCategoryRenames] Variation index ").size(), 3u);
    }
    piano.variationIndex = 1;
    EXPECT_EQ(Renamed(piano).subtype, "Acoustic Grand");
}

TEST(PresetCategoryRenames, FactoryIdentitiesHaveTheirOldWordsReplaced)
{
    const struct
    {
        PresetDataId id;
        std::string subtype;
        std::vector<std::string> legacyCharacteristics;
    } cases[] = {
        {Legacy("Horns", kThisProduct, "Brass", {"Calm"}, true), "Brass Synth", {"Calm"}},
        {Legacy("Pad", kThisProduct, "Pad", {"Dark"}, true), "Classic Synth Pad", {"Dark"}},
        {Legacy("Pad", kThisProduct, "Pad", {"Dark", "Soundtrack"}, true), "Atmosphere", {"Dark", "Soundtrack"}},
        {Legacy("Pad", kThisProduct, "Pad", {"Dark"}, false), "Ambient Pad", {"Dark"}},
        {Legacy("Glow", kThisProduct, "Keys", {"Bright", "Long", "Bright", "Overdrive"}, true),
         "Classic Synth Keys",
         {"Bright", "Distorted"}},
        {Legacy("Glow", kThisProduct, "Keys", {"Bright", "Bright"}, false), "Classic Synth Keys", {"Bright", "Bright"}},
    };
    for (const auto& c : cases)
    {
        const PresetDataId id = Renamed(c.id);
        EXPECT_EQ(id.subtype, c.subtype) << c.id.name;
        EXPECT_EQ(id.legacyCharacteristics, c.legacyCharacteristics) << c.id.name;
    }

    // Brass & Winds subtypes keep their current form only for some instruments.
    for (const auto& [instrument, subtype] : {std::pair{22, "Winds Acoustic"}, std::pair{86, "Winds Acoustic"},
                                              std::pair{5, "Winds Synth"}, std::pair{85, "Winds Synth"}})
    {
        PresetDataId id = Legacy("Reed", instrument, "Unknown", {}, true);
        id.type = "Brass & Winds";
        id.subtype = "Woodwind";
        EXPECT_EQ(Renamed(id).subtype, subtype) << instrument;
    }
}

TEST(PresetCategoryRenames, LegacyCharacteristicsAreFiledUnderTheirKeys)
{
    PresetDataId instrument = Legacy("Bell", kThisProduct, "Keys", {"Rivavar Ivurevi", "Long Release", "Dark"}, true);
    PresetDataId renamed = Renamed(instrument);
    ASSERT_EQ(renamed.characteristics.count("Characteristics"), 1u);
    const std::vector<std::string>& filed = renamed.characteristics.at("Characteristics");
    EXPECT_EQ(std::count(filed.begin(), filed.end(), "Rivavar Ivurevi"), 0);
    EXPECT_EQ(std::count(filed.begin(), filed.end(), "Long"), 1);
    EXPECT_EQ(std::count(filed.begin(), filed.end(), "Long Release"), 0);
    std::size_t total = 0;
    for (const auto& [key, values] : renamed.characteristics)
        total += values.size();
    EXPECT_EQ(total, 2u); // "Dark" and "Long"

    PresetDataId effect = Legacy("Echo", kTapeDelay, "Unknown", {"Rivavar Ivurevi"}, true);
    const std::map<std::string, std::vector<std::string>> kept{{"Characteristics", {"Rivavar Ivurevi"}}};
    EXPECT_EQ(Renamed(effect).characteristics, kept);

    PresetDataId user = Legacy("Bell", kThisProduct, "Keys", {"Odd", "Odd"});
    const std::map<std::string, std::vector<std::string>> duplicates{{"Characteristics", {"Odd", "Odd"}}};
    EXPECT_EQ(Renamed(user).characteristics, duplicates);

    PresetDataId filledAlready = user;
    filledAlready.characteristics = {{"Mood", {"Calm"}}};
    EXPECT_EQ(Renamed(filledAlready).characteristics, filledAlready.characteristics);
}
