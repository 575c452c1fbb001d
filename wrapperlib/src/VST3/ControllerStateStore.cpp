// The controller's undo glue: which parameter changes become steps of the
// history (with the named groups of the sequencer generators and the voice
// conversion), and the one step a preset load makes; the binding of the
// processors' audio streams; the host's state chunk and the controller's
// preset records (the default preset, the state and the component state);
// and the controller's undo, stream and state faces, which forward here.
//
// The host's state chunk: saving the instrument into one preset record (the
// parts that hold an instrument under their prefix, as in a multi preset),
// reading a chunk back (native, behind foreign bytes, or inside a VST2 bank)
// and applying the record on the message thread through the preset manager.
// A chunk is untrusted input: it is read into a scratch record first and only
// a complete record replaces the controller's state record, so a refused chunk
// leaves the instrument and the last good state as they were.
//
// The default ("init") preset: the user's own default file, else the first
// featured preset of the bank, else the first file of the bank's factory folder.

#include "VST3/ControllerStateStore.h"
#include "VST3/EditorSizeSteps.h"

#include "VST3/BaseController.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/IStateStoreHost.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputHWManager.h"
#include "Processing/ProcessDataManager.h"
#include "VST3/BaseControllerMessageListener.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamNames.h"
#include "Params/TextHash.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInsManager.h"
#include "Undo/ParameterUndoableChange.h"
#include "Undo/PresetUndoableChange.h"
#include "Undo/TemporaryPresetFile.h"
#include "Undo/UndoSystem.h"
#include "Params/HostDetection.h"
#include "VST3/StateStream.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetFillThread.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/BrowserViewState.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/ControllerSlotEngines.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <optional>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSequencerInstrument = 22;
constexpr std::int32_t kVoiceConversionInstrument = 26;
/** The voice-analysis parameter of a track: "Voice" + track + this suffix. */
constexpr const char* kVoiceAnalysisSuffix = "_AnalyseVoice";

struct GeneratorGroup
{
    const char* mName;
    const char* mLabel;
    /** Only a value above 0.5 names the group. */
    bool mOnlyWhenSet;
};
constexpr std::array<GeneratorGroup, 9> kGeneratorGroups{{
    {"ArpSeq_GeneratePitch", "Pitch Random Generation", false},
    {"ArpSeq_GenerateOnOff", "OnOff Random Generation", false},
    {"ArpSeq_GenerateOctave", "Octave Random Generation", false},
    {"ArpSeq_GenerateVelocity", "Velocity Random Generation", false},
    {"ArpSeq_GenerateGateLength", "Gate Length Random Generation", false},
    {"ArpSeq_GenerateSlide", "Slide Random Generation", false},
    {"ArpSeq_ClearPitch", "Sequencer Reset Pitch", false},
    {"ArpSeq_Randomize", "Sequencer Regen", true},
    {"ArpSeq_Apply", "Sequencer Apply Random Values", true},
}};
constexpr std::array<const char*, 7> kStepFamilies{"ArpSeq_Pitch",     "ArpSeq_Octave", "ArpSeq_Velocity",
                                                   "ArpSeq_TrigProba", "ArpSeq_OnOff",  "ArpSeq_GateLength",
                                                   "ArpSeq_Slide"};

/** Reaches the undo system's listener set, which only getters may touch. */
struct IUndoSystemGetterAccess : JuceQuilvaneLib::IUndoSystemGetter
{
    static std::set<JuceQuilvaneLib::IUndoSystem::Listener*>& Listeners(JuceQuilvaneLib::IUndoSystem& system)
    {
        return ListenersOf(system);
    }
};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

/** The controller's slots, as a count of the slot ids. */
constexpr std::int32_t kSlotCount = static_cast<std::int32_t>(ControllerStateStore::kSlots);

/** Recorded changes apply their values through the controller's edit path. */
class ParameterHost : public IParameterUndoHost
{
public:
    ParameterHost(IStateStoreHost& host, ControllerSlotEngines& slots,
                  const std::unique_ptr<PresetManager>& presetManager)
        : mHost(host), mSlots(slots), mPresetManager(presetManager)
    {
    }
    void BeginEdit(std::int32_t, std::int32_t) override {}
    void EndEdit(std::int32_t, std::int32_t) override {}
    void SetParamData(std::int32_t origin, std::int32_t id, const ParamValue& value) override
    {
        mHost.SetParamData(origin, static_cast<std::uint32_t>(id), ParamValue(value));
    }
    const ParameterDescriptor& GetParamDescriptor(std::int32_t id) override
    {
        const std::uint32_t slot = SlotOfParamId(static_cast<std::uint32_t>(id));
        const std::int32_t instrumentId = slot < static_cast<std::uint32_t>(kSlotCount)
                                              ? mSlots.RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex
                                              : 0;
        return InstrumentParamDescArray::GetInstance()
            ->GetSlotDescriptors(static_cast<std::uint32_t>(instrumentId))
            .GetDescriptor(SlotFreeParamId(static_cast<std::uint32_t>(id)));
    }
    BaseParameter& GetParamInterface(std::int32_t id) override
    {
        const auto paramId = static_cast<std::uint32_t>(id);
        BaseParameter* parameter = nullptr;
        if (SlotOfParamId(paramId) < static_cast<std::uint32_t>(kSlotCount))
            parameter = FindParamInterface(paramId, mSlots.Context(static_cast<std::int32_t>(SlotOfParamId(paramId))));
        if (parameter == nullptr)
            CLog::LogParts("internal", CLog::kError, "Param not found (wrong id) ", paramId);
        return *parameter;
    }
    bool HasPresetManager() const override { return mPresetManager != nullptr; }
    void MarkPresetModified(std::int32_t value) override
    {
        if (mPresetManager != nullptr)
            mPresetManager->mModified = value != 0;
    }

private:
    IStateStoreHost& mHost;
    ControllerSlotEngines& mSlots;
    const std::unique_ptr<PresetManager>& mPresetManager;
};

/** Recorded preset loads bring a preset back through a temporary preset file. */
class PresetHost : public IPresetUndoHost
{
public:
    PresetHost(const std::unique_ptr<PresetManager>& presetManager, const ControllerHostFacts& facts)
        : mPresetManager(presetManager), mFacts(facts)
    {
    }
    bool WriteTemporaryPresetFile(std::string& outPath, const JuceQuilvaneLib::PresetData& data) override
    {
        return TemporaryPresetFile::Write(Folder(), data.id.name, ".qlvpreset", StateStream::ToArchiveText(data),
                                          outPath);
    }
    void SetUndoLoad(bool loading) override
    {
        if (mPresetManager != nullptr)
            mPresetManager->mUndoLoad = loading;
    }
    bool HasPresetBrowserController() const override
    {
        return mPresetManager != nullptr && mPresetManager->GetBrowserController() != nullptr;
    }
    void LoadPresetFromPath(const std::string& path) override
    {
        std::ifstream in(path, std::ios::binary);
        const std::string text = StateStream::ReadToEnd(in);
        JuceQuilvaneLib::PresetData data;
        StateStream::ReadFromArchiveText(data, text);
        // A preset is only loaded with a name and a bank: an unnamed state gets the names a
        // saved state gets.
        if (data.id.name.empty() || data.id.packName.empty())
        {
            data.id.name = "STATE";
            data.id.packName = "STATE";
        }
        if (mPresetManager != nullptr)
        {
            PresetToLoadInfo request;
            request.mPath = path;
            mPresetManager->Load(data, request);
        }
    }
    void ClearTemporaryPresetFolder() override
    {
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
    }
    void MarkModified(std::int32_t value) override
    {
        if (mPresetManager != nullptr)
            mPresetManager->mModified = value != 0;
    }
    std::string GetPresetName(const JuceQuilvaneLib::PresetData& data, std::int32_t part) const override
    {
        if (part > 0 && static_cast<std::size_t>(part) <= data.parts.size())
            return data.parts[static_cast<std::size_t>(part - 1)].name;
        return data.id.name;
    }

private:
    std::string Folder() const { return mFacts.mTemporaryFolder + "/undo"; }
    const std::unique_ptr<PresetManager>& mPresetManager;
    const ControllerHostFacts& mFacts;
};

constexpr std::int32_t kSourceEngine = 3;

/** The descriptor of a slot-free id in its list, or null. */
const ParameterDescriptor* FindStreamDescriptor(const ParameterDescriptors& set, std::uint32_t slotFreeId)
{
    const std::uint32_t index = slotFreeId & ~kInternalParamFlag;
    const auto& list = IsInternalParamId(slotFreeId) ? set.mInternalParamDescriptors : set.mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

/** The descriptor set of an instrument; an unknown one has no streams. */
const ParameterDescriptors* StreamsOf(std::int32_t instrumentId)
{
    if (instrumentId <= 0)
        return nullptr;
    return InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrumentId));
}

/** Calls `fn(instrument, slot)` for slot 0, then for each further slot of the
    plug-ins manager whose record holds an instrument. */
template <class Fn>
void ForEachStreamSlot(const std::array<SlotRecord, ControllerStateStore::kSlots>& records,
                       const PlugInsManager* manager, Fn&& fn)
{
    fn(records[0].mInstrumentIndex, 0);
    const std::size_t slots =
        std::min<std::size_t>(manager != nullptr ? manager->GetSlotCount() : 0, ControllerStateStore::kSlots);
    for (std::size_t slot = 1; slot < slots; ++slot)
        if (records[slot].mInstrumentIndex != 0)
            fn(records[slot].mInstrumentIndex, static_cast<std::int32_t>(slot));
}

/** What the history needs besides itself: the parameters driven by an automated macro, the
    last recorded values of parameters whose steps start from their previous recorded value,
    the open voice conversion and the open preset-load step. */
struct UndoState
{
    /** Targets of a macro the host automates: their next change is not recorded. */
    std::set<std::uint32_t> mMacroDriven;
    /** Values after the last recorded change, by parameter name. */
    std::map<std::string, float> mLastFloats;
    std::map<std::string, std::vector<std::uint8_t>> mLastData;
    /** A voice conversion transaction is open. */
    bool mVoiceConversion = false;

    /** How recorded changes reach the controller (they live as long as the controller). */
    std::unique_ptr<IParameterUndoHost> mParameterHost;
    std::unique_ptr<IPresetUndoHost> mPresetHost;

    /** The preset load being recorded as one step. */
    struct PresetLoad
    {
        bool mOpen = false;
        bool mRecordingBefore = true;
        bool mModifiedBefore = false;
        std::int32_t mKind = 0;
        std::shared_ptr<JuceQuilvaneLib::PresetData> mBefore;
    } mPresetLoad;
};
} // namespace

namespace
{
constexpr std::int32_t kChangeFromHost = 2;
/** Change source of the values a preset load applies. */
constexpr std::int32_t kSourcePresetLoad = 8;
constexpr const char* kModifiedKey = "__STATE__RESERVED__MODIFIED";
constexpr const char* kLikedKey = "__STATE__RESERVED__LIKED";
constexpr const char* kPlaylistKey = "__STATE__RESERVED__PL";
constexpr const char* kPlaylistUuidKey = "__STATE__RESERVED__PL__UUID";
constexpr const char* kStageViewKey = "__STATE__RESERVED__STAGE_VIEW";
constexpr const char* kMidiConfigKey = "__STATE__RESERVED__MIDICONFIG";

void Trace(const char* operation, int line)
{
    CLog::LogParts("state", CLog::kDebug, "ControllerState", ":", line, " [", operation, "] ");
}

/** The check form of a caught failure. */
void LogCaught(const char* operation, int line, const char* what)
{
    CLog::LogParts("state", CLog::kError, "ControllerState", ":", line, " [", operation, "] ", "Condition failed  => ",
                   what, "\n", "[LOG] ## ", "false", " = ", 0);
}

/** The general reserved parameter of the editor's size. */
constexpr std::int32_t kGeneralEditorSize = 6;

/** The editor's size parameter: its name and the names of its sizes; none when the
    product has no list of sizes. */
struct EditorSizeList
{
    std::string mName;
    std::vector<std::string> mSteps;
};
std::optional<EditorSizeList> EditorSizes(ControllerSlotEngines& slots)
{
    const std::optional<std::uint32_t> id = slots.GetGeneralParamId(kGeneralEditorSize, 0);
    if (!id)
        return std::nullopt;
    const ParameterDescriptor& descriptor = slots.DescriptorOf(*id);
    if (!descriptor.IsList() || descriptor.GetItemCount() == 0)
        return std::nullopt;
    return EditorSizeList{descriptor.mName.str(), descriptor.mItemList->mTexts};
}

bool StateDebugEnabled()
{
    return CLog::GetInstance()->IsEnabled("state", CLog::kDebug);
}

/** The folder of the state dumps: the user's data beside the preferences, never the
    installed bundle. */
std::string StateDumpFolder(const ControllerHostFacts& facts)
{
    std::error_code error;
    std::filesystem::create_directories(facts.mTemporaryFolder, error);
    return facts.mTemporaryFolder;
}

/** A record as the state writes it into a dump file (only while "state" admits debug lines). */
void DumpStateRecord(const ControllerHostFacts& facts, const JuceQuilvaneLib::PresetData& record,
                     const std::string& fileName)
{
    if (!StateDebugEnabled())
        return;
    std::ofstream out(StateDumpFolder(facts) + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (out.is_open())
    {
        const std::string text = StateStream::ToArchiveText(record);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

/** The bytes of a host's stream from its position on into a dump file; the position stays. */
void DumpStateBytes(const ControllerHostFacts& facts, IBStream& stream, const std::string& fileName)
{
    std::ofstream out(StateDumpFolder(facts) + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return;
    int64 position = 0;
    int64 end = 0;
    stream.tell(&position);
    stream.seek(0, IBStream::kIBSeekEnd, &end);
    if (end == 0)
    {
        CLog::LogParts("state", CLog::kError, "Error when writing file to stream");
        stream.seek(position, IBStream::kIBSeekSet, nullptr);
        return;
    }
    stream.seek(position, IBStream::kIBSeekSet, nullptr);
    const std::string bytes = StateStream::ReadRest(stream);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.seek(position, IBStream::kIBSeekSet, nullptr);
}

/** The value of an entry of the record's text map, when it is there; the entry is removed
    from `taken` (the record itself, or null for a record that is only read). */
std::optional<std::string> TakeText(const JuceQuilvaneLib::PresetData& data, JuceQuilvaneLib::PresetData* taken,
                                    const char* key)
{
    const auto found = data.textValues.find(key);
    if (found == data.textValues.end())
        return std::nullopt;
    std::string value = found->second;
    if (taken != nullptr)
        taken->textValues.erase(key);
    return value;
}

/** Whether applying the record takes any of the browser's state entries out of it. */
bool HoldsTakenKeys(const JuceQuilvaneLib::PresetData& data)
{
    for (const char* key : {kLikedKey, kPlaylistKey, kPlaylistUuidKey, kStageViewKey, kModifiedKey})
        if (data.textValues.count(key) != 0)
            return true;
    return false;
}

/** The default-preset records read in this process, by file: every instance that reads the
    same text of the same file holds the same read-only record. A record lives as long as an
    instance holds it, and the one handed out last also while none does: a host that scans a
    bundle and then makes its instance, or replaces one instance by the next, starts each
    instance without reading the same file's text again. */
class SharedDefaultRecords
{
public:
    /** The record of the file's text, read (and brought up to date) when no instance holds
        it; reading errors pass to the caller. */
    static std::shared_ptr<const JuceQuilvaneLib::PresetData> Get(const std::string& path, const std::string& text)
    {
        static SharedDefaultRecords records;
        return records.Find(path, text);
    }

private:
    struct Key
    {
        std::string mPath;
        std::size_t mSize;
        std::size_t mHash;
        bool operator<(const Key& other) const
        {
            return std::tie(mPath, mSize, mHash) < std::tie(other.mPath, other.mSize, other.mHash);
        }
    };

    std::shared_ptr<const JuceQuilvaneLib::PresetData> Find(const std::string& path, const std::string& text)
    {
        const Key key{path, text.size(), static_cast<std::size_t>(HashText(text))};
        std::lock_guard<std::mutex> lock(mMutex);
        if (const auto found = mRecords.find(key); found != mRecords.end())
            if (std::shared_ptr<const JuceQuilvaneLib::PresetData> held = found->second.lock())
            {
                mLast = held;
                return held;
            }
        auto read = std::make_shared<JuceQuilvaneLib::PresetData>();
        StateStream::ReadFromArchiveText(*read, text);
        JuceQuilvaneLib::PresetData::ApplyLegacyConversions(*read);
        // The record kept last is let go first, so that only the new one outlives its instances.
        mLast = read;
        for (auto entry = mRecords.begin(); entry != mRecords.end();)
            entry = entry->second.expired() ? mRecords.erase(entry) : std::next(entry);
        mRecords[key] = read;
        return read;
    }

    std::mutex mMutex;
    std::map<Key, std::weak_ptr<const JuceQuilvaneLib::PresetData>> mRecords;
    /** The record handed out last, kept while no instance holds it. */
    std::shared_ptr<const JuceQuilvaneLib::PresetData> mLast;
};

/** The ids the names of a shared default-preset record were last found under, with the
    revision of the name table they were found in: the next instance that applies the same
    record while the table keeps that revision takes them instead of searching each name. */
class SharedRecordIds
{
public:
    using Ids = std::vector<std::optional<std::uint32_t>>;

    /** The kept ids of the record (its names in the order ApplyValues looks them up) under
        that revision; false, with `ids` untouched, when none are kept. */
    static bool Find(const std::shared_ptr<const JuceQuilvaneLib::PresetData>& record, std::uint64_t revision, Ids& ids)
    {
        SharedRecordIds& kept = Instance();
        std::lock_guard<std::mutex> lock(kept.mMutex);
        // A record still alive is the only one at its address: the one the ids were found for.
        if (kept.mRecord.lock() != record || kept.mRevision != revision)
            return false;
        ids = kept.mIds;
        return true;
    }

    static void Keep(const std::shared_ptr<const JuceQuilvaneLib::PresetData>& record, std::uint64_t revision,
                     const Ids& ids)
    {
        SharedRecordIds& kept = Instance();
        std::lock_guard<std::mutex> lock(kept.mMutex);
        kept.mRecord = record;
        kept.mRevision = revision;
        kept.mIds = ids;
    }

private:
    static SharedRecordIds& Instance()
    {
        static SharedRecordIds kept;
        return kept;
    }

    std::mutex mMutex;
    std::weak_ptr<const JuceQuilvaneLib::PresetData> mRecord;
    std::uint64_t mRevision = 0;
    Ids mIds;
};
} // namespace

namespace
{
namespace fs = std::filesystem;
namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start))
    {
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    parts.push_back(path.substr(start));
    return parts;
}

/** The first featured preset of the bank listed in the featured file; empty when none. A file
    that cannot be parsed is logged (with its name and line) and lists nothing. */
std::string FeaturedPreset(const std::string& file, const std::string& product, const std::string& bank)
{
    rapidxml::xml_document<> document;
    std::string buffer;
    try
    {
        if (!xml_tools::ReadXmlFile(file, document, buffer, false))
            return {};
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("init", CLog::kError, "Featured presets list skipped: ", error.what());
        return {};
    }
    const rapidxml::xml_node<>* root = document.first_node();
    if (root == nullptr)
        return {};
    const bool everyItem = product == Catalog::GetDisplayName(60, false);
    for (const rapidxml::xml_node<>* item = root->first_node("item"); item != nullptr;
         item = item->next_sibling("item"))
    {
        const rapidxml::xml_attribute<>* attribute = item->first_attribute("path");
        if (attribute == nullptr)
            continue;
        const std::string path(attribute->value(), attribute->value_size());
        // The installed list writes paths from the presets folder with a leading "/"; that slash
        // opens no component of its own.
        const std::vector<std::string> parts = SplitPath(path.empty() || path[0] != '/' ? path : path.substr(1));
        if (everyItem ||
            (parts.size() >= 2 && parts[0] == product && (bank.empty() || (parts.size() >= 3 && parts[2] == bank))))
            return path;
    }
    return {};
}

/** The first regular file of the folder whose name does not begin with a dot, in listing order. */
std::string FirstFactoryFile(const std::string& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return {};
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (!name.empty() && name[0] != '.' && fs::is_regular_file(entry->path(), error))
            return name;
    }
    return {};
}

std::string InitPresetPath(const std::string& bank, const std::string& root, const std::string& product)
{
    std::error_code error;
    // Without a resources folder there is no user default file (the path would name the system's /tmp).
    const bool hasResources = !stlutils::GetParentPath(Resources::GetInstance()->GetResourcesFolder()).empty();
    const std::string userDefault = JuceQuilvaneLib::PresetData::GetDefaultPresetPath(bank);
    if (hasResources && fs::exists(userDefault, error))
        return userDefault;
    const std::string featuredFile =
        fs::weakly_canonical(fs::path(root + "/" + product + "/" + "presets.featured.xml"), error).string();
    if (!error && fs::exists(featuredFile, error))
    {
        const std::string featured = FeaturedPreset(featuredFile, product, bank);
        if (!featured.empty())
            return featured;
    }
    const std::string factoryBank = bank.empty() ? std::string("Factory") : bank;
    const std::string name = FirstFactoryFile(root + "/" + product + "/Factory/" + factoryBank + "/");
    return name.empty() ? std::string() : product + "/Factory/" + factoryBank + "/" + name;
}
} // namespace

/** A playlist restored from the host's state while the preset database still opens: selected
    once it has arrived, saved as it stands meanwhile; a later restore replaces it. */
struct PendingPlaylist
{
    std::string mName;
    std::optional<std::string> mUuid;
    bool mRan = false;
    bool mSelected = false;
    bool mWaited = false;
};

struct ControllerStateStore::Records
{
    std::shared_ptr<PendingPlaylist> mPendingPlaylist;
    /** Declared before the history: recorded changes refer to its undo hosts. */
    UndoState mUndoState;
    std::unique_ptr<UndoSystem> mUndoSystem = std::make_unique<UndoSystem>();
    /** The default-preset record: the one all instances share until this one writes it. */
    struct DefaultRecord
    {
        std::shared_ptr<const JuceQuilvaneLib::PresetData> mShared;
        JuceQuilvaneLib::PresetData mOwn;

        const JuceQuilvaneLib::PresetData& Get() const { return mShared != nullptr ? *mShared : mOwn; }
        /** The instance's own record, copied from the shared one on the first write. */
        JuceQuilvaneLib::PresetData& Edit()
        {
            if (mShared != nullptr)
            {
                mOwn = *mShared;
                mShared.reset();
            }
            return mOwn;
        }
        void Share(std::shared_ptr<const JuceQuilvaneLib::PresetData> record)
        {
            mOwn = JuceQuilvaneLib::PresetData();
            mShared = std::move(record);
        }
    } mDefaultRecord;
    /** The state record and the component-state record. */
    std::array<JuceQuilvaneLib::PresetData, 2> mPresetRecords;
    std::uint32_t mSetStateCount = 0;
    /** Counts applied state records (setState waits for the message thread with it). */
    std::atomic<std::uint32_t> mAppliedStates{0};
    std::int32_t mStateRestoreCount = 0;
    std::atomic<bool> mStateRestored{false};
    bool mInitialStateResult = false;
};

ControllerStateStore::ControllerStateStore(IStateStoreHost& host, const Collaborators& collaborators)
    : mHost(host), mWith(collaborators), mRecords(new Records)
{
}

ControllerStateStore::~ControllerStateStore()
{
    delete mRecords;
}

UndoSystem* ControllerStateStore::GetUndoSystem()
{
    return mRecords->mUndoSystem.get();
}

void ControllerStateStore::RecordUndoableChange(std::int32_t source, std::uint32_t id, const ParamValue& value,
                                                bool skipEligibility)
{
    if (source == 6 || !mUndoEnabled || mRecords->mUndoSystem == nullptr)
        return;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "GetSlotIdFromParamId", " out of range slot id ", "\n", "[LOG] ## ",
                       "outSlotId", " = ", slot, "\n", "[LOG] ## ", "mSlotNb", " = ", kSlotCount);
        return;
    }
    const std::int32_t instrument = mWith.mSlotEngines.RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex;
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrument));
    if (set == nullptr)
        return;
    const ParameterDescriptor& descriptor = set->GetDescriptor(SlotFreeParamId(id));
    const std::string& name = descriptor.mName;
    if (name.empty())
        return;
    UndoState& state = mRecords->mUndoState;
    // A target of a macro the host automates: its change belongs to the macro's automation.
    if (state.mMacroDriven.erase(id) > 0)
        return;

    UndoSystem& undo = *mRecords->mUndoSystem;
    if (instrument == kSequencerInstrument && StartsWith(name, "ArpSeq_"))
    {
        for (const GeneratorGroup& group : kGeneratorGroups)
            if (name == group.mName && (!group.mOnlyWhenSet || (value.IsFloat() && value.GetFloat() > 0.5f)))
                undo.SetNextTransactionName(group.mLabel);
        const bool stepParameter = std::any_of(kStepFamilies.begin(), kStepFamilies.end(),
                                               [&](const char* family) { return StartsWith(name, family); });
        // A generator rewrites many steps: they join the generator's step.
        if (stepParameter && source == 3 && !undo.HasFreshTransactionName() && !undo.WouldStartNewTransaction())
            return;
    }
    if (instrument == kVoiceConversionInstrument)
        for (int track = 1; track <= 10; ++track)
        {
            const std::string voice = "Voice" + std::to_string(track);
            if (name == voice + kVoiceAnalysisSuffix && value.EqualsFloat(1.0f))
            {
                undo.BeginTransaction("Track " + std::to_string(track) + " Convert To Synthesis", true);
                state.mVoiceConversion = true;
            }
            else if (state.mVoiceConversion && name == voice + "_WavetableVoicePath")
            {
                undo.EndTransaction(false);
                state.mVoiceConversion = false;
            }
        }

    BaseParameter* parameter = FindParamInterface(id, mWith.mSlotEngines.Context(static_cast<std::int32_t>(slot)));
    if (parameter == nullptr)
        return;
    ParamValue before = parameter->GetValue();
    if (descriptor.HasFlag(ParameterDescriptor::kSavedInPreset))
    {
        // Steps of such parameters start from the last recorded value, whatever silent
        // changes happened in between.
        if (value.IsFloat())
        {
            // Looked up before it is entered: a parameter met before costs no new node.
            if (const auto entry = state.mLastFloats.find(name); entry != state.mLastFloats.end())
            {
                before = ParamValue(entry->second);
                entry->second = value.GetFloat();
            }
            else
                state.mLastFloats.emplace(name, value.GetFloat());
        }
        else
        {
            std::vector<std::uint8_t> bytes(value.GetData(), value.GetData() + value.GetSize());
            const auto [entry, inserted] = state.mLastData.emplace(name, bytes);
            if (!inserted)
            {
                before = ParamValue(entry->second.data(), entry->second.size());
                entry->second = std::move(bytes);
            }
        }
    }
    if (!skipEligibility)
    {
        const std::uint64_t flags = descriptor.mFlags;
        const bool sourceAllows = (source == 3 && (flags & 0x4000) == 0) || source == 5 || source == 9 ||
                                  source == 10 || (source >= 11 && (flags & 0x2000) == 0);
        if (undo.IsBusy() || !undo.IsEnabled() || mWith.mApplyingPresetData.load() || (flags & 0x20) != 0 ||
            (flags & 0x82) == 0 || !sourceAllows)
            return;
    }
    if (before == value)
        return;
    if (!state.mParameterHost)
        state.mParameterHost = std::make_unique<ParameterHost>(mHost, mWith.mSlotEngines, mWith.mPresetManager);
    undo.AddChange(
        std::make_unique<ParameterUndoableChange>(static_cast<std::int32_t>(id), before, value, *state.mParameterHost));
}

void ControllerStateStore::SetUndoEnabled(bool enabled, bool clearWhenDisabling)
{
    mUndoEnabled = enabled;
    if (!enabled && clearWhenDisabling && mRecords->mUndoSystem != nullptr)
        mRecords->mUndoSystem->Clear();
}

void ControllerStateStore::BeginPresetLoadUndo(std::int32_t kind)
{
    UndoState::PresetLoad& load = mRecords->mUndoState.mPresetLoad;
    if (load.mOpen || mRecords->mUndoSystem == nullptr || mRecords->mUndoSystem->IsBusy() ||
        mWith.mApplyingPresetData.load() || !mWith.mLifecycle.IsInitialized() || !mUndoEnabled ||
        mWith.mPresetManager.get() == nullptr)
        return;
    JuceQuilvaneLib::RequireBrowserCore(*mWith.mPresetManager.get());
    load.mRecordingBefore = mRecords->mUndoSystem->IsEnabled();
    mRecords->mUndoSystem->SetEnabled(false);
    load.mKind = kind;
    load.mBefore = std::make_shared<JuceQuilvaneLib::PresetData>(BuildPresetDataFromParameters());
    load.mBefore->id = mWith.mPresetManager.get()->mCurrentPreset;
    load.mBefore->parts = mWith.mPresetManager.get()->mCurrentParts;
    load.mBefore->subParts = mWith.mPresetManager.get()->mCurrentSubParts;
    load.mModifiedBefore = mWith.mPresetManager.get()->mModified;
    load.mOpen = true;
}

void ControllerStateStore::EndPresetLoadUndo()
{
    if (!mUndoEnabled || mRecords->mUndoSystem == nullptr)
        return;
    UndoState::PresetLoad& load = mRecords->mUndoState.mPresetLoad;
    if (mWith.mApplyingPresetData.load() || !mWith.mLifecycle.IsInitialized())
    {
        // A restored state starts a new history.
        mRecords->mUndoSystem->Clear();
        return;
    }
    if (!load.mOpen || mRecords->mUndoSystem->IsBusy() || mWith.mPresetManager.get() == nullptr)
        return;
    auto after = std::make_shared<JuceQuilvaneLib::PresetData>(BuildPresetDataFromParameters());
    after->id = mWith.mPresetManager.get()->mCurrentPreset;
    after->parts = mWith.mPresetManager.get()->mCurrentParts;
    after->subParts = mWith.mPresetManager.get()->mCurrentSubParts;
    mRecords->mUndoSystem->SetEnabled(load.mRecordingBefore);
    UndoState& state = mRecords->mUndoState;
    if (!state.mPresetHost)
        state.mPresetHost = std::make_unique<PresetHost>(mWith.mPresetManager, mWith.mLifecycle.Facts());
    mRecords->mUndoSystem->AddChange(std::make_unique<PresetUndoableChange>(
        *state.mPresetHost, load.mModifiedBefore, std::move(load.mBefore), std::move(after), load.mKind));
    load.mKind = 0;
    load.mOpen = false;
}

JuceQuilvaneLib::IUndoSystem* ControllerStateStore::GetEditHistory()
{
    return GetUndoSystem();
}

void ControllerStateStore::AddUndoListener(JuceQuilvaneLib::IUndoSystem::Listener* listener)
{
    UndoSystem* undo = GetUndoSystem();
    if (undo != nullptr && listener != nullptr)
        IUndoSystemGetterAccess::Listeners(*undo).insert(listener);
}

void ControllerStateStore::RemoveUndoListener(JuceQuilvaneLib::IUndoSystem::Listener* listener)
{
    UndoSystem* undo = GetUndoSystem();
    if (undo != nullptr)
        IUndoSystemGetterAccess::Listeners(*undo).erase(listener);
}

// ---------------------------------------------------------------------------
// The audio streams of the processors: each stream parameter of an instrument
// names a stream id (the processor's auxiliary output), whose samples the
// processing thread writes into the slot's stream buffer of that id. Binding
// notes the slot's instrument, by which the editor's readers find the buffer
// (FindBoundStream), and tells the parameter's listeners (its data holds the
// buffer's address, which nothing reads back: the engine writes its outputs,
// not through the parameter, and the editor asks FindBoundStream).

void ControllerStateStore::BindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    const ParameterDescriptors* set = StreamsOf(instrumentId);
    if (set == nullptr || slot < 0 || slot >= kSlotCount)
        return;
    const std::vector<FeedbackQueueEntry>* buffers =
        mWith.mProcessDataManager.get() != nullptr
            ? &mWith.mProcessDataManager.get()->GetSlotQueues(static_cast<std::uint32_t>(slot)).mFeedbackQueues
            : nullptr;
    std::vector<std::int32_t> usedIds;
    for (const std::uint32_t slotFreeId : set->mStreamParams)
    {
        const ParameterDescriptor* descriptor = FindStreamDescriptor(*set, slotFreeId);
        if (descriptor == nullptr)
        {
            CLog::LogParts("parameters", CLog::kError, "Can't send engine value to controller: param ", slotFreeId,
                           " doesn't exist in slot ", slot);
            return;
        }
        const std::int32_t streamId = descriptor->mStreamId;
        if (std::find(usedIds.begin(), usedIds.end(), streamId) != usedIds.end())
            throw CException("Multiple streams define the same id for their \"stream\" attribute.", "BaseController",
                             __LINE__);
        usedIds.push_back(streamId);
    }
    // The editor's readers find the rings through FindBoundStream from now on.
    if (mBoundStreams.size() < static_cast<std::size_t>(kSlotCount))
        mBoundStreams.resize(static_cast<std::size_t>(kSlotCount), 0);
    mBoundStreams[static_cast<std::size_t>(slot)] = instrumentId;
    for (const std::uint32_t slotFreeId : set->mStreamParams)
    {
        const std::int32_t streamId = FindStreamDescriptor(*set, slotFreeId)->mStreamId;

        const std::uint32_t id = ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot));
        std::uint32_t size = 0;
        const std::uint8_t* data = nullptr;
        bool touched = false;
        mWith.mSlotEngines.GetInternalParamData(id, size, data, touched);
        if (buffers == nullptr || streamId < 0 || static_cast<std::size_t>(streamId) >= buffers->size())
            continue;
        const SampleFifo* buffer = (*buffers)[static_cast<std::size_t>(streamId)].mRing.get();
        // The parameter's own data holds the address at once; the road of a value
        // stores it again and tells the parameter's listeners.
        if (data != nullptr && size >= sizeof buffer)
            std::memcpy(const_cast<std::uint8_t*>(data), &buffer, sizeof buffer);
        mHost.SetParamData(kSourceEngine, id, ParamValue(&buffer, sizeof buffer));
    }
}

void ControllerStateStore::UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    const ParameterDescriptors* set = StreamsOf(instrumentId);
    if (set == nullptr || slot < 0 || slot >= kSlotCount)
        return;
    if (static_cast<std::size_t>(slot) < mBoundStreams.size() &&
        mBoundStreams[static_cast<std::size_t>(slot)] == instrumentId)
        mBoundStreams[static_cast<std::size_t>(slot)] = 0;
    const std::uint8_t none[8] = {};
    for (const std::uint32_t slotFreeId : set->mStreamParams)
        if (FindStreamDescriptor(*set, slotFreeId) != nullptr)
            mHost.SetParamData(kSourceEngine, ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot)),
                               ParamValue(none, sizeof none));
}

SampleFifo* ControllerStateStore::FindBoundStream(std::uint32_t streamParamId) const
{
    const std::uint32_t slot = SlotOfParamId(streamParamId);
    if (slot >= mBoundStreams.size() || mWith.mProcessDataManager.get() == nullptr)
        return nullptr;
    const ParameterDescriptors* set = StreamsOf(mBoundStreams[slot]);
    const std::uint32_t slotFreeId = SlotFreeParamId(streamParamId);
    if (set == nullptr || set->mStreamParams.count(slotFreeId) == 0)
        return nullptr;
    const ParameterDescriptor* descriptor = FindStreamDescriptor(*set, slotFreeId);
    const std::vector<FeedbackQueueEntry>& rings = mWith.mProcessDataManager.get()->GetSlotQueues(slot).mFeedbackQueues;
    if (descriptor == nullptr || descriptor->mStreamId < 0 ||
        static_cast<std::size_t>(descriptor->mStreamId) >= rings.size())
        return nullptr;
    return rings[static_cast<std::size_t>(descriptor->mStreamId)].mRing.get();
}

void ControllerStateStore::PrepareStreamsForRate(float rate)
{
    if (mWith.mProcessDataManager.get() == nullptr)
        return;
    for (std::uint32_t list = 0; list < ProcessDataManager::kSlotIndexCount; ++list)
        for (FeedbackQueueEntry& stream : mWith.mProcessDataManager.get()->GetSlotQueues(list).mFeedbackQueues)
            stream.mRing->SetSampleRate(rate);
    ForEachStreamSlot(mWith.mSlotEngines.Slots(), mWith.mPlugInsManager.get(),
                      [this](std::int32_t instrument, std::int32_t slot) { BindSlotStreams(instrument, slot); });
}

void ControllerStateStore::UnbindAllSlotStreams()
{
    ForEachStreamSlot(mWith.mSlotEngines.Slots(), mWith.mPlugInsManager.get(),
                      [this](std::int32_t instrument, std::int32_t slot) { UnbindSlotStreams(instrument, slot); });
}

// ---------------------------------------------------------------------------
// The controller's undo faces

IPresetLoadHistory& BaseController::PresetLoadHistory()
{
    return *mStateStore;
}

UndoSystem* BaseController::GetUndoSystem()
{
    return mStateStore->GetUndoSystem();
}

// ---------------------------------------------------------------------------
// The controller's stream faces

SampleFifo* BaseController::FindBoundStream(std::uint32_t streamParamId) const
{
    return mStateStore->FindBoundStream(streamParamId);
}

// ---------------------------------------------------------------------------
// The preset records

const JuceQuilvaneLib::PresetData& ControllerStateStore::GetDefaultPresetData() const
{
    return mRecords->mDefaultRecord.Get();
}

JuceQuilvaneLib::PresetData& ControllerStateStore::EditDefaultPresetData()
{
    return mRecords->mDefaultRecord.Edit();
}

void ControllerStateStore::ClearDefaultPresetData()
{
    mRecords->mDefaultRecord.Share(nullptr);
}

JuceQuilvaneLib::PresetData& ControllerStateStore::GetStatePresetData()
{
    return mRecords->mPresetRecords[0];
}

JuceQuilvaneLib::PresetData& ControllerStateStore::GetComponentStatePresetData()
{
    return mRecords->mPresetRecords[1];
}

bool ControllerStateStore::IsStateRestored() const
{
    return mRecords->mStateRestored;
}

std::int32_t ControllerStateStore::GetStateRestoreCount() const
{
    return mRecords->mStateRestoreCount;
}

std::uint32_t ControllerStateStore::GetSetStateCount() const
{
    return mRecords->mSetStateCount;
}

void ControllerStateStore::SetInitialStateResult(bool applied)
{
    mRecords->mInitialStateResult = applied;
}

// ---------------------------------------------------------------------------
// Building and applying records

namespace
{
/** The parameter's value when a state saves it; null for one it does not save, and for the
    MIDI CC helpers and the program-change parameters, which only relay MIDI. */
const ParamValue* SavedStateValue(const ParameterDescriptor& descriptor, std::uint32_t id, const SlotData& context)
{
    if (!descriptor.HasFlag(ParameterDescriptor::kSavedInState) || descriptor.mIsMidiCCHelper)
        return nullptr;
    BaseParameter* parameter = FindParamInterface(id, context);
    return parameter != nullptr ? &parameter->GetValue() : nullptr;
}

/** The set of slot 0's instrument; null when it has none. */
const ParameterDescriptors* SlotZeroDescriptors(const ControllerSlotEngines& slots)
{
    return InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(slots.RecordInUse(0).mInstrumentIndex));
}

/** A parameter of a part (slot 1 or 2) named with the part's prefix ("_Slot1_" ...). */
struct PartParam
{
    const ParameterDescriptor* mDescriptor = nullptr;
    std::uint32_t mId = 0; // the id in the part's slot
    std::uint32_t mSlot = 0;
};

/** The part parameter a prefixed name stands for; none for another name, or for a part
    without an instrument or without that parameter. */
std::optional<PartParam> FindPartParam(const ControllerSlotEngines& slots, const std::string& name)
{
    for (std::uint32_t slot = 1; slot < 3; ++slot)
    {
        const std::string prefix = ParamNames::GetSlotParamPrefix(slot);
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
            static_cast<std::uint32_t>(slots.RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex));
        const std::optional<std::uint32_t> found =
            set != nullptr ? set->FindParamId(std::string_view(name).substr(prefix.size())) : std::nullopt;
        if (!found)
            return std::nullopt;
        return PartParam{&set->GetDescriptor(*found), ParamIdInSlot(*found, slot), slot};
    }
    return std::nullopt;
}

/** A value into the record's map of its kind, under `name`. */
void PutValue(JuceQuilvaneLib::PresetData& record, const std::string& name, const ParamValue& value)
{
    if (value.IsFloat())
        record.values.insert_or_assign(name, value.GetFloat());
    else
        record.textValues.insert_or_assign(
            name, std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize()));
}

/** The parts (1, 2) whose slot holds an instrument with parameters. */
std::vector<std::uint32_t> PartsHoldingAnInstrument(const ControllerSlotEngines& slots)
{
    std::vector<std::uint32_t> parts;
    for (std::uint32_t slot = 1; slot < 3; ++slot)
    {
        const std::int32_t instrument = slots.RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex;
        if (instrument > 0 && InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
                                  static_cast<std::uint32_t>(instrument)) != nullptr)
            parts.push_back(slot);
    }
    return parts;
}

/** A part's saved values into the record's maps, each under the part's prefix. */
void CollectPartValues(ControllerSlotEngines& slots, std::uint32_t slot, JuceQuilvaneLib::PresetData& record)
{
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(slots.RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex));
    if (set == nullptr)
        return;
    const SlotData context = slots.Context(static_cast<std::int32_t>(slot));
    const auto add = [&](const ParameterDescriptor& descriptor, std::uint32_t id) {
        const ParamValue* saved = SavedStateValue(descriptor, id, context);
        if (saved != nullptr && !descriptor.mName.empty())
            PutValue(record, ParamNames::MakeSlotParamName(slot, descriptor.mName.str()), *saved);
    };
    for (std::size_t i = 0; i < set->mVstParamDescriptors.size(); ++i)
        add(set->mVstParamDescriptors[i], MakeVstParamId(slot, static_cast<std::uint32_t>(i)));
    for (std::size_t i = 0; i < set->mInternalParamDescriptors.size(); ++i)
        add(set->mInternalParamDescriptors[i], MakeInternalParamId(slot, static_cast<std::uint32_t>(i)));
}
} // namespace

JuceQuilvaneLib::PresetData ControllerStateStore::GetCurrentPresetData()
{
    JuceQuilvaneLib::PresetData record;
    if (mWith.mPresetManager == nullptr)
    {
        record.id.name = "Unknown";
        record.id.packName = "Custom";
        record.id.instrumentIndex = -1;
        record.id.variationIndex = -1;
        return record;
    }
    record = BuildPresetDataFromParameters();
    record.id = mWith.mPresetManager->mCurrentPreset;
    record.parts = mWith.mPresetManager->mCurrentParts;
    record.subParts = mWith.mPresetManager->mCurrentSubParts;
    return record;
}

JuceQuilvaneLib::PresetData ControllerStateStore::BuildPresetDataFromParameters()
{
    JuceQuilvaneLib::PresetData record;
    CollectStateValues(record, nullptr);
    return record;
}

JuceQuilvaneLib::PresetData ControllerStateStore::ReadPresetValues(const std::vector<std::string>& names)
{
    JuceQuilvaneLib::PresetData record;
    const ParameterDescriptors* set = SlotZeroDescriptors(mWith.mSlotEngines);
    if (set == nullptr)
        return record;
    const SlotData context = mWith.mSlotEngines.Context(0);
    for (const std::string& name : names)
    {
        const std::optional<std::uint32_t> found = set->FindParamId(name);
        // A part's values, under the part's prefix, are read from the part.
        const std::optional<PartParam> part = found ? std::nullopt : FindPartParam(mWith.mSlotEngines, name);
        if (!found && !part)
            continue;
        const ParamValue* value =
            part ? SavedStateValue(*part->mDescriptor, part->mId,
                                   mWith.mSlotEngines.Context(static_cast<std::int32_t>(part->mSlot)))
                 : SavedStateValue(set->GetDescriptor(*found), ParamIdInSlot(*found, 0), context);
        if (value != nullptr)
            PutValue(record, name, *value);
    }
    return record;
}

bool ControllerStateStore::CollectStateValues(JuceQuilvaneLib::PresetData& record,
                                              JuceQuilvaneLib::PresetData::NamedValues* floats)
{
    const ParameterDescriptors* set = SlotZeroDescriptors(mWith.mSlotEngines);
    if (set == nullptr)
        return floats != nullptr;
    // The parts that hold an instrument are saved as a multi preset holds them: their values
    // under the part's prefix, with their macro rows. Their names fall among the main part's,
    // so all the values then go into the record's map.
    const std::vector<std::uint32_t> parts = PartsHoldingAnInstrument(mWith.mSlotEngines);
    if (!parts.empty())
        floats = nullptr;
    for (const std::uint32_t part : parts)
        CollectPartValues(mWith.mSlotEngines, part, record);
    const SlotData context = mWith.mSlotEngines.Context(0);
    const ParameterDescriptors::DescriptorEntries* byName = set->GetEntriesByName();
    const auto add = [&](const ParameterDescriptor& descriptor, std::uint32_t id) {
        const ParamValue* saved = SavedStateValue(descriptor, id, context);
        if (saved == nullptr)
            return;
        const ParamValue& value = *saved;
        // In name order every entry goes at the end of its map (or list; a name met again
        // replaces the value, as in the map).
        if (!value.IsFloat())
            record.textValues.insert_or_assign(
                record.textValues.end(), descriptor.mName,
                std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize()));
        else if (floats == nullptr)
            record.values.insert_or_assign(record.values.end(), descriptor.mName, value.GetFloat());
        else if (!floats->empty() && *floats->back().first == descriptor.mName.str())
            floats->back().second = value.GetFloat();
        else
            floats->emplace_back(&descriptor.mName.str(), value.GetFloat());
    };
    if (byName != nullptr)
    {
        // At most one entry per descriptor: room for all at once, not twice the list while it grows.
        if (floats != nullptr)
            floats->reserve(byName->size());
        for (const auto& [slotFreeId, descriptor] : *byName)
            add(*descriptor, ParamIdInSlot(slotFreeId, 0));
        return floats != nullptr;
    }
    // Out of name order: the values go into the record's map.
    floats = nullptr;
    for (std::size_t i = 0; i < set->mVstParamDescriptors.size(); ++i)
        add(set->mVstParamDescriptors[i], MakeVstParamId(0, static_cast<std::uint32_t>(i)));
    for (std::size_t i = 0; i < set->mInternalParamDescriptors.size(); ++i)
        add(set->mInternalParamDescriptors[i], MakeInternalParamId(0, static_cast<std::uint32_t>(i)));
    return false;
}

std::int32_t ControllerStateStore::ApplyPresetRecord(const JuceQuilvaneLib::PresetData& record)
{
    return ApplyValues(record, nullptr);
}

std::int32_t ControllerStateStore::ApplyPresetParameters(const JuceQuilvaneLib::PresetData& record,
                                                         const std::vector<std::string>& names)
{
    return ApplyValues(record, &names);
}

std::int32_t ControllerStateStore::ApplyValues(const JuceQuilvaneLib::PresetData& record,
                                               const std::vector<std::string>* names)
{
    const auto instrument = static_cast<std::uint32_t>(mWith.mSlotEngines.RecordInUse(0).mInstrumentIndex);
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
    if (set == nullptr)
        return 1;
    // The engine gets the record's values as one snapshot: a record holds more values
    // than the engine's value queue, which is not drained while a state is applied.
    const bool toEngine = mWith.mProcessDataManager.get() != nullptr && mWith.mProcessDataManager.get()->IsSetUp();
    std::vector<ParameterInputEntry> engineValues;
    // The snapshot waits in the queues until the processing takes it: sized for the float
    // values the record can hold, not by doubling.
    if (toEngine)
        engineValues.reserve(names != nullptr ? names->size() : record.values.size());
    // The shared default record's names were found by the instance that applied it before,
    // in a name table that may have changed since: its ids serve while the table's revision
    // is the same.
    const std::shared_ptr<const JuceQuilvaneLib::PresetData>& shared = mRecords->mDefaultRecord.mShared;
    const bool sharedRecord = names == nullptr && shared != nullptr && shared.get() == &record;
    const std::uint64_t revision = set->mParamNames.Revision();
    std::vector<std::optional<std::uint32_t>> ids;
    if (!sharedRecord || !SharedRecordIds::Find(shared, revision, ids))
    {
        // Every name's id is looked up first, all in one batch: between two values applied the
        // name table is mostly pushed out of the cache, and a batch's searches overlap.
        std::vector<std::string_view> looked;
        looked.reserve(names != nullptr ? names->size() : record.values.size() + record.textValues.size());
        if (names == nullptr)
        {
            for (const auto& entry : record.values)
                looked.emplace_back(entry.first);
            for (const auto& entry : record.textValues)
                looked.emplace_back(entry.first);
        }
        else
            looked.assign(names->begin(), names->end());
        ids = set->FindParamIds(looked);
        if (sharedRecord)
            SharedRecordIds::Keep(shared, revision, ids);
    }
    // `found`: the name's id (ids[]); `stored`: the record's value, taken over; null for a
    // name the record lacks.
    const auto apply = [&](const std::string& name, const std::optional<std::uint32_t>& found, ParamValue* stored) {
        // A multi preset's part values, under the part's prefix, go to the part that holds an
        // instrument: its macro rows among them.
        const std::optional<PartParam> part = found ? std::nullopt : FindPartParam(mWith.mSlotEngines, name);
        if (!found && !part)
            return;
        const ParameterDescriptor& descriptor = part ? *part->mDescriptor : set->GetDescriptor(*found);
        if (descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) || descriptor.mIsMidiCCHelper)
            return;
        // A named parameter the record lacks goes back to its default.
        ParamValue value = stored != nullptr ? std::move(*stored) : descriptor.mDefaultValue;
        // A stored value of the other kind (data for a float parameter) is not applied.
        if (descriptor.mDefaultValue.IsData() != value.IsData())
            return;
        // Nor data larger than the parameter holds.
        if (value.IsData() && !descriptor.IsVariableSize() && value.GetSize() > descriptor.mDefaultValue.GetSize())
            return;
        // A loaded value is no edit (no undo step, no modified mark, no host automation):
        // the listeners hear it as part of the load, and the engine takes it directly.
        const std::uint32_t id = part ? part->mId : ParamIdInSlot(*found, 0);
        // The snapshot is the main part's, of floats; a part's values and data values are sent
        // one by one, so only they keep a copy past the move.
        const bool inSnapshot = value.IsFloat() && !part;
        const float number = inSnapshot ? value.GetFloat() : 0.0f;
        std::optional<ParamValue> forEngine;
        if (!inSnapshot && toEngine)
            forEngine.emplace(value);
        if (!mWith.mHostParams.SetParamDataNow(kSourcePresetLoad, id, std::move(value)) ||
            !descriptor.IsTransmitted() || !toEngine)
            return;
        if (inSnapshot)
            engineValues.push_back(
                ParameterInputEntry{static_cast<std::int32_t>(instrument), static_cast<std::int32_t>(id), number});
        else
            mWith.mHostParams.SendParamToEngine(id, *forEngine);
    };
    std::size_t next = 0;
    if (names == nullptr)
    {
        for (const auto& [name, number] : record.values)
        {
            ParamValue value(number);
            apply(name, ids[next++], &value);
        }
        for (const auto& [name, bytes] : record.textValues)
        {
            ParamValue value(bytes.data(), bytes.size());
            apply(name, ids[next++], &value);
        }
    }
    else
        for (const std::string& name : *names)
        {
            const std::optional<std::uint32_t>& found = ids[next++];
            if (const auto number = record.values.find(name); number != record.values.end())
            {
                ParamValue value(number->second);
                apply(name, found, &value);
            }
            else if (const auto bytes = record.textValues.find(name); bytes != record.textValues.end())
            {
                ParamValue value(bytes->second.data(), bytes->second.size());
                apply(name, found, &value);
            }
            else
                apply(name, found, nullptr);
        }
    if (toEngine)
    {
        // While the controller initialises and before its first block, the engine holds what
        // its binding just handed it: those values are not sent a second time.
        const bool startUp = !mWith.mLifecycle.IsInitialized() &&
                             !mWith.mSlotEngines.GetProcessing().mHasRun.load(std::memory_order_acquire);
        mWith.mProcessDataManager.get()->PublishParameterSnapshot(0, static_cast<std::int32_t>(instrument),
                                                                  std::move(engineValues), startUp);
    }
    // The loaded values are no edits, so the host hears of them once, as a whole, on the
    // message thread. A state being applied is announced by whoever applies it (setState
    // on the host's thread, the default preset's message).
    if (!mWith.mApplyingPresetData.load())
        mHost.PostControllerMessage(BaseController::eNotifyParamValuesChanged, 0, 0.0f);
    return 0;
}

std::vector<std::pair<std::uint32_t, std::string>> ControllerStateStore::GetPresetParameters()
{
    std::vector<std::pair<std::uint32_t, std::string>> parameters;
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(mWith.mSlotEngines.RecordInUse(0).mInstrumentIndex));
    if (set == nullptr)
        return parameters;
    const auto add = [&](const ParameterDescriptor& descriptor, std::uint32_t id) {
        if (descriptor.HasFlag(ParameterDescriptor::kSavedInPreset) && !descriptor.mIsMidiCCHelper &&
            !descriptor.mName.empty())
            parameters.emplace_back(id, descriptor.mName);
    };
    for (std::size_t i = 0; i < set->mVstParamDescriptors.size(); ++i)
        add(set->mVstParamDescriptors[i], MakeVstParamId(0, static_cast<std::uint32_t>(i)));
    for (std::size_t i = 0; i < set->mInternalParamDescriptors.size(); ++i)
        add(set->mInternalParamDescriptors[i], MakeInternalParamId(0, static_cast<std::uint32_t>(i)));
    return parameters;
}

// ---------------------------------------------------------------------------
// getState

std::int32_t ControllerStateStore::GetState(IBStream* stream)
{
    Trace("getState", __LINE__);
    try
    {
        if (stream == nullptr || mWith.mPresetManager.get() == nullptr)
            throw std::runtime_error("no stream or no preset manager");
        PresetManager& manager = *mWith.mPresetManager.get();
        // A host thread reads values and preset marks that the message thread's messages
        // and timers write: they wait until the record is built.
        std::unique_lock<std::mutex> hold;
        if (mWith.mMessageListener.get() != nullptr && !IsMessageThread())
            hold = mWith.mMessageListener.get()->HoldMessagesAndTimers();
        // The float values in name order, written from this list without a map of them (unless
        // they could not be listed in name order and went into the record).
        JuceQuilvaneLib::PresetData record;
        JuceQuilvaneLib::PresetData::NamedValues floats;
        bool listed = CollectStateValues(record, &floats);
        record.id = manager.mCurrentPreset;
        if (record.id.name.empty() || record.id.packName.empty())
        {
            record.id.name = "STATE";
            record.id.packName = "STATE";
        }
        record.parts = manager.mCurrentParts;
        record.subParts = manager.mCurrentSubParts;

        record.textValues[kModifiedKey] = manager.mModified ? "1" : "0";
        if (const std::optional<EditorSizeList> sizes = EditorSizes(mWith.mSlotEngines))
            EditorSizeSteps::Mark(record, sizes->mSteps);
        JuceQuilvaneLib::IBrowserCore& browser = JuceQuilvaneLib::RequireBrowserCore(manager);
        if (browser.View().GetViewMode() == 1 && record.id.isFavorite)
            record.textValues[kLikedKey] = "1";
        if (const std::shared_ptr<PendingPlaylist> pending = mRecords->mPendingPlaylist)
        {
            // Not selected yet (the database has not arrived): what the host restored stays.
            record.textValues[kPlaylistKey] = pending->mName;
            if (pending->mUuid)
                record.textValues[kPlaylistUuidKey] = *pending->mUuid;
        }
        else if (JuceQuilvaneLib::IPlaylistController* playlists = browser.GetPlaylistController())
        {
            const std::string uuid = playlists->GetCurrentItemUuid();
            if (!uuid.empty())
            {
                record.textValues[kPlaylistKey] = playlists->GetCurrentPlaylistName();
                record.textValues[kPlaylistUuidKey] = uuid;
            }
        }
        if (browser.View().IsStageViewShown())
            record.textValues[kStageViewKey] = "1";
        if (mWith.mLifecycle.Facts().mHostName != "Standalone Quilvane" || mWith.mMidi.IsCurrentConfigModified())
            record.textValues[kMidiConfigKey] = mWith.mMidi.GetCurrentConfigAsXml();
        else
        {
            JuceQuilvaneLib::PresetData::RemoveParameters(record, {kMidiConfigKey}, {kMidiConfigKey});
            const auto named =
                std::lower_bound(floats.begin(), floats.end(), std::string_view(kMidiConfigKey),
                                 [](const auto& entry, std::string_view name) { return *entry.first < name; });
            if (named != floats.end() && *named->first == kMidiConfigKey)
                floats.erase(named);
        }

        CLog::LogParts("state", CLog::kInfo, "[getState] Bank:", record.id.packName, " Preset:", record.id.name);
        if (listed && StateDebugEnabled())
        {
            for (const auto& [name, value] : floats)
                record.values.insert_or_assign(record.values.end(), *name, value);
            listed = false;
        }
        DumpStateRecord(mWith.mLifecycle.Facts(), record, "debug_getStateController.bin");
        if (listed)
            StateStream::WritePresetDataToStream(*stream, std::move(record), floats);
        else
            StateStream::WritePresetDataToStream(*stream, std::move(record));
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogCaught("getState", __LINE__, error.what());
    }
    catch (...)
    {
        LogCaught("getState", __LINE__, "false");
    }
    return kResultFalse;
}

// ---------------------------------------------------------------------------
// setState

std::int32_t ControllerStateStore::SetState(IBStream* stream)
{
    Trace("setState", __LINE__);
    if (stream == nullptr)
    {
        CLog::LogParts("state", CLog::kNotice, "Empty state");
        return kResultOk;
    }
    try
    {
        ++mRecords->mSetStateCount;
        if (StateDebugEnabled())
            DumpStateBytes(mWith.mLifecycle.Facts(), *stream,
                           "debug_setStateControllerIBStream" + std::to_string(mRecords->mSetStateCount) + ".bin");

        JuceQuilvaneLib::PresetData& state = mRecords->mPresetRecords[0];
        JuceQuilvaneLib::PresetData& component = mRecords->mPresetRecords[1];
        // What a state the message thread never applies must leave as it was: the record
        // read replaces the last one only once it is complete, and the last one is kept
        // (moved, not copied: a state holds tens of thousands of values) until it is applied.
        JuceQuilvaneLib::PresetData read;
        const std::int32_t result = ReadState(stream, read);
        JuceQuilvaneLib::PresetData lastState;
        if (result == 0)
        {
            lastState = std::move(state);
            state = std::move(read);
        }
        JuceQuilvaneLib::PresetData lastComponent = component;
        const bool lastRestored = mRecords->mStateRestored;
        CLog::LogParts("state", CLog::kInfo, "[setState] Bank:", state.id.packName, " Preset:", state.id.name);
        if (result != 0)
        {
            CLog::LogParts("state", CLog::kWarning, "setState error", result);
            return result == 2 ? kResultOk : static_cast<tresult>(result);
        }
        mRecords->mStateRestored = true;
        DumpStateRecord(mWith.mLifecycle.Facts(), state,
                        "debug_setStateController" + std::to_string(mRecords->mSetStateCount) + ".bin");

        if (component.id.fromState)
        {
            for (const auto& [name, value] : component.values)
                state.values[name] = value;
            component = JuceQuilvaneLib::PresetData();
        }
        // Applied on the message thread; a host reads the restored values right after
        // setState returns, and its next setState rewrites the record the message
        // thread reads, so the caller waits until all of it is done. A message thread
        // that does not take the state up in time (busy with other work) gets none of
        // it: the state is refused and everything stays as it was.
        if (!CallOnMessageThreadWithin(
                [this] { mHost.PostControllerMessage(BaseController::eRestoreMidiConfig, 2, 0.0f); }, "setState",
                LateCall::kWithdraw))
        {
            state = std::move(lastState);
            component = std::move(lastComponent);
            mRecords->mStateRestored = lastRestored;
            return kResultFalse;
        }
        // The host hears of the new values on its own thread, the one that gave the state.
        if (mHost.GetComponentHandler() != nullptr)
            mHost.GetComponentHandler()->restartComponent(Vst::kParamValuesChanged);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogCaught("setState", __LINE__, error.what());
    }
    catch (...)
    {
        LogCaught("setState", __LINE__, "false");
    }
    return kResultFalse;
}

std::int32_t ControllerStateStore::ReadState(IBStream* stream, JuceQuilvaneLib::PresetData& target)
{
    Trace("readState", __LINE__);
    if (stream == nullptr)
    {
        CLog::LogParts("state", CLog::kNotice, "Empty component state");
        return 2;
    }
    try
    {
        int64 position = 0;
        if (stream->tell(&position) != kResultOk)
            throw std::runtime_error("state stream: position unknown");
        char first = 0;
        int32 got = 0;
        if (stream->read(&first, 1, &got) != kResultOk || got != 1)
        {
            CLog::LogParts("state", CLog::kNotice, "Size null");
            return 2;
        }
        const auto seekBack = [&] {
            int64 reached = 0;
            if (stream->seek(position, IBStream::kIBSeekSet, &reached) != kResultOk || reached != position)
                throw std::runtime_error("state stream: cannot seek back");
        };
        seekBack();

        // Read into a scratch record: only a complete record replaces the target.
        JuceQuilvaneLib::PresetData read;
        if (const std::optional<StateStream::Vst2Bank> bank = StateStream::ReadVst2Bank(*stream))
        {
            if (!bank->mChunk)
                return 1;
            StateStream::ReadFromArchiveText(read, *bank->mChunk);
        }
        else
        {
            seekBack();
            try
            {
                StateStream::ReadPresetDataFromStream(read, *stream);
            }
            catch (const std::exception& error)
            {
                seekBack();
                // An archive that starts where it should but cannot be read is broken,
                // not preceded by foreign bytes: searching further finds nothing better.
                if (StateStream::StartsWithArchiveSignature(*stream))
                    throw;
                StateStream::SeekToArchiveSignature(*stream);
                read = JuceQuilvaneLib::PresetData();
                StateStream::ReadPresetDataFromStream(read, *stream);
            }
        }
        read.id.fromState = true;
        read.id.sourceVersion = mRecords->mPresetRecords[0].id.instrumentVersion;
        read.id.loadMarker = 0;
        JuceQuilvaneLib::PresetData::ApplyLegacyConversions(read);
        if (const std::optional<EditorSizeList> sizes = EditorSizes(mWith.mSlotEngines))
            EditorSizeSteps::BringUpToDate(read, sizes->mName, sizes->mSteps);
        target = std::move(read);
        return 0;
    }
    catch (const std::exception& error)
    {
        LogCaught("readState", __LINE__, error.what());
    }
    catch (...)
    {
        LogCaught("readState", __LINE__, "false");
    }
    return 1;
}

std::int32_t ControllerStateStore::SetComponentState(IBStream* stream)
{
    Trace("setComponentState", __LINE__);
    if (mWith.mLifecycle.Facts().mHostName == "VST3-AU Wrapper" &&
        mWith.mLifecycle.Facts().mHostKind == HostDetection::kKindFruityLoops)
        return ReadState(stream, mRecords->mPresetRecords[1]);
    return kResultOk;
}

// ---------------------------------------------------------------------------
// Applying a record on the message thread

std::int32_t ControllerStateStore::SetStateFromPresetData(JuceQuilvaneLib::PresetData& data, bool restoreModified)
{
    return ApplyStateRecord(data, &data, restoreModified);
}

std::int32_t ControllerStateStore::ApplyDefaultPresetData(bool restoreModified)
{
    Records::DefaultRecord& record = mRecords->mDefaultRecord;
    // The shared record is only read: a record whose browser entries the load takes out
    // becomes this instance's own first.
    if (record.mShared != nullptr && !HoldsTakenKeys(*record.mShared))
        return ApplyStateRecord(*record.mShared, nullptr, restoreModified);
    return SetStateFromPresetData(record.Edit(), restoreModified);
}

std::int32_t ControllerStateStore::ApplyStateRecord(const JuceQuilvaneLib::PresetData& data,
                                                    JuceQuilvaneLib::PresetData* taken, bool restoreModified)
{
    CLog::LogParts("state", CLog::kInfo, "In : ", "ControllerState", ":", __LINE__, " [", "setStateFromPresetData",
                   "] ");
    if (mWith.mPresetManager.get() == nullptr)
    {
        ++mRecords->mAppliedStates;
        return 0;
    }
    PresetManager& manager = *mWith.mPresetManager.get();
    // Cleared on every way out, so that processing never stays silent.
    struct RestoreFlag
    {
        std::atomic<bool>& mApplying;
        std::atomic<std::uint32_t>& mAppliedStates;
        RestoreFlag(std::atomic<bool>& applying, std::atomic<std::uint32_t>& appliedStates)
            : mApplying(applying), mAppliedStates(appliedStates)
        {
            mApplying = true;
        }
        ~RestoreFlag()
        {
            mApplying = false;
            ++mAppliedStates;
        }
    } restoring(mWith.mApplyingPresetData, mRecords->mAppliedStates);

    JuceQuilvaneLib::IBrowserCore& browser = JuceQuilvaneLib::RequireBrowserCore(manager);
    bool restored = false;
    if (TakeText(data, taken, kLikedKey))
    {
        browser.View().SetViewMode(1);
        restored = true;
    }
    if (std::optional<std::string> playlist = TakeText(data, taken, kPlaylistKey))
    {
        std::optional<std::string> uuid = TakeText(data, taken, kPlaylistUuidKey);
        // The playlists are rows of the database: a restore made while it still opens on its
        // own thread selects the playlist once it has arrived, and only then marks the browser
        // restored from the state for it. A later restore replaces one still waiting.
        const auto pending = std::make_shared<PendingPlaylist>();
        pending->mName = std::move(*playlist);
        pending->mUuid = std::move(uuid);
        mRecords->mPendingPlaylist = pending;
        browser.Fill().RunWhenDatabaseArrives([this, &browser, waiting = std::weak_ptr<PendingPlaylist>(pending)] {
            // Only the store holds the selection: once it is gone or replaced, so is this.
            const std::shared_ptr<PendingPlaylist> selection = waiting.lock();
            if (selection == nullptr)
                return;
            mRecords->mPendingPlaylist.reset();
            selection->mRan = true;
            JuceQuilvaneLib::IPlaylistController* playlists = browser.GetPlaylistController();
            if (playlists == nullptr || !playlists->PlaylistExists(selection->mName))
                return;
            playlists->SetPlaylist(selection->mName);
            if (selection->mUuid && !playlists->SelectItemByUuid(*selection->mUuid))
                playlists->SelectPresetOfSong(0, 0, true);
            selection->mSelected = true;
            if (selection->mWaited)
                browser.View().SetRestoredFromState(true);
        });
        if (pending->mRan)
            restored = restored || pending->mSelected;
        else
            pending->mWaited = true;
    }
    else
    {
        mRecords->mPendingPlaylist.reset();
        TakeText(data, taken, kPlaylistUuidKey);
    }
    if (const std::optional<std::string> stage = TakeText(data, taken, kStageViewKey))
    {
        browser.View().SetStageView(*stage == "1");
        restored = true;
    }
    browser.View().SetRestoredFromState(restored);

    bool markModified = false;
    const auto modified = data.textValues.find(kModifiedKey);
    if (restoreModified && modified != data.textValues.end() && modified->second == "1" &&
        mWith.mLifecycle.IsInitialized())
    {
        if (taken != nullptr)
            taken->textValues.erase(kModifiedKey);
        markModified = true;
    }

    // A restore replaces whatever the asynchronous loader had pending.
    manager.mLoading.exchange(false);
    manager.mLoadingPart.exchange(false);
    manager.mLoaderPending.exchange(false);
    manager.mPendingRequest = PresetToLoadInfo{};

    const PresetToLoadInfo request{};
    const std::int32_t result = manager.Load(data, request) ? 0 : 1;
    manager.mCurrentParts = data.parts;
    manager.mCurrentSubParts = data.subParts;
    if (mWith.mOutputHWManager.get() != nullptr)
        mWith.mOutputHWManager.get()->OnPresetLoaded(data, 0, 0);

    if (markModified)
    {
        manager.mModified = true;
        if (!manager.mListeners.empty())
        {
            manager.mNoticeIdentity = manager.mCurrentPreset;
            manager.mNoticeSlot = 0;
            manager.mNoticeVoice = -1;
            manager.mPostedMessages.emplace_back(0, 0);
        }
    }
    CLog::LogParts("state", CLog::kInfo, "Out : ", "ControllerState", ":", __LINE__, " [", "setStateFromPresetData",
                   "] ");
    return result;
}

// ---------------------------------------------------------------------------
// The default preset

bool ControllerStateStore::InitDefaultPreset(const std::string& bank)
{
    const std::string product = Catalog::GetDisplayName(Catalog::kProductIndex, false);
    const std::string root = GetPresetsFolder();
    const std::string initPreset = InitPresetPath(bank, root, product);
    CLog::LogParts("state", CLog::kInfo, "[InitDefaultPreset] Bank:", bank, " Preset:", initPreset);
    if (initPreset.empty())
    {
        CLog::LogParts("init", CLog::kError, "Load default preset failed - init preset path empty");
        return false;
    }

    // Featured and factory presets are named relative to the presets folder: only an
    // absolute path is opened as it stands, never one relative to the host's working folder.
    std::string path = initPreset;
    std::ifstream file;
    if (fs::path(path).is_absolute())
        file.open(path, std::ios::binary);
    if (!file.is_open())
    {
        path = root + "/" + initPreset;
        file.open(path, std::ios::binary);
    }
    if (!file.is_open())
    {
        CLog::LogParts("init", CLog::kError, "Load preset failed [File not found] ", "\n", "[LOG] ## ",
                       "initPresetPath", " = ", initPreset, "\n", "[LOG] ## ", "path", " = ", path, "\n", "[LOG] ## ",
                       "presetDBFolder", " = ", root);
        return false;
    }
    try
    {
        std::error_code sizeError;
        if (fs::file_size(path, sizeError) > StateStream::kMaxArchiveBytes)
            throw std::runtime_error("preset file too large");
        const std::string text = StateStream::ReadToEnd(file);
        mRecords->mDefaultRecord.Share(SharedDefaultRecords::Get(path, text));
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("init", CLog::kError, "Read preset failed : ", error.what(), " ", "\n", "[LOG] ## ",
                       "initPresetPath", " = ", initPreset, "\n", "[LOG] ## ", "path", " = ", path);
    }
    return false;
}
// ---------------------------------------------------------------------------
// Hardware controller name

void BaseController::ForwardBrowserText(const std::string& text)
{
    std::uint32_t id = 0;
    BaseParameter* parameter = nullptr;
    if (mSlotEngines->GetReservedInternalParamId(kTableCMidiController, 0, id))
    {
        parameter = FindParamInterface(id, mSlotEngines->Context(0));
        if (parameter != nullptr)
            HostParams().SetParamDataNow(kChangeFromHost, id, ParamValue(0.0f));
    }
    // "Keyboard 61 Mk2" and "Keyboard Mk2" name one controller family.
    static const std::regex keyCount("( [1-9][1-9] )");
    std::string key = std::regex_replace(text, keyCount, " ");
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (parameter != nullptr)
    {
        const std::vector<std::string>& names = parameter->GetItems();
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            std::string name = names[i];
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (name != key)
                continue;
            const float value = names.size() == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(names.size() - 1);
            HostParams().SetParamDataNow(kChangeFromHost, id, ParamValue(value));
            break;
        }
    }
    if (mPresetManager != nullptr)
        JuceQuilvaneLib::RequireBrowserCore(*mPresetManager).View().SetControllerName(text);
}

// ---------------------------------------------------------------------------
// The controller's state faces

tresult PLUGIN_API BaseController::getState(IBStream* stream)
{
    return mStateStore->GetState(stream);
}

tresult PLUGIN_API BaseController::setState(IBStream* stream)
{
    return mStateStore->SetState(stream);
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* stream)
{
    return mStateStore->SetComponentState(stream);
}

IPresetRecordHost& BaseController::PresetRecords()
{
    return *mStateStore;
}

std::int32_t BaseController::GetPresetInstrumentIndex() const
{
    return mSlotEngines->Slots()[0].mInstrumentIndex;
}

} // namespace Quilvane::WrapperLib
