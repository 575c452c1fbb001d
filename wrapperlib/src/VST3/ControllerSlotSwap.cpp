// The main and alternate records of the controller's slots: a preset can be
// prepared in a slot's alternate record (instrument, parameters, engine) while
// the main record keeps playing; the swap then exchanges the two in one step
// on the message thread. Also the reload of everything that depends on a
// slot's instrument, which the preset loader runs on its own thread.

#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Content/ContentLoader.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Processing/ScopedTiming.h"
#include "VST3/ControllerPerformanceManager.h"

#include "CLog.h"
#include "MultiThreadLoader.h"
#include "Resources.h"
#include "VST3/HostParameterContainer.h"
#include "stlutils.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerStateStore.h"
#include "Preset/PresetManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kAlternateLoadMode = 1;
/** The host's bypass bit in a descriptor's host flag word. */
constexpr std::int32_t kVstBypassFlag = 0x10000;

bool HasEngineCache(const PlugInsManager* manager)
{
    return manager != nullptr && manager->GetCacheCapacity() > 0;
}

bool IsReadable(const std::string& path)
{
    return std::ifstream(path).is_open();
}

/** The MIDI helper table of a part: the helpers its instrument declares itself, else the
    part parameter that the part's MIDI configuration assigns to the controller the main
    instrument's helper stands for by default. `text` is the part instrument's display text. */
void BuildPartMidiHelperTable(ReservedParamTables::MidiHelperTable& table, std::int32_t slot, std::uint32_t instrument,
                              std::uint32_t mainInstrument, const std::string& programData, const std::string& text)
{
    // The user's copy of the part's configuration first, then the instrument's own, then the
    // one installed with the preset player for that instrument.
    const std::string folder = programData + "Quilvane/" + text;
    const std::string candidates[] = {folder + "/tmp/plugin.prefmidi.xml", folder + "/resources/plugin.prefmidi.xml",
                                      programData + "Quilvane/" +
                                          JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(60, true) + "/resources/" +
                                          text + "/resources/plugin.prefmidi.xml"};
    JuceQuilvaneLib::MidiConfigManager configuration;
    for (std::size_t candidate = 0; candidate < std::size(candidates); ++candidate)
        if (IsReadable(candidates[candidate]))
        {
            configuration.LoadMIDIConfigs(candidates[candidate], candidate != 0);
            break;
        }
    const std::map<std::int32_t, std::uint32_t> controllerParams =
        ControllerParamMap(configuration.SelectConfigForController(configuration.mSelectedController));

    const InstrumentParamDescArray& descriptors = *InstrumentParamDescArray::GetInstance();
    const ParameterDescriptors* mainSet = descriptors.FindDescriptorSet(mainInstrument);
    const std::size_t partParamCount = descriptors.GetVstParamCount(instrument);
    const auto s = static_cast<std::uint32_t>(slot);
    for (std::size_t kind = 0; kind < kMidiHelperKindCount; ++kind)
        for (std::size_t entry = 0; entry < kMidiHelperEntryCount; ++entry)
        {
            MidiHelperEntry& out = table[kind][entry];
            out = MidiHelperEntry{};
            const std::string name = MidiHelperParamName(kind, entry);
            const InstrumentParamDescArray::Lookup own = descriptors.FindParamIdByName(instrument, name);
            if (own.second)
            {
                out = {ParamIdInSlot(own.first, s), true};
                continue;
            }
            const std::optional<std::uint32_t> mainIndex =
                mainSet != nullptr ? mainSet->FindParamId(name) : std::nullopt;
            if (!mainIndex)
                continue;
            // The controller the main instrument's helper stands for by default.
            std::optional<std::int32_t> controller;
            for (const auto& [number, helpers] : mainSet->mMidiCCHelpers)
            {
                for (const ParameterDescriptors::MidiCCHelper& helper : helpers)
                    if (helper.mPresent && helper.mVstIndex == *mainIndex)
                        controller = number;
                if (controller)
                    break;
            }
            const auto mapped = controller ? controllerParams.find(*controller) : controllerParams.end();
            if (mapped == controllerParams.end())
                continue;
            if (mapped->second >= partParamCount)
            {
                CLog::LogParts("parameters", CLog::kError, "InstrumentParamDescProxy: out of range vst param index ",
                               static_cast<std::int32_t>(mapped->second));
                continue;
            }
            out = {ParamIdInSlot(mapped->second, s), true};
        }
}

} // namespace

// ---------------------------------------------------------------------------
// Swap

void BaseController::SwapAlternateSlot(std::int32_t slot, bool swapRecords)
{
    PlugInsManager* const plugIns = mProcessorHosting->GetPlugInsManager();
    ProcessDataManager* const processData = mProcessorHosting->GetProcessDataManager();
    if (slot < 0 || slot >= kSlotCount)
    {
        CLog::LogParts("internal", CLog::kError, "SwapAlternateSlot: no slot ", slot);
        return;
    }
    const auto s = static_cast<std::size_t>(slot);
    const bool cacheExchangesEngines = HasEngineCache(plugIns) && plugIns->GetEngineCacheFlag();

    if (slot == 0 && processData != nullptr)
        processData->FlushSlot(0, false);

    if (swapRecords)
    {
        const bool instrumentChanges = mSlotEngines->InstrumentChangesAtSwap(slot);
        if (instrumentChanges && mParamMappingMgr != nullptr)
            mParamMappingMgr->ClearSlot(static_cast<std::uint32_t>(slot));
        mSlotEngines->SettleBeforeExchange(slot, instrumentChanges);
        mSlotEngines->ExchangeRecords(slot);
        if (slot == 0)
            std::swap(HostParams().GetHostParameters(), HostParams().GetAlternateHostParameters());
        // The mappings built for the incoming instrument go live with its parameters, and so
        // do the processing side's values of the slot (whatever happens to the engines).
        if (instrumentChanges && mParamMappingMgr != nullptr)
            mParamMappingMgr->SwapSlotMappings(static_cast<std::uint32_t>(slot));
        if (processData != nullptr)
            processData->InitSlotValues(static_cast<std::uint32_t>(slot));
        mSlotEngines->HandOverSamplesManager(slot);
    }

    if (mSlotEngines->TakeProcessorSwapRequest(slot))
    {
        if (plugIns != nullptr && s < plugIns->GetSlotCount())
        {
            std::vector<SlotEntry>& mains = plugIns->GetMainSlots();
            std::vector<SlotEntry>& alternates = plugIns->GetIncomingSlots();
            bool exchanged = true;
            if (!cacheExchangesEngines && s < alternates.size())
            {
                // The audio thread keeps away from the slot while its entry changes hands.
                exchanged = plugIns->LockSlotProcessing(static_cast<std::uint32_t>(slot));
                if (exchanged)
                {
                    std::swap(mains[s], alternates[s]);
                    plugIns->UnlockSlotProcessing(static_cast<std::uint32_t>(slot));
                    if (alternates[s].HasHandler())
                        plugIns->AddToCacheOrDestroy(std::move(alternates[s]));
                    alternates[s].Empty();
                }
                else
                {
                    // Both engines stay where they are; the exchange is still owed.
                    mSlotEngines->RequestProcessorSwap(slot);
                    CLog::LogParts("internal", CLog::kError, "SwapAlternateSlot: engine of slot ", slot,
                                   " not exchanged");
                }
            }
            if (exchanged && mains[s].HasHandler() && processData != nullptr)
            {
                processData->InitSlot(static_cast<std::uint32_t>(slot));
                // Two stream parameters with one id: the new engine plays without its
                // streams rather than leaving the rest of the swap undone.
                try
                {
                    mStateStore->BindSlotStreams(mSlotEngines->Slots()[s].mInstrumentIndex, slot);
                }
                catch (const std::exception& error)
                {
                    CLog::LogParts("init", CLog::kError, "BindSlotStreams of slot ", slot, ": ", error.what());
                }
            }
        }
    }

    if (slot != 0)
    {
        if (processData != nullptr)
            processData->FlushSlot(static_cast<std::uint32_t>(slot), false);
        mHostParams->SetSlotActive(slot, mSlotEngines->Slots()[s].mInstrumentIndex);
    }

    mSlotEngines->ExchangeTransferValuesOnRequest(slot);
}

// ---------------------------------------------------------------------------
// Reload

BaseController::ParameterFileResult BaseController::ReadParameterFile(std::int32_t instrumentIndex)
{
    ParameterFileResult result;
    const std::string name = JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(instrumentIndex, true);
    Resources& resources = *Resources::GetInstance();
    if (name.empty() || !resources.FindFile(name + ".xml", result.mPath, false, true))
        return {false, {}};

    // A file that some instance of the process parsed already has its descriptors: it is
    // not read again (and its flags are not touched again).
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    const auto parsedSet = [&]() -> ParameterDescriptors* {
        ParameterDescriptors* set = registry.FindDescriptorSet(static_cast<std::uint32_t>(instrumentIndex));
        return set != nullptr && (set->GetVstParamCount() > 0 || set->GetInternalParamCount() > 0) ? set : nullptr;
    };
    if (parsedSet() != nullptr)
    {
        result.mParsed = true;
        return result;
    }

    const std::string previousFolder = resources.GetResourcesFolder();
    resources.AddNewResourcesPath(stlutils::GetParentPath(result.mPath));
    // The loader goes before the resource folders are set back.
    auto loader =
        std::make_unique<ContentLoader>(static_cast<std::uint32_t>(instrumentIndex), 0, std::vector<std::string>());
    const std::int32_t outcome = loader->Load(result.mPath, mLifecycle->Facts().mHostName);
    ParameterDescriptors* set = outcome == MultiThreadLoader::kLoaded ? parsedSet() : nullptr;
    loader.reset();
    resources.AddNewResourcesPath(previousFolder);

    if (outcome != MultiThreadLoader::kLoaded)
    {
        CLog::LogParts("param", CLog::kError, "The parameter file '", result.mPath, "' has not been parsed correctly");
        return result;
    }
    // A part's parameters never act as the host's bypass.
    if (set != nullptr)
        for (ParameterDescriptor& descriptor : set->mVstParamDescriptors)
            descriptor.mVstFlags &= ~kVstBypassFlag;
    result.mParsed = true;
    return result;
}

void BaseController::ReloadSlotParameters(std::int32_t slot, std::int32_t instrumentIndex)
{
    PlugInsManager* const plugIns = mProcessorHosting->GetPlugInsManager();
    ProcessDataManager* const processData = mProcessorHosting->GetProcessDataManager();
    if (slot < 0 || slot >= kSlotCount)
        return;
    const auto s = static_cast<std::size_t>(slot);
    const std::int32_t mode = mPresetManager != nullptr ? mPresetManager->mLoadMode : 0;
    const bool alternateMode = mode == kAlternateLoadMode;
    const SlotData context = mSlotEngines->RecordContext(slot, alternateMode);
    SlotRecord& record = *context.mSlot;
    ReservedParamTables& reserved = mSlotEngines->ReservedTablesForUpdate(alternateMode);

    const std::int32_t old = record.mInstrumentIndex;
    const std::int32_t mainOld = mSlotEngines->Slots()[s].mInstrumentIndex;
    const bool engineCache = HasEngineCache(plugIns);
    record.mSwapNeeded = mainOld != instrumentIndex || engineCache;

    // The engine entry the reload fills: the alternate one while loading into the
    // alternates (the swap hands it over), else the slot's own.
    SlotEntry* entry = nullptr;
    if (plugIns != nullptr && s < plugIns->GetSlotCount())
    {
        std::vector<SlotEntry>& entries = alternateMode ? plugIns->GetIncomingSlots() : plugIns->GetMainSlots();
        if (s < entries.size())
            entry = &entries[s];
    }
    const auto putProcessor = [&](std::int32_t processorId, std::int32_t catalogIndex) {
        if (entry == nullptr)
            return;
        if (!alternateMode && !plugIns->LockSlotProcessing(static_cast<std::uint32_t>(slot)))
        {
            CLog::LogParts("internal", CLog::kError, "ReloadSlotParameters: engine of slot ", slot, " not replaced");
            return;
        }
        plugIns->PutProcessorInstanceInSlot(*entry, processorId, static_cast<std::uint32_t>(catalogIndex));
        if (entry->HasHandler())
            plugIns->SetUpPluginSlot(*entry);
        if (!alternateMode)
            plugIns->UnlockSlotProcessing(static_cast<std::uint32_t>(slot));
        if (alternateMode)
            record.mProcessorSwapPending = true;
    };

    if (slot == 0)
    {
        if (plugIns == nullptr || !engineCache)
            return;
        mHostParams->CreateParameters(context, reserved, static_cast<std::uint32_t>(record.mInstrumentIndex));
        if (alternateMode)
        {
            record.mPreferences.Load();
            mSlotPreferences->ApplySlotPreferences(context);
        }
        else if (processData != nullptr)
            processData->InitSlotValues(0);
        const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->GetMainProcessor();
        putProcessor(main.mIndex, instrumentIndex);
        return;
    }

    record.mTransferSwapPending = instrumentIndex != mainOld;
    const std::string text = JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(instrumentIndex, true);
    const std::int32_t processor = instrumentIndex != 0 ? FindProcessorByFullName(text).mIndex : -1;
    const bool preload = entry != nullptr && (mainOld != instrumentIndex || engineCache) &&
                         !(entry->HasHandler() && entry->mProcessorId == processor && !entry->mBindingPending);
    if (text.empty())
    {
        for (auto& actions : record.mActionLists)
            DestroyLastFirst(actions);
        for (auto& action : record.mOwnedActions)
            action.reset();
    }
    if (preload)
        putProcessor(-1, 0);

    Resources& resources = *Resources::GetInstance();
    const std::string previousFolder = resources.GetResourcesFolder();
    const bool rebuildActions = !text.empty() && (old != instrumentIndex || alternateMode);
    const bool reload = rebuildActions || old != instrumentIndex;
    std::int32_t loaded = record.mInstrumentIndex;
    if (reload)
    {
        ScopedTiming timing("Reload params " + text, CLog::kInfo, mPerformanceManager.get());
        if (!alternateMode && mParamMappingMgr != nullptr)
            mParamMappingMgr->ClearSlot(static_cast<std::uint32_t>(slot));
        const ParameterFileResult file = ReadParameterFile(instrumentIndex);
        loaded = file.mParsed ? instrumentIndex : 0;
        if (mode == 0 && loaded != mSlotEngines->Slots()[s].mInstrumentIndex)
        {
            mSlotEngines->PrepareSwap(slot);
            if (mPresetManager != nullptr)
            {
                const bool partsKept =
                    mPresetManager->mLoadState == 1 &&
                    (mPresetManager->mLoadPresetKind == 1 || mPresetManager->mLoadPresetKind == 60) &&
                    mPresetManager->mLoadPartOptions[0] && mPresetManager->mLoadPartOptions[1];
                mPresetManager->mPartInstrumentChanged = loaded != 0 && !partsKept;
            }
        }
        mHostParams->CreateParameters(context, reserved, static_cast<std::uint32_t>(loaded));
        record.mInstrumentIndex = loaded;
        // The processing side's values of the slot are those of its new parameters from now on.
        if (!alternateMode && processData != nullptr)
            processData->InitSlotValues(static_cast<std::uint32_t>(slot));
        if (!text.empty())
        {
            std::string programData;
            stlutils::GetKnownFolder(0, programData);
            const std::int32_t mainInstrument =
                (alternateMode ? mSlotEngines->AlternateSlots()[0] : mSlotEngines->Slots()[0]).mInstrumentIndex;
            BuildPartMidiHelperTable(reserved.MidiHelpersOf(s), slot, static_cast<std::uint32_t>(loaded),
                                     static_cast<std::uint32_t>(mainInstrument), programData, text);
            // The instrument's own data folder keeps its preferences; without one they stay
            // beside its parameter file (mirrored into the user's data when that is read-only).
            const std::string dataFolder = programData + "Quilvane/" + text;
            std::error_code error;
            if (std::filesystem::is_directory(dataFolder, error))
                record.mPreferences.SetFolder(dataFolder + "/resources");
            else if (!file.mPath.empty())
                record.mPreferences.SetFolder(stlutils::GetParentPath(file.mPath));
        }
    }
    if (instrumentIndex != mainOld && mParamMappingMgr != nullptr)
    {
        // Built aside; loaded into the alternates, the mappings go live at the records' swap.
        mParamMappingMgr->InitializeSlot(static_cast<std::uint32_t>(slot), record.mInstrumentIndex, context);
        if (!alternateMode)
            mParamMappingMgr->SwapSlotMappings(static_cast<std::uint32_t>(slot));
    }
    if (rebuildActions)
    {
        // A broken actions file is logged where it is read; the part loads without
        // actions instead of leaving the reload half done.
        try
        {
            mSlotActions->CreateAndAddAllParamActions(context, text);
        }
        catch (...)
        {
        }
    }
    resources.AddNewResourcesPath(previousFolder);
    if (preload)
    {
        ScopedTiming timing("Preload engine " + text, CLog::kInfo, mPerformanceManager.get());
        putProcessor(processor, loaded);
    }
    if (reload)
    {
        record.mPreferences.Load();
        mSlotPreferences->ApplySlotPreferences(context);
    }
}

// ---------------------------------------------------------------------------
// The slot engines' faces

void BaseController::RequestEngineSwaps(const std::array<std::int32_t, 3>& requestedIds, bool alternate)
{
    mSlotEngines->RequestEngineSwaps(requestedIds.data(), alternate);
}

void BaseController::RequestEngineSwap(std::int32_t slot, std::int32_t requestedId, bool alternate)
{
    mSlotEngines->RequestEngineSwap(slot, requestedId, alternate);
}

void BaseController::DiscardIncomingEngines()
{
    mSlotEngines->DiscardIncomingEngines();
}

bool BaseController::LockSlotProcessing(bool lock, std::int32_t slot)
{
    return mSlotEngines->LockSlotProcessing(lock, slot);
}

} // namespace Quilvane::WrapperLib
