// The wrapper's preset manager.

#include "Preset/PresetManager.h"
#include "Preset/SamplesManager.h"

#include "DeclarativeUI/UIBuilder.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/IMidiControllerParamListener.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/AsyncPresetLoader.h"
#include "Preset/PresetManagerHelpers.h"
#include "Preset/PresetTextArchive.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "CLog.h"
#include "CryptoHelpers.h"
#include "LogLocation.h"
#include "Resources.h"
#include "stlutils.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kLogCategory = "preset";

/** Set on the thread that loads presets for the preset manager. */
thread_local bool tLoadingThread = false;

/** True on the message thread, and when no message thread exists. */
bool OnMessageThread()
{
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->isThisTheMessageThread();
}
} // namespace

/** Writes the presets' values into the controller's parameters. */
class PresetManager::ControllerParamWrapper : public JuceQuilvaneLib::IPresetParamWrapper
{
public:
    explicit ControllerParamWrapper(IPresetManagerHost* controller) : mController(controller) {}

    void MarkStateRestore() override { mStateRestore = true; }
    void MarkPresetLoad() override { mStateRestore = false; }
    bool ApplyPresetValues(const JuceQuilvaneLib::PresetData& preset, std::int32_t /*slot*/, bool /*async*/) override
    {
        if (mController == nullptr)
            return false;
        if (!mWholeState)
            return mController->PresetRecords().ApplyPresetRecord(preset) == 0;
        // Every preset parameter: the record's value, the default where it has none.
        std::vector<std::string> names;
        for (const auto& [id, name] : Parameters())
            names.push_back(name);
        return !names.empty() && mController->PresetRecords().ApplyPresetParameters(preset, names) == 0;
    }
    /** While set, a preset applied is the whole state (ApplyPresetData). */
    void SetWholeState(bool whole) { mWholeState = whole; }

    /** The parameters a preset holds; the product's presets fill part 0 only. */
    std::vector<std::uint32_t> GetPartParameterIds(std::int32_t part, std::int32_t /*selector*/) override
    {
        std::vector<std::uint32_t> ids;
        if (part != 0)
            return ids;
        for (const auto& [id, name] : Parameters())
            ids.push_back(id);
        return ids;
    }

    std::string GetParameterName(std::uint32_t id) override
    {
        const std::string* name = NameOf(id);
        return name != nullptr ? *name : std::string();
    }

    /** The voice whose prefix the name carries; an instrument without voice prefixes is one
        voice, 0. -1 for a parameter of no voice. */
    std::int32_t GetParameterGroup(std::uint32_t id) override
    {
        const std::string* name = NameOf(id);
        if (name == nullptr)
            return -1;
        if (mVoicePrefixes.empty())
            return 0;
        for (std::size_t voice = 0; voice < mVoicePrefixes.size(); ++voice)
        {
            const std::string& prefix = mVoicePrefixes[voice];
            if (!prefix.empty() && name->compare(0, prefix.size(), prefix) == 0)
                return static_cast<std::int32_t>(voice);
        }
        return -1;
    }

    void ApplyParameterFromPreset(JuceQuilvaneLib::PresetData& preset, std::uint32_t id, std::int32_t selector) override
    {
        ApplyParametersFromPreset(preset, {id}, selector);
    }

    /** Writes them as one load: the preset's values, the defaults where it has none. */
    void ApplyParametersFromPreset(JuceQuilvaneLib::PresetData& preset, const std::vector<std::uint32_t>& ids,
                                   std::int32_t /*selector*/) override
    {
        if (mController != nullptr && !ids.empty())
            mController->PresetRecords().ApplyPresetParameters(preset, Names(ids));
    }

    JuceQuilvaneLib::PresetData ReadParameters(const std::vector<std::uint32_t>& ids) override
    {
        JuceQuilvaneLib::PresetData read;
        if (mController == nullptr || ids.empty())
            return read;
        const JuceQuilvaneLib::PresetData current = mController->PresetRecords().BuildPresetDataFromParameters();
        for (const std::string& name : Names(ids))
        {
            if (const auto value = current.values.find(name); value != current.values.end())
                read.values.insert(*value);
            else if (const auto text = current.textValues.find(name); text != current.textValues.end())
                read.textValues.insert(*text);
        }
        return read;
    }

private:
    /** More voices than any instrument of the catalog has. */
    static constexpr std::uint32_t kMaxVoices = 32;

    /** The controller's preset parameters and the voice prefixes of its instrument, asked
        for once (the contents do not change). */
    const std::vector<std::pair<std::uint32_t, std::string>>& Parameters()
    {
        if (mParametersRead || mController == nullptr)
            return mParameters;
        mParameters = mController->PresetRecords().GetPresetParameters();
        mParametersRead = !mParameters.empty();
        mIndexById.clear();
        for (std::size_t i = 0; i < mParameters.size(); ++i)
            mIndexById.emplace(mParameters[i].first, i);
        const auto instrument = static_cast<std::uint32_t>(std::max(0, mController->GetPresetInstrumentIndex()));
        std::vector<std::string> prefixes;
        for (std::uint32_t voice = 0; voice < kMaxVoices; ++voice)
            prefixes.push_back(JuceQuilvaneLib::InstrumentCatalog::GetSlotParamPrefix(voice, instrument).first);
        const bool anyPrefix =
            std::any_of(prefixes.begin(), prefixes.end(), [](const std::string& prefix) { return !prefix.empty(); });
        mVoicePrefixes = anyPrefix ? prefixes : std::vector<std::string>();
        return mParameters;
    }

    const std::string* NameOf(std::uint32_t id)
    {
        Parameters();
        const auto found = mIndexById.find(id);
        return found != mIndexById.end() ? &mParameters[found->second].second : nullptr;
    }

    std::vector<std::string> Names(const std::vector<std::uint32_t>& ids)
    {
        std::vector<std::string> names;
        for (const std::uint32_t id : ids)
            if (const std::string* name = NameOf(id))
                names.push_back(*name);
        return names;
    }

    IPresetManagerHost* mController;
    bool mStateRestore = false;
    bool mWholeState = false;
    std::vector<std::pair<std::uint32_t, std::string>> mParameters;
    std::unordered_map<std::uint32_t, std::size_t> mIndexById;
    /** Voice n's name prefix; empty for an instrument whose parameters carry none. */
    std::vector<std::string> mVoicePrefixes;
    bool mParametersRead = false;
};

/** The manager's notices, delivered on the message thread. */
class PresetManager::MessagePoster : public JuceQuilvaneLib::IPresetManagerMessageListener
{
public:
    explicit MessagePoster(std::weak_ptr<PresetManager*> alive) : mAlive(std::move(alive)) {}

    void PostMessage(JuceQuilvaneLib::IPresetManager& manager, std::int32_t kind) override
    {
        if (HeardHere())
        {
            Deliver(static_cast<PresetManager&>(manager), kind);
            return;
        }
        std::weak_ptr<PresetManager*> alive = mAlive;
        juce::MessageManager::callAsync([alive, kind] {
            if (const std::shared_ptr<PresetManager*> living = alive.lock())
                Deliver(**living, kind);
        });
    }

    void PostPartModified(JuceQuilvaneLib::IPresetManager& manager, const JuceQuilvaneLib::PresetDataId& id,
                          std::int32_t slot, std::int32_t voice) override
    {
        const auto deliver = [](PresetManager& target, const JuceQuilvaneLib::PresetDataId& notice,
                                std::int32_t noticeSlot, std::int32_t noticeVoice) {
            target.mNoticeIdentity = notice;
            target.mNoticeSlot = noticeSlot;
            target.mNoticeVoice = noticeVoice;
            if (!target.mListeners.empty())
                Deliver(target, 0);
        };
        if (HeardHere())
        {
            deliver(static_cast<PresetManager&>(manager), id, slot, voice);
            return;
        }
        std::weak_ptr<PresetManager*> alive = mAlive;
        juce::MessageManager::callAsync([alive, id, slot, voice, deliver] {
            if (const std::shared_ptr<PresetManager*> living = alive.lock())
                deliver(**living, id, slot, voice);
        });
    }

    /** The release pairs with the acquire of the thread that raises a notice. */
    void SetPosting(bool posting) { mPosting.store(posting, std::memory_order_release); }

private:
    static void Deliver(PresetManager& manager, std::int32_t kind)
    {
        manager.mPostedMessages.emplace_back(kind, kind == 0 ? manager.mNoticeSlot : 0);
        manager.DeliverMessage(kind);
    }

    bool HeardHere() const { return OnMessageThread() || !mPosting.load(std::memory_order_acquire); }

    std::weak_ptr<PresetManager*> mAlive;
    std::atomic<bool> mPosting{true};
};

/** A worker's apply, waiting for the message thread. */
struct PresetManager::ApplyJob
{
    enum State
    {
        kWaiting,
        kRunning,
        kDone,
        kWithdrawn
    };
    State mState = kWaiting;
    std::int32_t mResult = 2;
};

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

std::string PresetSignedText(const JuceQuilvaneLib::PresetData& preset)
{
    JuceQuilvaneLib::PresetData copy = preset;
    copy.id.metadata.erase(kPresetSignatureKey);
    copy.id.isFavorite = false;
    std::ostringstream out;
    {
        JuceQuilvaneLib::PresetTextOArchive ar(out);
        JuceQuilvaneLib::PresetData::SaveToArchive(ar, copy);
    }
    return out.str();
}

std::int32_t CheckPresetSignature(const JuceQuilvaneLib::PresetData& preset, const std::string& publicKey)
{
    const auto stored = preset.id.metadata.find(kPresetSignatureKey);
    if (stored == preset.id.metadata.end())
        return 0;
    std::string signature;
    if (!CryptoHelpers::DecodeStandardBase64(stored->second, signature) || signature.empty())
        return -1;
    return CryptoHelpers::VerifyRsaSha1Signature(publicKey, {PresetSignedText(preset)},
                                                 CryptoHelpers::ToByteVector(signature))
               ? 1
               : -1;
}

PresetManager::PresetManager(IPresetManagerHost* controller)
    : mController(controller), mParamWrapper(std::make_unique<ControllerParamWrapper>(controller)),
      mModeFlags(JuceQuilvaneLib::ModeMarkerFiles::Read()), mAlive(std::make_shared<PresetManager*>(this))
{
    SetPresetLoader(std::make_unique<AsyncPresetLoader>(this));
    SetPresetParamWrapper(mParamWrapper.get());
    mMessagePoster = std::make_unique<MessagePoster>(mAlive);
    SetMessageListener(mMessagePoster.get());
}

std::string PresetManager::GetSamplesFolder() const
{
    return mSamplesManager != nullptr ? mSamplesManager->GetSamplesFolder() : SamplesManager::UserSamplesFolder();
}

void PresetManager::SetNoticesPosted(bool posted)
{
    mMessagePoster->SetPosting(posted);
}

PresetManager::~PresetManager()
{
    // The worker goes before anything it uses.
    GetPresetLoader().Stop();
    mAlive.reset();
}

AsyncPresetLoader& PresetManager::GetAsyncLoader() const
{
    return static_cast<AsyncPresetLoader&>(GetPresetLoader());
}

JuceQuilvaneLib::IUndoSystem* PresetManager::GetUndoSystem()
{
    return mController != nullptr ? mController->PresetLoadHistory().GetEditHistory() : nullptr;
}

void PresetManager::UndoGetter::AddUndoSystemListener(JuceQuilvaneLib::IUndoSystem::Listener* listener)
{
    if (JuceQuilvaneLib::IUndoSystem* history = GetUndoSystem(); history != nullptr && listener != nullptr)
        ListenersOf(*history).insert(listener);
}

void PresetManager::UndoGetter::RemoveUndoSystemListener(JuceQuilvaneLib::IUndoSystem::Listener* listener)
{
    if (JuceQuilvaneLib::IUndoSystem* history = GetUndoSystem(); history != nullptr)
        ListenersOf(*history).erase(listener);
}

bool PresetManager::GetSlotPreference(int slot, const std::string& key, std::string& value)
{
    if (const auto stored = mSlotTexts.find({slot, key}); stored != mSlotTexts.end())
    {
        value = stored->second;
        return true;
    }
    // Otherwise the text the slot's preference file holds.
    return mController != nullptr && mController->GetSlotPreferenceValue(slot, key, value);
}

void PresetManager::SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save)
{
    mSlotTexts[{slot, key}] = value;
    // A saved preference is read back from the slot's file at the next start.
    if (save && mController != nullptr)
        mController->SaveSlotPreferenceValue(slot, key, value);
}

void PresetManager::SetSoundDesignerMode(bool on)
{
    mModeFlags.soundDesignModeOn = on;
    const std::string folder = JuceQuilvaneLib::ModeMarkerFiles::Folder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::ofstream out(folder + "sounddesignmode.txt", std::ios::binary | std::ios::trunc);
    out << (on ? "1" : "0");
    if (out)
        mModeFlags.soundDesignFilePresent = true;
}

std::string PresetManager::GetProductName() const
{
    return IPresetManager::GetProductName();
}

void PresetManager::SetFilterModeParameter(float value)
{
    IPresetManager::SetFilterModeParameter(value);
    if (mController != nullptr)
        mController->SetFilterModeValue(value);
}

void PresetManager::SelectMidiController(const std::string& name)
{
    if (mController != nullptr)
        mController->SelectMidiControllerByName(name);
}

void PresetManager::ShowNKS2Viewer()
{
    if (mController != nullptr)
        mController->WriteNKSLayoutFile();
}

bool PresetManager::GetProductInfo(std::string& json, std::int32_t catalogIndex)
{
    if (catalogIndex != static_cast<std::int32_t>(JuceQuilvaneLib::InstrumentCatalog::kProductIndex))
        return false;
    std::string path;
    if (!Resources::GetInstance()->FindFile(kProductInfoFile, path, false, true))
        return false;
    const std::string text = stlutils::ReadFile(path);
    // A record is an object with members (an array also counts as an object to the toolkit).
    if (juce::JSON::parse(juce::String::fromUTF8(text.c_str())).getDynamicObject() == nullptr)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "GetProductInfo", "no JSON object in ", path);
        return false;
    }
    json = text;
    return true;
}

bool PresetManager::LoadInstrumentParameters(std::int32_t catalogIndex)
{
    if (catalogIndex <= 0 || mController == nullptr)
        return false;
    // The descriptions are read with the contents of the instruments this plug-in plays; no
    // other instrument's can be read.
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(catalogIndex));
    return set != nullptr && (!set->mVstParamDescriptors.empty() || !set->mInternalParamDescriptors.empty());
}

namespace
{
/** The description of an instrument's parameter by name; null when there is none. */
const ParameterDescriptor* FindNamedDescriptor(std::uint32_t instrument, const std::string& name)
{
    InstrumentParamDescArray& descriptions = *InstrumentParamDescArray::GetInstance();
    const ParameterDescriptors* set = descriptions.FindDescriptorSet(instrument);
    const InstrumentParamDescArray::Lookup found = descriptions.FindParamIdByName(instrument, name);
    return set != nullptr && found.second ? &set->GetDescriptor(found.first) : nullptr;
}

std::string DisplayNameOf(const ParameterDescriptor& descriptor, const std::string& name)
{
    return descriptor.mDisplayName.empty() ? name : descriptor.mDisplayName.str();
}
} // namespace

std::pair<std::string, std::string> PresetManager::GetParameterDisplayTexts(std::uint32_t instrument,
                                                                            const std::string& name, float value)
{
    const ParameterDescriptor* descriptor = FindNamedDescriptor(instrument, name);
    if (descriptor == nullptr || descriptor->IsData())
        return IPresetManager::GetParameterDisplayTexts(instrument, name, value);
    return {DisplayNameOf(*descriptor, name), DescriptorValueText(*descriptor, ParamValue(value), false)};
}

std::string PresetManager::GetParameterDisplayNameByName(std::uint32_t instrument, const std::string& name)
{
    const ParameterDescriptor* descriptor = FindNamedDescriptor(instrument, name);
    return descriptor != nullptr ? DisplayNameOf(*descriptor, name) : name;
}

void PresetManager::SetCurrentPreset(const JuceQuilvaneLib::PresetDataId& id, std::int32_t key)
{
    mCurrentPreset = id;
    mCurrentPresetKey = key;
}

JuceQuilvaneLib::PresetData PresetManager::GetCurrentPresetData() const
{
    JuceQuilvaneLib::PresetData preset = GetCurrentPresetIdentity();
    if (mController != nullptr)
    {
        JuceQuilvaneLib::PresetData read = mController->PresetRecords().BuildPresetDataFromParameters();
        preset.values = std::move(read.values);
        preset.textValues = std::move(read.textValues);
    }
    return preset;
}

JuceQuilvaneLib::PresetData PresetManager::ReadCurrentPresetValues(const std::vector<std::string>& names) const
{
    return mController != nullptr ? mController->PresetRecords().ReadPresetValues(names)
                                  : JuceQuilvaneLib::PresetData();
}

JuceQuilvaneLib::PresetData IPresetRecordHost::ReadPresetValues(const std::vector<std::string>& names)
{
    const JuceQuilvaneLib::PresetData all = BuildPresetDataFromParameters();
    JuceQuilvaneLib::PresetData read;
    for (const std::string& name : names)
    {
        if (const auto value = all.values.find(name); value != all.values.end())
            read.values.insert(*value);
        if (const auto text = all.textValues.find(name); text != all.textValues.end())
            read.textValues.insert(*text);
    }
    return read;
}

JuceQuilvaneLib::PresetData PresetManager::GetCurrentPresetIdentity() const
{
    // The identities are the manager's own: no parameter is read.
    JuceQuilvaneLib::PresetData identity;
    identity.id = mCurrentPreset;
    identity.parts = mCurrentParts;
    identity.subParts = mCurrentSubParts;
    return identity;
}

void PresetManager::SetCurrentPresetData(const JuceQuilvaneLib::PresetData& preset)
{
    mCurrentPreset = preset.id;
    mCurrentParts = preset.parts;
    mCurrentSubParts = preset.subParts;
}

bool PresetManager::RepairMacroMappings()
{
    return mController != nullptr && mController->RepairMacroMappings();
}

std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
IPresetManagerHost::NewEditorUIBuilder(std::int32_t /*slot*/, JuceQuilvaneLib::DeclarativeUI::SmartComponent* /*root*/)
{
    return nullptr;
}

JuceQuilvaneLib::DeclarativeUI::UIBuilder* PresetManager::GetUIBuilder()
{
    return mController != nullptr ? mController->GetEditorUIBuilder() : nullptr;
}

std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
PresetManager::CreateUIBuilder(int slot, JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    return mController != nullptr ? mController->NewEditorUIBuilder(slot, root) : nullptr;
}

namespace
{
/** A macro index as the mapping manager takes it: a negative one is beyond every macro. */
std::uint64_t MacroIndex(std::int32_t index)
{
    return index < 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(index);
}
} // namespace

bool PresetManager::MayChangeInstrument(const char* tag) const
{
    // The instrument's parameters belong to the message thread: a job changes them while it holds it.
    if (OnMessageThread() || juce::MessageManager::existsAndIsLockedByCurrentThread())
        return true;
    QUILVANE_LOG_AT(kLogCategory, CLog::kError, tag, "Cannot change the instrument outside the message thread");
    return false;
}

bool PresetManager::GenerateMacro(std::int32_t part, std::int32_t macroIndex, bool singleMacro)
{
    return mController != nullptr && MayChangeInstrument("GenerateMacro") &&
           mController->GenerateMacro(part, MacroIndex(macroIndex), singleMacro);
}

bool PresetManager::LoadSlotMappings(std::int32_t part, std::int32_t macroIndex, bool singleMacro)
{
    if (mController == nullptr || !MayChangeInstrument("LoadSlotMappings"))
        return false;
    mController->LoadCurrentSlotMappings(part, MacroIndex(macroIndex), singleMacro);
    return true;
}

void PresetManager::AddStatisticEvent(const std::string& group, const std::string& name, std::int32_t count)
{
    mStatisticEvents.emplace_back(group, name, count);
}

void PresetManager::SetPresetModified(std::int32_t slot, std::int32_t part)
{
    mModified = true;
    mModifiedMarks.emplace_back(slot, part);
    const auto listeners = mListeners;
    for (JuceQuilvaneLib::IPresetManager::IListener* listener : listeners)
        listener->OnPresetPartModified(mCurrentPreset, slot, part);
}

bool PresetManager::IsRestoringState() const
{
    return mController != nullptr && mController->IsApplyingPresetData();
}

void PresetManager::SetPresetLoading(bool loading, std::int32_t /*part*/)
{
    mLoadingPart = loading;
    CLog::LogParts("audio_engine", CLog::kInfo, "[Controller] set param PresetLoading to ", loading ? 1 : 0);
    if (mController != nullptr)
        mController->SetPresetLoadingValue(loading);
}

bool PresetManager::ApplyToVoice(JuceQuilvaneLib::IPresetParamWrapper& wrapper, JuceQuilvaneLib::PresetData& record,
                                 std::int32_t voice, std::int32_t part)
{
    wrapper.SelectPartParameters();
    const std::vector<std::uint32_t> ids = JuceQuilvaneLib::PresetData::GetParamIndexesForPart(wrapper, voice, part, 0);
    if (ids.empty())
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "ApplyToVoice", "No parameter of voice ", voice, " in part ", part);
        return false;
    }
    SetPresetLoading(true, part);
    struct LoadingEnd
    {
        PresetManager& mManager;
        std::int32_t mPart;
        ~LoadingEnd()
        {
            if (mManager.mController != nullptr)
                mManager.mController->PresetLoadHistory().EndPresetLoadUndo();
            mManager.SetPresetLoading(false, mPart);
        }
    };
    if (mController != nullptr)
        mController->PresetLoadHistory().BeginPresetLoadUndo(0);
    const LoadingEnd end{*this, part};
    wrapper.ApplyParametersFromPreset(record, ids, 0);
    return true;
}

bool PresetManager::ApplyPresetData(const JuceQuilvaneLib::PresetData& preset)
{
    constexpr const char* kTag = "ApplyPresetData";
    if (mController == nullptr)
        return false;
    // The instrument's parameters belong to the message thread: a job applies while it holds it.
    if (!OnMessageThread() && !juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Cannot apply a preset outside the message thread : ",
                        JuceQuilvaneLib::GetIdentitySummary(preset.id));
        return false;
    }
    JuceQuilvaneLib::PresetData record = preset;
    const std::int32_t own = mController->GetPresetInstrumentIndex();
    if (record.id.instrumentIndex != own)
    {
        // This instrument plays one part: a multi holding one of its presets is that preset. One
        // whose other part holds an instrument too is not: its state would lose that part.
        const std::int32_t part = static_cast<std::int32_t>(record.id.instrumentPart1) == own   ? 1
                                  : static_cast<std::int32_t>(record.id.instrumentPart2) == own ? 2
                                                                                                : 0;
        const bool otherPart = record.id.instrumentPart1 != 0 && record.id.instrumentPart2 != 0;
        if (part == 0 || otherPart || !ConvertPatchwellSlotToPluginSingle(record, part, false))
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Cannot apply a preset of another instrument : ",
                            JuceQuilvaneLib::GetIdentitySummary(preset.id));
            return false;
        }
    }
    PresetToLoadInfo request;
    request.mPath = record.id.name;
    request.mInstrumentIndex = static_cast<std::uint32_t>(std::max(0, own));
    struct WholeState
    {
        ControllerParamWrapper& mWrapper;
        explicit WholeState(ControllerParamWrapper& wrapper) : mWrapper(wrapper) { mWrapper.SetWholeState(true); }
        ~WholeState() { mWrapper.SetWholeState(false); }
    } whole(*mParamWrapper);
    return Load(record, request);
}

bool PresetManager::LoadSingleIntoSlot(const JuceQuilvaneLib::PresetDataId& single, std::int32_t part,
                                       std::int32_t voice)
{
    JuceQuilvaneLib::IUndoSystem* undo = GetUndoSystem();
    const bool opened = undo != nullptr && !undo->IsTransactionOpen() && !undo->IsBusy();
    if (opened)
        undo->BeginTransaction("Single " + std::to_string(voice + 1) + " Load : " + single.name, true);
    struct TransactionEnd
    {
        JuceQuilvaneLib::IUndoSystem* mUndo;
        ~TransactionEnd()
        {
            if (mUndo != nullptr)
                mUndo->EndTransaction(false);
        }
    } const end{opened ? undo : nullptr};

    std::optional<JuceQuilvaneLib::PresetData> read = PresetManagerHelpers::ReadPresetForSlot(*this, single);
    if (!read)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "LoadSingleIntoSlot", "Cannot read the preset to load into voice ",
                        voice, " : ", JuceQuilvaneLib::GetIdentitySummary(single));
        return false;
    }
    JuceQuilvaneLib::PresetData::RenumberPart(*read, part < 0 ? 0 : part, voice);
    return ApplyToVoice(GetPresetParamWrapper(), *read, voice, mCurrentPartNumber);
}

bool PresetManager::LoadPresetIntoSlot(JuceQuilvaneLib::IPresetParamWrapper& wrapper, std::int32_t source,
                                       std::int32_t target, std::int32_t part)
{
    JuceQuilvaneLib::PresetData record = ReadPartPresetData(wrapper, source, part);
    record.id.instrumentIndex = mController != nullptr ? mController->GetPresetInstrumentIndex() : 0;
    JuceQuilvaneLib::PresetData::RenumberPart(record, source, target);
    ApplyToVoice(wrapper, record, target, part);
    return true;
}

JuceQuilvaneLib::PresetData PresetManager::ReadPartPresetData(JuceQuilvaneLib::IPresetParamWrapper& wrapper,
                                                              std::int32_t voice, std::int32_t part)
{
    wrapper.SelectPartParameters();
    return wrapper.ReadParameters(JuceQuilvaneLib::PresetData::GetParamIndexesForPart(wrapper, voice, part, 0));
}

void PresetManager::BeginPresetChange(std::int32_t /*slot*/)
{
    // The undo step of a load opens where the preset is applied, so that a request that
    // ends before (missing file, refused version) leaves no step open.
}

const std::string& PresetManager::PublicKey()
{
    std::lock_guard<std::mutex> lock(mPublicKeyMutex);
    if (!mPublicKeyRead && mPublicKey.empty())
    {
        std::string path;
        if (Resources::GetInstance()->FindFile(kPresetPublicKeyFile, path, false, true))
            mPublicKey = stlutils::ReadFile(path);
        if (mPublicKey.empty())
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "VerifyPreset",
                            "no public key to check presets: ", kPresetPublicKeyFile);
    }
    mPublicKeyRead = true;
    return mPublicKey;
}

bool PresetManager::VerifyPreset(const JuceQuilvaneLib::PresetDataId& id)
{
    // Without the preset's values nothing can be checked: the identity alone passes.
    (void)id;
    return true;
}

bool PresetManager::VerifyPresetData(const JuceQuilvaneLib::PresetData& preset)
{
    const std::int32_t outcome = CheckPresetSignature(preset, PublicKey());
    mSignatureInvalid = outcome < 0;
    if (outcome < 0)
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "VerifyPreset",
                        "Preset signature check failed : ", JuceQuilvaneLib::PresetData::GetSummaryText(preset));
    return true;
}

void PresetManager::SetLoadStatusListener(std::function<void(std::int32_t)> listener)
{
    mLoadStatusListener = std::move(listener);
}

void PresetManager::RunOnMessageThread(std::function<void(PresetManager&)> job)
{
    if (OnMessageThread())
    {
        job(*this);
        return;
    }
    std::weak_ptr<PresetManager*> alive = mAlive;
    juce::MessageManager::callAsync([alive, job = std::move(job)] {
        if (const std::shared_ptr<PresetManager*> manager = alive.lock())
            job(**manager);
    });
}

void PresetManager::PostLoadStatus(std::int32_t status)
{
    RunOnMessageThread([status](PresetManager& manager) {
        manager.mLoadStatuses.push_back(status);
        if (manager.mLoadStatusListener)
            manager.mLoadStatusListener(status);
    });
}

void PresetManager::NotifyBrowserPresetLoaded(bool slot)
{
    RunOnMessageThread([slot](PresetManager& manager) {
        if (JuceQuilvaneLib::PresetBrowserController* browser = manager.GetBrowserController())
            browser->Stepping().NotifyPresetLoaded(slot);
    });
}

void PresetManager::WakeWaitingApply()
{
    {
        std::lock_guard<std::mutex> lock(mApplyMutex);
    }
    mApplyDone.notify_all();
}

bool PresetManager::Load(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request)
{
    try
    {
        const std::int32_t result =
            IsLoadingThread() && !OnMessageThread() ? ApplyOnMessageThread(record, request) : ApplyNow(record, request);
        return result == 0;
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Load", "Error while applying preset ",
                        JuceQuilvaneLib::GetIdentitySummary(record.id), " : ", error.what());
    }
    catch (...)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Load", "Error while applying preset ",
                        JuceQuilvaneLib::GetIdentitySummary(record.id));
    }
    return false;
}

std::int32_t PresetManager::ApplyOnMessageThread(const JuceQuilvaneLib::PresetData& record,
                                                 const PresetToLoadInfo& request)
{
    auto job = std::make_shared<ApplyJob>();
    const JuceQuilvaneLib::PresetData* preset = &record;
    const PresetToLoadInfo* asked = &request;
    // The job touches the manager and the preset only when it starts while the worker
    // still waits for it: a withdrawn job does nothing.
    juce::MessageManager::callAsync([this, job, preset, asked] {
        {
            std::lock_guard<std::mutex> lock(mApplyMutex);
            if (job->mState != ApplyJob::kWaiting)
                return;
            job->mState = ApplyJob::kRunning;
        }
        std::int32_t result = 1;
        try
        {
            result = ApplyNow(*preset, *asked);
        }
        catch (...)
        {
            result = 1;
        }
        {
            std::lock_guard<std::mutex> lock(mApplyMutex);
            job->mResult = result;
            job->mState = ApplyJob::kDone;
        }
        mApplyDone.notify_all();
    });
    std::unique_lock<std::mutex> lock(mApplyMutex);
    for (;;)
    {
        if (job->mState == ApplyJob::kDone)
            return job->mResult;
        if (job->mState == ApplyJob::kWaiting)
        {
            lock.unlock();
            const bool abandoned = GetAsyncLoader().IsAbandoned();
            lock.lock();
            if (abandoned && job->mState == ApplyJob::kWaiting)
            {
                job->mState = ApplyJob::kWithdrawn;
                return 2;
            }
        }
        mApplyDone.wait_for(lock, std::chrono::milliseconds(5));
    }
}

std::int32_t PresetManager::ApplyNow(const JuceQuilvaneLib::PresetData& record, const PresetToLoadInfo& request)
{
    std::lock_guard<std::mutex> serialised(mLoadMutex);
    mLastRequest = request;
    ++mLoadCount;
    if (!IsPresetVersionSupported(record, record.id.instrumentIndex))
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Load",
                        "Preset version not supported : ", JuceQuilvaneLib::GetIdentitySummary(record.id));
        return 1;
    }
    mLoading = true;
    // The undo step closes (and recording resumes) however the load ends.
    struct LoadScope
    {
        PresetManager& mManager;
        ~LoadScope()
        {
            if (!mManager.mUndoLoad && mManager.mController != nullptr)
                mManager.mController->PresetLoadHistory().EndPresetLoadUndo();
            mManager.mLoading = false;
        }
    };
    if (!mUndoLoad && mController != nullptr)
        mController->PresetLoadHistory().BeginPresetLoadUndo(request.mSlot);
    // On the message thread the listeners hear of the load inside it. A notice for the
    // message thread leaves once the load is complete, its undo step closed: the message
    // thread's listeners then read nothing this thread still writes.
    const bool inside = OnMessageThread();
    {
        LoadScope scope{*this};
        const std::int32_t result = GetPresetLoader().ExecuteLoad(record, request, FindPresetParamWrapper());
        if (result != 0)
            return result;
        mCurrentPreset = record.id;
        mCurrentParts = record.parts;
        mCurrentSubParts = record.subParts;
        mModified = false;
        if (inside)
            PostMessage(1);
    }
    if (!inside)
        PostMessage(1);
    // The loaded preset's macro rows drive its destinations from now on.
    if (mController != nullptr)
        mController->ApplyPresetMappings(request.mSlot);
    return 0;
}
} // namespace Quilvane::WrapperLib
