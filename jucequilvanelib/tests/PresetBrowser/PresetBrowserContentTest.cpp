// The installed lists the fill reads: the featured presets and the filter
// descriptions are read by the same reader as in the plug-in, and every item
// carries what the fill requires of it.

#include "XMLReader.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

TEST(PresetBrowserContent, TheFeaturedListNamesSixToEightFactoryPresetsOnce)
{
    Quilvane::XMLReader reader(std::string(ORVELLA_SOURCE_DIR) + "/orvella/presets/presets.featured.xml");
    ASSERT_TRUE(reader.IsOpen());
    std::set<std::string> paths;
    int items = 0;
    for (auto* item = reader.GetRoot()->first_node("item"); item != nullptr; item = item->next_sibling("item"))
    {
        const std::string path = xml_tools::GetRequiredAttributeText(item, "path");
        EXPECT_EQ(path.rfind("/Orvella/Factory/", 0), 0u) << path;
        EXPECT_TRUE(paths.insert(path).second) << path;
        ++items;
    }
    EXPECT_GE(items, 6);
    EXPECT_LE(items, 8);
}

TEST(PresetBrowserContent, DescriptionsNameAKnownFilterAndAValueOnce)
{
    Quilvane::XMLReader reader(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/descriptions.xml");
    ASSERT_TRUE(reader.IsOpen());
    const std::set<std::string> filters{"Banks",   "Types",  "Subtypes",       "Instruments",
                                        "Artists", "Styles", "Sound Designers"};
    std::set<std::pair<std::string, std::string>> seen;
    for (auto* item = reader.GetRoot()->first_node("item"); item != nullptr; item = item->next_sibling("item"))
    {
        const std::string filter = xml_tools::GetRequiredAttributeText(item, "table_display_name");
        const std::string name = xml_tools::GetRequiredAttributeText(item, "name");
        EXPECT_FALSE(xml_tools::GetRequiredAttributeText(item, "description").empty()) << name;
        EXPECT_EQ(filters.count(filter), 1u) << filter;
        EXPECT_TRUE(seen.emplace(filter, name).second) << filter << " " << name;
    }
    EXPECT_EQ(seen.count({"Banks", "Factory"}), 1u);
    EXPECT_EQ(seen.count({"Banks", "Tidal Glass"}), 1u);
    EXPECT_EQ(seen.count({"Instruments", "Orvella"}), 1u);
}
