// The base controller as a host drives it: construction, initialisation with
// a contents description, the host-visible parameters, units and program
// lists, repeated initialisation, termination, work posted from other threads,
// and no thread or file handle left behind over many cycles.

#include "ControllerModelSupport.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "ParamTestSupport.h"

#include "../../basictools/tests/ExternalTool.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInsManager.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ProgramChangeList.h"
#include "VST3/ResourceFiles.h"
#include "VST3/ControllerPerformanceManager.h"

#include "ALookAndFeel.h"
#include "PresetBrowser/PresetBrowserModel.h"

#include "Resources.h"
#include "stlutils.h"

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "Params/BaseParameter.h"
#include "Params/IParamListener.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
/** Host parameters of the fixture's "vst" section. */
constexpr int kFixtureHostParams = 7;
/** What the contents reader appends: 94 reserved parameters and 2080 MIDI CC helpers. */
constexpr int kAppendedHostParams = 2174;

using controllertest::CountEntries;
using controllertest::FakeHost;
using controllertest::WaitFor;

/** The base controller with the calls these tests make through its faces and the tests'
    model controller; not initialised until a test initialises it. */
class LifeController
{
public:
    LifeController() = default;
    explicit LifeController(controllertest::ControllerHooks hooks) : mModel(std::move(hooks)) {}

    tresult initialize(FUnknown* context) const { return mModel.Edit().initialize(context); }
    tresult terminate() const { return mModel.Edit().terminate(); }
    tresult setupProcessing(Vst::ProcessSetup& setup) const { return mModel.Processor().setupProcessing(setup); }
    int32 getParameterCount() const { return mModel.Edit().getParameterCount(); }
    tresult getParameterInfo(int32 index, Vst::ParameterInfo& info) const
    {
        return mModel.Edit().getParameterInfo(index, info);
    }
    Vst::ParamValue getParamNormalized(Vst::ParamID id) const { return mModel.Edit().getParamNormalized(id); }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    int32 getProgramListCount() const { return mModel.Units().getProgramListCount(); }
    tresult getProgramListInfo(int32 index, Vst::ProgramListInfo& info) const
    {
        return mModel.Units().getProgramListInfo(index, info);
    }
    tresult getProgramName(Vst::ProgramListID list, int32 index, Vst::String128 name) const
    {
        return mModel.Units().getProgramName(list, index, name);
    }
    int32 getUnitCount() const { return mModel.Units().getUnitCount(); }
    tresult getUnitInfo(int32 index, Vst::UnitInfo& info) const { return mModel.Units().getUnitInfo(index, info); }

    ControllerLifecycle& Lifecycle() const { return mModel.Lifecycle(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    const std::string& GetParamXML() const { return mModel.LifecycleHost().GetParamXML(); }
    const std::string& GetGUIXML() const { return mModel.LifecycleHost().GetGUIXML(); }
    const std::string& GetParamActionsXML() const { return mModel.ParamActionsXML(); }
    const std::string& GetAccessibilityStatePath() const { return mModel.LifecycleHost().GetAccessibilityStatePath(); }
    bool IsSampleRateSupported() const { return mModel.IsSampleRateSupported(); }
    float GetMinSampleRate() const { return mModel.MinSampleRate(); }
    float GetMaxSampleRate() const { return mModel.MaxSampleRate(); }
    std::int32_t GetRestartRequestCount() const { return mModel.RestartRequestCount(); }
    const std::string& GetHostName() const { return mModel.Face().HostFacts().mHostName; }
    std::int32_t GetHostCode() const { return mModel.Face().HostFacts().mHostCode; }
    std::int32_t GetHostKind() const { return Lifecycle().Facts().mHostKind; }
    /** The instrument slot 0 holds: the product's catalog index once initialised. */
    std::int32_t GetSlotZeroInstrument() const { return mModel.Face().GetSlotInstrumentId(0); }
    const std::string& GetContentVersion() const { return Lifecycle().Facts().mContentVersion; }
    std::uint32_t GetPanicParamId() const { return Lifecycle().Facts().mPanicParamId; }
    const std::string& GetTemporaryFolder() const { return Lifecycle().Facts().mTemporaryFolder; }
    bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.SlotEngines().GetReservedVstParamId(kind, slot, id);
    }
    bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.SlotEngines().GetInternalParamId(kind, slot, id);
    }
    bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) const
    {
        return mModel.Face().SetParamData(changeKind, id, std::move(value));
    }
    bool SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id, ParamValue value) const
    {
        return mModel.SetParamValueIfChanged(changeKind, id, std::move(value));
    }
    BaseParameter* GetParamInterfaceForSlot(std::uint32_t id, IParamListener* listener) const
    {
        return mModel.ParamInterfaceForSlot(id, listener);
    }
    float GetParamFloat(std::uint32_t id) const { return mModel.Face().GetParamFloat(id); }
    /** The controller as the listener of its own reserved parameters. */
    IParamListener* SelfListener() const { return mModel.SelfListener(); }

private:
    controllertest::ModelController mModel;
};

std::string Title(LifeController& controller, int32 index)
{
    Vst::ParameterInfo info{};
    if (controller.getParameterInfo(index, info) != kResultTrue)
        return "<none>";
    return ToUtf8(reinterpret_cast<const TChar*>(info.title), 128);
}

/** The user's data and the product's installed files in the scratch folder. */
class ControllerLifecycleTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        const std::string root = testsupport::FreshScratchFolder("controller-lifecycle");
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        sResources = root + "/bundle/Contents/Resources";
        std::filesystem::create_directories(sResources);
        const std::string base = Quilvane::stlutils::RemoveExtension(CurrentModuleName());
        std::ofstream contents(sResources + "/" + base + ".xml");
        contents
            << "<?xml version=\"1.0\"?>\n<rootnode version=\"1.4.9\">\n"
               "<processor instance=\"Engine\" libname=\"absentengine\" libpath=\".\"/>\n<vst>\n"
               "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
               "<param name=\"First Param\"/>\n<param name=\"Panic\"/>\n"
               "<param name=\"Release Link\"/>\n<param name=\"Release Mode\"/>\n"
               "<param name=\"Last Param\" defaultvalnorm=\"0.25\"/>\n</vst>\n"
               "<internal>\n<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
               "<param name=\"Data Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n</internal>\n</rootnode>\n";
        std::ofstream(sResources + "/" + base + "_gui.xml")
            << "<rootnode><database instruments=\"Orvella\"/></rootnode>";
        Quilvane::Resources::GetInstance()->SetResourcesFolder(sResources);
    }

    static std::string sResources;
};
std::string ControllerLifecycleTest::sResources;

using ReleasedControllerPtr = std::unique_ptr<LifeController>;

ReleasedControllerPtr MakeController()
{
    return std::make_unique<LifeController>();
}
} // namespace

TEST_F(ControllerLifecycleTest, ConstructionFindsTheFilesAndStartsSupported)
{
    ReleasedControllerPtr controller = MakeController();
    EXPECT_NE(controller->GetParamXML().find(sResources), std::string::npos);
    EXPECT_NE(controller->GetGUIXML().find("_gui.xml"), std::string::npos);
    EXPECT_EQ(controller->GetParamActionsXML(), "");
    EXPECT_TRUE(controller->IsSampleRateSupported());
    EXPECT_EQ(controller->GetMinSampleRate(), 44100.0f);
    EXPECT_EQ(controller->GetMaxSampleRate(), 384000.0f);
    EXPECT_FALSE(controller->Lifecycle().IsInitialized());
    // Files the product writes live in the user's data, not beside the installed files.
    EXPECT_EQ(controller->GetAccessibilityStatePath(),
              std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/AccessibilityState.txt");
    // Each controller counts once among the constructed ones, until it goes.
    const std::int32_t constructed = FirstCtorLastDtor::GetCount();
    EXPECT_GE(constructed, 1);
    {
        ReleasedControllerPtr second = MakeController();
        EXPECT_EQ(FirstCtorLastDtor::GetCount(), constructed + 1);
    }
    EXPECT_EQ(FirstCtorLastDtor::GetCount(), constructed);
}

/** A controller whose host automates "Last Param" late in initialize (when the preset manager
    tells of the current preset), then lets the message thread run what was queued before. */
class AutomatedWhileSettingUp : public LifeController
{
public:
    AutomatedWhileSettingUp() : LifeController(Hooks(*this)) {}

    std::uint32_t mId = 0;
    float mSeenWhileSettingUp = -1.0f;
    bool mBrowserTicksHeld = false;

private:
    static controllertest::ControllerHooks Hooks(AutomatedWhileSettingUp& automated)
    {
        controllertest::ControllerHooks hooks;
        hooks.mOnCurrentPresetChanged = [&automated](controllertest::ModelController&) {
            automated.OnCurrentPresetChanged();
        };
        return hooks;
    }

    void OnCurrentPresetChanged()
    {
        if (!Lifecycle().IsSettingUp() || mSeenWhileSettingUp >= 0.0f)
            return;
        const auto [index, found] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, "Last Param");
        ASSERT_TRUE(found);
        mId = ParamIdInSlot(index, 0);
        SetParamData(0, mId, ParamValue(0.75f)); // as the host's automation
        CallOnMessageThread([this] { mSeenWhileSettingUp = GetParamFloat(mId); });
        const Quilvane::JuceQuilvaneLib::PresetBrowserController* browser = GetPresetManager()->GetBrowserController();
        mBrowserTicksHeld = browser != nullptr && browser->mTicksHeld.load();
    }
};

TEST_F(ControllerLifecycleTest, AChangeOnTheHostsThreadDuringInitializeWaitsForItsEnd)
{
    FakeHost host("Set-up Host");
    auto controller = std::make_unique<AutomatedWhileSettingUp>();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    // The message thread ran what was queued before, but not the change: initialize still ran.
    EXPECT_EQ(controller->mSeenWhileSettingUp, 0.25f);
    EXPECT_TRUE(WaitFor([&] { return controller->GetParamFloat(controller->mId) == 0.75f; }));
    // The preset browser's ticks (on the message thread) waited too, and run after.
    EXPECT_TRUE(controller->mBrowserTicksHeld);
    EXPECT_FALSE(controller->GetPresetManager()->GetBrowserController()->mTicksHeld.load());
}

TEST_F(ControllerLifecycleTest, InitialiseReportsTheHostParametersInOrder)
{
    FakeHost host("Cubase 5 Test Host"); // outlives the controller that holds it
    ReleasedControllerPtr controller = MakeController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    EXPECT_TRUE(controller->Lifecycle().IsInitialized());
    EXPECT_EQ(controller->GetHostName(), "Cubase 5 Test Host");
    EXPECT_EQ(controller->GetHostCode(), 23);
    EXPECT_EQ(controller->GetHostKind(), 4);
    EXPECT_EQ(controller->GetSlotZeroInstrument(), 101);
    EXPECT_EQ(controller->GetContentVersion(), "1.4.9");

    const int32 count = controller->getParameterCount();
    ASSERT_EQ(count, kFixtureHostParams + kAppendedHostParams);
    EXPECT_EQ(Title(*controller, 0), "VST3_CtrlAllSoundsOff");
    EXPECT_EQ(Title(*controller, 1), "VST3_CtrlAllNotesOff");
    EXPECT_EQ(Title(*controller, kFixtureHostParams - 1), "Last Param");
    EXPECT_EQ(Title(*controller, count - 1).rfind("MIDI CC helper ", 0), 0u) << Title(*controller, count - 1);
    EXPECT_EQ(Title(*controller, count), "<none>");
    for (const int32 index : {0, kFixtureHostParams - 1, kFixtureHostParams, count - 1})
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultTrue);
        EXPECT_EQ(info.id, static_cast<Vst::ParamID>(index));
    }
    // The host's own record is written where it lies, whatever it held: every field and
    // every unit of its texts as the parameter's record made in fresh memory has them.
    for (int32 index = 0; index < count; ++index)
    {
        Vst::ParameterInfo info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultTrue);
        const HostParameterInfo made =
            controller->HostParams().GetHostParameters().getParameterByHostIndex(index)->getInfo();
        EXPECT_EQ(info.id, made.id) << index;
        EXPECT_EQ(std::memcmp(info.title, made.title, sizeof made.title), 0) << index;
        EXPECT_EQ(std::memcmp(info.shortTitle, made.shortTitle, sizeof made.shortTitle), 0) << index;
        EXPECT_EQ(std::memcmp(info.units, made.units, sizeof made.units), 0) << index;
        EXPECT_EQ(info.stepCount, made.stepCount) << index;
        EXPECT_EQ(info.defaultNormalizedValue, made.defaultNormalizedValue) << index;
        EXPECT_EQ(info.unitId, made.unitId) << index;
        EXPECT_EQ(info.flags, made.flags) << index;
    }
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kFixtureHostParams - 1), 0.25);
    // From the host's thread: the host reads the value back at once; the wrapper's value
    // follows on the message thread.
    EXPECT_EQ(controller->setParamNormalized(kFixtureHostParams - 1, 0.5), kResultTrue);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kFixtureHostParams - 1), 0.5);
    EXPECT_TRUE(WaitFor([&] {
        return controller->HostParams()
                   .GetHostParameters()
                   .getParameter(kFixtureHostParams - 1)
                   ->GetValue()
                   .GetFloat() == 0.5f;
    }));
    EXPECT_EQ(controller->setParamNormalized(count, 0.5), kResultFalse);

    // Units: the root, sixteen program-change units with their program lists, then the groups.
    EXPECT_EQ(controller->getProgramListCount(), 16);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(controller->getProgramListInfo(15, list), kResultTrue);
    EXPECT_EQ(list.id, 15);
    EXPECT_EQ(list.programCount, 128);
    Vst::String128 programName{};
    ASSERT_EQ(controller->getProgramName(0, 127, programName), kResultTrue);
    EXPECT_EQ(ToUtf8(reinterpret_cast<const TChar*>(programName)), "ProgramChange 128");
    ASSERT_GE(controller->getUnitCount(), 18);
    Vst::UnitInfo unit{};
    ASSERT_EQ(controller->getUnitInfo(0, unit), kResultTrue);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(ToUtf8(reinterpret_cast<const TChar*>(unit.name)), "Root");
    ASSERT_EQ(controller->getUnitInfo(16, unit), kResultTrue);
    EXPECT_EQ(unit.id, 16);
    EXPECT_EQ(unit.programListId, 15);
    EXPECT_EQ(ToUtf8(reinterpret_cast<const TChar*>(unit.name)), "Program Ch16");
    ASSERT_EQ(controller->getUnitInfo(17, unit), kResultTrue);
    EXPECT_EQ(unit.id, 17);
    EXPECT_EQ(ToUtf8(reinterpret_cast<const TChar*>(unit.name)), "Master");
    Vst::ParameterInfo first{};
    controller->getParameterInfo(2, first);
    EXPECT_EQ(first.unitId, 17);

    // The reserved parameters were found and the controller listens to them.
    std::uint32_t id = 0;
    ASSERT_TRUE(controller->GetReservedVstParamId(3, 0, id)); // VST_ProgramChange_0
    ASSERT_TRUE(controller->GetInternalParamId(4, 0, id));    // PresetLoading
    EXPECT_TRUE(IsInternalParamId(id));
    EXPECT_TRUE(controller->HostParams().GetListenerRegistry().IsRegistered(id, controller->SelfListener()));
    EXPECT_EQ(controller->GetPanicParamId(), 3u);
    EXPECT_FALSE(controller->GetInternalParamId(69, 0, id));
    EXPECT_FALSE(controller->GetInternalParamId(4, 3, id));

    // Preset services: the browser's database lives in the user's data.
    ASSERT_NE(controller->GetPresetManager(), nullptr);
    const auto& browser = controller->GetPresetManager()->RequireBrowserController();
    EXPECT_EQ(browser.GetDatabasePath(), std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/preset/db.db3");
    // The database is a real SQLite file at the current schema version.
    if (testsupport::HaveTool("sqlite3"))
    {
        const std::string probe = "sqlite3 " + testsupport::ShellQuote(browser.GetDatabasePath()) +
                                  " 'PRAGMA user_version; PRAGMA journal_mode;' | tr '\\n' ' ' | grep -qx '50 wal '";
        EXPECT_EQ(testsupport::RunCommand(probe), 0);
    }
    EXPECT_EQ(browser.GetInstruments(), std::vector<std::string>{"Orvella"});
    EXPECT_NE(controller->GetPresetManager()->mSessionData.find("\"host\":\"Steinberg Cubase 5\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(controller->GetTemporaryFolder()));

    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_FALSE(controller->Lifecycle().IsInitialized());
    EXPECT_EQ(controller->getParameterCount(), 0);
    EXPECT_EQ(controller->getUnitCount(), 0);
    EXPECT_EQ(host.mRefs.load(), 1u);
}

namespace
{
/** The SDK's program list with the program-change names added one by one. */
Steinberg::IPtr<Vst::ProgramList> KeptProgramChangeList(const Vst::String128 name)
{
    auto list = Steinberg::owned(new Vst::ProgramList(name, 3, 4));
    for (int program = 1; program <= 128; ++program)
    {
        Vst::String128 programName{};
        Steinberg::UString(programName, 128).fromAscii(("ProgramChange " + std::to_string(program)).c_str());
        list->addProgram(programName);
    }
    return list;
}

/** Everything a host reads of a program list, as text. */
std::string ListAsSeen(Vst::ProgramList& list)
{
    std::string seen = ToUtf8(reinterpret_cast<const TChar*>(list.getInfo().name)) + " id " +
                       std::to_string(list.getID()) + " count " + std::to_string(list.getCount()) + "\n";
    for (Steinberg::int32 index = -1; index <= list.getCount(); ++index)
    {
        Vst::String128 text{};
        const tresult named = list.getProgramName(index, text);
        seen += std::to_string(index) + " " + std::to_string(named) + " " +
                (named == kResultTrue ? ToUtf8(reinterpret_cast<const TChar*>(text)) : std::string());
        Vst::String128 value{};
        const tresult attribute = list.getProgramInfo(index, "style", value);
        seen += " " + std::to_string(attribute) + " " +
                (attribute == kResultTrue ? ToUtf8(reinterpret_cast<const TChar*>(value)) : std::string()) + "\n";
    }
    return seen;
}
} // namespace

TEST(ProgramChangeLists, AnswerAsTheListsThatKeepTheirNames)
{
    Vst::String128 name{};
    Steinberg::UString(name, 128).fromAscii("ProgramList Ch4");
    Vst::String128 renamed{};
    Steinberg::UString(renamed, 128).fromAscii("Renamed");
    const struct
    {
        const char* mWhat;
        std::function<void(Vst::ProgramList&)> mEdit;
    } cases[] = {
        {"as made", [](Vst::ProgramList&) {}},
        {"a name set", [&](Vst::ProgramList& list) { EXPECT_EQ(list.setProgramName(5, renamed), kResultTrue); }},
        {"a name out of range",
         [&](Vst::ProgramList& list) { EXPECT_EQ(list.setProgramName(128, renamed), kResultFalse); }},
        {"an attribute", [&](Vst::ProgramList& list) { EXPECT_TRUE(list.setProgramInfo(0, "style", renamed)); }},
        {"a program added", [&](Vst::ProgramList& list) { EXPECT_EQ(list.addProgram(renamed), 128); }},
        {"the program parameter, then a name",
         [&](Vst::ProgramList& list) {
             // The list makes a new parameter for its caller, who owns it.
             const auto parameter = Steinberg::owned(list.getParameter());
             ASSERT_NE(parameter.get(), nullptr);
             EXPECT_EQ(parameter->getInfo().stepCount, 127);
             EXPECT_EQ(list.setProgramName(127, renamed), kResultTrue);
             Vst::String128 text{};
             parameter->toString(1.0, text);
             EXPECT_EQ(ToUtf8(reinterpret_cast<const TChar*>(text)), "Renamed");
         }},
    };
    for (const auto& entry : cases)
    {
        auto kept = KeptProgramChangeList(name);
        auto made = Steinberg::owned(new ProgramChangeList(name, 3, 4));
        EXPECT_EQ(ListAsSeen(*made), ListAsSeen(*kept)) << entry.mWhat;
        entry.mEdit(*kept);
        entry.mEdit(*made);
        EXPECT_EQ(ListAsSeen(*made), ListAsSeen(*kept)) << entry.mWhat;
    }
}

TEST_F(ControllerLifecycleTest, TheSharedLookAndFeelLivesWhileAnInstanceIsInitialised)
{
    using Quilvane::JuceQuilvaneLib::ALookAndFeel;
    FakeHost host("Cubase 5 Test Host");
    ReleasedControllerPtr first = MakeController();
    ReleasedControllerPtr second = MakeController();
    ASSERT_EQ(first->initialize(&host), kResultOk);
    ASSERT_EQ(second->initialize(&host), kResultOk);
    ASSERT_TRUE(CSingleton<ALookAndFeel>::Exists());
    // It becomes the toolkit's default when the first GUI is built, as createView does.
    Quilvane::WrapperLib::InstallDefaultLookAndFeel();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), CSingleton<ALookAndFeel>::GetInstance());
    first->terminate();
    EXPECT_TRUE(CSingleton<ALookAndFeel>::Exists());
    second->terminate();
    EXPECT_FALSE(CSingleton<ALookAndFeel>::Exists());
    EXPECT_EQ(dynamic_cast<ALookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F(ControllerLifecycleTest, DatabaseThatCannotBeOpenedLeavesTheBrowserEmpty)
{
    // A folder where the database file should be: SQLite cannot open it.
    const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/preset/db.db3";
    const std::string aside = path + ".aside";
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    std::filesystem::create_directories(path);
    {
        FakeHost host("Some Host");
        ReleasedControllerPtr controller = MakeController();
        EXPECT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_NE(controller->GetPresetManager(), nullptr);
        const auto& browser = controller->GetPresetManager()->RequireBrowserController();
        EXPECT_FALSE(browser.GetModel().GetDatabase().IsLoaded());
        EXPECT_EQ(controller->terminate(), kResultOk);
    }
    std::filesystem::remove_all(path);
    std::filesystem::rename(aside, path, error);
}

TEST_F(ControllerLifecycleTest, RepeatedInitialisationFollowsTheHostKind)
{
    FakeHost plain("Some Host");
    FakeHost wrapper("VST2 Wrapper");
    ReleasedControllerPtr controller = MakeController();
    ASSERT_EQ(controller->initialize(&plain), kResultOk);
    const uint32 refs = plain.mRefs;
    // A plain VST3 host: the second call changes nothing.
    EXPECT_EQ(controller->initialize(&plain), kResultOk);
    EXPECT_EQ(plain.mRefs.load(), refs);
    EXPECT_EQ(controller->getParameterCount(), kFixtureHostParams + kAppendedHostParams);
    ASSERT_EQ(controller->terminate(), kResultOk);

    // The maker's wrapper re-runs the sequence after terminate.
    ASSERT_EQ(controller->initialize(&wrapper), kResultOk);
    EXPECT_EQ(controller->GetHostName(), "VST2 Wrapper");
    EXPECT_EQ(controller->getParameterCount(), kFixtureHostParams + kAppendedHostParams);
    // Without terminate the host context is already set: refused.
    EXPECT_EQ(controller->initialize(&wrapper), kResultFalse);
    EXPECT_EQ(controller->terminate(), kResultOk);

    // A null context: no host name.
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->GetHostName(), "");
    EXPECT_EQ(controller->GetHostKind(), 0);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerLifecycleTest, WorkPostedFromAnotherThreadRunsOnTheMessageThread)
{
    ReleasedControllerPtr controller = MakeController();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    const std::uint32_t id = kFixtureHostParams - 1;
    BaseParameter* parameter = controller->HostParams().GetHostParameters().getParameter(id);
    ASSERT_NE(parameter, nullptr);

    std::thread worker([&] { EXPECT_TRUE(controller->SetParamData(2, id, ParamValue(0.75f))); });
    worker.join();
    EXPECT_TRUE(WaitFor([&] { return parameter->GetValue().EqualsFloat(0.75f); }));
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(id), 0.75);

    // On the message thread: a data value for a float parameter sets nothing;
    // an equal float answers true without notifying.
    struct Counter : IParamListener
    {
        void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override { ++mCalls; }
        int mCalls = 0;
    } counter;
    CallOnMessageThread([&] { controller->HostParams().GetListenerRegistry().AddListener(id, &counter); });
    bool dataResult = true;
    bool equalResult = false;
    bool changedResult = false;
    std::tuple<LifeController*, bool*, bool*, bool*> state(controller.get(), &dataResult, &equalResult, &changedResult);
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* context) -> void* {
            auto* shared = static_cast<std::tuple<LifeController*, bool*, bool*, bool*>*>(context);
            LifeController* c = std::get<0>(*shared);
            *std::get<1>(*shared) = c->SetParamValueIfChanged(2, kFixtureHostParams - 1, ParamValue("abcd", 4));
            *std::get<2>(*shared) = c->SetParamValueIfChanged(2, kFixtureHostParams - 1, ParamValue(0.75f));
            *std::get<3>(*shared) = c->SetParamValueIfChanged(2, kFixtureHostParams - 1, ParamValue(0.5f));
            return nullptr;
        },
        &state);
    EXPECT_FALSE(dataResult);
    EXPECT_TRUE(equalResult);
    EXPECT_TRUE(changedResult);
    EXPECT_EQ(counter.mCalls, 1);
    EXPECT_TRUE(parameter->GetValue().EqualsFloat(0.5f));
    CallOnMessageThread([&] { controller->HostParams().GetListenerRegistry().RemoveListener(id, &counter); });
    // An id beyond the slots is refused where it is resolved.
    EXPECT_THROW(controller->GetParamInterfaceForSlot(3000000, nullptr), std::out_of_range);
    EXPECT_THROW(controller->GetParamInterfaceForSlot(0xFFFFFFFFu, nullptr), std::out_of_range);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerLifecycleTest, UnsupportedSampleRateAsksTheHostToRestart)
{
    ReleasedControllerPtr controller = MakeController();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 22050.0};
    controller->setupProcessing(setup);
    EXPECT_FALSE(controller->IsSampleRateSupported());
    EXPECT_TRUE(WaitFor([&] { return controller->GetRestartRequestCount() == 1; }));
    // Still unsupported: no second request; a supported rate clears the state.
    controller->setupProcessing(setup);
    setup.sampleRate = 48000.0;
    controller->setupProcessing(setup);
    EXPECT_TRUE(controller->IsSampleRateSupported());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::int32_t requests = 0;
    CallOnMessageThread([&] { requests = controller->GetRestartRequestCount(); });
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerLifecycleTest, ManyCyclesLeaveNoThreadOrFileHandle)
{
    const auto cycle = [] {
        FakeHost host("Cycle Host");
        ReleasedControllerPtr controller = MakeController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_EQ(controller->terminate(), kResultOk);
    };
    // A teardown's last threads end shortly after terminate returns: a count is
    // taken once it has stopped moving, and a leak is a count that stays above it.
    cycle(); // the process-wide objects a first controller creates stay
    const std::size_t threadCount = threads::SettledCount();
    const std::size_t files = threads::SettledCount("/proc/self/fd");
    for (int i = 0; i < 20; ++i)
        cycle();
    EXPECT_TRUE(WaitFor([&] { return threads::Count() <= threadCount; }))
        << threads::Count() << " threads, " << threadCount << " after the first cycle";
    EXPECT_TRUE(WaitFor([&] { return CountEntries("/proc/self/fd") <= files; }))
        << CountEntries("/proc/self/fd") << " file handles, " << files << " after the first cycle";
}
