// The defaults of the shared preset manager, the library's own manager and its
// parameter wrapper.

#include "Preset/IPresetManager.h"

#include "NumberText.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/ISamplesManager.h"
#include "Preset/PresetLoader.h"
#include "Preset/PresetValidation.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "CException.h"
#include "CLog.h"
#include "SafeFileName.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Major first, then minor: is `a` above `b`? */
bool IsAbove(const std::string& a, const std::string& b)
{
    return PresetData::ParseVersionString(a) > PresetData::ParseVersionString(b);
}
} // namespace

IPresetManager::IPresetManager() : mPresetLoader(std::make_unique<PresetLoader>(this))
{
}

IPresetManager::~IPresetManager() = default;

void IPresetManager::SetPresetLoader(std::unique_ptr<PresetLoader> loader)
{
    mPresetLoader = std::move(loader);
}

std::string IPresetManager::GetProductName() const
{
    return InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, true);
}

void IPresetManager::RequestPresetLoad(const PresetToLoadInfo& request)
{
    mPresetLoader->Load(request);
}

bool IPresetManager::Load(const PresetData& preset, const PresetToLoadInfo& request)
{
    return PresetLoader::LoadPreset(preset, request.mSlot, mPresetParamWrapper, IsRestoringState(),
                                    request.mAsync != 0);
}

bool IPresetManager::IsLoading() const
{
    return mPresetLoader->IsLoadInProgress() || mPresetLoader->IsBusy();
}

bool IPresetManager::IsPresetVersionSupported(const PresetData& preset, std::int32_t instrumentIndex)
{
    IPresetParamWrapper* wrapper = mPresetParamWrapper;
    const auto installed = [wrapper](std::int32_t index) {
        return wrapper != nullptr ? wrapper->GetInstrumentVersion(static_cast<std::uint32_t>(index)) : std::string();
    };
    if (instrumentIndex == 0)
        return true;
    if (instrumentIndex == 60)
    {
        for (const PresetDataId& part : preset.parts)
        {
            if (part.instrumentIndex == 0)
                continue;
            const std::string version = installed(part.instrumentIndex);
            if (version.empty())
                return true;
            if (IsAbove(part.instrumentVersion, version))
                return false;
        }
        return true;
    }
    const std::string version = installed(preset.id.instrumentIndex);
    return version.empty() || !IsAbove(preset.id.instrumentVersion, version);
}

void IPresetManager::SetCurrentPreset(const PresetDataId& id, std::int32_t /*kind*/)
{
    mCurrentPresetData.id = id;
}

PresetData IPresetManager::GetCurrentPresetIdentity() const
{
    PresetData current = GetCurrentPresetData();
    PresetData identity;
    identity.id = std::move(current.id);
    identity.parts = std::move(current.parts);
    identity.subParts = std::move(current.subParts);
    return identity;
}

bool IPresetManager::SaveCurrentStateToTempFile(std::string& path)
{
    PresetData current = GetCurrentPresetData();
    // The name is the user's text: it becomes one file name inside the folder, never a folder.
    const boost::filesystem::path folder = boost::filesystem::path(GetPresetFolder()) / "tmp";
    const boost::filesystem::path file = folder / stlutils::SafeFileNameComponent(current.id.name, {}, "current");
    boost::system::error_code error;
    boost::filesystem::create_directories(folder, error);
    if (error)
        CLog::LogParts("preset", CLog::kError, "Cannot create the temporary preset folder ", folder.string(), ": ",
                       error.message());
    if (error || !WritePresetFile(file, current))
    {
        path.clear();
        return false;
    }
    path = file.string();
    return true;
}

ExportResult IPresetManager::Export(const std::string& zipPath, std::vector<PresetData> presets)
{
    if (mPresetParamWrapper != nullptr)
    {
        // The current preset goes out as it sounds now, not as it was last saved.
        const PresetData current = GetCurrentPresetData();
        for (PresetData& preset : presets)
            if (preset.id.packName == current.id.packName && preset.id.name == current.id.name)
            {
                PresetData replacement = current;
                replacement.id = preset.id;
                preset = std::move(replacement);
            }
    }
    return PresetData::Export(zipPath, presets, MakeExportFilesCallback(*this), this);
}

void IPresetManager::SetPresetModified(std::int32_t slot, std::int32_t part)
{
    mModified = true;
    PostPartModified(mCurrentPresetData.id, slot, part);
}

bool IPresetManager::ConvertPatchwellSlotToPluginSingle(PresetData& preset, std::int32_t slot, bool keepIdentity)
{
    const std::int32_t index = preset.id.instrumentIndex;
    if (index != 1 && index != 50 && index != 60)
        return false;
    if (slot <= 0)
    {
        CLog::LogParts("preset", CLog::kError, "Cannot convert slot 0 (Not supported) - ",
                       PresetData::GetSummaryText(preset));
        return false;
    }
    const auto part = static_cast<std::size_t>(slot - 1);
    if (part >= preset.parts.size())
    {
        if (slot != 1 || preset.id.mode != 0)
        {
            CLog::LogParts("preset", CLog::kError, "Cannot convert slot ", slot, " of a single preset - ",
                           PresetData::GetSummaryText(preset));
            return false;
        }
    }
    PresetDataId single = part < preset.parts.size() ? preset.parts[part] : preset.id;
    if (part >= preset.parts.size())
    {
        single.instrumentIndex = static_cast<std::int32_t>(preset.id.instrumentPart1);
        single.instrumentVersion = preset.id.instVersionPart1;
    }
    if (keepIdentity)
    {
        single.name = preset.id.name;
        single.packName = preset.id.packName;
    }
    single.mode = 0;
    const std::string prefix = "_Slot" + std::to_string(slot) + "_";
    const auto unprefix = [&prefix](auto& map) {
        std::decay_t<decltype(map)> kept;
        for (auto& [name, value] : map)
            if (name.compare(0, prefix.size(), prefix) == 0)
                kept[name.substr(prefix.size())] = std::move(value);
        map = std::move(kept);
    };
    unprefix(preset.values);
    unprefix(preset.textValues);
    std::vector<PresetDataId> parts;
    if (part < preset.subParts.size())
        parts = preset.subParts[part];
    preset.id = single;
    preset.parts = std::move(parts);
    preset.subParts.clear();
    return true;
}

bool IPresetManager::ConvertPresetToPatchwellSlot(PresetData& preset, std::int32_t slot, bool /*option*/)
{
    if (slot <= 0)
    {
        CLog::LogParts("preset", CLog::kError, "Cannot load a preset on slot 0");
        return false;
    }
    const std::string prefix = "_Slot" + std::to_string(slot) + "_";
    const auto prefixed = [&prefix](auto& map) {
        std::decay_t<decltype(map)> moved;
        for (auto& [name, value] : map)
            moved[prefix + name] = std::move(value);
        map = std::move(moved);
    };
    prefixed(preset.values);
    prefixed(preset.textValues);
    const PresetDataId single = preset.id;
    std::vector<PresetDataId> parts(static_cast<std::size_t>(std::max(slot, 2)));
    parts[static_cast<std::size_t>(slot - 1)] = single;
    preset.subParts.assign(parts.size(), {});
    preset.subParts[static_cast<std::size_t>(slot - 1)] = preset.parts;
    preset.parts = std::move(parts);
    preset.id.mode = 1;
    preset.id.instrumentIndex = 60;
    (slot == 1 ? preset.id.instrumentPart1 : preset.id.instrumentPart2) =
        static_cast<std::uint32_t>(single.instrumentIndex);
    return true;
}

std::string IPresetManager::GetParameterDisplayName(std::uint32_t id)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParameterDisplayName(id) : std::string();
}

std::string IPresetManager::GetParameterName(std::uint32_t id)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParameterName(id) : std::string();
}

std::vector<std::uint32_t> IPresetManager::GetPartParameterIds(std::int32_t part)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetPartParameterIds(part, 0)
                                          : std::vector<std::uint32_t>();
}

std::pair<std::string, std::string> IPresetManager::GetParameterDisplayTexts(std::uint32_t /*instrument*/,
                                                                             const std::string& name, float value)
{
    return {name, Quilvane::FormatFixed(static_cast<double>(value))};
}

std::string IPresetManager::GetParameterDisplayNameByName(std::uint32_t /*instrument*/, const std::string& name)
{
    return name;
}

std::vector<std::uint32_t> IPresetManager::GetPartParameterIdsWithSet(std::int32_t part, std::int32_t set)
{
    if (mPresetParamWrapper == nullptr)
        return {};
    mPresetParamWrapper->SelectParameterSet(set);
    return mPresetParamWrapper->GetPartParameterIds(part, 0);
}

IPresetParamWrapper& IPresetManager::GetPresetParamWrapper() const
{
    if (mPresetParamWrapper == nullptr)
        throw CException("You need to define a mPresetParamWrapper to use this function", __FILE__, __LINE__);
    return *mPresetParamWrapper;
}

PresetBrowserController& IPresetManager::GetPresetBrowserController() const
{
    return RequireBrowserController(this);
}

PresetBrowserController& RequireBrowserController(const IPresetManager* manager)
{
    PresetBrowserController* browser = manager != nullptr ? manager->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    return *browser;
}

void IPresetManager::PostMessage(std::int32_t kind)
{
    if (mMessageListener != nullptr)
        mMessageListener->PostMessage(*this, kind);
    else
        DeliverMessage(kind);
}

void IPresetManager::DeliverMessage(std::int32_t kind)
{
    // A listener may leave the set while it hears the notice.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
    {
        if (mListeners.count(listener) == 0)
            continue;
        if (kind == 2)
            listener->OnPresetManagerChanged();
        else if (kind == 1)
            listener->OnCurrentPresetChanged();
        else
            listener->OnPresetPartModified(mNoticeIdentity, mNoticeSlot, mNoticeVoice);
    }
}

void IPresetManager::PostPartModified(const PresetDataId& id, std::int32_t slot, std::int32_t voice)
{
    if (mMessageListener != nullptr)
    {
        mMessageListener->PostPartModified(*this, id, slot, voice);
        return;
    }
    mNoticeIdentity = id;
    mNoticeSlot = slot;
    mNoticeVoice = voice;
    DeliverMessage(0);
}

void IPresetManagerMessageListener::PostPartModified(IPresetManager& manager, const PresetDataId& id, std::int32_t slot,
                                                     std::int32_t voice)
{
    manager.mNoticeIdentity = id;
    manager.mNoticeSlot = slot;
    manager.mNoticeVoice = voice;
    PostMessage(manager, 0);
}

BasicPresetManager::BasicPresetManager() : BasicPresetManager(nullptr)
{
}

BasicPresetManager::BasicPresetManager(IPresetParamWrapper* wrapper)
{
    SetPresetParamWrapper(wrapper != nullptr ? wrapper : &BasicPresetParamWrapper::Default());
}

bool BasicPresetManager::Load(const PresetData& preset, const PresetToLoadInfo& request)
{
    if (!IPresetManager::Load(preset, request))
        return false;
    if (request.mSlot == 0)
        mCurrentPresetData = preset;
    mModified = false;
    return true;
}

BasicPresetManager& BasicPresetManager::Default()
{
    static BasicPresetManager manager;
    return manager;
}

bool BasicPresetParamWrapper::ApplyPresetValues(const PresetData& preset, std::int32_t slot, bool /*async*/)
{
    ++mApplyCount;
    if (slot == 0)
    {
        mValues = preset;
        return true;
    }
    for (const auto& [name, value] : preset.values)
        mValues.values[name] = value;
    for (const auto& [name, text] : preset.textValues)
        mValues.textValues[name] = text;
    return true;
}

std::string BasicPresetParamWrapper::GetInstrumentVersion(std::uint32_t index)
{
    const auto found = mVersions.find(index);
    return found != mVersions.end() ? found->second : std::string();
}

void BasicPresetParamWrapper::SetInstrumentVersion(std::uint32_t index, const std::string& version)
{
    if (version.empty())
        mVersions.erase(index);
    else
        mVersions[index] = version;
}

BasicPresetParamWrapper& BasicPresetParamWrapper::Default()
{
    static BasicPresetParamWrapper wrapper;
    return wrapper;
}

void IPresetManager::ValidatePresetSamples(PresetCheckResultContainer& errors, const PresetData& preset)
{
    if (mSamplesManager == nullptr)
        return;
    for (const std::string& name : mSamplesManager->GetSampleParameterNames())
    {
        const auto found = preset.textValues.find(name);
        if (found == preset.textValues.end())
            continue;
        const std::string path = ISamplesManager::SamplePathFromBytes(found->second);
        if (path.empty())
            continue;
        const std::string file = mSamplesManager->FileToRead(path);
        const std::size_t slash = file.find_last_of("/\\");
        std::string stem = slash == std::string::npos ? file : file.substr(slash + 1);
        stem = stem.substr(0, stem.rfind('.'));
        PresetValidation::CheckReferencedFile(errors, preset, file, stem);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
