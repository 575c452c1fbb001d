#pragma once
// The named MIDI configurations of a controller: the main list (factory
// layouts and the user's own), the fallback list (one per hardware controller
// model), the working copies of the current and the current fallback
// configuration, and their files.
//
// The working copies are the two assignment tables the delivery threads read
// (`GetConfig(0)` the current one, `GetConfig(1)` the fallback one): selecting
// a configuration copies its cells into the table, which republishes them cell
// by cell and keeps its place in memory, so a lookup never reads a list the
// message thread edits. Everything else here runs on the message thread.

#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigXml.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The key of a configuration in a list: two entries of one name differ by their factory flag. */
struct MidiConfigId
{
    std::string name;
    bool factory = false;
    bool operator==(const MidiConfigId& other) const { return name == other.name && factory == other.factory; }
};

class MidiConfigManager
{
public:
    /** Told, on the message thread, of the changes made through the manager. */
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnConfigsChanged() {}
        virtual void OnParamSelectedForAssignment(std::int32_t paramId, bool fallback)
        {
            (void)paramId;
            (void)fallback;
        }
        virtual void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                         bool fallback, float minimum, float maximum)
        {
            (void)paramId;
            (void)controller;
            (void)channel;
            (void)fallback;
            (void)minimum;
            (void)maximum;
        }
        virtual void OnFallbackConfigChanged() {}
    };

    using ConfigList = std::vector<Quilvane::WrapperLib::MidiConfigEntry>;

    static constexpr const char* kEmptyConfigName = "Empty";
    static constexpr const char* kGenericConfigName = "Generic";
    static constexpr std::size_t kControllerModelCount = 16;
    /** The hardware controller models, by the index the per-controller defaults use. */
    static const std::array<const char*, kControllerModelCount> kControllerModels;
    /** The models the configuration toolbar names, in the order its chooser shows them first:
        the generic controller, then the maker's models (indexes 0 and 5 to 13). */
    static std::vector<std::string> KnownControllerNames();
    /** The model name a stored name stands for: a model's other spellings (those of the
        keyboards by size, "Talvex 3", "Pocora MKII", and "Talvex mk2", the name this plug-in
        once described the second generation by) give the model's name; any other name is
        its own. */
    static std::string NormalizeControllerName(const std::string& name);

    MidiConfigManager();
    virtual ~MidiConfigManager();

    // --- Files -----------------------------------------------------------------------------

    /** The folders of the factory file (the installed resources) and of the user's files
        (the temporary folder of the user's data); both default to the process's resources. */
    void SetConfigFolders(const std::string& factoryFolder, const std::string& userFolder);
    std::string FactoryConfigFilePath() const;
    std::string UserConfigFilePath() const;
    std::string UserControllerConfigFilePath() const;
    /** The product's own controller file (the shared folder's "controllers/<product>.xml"),
        whose configurations join every controller load when it exists; none by default. */
    void SetProductControllerFile(const std::string& path) { mProductControllerFile = path; }

    /** The factory file (when asked and present), then the user file (when present); a
        missing file is no error. Anything else at a file's place (a FIFO, a device, a
        folder, a link to nothing) is read as far as the reader allows: it is skipped,
        logged, and the load fails. */
    bool LoadAllMIDIConfigs(bool withFactory);
    /** The user's edits of the controllers' configurations (`UserControllerConfigFilePath`),
        when anything is at that place (as above); true when there is nothing to read. */
    bool LoadUserControllerConfigs(const Quilvane::WrapperLib::MidiParamNameResolver& resolver);
    /** A main-list file: the factory one (its "Default" is "Generic", only layouts are
        accepted, "Empty" is added) or a user one (its "Empty" is left out, its default
        configuration is selected). A user file that fails is remembered: the next save
        keeps it aside as "<file>.broken" before writing a new one. */
    bool LoadMIDIConfigs(const std::string& path, bool isFactory);
    /** The fallback configurations of the hardware controllers' description file (isUser
        false) or of the user's controller file. */
    bool LoadFallbackMIDIConfigs(const std::string& path, const Quilvane::WrapperLib::MidiParamNameResolver& resolver,
                                 bool isUser);
    bool LoadMIDIConfigs(const std::string& path, bool fallback,
                         const Quilvane::WrapperLib::MidiParamNameResolver& resolver, bool isUser);

    /** Writes the user part of the main list (fallback false, after nothing is committed)
        or the whole fallback list (after committing its working copy). The file is written
        beside itself and renamed into place: a failed save leaves the old file whole. */
    bool SaveMIDIConfigs(const std::string& path, bool fallback);
    bool SaveAllMIDIConfigs();
    /** Reads the file again, stores the configuration in its list, makes it the current
        one and saves the file; true when an entry of that key existed before. */
    bool SaveConfigToFile(const Quilvane::WrapperLib::MidiConfigEntry& config, const std::string& path,
                          bool toFallbackList);
    bool SaveConfig(const Quilvane::WrapperLib::MidiConfigEntry& config, bool toFactoryFile);
    /** Saves the current working copy as the user configuration `name` in the user file;
        false when the file could not be written. */
    bool SaveCurrentConfigAs(const std::string& name);

    bool ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name);
    /** Adds the file's configurations as user configurations ("_1" appended while the name
        is taken); `outName` is the added name when there was exactly one. */
    bool ImportMIDIConfigFromFile(const std::string& path, std::string& outName);

    /** The current working copy as the text the host's state carries. */
    std::string GetCurrentConfigAsXml() const;
    /** Selects the list entry equal to the text's configuration, else makes the text's
        configuration an unsaved user working copy; false (logged, nothing changed) when the
        text holds none or is not XML. */
    bool SetCurrentConfigFromXml(const std::string& text);

    // --- Lists and selection -----------------------------------------------------------------

    static int FindConfigIndex(const MidiConfigId& id, const ConfigList& list);
    bool HasConfig(const MidiConfigId& id) const { return FindConfigIndex(id, mConfigList) != -1; }
    bool HasFallbackConfig(const std::string& name) const
    {
        return FindConfigIndex({name, true}, mFallbackConfigs) != -1;
    }
    /** The main-list entry, or null. */
    const Quilvane::WrapperLib::MidiConfigEntry* FindConfig(const MidiConfigId& id) const;
    std::vector<std::string> GetConfigNames(bool factory) const;
    std::uint32_t GetConfigCount() const { return static_cast<std::uint32_t>(mConfigList.size()); }
    /** Stores a copy (its modified mark cleared) in place of the entry of that key, or appends it. */
    void AddOrReplaceConfig(const MidiConfigId& id, const Quilvane::WrapperLib::MidiConfigEntry& config, bool fallback);
    /** Removes a main-list entry; removing the current one selects "Empty". */
    void RemoveConfigEntry(const MidiConfigId& id);

    /** Copies the entry into the current working copy (the first entry when there is none
        of that key; the name shown stays the one asked for). */
    void SetCurrentMidiConfigName(const MidiConfigId& id);
    const std::string& GetCurrentMidiConfigName() const { return mCurrentConfigName; }
    bool IsCurrentConfigFactory() const { return mCurrentConfigFactory; }
    bool IsCurrentConfigModified() const { return mConfigs[0].mModified; }
    /** The first change of a factory working copy makes it a user one under a free name. */
    void MarkConfigChanged(bool fallback);
    /** Stores a modified working copy back into its list as a user entry. */
    void CommitCurrentConfig(bool fallback);

    /** Whether the working copy's cell of (controller, channel) leaves its parameter to the
        parameter's other controllers too; nothing when there is no such cell. */
    void SetAssignmentNonExclusive(bool nonExclusive, std::int32_t controller, std::int32_t channel, bool fallback);
    /** Whether the user may change the working copy's RPN or NRPN assignment of a number and
        channel; nothing when there is none. */
    void SetRpnAssignmentFlag(bool editable, std::int32_t number, std::int32_t channel, bool nrpn, bool fallback);
    void SetRpnAssignmentNonExclusive(bool nonExclusive, std::int32_t number, std::int32_t channel, bool nrpn,
                                      bool fallback);

    void SetCurrentFallbackMidiConfigName(const std::string& name);
    std::string GetCurrentFallbackMidiConfigName() const { return mCurrentFallbackConfigName; }

    /** The user's default for the controller, else the controller's layout, becomes current. */
    Quilvane::WrapperLib::MidiAssignments& SelectConfigForController(const std::string& controllerName);
    /** The model's index in `kControllerModels` (a stored spelling counts as its model's);
        0 after a log line for an unknown name. */
    static std::size_t ControllerIndexOfName(const std::string& name);
    static bool IsGenericControllerName(const std::string& name);

    /** Which working copy answers for a controller: with `mCurrentConfigFirst`, a cell the
        current configuration assigns; else, when asked and a fallback configuration is
        selected, the fallback cell (a read-only fallback answers "none" for a cell it does
        not assign; one named "Default" or "Generic 9 Knobs + 9 Faders" that is not
        read-only yields to a named current configuration); else the current cell, whose
        takeover mode "none" is answered as the global mode (a fallback cell keeps its own,
        "none" included). Reads the
        published tables and rules only: safe on any thread, lock- and allocation-free.
        False when nothing assigns the controller or it is out of range. */
    bool LookupPublished(std::int32_t controller, std::int32_t channel, bool useFallback,
                         Quilvane::WrapperLib::MidiAssignmentEntry& out) const noexcept;
    /** Set during the controller's start-up: a cell of the current configuration wins. */
    std::atomic<bool> mCurrentConfigFirst{false};

    /** Working copy 0 (the current configuration) or any other index (the fallback one). */
    Quilvane::WrapperLib::MidiAssignments& GetConfig(std::int32_t index) { return mConfigs[index == 0 ? 0 : 1]; }
    Quilvane::WrapperLib::MidiAssignments mConfigs[2];

    // --- Listeners ----------------------------------------------------------------------------

    void AddConfigListener(IListener* listener);
    void RemoveConfigListener(IListener* listener);
    virtual void NotifyConfigsChanged();

    /** Clears every learned assignment. */
    void ClearLearnAssignments();
    /** Called on the thread that changed it when another configuration became the current
        one (selected, renamed or read from a state); controllers' values start over. */
    virtual void OnCurrentConfigReplaced() {}

    /** The main list and the fallback list. */
    ConfigList mConfigList;
    ConfigList mFallbackConfigs;
    MidiConfigId mDefaultConfig;
    std::array<std::string, kControllerModelCount> mDefaultConfigPerController;

    /** Read on the processing thread before the assignment table. */
    std::atomic<bool> mLookupEnabled{false};
    bool mConfigsLoaded = false;
    std::string mSelectedController;
    std::size_t mLearnAssignmentCount = 0;

private:
    /** Writes the text next to the file and renames it over the file; logged on failure. */
    static bool WriteConfigFile(const std::string& path, const std::string& text, const char* operation);
    /** Keeps a user file that failed to load aside, once, before it is written over. */
    void KeepBrokenFileAside(const std::string& path);
    /** Reads the file again, stores the configuration and makes it the current one; true
        when an entry of its key existed. */
    bool StoreAndSelect(const Quilvane::WrapperLib::MidiConfigEntry& config, const std::string& path,
                        bool toFallbackList);
    void SelectIntoWorkingCopy(const MidiConfigId& id, bool notifyReplaced);

    /** Publishes what LookupPublished reads of the names and flags. */
    void PublishRules() noexcept;

    static constexpr std::uint8_t kFallbackNamed = 1;
    static constexpr std::uint8_t kFallbackReadOnly = 2;
    static constexpr std::uint8_t kFallbackYields = 4;
    static constexpr std::uint8_t kCurrentNamed = 8;
    std::atomic<std::uint8_t> mRules{0};
    bool mFallbackReadOnly = false;

    std::string mFactoryFolder;
    std::string mUserFolder;
    std::string mProductControllerFile;
    std::string mCurrentConfigName;
    bool mCurrentConfigFactory = false;
    std::string mCurrentFallbackConfigName;
    std::set<std::string> mBrokenFiles;
    std::vector<IListener*> mListeners;
};
} // namespace Quilvane::JuceQuilvaneLib
