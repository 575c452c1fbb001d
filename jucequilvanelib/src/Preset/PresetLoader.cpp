// The preset loader: one request, from the file to the manager's Load.

#include "Preset/PresetLoader.h"

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Utils/ScopedTimer.h"

#include "CTiming.h"
#include "LogLocation.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <stdexcept>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kLogCategory = "preset";

bool IsPresetPlayer(std::uint32_t index)
{
    return index == 1 || index == 50 || index == 60;
}

/** Times one step of a load: when it ends, the duration is logged ("timing",
    notice) and handed to the recorder under "Load 'NAME' " and the step. The
    name is the preset's once the step has read it, else its file's. */
class LoadStepTiming
{
public:
    LoadStepTiming(Performance::IPerformanceRecorder* recorder, const PresetToLoadInfo& request,
                   const PresetData& preset, const char* step)
        : mRecorder(recorder), mRequest(request), mPreset(preset), mStep(step)
    {
    }
    LoadStepTiming(const LoadStepTiming&) = delete;
    LoadStepTiming& operator=(const LoadStepTiming&) = delete;
    ~LoadStepTiming()
    {
        try
        {
            const double milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
            const std::string name =
                !mPreset.id.name.empty() ? mPreset.id.name : boost::filesystem::path(mRequest.mPath).stem().string();
            const std::string label = "Load '" + name + "' " + mStep;
            CLog::LogParts("timing", CLog::kNotice, label, ": ", milliseconds, " ms");
            if (mRecorder != nullptr)
                mRecorder->RecordValue(label, "ms", static_cast<float>(milliseconds));
        }
        catch (...)
        {
            // A measurement never ends a load.
        }
    }

private:
    Performance::IPerformanceRecorder* mRecorder;
    const PresetToLoadInfo& mRequest;
    const PresetData& mPreset;
    const char* mStep;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

/** Empties slot `slot` of a multi preset: its identity, its parts and its prefixed values. */
void RemoveSlot(PresetData& preset, std::int32_t slot)
{
    const auto part = static_cast<std::size_t>(slot - 1);
    if (part < preset.parts.size())
        preset.parts[part] = PresetDataId();
    if (part < preset.subParts.size())
        preset.subParts[part].clear();
    const std::string prefix = "_Slot" + std::to_string(slot) + "_";
    const auto drop = [&prefix](auto& map) {
        for (auto entry = map.begin(); entry != map.end();)
            entry = entry->first.compare(0, prefix.size(), prefix) == 0 ? map.erase(entry) : std::next(entry);
    };
    drop(preset.values);
    drop(preset.textValues);
    if (slot == 1)
        preset.id.instrumentPart1 = 0;
    else if (slot == 2)
        preset.id.instrumentPart2 = 0;
}
} // namespace

PresetLoader::PresetLoader(IPresetManager* manager) : mPresetManager(manager)
{
}

void PresetLoader::Load(const PresetToLoadInfo& request)
{
    try
    {
        PresetData preset;
        if (TimedInitPresetToLoad(request, preset, true, false) == kStatusReady)
            TimedApplyPresetToLoad(mPresetToLoad, preset);
    }
    catch (const std::exception& error)
    {
        mLoadInProgress.exchange(false);
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Load", "Error while loading preset ", request.mPath, " : ",
                        error.what());
    }
    catch (...)
    {
        mLoadInProgress.exchange(false);
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Load", "Error while loading preset ", request.mPath);
    }
}

std::int32_t PresetLoader::ExecuteLoad(const PresetData& preset, const PresetToLoadInfo& request,
                                       IPresetParamWrapper* /*wrapper*/)
{
    return mPresetManager->Load(preset, request) ? 0 : 1;
}

std::int32_t PresetLoader::Refuse(PresetData& preset, std::int32_t status)
{
    preset = PresetData();
    mLoadInProgress.exchange(false);
    return status;
}

std::int32_t PresetLoader::TimedInitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset, bool beginChange,
                                                 bool async)
{
    const LoadStepTiming timing(mRecorder, request, preset, async ? "Step 1 Async" : "Step 1 Sync");
    return InitPresetToLoad(request, preset, beginChange);
}

bool PresetLoader::TimedApplyPresetToLoad(const PresetToLoadInfo& request, PresetData& preset)
{
    const LoadStepTiming timing(mRecorder, request, preset, "Step 2");
    return ApplyPresetToLoad(request, preset);
}

std::int32_t PresetLoader::InitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset, bool beginChange)
{
    constexpr const char* kTag = "InitPresetToLoad";
    mLoadInProgress.exchange(false);
    mPresetToLoad = request;
    mLoadInProgress.exchange(true);
    try
    {
        if (beginChange)
            mPresetManager->BeginPresetChange(request.mSlot);

        boost::system::error_code error;
        const bool exists = !request.mPath.empty() && boost::filesystem::exists(request.mPath, error) && !error;
        if (request.mSlot != 0 && !exists)
        {
            preset = mPresetManager->GetCurrentPresetData();
            if (preset.id.name.empty())
                preset.id.name = "Tmp";
            preset.id.mode = 1;
            RemoveSlot(preset, request.mSlot);
            mPresetManager->mModified = true;
            mPresetManager->PostPartModified(preset.id, request.mSlot, -1);
            return kStatusReady;
        }
        if (!exists)
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag,
                            "Error preset file does not exist at path: ", request.mPath);
            return Refuse(preset, kStatusMissingFile);
        }
        if (!ReadPresetFile(preset, request.mPath, request.mReadOptions))
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Error could not read preset file");
            return Refuse(preset, kStatusUnusable);
        }

        const std::string& version = preset.id.instrumentVersion;
        const std::size_t dot = version.find('.');
        if (dot != std::string::npos)
        {
            std::int32_t presetMajor = 0;
            try
            {
                presetMajor = std::stoi(version.substr(0, dot));
            }
            catch (const std::exception& conversion)
            {
                QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag,
                                "Error while checking if the current plugin's version is compatible with the "
                                "preset's version",
                                conversion.what());
                return Refuse(preset, kStatusUnusable);
            }
            const std::int32_t catalogMajor =
                preset.id.instrumentIndex >= 0
                    ? InstrumentCatalog::GetEntry(static_cast<std::uint32_t>(preset.id.instrumentIndex)).majorVersion
                    : 0;
            if (catalogMajor < presetMajor)
            {
                QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag,
                                "Error instrument preset version mismatch: ", presetMajor, " > ", catalogMajor);
                return Refuse(preset, kStatusUnusable);
            }
        }

        const auto presetInstrument = static_cast<std::uint32_t>(preset.id.instrumentIndex);
        if (preset.id.playlistPreset != 0 && !IsPresetPlayer(request.mInstrumentIndex) &&
            IsPresetPlayer(presetInstrument))
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kWarning, kTag,
                            "Loading a playlist Patchwell preset into a single product: automatic conversion done");
            mPresetManager->ConvertPatchwellSlotToPluginSingle(preset, 1, false);
            if (static_cast<std::uint32_t>(preset.id.instrumentIndex) != request.mInstrumentIndex)
            {
                const std::string name = preset.id.instrumentIndex >= 0
                                             ? InstrumentCatalog::GetDisplayName(
                                                   static_cast<std::uint32_t>(preset.id.instrumentIndex), false)
                                             : std::string();
                QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Preset converted coming from instrument ", name);
                return Refuse(preset, kStatusUnusable);
            }
        }

        mPresetManager->VerifyPresetData(preset);
        PresetData::ApplyLegacyConversions(preset);

        if (request.mSlot != 0)
        {
            mPresetManager->ConvertPresetToPatchwellSlot(preset, request.mSlot, true);
            mPresetManager->mModified = true;
            mPresetManager->PostPartModified(preset.id, request.mSlot, -1);
            return kStatusReady;
        }
        if (IsPresetPlayer(request.mInstrumentIndex) && !IsPresetPlayer(presetInstrument))
            mPresetManager->ConvertPresetToPatchwellSlot(preset, 1, false);
        mLastLoadedPath.clear();
        mPresetManager->SetPresetLastOpenTime(request);
        return kStatusReady;
    }
    catch (...)
    {
        mLoadInProgress.exchange(false);
        throw;
    }
}

bool PresetLoader::ApplyPresetToLoad(const PresetToLoadInfo& request, PresetData& preset)
{
    if (preset.id.name.empty() || preset.id.packName.empty() || (request.mSlot == 0 && request.mPath.empty()))
    {
        mLoadInProgress.exchange(false);
        return false;
    }
    if (request.mSlot == 0)
        mLastLoadedPath = request.mPath;
    bool applied = false;
    try
    {
        applied = mPresetManager->Load(preset, request);
    }
    catch (...)
    {
        mLoadInProgress.exchange(false);
        throw;
    }
    mLoadInProgress.exchange(false);
    if (request.mAsync != 0)
        return applied;
    if (request.mNotifyListeners)
    {
        mPresetManager->mModified = true;
        const auto listeners = mPresetManager->mListeners;
        for (IPresetManager::IListener* listener : listeners)
            listener->OnCurrentPresetChanged();
    }
    RequireBrowserController(mPresetManager);
    mPresetManager->NotifyBrowserPresetLoaded(request.mSlot != 0);
    return applied;
}

bool PresetLoader::LoadPreset(const PresetData& preset, std::int32_t slot, IPresetParamWrapper* wrapper,
                              bool restoringState, bool async)
{
    constexpr const char* kTag = "LoadPreset";
    if (wrapper == nullptr)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag,
                        "can not load a preset without a parameter wrapper : ", GetIdentitySummary(preset.id));
        return false;
    }
    if (restoringState)
        wrapper->MarkStateRestore();
    else
        wrapper->MarkPresetLoad();
    if (preset.id.name.empty() || preset.id.packName.empty())
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag,
                        "can not load a preset that has no bank nor preset name : ", GetIdentitySummary(preset.id));
        return false;
    }
    CTiming timing("PresetLoader::LoadPreset " + PresetData::GetSummaryText(preset), "timing", CLog::kInfo);
    return wrapper->ApplyPresetValues(preset, slot, async);
}
} // namespace Quilvane::JuceQuilvaneLib
