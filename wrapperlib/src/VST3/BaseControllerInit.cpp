// The controller's initialisation sequence, its processing start and its
// termination.

#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Content/ContentLoader.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/OutputMidiManager.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessorLibrary.h"
#include "Processing/ScopedTiming.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerStateStore.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/PresetDatabaseConfig.h"
#include "VST3/UnitList.h"
#include "VST3/standins/ALookAndFeel.h"
#include "VST3/standins/ActionFileParsingHelper.h"
#include "VST3/standins/PerformanceManagerImpl.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "DynamicLibrary.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
namespace fs = std::filesystem;
namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;

constexpr std::int32_t kOrigin = 2;
/** The plug-in's own version text, as its session data reports it. */
constexpr const char* kProductVersion = "2.0.2.6369";

bool IsMakersWrapper(const std::string& hostName)
{
    return hostName == "VST2 Wrapper" || hostName == "VST3-AU Wrapper" || hostName == "Standalone Quilvane";
}

/** UTF-16 text of an ASCII name for the SDK's unit records. */
void ToString128(const std::string& text, Vst::String128 out)
{
    UString(out, 128).fromAscii(text.c_str());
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

/** The path in double quotes; a double quote or an ampersand in it is preceded by an ampersand. */
std::string QuotedPath(const std::string& path)
{
    std::string out = "\"";
    for (const char c : path)
    {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

/** The node's integer attribute (an arithmetic expression), or the default when absent;
    a value above the maximum throws. */
std::int32_t GetIntAttributeMax(const char* name, const rapidxml::xml_node<>& node, std::int32_t defaultValue,
                                std::int32_t maximum)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name);
    if (attribute == nullptr)
        return defaultValue;
    ArithmeticExpression::View view{std::string_view(attribute->value(), attribute->value_size())};
    const double value = ArithmeticExpression::Evaluate(view, std::map<std::string, double>());
    if (value > static_cast<double>(maximum))
        throw CException("attribute " + std::string(name) + " too big: " + std::string(view.text) + " (max " +
                             std::to_string(maximum) + ")",
                         "jucequilvanelib/src/Utils/XMLUtils", 492);
    // Below the integer range, or not a number: no integer to give.
    if (!(value >= static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        throw CException("attribute " + std::string(name) + " out of range: " + std::string(view.text),
                         "jucequilvanelib/src/Utils/XMLUtils", 492);
    return static_cast<std::int32_t>(value);
}
} // namespace

// ---------------------------------------------------------------------------
// initialize / terminate

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    try
    {
        return RunInitialize(context);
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

tresult BaseController::RunInitialize(FUnknown* context)
{
    // A teardown still queued for the message thread would take apart what this builds.
    if (mTeardownPending.load())
    {
        CLog::LogParts("init", CLog::kError, "initialize refused: the last terminate has not run yet");
        return kResultFalse;
    }
    // A plain VST3 host calls once; the maker's wrappers run the whole sequence again.
    if (mInitialized && !IsMakersWrapper(mHostName) && !IsAAXHost())
        return kResultOk;
    mTerminating.store(false);
    CLog::LogParts("init", CLog::kDebug, "In : ", "BaseController", ":", 610, " [", "initialize", "] ");
    CLog::LogParts("description", CLog::kNotice, "VST3 32 bits");
    // The GUI toolkit starts with the first controller of the process.
    if (RunningControllers::Count() == 0)
    {
        CLog::LogParts("gui", CLog::kNotice, "JUCE INITIALIZE GUI");
        JuceQuilvaneLib::ALookAndFeel::InstallAsDefault();
    }
    else
        CLog::LogParts("gui", CLog::kError, "JUCE already initialized, ", RunningControllers::Count(), " running.");
    RunningControllers::Register(this);
    // A new mailbox on the message thread.
    BaseControllerMessageListener::DestroyOnMessageThread(std::move(mMessageListener));
    mMessageListener = std::make_unique<BaseControllerMessageListener>(this);
    mMessageListener->postMessage(new juce::Message());
    // The shared look-up record starts with its second flag cleared.
    if (mParamLookup)
        mParamLookup->mFlags[1] = false;
    // MIDI output and the product's index.
    CreateOutputMidiManager();
    mProductIndex = kProductIndex;
    // The host context, as the component base prescribes.
    if (SingleComponentEffect::initialize(context) != kResultOk)
        return kResultFalse;
    // The NKS host notifications, for hosts that are not the maker's wrappers.
    if (!IsMakersWrapper(mHostName) && !IsAAXHost())
    {
        FUnknown* nks = nullptr;
        if (context == nullptr ||
            context->queryInterface(kNKSHostNotificationIid, reinterpret_cast<void**>(&nks)) != kResultOk)
            nks = nullptr;
        if (mNKSHost != nullptr)
            mNKSHost->release();
        mNKSHost = nks;
    }
    // Preset services, hardware output and the contents loader.
    InitPresetServices();
    InitHardwareAndContentLoader();
    // The host's name.
    mHostName.clear();
    if (context != nullptr)
    {
        Vst::IHostApplication* application = nullptr;
        if (context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) == kResultOk &&
            application != nullptr)
        {
            Vst::String128 name{};
            if (application->getName(name) == kResultOk)
                mHostName = ToUtf8(reinterpret_cast<const TChar*>(name), 128);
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
    mHostCode = HostDetection::GetHostType(mHostName);
    mHostKind = HostDetection::HostKindFromCode(mHostCode);
    // MIDI configuration and hardware.
    InitMidiConfiguration();
    // Completion.
    CompleteInitialisation();
    CLog::LogParts("init", CLog::kDebug, "Out : ", "BaseController", ":", 1031, " [", "initialize", "] ");
    return kResultOk;
}

// ---------------------------------------------------------------------------
// Preset services

void BaseController::InitPresetServices()
{
    // The temporary folder sits beside the preferences of slot 0, which are
    // kept in the user's data when the installed bundle is not there.
    mTemporaryFolder = stlutils::GetParentPath(mSlot[0].mPreferences.GetFilePath());
    if (mTemporaryFolder.empty())
        mTemporaryFolder = stlutils::GetParentPath(Resources::GetInstance()->GetResourcesFolder()) + "/tmp";
    std::error_code error;
    const fs::file_status status = fs::status(mTemporaryFolder, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("temporary folder", mTemporaryFolder, error);
    if (!fs::exists(status))
        fs::create_directories(mTemporaryFolder);

    mPresetManager = std::make_unique<PresetManager>(this);
    mPresetManager->mListeners.insert(static_cast<JuceQuilvaneLib::IPresetManager::IListener*>(this));
    mPresetManager->mPresetsFolder = GetPresetsFolder();

    GetSlotContext(0).mSlot->mPreferences.Load();

    const PresetDatabaseConfig config = ReadPresetDatabaseConfig(mGUIXML);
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
    CreatePresetBrowserController(databasePath, config.mInstruments);
    mPresetManager->RequireBrowserController().mDatabaseExisted = existed;
}

// ---------------------------------------------------------------------------
// Content, parameters and units

void BaseController::InitHardwareAndContentLoader()
{
    CreateOutputHWManager();
    mControllerNames =
        mControllersXML.empty() ? std::vector<std::string>() : ParseControllerNames(mControllersXML, true);
    if (mSlot[0].mInstrumentIndex == 0)
        mSlot[0].mInstrumentIndex = kProductIndex;
    mAltSlot[0].mInstrumentIndex = mSlot[0].mInstrumentIndex;
    mContentLoader = CreateContentLoader(static_cast<std::uint32_t>(mSlot[0].mInstrumentIndex), 1, mControllerNames);
}

bool BaseController::InitContentAndParameters()
{
    const std::uint32_t instrument = static_cast<std::uint32_t>(mSlot[0].mInstrumentIndex);
    std::int32_t state = MultiThreadLoader::kFailed;
    {
        ScopedTiming timing("Read Parameter XML " + stlutils::GetFileName(mParamXML) + " ", CLog::kNotice);
        state = mContentLoader->Load(mParamXML, mHostName);
        const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
        mContentVersion.clear();
        if (set != nullptr)
            mContentVersion = std::to_string(set->mVersionMajor) + "." + std::to_string(set->mVersionMinor) + "." +
                              std::to_string(set->mVersionBugfix);
    }
    if (state == MultiThreadLoader::kFailed)
        return false;

    const bool stereoVariant = Catalog::GetCategoryCode(static_cast<std::int32_t>(instrument)) == 9;
    // A default preset that cannot be read leaves nothing to apply.
    if (!InitDefaultPreset(stereoVariant ? "Stereo" : ""))
        GetDefaultPresetData() = JuceQuilvaneLib::PresetData();

    const SlotData context = GetSlotContext(0);
    CreateParameters(context, static_cast<std::int32_t>(instrument));

    if (mPresetManager != nullptr)
    {
        if (!mParamMappingMgr->Attach(mPresetManager.get(), static_cast<std::int32_t>(instrument)))
            return false;
        mParamMappingMgr->InitializeSlot(0, static_cast<std::int32_t>(instrument), context);
        mParamMappingMgr->SwapSlotTables(0);
    }
    CreateAndAddAllParamActions(context, Catalog::GetDisplayName(static_cast<std::int32_t>(instrument), true));
    return true;
}

void BaseController::PublishUnits()
{
    const auto addUnit = [this](std::int32_t id, std::int32_t parent, std::int32_t programList,
                                const std::string& name) {
        Vst::String128 text{};
        ToString128(name, text);
        EditControllerEx1::addUnit(new Vst::Unit(text, id, parent, programList));
    };
    addUnit(Vst::kRootUnitId, Vst::kNoParentUnitId, Vst::kNoProgramListId, "Root");

    std::uint32_t programChange = 0;
    if (GetReservedVstParamId(3, 0, programChange))
    {
        for (std::int32_t channel = 1; channel <= 16; ++channel)
        {
            addUnit(channel, Vst::kRootUnitId, channel - 1, "Program Ch" + std::to_string(channel));
            const std::uint32_t index = programChange + static_cast<std::uint32_t>(channel) - 1;
            if (index < static_cast<std::uint32_t>(GetHostParameters().getParameterCount()))
                GetHostParameters().getParameterByIndex(static_cast<std::int32_t>(index))->setUnitID(channel);
            Vst::String128 listName{};
            ToString128("ProgramList Ch" + std::to_string(channel), listName);
            auto* list = new Vst::ProgramList(listName, channel - 1, channel);
            addProgramList(list);
            for (int program = 1; program <= 128; ++program)
            {
                Vst::String128 programName{};
                ToString128("ProgramChange " + std::to_string(program), programName);
                list->addProgram(programName);
            }
        }
    }

    UnitSink sink;
    sink.mAddUnit = addUnit;
    sink.mSetParameterUnit = [this](std::uint32_t index, std::int32_t unit) {
        VstParam* parameter = GetHostParameters().getParameterByIndex(static_cast<std::int32_t>(index));
        if (parameter == nullptr)
            throw std::out_of_range("Unit list parameter index " + std::to_string(index) + " out of range");
        parameter->setUnitID(unit);
    };
    PublishUnitList(GetParameterGroups(), 17, sink);
}

void BaseController::CreateAndAddAllParamActions(const SlotData& context, const std::string& instrumentName)
{
    std::string path;
    if (context.mSlotId == 0)
        path = mParamActionsXML;
    else if (context.mSlot != nullptr)
    {
        // A part's actions belong to the instrument it held.
        SlotRecord& record = *context.mSlot;
        for (std::vector<std::unique_ptr<IParamListener>>& actions : record.mActionLists)
            DestroyLastFirst(actions);
        for (std::unique_ptr<IParamListener>& action : record.mOwnedActions)
            action.reset();
        if (!Resources::GetInstance()->FindFile(instrumentName + "_actions.xml", path, false, true))
            path.clear();
    }
    if (path.empty())
        return;
    try
    {
        rapidxml::xml_document<> document;
        std::string buffer;
        const rapidxml::xml_node<>* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
        xml_tools::RequireNode(root, "wrapperlib/src/VST3/BaseController", 3029, "rootnode");
        JuceQuilvaneLib::DeclarativeUI::SShared shared;
        shared.mSyntaxVersion =
            GetIntAttributeMax("syntax_version", *root, 1, std::numeric_limits<std::int32_t>::max());
        const std::size_t separator = path.find_last_of("/\\");
        const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator);
        JuceQuilvaneLib::ActionFileParsingHelper::ParseActionConstants(*root, shared, folder);
        BuildActionsNode(context, *root, shared);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", QuotedPath(path), " : ",
                       error.what());
        throw;
    }
    catch (...)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", QuotedPath(path));
        throw;
    }
}

void BaseController::BuildActionsNode(const SlotData& context, const rapidxml::xml_node<>& root,
                                      const JuceQuilvaneLib::DeclarativeUI::SShared& shared)
{
    const ParamNameToId nameToId = GetFunParamNameToId(context.mSlotId);
    for (const rapidxml::xml_node<>* node = root.first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() != rapidxml::node_element)
            continue;
        const std::string name(node->name(), node->name_size());
        // The file's constants are read before the actions, into the shared context.
        if (name == "constants")
            continue;
        std::unique_ptr<IParamAction> action = CreateProductAction(this, context, *node, shared, nameToId);
        if (action == nullptr)
            throw CException("Unknown action: " + name, "wrapperlib/src/VST3/BaseController", 3053);
        if (context.mSlotId == 0)
            mSlotActions.push_back(std::move(action));
        else if (context.mSlot != nullptr)
            context.mSlot->mActionLists[0].push_back(std::move(action));
    }
}

// ---------------------------------------------------------------------------
// Processing and initial state

bool BaseController::WithSwapLock(const std::function<void()>& step)
{
    if (mPlugInsManager == nullptr || mPlugInsManager->GetSlotCount() == 0)
    {
        step();
        return true;
    }
    // The audio thread never waits for the word; a stalled one makes the step
    // fail (logged by the manager) rather than freeze the host's thread.
    if (!mPlugInsManager->LockSwapWord(0))
        return false;
    try
    {
        step();
    }
    catch (...)
    {
        mPlugInsManager->UnlockSwapWord(0);
        throw;
    }
    mPlugInsManager->UnlockSwapWord(0);
    return true;
}

bool BaseController::LoadSlotProcessors(const SlotData& context)
{
    if (mPlugInsManager == nullptr)
        return false;
    bool result = true;
    const std::uint32_t slots = std::min<std::uint32_t>(mPlugInsManager->GetSlotCount(), kSlotCount);
    for (std::uint32_t slot = context.mSlotId == 0 ? 0 : static_cast<std::uint32_t>(context.mSlotId); slot < slots;
         ++slot)
    {
        const std::int32_t instrument = SlotOf(static_cast<std::int32_t>(slot)).mInstrumentIndex;
        if (instrument == 0)
            continue;
        SlotEntry& entry = mPlugInsManager->GetMainSlots()[slot];
        if (!entry.HasHandler())
        {
            const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->GetMainProcessor();
            if (main.mIndex >= 0 && mPlugInsManager->GetPlugInFactories().count(main.mIndex) != 0)
                result = mPlugInsManager->PutProcessorInstanceInSlot(entry, main.mIndex,
                                                                     static_cast<std::uint32_t>(instrument)) &&
                         result;
        }
        if (context.mSlotId != 0)
            break;
    }
    return result;
}

void BaseController::ApplySlotInitialValues(std::int32_t slot)
{
    SlotRecord& record = SlotOf(slot);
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
        SetParamDataNow(kOrigin, id, ParamValue(value));
    }
    record.mInitialValues.clear();
}

bool BaseController::InitProcessingAndState()
{
    // A processor that cannot be loaded is logged there; the controller still
    // initialises and renders silence while no processor is in a slot.
    InitProcessing();
    // The slots' engines start as a start-up load, with the audio thread kept
    // away from slot 0. A failed set-up is logged by the plug-ins manager.
    const bool lock = mPlugInsManager != nullptr && mPlugInsManager->GetSlotCount() != 0;
    if (lock && !mPlugInsManager->LockSlotProcessing(0))
        return false;
    mInitialising = true;
    try
    {
        LoadSlotProcessors(GetSlotContext(0));
        SetUpSlotEngines(GetSlotContext(0), SlotSetUpOptions{});
    }
    catch (...)
    {
        mInitialising = false;
        if (lock)
            mPlugInsManager->UnlockSlotProcessing(0);
        throw;
    }
    mInitialising = false;
    if (lock)
        mPlugInsManager->UnlockSlotProcessing(0);
    ApplySlotPreferences(0);
    PublishUnits();
    if (!WithSwapLock([this] { ApplySlotInitialValues(0); }))
        return false;
    ApplyDefaultPresetAtStartUp();
    return true;
}

void BaseController::ApplyDefaultPresetAtStartUp()
{
    JuceQuilvaneLib::PresetData& record = GetDefaultPresetData();
    if (record.mId.mBank.empty())
        return;
    // The instrument starts with its own defaults when the preset cannot be applied.
    try
    {
        mStateStore->SetInitialStateResult(setStateFromPresetData(record, true) == 0);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("init", CLog::kError, "Load default preset failed : ", error.what());
        mStateStore->SetInitialStateResult(false);
    }
}

// ---------------------------------------------------------------------------
// Listeners

void BaseController::RegisterReservedListeners()
{
    const SlotData context = GetSlotContext(0);
    const auto registerRun = [&](std::uint32_t first, std::int32_t count) {
        for (std::int32_t n = 0; n < count; ++n)
        {
            const std::uint32_t id = first + static_cast<std::uint32_t>(n);
            if (mRegistrations.count(id) != 0)
                continue;
            if (WrapperLib::FindParamInterface(id, context) == nullptr)
                continue;
            GetListenerRegistry().AddListener(id, this);
        }
    };
    std::uint32_t first = 0;
    for (std::size_t kind = 0; kind < kReservedTableA.size(); ++kind)
        if (GetInternalParamId(static_cast<std::int32_t>(kind), 0, first))
            registerRun(first, kReservedTableA[kind].mCount);
    for (std::size_t kind = 0; kind < kReservedTableB.size(); ++kind)
        if (GetReservedVstParamId(static_cast<std::int32_t>(kind), 0, first))
            registerRun(first, kReservedTableB[kind].mCount);
    for (std::size_t kind = 1; kind < kReservedTableC.size(); ++kind)
        if (GetReservedInternalParamId(static_cast<std::int32_t>(kind), 0, first))
            registerRun(first, kReservedTableC[kind].mCount);
    const InstrumentParamDescArray::Lookup panic = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
        static_cast<std::uint32_t>(mSlot[0].mInstrumentIndex), "Panic");
    if (panic.second)
        mPanicParamId = panic.first;
}

// ---------------------------------------------------------------------------
// MIDI configuration and hardware

std::string BaseController::ChooseControllerName(const std::vector<std::string>& devices, const std::string& preference)
{
    if (devices.empty())
        return IsGenericControllerName(preference) ? preference : std::string("Generic MIDI Controller");
    if (devices.size() == 1)
        return devices.front();
    if (!preference.empty() && !mChosenControllerName.empty())
        return mChosenControllerName;
    return devices.front();
}

void BaseController::InitMidiConfiguration()
{
    LoadConfigs(true);
    mLookupEnabled = true;
    mChosenControllerName.clear();
    if (!mControllersXML.empty())
    {
        const ParamNameToId resolver = GetFunParamNameToId(0);
        LoadFallbackMIDIConfigs(mControllersXML, resolver, false);
        const std::string copy = mTemporaryFolder + "/controllers.prefmidi.xml";
        std::error_code error;
        if (fs::exists(copy, error))
            LoadFallbackMIDIConfigs(copy, resolver, true);
        const std::vector<std::string> devices = ListConnectedDevices(mControllerNames);
        for (const std::string& device : devices)
            CLog::LogParts("midi", CLog::kNotice, "Device found : ", device);
        std::uint32_t controllerParam = 0;
        if (GetReservedInternalParamId(kTableCMidiController, 0, controllerParam))
        {
            std::string preference;
            mSlot[0].mPreferences.GetValue("MidiController", preference);
            const std::string name = ChooseControllerName(devices, preference);
            mChosenControllerName = name;
            BaseParameter* parameter = WrapperLib::FindParamInterface(controllerParam, GetSlotContext(0));
            if (parameter != nullptr)
            {
                const std::vector<std::string>& names = parameter->GetItems();
                const auto found = std::find(names.begin(), names.end(), name);
                if (found != names.end())
                {
                    const std::size_t n = names.size();
                    const float value =
                        n == 1 ? 0.0f : static_cast<float>(found - names.begin()) / static_cast<float>(n - 1);
                    SetParamDataNow(kOrigin, controllerParam, ParamValue(value));
                    SelectConfigForController(name);
                }
            }
        }
        mOutputHWManager->RefreshDisplay(true);
    }
    mOutputHWManager->SendSoftConnect(true);
    if (mPresetManager != nullptr)
    {
        mPresetManager->ResetHardwareFilterDisplay(0.0f);
        SetReservedInternalFloat(kTableCHardwareFilterDisplay, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Completion

void BaseController::CompleteInitialisation()
{
    mInitialized = true;
    mCompanionFlag = false;
    if (mPresetManager != nullptr)
        for (JuceQuilvaneLib::IPresetManager::IListener* listener : mPresetManager->mListeners)
            listener->OnPresetNotification();
    mMacroApplying = true;
    if (!mMacroSkip)
        mParamMappingMgr->ApplyPresetMappings(0, "");
    mMacroApplying = false;
    if (mPresetManager != nullptr)
        for (std::int32_t n = 1; n <= kSlotCount; ++n)
            SetSlotActive(n, mSlot[static_cast<std::size_t>(n - 1)].mInstrumentIndex);
    WriteSessionData();
    if (mHostCode == HostDetection::kDigitalPerformer && mProcessDataManager != nullptr)
        mProcessDataManager->GetMidiOutputSettings().mOn = false;
    ApplyAccessibilityState();
    ReportInstallStatistics();
}

void BaseController::WriteSessionData()
{
    if (mPresetManager == nullptr)
        return;
    const std::string host = mHostCode != 0 ? HostDetection::GetHostDisplayName(mHostCode)
                                            : stlutils::GetFileName(stlutils::GetHostFullPath());
    const std::string json = std::string("{\"session_data\":{") +
                             "\"AppName\":" + JsonText(Catalog::GetDisplayName(Catalog::kProductIndex, false)) +
                             ",\"Version_Id\":" + JsonText(kProductVersion) + ",\"wrapper\":" + JsonText(mHostName) +
                             ",\"host\":" + JsonText(host) + ",\"controller\":" + JsonText(mChosenControllerName) +
                             ",\"rev\":2}}";
    mPresetManager->SetSessionData(json);
}

void BaseController::ApplyAccessibilityState()
{
    std::uint32_t id = 0;
    if (!GetReservedInternalParamId(kTableCEnableAccessibility, 0, id))
        return;
    std::ifstream in(mAccessibilityStatePath);
    if (in.is_open())
    {
        std::string line;
        std::getline(in, line);
        const bool on = line == "1";
        JuceQuilvaneLib::ALookAndFeel::SetAccessibilityEnabled(on);
        SetParamDataNow(kOrigin, id, ParamValue(on ? 1.0f : 0.0f));
        return;
    }
    const std::optional<float> value = WrapperLib::GetParamFloatInContext(id, GetSlotContext(0));
    std::error_code error;
    fs::create_directories(fs::path(mAccessibilityStatePath).parent_path(), error);
    std::ofstream out(mAccessibilityStatePath);
    out << (value.value_or(0.0f) > 0.5f ? "1" : "0");
}

void BaseController::ReportInstallStatistics()
{
    if (mPresetManager == nullptr)
        return;
    const std::string folder = stlutils::GetParentPath(Resources::GetInstance()->GetResourcesFolder()) + "/Install/";
    for (const char* name : {"predbc_ko.info", "postdbc_ko.info"})
    {
        const std::string path = folder + name;
        std::error_code error;
        if (!fs::exists(path, error))
            continue;
        CLog::LogParts("internal", CLog::kInfo, "Sending statistic for ", name);
        mPresetManager->AddStatisticEvent("Install", name, 1);
        if (!fs::remove(path, error) || error)
            CLog::LogParts("internal", CLog::kError, "Failed to remove install check file: ", path);
    }
}

} // namespace Quilvane::WrapperLib
