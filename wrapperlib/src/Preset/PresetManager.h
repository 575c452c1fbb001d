#pragma once
// The wrapper's preset manager: the controller's current preset and its
// marks, the per-slot texts of the GUI builder, the browser controller it
// owns, the mode flags of the marker files, the signature check of factory
// presets and the loads, serialised and written on the message thread, one
// undo step each. Asynchronous requests go to its AsyncPresetLoader.

#include "DeclarativeUI/BuilderServices.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLoader.h"
#include "Preset/PresetManagerHost.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class AsyncPresetLoader;
class IPresetMacroMappings;
class ISlotPreferenceValues;

/** The user presets folder in the user's data ("<data>/Quilvane/preset/"). */
std::string GetPresetsFolder();

/** A request of the preset manager's load. */
using PresetToLoadInfo = JuceQuilvaneLib::PresetToLoadInfo;

/** The metadata key of a factory preset's signature. */
using JuceQuilvaneLib::kPresetSignatureKey;
/** The installed public key that checks it. */
inline constexpr const char* kPresetPublicKeyFile = "preset_signing_public.pem";
/** The product information record (help addresses), in the resource folders. */
inline constexpr const char* kProductInfoFile = "product_info.json";

/** The text a preset's signature covers: its archive without the signature entry and with
    the liked mark (kept in a side file) cleared. */
std::string PresetSignedText(const JuceQuilvaneLib::PresetData& preset);
/** Checks the signature of a preset: 0 unsigned, 1 valid, -1 invalid. */
std::int32_t CheckPresetSignature(const JuceQuilvaneLib::PresetData& preset, const std::string& publicKey);

class PresetManager : public JuceQuilvaneLib::IPresetManager, public JuceQuilvaneLib::DeclarativeUI::IUIPresetManager
{
public:
    /** `preferences` holds the texts of the slots' preference files (none: only the texts
        kept in memory); `mappings` are the macro mappings the loads drive (none: no macros). */
    explicit PresetManager(IPresetManagerHost* controller, ISlotPreferenceValues* preferences = nullptr,
                           IPresetMacroMappings* mappings = nullptr);
    ~PresetManager() override;

    // ---- The GUI builder's face: per-slot texts (kept in memory)
    bool GetSlotPreference(int slot, const std::string& key, std::string& value) override;
    void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save) override;
    /** No instrument variations in this product. */
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return IsSoundDesignMode(); }
    /** The per-slot texts the GUI stored, by (slot, key). */
    std::map<std::pair<int, std::string>, std::string> mSlotTexts;
    /** The controller's edit history, for the widgets that group their edits. */
    JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override;
    /** The face the undo widgets watch the edit history through. */
    JuceQuilvaneLib::IUndoSystemGetter* GetUndoSystemGetter() override { return &mUndoGetter; }
    /** An editor's own load (a local preset) raises the controller's preset-loading
        state as a part load does. */
    void SetLoadingPreset(bool loading) override { SetPresetLoading(loading, 0); }
    /** The controller's editor builder (slot 0); null without an editor. */
    JuceQuilvaneLib::DeclarativeUI::UIBuilder* GetUIBuilder() override;
    /** A new product builder made by the controller, owned by the caller. */
    std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
    CreateUIBuilder(int slot, JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) override;

    // ---- Modes, read once from the marker files
    bool IsSoundDesignMode() const override { return mModeFlags.soundDesignModeOn; }
    bool IsSoundDesignFilePresent() const override { return mModeFlags.soundDesignFilePresent; }
    bool IsValidatorMode() const override { return mModeFlags.validatorModeOn; }
    void SetSoundDesignerMode(bool on) override;
    std::string GetProductName() const override;
    /** The samples manager's folder; the user's samples folder while none is attached. */
    std::string GetSamplesFolder() const override;
    /** The record of `kProductInfoFile` for this product's catalog index; false for
        another index, or when the file is missing or holds no JSON object. */
    bool GetProductInfo(std::string& json, std::int32_t catalogIndex) override;
    void SetFilterModeParameter(float value) override;
    void SelectMidiController(const std::string& name) override;
    /** The controller writes its NKS layout file and shows the layout. */
    void ShowNKS2Viewer() override;

    /** True when the descriptions of the instrument's parameters are at hand: those of an
        instrument this plug-in carries. False for index 0 and without a controller. */
    bool LoadInstrumentParameters(std::int32_t catalogIndex) override;
    /** A parameter's display name and its value's text (the item chosen by the value, or the
        mapped value) from the instrument's descriptions; the name and the value in decimal
        for an instrument or a parameter without one. */
    std::pair<std::string, std::string> GetParameterDisplayTexts(std::uint32_t instrument, const std::string& name,
                                                                 float value) override;
    /** A (data) parameter's display name from the instrument's descriptions; the name itself
        when there is none. */
    std::string GetParameterDisplayNameByName(std::uint32_t instrument, const std::string& name) override;

    void SetCurrentPreset(const JuceQuilvaneLib::PresetDataId& id, std::int32_t key) override;
    JuceQuilvaneLib::PresetData GetCurrentPresetData() const override;
    JuceQuilvaneLib::PresetData GetCurrentPresetIdentity() const override;
    /** The current values of the named parameters (identity blank): what GetCurrentPresetData
        holds under those names, without building the rest. */
    JuceQuilvaneLib::PresetData ReadCurrentPresetValues(const std::vector<std::string>& names) const;
    void SetCurrentPresetData(const JuceQuilvaneLib::PresetData& preset) override;
    /** Repairs the running instrument's macro rows whose range lies outside 0 to 1 (message
        thread); true when one was repaired. */
    bool RepairMacroMappings() override;
    /** The controller's GenerateMacro (message thread); false without a controller, off the
        message thread without its lock (logged), or when the mapping manager refuses. */
    bool GenerateMacro(std::int32_t part, std::int32_t macroIndex, bool singleMacro) override;
    /** Rebuilds macro macroIndex + 1 of the part (with `singleMacro`) from the mapping
        description's defaults through the controller's LoadCurrentSlotMappings (message
        thread); false without a controller or off the message thread without its lock. */
    bool LoadSlotMappings(std::int32_t part, std::int32_t macroIndex, bool singleMacro) override;

    /** The browser controller (null until created). */
    JuceQuilvaneLib::PresetBrowserController* GetBrowserController() const override { return mBrowserController.get(); }
    /** Replaces the browser controller (the previous one is destroyed afterwards). */
    void SetBrowserController(std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> controller);
    /** The browser controller; throws std::runtime_error when none exists. */
    JuceQuilvaneLib::PresetBrowserController& RequireBrowserController() const { return GetPresetBrowserController(); }

    void ResetHardwareFilterDisplay(float value) { mHardwareFilterDisplay = value; }
    void SetSessionData(const std::string& json) { mSessionData = json; }
    void AddStatisticEvent(const std::string& group, const std::string& name, std::int32_t count);

    JuceQuilvaneLib::PresetDataId mCurrentPreset;
    std::int32_t mCurrentPresetKey = 0;
    float mHardwareFilterDisplay = -1.0f;
    /** Usage data, kept on this machine only. */
    std::string mSessionData;
    std::vector<std::tuple<std::string, std::string, std::int32_t>> mStatisticEvents;

    // ---- Loading
    /** Applies a prepared preset to the controller: serialised with every other load, on the
        message thread (a worker's load waits there and is abandoned when superseded), one undo
        step. True when the values were written. */
    bool Load(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request) override;
    void BeginPresetChange(std::int32_t slot) override;
    /** Checks the signature of a factory preset; the answer never stops the load. */
    bool VerifyPreset(const JuceQuilvaneLib::PresetDataId& id) override;
    bool VerifyPresetData(const JuceQuilvaneLib::PresetData& preset) override;
    bool IsSignatureInvalid() const override { return mSignatureInvalid.load(); }
    bool IsRestoringState() const override;
    void SetPresetLoading(bool loading, std::int32_t part) override;

    // ---- Loads into the voices of the current part (message thread)
    /** Reads the single's preset through the browser's database and writes its values,
        moved from the chosen part (part 0 for -1) to `voice`, into that voice's parameters:
        one undo step, in a transaction "Single <voice + 1> Load : <name>" unless one is
        open. The current preset's identity stays. False, logged, with nothing written, when
        the preset cannot be read or the voice has no parameters. */
    bool LoadSingleIntoSlot(const JuceQuilvaneLib::PresetDataId& single, std::int32_t part,
                            std::int32_t voice) override;
    /** Applies a preset record to the running instrument as the whole state, as a load does
        (one undo step, the host told once): every preset parameter the record lacks returns to
        its default. A preset-player multi holding one of this instrument's presets as a part
        is applied as that part; one whose other part holds an instrument too is refused. False,
        with nothing written, without a controller, for a record of another instrument, on a thread that neither is nor
       holds the message thread, or when the load fails. */
    bool ApplyPresetData(const JuceQuilvaneLib::PresetData& preset) override;
    /** Copies the parameters of voice `source` onto voice `target` (one undo step). */
    bool LoadPresetIntoSlot(JuceQuilvaneLib::IPresetParamWrapper& wrapper, std::int32_t source, std::int32_t target,
                            std::int32_t part) override;
    /** The current values of the voice's parameters, identity blank. */
    JuceQuilvaneLib::PresetData ReadPartPresetData(JuceQuilvaneLib::IPresetParamWrapper& wrapper, std::int32_t voice,
                                                   std::int32_t part) override;

    AsyncPresetLoader& GetAsyncLoader() const;
    /** Loader statuses (0, 1, 2) reach this on the message thread. */
    void SetLoadStatusListener(std::function<void(std::int32_t)> listener);
    /** From the worker: reports a request's status on the message thread. */
    void PostLoadStatus(std::int32_t status);
    /** After a load: the browser finds the loaded preset among its rows and shows it, on the
        message thread (the loader reports from its worker). */
    void NotifyBrowserPresetLoaded(bool slot) override;
    /** The statuses reported so far (message thread). */
    std::vector<std::int32_t> mLoadStatuses;
    /** Lets a worker waiting for the message thread look at its request again. */
    void WakeWaitingApply();
    /** The public key that checks factory presets (the installed one unless set). */
    void SetPresetPublicKey(const std::string& pem) { mPublicKey = pem; }

    /** Records a usage event. */
    void RecordUsageEvent(const std::string& category, const std::string& action, std::int32_t count)
    {
        AddStatisticEvent(category, action, count);
    }
    void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& /*json*/,
                          bool /*flag*/) override
    {
        AddStatisticEvent(category, action, 1);
    }
    /** A fill or an import changed the preset database: the browser's lists
        are counted again and its results asked for once more (an editor
        opened while the fill ran shows what the database held then). */
    void NotifyDatabaseChanged() override;
    /** The integer browsing setting (0: browse by playlist and song). */
    std::int32_t GetBrowsingMode() const override { return mBrowsingMode; }
    /** Marks the current preset of a slot (and the preset part a parameter belongs to, -1 for
        none) as modified. */
    void SetPresetModified(std::int32_t slot, std::int32_t part) override;
    /** The (slot, part) of every modification mark, in order. */
    std::vector<std::pair<std::int32_t, std::int32_t>> mModifiedMarks;

    /** The part slot being edited (0: the main instrument). */
    std::int32_t mCurrentPartSlot = 0;
    /** The current preset's part identities and part lists. */
    std::vector<JuceQuilvaneLib::PresetDataId> mCurrentParts;
    std::vector<std::vector<JuceQuilvaneLib::PresetDataId>> mCurrentSubParts;
    /** Posted change notifications (kind, payload). */
    std::vector<std::pair<std::int32_t, std::int32_t>> mPostedMessages;
    /** Whether a notice raised on another thread than the message thread goes to the
        message thread (the default), or is heard at once on the thread that raised it.
        The controller keeps its notices on its own thread while `initialize` builds what
        the listeners touch, and lets them go to the message thread when it is done. */
    void SetNoticesPosted(bool posted);
    /** The two loading flags and the asynchronous loader's pending request. */
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mLoadingPart{false};
    std::atomic<bool> mLoaderPending{false};
    PresetToLoadInfo mPendingRequest;
    /** The last request given to Load. */
    PresetToLoadInfo mLastRequest;
    /** Loads applied so far. */
    std::atomic<std::int32_t> mLoadCount{0};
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
    /** True on the message thread or while this thread holds it; else false, logged under `tag`. */
    bool MayChangeInstrument(const char* tag) const;
    class ControllerParamWrapper;
    struct ApplyJob;

    /** Writes the record's values into the voice's parameters of the part, as one load
        with its undo step; false when the voice has no parameters. */
    bool ApplyToVoice(JuceQuilvaneLib::IPresetParamWrapper& wrapper, JuceQuilvaneLib::PresetData& record,
                      std::int32_t voice, std::int32_t part);
    /** Applies the preset now, on the calling thread; the ExecuteLoad code. */
    std::int32_t ApplyNow(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request);
    /** From the worker: has the message thread run ApplyNow; 2 when the request was abandoned. */
    std::int32_t ApplyOnMessageThread(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request);
    const std::string& PublicKey();
    /** Runs the job now on the message thread, else posts it there; a job posted by a
        manager that is gone by then does nothing. */
    void RunOnMessageThread(std::function<void(PresetManager&)> job);

    /** Reaches the controller's edit history and its listeners. */
    class UndoGetter : public JuceQuilvaneLib::IUndoSystemGetter
    {
    public:
        explicit UndoGetter(PresetManager& manager) : mManager(manager) {}
        void AddUndoSystemListener(JuceQuilvaneLib::IUndoSystem::Listener* listener) override;
        void RemoveUndoSystemListener(JuceQuilvaneLib::IUndoSystem::Listener* listener) override;
        JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override { return mManager.GetUndoSystem(); }

    private:
        PresetManager& mManager;
    };

    IPresetManagerHost* mController;
    ISlotPreferenceValues* mSlotPreferences;
    IPresetMacroMappings* mMacroMappings;
    UndoGetter mUndoGetter{*this};
    std::unique_ptr<ControllerParamWrapper> mParamWrapper;
    /** Owned; deleted by the function SetBrowserController gives it. */
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController, void (*)(JuceQuilvaneLib::PresetBrowserController*)>
        mBrowserController{nullptr, nullptr};
    JuceQuilvaneLib::ModeFlags mModeFlags;
    std::atomic<bool> mSignatureInvalid{false};
    std::string mPublicKey;
    bool mPublicKeyRead = false;
    std::mutex mPublicKeyMutex;
    /** Serialises the loads. */
    std::mutex mLoadMutex;
    /** The worker's wait for the message thread. */
    std::mutex mApplyMutex;
    std::condition_variable mApplyDone;
    std::function<void(std::int32_t)> mLoadStatusListener;
    /** Lets posted notices know whether this manager still exists. */
    std::shared_ptr<PresetManager*> mAlive;
    class MessagePoster;
    std::unique_ptr<MessagePoster> mMessagePoster;
};
} // namespace Quilvane::WrapperLib
