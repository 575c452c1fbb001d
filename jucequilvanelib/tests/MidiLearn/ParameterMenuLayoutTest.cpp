// The menu of the learnable parameters: a few names stay one flat menu, more
// go into sub-menus by the words they share, a module with too many entries
// is cut into parts, and the product's own thousands of parameters make menus
// a musician can read.

#include "Midi/ParameterMenuLayout.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace parametermenulayouttest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using lib::ParameterMenuEntry;

/** Each item as its path of titles and its text, with its index: "Layer A/Level=2". */
void Paths(const std::vector<ParameterMenuEntry>& entries, const std::string& above, std::vector<std::string>& out)
{
    for (const ParameterMenuEntry& entry : entries)
        if (entry.mIndex >= 0)
            out.push_back(above + entry.mText + "=" + std::to_string(entry.mIndex));
        else
            Paths(entry.mEntries, above + entry.mText + "/", out);
}

std::vector<std::string> Paths(const std::vector<ParameterMenuEntry>& entries)
{
    std::vector<std::string> out;
    Paths(entries, "", out);
    return out;
}

const std::vector<std::string> kModules{"Layer A Filter Cutoff",
                                        "Layer A Filter Resonance",
                                        "Layer A Level",
                                        "Layer B Filter Cutoff",
                                        "Layer B Level",
                                        "Master Tune",
                                        "LFO 1 Rate",
                                        "LFO 1 Depth"};

TEST(ParameterMenuLayout, NamesGoIntoSubMenusByTheWordsTheyShare)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        std::size_t maxEntries;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"few names: one flat menu of whole names", {"Cutoff", "Layer A Level"}, 3, {"Cutoff=0", "Layer A Level=1"}},
        {"modules: a letter or a number stays with its word; a module of one is an item, after the modules in a "
         "top menu of too many entries",
         kModules,
         3,
         {"Layer A/Filter Cutoff=0", "Layer A/Filter Resonance=1", "Layer A/Level=2", "Layer B/Filter Cutoff=3",
          "Layer B/Level=4", "LFO 1/Rate=6", "LFO 1/Depth=7", "Master Tune=5"}},
        {"deeper where a module has more than a menu holds",
         {"Synth 1 Osc 1 Level", "Synth 1 Osc 1 Pitch", "Synth 1 Osc 2 Level", "Synth 1 Osc 2 Pitch", "Synth 1 Noise"},
         3,
         {"Synth 1/Osc 1/Level=0", "Synth 1/Osc 1/Pitch=1", "Synth 1/Osc 2/Level=2", "Synth 1/Osc 2/Pitch=3",
          "Synth 1/Noise=4"}},
        {"a module of too many entries is cut into parts; a part of one is its entry",
         {"Arp Step 1", "Arp Step 2", "Arp Step 3", "Arp Step 4", "Arp Step 5", "Bypass"},
         2,
         {"Arp/Step 1 - Step 2/Step 1=0", "Arp/Step 1 - Step 2/Step 2=1", "Arp/Step 3 - Step 4/Step 3=2",
          "Arp/Step 3 - Step 4/Step 4=3", "Arp/Step 5=4", "Bypass=5"}},
        {"a name that is its module's title, and names alike",
         {"Glide", "Glide Time", "Glide Time", "Glide Rate", "Tune"},
         2,
         {"Glide/Glide - Time/Glide=0", "Glide/Glide - Time/Time=1", "Glide/Time - Rate/Time=2",
          "Glide/Time - Rate/Rate=3", "Tune=4"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Paths(lib::LayOutParameterMenu(test.names, test.maxEntries)), test.paths) << test.what;
}

/** The display names of the product's host parameters, in their order. */
std::vector<std::string> ProductParameterNames()
{
    std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/Orvella.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::vector<std::string> names;
    for (const auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
    {
        const auto* display = param->first_attribute("display_name");
        names.emplace_back(display != nullptr ? display->value() : param->first_attribute("name")->value());
    }
    return names;
}

void Measure(const std::vector<ParameterMenuEntry>& entries, std::size_t depth, std::size_t& deepest,
             std::size_t& tallest, std::vector<int>& seen)
{
    deepest = std::max(deepest, depth);
    tallest = std::max(tallest, entries.size());
    for (const ParameterMenuEntry& entry : entries)
        if (entry.mIndex >= 0)
            ++seen.at(static_cast<std::size_t>(entry.mIndex));
        else
            Measure(entry.mEntries, depth + 1, deepest, tallest, seen);
}

TEST(ParameterMenuLayout, TheProductsParametersMakeMenusAMusicianCanRead)
{
    const std::vector<std::string> names = ProductParameterNames();
    ASSERT_GT(names.size(), 1000u);
    const std::vector<ParameterMenuEntry> menu = lib::LayOutParameterMenu(names);
    std::size_t deepest = 0, tallest = 0;
    std::vector<int> seen(names.size(), 0);
    Measure(menu, 0, deepest, tallest, seen);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int count) { return count == 1; }))
        << "every parameter is offered once";
    EXPECT_LE(tallest, lib::kParameterMenuEntries);
    EXPECT_LE(menu.size(), lib::kParameterMenuEntries);
    EXPECT_LE(deepest, 6u);
    // A musician finds a layer's filter cutoff under the layer and its filter.
    const std::vector<std::string> paths = Paths(menu);
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(),
                            [](const std::string& path) { return path.rfind("Layer A/Filter/Cutoff=", 0) == 0; }));
}
} // namespace parametermenulayouttest
