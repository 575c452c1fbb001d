#pragma once
// Stand-ins of the preset services the controller's set-up uses: preset
// identities and records, the preset manager (listeners, presets folder,
// browser controller, usage-statistics data kept on this machine) and the
// preset browser controller with a stand-in database file. Their full
// behaviour comes with the preset subsystems.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;

/** A preset's identity. */
struct PresetDataId
{
    PresetDataId() = default;
    PresetDataId(std::string name, std::string bank, std::string type, std::string other, std::int32_t number);

    std::string mName;
    std::string mBank;
    std::string mType;
    std::string mOther;
    std::int32_t mNumber = 0;
    std::string mAuthor = "Unknown";
    std::string mCategory = "Custom";
    std::int32_t mInstrumentIndex = 0;
    std::string mVersion;
    std::int32_t mVariationIndex = -1;
};

/** A preset's content: values by name, data by name, texts, and its identity. */
struct PresetData
{
    PresetDataId mId;
    std::map<std::string, float> mValues;
    std::map<std::string, std::string> mData;
    std::map<std::string, std::string> mTexts;
};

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

class PresetManager : public JuceQuilvaneLib::IPresetManager
{
public:
    explicit PresetManager(BaseController* controller);
    ~PresetManager() override;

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

private:
    BaseController* mController;
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> mBrowserController;
};
} // namespace Quilvane::WrapperLib

namespace Quilvane::JuceQuilvaneLib
{
/** The preset browser's controller. This stand-in keeps the database as a file
    it creates at the given path; the browsing itself comes later. */
class PresetBrowserController
{
public:
    PresetBrowserController(const std::string& databasePath, WrapperLib::PresetManager* presetManager,
                            std::vector<std::string> instruments);
    virtual ~PresetBrowserController();

    /** Fills the instrument list and prepares the database. */
    void Initialize(bool withInstruments, bool populate, bool third);

    const std::string& GetDatabasePath() const { return mDatabasePath; }
    const std::vector<std::string>& GetInstruments() const { return mInstruments; }
    bool IsInitialized() const { return mInitialized; }
    bool WasPopulated() const { return mPopulate; }

    /** Whether the database file was present before this controller opened it. */
    bool mDatabaseExisted = false;

private:
    std::string mDatabasePath;
    WrapperLib::PresetManager* mPresetManager;
    std::vector<std::string> mInstruments;
    bool mInitialized = false;
    bool mPopulate = false;
};
} // namespace Quilvane::JuceQuilvaneLib
