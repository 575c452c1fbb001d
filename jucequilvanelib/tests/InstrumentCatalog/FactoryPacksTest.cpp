// The factory pack lists of catalog indexes and of the product.

#include "InstrumentCatalog/FactoryPacks.h"

#include <gtest/gtest.h>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using FactoryPacks::PackList;

TEST(FactoryPackLists, ByCatalogIndex)
{
    const PackList instrument{"Factory", "Rivavar Ivurevi"};
    const PackList effect{"Factory", "Mono", "Stereo", "MonoToStereo"};
    const PackList haldrenn{"Factory", "Haldrenn 2.0"};
    const std::pair<std::uint32_t, PackList> cases[] = {
        {0, instrument},
        {1, instrument},
        {20, effect},
        {104, effect},
        {101, instrument},
        {105, instrument},
        {4000, instrument},
        {77, haldrenn},
        {78, haldrenn},
        {22,
         {"Factory", "Rivavar Ivurevi", "Chromaly 2.0", "Chromaly 3.0", "Chromaly 3.5", "Chromaly 4.0", "Chromaly 5.0",
          "Chromaly 6.0"}},
        {48, {"Factory", "Factory 2.0", "Factory 3.0", "Kelvora 12 Factory"}},
        {66, {"Factory", "Mirafon 2.0", "Mirafon 3.0", "Mirafon 4.0"}},
        {60,
         {"Factory", "Rivavar Ivurevi", "Chromaly 2.0", "Chromaly 3.0", "Chromaly 3.5", "Chromaly 4.0", "Mirafon 2.0",
          "Mirafon 3.0", "Chromaly 5.0", "Chromaly 6.0", "Haldrenn 2.0"}},
    };
    for (const auto& [index, packs] : cases)
        EXPECT_EQ(FactoryPacks::ForCatalogIndex(index), packs) << index;
    EXPECT_EQ(FactoryPacks::ForProduct(), instrument);
    EXPECT_EQ(FactoryPacks::InstrumentDefault(), instrument);
    EXPECT_EQ(FactoryPacks::EffectDefault(), effect);
}

TEST(FactoryPackLists, MembershipIsExact)
{
    const std::string vintage = FactoryPacks::VintageFactoryPackName;
    EXPECT_EQ(vintage, "Rivavar Ivurevi");
    EXPECT_STREQ(FactoryPacks::FactoryPackName, "Factory");
    for (const std::uint32_t index : {22u, 60u, 1u})
        EXPECT_TRUE(FactoryPacks::IsFactoryPack(vintage, FactoryPacks::ForCatalogIndex(index))) << index;
    for (const std::uint32_t index : {48u, 66u, 77u, 78u, 20u})
        EXPECT_FALSE(FactoryPacks::IsFactoryPack(vintage, FactoryPacks::ForCatalogIndex(index))) << index;
    EXPECT_FALSE(FactoryPacks::IsFactoryPack("factory", FactoryPacks::InstrumentDefault()));
    EXPECT_FALSE(FactoryPacks::IsFactoryPack("Factory ", FactoryPacks::InstrumentDefault()));
    EXPECT_FALSE(FactoryPacks::IsFactoryPack("", FactoryPacks::InstrumentDefault()));
    EXPECT_TRUE(FactoryPacks::IsFactoryPack("MonoToStereo", FactoryPacks::EffectDefault()));
}
} // namespace
} // namespace Quilvane::JuceQuilvaneLib
