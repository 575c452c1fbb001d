// The host parameters as hosts meet them, through the real plug-in: every id
// keeps the name it had (hosts keep automation by id), what a musician
// automates comes first in the order the controller lists them (a host that
// offers only the first 512 automatable parameters offers these), and every
// value a host can automate comes back when the host restores a state, through
// VST3 and through the VST2 chunk. The VST2 list's order is OrvellaVst2Test's.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HostTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using namespace orvellatests;

ToolRun RunHostParametersTool(const std::string& tool, const std::string& arguments)
{
    return orvellatests::RunTool(tool, arguments, "host-parameters-home");
}

/** The controller's parameters in its own order (the order a host lists them in). */
struct ListedHostParameter
{
    std::uint32_t mId = 0;
    std::string mName;
    std::uint32_t mFlags = 0;
};

std::vector<ListedHostParameter> ControllerParameterOrder()
{
    static const std::vector<ListedHostParameter> order = [] {
        const ToolRun run = RunHostParametersTool(kVst3Host, "params " + ShellQuote(kBundle));
        EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
        std::vector<ListedHostParameter> parameters;
        for (testsupport::HostFields& fields : testsupport::HostRecords(run.mOut, "hostparam"))
            parameters.push_back({static_cast<std::uint32_t>(std::stoul(fields["id"])), fields["name"],
                                  static_cast<std::uint32_t>(std::stoul(fields["flags"], nullptr, 16))});
        return parameters;
    }();
    return order;
}

constexpr std::uint32_t kHostCanAutomate = 1;

bool HostAutomatable(const ListedHostParameter& parameter)
{
    return (parameter.mFlags & kHostCanAutomate) != 0;
}

TEST(OrvellaHostParameterIds, EveryIdKeepsItsRecordedName)
{
    std::ifstream file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/tests/data/host_parameter_ids.txt");
    ASSERT_TRUE(file.good());
    std::map<std::uint32_t, std::string> recorded;
    for (std::string line; std::getline(file, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        recorded[static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    ASSERT_GT(recorded.size(), 6000u);
    std::map<std::uint32_t, std::string> now;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        EXPECT_TRUE(now.emplace(parameter.mId, parameter.mName).second) << "id " << parameter.mId << " twice";
    EXPECT_EQ(now, recorded);
}

TEST(OrvellaHostParameterOrder, WhatAMusicianAutomatesComesFirst)
{
    const std::vector<ListedHostParameter> order = ControllerParameterOrder();
    ASSERT_FALSE(order.empty());
    std::set<std::string> first;
    std::size_t automatable = 0;
    bool closed = false;
    for (const ListedHostParameter& parameter : order)
    {
        if (!HostAutomatable(parameter))
        {
            closed = true;
            continue;
        }
        EXPECT_FALSE(closed) << parameter.mName << " is automatable after a parameter that is not";
        if (automatable++ < 512)
            first.insert(parameter.mName);
    }
    for (const char* name :
         {"Morph", "Colour", "Time", "Movement", "Master Volume", "Layer A Volume", "Layer B Volume",
          "Layer A Part 1 Volume", "Layer A Part 2 Volume", "Layer B Part 1 Volume", "Layer B Part 2 Volume",
          "Sample 1 Volume", "Sample 2 Volume", "Synth 1 Volume", "Synth 2 Volume", "Layer A Filter Cutoff",
          "Layer A Filter Resonance", "Layer B Filter Cutoff", "Layer B Filter Resonance"})
        EXPECT_EQ(first.count(name), 1u) << name << " is not among the first 512 automatable parameters";
    // What only the engine sets or no musician automates: the breakpoints, the MIDI
    // controller helpers and the values the engine drives.
    for (const ListedHostParameter& parameter : order)
    {
        if (parameter.mName.rfind("Function 1 Point X", 0) == 0 || parameter.mName.rfind("MIDI CC helper", 0) == 0 ||
            parameter.mName == "VST3_CtrlModWheel" || parameter.mName == "LFO 1 Gate In" ||
            parameter.mName == "Layer A Insert 1 Filter Inner Frequency")
        {
            EXPECT_FALSE(HostAutomatable(parameter)) << parameter.mName;
        }
    }
}

/** A host's `restore` run: every value it set came back with the state. */
void ExpectEveryValueCameBack(const ToolRun& run)
{
    const std::vector<testsupport::HostFields> records = testsupport::HostRecords(run.mOut, "restore");
    ASSERT_EQ(records.size(), 1u) << run.mOut.substr(0, 2000);
    testsupport::HostFields counts = records.front();
    EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 4000);
    EXPECT_EQ(counts["notrestored"], "0");
    // Each value the host set took: the restore had every one of them to bring back.
    EXPECT_GT(std::stoul(counts["automatable"]), 1000u);
    EXPECT_EQ(counts["changed"], counts["automatable"]);
}

TEST(OrvellaHostParameterRestore, EveryAutomatableValueComesBackWithTheState)
{
    ExpectEveryValueCameBack(RunHostParametersTool(kVst3Host, "restore " + ShellQuote(kBundle)));
}

TEST(OrvellaHostParameterRestore, EveryAutomatableValueComesBackWithTheVst2Chunk)
{
    // The host's bypass switch is not part of the state: a host sends it again itself.
    const ToolRun listed = RunHostParametersTool(kVst2Host, "params " + ShellQuote(kModule));
    ASSERT_EQ(listed.mStatus, 0);
    std::string skip;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        if (fields["name"] == "Bypass")
            skip = " --skip " + fields["index"];
    ASSERT_FALSE(skip.empty());
    ExpectEveryValueCameBack(RunHostParametersTool(kVst2Host, "restore " + ShellQuote(kModule) + skip));
}
} // namespace
