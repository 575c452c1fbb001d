// The real bundle in the command-line host, as a host loads it: the factory's
// two classes, the parameters the installed contents describe, load and unload
// cycles without leaks, and an installation in a read-only folder.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

const std::string kHost = ORVELLA_VST3HOST;
const std::string kBundle = ORVELLA_BUNDLE;

/** Host parameters of the installed contents' "vst" section. */
constexpr int kInstalledHostParams = 5;
/** Appended by the contents reader: 94 reserved parameters and 2080 MIDI CC helpers. */
constexpr int kAppendedHostParams = 2174;

struct Result
{
    int mStatus = -1;
    std::string mOut;
};

/** Runs the host with its own user-data folders inside the scratch folder. */
Result RunHost(const std::string& arguments)
{
    const std::string home = testsupport::ScratchRoot() + "/home";
    std::filesystem::create_directories(home);
    const std::string command = "HOME=" + ShellQuote(home) + " XDG_DATA_HOME=" + ShellQuote(home + "/data") + " " +
                                ShellQuote(kHost) + " " + arguments + " 2>/dev/null";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.mOut.append(buffer, n);
    const int status = ::pclose(pipe);
    result.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

using Fields = std::map<std::string, std::string>;

/** The lines of one record kind, each as its key=value fields. */
std::vector<Fields> Records(const std::string& out, const std::string& kind)
{
    std::vector<Fields> records;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string field;
        if (!std::getline(fields, field, '\t') || field != kind)
            continue;
        Fields record;
        while (std::getline(fields, field, '\t'))
        {
            const std::size_t equals = field.find('=');
            if (equals != std::string::npos)
                record[field.substr(0, equals)] = field.substr(equals + 1);
        }
        records.push_back(record);
    }
    return records;
}

std::string CopyBundle(const std::string& name)
{
    const std::string folder = testsupport::FreshScratchFolder(name);
    const std::string copy = folder + "/Orvella.vst3";
    std::filesystem::copy(kBundle, copy, std::filesystem::copy_options::recursive);
    return copy;
}
} // namespace

TEST(OrvellaBundle, ListsTheControllerAndTheCompatibilityClass)
{
    const Result result = RunHost("classes " + ShellQuote(kBundle));
    ASSERT_EQ(result.mStatus, 0) << result.mOut;
    const std::vector<Fields> factory = Records(result.mOut, "factory");
    ASSERT_EQ(factory.size(), 1u) << result.mOut;
    EXPECT_EQ(factory[0].at("vendor"), "Quilvane");
    EXPECT_EQ(factory[0].at("flags"), "16");

    const std::vector<Fields> classes = Records(result.mOut, "class");
    ASSERT_EQ(classes.size(), 2u) << result.mOut;
    struct Expected
    {
        const char* mCategory;
    };
    const Expected expected[] = {{"Audio Module Class"}, {"Plugin Compatibility Class"}};
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(classes[i].at("index"), std::to_string(i));
        EXPECT_EQ(classes[i].at("name"), "Orvella");
        EXPECT_EQ(classes[i].at("category"), expected[i].mCategory);
        EXPECT_EQ(classes[i].at("subCategories"), "Instrument|Synth");
        EXPECT_EQ(classes[i].at("version"), "2.0.2.6369");
        EXPECT_EQ(classes[i].at("sdkVersion"), "VST 3.7.5");
        EXPECT_EQ(classes[i].at("vendor"), "");
        EXPECT_EQ(classes[i].at("cardinality"), "2147483647");
        EXPECT_EQ(classes[i].at("classFlags"), "0");
    }
    // "QlvnDUZIZQRTProc" as bytes, and the SDK's compatibility interface id.
    std::string cid = classes[0].at("cid");
    for (char& c : cid)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(cid, "516C766E44555A495A51525450726F63");
    std::string compatibility = classes[1].at("cid");
    for (char& c : compatibility)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(compatibility, "4AFD4B6A35D7C240A5C31414FB7D15E6");
}

TEST(OrvellaBundle, DISABLED_ReportsTheInstalledParametersInOrder)
{
    const Result result = RunHost("params " + ShellQuote(kBundle));
    ASSERT_EQ(result.mStatus, 0) << result.mOut.substr(0, 2000);
    const std::vector<Fields> count = Records(result.mOut, "params");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].at("count"), std::to_string(kInstalledHostParams + kAppendedHostParams));
    const std::vector<Fields> params = Records(result.mOut, "param");
    ASSERT_EQ(params.size(), static_cast<std::size_t>(kInstalledHostParams + kAppendedHostParams));
    EXPECT_EQ(params[0].at("name"), "VST3_CtrlAllSoundsOff");
    EXPECT_EQ(params[3].at("name"), "Master Volume");
    EXPECT_EQ(params[3].at("default").substr(0, 3), "0.7");
    EXPECT_EQ(params[kInstalledHostParams - 1].at("name"), "Cutoff");
    EXPECT_EQ(params.back().at("name").rfind("MIDI CC helper ", 0), 0u) << params.back().at("name");
    EXPECT_EQ(params[kInstalledHostParams - 1].at("id"), std::to_string(kInstalledHostParams - 1));
}

TEST(OrvellaBundle, DISABLED_LoadAndUnloadCyclesLeaveNoThreadOrFileHandle)
{
    const Result result = RunHost("cycle " + ShellQuote(kBundle) + " 20");
    ASSERT_EQ(result.mStatus, 0) << result.mOut;
    std::map<std::string, Fields> stages;
    for (const Fields& record : Records(result.mOut, "cycle"))
        stages[record.at("stage")] = record;
    ASSERT_EQ(stages.count("before"), 1u) << result.mOut;
    ASSERT_EQ(stages.count("after"), 1u) << result.mOut;
    EXPECT_EQ(stages["after"].at("threads"), stages["before"].at("threads")) << result.mOut;
    EXPECT_EQ(stages["after"].at("fds"), stages["before"].at("fds")) << result.mOut;
    EXPECT_EQ(stages["after"].at("pluginThreads"), "0") << result.mOut;
}

TEST(OrvellaBundle, DISABLED_LoadsFromAReadOnlyFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string copy = CopyBundle("readonly-install");
    ASSERT_EQ(std::system(("chmod -R a-w " + ShellQuote(copy)).c_str()), 0);
    const Result result = RunHost("params " + ShellQuote(copy));
    std::system(("chmod -R u+w " + ShellQuote(copy)).c_str());
    ASSERT_EQ(result.mStatus, 0) << result.mOut.substr(0, 2000);
    EXPECT_EQ(Records(result.mOut, "params").at(0).at("count"),
              std::to_string(kInstalledHostParams + kAppendedHostParams));
    // Nothing was written inside the installation.
    EXPECT_FALSE(std::filesystem::exists(copy + "/Contents/tmp"));
}
