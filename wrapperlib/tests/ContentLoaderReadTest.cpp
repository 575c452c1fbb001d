// Reading whole contents files: the parameter lists they produce, the errors
// they report, the once-per-process parse and what a failed read leaves.

#include "ParamTestSupport.h"

#include "Content/ContentLoader.h"
#include "Content/ContentsDescriptors.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "CException.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace fs = std::filesystem;

namespace
{
const std::string kFixtures = std::string(ORVELLA_TEST_DATA_DIR) + "/contents";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** A copy of a fixture in a fresh folder (with its referenced files), its
    processor instance made unique so that every load in this process adds
    its own processor. The folder is also made the resources folder. */
struct PreparedContents
{
    std::string mFolder;
    std::string mPath;
    std::string mEngine;
};

PreparedContents Prepare(const std::string& fixture)
{
    static std::atomic<int> next{0};
    PreparedContents prepared;
    const int n = next++;
    prepared.mEngine = "Engine" + std::to_string(::getpid()) + "_" + std::to_string(n);
    prepared.mFolder = testsupport::FreshScratchFolder("contents-" + std::to_string(n));
    fs::copy(kFixtures + "/sub", prepared.mFolder + "/sub", fs::copy_options::recursive);
    std::string text = ReadText(kFixtures + "/" + fixture);
    for (std::size_t at = text.find("@ENGINE@"); at != std::string::npos; at = text.find("@ENGINE@"))
        text.replace(at, 8, prepared.mEngine);
    prepared.mPath = prepared.mFolder + "/" + fixture;
    std::ofstream(prepared.mPath, std::ios::binary) << text;
    Quilvane::Resources::GetInstance()->SetResourcesFolder(prepared.mFolder);
    return prepared;
}

const ParameterDescriptor& Vst(ParameterDescriptors& set, std::size_t index)
{
    return set.mVstParamDescriptors.at(index);
}

TEST(ContentLoaderRead, MainContentsFillTheListsInOrder)
{
    testsupport::LogLinesCapture capture({"description"});
    const PreparedContents contents = Prepare("main.xml");
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ContentLoader loader(instrument, 1, {"Keys A", "Keys B", "Keys C"});
    ASSERT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.Load(contents.mPath, "Host"));
    ParameterDescriptors& set = loader.GetParamDescriptors();

    EXPECT_EQ(1, set.mVersionMajor);
    EXPECT_EQ(2, set.mVersionMinor);
    EXPECT_EQ(3, set.mVersionBugfix);
    EXPECT_EQ("1.2.3-gen", set.mInstrumentVersionGenerated);

    // 10 declared, then 94 reserved, then 16 x 130 MIDI CC helpers.
    const std::vector<std::string> declared = {"VST3_CtrlAllSoundsOff",
                                               "VST3_CtrlAllNotesOff",
                                               "VST3_CtrlModWheel",
                                               "Osc1_Wave",
                                               "Osc2_Wave",
                                               "Osc3_Wave",
                                               "Cutoff",
                                               "Resonance",
                                               "FileParam",
                                               "Meter"};
    ASSERT_EQ(declared.size() + 94 + 2080, set.GetVstParamCount());
    for (std::size_t i = 0; i < declared.size(); ++i)
        EXPECT_EQ(declared[i], Vst(set, i).mName) << i;
    EXPECT_EQ("VST_ProgramChange_0", Vst(set, 10).mName);
    EXPECT_EQ(128u, Vst(set, 10).GetItemCount());
    EXPECT_EQ(ParameterDescriptor::kVstIsProgramChange, Vst(set, 10).mVstFlags);
    EXPECT_EQ("Select Preset Timeout", Vst(set, 26).mName);
    EXPECT_EQ("Navigate through presets", Vst(set, 27).mDisplayName);
    EXPECT_EQ("HardwareDisplayControl1", Vst(set, 46).mName);
    EXPECT_EQ("HardwareBackControl", Vst(set, 54).mName);
    EXPECT_EQ("MPE_PitchBend_0", Vst(set, 55).mName);
    EXPECT_FLOAT_EQ(-1.0f, Vst(set, 55).mMapping.GetMinimum());
    EXPECT_EQ("MPE_GlobalBrightness", Vst(set, 103).mName);
    EXPECT_EQ("MIDI CC helper 0 [1]", Vst(set, 104).mName);
    EXPECT_EQ("MIDI CC helper 129 [16]", Vst(set, 2183).mName);
    EXPECT_EQ(104u, set.mFirstMIDIHelper);
    EXPECT_TRUE(set.IsReservedParam(10));
    EXPECT_FALSE(set.IsReservedParam(9));

    // Blocks, item lists, IDX_ references, mappings, referenced files.
    const ParameterDescriptor& wave2 = Vst(set, 4);
    EXPECT_EQ("Osc2 Wave 2", wave2.mDisplayName);
    ASSERT_TRUE(wave2.IsList());
    EXPECT_EQ((std::vector<std::string>{"Sine", "Saw", "Square"}), wave2.mItemList->mTexts);
    EXPECT_EQ(wave2.mItemList, Vst(set, 3).mItemList); // the named list is shared
    EXPECT_FLOAT_EQ(0.5f, wave2.mDefaultValue.GetFloat());
    EXPECT_EQ("Osc2_Wave", wave2.mProcessorParamName);
    EXPECT_FLOAT_EQ(20.0f, Vst(set, 6).mMapping.GetMinimum());
    EXPECT_FLOAT_EQ(20000.0f, Vst(set, 6).mMapping.GetMaximum());
    EXPECT_EQ(2, Vst(set, 6).mMapping.GetFirstUserValue());
    EXPECT_TRUE(Vst(set, 7).mMapping.IsRaw());
    EXPECT_FLOAT_EQ(2.0f, Vst(set, 7).mMapping.GetMaximum());
    EXPECT_EQ("From a file", Vst(set, 8).mDisplayName);
    EXPECT_EQ(ParameterDescriptor::kVstMeterValue, Vst(set, 9).mVstFlags);

    // Routes of the controller table and the MPE parameters.
    ASSERT_EQ(1u, set.mMidiCCHelpers.count(1));
    EXPECT_EQ(2u, set.mMidiCCHelpers.at(1).front().mVstIndex);
    EXPECT_EQ(55, set.mMidiControllerParams.at({0, 129}));
    EXPECT_EQ(103, set.mMidiControllerParams.at({-1, 74}));

    // Declared internal parameters, then the automatic ones ("CPU" was declared).
    ASSERT_EQ(3u + 62u, set.GetInternalParamCount());
    EXPECT_EQ("Volume", set.mInternalParamDescriptors[0].mName);
    const ParameterDescriptor& blob = set.mInternalParamDescriptors[1];
    ASSERT_EQ(8u, blob.GetDataSize());
    float floats[2] = {};
    std::memcpy(floats, blob.mDefaultValue.GetData(), 8);
    EXPECT_FLOAT_EQ(0.25f, floats[0]);
    EXPECT_FLOAT_EQ(0.25f, floats[1]);
    EXPECT_EQ("MIDI Channel", set.mInternalParamDescriptors[3].mName);
    EXPECT_EQ(17u, set.mInternalParamDescriptors[3].GetItemCount());
    EXPECT_EQ("__Mapped__7", set.mInternalParamDescriptors[14].mName);
    EXPECT_EQ("__Mapped__7", set.mInternalParamDescriptors[14].mDisplayName);
    EXPECT_EQ(std::vector<std::uint8_t>(4, 0xFF),
              std::vector<std::uint8_t>(set.mInternalParamDescriptors[14].mDefaultValue.GetData(),
                                        set.mInternalParamDescriptors[14].mDefaultValue.GetData() + 4));
    const ParameterDescriptor& controller = set.mInternalParamDescriptors[47];
    EXPECT_EQ("MIDI Controller", controller.mName);
    EXPECT_EQ((std::vector<std::string>{"Keys A", "Keys B", "Keys C"}), controller.mItemList->mTexts);
    const ParameterDescriptor& limiter = set.mInternalParamDescriptors[56];
    EXPECT_EQ("PolyLimiter", limiter.mName);
    ASSERT_EQ(513u, limiter.GetItemCount());
    EXPECT_EQ("512", limiter.mItemList->mTexts.back());
    EXPECT_EQ(512, limiter.mItemList->mProcessorValues.back());
    EXPECT_EQ("GlobalInputMidiChannel", set.mInternalParamDescriptors.back().mName);
    EXPECT_EQ(kInternalParamFlag | 1u, *set.FindParamId("Blob"));

    // Mandatory parameters are forced out of state and presets.
    EXPECT_EQ(0u, Vst(set, 0).mFlags & (ParameterDescriptor::kSavedInState | ParameterDescriptor::kSavedInPreset));

    const ProcessorDescriptor processor = ProcessorDescriptors::GetInstance()->GetProcessorByInstance(contents.mEngine);
    EXPECT_TRUE(processor.mIsMain);
    EXPECT_EQ(fs::weakly_canonical(contents.mFolder).string() + "/engines/libengine.so", processor.mLibraryPath);
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith("Internal parameter CPU is automatically added on the ContentLoader").size());
    }
}

struct ErrorCase
{
    const char* mFixture;
    const char* mLogText;
};

class ContentLoaderErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ContentLoaderErrors, FailsWithItsLogLineAndLeavesNothing)
{
    testsupport::LogLinesCapture capture({"description"});
    const PreparedContents contents = Prepare(GetParam().mFixture);
    const std::uint32_t instrument = paramtest::FreshInstrument();
    const std::size_t processors = ProcessorDescriptors::GetInstance()->Size();
    ContentLoader loader(instrument, 1, {});
    EXPECT_EQ(Quilvane::MultiThreadLoader::kFailed, loader.Load(contents.mPath, "Host"));
    // No half-filled store for other instances.
    EXPECT_EQ(0u, paramtest::SetOf(instrument).GetVstParamCount());
    EXPECT_EQ(0u, paramtest::SetOf(instrument).GetInternalParamCount());
    EXPECT_TRUE(paramtest::SetOf(instrument).mParamNames.empty());
    // Nor item lists, nor lists kept for sharing that a later read would meet.
    EXPECT_TRUE(paramtest::SetOf(instrument).mItemLists.empty());
    EXPECT_TRUE(paramtest::SetOf(instrument).mSharedItemLists.empty());
    EXPECT_EQ(processors, ProcessorDescriptors::GetInstance()->Size());
    REQUIRE_LOG_LINES(capture);
    EXPECT_FALSE(capture.LinesWith(GetParam().mLogText).empty()) << GetParam().mLogText;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ContentLoaderErrors,
    testing::Values(
        ErrorCase{"err_empty.xml", "Node (rootnode) required not defined"},
        ErrorCase{"err_broken.xml", "err_broken.xml:5"},
        ErrorCase{"err_version_major.xml", "Version major should be inferior to 127"},
        ErrorCase{"err_version_one_dot.xml", "Version without 2 . : 1.0"},
        ErrorCase{"err_bad_bool.xml", "Invalid argument for attribute patchwell_params"},
        ErrorCase{"err_two_vst.xml", " : Only one vst node is allowed"},
        ErrorCase{"err_no_internal.xml", "Node (internal) required not defined"},
        ErrorCase{"err_nbblock_negative.xml", "Bad nbblock in block Osc: -1"},
        ErrorCase{"err_nbblock_huge.xml", "Bad nbblock in block Osc: 1000000000"},
        ErrorCase{"err_datasize_negative.xml", "Blob: datasize -4 out of range"},
        ErrorCase{"err_datasize_huge.xml", "Blob: datasize 1000000000000 out of range"},
        ErrorCase{"err_missing_mandatory.xml", "[XML] Cannot find mandatory parameter VST3_CtrlAllSoundsOff"},
        ErrorCase{"err_libpath_absolute.xml", "Processor library '/usr/lib/libengine.so' refused"},
        ErrorCase{"err_libpath_dotdot.xml", "library folders may not climb with '..'"},
        ErrorCase{"err_duplicate_item_list.xml", "Duplicated Item List name Waves"},
        ErrorCase{"err_automatic_duplicate.xml", "GUI Visible: duplicate parameter name."},
        ErrorCase{"err_constants_unsupported.xml", "[Param XML] Couldn't parse constants node."},
        ErrorCase{"err_node_not_enabled.xml", "Node not enabled foo under parent vst"},
        ErrorCase{"err_automatable_order.xml",
                  "Parameter VST3_CtrlAllNotesOff can't be automatable because the previous parameter  is non "
                  "automatable."},
        ErrorCase{"err_host_order_read_only_first.xml",
                  "Parameter Level can't be automatable because the previous parameter  is non automatable."},
        ErrorCase{"err_host_order_unknown.xml", "hostorder: Volume is not a host parameter"},
        ErrorCase{"err_host_order_twice.xml", "hostorder: Cutoff is listed twice"},
        ErrorCase{"err_default_item.xml", "Pick: default_item 5 invalid. Parameter has 5 discrete values."},
        ErrorCase{"err_unknown_processor.xml", "Processor name not defined Nobody"}));

TEST(ContentLoaderRead, AHostOrderListsItsParametersFirstThenTheAutomatableOnesThenTheRest)
{
    // The list keeps its ids (its order); values a host may not automate stand between
    // automatable ones there, which only the host order allows.
    const PreparedContents contents = Prepare("host_order.xml");
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ContentLoader loader(instrument, 1, {});
    ASSERT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.Load(contents.mPath, "Host"));
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    ASSERT_EQ("Breakpoint", Vst(set, 2).mName);
    ASSERT_EQ("Macro", Vst(set, 6).mName);
    EXPECT_EQ(ParameterDescriptor::kVstNoFlags, Vst(set, 2).mVstFlags);
    EXPECT_EQ(ParameterDescriptor::kVstIsReadOnly, Vst(set, 4).mVstFlags);
    ASSERT_EQ(set.GetVstParamCount(), set.mHostOrder.size());
    std::vector<std::string> order;
    for (const std::uint32_t index : set.mHostOrder)
        order.push_back(Vst(set, index).mName);
    // The MIDI controller helpers are not automatable either. Then the reserved host
    // parameters the reader adds, none of them automatable.
    const std::vector<std::string> first = {
        "Macro", "Cutoff", "Level", "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff", "Breakpoint", "EngineSet"};
    ASSERT_GT(order.size(), first.size());
    EXPECT_EQ(first, std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(first.size())));
    EXPECT_EQ("VST_ProgramChange_0", order[first.size()]);
    std::set<std::uint32_t> distinct(set.mHostOrder.begin(), set.mHostOrder.end());
    EXPECT_EQ(distinct.size(), set.mHostOrder.size());
}

TEST(ContentLoaderRead, WithoutAHostOrderTheHostListsTheParametersInIdOrder)
{
    const PreparedContents contents = Prepare("main.xml");
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ContentLoader loader(instrument, 1, {});
    ASSERT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.Load(contents.mPath, "Host"));
    EXPECT_TRUE(paramtest::SetOf(instrument).mHostOrder.empty());
}

TEST(ContentLoaderRead, MissingMandatoryParameterLogsTheFinalLineWithThePath)
{
    testsupport::LogLinesCapture capture({"description"});
    const PreparedContents contents = Prepare("err_missing_mandatory.xml");
    ContentLoader loader(paramtest::FreshInstrument(), 1, {});
    EXPECT_EQ(Quilvane::MultiThreadLoader::kFailed, loader.Load(contents.mPath, "Host"));
    if (capture.Active())
    {
        EXPECT_EQ(1u,
                  capture.LinesWith("[XML] CheckQuilvaneMandatoryParameterDescriptors failed, exit." + contents.mPath)
                      .size());
    }
}

TEST(ContentLoaderRead, TheWrapperCheckingProgramNeedsNoMandatoryParameters)
{
    const PreparedContents contents = Prepare("err_missing_mandatory.xml");
    if (Quilvane::Resources::GetInstance()->IsWrapperLibTestModule())
    {
        ContentLoader loader(paramtest::FreshInstrument(), 1, {});
        EXPECT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.Load(contents.mPath, "Host"));
        return;
    }
    // Run this very test again from a copy of the program under the checking
    // program's name.
    const std::string folder = testsupport::FreshScratchFolder("checkprog");
    const std::string copy = folder + "/wrapperlibtests";
    fs::copy_file("/proc/self/exe", copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(0, testsupport::RunCommand(
                     testsupport::ShellQuote(copy) +
                     " --gtest_filter=ContentLoaderRead.TheWrapperCheckingProgramNeedsNoMandatoryParameters"));
}

TEST(ContentLoaderRead, AFailedReadCanBeRetriedByALaterInstance)
{
    const PreparedContents contents = Prepare("err_automatic_duplicate.xml");
    const std::uint32_t instrument = paramtest::FreshInstrument();
    {
        ContentLoader first(instrument, 1, {});
        ASSERT_EQ(Quilvane::MultiThreadLoader::kFailed, first.Load(contents.mPath, "Host"));
    }
    // The file is mended in place; the next instance reads it again.
    std::string text = ReadText(contents.mPath);
    text.replace(text.find("GUI Visible"), 11, "Declared");
    std::ofstream(contents.mPath, std::ios::binary) << text;
    ContentLoader second(instrument, 1, {});
    ASSERT_EQ(Quilvane::MultiThreadLoader::kLoaded, second.Load(contents.mPath, "Host"));
    EXPECT_EQ(1u + 63u, second.GetParamDescriptors().GetInternalParamCount());
}

TEST(ContentLoaderRead, ParsedOncePerProcessHoweverManyInstancesLoadIt)
{
    testsupport::LogLinesCapture capture({"description"});
    const PreparedContents contents = Prepare("main.xml");
    const std::uint32_t instrument = paramtest::FreshInstrument();
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            ContentLoader loader(instrument, 1, {});
            if (loader.Load(contents.mPath, "Host") == Quilvane::MultiThreadLoader::kLoaded)
                ++loaded;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(4, loaded.load());
    ContentLoader later(instrument, 1, {});
    EXPECT_EQ(Quilvane::MultiThreadLoader::kLoaded, later.Load(contents.mPath, "Host"));
    EXPECT_EQ(10u + 94u + 2080u, paramtest::SetOf(instrument).GetVstParamCount());
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith("Parsing processor contents file " + contents.mPath).size());
    }
}

namespace
{
/** A read that, once its tables are read, lets another contents file be read to the end
    (as another instance's read on another thread may run meanwhile) and then fails. */
class ReadInterleavedWithAnother : public ContentLoader
{
public:
    ReadInterleavedWithAnother(std::uint32_t instrument, std::int32_t mode, std::string other)
        : ContentLoader(instrument, mode, {}), mOther(std::move(other))
    {
    }
    void AfterTablesRead(SPredefinedInfo& info) override
    {
        ContentLoader::AfterTablesRead(info);
        ContentLoader other(paramtest::FreshInstrument(), 1, {});
        mOtherOutcome = other.Load(mOther, "Host");
        throw std::runtime_error("refused after the other read");
    }

    std::string mOther;
    std::int32_t mOtherOutcome = -1;
};
} // namespace

// A failed read takes back the processors it added and no others: those of a read of
// other contents that ran meanwhile stay. A read that adds none (an instrument's part,
// mode 0) takes none. Where the other read's processor sits afterwards is not asserted:
// it moves down while its parameters keep the old index (a limit of RemoveAddedBy).
TEST(ContentLoaderRead, AFailedReadTakesBackOnlyTheProcessorsItAdded)
{
    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    for (const std::int32_t mode : {1, 0})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const PreparedContents failing = Prepare("main.xml");
        const PreparedContents other = Prepare("main.xml");
        const std::size_t before = processors.Size();
        ReadInterleavedWithAnother loader(paramtest::FreshInstrument(), mode, other.mPath);
        EXPECT_EQ(Quilvane::MultiThreadLoader::kFailed, loader.Load(failing.mPath, "Host"));
        ASSERT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.mOtherOutcome);
        EXPECT_FALSE(processors.Contains(failing.mEngine));
        EXPECT_TRUE(processors.Contains(other.mEngine));
        EXPECT_EQ(before + 1, processors.Size());
    }
}

// A loader that reads again (other contents) and fails takes back only what its later
// read added: the processors of its earlier, successful read stay.
TEST(ContentLoaderRead, ALoadersFailedLaterReadLeavesItsEarlierReadsProcessors)
{
    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    const PreparedContents first = Prepare("main.xml");
    const PreparedContents failing = Prepare("err_automatic_duplicate.xml");
    ContentLoader loader(paramtest::FreshInstrument(), 1, {});
    ASSERT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.Load(first.mPath, "Host"));
    const std::size_t loaded = processors.Size();
    EXPECT_EQ(Quilvane::MultiThreadLoader::kFailed, loader.Load(failing.mPath, "Host"));
    EXPECT_TRUE(processors.Contains(first.mEngine));
    EXPECT_FALSE(processors.Contains(failing.mEngine));
    EXPECT_EQ(loaded, processors.Size());
}

TEST(ProcessorLibraryPath, OnlyInsideTheResourcesFolder)
{
    const std::string resources = testsupport::FreshScratchFolder("resources-link");
    const std::string outside = testsupport::FreshScratchFolder("outside-link");
    fs::create_directories(resources + "/engines");
    fs::create_symlink(outside, resources + "/escape");
    const std::string root = fs::weakly_canonical(resources).string();
    EXPECT_EQ(root + "/engines/libx.so", ResolveProcessorLibraryPath("engines", "x", resources));
    EXPECT_EQ(root + "/libx.so", ResolveProcessorLibraryPath(".", "x", resources));
    // A bundle installs its library beside its module, in the binary folder
    // next to the resources: found there first; absent there, the resources win.
    const std::string bundle = testsupport::FreshScratchFolder("bundle-layout");
    fs::create_directories(bundle + "/Contents/Resources");
    fs::create_directories(bundle + "/Contents/x86_64-linux");
    std::ofstream(bundle + "/Contents/x86_64-linux/liby.so") << "";
    const std::string binaries = fs::weakly_canonical(bundle + "/Contents/x86_64-linux").string();
    const std::string inResources = fs::weakly_canonical(bundle + "/Contents/Resources").string();
    EXPECT_EQ(binaries + "/liby.so", ResolveProcessorLibraryPath(".", "y", bundle + "/Contents/Resources"));
    EXPECT_EQ(inResources + "/libz.so", ResolveProcessorLibraryPath(".", "z", bundle + "/Contents/Resources"));
    EXPECT_THROW(ResolveProcessorLibraryPath("..", "y", bundle + "/Contents/Resources"), Quilvane::CException);
    for (const auto& bad : std::vector<std::pair<std::string, std::string>>{
             {"escape", "x"}, {"/usr/lib", "x"}, {"engines/..", "x"}, {"engines", "../x"}, {"engines", ""}})
        EXPECT_THROW(ResolveProcessorLibraryPath(bad.first, bad.second, resources), Quilvane::CException)
            << bad.first << " " << bad.second;
}

TEST(BlockIndices, ReplacedFromTheLeftmostBlockWithDigits)
{
    EXPECT_EQ("Voice 2 gain", ContentLoader::ReplaceBlockIndices("Voice IDX_Osc gain", "Osc2_Gain", 0));
    EXPECT_EQ("Voice 1 gain", ContentLoader::ReplaceBlockIndices("Voice IDX_Osc gain", "Osc2_Gain", -1));
    EXPECT_EQ("3", ContentLoader::ReplaceBlockIndices("IDX_Env", "XEnv3_Env1_Wave", 0));
    EXPECT_EQ("1 2", ContentLoader::ReplaceBlockIndices("IDX_Env IDX_Osc", "Osc2_Env1_Wave", 0));
    try
    {
        ContentLoader::ReplaceBlockIndices("Voice IDX_Osc gain", "Gain", 0);
        ADD_FAILURE();
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string::npos,
                  std::string(error.what()).find("Couldn't find idx in block Osc for parameter Gain"));
    }
    EXPECT_THROW(ContentLoader::ReplaceBlockIndices("x IDX_", "Osc1", 0), Quilvane::CException);
}
TEST(ContentLoaderRead, ContentsReadOnTheirOwnTwiceIntoTwoSetsAreRefusedTheSecondTime)
{
    const PreparedContents contents = Prepare("main.xml");
    const std::uint32_t first = paramtest::FreshInstrument();
    const std::uint32_t second = paramtest::FreshInstrument();
    const ParameterDescriptors& read = LoadContentsDescriptors(contents.mPath, first);
    EXPECT_GT(read.GetVstParamCount(), 0u);
    // The file is read once per process: a second set would stay empty, which is
    // an error, not an instrument without parameters.
    try
    {
        LoadContentsDescriptors(contents.mPath, second);
        ADD_FAILURE() << "a second set answered";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find(contents.mPath), std::string::npos) << error.what();
    }
    // The same set again answers the set already read.
    EXPECT_EQ(&LoadContentsDescriptors(contents.mPath, first), &read);
}

} // namespace
