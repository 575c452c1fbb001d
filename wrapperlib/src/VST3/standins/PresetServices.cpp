#include "VST3/standins/PresetServices.h"

#include "Undo/UndoSystem.h"
#include "VST3/BaseController.h"

#include "PresetBrowser/PresetBrowserModel.h"

#include "CLog.h"
#include "stlutils.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
/** Set on the thread that loads presets for the preset manager. */
thread_local bool tLoadingThread = false;
} // namespace

void PresetManager::MarkLoadingThread(bool marked)
{
    tLoadingThread = marked;
}

bool PresetManager::IsLoadingThread()
{
    return tLoadingThread;
}

std::string GetPresetsFolder()
{
    std::string programData;
    stlutils::GetKnownFolder(0, programData);
    if (!programData.empty() && programData.back() != '/')
        programData += '/';
    const std::string folder = programData + "Quilvane/preset/";
    CLog::LogParts("preset", CLog::kInfo, "[CONF] Presets located on ", folder);
    return folder;
}

PresetManager::PresetManager(BaseController* controller) : mController(controller)
{
}

PresetManager::~PresetManager() = default;

JuceQuilvaneLib::IUndoSystem* PresetManager::GetUndoSystem()
{
    return mController != nullptr ? mController->GetUndoSystem() : nullptr;
}

bool PresetManager::GetSlotPreference(int slot, const std::string& key, std::string& value)
{
    if (const auto stored = mSlotTexts.find({slot, key}); stored != mSlotTexts.end())
    {
        value = stored->second;
        return true;
    }
    // Otherwise the text the slot's preference file holds.
    if (mController == nullptr || slot < 0 || slot >= BaseController::kSlotCount)
        return false;
    return mController->GetSlotRecord(slot).mPreferences.GetValue(key, value);
}

void PresetManager::SetSlotPreference(int slot, const std::string& key, const std::string& value, bool /*save*/)
{
    mSlotTexts[{slot, key}] = value;
}

void PresetManager::SetCurrentPreset(const JuceQuilvaneLib::PresetDataId& id, std::int32_t key)
{
    mCurrentPreset = id;
    mCurrentPresetKey = key;
}

void PresetManager::SetBrowserController(std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> controller)
{
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> previous = std::move(mBrowserController);
    mBrowserController = std::move(controller);
}

JuceQuilvaneLib::PresetBrowserController& PresetManager::RequireBrowserController() const
{
    if (!mBrowserController)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *mBrowserController;
}

std::int32_t PresetManager::Load(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request)
{
    mLastRequest = request;
    ++mLoadCount;
    mLoading = true;
    // The undo step closes (and recording resumes) however the load ends.
    struct LoadScope
    {
        PresetManager& mManager;
        ~LoadScope()
        {
            if (!mManager.mUndoLoad)
                mManager.mController->EndPresetLoadUndo();
            mManager.mLoading = false;
        }
    };
    if (!mUndoLoad)
        mController->BeginPresetLoadUndo(request.mSlot);
    LoadScope scope{*this};
    const std::int32_t result = mController->ApplyPresetRecord(record);
    mCurrentPreset = record.id;
    mCurrentParts = record.parts;
    mCurrentSubParts = record.subParts;
    mModified = false;
    const auto listeners = mListeners;
    for (JuceQuilvaneLib::IPresetManager::IListener* listener : listeners)
        listener->OnPresetNotification();
    return result;
}

void PresetManager::AddStatisticEvent(const std::string& group, const std::string& name, std::int32_t count)
{
    mStatisticEvents.emplace_back(group, name, count);
}
} // namespace Quilvane::WrapperLib
