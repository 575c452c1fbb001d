// The sound-designer controller: its job thread, status, observers and the
// collection of the presets to process.

#include "sounddesign/SoundDesignerModeController.h"

#include "sounddesign/BottomInfoBar.h"

#include "Preset/IPresetManager.h"
#include "Preset/SpellChecker.h"
#include "Preset/Spelling/HunspellSpellChecker.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "DeclarativeUI/BuilderServices.h"

#include "CLog.h"
#include "stlutils.h"

#include <boost/filesystem/path.hpp>
#include <juce_events/juce_events.h>

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
/** The thread of one job: it runs the job, contains whatever it throws and marks it finished. */
class SoundDesignerModeController::JobThread : public juce::Thread
{
public:
    JobThread(SoundDesignerModeController& owner, std::function<void()> job)
        : juce::Thread("Sound Design Job"), mOwner(owner), mJob(std::move(job))
    {
    }
    ~JobThread() override { stopThread(-1); }

    void run() override
    {
        try
        {
            mJob();
        }
        catch (const std::exception& error)
        {
            mOwner.SetStatus(error.what(), StatusKind::Error);
        }
        catch (...)
        {
            mOwner.SetStatus("The task failed", StatusKind::Error);
        }
        mOwner.SetJobState(JobState::Finished);
    }

private:
    SoundDesignerModeController& mOwner;
    std::function<void()> mJob;
};

SoundDesignerModeController::SoundDesignerModeController(IPresetManager& presetManager, std::int32_t instrumentIndex)
    : SoundDesignerModeController(presetManager, instrumentIndex, HunspellSpellChecker::LoadInstalled())
{
}

SoundDesignerModeController::SoundDesignerModeController(IPresetManager& presetManager, std::int32_t instrumentIndex,
                                                         std::unique_ptr<ISpellChecker> spellChecker)
    : mPresetManager(presetManager), mInstrumentIndex(instrumentIndex), mSpellChecker(std::move(spellChecker))
{
    mErrors.SetRootFolder(mPresetManager.GetPresetFolder());
    mWarnings.SetRootFolder(mPresetManager.GetPresetFolder());
}

SoundDesignerModeController::~SoundDesignerModeController()
{
    std::int32_t running = static_cast<std::int32_t>(JobState::Running);
    mJobState.compare_exchange_strong(running, static_cast<std::int32_t>(JobState::StopRequested));
    if (mJobThread != nullptr)
        mJobThread->signalThreadShouldExit();
    JoinJobThread();
}

void SoundDesignerModeController::AddObserver(ObserverSoundDesigner* observer)
{
    mObservers.push_back(observer);
}

void SoundDesignerModeController::NotifySelectionChanged()
{
    for (ObserverSoundDesigner* observer : std::vector<ObserverSoundDesigner*>(mObservers))
        observer->OnSelectionChanged();
}

void SoundDesignerModeController::NotifyTaskFinished()
{
    const std::int32_t tab = mCurrentTab;
    for (ObserverSoundDesigner* observer : std::vector<ObserverSoundDesigner*>(mObservers))
        observer->OnTaskFinished(tab);
}

void SoundDesignerModeController::SetStatusWithoutDisplay(const std::string& message, StatusKind kind)
{
    const std::lock_guard<std::mutex> lock(mStatusMutex);
    mStatusMessage = message;
    mStatusKind = kind;
}

void SoundDesignerModeController::SetStatus(const std::string& message, StatusKind kind)
{
    SetStatusWithoutDisplay(message, kind);
    if (juce::MessageManager::existsAndIsCurrentThread())
        StartStatusDisplay();
}

std::pair<std::string, StatusKind> SoundDesignerModeController::GetStatus() const
{
    const std::lock_guard<std::mutex> lock(mStatusMutex);
    return {mStatusMessage, mStatusKind};
}

void SoundDesignerModeController::StartStatusDisplay()
{
    if (mInfoBar != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        mInfoBar->StartStatusDisplay();
}

void SoundDesignerModeController::JoinJobThread()
{
    if (mJobThread == nullptr)
        return;
    mJobThread->waitForThreadToExit(-1);
    mJobThread.reset();
}

void SoundDesignerModeController::RunJob(std::function<void()> job, bool onJobThread)
{
    if (!onJobThread)
    {
        mProgress = 0.0;
        SetJobState(JobState::Running);
        StartStatusDisplay();
        try
        {
            job();
        }
        catch (const std::exception& error)
        {
            SetStatus(error.what(), StatusKind::Error);
        }
        catch (...)
        {
            SetStatus("The task failed", StatusKind::Error);
        }
        NotifyTaskFinished();
        SetJobState(JobState::Finished);
        return;
    }
    switch (GetJobState())
    {
    case JobState::Running:
        SetStatus("A task is running. Wait or cancel it", StatusKind::Warning);
        return;
    case JobState::StopRequested:
    case JobState::Finished:
        return;
    case JobState::Idle:
        break;
    }
    JoinJobThread();
    mProgress = 0.0;
    SetJobState(JobState::Running);
    StartStatusDisplay();
    mJobThread = std::make_unique<JobThread>(*this, std::move(job));
    mJobThread->startThread();
}

void SoundDesignerModeController::RequestStop()
{
    std::int32_t running = static_cast<std::int32_t>(JobState::Running);
    if (!mJobState.compare_exchange_strong(running, static_cast<std::int32_t>(JobState::StopRequested)))
        return;
    if (mJobThread != nullptr)
        mJobThread->signalThreadShouldExit();
}

bool SoundDesignerModeController::ReportFinishedJob()
{
    if (GetJobState() != JobState::Finished)
        return false;
    NotifyTaskFinished();
    SetJobState(JobState::Idle);
    return true;
}

bool SoundDesignerModeController::WithMessageThreadLock(const std::function<void()>& work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return true;
    }
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
    if (!lock.lockWasGained())
        return false;
    work();
    return true;
}

void SoundDesignerModeController::SelectBank(const std::string& choice)
{
    mUseResultList = choice == kFromSelection || choice == kFullResultList;
    mFromSelection = choice == kFromSelection;
    mPackName = mUseResultList ? std::string(kFullResultList) : choice;
}

PresetBrowserController& SoundDesignerModeController::RequireBrowserController() const
{
    return JuceQuilvaneLib::RequireBrowserController(&mPresetManager);
}

std::optional<SoundDesignerModeController::Selection> SoundDesignerModeController::CurrentSelection()
{
    Selection selection;
    // The bank box changes the selection on the message thread: a job reads it there.
    if (!WithMessageThreadLock([&] { selection = {mUseResultList, mFromSelection, mPackName}; }))
        return std::nullopt;
    return selection;
}

std::vector<PresetDataId> SoundDesignerModeController::CollectPresetsToProcess()
{
    std::vector<PresetDataId> presets;
    const std::optional<Selection> current = CurrentSelection();
    // A stop request ended the wait for the message thread: nothing to process.
    if (!current)
        return presets;
    const Selection& selection = *current;
    if (selection.useResultList)
    {
        PresetBrowserController& browser = RequireBrowserController();
        std::vector<std::string> paths;
        bool noView = false;
        // The rows belong to the message thread: a copy is taken there.
        WithMessageThreadLock([&] {
            if (selection.fromSelection)
            {
                if (browser.View().GetBrowserView() == nullptr)
                    noView = true;
                else
                    paths = browser.Stepping().GetPresetPathsFromRows(browser.View().GetSelectedRows());
            }
            else
            {
                for (const PresetBrowserModel::ResultRow& row : browser.GetModel().mRows)
                    paths.push_back(row.mFilePath);
            }
        });
        if (noView)
        {
            SetStatus("Unable to get presets from the result list selection", StatusKind::Error);
            return presets;
        }
        for (const std::string& path : paths)
        {
            PresetDataId id;
            if (PresetData::ReadPresetId(path, id, 0))
                presets.push_back(id);
        }
        return presets;
    }
    if (selection.pack.empty())
    {
        SetStatus("Please select a pack", StatusKind::Error);
        return presets;
    }
    PresetBrowserController& browser = RequireBrowserController();
    const std::int32_t instrument = mInstrumentIndex == 60 ? 105 : mInstrumentIndex;
    WithMessageThreadLock([&] {
        presets = browser.Lists().GetPresetsByTypesAndPacks(2, selection.pack, 2, "", instrument, "", {}, true);
    });
    return presets;
}

std::vector<PresetDataId> SoundDesignerModeController::CollectProductPresets()
{
    SetStatus("Getting all presets... ", StatusKind::Warning);
    std::vector<std::string> packs;
    WithMessageThreadLock([&] { packs = RequireBrowserController().Lists().GetPackNamesForInstrument(2, 2, 101); });
    std::sort(packs.begin(), packs.end());
    const std::int32_t instrument = mInstrumentIndex == 60 ? 105 : mInstrumentIndex;
    std::vector<PresetDataId> presets;
    for (const std::string& pack : packs)
    {
        std::vector<PresetDataId> found;
        // Factory and user presets alike, as the pack names are.
        WithMessageThreadLock([&] {
            found =
                RequireBrowserController().Lists().GetPresetsByTypesAndPacks(2, pack, 2, "", instrument, "", {}, true);
        });
        presets.insert(presets.end(), found.begin(), found.end());
    }
    return presets;
}

void SoundDesignerModeController::RefreshExportFolder()
{
    std::string folder;
    bool stored = false;
    // The preferences belong to the message thread.
    WithMessageThreadLock([&] {
        if (auto* preferences = dynamic_cast<DeclarativeUI::IUIPresetManager*>(&mPresetManager))
            stored = preferences->GetSlotPreference(0, kExportFolderPreference, folder);
    });
    if (!stored)
        stlutils::GetKnownFolder(3, folder);
    mExportFolder = folder;
}

std::string SoundDesignerModeController::ExportFilePath(const std::string& fileName)
{
    RefreshExportFolder();
    return mExportFolder + "/" + fileName;
}

void SoundDesignerModeController::SetExportFolder(const std::string& folder)
{
    if (auto* preferences = dynamic_cast<DeclarativeUI::IUIPresetManager*>(&mPresetManager))
        preferences->SetSlotPreference(0, kExportFolderPreference, folder, false);
    RefreshExportFolder();
    SetStatus("New path : " + mExportFolder, StatusKind::Success);
    StartStatusDisplay();
}

std::string SoundDesignerModeController::PresetPathOf(const PresetDataId& id) const
{
    PresetBrowserController& browser = RequireBrowserController();
    std::string path;
    const_cast<SoundDesignerModeController*>(this)->WithMessageThreadLock(
        [&] { path = browser.GetPresetPathByIdentity(id, true); });
    return path;
}

std::pair<PresetCheckResultContainer, PresetCheckResultContainer> SoundDesignerModeController::CopyResults() const
{
    const std::lock_guard<std::mutex> lock(mResultsMutex);
    return {mErrors, mWarnings};
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
