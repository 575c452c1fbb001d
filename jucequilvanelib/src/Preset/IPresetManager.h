#pragma once
// The shared preset manager: the current preset and its modified mark, the
// listeners told of changes on the message thread, the owned loader and
// parameter wrapper, and the operations every manager answers. The defaults
// here are those of a manager without a controller; the wrapper's manager
// overrides what its controller provides. BasicPresetManager is the library's
// own manager.

#include "Preset/PresetData.h"
#include "Preset/ISamplesManager.h"
#include "Preset/PresetExport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetParamWrapper;
class PresetBrowserController;
class PresetCheckResultContainer;
class PresetLoader;
class IPresetManager;
struct PresetToLoadInfo;

/** The flags of the two mode marker files. */
struct ModeFlags
{
    bool soundDesignFilePresent = false;
    bool soundDesignModeOn = false;
    bool validatorModeOn = false;
};

namespace ModeMarkerFiles
{
/** Reads both marker files in "<program data>/Quilvane/" anew; never fails. */
ModeFlags Read();
/** The folder that holds them, with a trailing "/". */
std::string Folder();
} // namespace ModeMarkerFiles

/** Delivers a manager's notices on the message thread. */
class IPresetManagerMessageListener
{
public:
    virtual ~IPresetManagerMessageListener() = default;
    /** Kind 2: manager changed, 1: current preset changed, 0: a part was modified (the
        manager's pending notice). Delivers at once on the message thread, posts otherwise. */
    virtual void PostMessage(IPresetManager& manager, std::int32_t kind) = 0;
    /** Makes (id, slot, voice) the manager's pending notice and delivers it (kind 0): the
        notice is set on the message thread, with the values given here. */
    virtual void PostPartModified(IPresetManager& manager, const PresetDataId& id, std::int32_t slot,
                                  std::int32_t voice);
};

class IPresetManager
{
public:
    /** Hears of preset changes, on the message thread. */
    class IListener
    {
    public:
        virtual ~IListener() = default;
        /** Everything changed: refresh. */
        virtual void OnPresetManagerChanged() = 0;
        /** A preset was loaded or converted. */
        virtual void OnCurrentPresetChanged() = 0;
        /** Every load of a series is done. */
        virtual void OnPresetLoadedAllDone() {}
        /** The current preset (slot 0), a part (slot >= 1) or a child of a part (voice >= 0,
            else -1) was marked modified. */
        virtual void OnPresetPartModified(const PresetDataId& /*id*/, std::int32_t /*slot*/, std::int32_t /*voice*/) {}
    };

    /** The save validation's answer. */
    struct BankNameCheck
    {
        bool accepted = true;
        std::string title;
        std::string message;
    };

    IPresetManager();
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // ---- Identity and modes
    virtual bool IsSignatureInvalid() const { return false; }
    virtual bool IsSoundDesignMode() const { return false; }
    virtual bool IsSoundDesignFilePresent() const { return false; }
    virtual bool IsValidatorMode() const { return false; }
    bool IsSoundDesignerModeAvailable() const { return IsSoundDesignFilePresent(); }
    virtual void SetSoundDesignerMode(bool /*on*/) {}
    /** The product's display name with its version. */
    virtual std::string GetProductName() const;
    virtual bool GetProductInfo(std::string& /*json*/, std::int32_t /*catalogIndex*/) { return false; }
    virtual bool CanConvertSysex() const { return false; }
    virtual bool TracksCurrentPresetInList() const { return false; }
    virtual std::int32_t GetBrowsingMode() const { return 0; }

    // ---- Loading
    /** Passes the request to the owned loader. */
    virtual void RequestPresetLoad(const PresetToLoadInfo& request);
    /** Applies a prepared preset; true when its values were written. */
    virtual bool Load(const PresetData& preset, const PresetToLoadInfo& request);
    /** Opens an undoable preset change (the state before the load). */
    virtual void BeginPresetChange(std::int32_t /*slot*/) {}
    /** Checks the preset before it is applied; its answer never stops a load. */
    virtual bool VerifyPreset(const PresetDataId& /*id*/) { return true; }
    /** VerifyPreset with the whole preset at hand (what a signature covers). */
    virtual bool VerifyPresetData(const PresetData& preset) { return VerifyPreset(preset.id); }
    virtual bool IsRestoringState() const { return false; }
    virtual void SetPresetLoading(bool /*loading*/, std::int32_t /*part*/) {}
    /** True while the loader prepares or applies a request. */
    bool IsLoading() const;
    /** Whether the installed instruments can play the preset (major, then minor). */
    virtual bool IsPresetVersionSupported(const PresetData& preset, std::int32_t instrumentIndex);
    virtual void NotifyBeforePresetStep() {}
    /** The NKS2 viewer: the plug-in's manager has its controller write and show its NKS
        layout; nothing here. */
    virtual void ShowNKS2Viewer() {}

    // ---- The current preset
    virtual PresetData GetCurrentPresetData() const { return mCurrentPresetData; }
    /** The current preset's identity and its parts' identities, without its values: what
        shows which preset is current, without the read of every parameter that
        GetCurrentPresetData makes. */
    virtual PresetData GetCurrentPresetIdentity() const;
    /** Writes the current state as a preset file in the presets folder's "tmp" folder
        (named after the preset) and gives its path; false, reported, when it cannot be
        written. */
    virtual bool SaveCurrentStateToTempFile(std::string& path);
    virtual void SetCurrentPresetData(const PresetData& preset) { mCurrentPresetData = preset; }
    virtual void SetCurrentPreset(const PresetDataId& id, std::int32_t kind);
    /** Sets or clears the modified mark. */
    virtual void MarkModified(bool modified) { mModified = modified; }
    /** Marks a slot's preset (and a part index, -1 none) modified and tells the listeners. */
    virtual void SetPresetModified(std::int32_t slot, std::int32_t part);

    // ---- Conversions between single, multi and slots
    virtual bool ConvertPatchwellSlotToPluginSingle(PresetData& preset, std::int32_t slot, bool keepIdentity);
    virtual bool ConvertPresetToPatchwellSlot(PresetData& preset, std::int32_t slot, bool option);
    virtual bool ConvertSingleToMulti(bool /*duplicateChild*/) { return false; }
    virtual bool ConvertMultiToSingle() { return false; }
    virtual std::vector<PresetData> ConvertSysexFile(const std::string& /*path*/) { return {}; }
    virtual void UpdatePresetNames(IPresetParamWrapper& /*wrapper*/, PresetData& /*preset*/) {}
    virtual bool LoadSingleIntoSlot(const PresetDataId& /*single*/, std::int32_t /*part*/, std::int32_t /*voice*/)
    {
        return false;
    }
    virtual bool LoadPresetIntoSlot(IPresetParamWrapper& /*wrapper*/, std::int32_t /*source*/, std::int32_t /*target*/,
                                    std::int32_t /*part*/)
    {
        return false;
    }
    virtual PresetData ReadPartPresetData(IPresetParamWrapper& /*wrapper*/, std::int32_t /*voice*/,
                                          std::int32_t /*part*/)
    {
        return {};
    }

    // ---- Files, import and the database (built with the browser commands)
    /** The presets root folder. */
    virtual std::string GetPresetFolder() const { return mPresetsFolder; }
    /** The folders the attached files of an imported preset may be written to: the samples
        folder first (a relative path goes below it; empty when there is none, and a relative
        path is then refused), the user presets folder of the preset's instrument and the pack
        pictures folder. */
    virtual std::vector<std::string> GetImportFolders(const PresetDataId& id) const;
    /** The samples folder of the samples manager; empty without one. */
    virtual std::string GetSamplesFolder() const;
    /** The pack pictures folder (mPackImagesFolder when set); empty when there is none. */
    virtual std::string GetPackImagesFolder() const;
    /** Reads an exported archive: its presets go to the user library and the database (the
        pack renamed "_1", "_2"... when taken), the bank picture to "<pack>.png", attached
        files (samples) only into GetImportFolders(), those for the user presets only into
        the preset's own bank. An existing file is never written over: an attached file
        that differs from it gets the first free name "<name>_1", "_2"... and the preset's
        texts that named it follow. A preset whose pack or name is not one safe folder name,
        whose files would land elsewhere (also through a link on the way) or that could not
        be written is refused: its identity goes to `refused`, logged with its name. True
        when every preset was imported. */
    virtual bool Import(const std::string& zipPath, std::vector<PresetData>& presets,
                        std::vector<PresetDataId>& refused);
    /** Writes presets read elsewhere into the user library and the database. */
    virtual void ImportFile(std::vector<PresetData>& presets, bool flag);
    /** Writes the imported presets as user presets, each pack under its first free name, adds
        them to the database and renames the bank picture "__Bank_Image" to the first pack + ".png"
        (StoreImportedPresets). */
    virtual void AddPresetsToDataBase(std::vector<PresetData>& presets, std::int32_t value);
    ExportResult Export(const std::string& zipPath, std::vector<PresetData> presets);
    /** Adds the files that travel with the preset in an export (none here). */
    virtual void GetAdditionalFilesToExport(PresetData& /*preset*/, std::vector<FileToExport>& /*files*/, bool /*flag*/)
    {
    }

    virtual void ImportAdditionalFiles(PresetData& /*preset*/, std::vector<FileToImport>& /*files*/, bool /*flag*/) {}
    /** The save check of a preset's name, author, bank and type: empty fields, the reserved
        bank "factory" (any case, outside sound-design mode) and names that are not one safe
        folder name are refused with a title and a message for the user. */
    virtual BankNameCheck CheckBankName(const PresetDataId& id);
    /** Saves a copy of the record where its identity places it (presets folder / instrument
        / "Factory" or "User" / pack / name; part > 0 saves that part of a multi preset as a
        single) and adds it to the browser's database; then, unless a load is under way or
        the skip-refresh flag is set (it is cleared), the browser runs its query again with
        `refresh`. With keepNames false the display names are first refreshed through the
        wrapper. False, logged, for a record without pack or name, a pack or name that is not
        one safe folder name, no presets folder, or a file that cannot be written. */
    virtual bool SaveToFileFromFullPath(PresetData& preset, std::int32_t part, bool keepNames, std::int32_t refresh);
    /** The sample check of the pack validation: each sample path the preset stores in the
        samples manager's parameters must name a file the manager finds (28 when it is missing,
        33 when it exists in another letter case) whose name passes the name rule (31) and the
        accepted characters (33). Nothing without a samples manager. */
    virtual void ValidatePresetSamples(PresetCheckResultContainer& errors, const PresetData& preset);
    /** Applies the preset to the running instrument; false without a controller. */
    virtual bool ApplyPresetData(const PresetData& /*preset*/) { return false; }
    /** Repairs the macro mappings of the running instrument; true when something was repaired
        (nothing here, without a controller). */
    virtual bool RepairMacroMappings() { return false; }
    /** Creates the macro mappings of a part for macro macroIndex + 1 (with `singleMacro`) or
        for all four; false without a controller (nothing here). */
    virtual bool GenerateMacro(std::int32_t /*part*/, std::int32_t /*macroIndex*/, bool /*singleMacro*/)
    {
        return false;
    }
    /** Rebuilds a part's mappings and macros from the loaded preset; false without a
        controller (nothing here). */
    virtual bool LoadSlotMappings(std::int32_t /*part*/, std::int32_t /*macroIndex*/, bool /*singleMacro*/)
    {
        return false;
    }
    virtual void RecordUsageEvent(const std::string& /*category*/, const std::string& /*action*/,
                                  const std::string& /*json*/, bool /*flag*/)
    {
    }
    /** The browser controller's notice that a fill or an import changed the preset database. */
    virtual void NotifyDatabaseChanged() {}

    // ---- Parameter names through the wrapper
    /** Makes the parameter descriptions of an instrument (a catalog index) available to the
        display texts below; true when they are. False for index 0 and without a controller
        (always here). */
    virtual bool LoadInstrumentParameters(std::int32_t /*catalogIndex*/) { return false; }
    virtual std::string GetParameterDisplayName(std::uint32_t id);
    virtual std::string GetParameterName(std::uint32_t id);
    virtual std::vector<std::uint32_t> GetPartParameterIds(std::int32_t part);
    virtual std::pair<std::string, std::string> GetParameterDisplayTexts(std::uint32_t instrument,
                                                                         const std::string& name, float value);
    virtual std::string GetParameterDisplayNameByName(std::uint32_t instrument, const std::string& name);
    virtual std::vector<std::uint32_t> GetPartParameterIdsWithSet(std::int32_t part, std::int32_t set);

    // ---- Owned parts
    /** The parameter wrapper; throws CException when the manager has none. */
    IPresetParamWrapper& GetPresetParamWrapper() const;
    IPresetParamWrapper* FindPresetParamWrapper() const { return mPresetParamWrapper; }
    void SetPresetParamWrapper(IPresetParamWrapper* wrapper) { mPresetParamWrapper = wrapper; }
    PresetLoader& GetPresetLoader() const { return *mPresetLoader; }
    /** The browser controller, or null until one exists. */
    virtual PresetBrowserController* GetBrowserController() const { return nullptr; }
    /** The browser controller; throws std::runtime_error (kNoBrowserControllerText) when none exists. */
    PresetBrowserController& GetPresetBrowserController() const;
    virtual void SetPresetLastOpenTime(const PresetToLoadInfo& /*request*/) {}
    virtual void NotifyBrowserPresetLoaded(bool /*slot*/) {}
    /** The browsing feedback of the plug-in parameter registered for browsing: 1 while the
        presets are browsed, 0 while the filter categories are (kept in mBrowseFeedback). */
    virtual void SetBrowseFeedback(float value) { mBrowseFeedback = value; }
    /** The type button the browser chose (0 none, 1 to kCategoryButtons - 1) as the value of
        the parameter registered for the category: button / (kCategoryButtons - 1). */
    virtual void SetCategoryFeedback(std::int32_t button)
    {
        const std::int32_t last = kCategoryButtons - 1;
        mCategoryFeedback = static_cast<float>(std::clamp(button, 0, last)) / static_cast<float>(last);
    }
    static constexpr std::int32_t kCategoryButtons = 10;
    /** The reserved filter-mode parameter of the first slot: 1 while the browser shows its
        filtered results (kept in mFilterModeParameter; the plug-in sets its parameter). */
    virtual void SetFilterModeParameter(float value) { mFilterModeParameter = value; }
    /** The MIDI controller the user chose by name: the plug-in sets its MIDI controller
        parameter from it and hands it to the browser controller. */
    virtual void SelectMidiController(const std::string& /*name*/) {}
    float mFilterModeParameter = 0.0f;
    float mBrowseFeedback = 1.0f;
    float mCategoryFeedback = 0.0f;

    // ---- Notices
    void SetMessageListener(IPresetManagerMessageListener* listener) { mMessageListener = listener; }
    /** Delivers or posts a notice of the kind (see IPresetManagerMessageListener). */
    void PostMessage(std::int32_t kind);
    /** Runs a notice now: the listeners hear it (message thread). */
    void DeliverMessage(std::int32_t kind);
    /** Sets the pending notice and posts it (kind 0). */
    void PostPartModified(const PresetDataId& id, std::int32_t slot, std::int32_t voice);

    std::set<IListener*> mListeners;
    /** The current preset has been modified since it was loaded or saved (a loader's worker
        sets it too). */
    std::atomic<bool> mModified{false};
    /** The part being edited, from 1; 0 none. */
    std::int32_t mCurrentPartNumber = 0;
    /** The pending change notice. */
    PresetDataId mNoticeIdentity;
    std::int32_t mNoticeSlot = -1;
    std::int32_t mNoticeVoice = -1;
    std::string mPresetsFolder;
    /** Set around a save whose caller refreshes the browser itself. */
    bool mSkipBrowserRefresh = false;
    /** Set while the information panel's save re-runs the browser's query. */
    bool mInfoUpdateGuard = false;
    /** The current preset's information was rewritten (a playlist preset). */
    bool mCurrentPresetChanged = false;
    /** The pack pictures folder; empty: the Shared folder's. */
    std::string mPackImagesFolder;
    /** Where the user's samples live (not owned; none: imported samples have no place). */
    ISamplesManager* mSamplesManager = nullptr;

protected:
    /** Replaces the owned loader (the manager's constructor picks its kind). */
    void SetPresetLoader(std::unique_ptr<PresetLoader> loader);

    PresetData mCurrentPresetData;

private:
    /** Writes imported presets as user presets (with `namePacks`, each pack under its first
        free name first), adds them to the database and renames the bank picture
        "__Bank_Image" to the first written pack + ".png" unless a picture of that name is
        there. A preset whose file exists already, or one that differs from it only in letter
        case, or that cannot be written is not stored and is logged with its file. Whether
        each was stored. */
    std::vector<bool> StoreImportedPresets(std::vector<PresetData>& presets, bool namePacks);

    std::unique_ptr<PresetLoader> mPresetLoader;
    IPresetParamWrapper* mPresetParamWrapper = nullptr;
    IPresetManagerMessageListener* mMessageListener = nullptr;
};

/** The library's own manager: loads on the caller's thread through its wrapper. */
class BasicPresetManager : public IPresetManager
{
public:
    BasicPresetManager();
    /** Writes through `wrapper` (BasicPresetParamWrapper::Default() when null). */
    explicit BasicPresetManager(IPresetParamWrapper* wrapper);

    bool Load(const PresetData& preset, const PresetToLoadInfo& request) override;

    /** The process-wide default instance. */
    static BasicPresetManager& Default();
};

/** What is thrown (as std::runtime_error) when the browser controller is asked for before one exists. */
inline constexpr const char* kNoBrowserControllerText = "The preset Browser Controller hasn't been created yet";

/** The manager's browser controller; throws std::runtime_error (kNoBrowserControllerText) for a
    null manager or a manager without one. */
PresetBrowserController& RequireBrowserController(const IPresetManager* manager);

} // namespace Quilvane::JuceQuilvaneLib
