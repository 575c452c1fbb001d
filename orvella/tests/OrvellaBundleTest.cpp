// The real bundle in the command-line host, as a host loads it: the factory's
// two classes, the parameters the installed contents describe, load and unload
// cycles without leaks, and an installation in a read-only folder; the
// installed description of what the macros drive, well formed and read whole.

#include "HostTools.h"
#include "Macros/MappingDescription.h"
#include "Midi/ControllerDescriptions.h"
#include "Preset/PresetData.h"
#include "VST3/StateStream.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/Unprivileged.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** Host parameters of one section of the installed contents ("vst", or
    "vstappended", read after the reserved ones; the list items of a discrete
    parameter are "item" elements, not counted). */
int InstalledHostParamCount(const std::string& tag = "vst")
{
    const std::string text = testsupport::ReadFileBytes(kBundle + "/Contents/Resources/Orvella.xml");
    const std::size_t begin = text.find("<" + tag + ">");
    const std::size_t end = text.find("</" + tag + ">");
    int count = 0;
    for (std::size_t at = text.find("<param ", begin); begin != std::string::npos && at < end;
         at = text.find("<param ", at + 1))
        ++count;
    return count;
}
const int kInstalledHostParams = InstalledHostParamCount();
/** After the reserved ones, so that no earlier id moves. */
const int kLaterHostParams = InstalledHostParamCount("vstappended");
/** Appended by the contents reader: 94 reserved parameters and 2080 MIDI CC helpers. */
constexpr int kReservedHostParams = 2174;
const int kAppendedHostParams = kReservedHostParams + kLaterHostParams;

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
                                ShellQuote(kVst3Host) + " " + arguments;
    const testsupport::CommandResult run = testsupport::RunCapturingOutputWithoutErrors(command);
    return {run.status, run.out};
}

using Fields = testsupport::HostFields;

/** The lines of one record kind, each as its key=value fields. */
std::vector<Fields> Records(const std::string& out, const std::string& kind)
{
    return testsupport::HostRecords(out, kind);
}

/** How a bundle in the scratch folder holds the built one's binaries. */
enum class Binaries
{
    kCopied, // files of its own, as an installation of another user has them
    kLinked, // hard links: the same files under a second name
};

/** The bundle in the scratch folder `name`: its resources copied, its binaries
    copied or linked. A test that writes no binary links them: the module of
    the sanitizer tree is some 800 MB, which a copy writes again. */
std::string CopyBundle(const std::string& name, Binaries binaries = Binaries::kCopied)
{
    const std::string folder = testsupport::FreshScratchFolder(name);
    const std::string copy = folder + "/Orvella.vst3";
    if (binaries == Binaries::kCopied)
    {
        std::filesystem::copy(kBundle, copy, std::filesystem::copy_options::recursive);
        return copy;
    }
    std::filesystem::create_directories(copy + "/Contents");
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(kBundle + "/Contents"))
    {
        const bool binaryFolder = entry.path().filename() == "x86_64-linux";
        std::filesystem::copy(entry.path(), copy + "/Contents/" + entry.path().filename().string(),
                              std::filesystem::copy_options::recursive |
                                  (binaryFolder ? std::filesystem::copy_options::create_hard_links
                                                : std::filesystem::copy_options::none));
    }
    return copy;
}
} // namespace

TEST(OrvellaBundle, TheResourcesHoldTheFactoryVelocityProfilesWellFormed)
{
    // The velocity-curve browser reads its factory set from the bundle's
    // resources: the committed files, byte for byte, each one well formed.
    const std::string installed = kBundle + "/Contents/Resources/vel_profiles/Factory";
    const std::string committed = ORVELLA_SOURCE_DIR "/orvella/resources/vel_profiles/Factory";
    EXPECT_EQ(testsupport::CommandOutput("cd " + ShellQuote(installed) + " && find . | LC_ALL=C sort"),
              ".\n./Hard.vel\n./Linear.vel\n./S-Curve.vel\n./Soft.vel\n");
    for (const char* name : {"Hard.vel", "Linear.vel", "S-Curve.vel", "Soft.vel"})
    {
        const std::string file = installed + "/" + name;
        const std::string bytes = testsupport::ReadFileBytes(file);
        EXPECT_EQ(bytes, testsupport::ReadFileBytes(committed + "/" + name)) << name;
        EXPECT_NE(bytes.find("<velocity-curve-point x="), std::string::npos) << name;
        if (testsupport::ToolToCheckWith("xmllint"))
        {
            EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + ShellQuote(file)), 0) << name;
        }
    }
}

TEST(OrvellaBundle, TheInstalledMappingDescriptionIsWellFormedAndLoadsWithoutAnError)
{
    // What the macros may drive and their default rows: the committed file, well formed,
    // read by the mappings' loader without an error line.
    const std::string installed = kBundle + "/Contents/Resources/mapping.pref.xml";
    EXPECT_EQ(testsupport::ReadFileBytes(installed),
              testsupport::ReadFileBytes(ORVELLA_SOURCE_DIR "/orvella/resources/mapping.pref.xml"));
    if (testsupport::ToolToCheckWith("xmllint"))
    {
        EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + ShellQuote(installed)), 0);
    }
    testsupport::LogLinesCapture log({"parameters"});
    // Its hardware layouts name controllers of the installed controller descriptions.
    const Quilvane::WrapperLib::ControllerDescriptions controllers(
        [](const std::string&) { return -1; }, [](std::uint32_t) { return Quilvane::WrapperLib::ParamFacts(); });
    const std::vector<std::string> names =
        controllers.ParseControllerNames(kBundle + "/Contents/Resources/controllers/controllers.prefmidi.xml", true);
    ASSERT_FALSE(names.empty());
    Quilvane::WrapperLib::MappingDescription description;
    EXPECT_TRUE(Quilvane::WrapperLib::LoadMappingDescription(installed, names, description));
    EXPECT_EQ(description.mDefaultMacros[101].size(), 4u);
    const auto hardware = std::find_if(description.mFamilies.begin(), description.mFamilies.end(),
                                       [](const auto& family) { return family.mName == "__HW_Mapped__"; });
    ASSERT_NE(hardware, description.mFamilies.end());
    ASSERT_EQ(hardware->mPages.size(), 1u);
    std::size_t layouts = 0;
    for (const auto& destination : hardware->mPages[0])
        layouts += destination.mLayouts.size();
    EXPECT_GT(layouts, 0u);
    EXPECT_THROW(Quilvane::WrapperLib::LoadMappingDescription(installed, {}, description), std::exception);
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("rror").empty());
    }
}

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

TEST(OrvellaBundle, ReportsTheInstalledParametersInOrder)
{
    const Result result = RunHost("params " + ShellQuote(kBundle));
    ASSERT_EQ(result.mStatus, 0) << result.mOut.substr(0, 2000);
    const std::vector<Fields> count = Records(result.mOut, "params");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].at("count"), std::to_string(kInstalledHostParams + kAppendedHostParams));
    const std::vector<Fields> params = Records(result.mOut, "param");
    ASSERT_EQ(params.size(), static_cast<std::size_t>(kInstalledHostParams + kAppendedHostParams));
    // The ids are the installed list's order; a host lists the macros first.
    std::map<int, Fields> byId;
    for (const Fields& param : params)
        byId[std::stoi(param.at("id"))] = param;
    ASSERT_EQ(byId.size(), params.size());
    EXPECT_EQ(params[0].at("name"), "Macro 1");
    EXPECT_EQ(params[4].at("name"), "Morph");
    EXPECT_EQ(byId[0].at("name"), "VST3_CtrlAllSoundsOff");
    // The host shows display names.
    EXPECT_EQ(byId[3].at("name"), "Pitch Bend");
    // The default travels as a float: the centred bend.
    EXPECT_NEAR(std::stod(byId[3].at("default")), 0.5, 1e-6);
    EXPECT_EQ(byId[kInstalledHostParams - 2].at("name"), "Synth 2 Solo");
    // The last installed one is the host's bypass switch, and the only one
    // the host takes for it.
    EXPECT_EQ(byId[kInstalledHostParams - 1].at("name"), "Bypass");
    int switches = 0;
    for (const Fields& param : params)
        switches += param.count("bypass") != 0 ? 1 : 0;
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(byId[kInstalledHostParams - 1].count("bypass"), 1u);
    EXPECT_EQ(params.back().at("name").rfind("MIDI CC helper ", 0), 0u) << params.back().at("name");
    EXPECT_EQ(byId.rbegin()->first, kInstalledHostParams + kAppendedHostParams - 1);
    // The macros come after the reserved parameters and the MIDI CC helpers.
    ASSERT_EQ(kLaterHostParams, 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(byId[kInstalledHostParams + kReservedHostParams + n].at("name"), "Macro " + std::to_string(n + 1));
}

TEST(OrvellaBundle, LoadAndUnloadCyclesLeaveNoThreadOrFileHandle)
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

namespace
{
/** A session's state for every held instance: the first factory preset, with
    the master reverb switched to the convolution and playing a three-second
    stereo impulse response (long enough for partitions of every size); empty
    when sox is missing or the bank holds no preset. */
std::string ConvolutionSessionState()
{
    if (!testsupport::HaveTool("sox"))
        return {};
    std::vector<std::filesystem::path> bank;
    const std::string factory = kBundle + "/Contents/Resources/presets/Factory";
    if (std::filesystem::is_directory(factory))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(factory))
            if (entry.is_regular_file())
                bank.push_back(entry.path());
    if (bank.empty())
        return {};
    std::sort(bank.begin(), bank.end());
    const std::string folder = testsupport::FreshScratchFolder("convolution-session");
    // The reverb opens files of the user's sample folder only (RunHost's
    // data folder).
    const std::string samples = testsupport::ScratchRoot() + "/home/data/Quilvane/Samples/Impulses";
    std::filesystem::create_directories(samples);
    const std::string impulse = samples + "/hall.wav";
    if (std::system(("sox -n -r 44100 -c 2 -b 32 -e floating-point " + ShellQuote(impulse) +
                     " synth 3 whitenoise vol 0.2 fade q 0 3 2.5 2>/dev/null")
                        .c_str()) != 0)
        return {};
    Quilvane::JuceQuilvaneLib::PresetData preset;
    Quilvane::WrapperLib::StateStream::ReadFromArchiveText(preset, testsupport::ReadFileBytes(bank.front().string()));
    preset.values["FX_Enable"] = 1.0f;
    preset.values["MasterFX_Reverb_ModuleType"] = 1.0f; // "Convolution"
    preset.values["MasterFX_Reverb_Bypass"] = 0.0f;
    preset.values["MasterFX_Reverb_Wet"] = 0.5f;
    // A stretch of 1 (of 0.1 to 2): the response keeps its three seconds.
    preset.values["MasterFX_Reverb_ConvoReverb_Stretch"] = 0.9f / 1.9f;
    preset.textValues["MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath"] = impulse;
    const std::string state = folder + "/session.state";
    std::ofstream(state, std::ios::binary) << Quilvane::WrapperLib::StateStream::ToArchiveText(preset);
    return state;
}
} // namespace

TEST(OrvellaBundle, InstancesShareTheRenderWorkersAndLoadersOfTheProcess)
{
    const std::string session = ConvolutionSessionState();
    const struct
    {
        const char* mName;
        std::string mOptions;
        /** "ConvoEngine" threads of the whole process. */
        int mConvolutionWorkers;
    } runs[] = {
        {"fresh instances", "", 0},
        {"a session of a factory preset with the convolution reverb playing", " --state-in-raw " + ShellQuote(session),
         2},
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.mName);
        if (run.mConvolutionWorkers > 0 && session.empty())
        {
            ADD_FAILURE() << "no session state (sox and the factory bank are needed)";
            continue;
        }
        const Result result = RunHost("cycle " + ShellQuote(kBundle) + " 8 --hold" + run.mOptions);
        ASSERT_EQ(result.mStatus, 0) << result.mOut;
        // Before the first instance, and after each.
        const std::vector<Fields> held = Records(result.mOut, "held");
        ASSERT_EQ(held.size(), 9u) << result.mOut;
        const auto threadsWith = [&held](std::size_t instances) { return std::stoi(held[instances].at("threads")); };
        // The first instance brings the shared threads; each further one adds
        // two at most. The shared pools start their threads as work comes, so
        // one may still start while the second or third instance loads: the
        // seven further instances are counted together.
        EXPECT_LE(threadsWith(8) - threadsWith(1), 7 * 2) << result.mOut;

        const std::vector<Fields> totals = Records(result.mOut, "threads");
        ASSERT_EQ(totals.size(), 1u) << result.mOut;
        EXPECT_EQ(totals[0].at("instances"), "8");
        const int total = std::stoi(totals[0].at("total"));
        EXPECT_LE(total, 13 + 7 * 2) << result.mOut;
        // Three render workers for the whole process, real-time where the
        // system allows it; nothing else of the plug-in runs at a real-time
        // policy. The convolution's workers serve every instance too.
        int workers = 0;
        int realtime = 0;
        int convolution = 0;
        const std::vector<Fields> listed = Records(result.mOut, "thread");
        EXPECT_EQ(static_cast<int>(listed.size()), total);
        for (const Fields& thread : listed)
        {
            const bool isRealtime = thread.at("policy") == "fifo" || thread.at("policy") == "rr";
            realtime += isRealtime ? 1 : 0;
            convolution += thread.at("name") == "ConvoEngine" ? 1 : 0;
            if (thread.at("name") == "Processing Thre")
                ++workers;
            else
                EXPECT_FALSE(isRealtime) << thread.at("name");
        }
        EXPECT_EQ(workers, 3) << result.mOut;
        EXPECT_EQ(convolution, run.mConvolutionWorkers) << result.mOut;
        EXPECT_LE(realtime, 3);
        EXPECT_EQ(std::stoi(totals[0].at("realtime")), realtime);
    }
}

TEST(OrvellaBundle, LoadsFromAReadOnlyFolder)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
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

namespace
{
/** The sine test processor library of this build folder, or "". */
std::string SineLibrary()
{
    const std::filesystem::path build = std::filesystem::path(kBundle).parent_path().parent_path();
    const std::filesystem::path library = build / "wrapperlib" / "libsineTestProcessor.so";
    return std::filesystem::exists(library) ? library.string() : std::string();
}

/** A copy of the bundle whose processor is the sine test library, installed
    beside the module as the real one is, with its three parameters. */
std::string SineBundle()
{
    const std::string copy = CopyBundle("sine-bundle", Binaries::kLinked);
    const std::string binaries = copy + "/Contents/x86_64-linux";
    std::filesystem::remove(binaries + "/liborvellaProcessor.so");
    std::filesystem::copy_file(SineLibrary(), binaries + "/libsineTestProcessor.so");
    std::ofstream(copy + "/Contents/Resources/Orvella.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2.0.2\">\n"
           "<processor instance=\"Sine\" libname=\"sineTestProcessor\" libpath=\".\"/>\n<vst>\n"
           "<param name=\"Gain\" defaultvalnorm=\"1\"/>\n<param name=\"Detune\" defaultvalnorm=\"0.5\"/>\n"
           "<param name=\"Peak\" defaultvalnorm=\"0\"/>\n<param name=\"VST3_CtrlAllSoundsOff\"/>\n"
           "<param name=\"VST3_CtrlAllNotesOff\"/>\n</vst>\n<internal>\n"
           "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n</internal>\n</rootnode>\n";
    return copy;
}

/** The left channel of a stereo WAV as floats, decoded by sox. */
std::vector<float> LeftChannel(const std::string& wav)
{
    std::vector<float> left;
    FILE* pipe = ::popen(("sox " + ShellQuote(wav) + " -t f32 -c 2 - 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return left;
    float frame[2];
    while (std::fread(frame, sizeof frame, 1, pipe) == 1)
        left.push_back(frame[0]);
    ::pclose(pipe);
    return left;
}

double Frequency(const std::vector<float>& samples, std::size_t from, std::size_t to, double rate)
{
    std::vector<double> crossings;
    for (std::size_t i = from + 1; i < std::min(to, samples.size()); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) +
                                samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]));
    if (crossings.size() < 3)
        return 0.0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

float PeakOf(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}
} // namespace

TEST(OrvellaBundle, RendersNotesAndAutomationAtEachRateAndBlockPattern)
{
    SKIP_WITHOUT_TOOL("sox");
    if (SineLibrary().empty())
        GTEST_SKIP() << "the sine test processor library is not built";
    const std::string bundle = SineBundle();
    for (const int rate : {44100, 48000, 96000})
        for (const bool varying : {false, true})
        {
            SCOPED_TRACE(testing::Message() << rate << (varying ? " varying" : " fixed"));
            const std::string wav = testsupport::ScratchRoot() + "/sine-" + std::to_string(rate) +
                                    (varying ? "-varying" : "-fixed") + ".wav";
            // A4 for the whole second; the gain drops to half at 0.5 s.
            const Result result = RunHost("render " + ShellQuote(bundle) + " --rate " + std::to_string(rate) +
                                          " --block 512" + (varying ? " --varying" : "") +
                                          " --seconds 1 --note 0:69:127:1 --param 0=0.5@0.5 --out " + ShellQuote(wav));
            ASSERT_EQ(result.mStatus, 0) << result.mOut;
            const std::vector<float> left = LeftChannel(wav);
            ASSERT_EQ(left.size(), static_cast<std::size_t>(rate));
            for (const float sample : left)
                ASSERT_TRUE(std::isfinite(sample));
            const auto at = [rate](double seconds) { return static_cast<std::size_t>(seconds * rate); };
            EXPECT_NEAR(Frequency(left, at(0.1), at(0.45), rate), 440.0, 0.5);
            EXPECT_NEAR(PeakOf(left, at(0.1), at(0.45)), 0.25f, 0.01f);
            EXPECT_NEAR(Frequency(left, at(0.6), at(0.95), rate), 440.0, 0.5);
            EXPECT_NEAR(PeakOf(left, at(0.6), at(0.95)), 0.125f, 0.01f);
            // No block went missing: every 10 ms of the held note sounds,
            // the block that carries the change included.
            for (double t = 0.05; t < 0.99; t += 0.01)
                EXPECT_GT(PeakOf(left, at(t), at(t + 0.01)), 0.1f) << t;
        }
}

TEST(OrvellaBundle, TheRealEngineRunsCleanAtEachRateAndBlockPattern)
{
    SKIP_WITHOUT_TOOL("sox");
    for (const int rate : {44100, 48000, 96000})
        for (const bool varying : {false, true})
        {
            SCOPED_TRACE(testing::Message() << rate << (varying ? " varying" : " fixed"));
            const std::string wav = testsupport::ScratchRoot() + "/engine-" + std::to_string(rate) +
                                    (varying ? "-varying" : "-fixed") + ".wav";
            const Result result =
                RunHost("render " + ShellQuote(kBundle) + " --rate " + std::to_string(rate) + " --block 512" +
                        (varying ? " --varying" : "") + " --seconds 0.5 --note 0:60:100:0.4 --param 4=0.3@0.25 --out " +
                        ShellQuote(wav));
            ASSERT_EQ(result.mStatus, 0) << result.mOut;
            const std::vector<float> left = LeftChannel(wav);
            EXPECT_EQ(left.size(), static_cast<std::size_t>(rate / 2));
            for (const float sample : left)
                ASSERT_TRUE(std::isfinite(sample));
        }
}
