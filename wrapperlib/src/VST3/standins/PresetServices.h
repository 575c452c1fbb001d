#pragma once
// Stand-ins of the preset services the controller's set-up uses: preset
// identities and records, and the preset manager (listeners, presets folder,
// browser controller, usage-statistics data kept on this machine). Their full
// behaviour comes with the preset subsystems.

#include "DeclarativeUI/BuilderServices.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
class PresetBrowserModel;

class IPresetManager
{
public:
    /** Hears of preset changes. */
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnPresetChanged() = 0;
        /** The notification every listener receives when a controller finishes its set-up. */
        virtual void OnPresetNotification() = 0;
        /** The current preset has been modified. */
        virtual void OnPresetModified() {}
    };

    virtual ~IPresetManager() = default;
    virtual void SetCurrentPreset(const PresetDataId& id, std::int32_t key) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class BaseController;

/** The user presets folder in the user's data ("<data>/Quilvane/preset/"). */
std::string GetPresetsFolder();

/** A request of the preset manager's load. */
struct PresetToLoadInfo
{
    std::string mFile;
    /** 0: the whole preset. */
    std::int32_t mSlot = 0;
    bool mFirstOption = false;
    bool mSecondOption = false;
    bool mSynchronous = false;
};

class PresetManager : public JuceQuilvaneLib::IPresetManager, public JuceQuilvaneLib::DeclarativeUI::IUIPresetManager
{
public:
    explicit PresetManager(BaseController* controller);
    ~PresetManager() override;

    // ---- The GUI builder's face: per-slot texts (kept in memory by this stand-in)
    bool GetSlotPreference(int slot, const std::string& key, std::string& value) override;
    void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save) override;
    /** No instrument variations in this product. */
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    /** The controller's edit history. */
    JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override;
    /** The per-slot texts the GUI stored, by (slot, key). */
    std::map<std::pair<int, std::string>, std::string> mSlotTexts;

    void SetCurrentPreset(const JuceQuilvaneLib::PresetDataId& id, std::int32_t key) override;

    /** The browser controller (null until created). */
    JuceQuilvaneLib::PresetBrowserController* GetBrowserController() const { return mBrowserController.get(); }
    /** Replaces the browser controller (the previous one is destroyed afterwards). */
    void SetBrowserController(std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> controller);
    /** The browser controller; throws std::runtime_error when none exists. */
    JuceQuilvaneLib::PresetBrowserController& RequireBrowserController() const;

    void ResetHardwareFilterDisplay(float value) { mHardwareFilterDisplay = value; }
    void SetSessionData(const std::string& json) { mSessionData = json; }
    void AddStatisticEvent(const std::string& group, const std::string& name, std::int32_t count);

    std::set<JuceQuilvaneLib::IPresetManager::IListener*> mListeners;
    std::string mPresetsFolder;
    JuceQuilvaneLib::PresetDataId mCurrentPreset;
    std::int32_t mCurrentPresetKey = 0;
    float mHardwareFilterDisplay = -1.0f;
    /** Usage data, kept on this machine only. */
    std::string mSessionData;
    std::vector<std::tuple<std::string, std::string, std::int32_t>> mStatisticEvents;

    /** Loads a record into the slots (through the controller); 0 on success. This stand-in
        applies the record synchronously and makes it the current preset. */
    std::int32_t Load(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request);
    /** Records a usage event. */
    void RecordUsageEvent(const std::string& category, const std::string& action, std::int32_t count)
    {
        AddStatisticEvent(category, action, count);
    }
    /** The integer browsing setting (0: browse by playlist and song). */
    std::int32_t GetBrowsingMode() const { return mBrowsingMode; }
    /** Marks the current preset of a slot (and the preset part a parameter belongs to, -1 for
        none) as modified. */
    void SetPresetModified(std::int32_t slot, std::int32_t part)
    {
        mModified = true;
        mModifiedMarks.emplace_back(slot, part);
        const auto listeners = mListeners;
        for (JuceQuilvaneLib::IPresetManager::IListener* listener : listeners)
            listener->OnPresetModified();
    }
    /** The (slot, part) of every modification mark, in order. */
    std::vector<std::pair<std::int32_t, std::int32_t>> mModifiedMarks;

    /** The part slot being edited (0: the main instrument). */
    std::int32_t mCurrentPartSlot = 0;
    /** The current preset's part identities and part lists. */
    std::vector<JuceQuilvaneLib::PresetDataId> mCurrentParts;
    std::vector<std::vector<JuceQuilvaneLib::PresetDataId>> mCurrentSubParts;
    /** The preset has been changed since it was loaded. */
    bool mModified = false;
    /** The identity and markers of the last modification notice. */
    JuceQuilvaneLib::PresetDataId mNoticeIdentity;
    std::int32_t mNoticeSlot = -1;
    std::int32_t mNoticeVoice = -1;
    /** Posted change notifications (kind, payload). */
    std::vector<std::pair<std::int32_t, std::int32_t>> mPostedMessages;
    /** The two loading flags and the asynchronous loader's pending request. */
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mLoadingPart{false};
    std::atomic<bool> mLoaderPending{false};
    PresetToLoadInfo mPendingRequest;
    /** The last request given to Load. */
    PresetToLoadInfo mLastRequest;
    std::int32_t mLoadCount = 0;
    std::int32_t mBrowsingMode = 0;
    /** Undo is loading a preset back (no new undo step). */
    bool mUndoLoad = false;
    /** The current load: its mode (1 = into the alternate records), its state, the preset
        kind and its two part options; and the flag a slot reload sets (a part changes). */
    std::int32_t mLoadMode = 0;
    /** True while the current load writes into the alternate records. */
    bool LoadsIntoAlternate() const { return mLoadMode == 1; }
    /** Marks the calling thread as the loader's thread (its id lookups may then
        follow the alternate records), or clears the mark. */
    static void MarkLoadingThread(bool marked);
    static bool IsLoadingThread();
    std::int32_t mLoadState = 0;
    std::int32_t mLoadPresetKind = 0;
    bool mLoadPartOptions[2] = {false, false};
    bool mPartInstrumentChanged = false;

private:
    BaseController* mController;
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> mBrowserController;
};
} // namespace Quilvane::WrapperLib
