// The effects as the contents describe them against the engine's own
// parameters: in the contents generator's output, every effect parameter of
// the host list with a value mapping shows the value the engine's module
// computes at every position (in the unit shown), and every effect choice has
// one item per engine step.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include "PotardMappingUtils.h"
#include "framework/ModuleParam.h"
#include "processor/ProcessorIds.h"
#include "processor/Vornak.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using Quilvane::dsp::ModuleParam;
using Quilvane::Processor::kEngineParameterCount;
using Quilvane::Processor::Vornak;

namespace
{
const std::string kSourceRoot = ORVELLA_SOURCE_DIR;

/** The insert slots' and the master effects bus's parameters. */
bool IsEffectParameter(const std::string& name)
{
    const auto startsWith = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    return startsWith("MasterFX_") ||
           ((startsWith("LayerA_InsertFx") || startsWith("LayerB_InsertFx")) && name.size() > 17 &&
            std::isdigit(static_cast<unsigned char>(name[15])) && name[16] == '_');
}

/** How many units shown make one unit of the engine's value: a share of 1
    shown in per cent, seconds shown in milliseconds, the reverb's mid/side
    amount (0..0.5) shown as the width it leaves (0..100 %). */
float UnitFactor(const std::string& name, const std::string& unit, const ModuleParam& engine, float shownSpan)
{
    const float engineSpan = std::max(std::fabs(engine.ValueOf(0.0f)), std::fabs(engine.ValueOf(1.0f)));
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "_MSMix") == 0)
        return 200.0f;
    if (unit == "%" && engineSpan <= 2.0f && shownSpan > 2.0f)
        return 100.0f;
    if (unit == "ms" && engineSpan <= 1.0f && shownSpan >= 100.0f)
        return 1000.0f;
    return 1.0f;
}

struct Counts
{
    int mappings = 0;
    int lists = 0;
    int bitDepthChecks = 0;
};

/** What the host list says about one parameter. */
struct Shown
{
    std::string mUnit;
    std::string mMapping; // empty: no mapping attributes
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    std::size_t mItems = 0;
};

/** The host list of a contents file, by parameter name. */
std::map<std::string, Shown> HostList(std::string text)
{
    std::map<std::string, Shown> list;
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    const rapidxml::xml_node<>* root = document.first_node("rootnode");
    const rapidxml::xml_node<>* vst = root != nullptr ? root->first_node("vst") : nullptr;
    for (const rapidxml::xml_node<>* node = vst != nullptr ? vst->first_node("param") : nullptr; node != nullptr;
         node = node->next_sibling("param"))
    {
        const auto attribute = [node](const char* name) {
            const rapidxml::xml_attribute<>* a = node->first_attribute(name);
            return a != nullptr ? std::string(a->value()) : std::string();
        };
        Shown shown;
        shown.mUnit = attribute("unit");
        const std::string minimum = attribute("mapping-min");
        const std::string maximum = attribute("mapping-max");
        if (!attribute("mapping").empty() || !minimum.empty() || !maximum.empty())
        {
            shown.mMapping = attribute("mapping").empty() ? "linear" : attribute("mapping");
            shown.mMinimum = std::strtof(minimum.c_str(), nullptr);
            shown.mMaximum = std::strtof(maximum.c_str(), nullptr);
        }
        for (const rapidxml::xml_node<>* item = node->first_node("item"); item != nullptr;
             item = item->next_sibling("item"))
            ++shown.mItems;
        list[attribute("name")] = shown;
    }
    return list;
}

/** Compares every effect parameter of the host list with the engine's record. */
void CompareWithEngine(const std::map<std::string, Shown>& host, Vornak& engine, Counts& counts)
{
    for (std::uint32_t id = 0; id < kEngineParameterCount; ++id)
    {
        std::string name;
        engine.GetParameterName(id, name);
        const auto found = host.find(name);
        if (!IsEffectParameter(name) || found == host.end())
            continue;
        SCOPED_TRACE(name);
        const Shown& shown = found->second;
        const ModuleParam* record = engine.FindParam(id);
        ASSERT_NE(record, nullptr);
        if (shown.mItems > 0)
        {
            ++counts.lists;
            const std::size_t n = shown.mItems;
            if (record->Kind() == ModuleParam::kStepped)
            {
                EXPECT_EQ(static_cast<float>(n), record->StepCount());
                if (static_cast<float>(n) != record->StepCount())
                    continue;
                // A host sends item i as i / (n - 1); the engine takes that step.
                for (std::size_t i = 0; i < n && n > 1; ++i)
                {
                    const float position = static_cast<float>(i) / static_cast<float>(n - 1);
                    const float first = record->StepSize() >= 0.0f ? record->Low() : record->High();
                    EXPECT_FLOAT_EQ(record->ValueOf(position), first + record->StepSize() * static_cast<float>(i)) << i;
                }
            }
            else if (n == 2)
            {
                // A two-way choice over a continuous engine switch: its ends.
                EXPECT_EQ(record->ValueOf(0.0f), 0.0f);
                EXPECT_EQ(record->ValueOf(1.0f), 1.0f);
            }
            else
            {
                // A list of counts over a continuous engine value: item i, sent as
                // i / (n - 1), is the engine's i-th whole number from its first.
                ASSERT_GT(n, 2u);
                EXPECT_EQ(record->ValueOf(1.0f) - record->ValueOf(0.0f), static_cast<float>(n - 1));
                for (std::size_t i = 0; i < n; ++i)
                    EXPECT_FLOAT_EQ(record->ValueOf(static_cast<float>(i) / static_cast<float>(n - 1)),
                                    record->ValueOf(0.0f) + static_cast<float>(i))
                        << i;
            }
            continue;
        }
        if (shown.mMapping.empty())
            continue;
        ++counts.mappings;
        // As the contents reader builds it: the kind over 0..1, then the range.
        Quilvane::MappingTools::PotardMapping mapping =
            Quilvane::MappingTools::CreatePotardMappingFromText(shown.mMapping, -1, 0.0f, 1.0f);
        mapping.SetRange(shown.mMinimum, shown.mMaximum);
        const float factor =
            UnitFactor(name, shown.mUnit, *record, std::max(std::fabs(shown.mMinimum), std::fabs(shown.mMaximum)));
        for (int k = 0; k <= 16; ++k)
        {
            const float position = static_cast<float>(k) / 16.0f;
            const float expected = factor * record->ValueOf(position);
            EXPECT_NEAR(mapping.GetValue(position), expected, 2e-4f * std::max(1.0f, std::fabs(expected)))
                << "position " << position;
        }
        if (name.find("BitCrusher_Bitdepth") != std::string::npos)
        {
            // The depth runs backwards: all 16 bits at position 0.
            EXPECT_FLOAT_EQ(mapping.GetValue(0.0f), 16.0f);
            EXPECT_FLOAT_EQ(mapping.GetValue(1.0f), 1.5f);
            EXPECT_NEAR(mapping.GetPosition(8.0f), (16.0f - 8.0f) / 14.5f, 1e-6f);
            ++counts.bitDepthChecks;
        }
    }
}
} // namespace

TEST(ContentsFxMapping, EveryEffectParameterShowsTheValueTheEngineComputes)
{
    SKIP_WITHOUT_TOOL("python3");
    const std::string out = testsupport::FreshScratchFolder("contents-fx") + "/Orvella.xml";
    ASSERT_EQ(testsupport::RunCommand("python3 " + testsupport::ShellQuote(kSourceRoot + "/tools/gen_contents_xml.py") +
                                      " --out " + testsupport::ShellQuote(out)),
              0);
    const std::map<std::string, Shown> host = HostList(testsupport::ReadFileBytes(out));
    ASSERT_FALSE(host.empty());

    auto engine = std::make_unique<Vornak>();
    Counts counts;
    CompareWithEngine(host, *engine, counts);
    // Both layers' two slots and the master bus: hundreds of each.
    EXPECT_GT(counts.mappings, 400);
    EXPECT_GT(counts.lists, 200);
    EXPECT_EQ(counts.bitDepthChecks, 4);
}
