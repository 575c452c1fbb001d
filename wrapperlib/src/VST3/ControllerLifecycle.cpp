// The controller's initialisation sequence, its processing start and its
// termination: the end of the controller's initialised life takes everything
// `initialize` and processing set-up built down in a fixed order, the slots'
// preferences are saved while their parameters still hold the user's values,
// and the controller leaves the list of live controllers last.

#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerConsole.h"
#include "VST3/ControllerEditor.h"

#include "VST3/ControllerSlotActions.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerSlotPreferences.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/IParamAction.h"
#include "VST3/IProductHooks.h"
#include "VST3/NKSHostNotifier.h"
#include "VST3/ReservedParameters.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/OutputHWManager.h"
#include "VST3/IControllerFace.h"
#include "VST3/ReservedParamInterfaces.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/SlotData.h"

#include "Content/ContentLoader.h"
#include "Content/ProcessorDescriptors.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/HostDetection.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Preset/FactoryBankSource.h"
#include "Processing/MessageThreadCall.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputMidiManager.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Processing/ScopedTiming.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/PresetDatabaseConfig.h"
#include "VST3/ProgramChangeList.h"
#include "VST3/UnitList.h"
#include "VST3/ProductVersion.h"
#include "VST3/Accessibility.h"
#include "ALookAndFeel.h"
#include "vst3platform/MessageLoop.h"
#include "vst3platform/SingleComponentEffect.h"

#include "CLog.h"
#include "Resources.h"
#include "RegularFile.h"
#include "stlutils.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "VST3/ControllerHostParams.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Preset/SamplesManager.h"
#include "PresetBrowser/IBrowserCore.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
namespace fs = std::filesystem;
namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;

constexpr std::int32_t kOrigin = 2;
bool IsMakersWrapper(const std::string& hostName)
{
    return hostName == "VST2 Wrapper" || hostName == "VST3-AU Wrapper" || hostName == "Standalone Quilvane";
}

/** Escapes a text for a JSON string. */
std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            else
                out += c;
        }
    }
    return out + "\"";
}
/** The product's own controller file, in the shared folder's "controllers" and named after the
    product; empty when there is no shared folder. */
std::string ProductControllerFile()
{
    std::string shared;
    try
    {
        shared = Resources::GetInstance()->GetSharedFolder();
    }
    catch (const std::exception&)
    {
        return {};
    }
    if (shared.empty())
        return {};
    return shared + (shared.back() == '/' ? "" : "/") + "controllers/" +
           Catalog::GetDisplayName(static_cast<std::uint32_t>(IControllerFace::kProductIndex), true) + ".xml";
}
/** UTF-16 text of an ASCII name for the SDK's unit records. */
void UnitText128(const std::string& text, Vst::String128 out)
{
    UString(out, 128).fromAscii(text.c_str());
}
} // namespace

struct ControllerLifecycle::Flags
{
    // Set and cleared on the host's thread, read on the message thread too.
    std::atomic<bool> mInitialising{false};
    std::atomic<bool> mInitialized{false};
    std::atomic<bool> mTerminating{false};
    /** Set while a terminate waits in the message thread's queue. */
    std::atomic<bool> mTeardownPending{false};
    /** The NKS host's notification interface (a reference held); null for the maker's wrappers. */
    Steinberg::FUnknown* mNKSHost = nullptr;
    std::atomic<bool> mCompanionFlag{false};
    /** Set while the preset mappings are applied at the end of initialisation. */
    bool mMacroApplying = false;
    bool mMacroSkip = false;
    std::unique_ptr<ContentLoader> mContentLoader;
    /** What posts work to the message thread, kept while initialize sets up, in order. */
    std::mutex mHeldMutex;
    bool mHolding = false;
    std::vector<std::function<void()>> mHeld;
};

namespace
{
void PostCall(std::function<void()> call)
{
    // Without a message thread there is no other thread to meet: the call runs here.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || !juce::MessageManager::callAsync(call))
        call();
}
} // namespace

ControllerLifecycle::ControllerLifecycle(const Faces& faces, const Records& records)
    : mFaces(faces), mRecords(records), mFlags(new Flags)
{
}

void ControllerLifecycle::ReleaseContentLoader()
{
    mFlags->mContentLoader.reset();
}

ControllerLifecycle::~ControllerLifecycle()
{
    delete mFlags;
}

bool ControllerLifecycle::IsInitialized() const
{
    return mFlags->mInitialized.load(std::memory_order_acquire);
}

void ControllerLifecycle::SetInitialized(bool initialized)
{
    mFlags->mInitialized.store(initialized, std::memory_order_release);
}

bool ControllerLifecycle::IsInitialising() const
{
    return mFlags->mInitialising.load(std::memory_order_acquire);
}

bool ControllerLifecycle::IsTerminating() const
{
    return mFlags->mTerminating.load();
}

bool ControllerLifecycle::HoldWhileSettingUp(std::function<void()> post)
{
    std::lock_guard<std::mutex> lock(mFlags->mHeldMutex);
    if (!mFlags->mHolding)
        return false;
    mFlags->mHeld.push_back(std::move(post));
    return true;
}

bool ControllerLifecycle::IsSettingUp() const
{
    std::lock_guard<std::mutex> lock(mFlags->mHeldMutex);
    return mFlags->mHolding;
}

void ControllerLifecycle::PostToMessageThread(std::function<void()> call)
{
    if (!HoldWhileSettingUp([call] { PostCall(call); }))
        PostCall(std::move(call));
}

// ---------------------------------------------------------------------------
// initialize

tresult ControllerLifecycle::Initialize(FUnknown* context)
{
    // A failed initialize hands the message thread its work back as well.
    struct PublishOnFailure
    {
        ControllerLifecycle& mLifecycle;
        tresult mResult = kResultFalse;
        ~PublishOnFailure()
        {
            if (mResult != kResultOk)
                mLifecycle.PublishToMessageThread();
        }
    } publish{*this};
    try
    {
        publish.mResult = RunInitialize(context);
        // The process-wide objects the message thread's work uses are made by now: a host that
        // exits with this instance still open stops that thread before they are destroyed.
        if (publish.mResult == kResultOk)
            Vst3Platform::StopAtExit();
        return publish.mResult;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "assert fail  => ", error.what(), "\n", "at file : ", "BaseController",
                       ":", 1036);
    }
    catch (...)
    {
        CLog::LogParts("internal", CLog::kError, "assert fail  => ", "false", "\n", "at file : ", "BaseController", ":",
                       1041);
    }
    return kResultFalse;
}

tresult ControllerLifecycle::RunInitialize(FUnknown* context)
{
    // A teardown still queued for the message thread would take apart what this builds.
    if (mFlags->mTeardownPending.load())
    {
        CLog::LogParts("init", CLog::kError, "initialize refused: the last terminate has not run yet");
        return kResultFalse;
    }
    // A plain VST3 host calls once; the maker's wrappers run the whole sequence again.
    if (IsInitialized() && !IsMakersWrapper(mFacts.mHostName) && !mFacts.IsAAXHost())
        return kResultOk;
    // The component base refuses a second host context until terminate, so nothing can come of
    // this call; answered before anything is replaced, since the live process-data manager's
    // ticks read the mailbox and every block reads the MIDI output's queues.
    if (mFaces.mComponent.getHostContext() != nullptr)
    {
        CLog::LogParts("init", CLog::kError, "initialize refused: the host context is held until terminate");
        return kResultFalse;
    }
    mFlags->mTerminating.store(false);
    // Until the work is handed over, what this sets up is posted to the message thread only
    // then (the host's thread is not our message thread while no editor runs).
    {
        std::lock_guard<std::mutex> lock(mFlags->mHeldMutex);
        mFlags->mHolding = true;
    }
    CLog::LogParts("init", CLog::kDebug, "In : ", "BaseController", ":", 610, " [", "initialize", "] ");
    CLog::LogParts("description", CLog::kNotice, "VST3 32 bits");
    // The GUI toolkit starts with the first controller of the process; the shared
    // look-and-feel becomes the toolkit's default when the first GUI is built.
    if (RunningControllers::Count() == 0)
    {
        CLog::LogParts("gui", CLog::kNotice, "JUCE INITIALIZE GUI");
        CSingleton<JuceQuilvaneLib::ALookAndFeel>::GetInstance();
    }
    else
        CLog::LogParts("gui", CLog::kError, "JUCE already initialized, ", RunningControllers::Count(), " running.");
    RunningControllers::Register(this);
    // A new mailbox on the message thread.
    BaseControllerMessageListener::DestroyOnMessageThread(mRecords.mMessageListener);
    mRecords.mMessageListener = std::make_unique<BaseControllerMessageListener>(BaseControllerMessageListener::Parts{
        mFaces.mMessages, mFaces.mParams.StateStore(), *this, mFaces.mFace.HostParams().GetPendingParamValues(),
        mFaces.mParams.SlotEngines(), *mRecords.mHardware, mFaces.mComponent});
    mRecords.mMessageListener->postMessage(new juce::Message());
    // The shared look-up record starts with its second flag cleared.
    mFaces.mParams.SlotEngines().ClearSharedLookupFlag();
    // MIDI output.
    mFaces.mParams.HardwareOutputs().CreateOutputMidiManager();
    // The host context, as the component base prescribes.
    if (mFaces.mComponent.Vst::SingleComponentEffect::initialize(context) != kResultOk)
        return kResultFalse;
    // The NKS host notifications, for hosts that are not the maker's wrappers.
    if (!IsMakersWrapper(mFacts.mHostName) && !mFacts.IsAAXHost())
    {
        FUnknown* nks = nullptr;
        if (context == nullptr ||
            context->queryInterface(kNKSHostNotificationIid, reinterpret_cast<void**>(&nks)) != kResultOk)
            nks = nullptr;
        if (mFlags->mNKSHost != nullptr)
            mFlags->mNKSHost->release();
        mFlags->mNKSHost = nks;
        // The pointer a query for the notification id gives is that interface's face.
        mFaces.mFace.GetNKSHostNotifier().mVst3HostLink = static_cast<INKSHostNotification*>(nks);
    }
    // Preset services, hardware output and the contents loader.
    InitPresetServices();
    InitHardwareAndContentLoader();
    // The host's name.
    mFacts.mHostName.clear();
    if (context != nullptr)
    {
        Vst::IHostApplication* application = nullptr;
        if (context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) == kResultOk &&
            application != nullptr)
        {
            Vst::String128 name{};
            if (application->getName(name) == kResultOk)
                mFacts.mHostName = ToUtf8(reinterpret_cast<const TChar*>(name), 128);
            application->release();
        }
    }
    // Contents, parameters and units.
    if (!InitContentAndParameters())
        return kResultFalse;
    // Processing and the initial state.
    if (!InitProcessingAndState())
        return kResultFalse;
    // Listeners of the reserved parameters.
    RegisterReservedListeners();
    // What kind of host this is.
    mFacts.mHostCode = HostDetection::GetHostType(mFacts.mHostName);
    mFacts.mHostKind = HostDetection::HostKindFromCode(mFacts.mHostCode);
    // MIDI configuration and hardware.
    InitMidiConfiguration();
    // Completion.
    CompleteInitialisation();
    CLog::LogParts("init", CLog::kDebug, "Out : ", "BaseController", ":", 1031, " [", "initialize", "] ");
    return kResultOk;
}

void ControllerLifecycle::InitPresetServices()
{
    // The temporary folder sits beside the preferences of slot 0, in the user's data.
    mFacts.mTemporaryFolder =
        stlutils::GetParentPath(mFaces.mParams.SlotEngines().Slots()[0].mPreferences.GetFilePath());
    if (mFacts.mTemporaryFolder.empty())
        mFacts.mTemporaryFolder = Resources::GetUserTemporaryFolder(Resources::GetInstance()->GetResourcesFolder());
    std::error_code error;
    const fs::file_status status = fs::status(mFacts.mTemporaryFolder, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("temporary folder", mFacts.mTemporaryFolder, error);
    if (!fs::exists(status))
        fs::create_directories(mFacts.mTemporaryFolder);

    mRecords.mPresetManager = std::make_unique<PresetManager>(&mFaces.mPresetHost, &mFaces.mParams.SlotEngines(),
                                                              mFaces.mParams.FindParamMappingMgr());
    mRecords.mPresetManager->GetPresetLoader().SetPerformanceRecorder(mRecords.mPerformance.get());
    // The manager's notices touch what the rest of initialize builds: until it completes,
    // they are heard here, on the initialising thread.
    mRecords.mPresetManager->SetNoticesPosted(false);
    mRecords.mPresetManager->mListeners.insert(&mFaces.mPresetListener);
    mRecords.mPresetManager->mPresetsFolder = GetPresetsFolder();
    // A first start places the factory bank the bundle carries, leaving a user's files alone.
    InstallFactoryBank(Resources::GetInstance()->GetResourcesFolder() + kFactoryBankResourceFolder,
                       mRecords.mPresetManager->mPresetsFolder);
    InstallFactorySamples(Resources::GetInstance()->GetResourcesFolder() + kFactorySamplesResourceFolder,
                          SamplesManager::UserSamplesFolder());

    mFaces.mParams.SlotEngines().Context(0).mSlot->mPreferences.Load();

    const PresetDatabaseConfig config = ReadPresetDatabaseConfig(mFaces.mHost.GetGUIXML());
    if (!config.mFound)
        return;
    const std::string databasePath = config.mNoDatabase ? std::string() : GetPresetsFolder() + "db.db3";
    bool existed = false;
    if (!databasePath.empty())
    {
        const fs::file_status databaseStatus = fs::status(databasePath, error);
        if (error && error != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("preset database", databasePath, error);
        existed = fs::exists(databaseStatus);
    }
    InstallPresetBrowser(databasePath, config.mInstruments);
    JuceQuilvaneLib::IBrowserCore& browser = JuceQuilvaneLib::RequireBrowserCore(*mRecords.mPresetManager);
    // A first start counts every changed preset folder at once; later starts once after the fill.
    browser.NoteDatabaseExisted(existed);
}

void ControllerLifecycle::InstallPresetBrowser(const std::string& databasePath,
                                               const std::vector<std::string>& instruments)
{
    PresetManager* presets = mRecords.mPresetManager.get();
    if (presets == nullptr)
        return;
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> browser =
        mFaces.mProductHooks.CreatePresetBrowserController(databasePath, *presets, instruments);
    JuceQuilvaneLib::PresetBrowserController& created = *browser;
    presets->SetBrowserController(std::move(browser));
    if (OutputHWManager* hardware = mFaces.mParams.HardwareOutputs().GetOutputHWManager())
        created.Hardware().SetOutputHWManager(hardware);
    Resources& resources = *Resources::GetInstance();
    const bool harness = resources.IsWrapperLibTestModule() || resources.IsJuceLibTestModule();
    // Made on the host's thread: the browser's ticks (on the message thread) wait until the
    // parameters and the hardware link they reach are built and handed over.
    created.HoldTicks(IsSettingUp());
    created.Initialize(true, !harness, false);
}

void ControllerLifecycle::PublishUnits()
{
    Vst::SingleComponentEffect& component = mFaces.mComponent;
    ControllerHostParams& hostParams = mFaces.mFace.HostParams();
    const auto addUnit = [&component](std::int32_t id, std::int32_t parent, std::int32_t programList,
                                      const std::string& name) {
        Vst::String128 text{};
        UnitText128(name, text);
        component.addUnit(new Vst::Unit(text, id, parent, programList));
    };
    addUnit(Vst::kRootUnitId, Vst::kNoParentUnitId, Vst::kNoProgramListId, "Root");

    std::uint32_t programChange = 0;
    if (mFaces.mParams.SlotEngines().GetReservedVstParamId(3, 0, programChange))
    {
        for (std::int32_t channel = 1; channel <= 16; ++channel)
        {
            addUnit(channel, Vst::kRootUnitId, channel - 1, "Program Ch" + std::to_string(channel));
            const std::uint32_t index = programChange + static_cast<std::uint32_t>(channel) - 1;
            if (index < static_cast<std::uint32_t>(hostParams.GetHostParameters().getParameterCount()))
                hostParams.GetHostParameters()
                    .getParameterByIndex(static_cast<std::int32_t>(index))
                    ->setUnitID(channel);
            Vst::String128 listName{};
            UnitText128("ProgramList Ch" + std::to_string(channel), listName);
            component.addProgramList(new ProgramChangeList(listName, channel - 1, channel));
        }
    }

    UnitSink sink;
    sink.mAddUnit = addUnit;
    sink.mSetParameterUnit = [&hostParams](std::uint32_t index, std::int32_t unit) {
        VstParam* parameter = hostParams.GetHostParameters().getParameterByIndex(static_cast<std::int32_t>(index));
        if (parameter == nullptr)
            throw std::out_of_range("Unit list parameter index " + std::to_string(index) + " out of range");
        parameter->setUnitID(unit);
    };
    PublishUnitList(hostParams.ParameterGroups(), 17, sink);
}

void ControllerLifecycle::ReleaseHostParameters()
{
    mFaces.mFace.HostParams().ReleaseHostParameters();
    mFaces.mComponent.removeAllBusses();
    mFaces.mComponent.Vst::SingleComponentEffect::terminate();
    ReleaseGUIToolkit(this);
}

std::string ControllerLifecycle::ChooseControllerName(const std::vector<std::string>& devices,
                                                      const std::string& preference) const
{
    if (devices.empty())
        return JuceQuilvaneLib::MidiConfigManager::IsGenericControllerName(preference)
                   ? preference
                   : std::string("Generic MIDI Controller");
    if (devices.size() == 1)
        return devices.front();
    // Among several, the one the musician chose last: the output manager started with it.
    if (!preference.empty())
    {
        const OutputMidiManager* output = mFaces.mParams.HardwareOutputs().GetOutputMidiManager();
        const std::string started = output != nullptr ? output->GetCurrentController() : "";
        return started.empty() ? preference : started;
    }
    return devices.front();
}

void ControllerLifecycle::LoadControllerDescriptions(OutputMidiManager& output, const ParamNameToId& resolver)
{
    output.GetDescriptions().SetParamLookups(
        [resolver](const std::string& name) { return static_cast<std::int32_t>(resolver(name)); },
        [this](std::uint32_t id) {
            ParamFacts facts;
            if (const BaseParameter* parameter =
                    WrapperLib::FindParamInterface(id, mFaces.mParams.SlotEngines().Context(0)))
            {
                facts.itemNameCount = static_cast<std::int32_t>(parameter->GetItems().size());
                facts.discrete = facts.itemNameCount > 0;
                facts.itemCount = facts.itemNameCount;
            }
            return facts;
        });
    output.Services().addListener = [this](std::uint32_t id, IParamListener* listener) {
        mFaces.mFace.HostParams().GetListenerRegistry().AddListener(id, listener);
    };
    try
    {
        output.LoadMIDIControllersFile(mFaces.mHost.GetControllersXML());
        // The RPN and NRPN assignments of the controller's own configuration reach it as well.
        JuceQuilvaneLib::MidiConfigManager& configs = *mRecords.mMidiControl;
        const MidiAssignments& fallback = configs.GetConfig(1);
        output.AddRpnAssignmentsAsActions(configs.GetCurrentFallbackMidiConfigName(), fallback.RpnTable(false),
                                          fallback.RpnTable(true));
        output.RegisterParamListeners();
    }
    catch (const std::exception& error)
    {
        // Logged by the loader; the plug-in goes on without hardware output.
        (void)error;
    }
}

void ControllerLifecycle::InitHardwareAndContentLoader()
{
    mFaces.mParams.HardwareOutputs().CreateOutputHWManager();
    mFacts.mControllerNames.clear();
    if (!mFaces.mHost.GetControllersXML().empty() && mFaces.mParams.HardwareOutputs().GetOutputMidiManager() != nullptr)
    {
        try
        {
            ControllerDescriptions& descriptions =
                mFaces.mParams.HardwareOutputs().GetOutputMidiManager()->GetDescriptions();
            descriptions.SetProductFile(ProductControllerFile());
            mFacts.mControllerNames = descriptions.ParseControllerNames(mFaces.mHost.GetControllersXML(), true);
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("midi", CLog::kError, "Error when parsing xml file: ", error.what());
        }
    }
    mFaces.mParams.SlotEngines().SetMainInstrumentInBothSets(IControllerFace::kProductIndex);
    mFlags->mContentLoader = std::make_unique<ContentLoader>(
        static_cast<std::uint32_t>(mFaces.mParams.SlotEngines().Slots()[0].mInstrumentIndex), 1,
        mFacts.mControllerNames);
}

bool ControllerLifecycle::InitContentAndParameters()
{
    const std::uint32_t instrument =
        static_cast<std::uint32_t>(mFaces.mParams.SlotEngines().Slots()[0].mInstrumentIndex);
    std::int32_t state = MultiThreadLoader::kFailed;
    {
        ScopedTiming timing("Read Parameter XML " + stlutils::GetFileName(mFaces.mHost.GetParamXML()) + " ",
                            CLog::kNotice);
        state = mFlags->mContentLoader->Load(mFaces.mHost.GetParamXML(), mFacts.mHostName);
        const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
        mFacts.mContentVersion.clear();
        mFacts.mResourcesVersion.clear();
        if (set != nullptr)
            mFacts.mResourcesVersion = set->mInstrumentVersionGenerated;
        if (set != nullptr)
            mFacts.mContentVersion = std::to_string(set->mVersionMajor) + "." + std::to_string(set->mVersionMinor) +
                                     "." + std::to_string(set->mVersionBugfix);
    }
    if (state == MultiThreadLoader::kFailed)
        return false;

    const bool stereoVariant = Catalog::GetCategoryCode(static_cast<std::int32_t>(instrument)) == 9;
    // A default preset that cannot be read leaves nothing to apply.
    if (!mFaces.mHost.StateStore().InitDefaultPreset(stereoVariant ? "Stereo" : ""))
        mFaces.mHost.StateStore().ClearDefaultPresetData();

    const SlotData context = mFaces.mParams.SlotEngines().Context(0);
    mFaces.mFace.HostParams().CreateParameters(
        context, mFaces.mParams.SlotEngines().ReservedTablesForUpdate(context.mAlternate), instrument);

    if (mRecords.mPresetManager != nullptr)
    {
        // The description's hardware layouts may name only the controllers described.
        mFaces.mParams.FindParamMappingMgr()->SetControllerNames(mFacts.mControllerNames);
        if (!mFaces.mParams.FindParamMappingMgr()->Init(mRecords.mPresetManager.get(),
                                                        static_cast<std::int32_t>(instrument)))
            return false;
        mFaces.mParams.FindParamMappingMgr()->InitializeSlot(0, static_cast<std::int32_t>(instrument), context);
        mFaces.mParams.FindParamMappingMgr()->SwapSlotMappings(0);
    }
    mRecords.mSlotActions->CreateAndAddAllParamActions(
        context, Catalog::GetDisplayName(static_cast<std::int32_t>(instrument), true));
    return true;
}

bool ControllerLifecycle::LoadSlotProcessors(const SlotData& context)
{
    if (mFaces.mParams.ProcessorHosting().GetPlugInsManager() == nullptr)
        return false;
    bool result = true;
    const std::uint32_t slots = std::min<std::uint32_t>(
        mFaces.mParams.ProcessorHosting().GetPlugInsManager()->GetSlotCount(), IControllerFace::kSlotCount);
    for (std::uint32_t slot = context.mSlotId == 0 ? 0 : static_cast<std::uint32_t>(context.mSlotId); slot < slots;
         ++slot)
    {
        const std::int32_t instrument =
            mFaces.mParams.SlotEngines().RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex;
        if (instrument == 0)
            continue;
        SlotEntry& entry = mFaces.mParams.ProcessorHosting().GetPlugInsManager()->GetMainSlots()[slot];
        if (!entry.HasHandler())
        {
            const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->GetMainProcessor();
            if (main.mIndex >= 0 &&
                mFaces.mParams.ProcessorHosting().GetPlugInsManager()->GetPlugInFactories().count(main.mIndex) != 0)
                result = mFaces.mParams.ProcessorHosting().GetPlugInsManager()->PutProcessorInstanceInSlot(
                             entry, main.mIndex, static_cast<std::uint32_t>(instrument)) &&
                         result;
        }
        if (context.mSlotId != 0)
            break;
    }
    return result;
}

void ControllerLifecycle::ApplySlotInitialValues(std::int32_t slot)
{
    SlotRecord& record = mFaces.mParams.SlotEngines().RecordInUse(slot);
    const std::uint32_t instrument = static_cast<std::uint32_t>(record.mInstrumentIndex);
    for (const auto& [name, value] : record.mInitialValues)
    {
        const InstrumentParamDescArray::Lookup found =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, name);
        if (!found.second)
            continue;
        const std::uint32_t id = ParamIdInSlot(found.first, static_cast<std::uint32_t>(slot));
        if (SlotOfParamId(id) != static_cast<std::uint32_t>(slot))
        {
            CLog::LogParts("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
            continue;
        }
        mFaces.mFace.HostParams().SetParamDataNow(kOrigin, id, ParamValue(value));
    }
    record.mInitialValues.clear();
}

bool ControllerLifecycle::InitProcessingAndState()
{
    // A processor that cannot be loaded is logged there; the controller still
    // initialises and renders silence while no processor is in a slot.
    mFaces.mParams.ProcessorHosting().InitProcessing();
    // The slots' engines start as a start-up load, with the audio thread kept
    // away from slot 0. A failed set-up is logged by the plug-ins manager.
    const bool lock = mFaces.mParams.ProcessorHosting().GetPlugInsManager() != nullptr &&
                      mFaces.mParams.ProcessorHosting().GetPlugInsManager()->GetSlotCount() != 0;
    if (lock && !mFaces.mParams.ProcessorHosting().GetPlugInsManager()->LockSlotProcessing(0))
        return false;
    mFlags->mInitialising = true;
    try
    {
        LoadSlotProcessors(mFaces.mParams.SlotEngines().Context(0));
        mFaces.mParams.SlotEngines().SetUpSlotEngines(mFaces.mParams.SlotEngines().Context(0), SlotSetUpOptions{});
    }
    catch (...)
    {
        mFlags->mInitialising = false;
        if (lock)
            mFaces.mParams.ProcessorHosting().GetPlugInsManager()->UnlockSlotProcessing(0);
        throw;
    }
    mFlags->mInitialising = false;
    if (lock)
        mFaces.mParams.ProcessorHosting().GetPlugInsManager()->UnlockSlotProcessing(0);
    mRecords.mSlotPreferences->ApplySlotPreferences(0);
    PublishUnits();
    if (!mFaces.mParams.SlotEngines().WithSwapLock([this] { ApplySlotInitialValues(0); }))
        return false;
    ApplyDefaultPresetAtStartUp();
    return true;
}

void ControllerLifecycle::ApplyDefaultPresetAtStartUp()
{
    if (mFaces.mHost.StateStore().GetDefaultPresetData().id.packName.empty())
        return;
    // The instrument starts with its own defaults when the preset cannot be applied.
    try
    {
        mFaces.mHost.StateStore().SetInitialStateResult(mFaces.mHost.StateStore().ApplyDefaultPresetData(true) == 0);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("init", CLog::kError, "Load default preset failed : ", error.what());
        mFaces.mHost.StateStore().SetInitialStateResult(false);
    }
}

void ControllerLifecycle::RegisterReservedListeners()
{
    const SlotData context = mFaces.mParams.SlotEngines().Context(0);
    const auto registerRun = [&](std::uint32_t first, std::int32_t count) {
        for (std::int32_t n = 0; n < count; ++n)
        {
            const std::uint32_t id = first + static_cast<std::uint32_t>(n);
            if (mFaces.mReservedListener.mRegistrations.count(id) != 0)
                continue;
            if (WrapperLib::FindParamInterface(id, context) == nullptr)
                continue;
            mFaces.mFace.HostParams().GetListenerRegistry().AddListener(id, &mFaces.mReservedListener);
        }
    };
    std::uint32_t first = 0;
    for (std::size_t kind = 0; kind < kReservedTableA.size(); ++kind)
        if (mFaces.mParams.SlotEngines().GetInternalParamId(static_cast<std::int32_t>(kind), 0, first))
            registerRun(first, kReservedTableA[kind].mCount);
    for (std::size_t kind = 0; kind < kReservedTableB.size(); ++kind)
        if (mFaces.mParams.SlotEngines().GetReservedVstParamId(static_cast<std::int32_t>(kind), 0, first))
            registerRun(first, kReservedTableB[kind].mCount);
    for (std::size_t kind = 1; kind < kReservedTableC.size(); ++kind)
        if (mFaces.mParams.SlotEngines().GetReservedInternalParamId(static_cast<std::int32_t>(kind), 0, first))
            registerRun(first, kReservedTableC[kind].mCount);
    const InstrumentParamDescArray::Lookup panic = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
        static_cast<std::uint32_t>(mFaces.mParams.SlotEngines().Slots()[0].mInstrumentIndex), "Panic");
    if (panic.second)
        mFacts.mPanicParamId = panic.first;
}

void ControllerLifecycle::InitMidiConfiguration()
{
    // The factory configurations come with the installed resources, the user's beside the preferences.
    mRecords.mMidiControl->SetConfigFolders(Resources::GetInstance()->GetResourcesFolder(), mFacts.mTemporaryFolder);
    if (const std::string product = ProductControllerFile(); !product.empty())
        mRecords.mMidiControl->SetProductControllerFile(product);
    mRecords.mMidiControl->LoadAllMIDIConfigs(true);
    mRecords.mMidiControl->mCurrentConfigFirst = true;
    mRecords.mMidiControl->mLookupEnabled = true;
    mFacts.mChosenControllerName.clear();
    if (!mFaces.mHost.GetControllersXML().empty())
    {
        const ParamNameToId toId = mFaces.mParams.SlotEngines().ParamNameToIdOf(0);
        const MidiParamNameResolver resolver = [toId](const std::string& name) {
            const std::uint32_t id = toId ? toId(name) : 0xFFFFFFFFu;
            return static_cast<std::int32_t>(id);
        };
        mRecords.mMidiControl->LoadFallbackMIDIConfigs(mFaces.mHost.GetControllersXML(), resolver, false);
        mRecords.mMidiControl->LoadUserControllerConfigs(resolver);
        std::vector<std::string> devices;
        if (OutputMidiManager* output = mFaces.mParams.HardwareOutputs().GetOutputMidiManager())
        {
            LoadControllerDescriptions(*output, toId);
            output->GetConnectedControllers(devices);
        }
        std::uint32_t controllerParam = 0;
        if (mFaces.mParams.SlotEngines().GetReservedInternalParamId(IControllerFace::kTableCMidiController, 0,
                                                                    controllerParam))
        {
            std::string preference;
            mFaces.mParams.SlotEngines().Slots()[0].mPreferences.GetValue("MidiController", preference);
            const std::string name =
                ChooseControllerName(devices, JuceQuilvaneLib::MidiConfigManager::NormalizeControllerName(preference));
            mFacts.mChosenControllerName = name;
            // A controller with screens gets its screen model (a failed build is logged there).
            mFaces.mParams.HardwareOutputs().GetOutputHWManager()->ScreenModel().BuildSysexBrowser(name, false);
            BaseParameter* parameter =
                WrapperLib::FindParamInterface(controllerParam, mFaces.mParams.SlotEngines().Context(0));
            if (parameter != nullptr)
            {
                const std::vector<std::string>& names = parameter->GetItems();
                const auto found = std::find(names.begin(), names.end(), name);
                if (found != names.end())
                {
                    const std::size_t n = names.size();
                    const float value =
                        n == 1 ? 0.0f : static_cast<float>(found - names.begin()) / static_cast<float>(n - 1);
                    mFaces.mFace.HostParams().SetParamDataNow(kOrigin, controllerParam, ParamValue(value));
                    mRecords.mMidiControl->SelectConfigForController(name);
                }
            }
        }
        mFaces.mParams.HardwareOutputs().GetOutputHWManager()->RefreshDisplay(true);
    }
    mFaces.mParams.HardwareOutputs().GetOutputHWManager()->SendSoftConnect(true);
    if (mRecords.mPresetManager != nullptr)
    {
        mRecords.mPresetManager->ResetHardwareFilterDisplay(0.0f);
        mFaces.mFace.ReservedParams().SetReservedInternalFloat(IControllerFace::kTableCHardwareFilterDisplay, 0.0f);
    }
}

void ControllerLifecycle::CompleteInitialisation()
{
    SetInitialized(true);
    mFlags->mCompanionFlag = false;
    if (mRecords.mPresetManager != nullptr)
        for (JuceQuilvaneLib::IPresetManager::IListener* listener : mRecords.mPresetManager->mListeners)
            listener->OnCurrentPresetChanged();
    mFlags->mMacroApplying = true;
    if (!mFlags->mMacroSkip)
        mFaces.mParams.FindParamMappingMgr()->ApplyPresetMappings(0);
    mFlags->mMacroApplying = false;
    if (mRecords.mPresetManager != nullptr)
        for (std::int32_t n = 1; n <= IControllerFace::kSlotCount; ++n)
            mFaces.mFace.HostParams().SetSlotActive(
                n, mFaces.mParams.SlotEngines().Slots()[static_cast<std::size_t>(n - 1)].mInstrumentIndex);
    WriteSessionData();
    if (mFacts.mHostCode == HostDetection::kDigitalPerformer &&
        mFaces.mParams.ProcessorHosting().GetProcessDataManager() != nullptr)
        mFaces.mParams.ProcessorHosting().GetProcessDataManager()->GetMidiOutputSettings().mOn = false;
    ApplyAccessibilityState();
    SendInstallStatistics();
    PublishToMessageThread();
}

void ControllerLifecycle::PublishToMessageThread()
{
    // Everything the preset manager's listeners, the browser's and the process-data
    // manager's ticks touch is built: later notices go to the message thread, and the
    // ticks run.
    if (mRecords.mPresetManager != nullptr)
    {
        mRecords.mPresetManager->SetNoticesPosted(true);
        if (JuceQuilvaneLib::PresetBrowserController* browser = mRecords.mPresetManager->GetBrowserController())
            browser->HoldTicks(false);
    }
    if (mFaces.mParams.ProcessorHosting().GetProcessDataManager() != nullptr)
        mFaces.mParams.ProcessorHosting().GetProcessDataManager()->HoldTicks(false);
    // Changes from now on take the message thread's road; what waited goes there, in order.
    std::vector<std::function<void()>> held;
    {
        std::lock_guard<std::mutex> lock(mFlags->mHeldMutex);
        mFlags->mHolding = false;
        held.swap(mFlags->mHeld);
    }
    for (std::function<void()>& post : held)
        post();
}

void ControllerLifecycle::WriteSessionData()
{
    if (mRecords.mPresetManager == nullptr)
        return;
    const std::string host = mFacts.mHostCode != 0 ? HostDetection::GetHostDisplayName(mFacts.mHostCode)
                                                   : stlutils::GetFileName(stlutils::GetHostFullPath());
    const std::string json = std::string("{\"session_data\":{") +
                             "\"AppName\":" + JsonText(Catalog::GetDisplayName(Catalog::kProductIndex, false)) +
                             ",\"Version_Id\":" + JsonText(kProductVersion) +
                             ",\"wrapper\":" + JsonText(mFacts.mHostName) + ",\"host\":" + JsonText(host) +
                             ",\"controller\":" + JsonText(mFacts.mChosenControllerName) + ",\"rev\":2}}";
    mRecords.mPresetManager->SetSessionData(json);
}

void ControllerLifecycle::ApplyAccessibilityState()
{
    std::uint32_t id = 0;
    if (!mFaces.mParams.SlotEngines().GetReservedInternalParamId(IControllerFace::kTableCEnableAccessibility, 0, id))
        return;
    // The state is a line; whatever else lies at its place is skipped (and logged), not waited on.
    std::string text;
    const stlutils::FileRead read = stlutils::ReadRegularFile(mFaces.mHost.GetAccessibilityStatePath(), text, 4096);
    if (read == stlutils::FileRead::kRead)
    {
        const std::string line = text.substr(0, text.find('\n'));
        const bool on = line == "1";
        WrapperLib::Accessibility::SetEnabled(on);
        mFaces.mFace.HostParams().SetParamDataNow(kOrigin, id, ParamValue(on ? 1.0f : 0.0f));
        return;
    }
    // Only where nothing is (or an unreadable file) is the state written: an odd entry stays as it is.
    if (read == stlutils::FileRead::kSkipped)
        return;
    const std::optional<float> value = WrapperLib::GetParamFloatInContext(id, mFaces.mParams.SlotEngines().Context(0));
    std::error_code error;
    fs::create_directories(fs::path(mFaces.mHost.GetAccessibilityStatePath()).parent_path(), error);
    std::ofstream out(mFaces.mHost.GetAccessibilityStatePath());
    out << (value.value_or(0.0f) > 0.5f ? "1" : "0");
}

void ControllerLifecycle::SendInstallStatistics()
{
    if (mRecords.mPresetManager == nullptr)
        return;
    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    // Without a resources folder there are no markers: never the file system's root.
    if (resources.empty())
        return;
    // The installer's markers lie in the resources' "Install" folder.
    const std::string folder = resources + "Install/";
    for (const char* name : {"predbc_ko.info", "postdbc_ko.info"})
    {
        const std::string path = folder + name;
        std::error_code error;
        if (!fs::exists(path, error))
            continue;
        CLog::LogParts("internal", CLog::kInfo, "Sending statistic for ", name);
        mRecords.mPresetManager->AddStatisticEvent("Install", name, 1);
        if (!fs::remove(path, error) || error)
            CLog::LogParts("internal", CLog::kError, "Failed to remove install check file: ", path);
    }
}

// ---------------------------------------------------------------------------
// terminate

tresult ControllerLifecycle::Terminate()
{
    CLog::LogParts("exit", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "terminate", "] ");
    mFlags->mTerminating.store(true);
    // Posted messages and timers of the message thread use what is taken
    // apart here: the teardown runs there, between two of them. When the
    // message thread is busy past the wait limit, the teardown stays queued
    // and the host's thread goes on; the teardown holds a reference, so the
    // controller lives until it has run, whenever the host releases it.
    // Until the teardown has run (or its call is dropped unrun), the module's
    // exit waits for it: the host may unload the module or exit right after
    // this returns.
    struct LateWorkHold
    {
        LateWorkHold() { Vst3Platform::BeginLateWork(); }
        LateWorkHold(const LateWorkHold&) = delete;
        LateWorkHold& operator=(const LateWorkHold&) = delete;
        ~LateWorkHold() { Vst3Platform::EndLateWork(); }
    };
    auto outcome = std::make_shared<std::atomic<tresult>>(kResultOk);
    mFaces.mComponent.addRef();
    mFlags->mTeardownPending.store(true);
    const bool inTime = CallOnMessageThreadWithin(
        [this, outcome, hold = std::make_shared<LateWorkHold>()]() mutable {
            struct Release
            {
                ControllerLifecycle& mLifecycle;
                std::shared_ptr<LateWorkHold>& mHold;
                ~Release()
                {
                    mLifecycle.mFlags->mTeardownPending.store(false);
                    mLifecycle.mFaces.mComponent.release();
                    mHold.reset();
                }
            } release{*this, hold};
            outcome->store(TerminateOnMessageThread());
        },
        "terminate", LateCall::kRunLater);
    // A host that exits right away, without closing, releasing or unloading
    // anything more, still lets the teardown and the message thread end
    // before the static objects they use go.
    if (!inTime)
        Vst3Platform::StopAtExit();
    return inTime ? outcome->load() : kResultOk;
}

tresult ControllerLifecycle::TerminateOnMessageThread()
{
    // No posted message or timer of the controller runs once it terminates: the host may
    // destroy it on its own thread right after, while a timer would still call into it.
    BaseControllerMessageListener::DestroyOnMessageThread(mRecords.mMessageListener);
    try
    {
        RunTerminationSteps();
    }
    catch (const std::exception& error)
    {
        ReleaseHostParameters();
        CLog::LogParts("internal", CLog::kError, "could not terminate with exception : ", error.what());
        return kResultFalse;
    }
    catch (...)
    {
        ReleaseHostParameters();
        CLog::LogParts("internal", CLog::kError, "could not terminate");
        return kResultFalse;
    }
    CLog::LogParts("exit", CLog::kDebug, "Out : ", "BaseController", ":", __LINE__, " [", "terminate", "] ");
    if (mFlags->mNKSHost != nullptr)
    {
        mFlags->mNKSHost->release();
        mFlags->mNKSHost = nullptr;
    }
    mFaces.mFace.GetNKSHostNotifier().mVst3HostLink = nullptr;
    mFaces.mFace.HostParams().GetHostParameters().removeAll();
    mFaces.mComponent.removeAllBusses();
    // Clears the host context, the units and the program lists.
    mFaces.mComponent.Vst::SingleComponentEffect::terminate();
    mFaces.mHost.StateStore().ClearDefaultPresetData();
    SetInitialized(false);
    mFlags->mCompanionFlag = false;
    ReleaseGUIToolkit(this);
    return kResultOk;
}

void ControllerLifecycle::RunTerminationSteps()
{
    // The console's commands drive the parts taken apart below.
    mRecords.mConsole.Close();
    // The "Pocora 3" keeps its last display text: it is told that the plug-in leaves.
    if (mFaces.mParams.HardwareOutputs().GetOutputHWManager() != nullptr)
        mFaces.mParams.HardwareOutputs().GetOutputHWManager()->SendDisplayQuit();
    if (mRecords.mPresetManager != nullptr)
    {
        // No preset is written once the plug-in leaves: the loader's worker is joined here.
        mRecords.mPresetManager->GetPresetLoader().Stop();
        mRecords.mPresetManager->mLoading.exchange(false);
        mRecords.mPresetManager->mLoaderPending.exchange(false);
    }

    // The editor view lets go of the GUI, the parts' views are unloaded, then the
    // builders and the root view go (the view itself lives until the host releases it).
    // The editor's stream readers read the process-data manager's stream buffers: they
    // leave before the buffers go.
    mFaces.mHost.Editor().CloseEditor();
    // The stream parameters let go of the stream buffers while the engines and the
    // buffers still exist. The mixer renders through both managers: it goes first,
    // then the process-data manager, then the plug-ins manager (which unloads the
    // processor library).
    mFaces.mHost.StateStore().UnbindAllSlotStreams();
    mFaces.mParams.ProcessorHosting().ReleaseProcessing();
    // The hardware managers' timers and screens run on this thread: they go here, not with
    // the controller, which the host may release on its own thread.
    mFaces.mParams.HardwareOutputs().ReleaseHardwareManagers();

    mFaces.mFace.HostParams().GetListenerRegistry().Clear();
    for (std::int32_t slot = 0; slot < IControllerFace::kSlotCount; ++slot)
        mRecords.mSlotPreferences->SaveSlotPreferences(slot, std::nullopt);
    mRecords.mSlotActions->ReleaseLastFirst();
    // The parts' actions listen to parameters destroyed below.
    mFaces.mParams.SlotEngines().ReleaseSlotActions();
    // The mappings let go of the preset manager before it goes.
    if (ParamMappingMgr* mappings = mFaces.mParams.FindParamMappingMgr())
        mappings->Terminate();
    mRecords.mPresetManager.reset();
    mFaces.mParams.SlotEngines().ReleaseSlotParameters();
}

} // namespace Quilvane::WrapperLib
