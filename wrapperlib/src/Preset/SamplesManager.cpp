#include "Preset/SamplesManager.h"

#include "Params/BaseParameter.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/ParameterDescriptors.h"

#include "sfzplayer/SampleFolders.h"

#include "DeclarativeUI/IUndoSystem.h"
#include "SampleBrowser/SampleLibrary.h"

#include "CLog.h"
#include "stlutils.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace Quilvane::WrapperLib
{
namespace
{
/** The bytes a file-path parameter holds when its descriptor does not say. */
constexpr std::size_t kDefaultPathCapacity = 256;

/** The path a parameter's bytes hold: up to the first NUL. */
std::string PathOf(const ParamValue& value)
{
    if (!value.IsData() || value.GetSize() == 0)
        return {};
    const auto* bytes = reinterpret_cast<const char*>(value.GetData());
    return JuceQuilvaneLib::ISamplesManager::SamplePathFromBytes(std::string(bytes, value.GetSize()));
}
} // namespace

std::string SamplesManager::UserSamplesFolder()
{
    std::string folder;
    stlutils::GetKnownFolder(0, folder);
    if (folder.empty())
        return {};
    return folder + (folder.back() == '/' ? "" : "/") + "Quilvane/Samples/";
}

SamplesManager::SamplesManager(std::unique_ptr<IHost> host, std::int32_t slot)
    : mHost(std::move(host)), mSlot(slot), mSamplesFolder(UserSamplesFolder()),
      mAlive(std::make_shared<SamplesManager*>(this))
{
}

SamplesManager::~SamplesManager()
{
    mAlive.reset();
    Unbind();
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->OnSamplesManagerRemoved(this);
}

void SamplesManager::Unbind()
{
    const auto registrations = mRegistrations;
    for (const auto& [id, registry] : registrations)
        if (registry != nullptr)
            registry->RemoveListener(id, this);
    mRegistrations.clear();
    mSamples.clear();
}

void SamplesManager::BindParameters()
{
    Unbind();
    const std::uint32_t instrument = mHost->GetSlotInstrument(mSlot);
    const ParameterDescriptors* set =
        instrument != 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument) : nullptr;
    if (set == nullptr)
        return;
    for (std::size_t index = 0; index < set->mInternalParamDescriptors.size(); ++index)
    {
        const ParameterDescriptor& descriptor = set->mInternalParamDescriptors[index];
        if (!descriptor.HasFlag(ParameterDescriptor::kSampleFile))
            continue;
        const std::uint32_t id =
            MakeInternalParamId(static_cast<std::uint32_t>(mSlot), static_cast<std::uint32_t>(index));
        BaseParameter* parameter = mHost->FindParameter(id);
        if (parameter == nullptr)
            continue;
        parameter->AddListener(this);
        const std::size_t capacity = descriptor.GetDataSize() != 0 ? descriptor.GetDataSize() : kDefaultPathCapacity;
        mSamples.push_back({static_cast<std::int32_t>(id), capacity, kEmptyPath});
        // The status of what the parameter holds now, told at the next replay.
        std::string resolved;
        mSamples.back().mStatus = CheckSample(PathOf(parameter->GetValue()), resolved);
    }
}

std::vector<std::int32_t> SamplesManager::GetSampleIds() const
{
    std::vector<std::int32_t> ids;
    ids.reserve(mSamples.size());
    for (const Sample& sample : mSamples)
        ids.push_back(sample.mId);
    return ids;
}

std::vector<std::string> SamplesManager::GetFileExtensions() const
{
    return {".wav", ".aif", ".aiff", ".flac", ".sfz"};
}

SamplesManager::Sample* SamplesManager::Find(std::int32_t id)
{
    const auto found =
        std::find_if(mSamples.begin(), mSamples.end(), [id](const Sample& sample) { return sample.mId == id; });
    return found != mSamples.end() ? &*found : nullptr;
}

const SamplesManager::Sample* SamplesManager::Find(std::int32_t id) const
{
    return const_cast<SamplesManager*>(this)->Find(id);
}

std::int32_t SamplesManager::SetSamplePath(const std::string& path, std::int32_t id, bool apply)
{
    if (path.empty())
        return kEmptyPath;
    Sample* sample = Find(id);
    // Refused whole: the parameter would otherwise keep a cut path.
    if (path.size() > (sample != nullptr ? sample->mCapacity : kDefaultPathCapacity))
        return kPathTooLong;
    if (sample == nullptr)
        return kUnknownId;
    if (!apply)
        return kAccepted;

    JuceQuilvaneLib::IUndoSystem* undo = mHost->GetUndoSystem();
    const bool opened = undo != nullptr && !undo->IsTransactionOpen() && !undo->IsBusy();
    if (opened)
        undo->BeginTransaction("Load Sample : " + fs::path(path).filename().string(), true);
    mReported = false;
    mHost->SetDataAsEditor(static_cast<std::uint32_t>(id), path);
    if (opened)
        undo->EndTransaction(false);
    if (GetParameterSamplePath(id) != path)
    {
        CLog::LogParts("sample", CLog::kError, "The sample path was not taken: ", path);
        return kUnknownId;
    }
    // An equal value may tell no listener: the status is told here then.
    if (!mReported)
        if (Sample* kept = Find(id))
            Report(*kept, path);
    return kAccepted;
}

std::int32_t SamplesManager::CheckSample(const std::string& path, std::string& resolved) const
{
    resolved.clear();
    if (path.empty())
        return kEmptyPath;
    if (path.size() > kDefaultPathCapacity)
        return kPathTooLong;
    fs::path file(path);
    if (file.is_relative())
        file = fs::path(mSamplesFolder) / file;
    // Where the engine looks: a regular file inside the sample folders.
    if (const std::optional<std::string> real = SfzPlayer::ResolveInsideSampleFolders(file.string()))
    {
        resolved = *real;
        return kAccepted;
    }
    std::error_code error;
    return fs::is_directory(file.parent_path(), error) ? kFileNotFound : kFolderNotFound;
}

bool SamplesManager::AllowWhereItLies(const std::string& file)
{
    if (SfzPlayer::ResolveInsideSampleFolders(file))
        return true;
    std::error_code error;
    if (file.empty() || !fs::path(file).is_absolute() || !fs::is_regular_file(file, error))
    {
        CLog::LogParts("sample", CLog::kError, "Not a file that can be loaded: ", file);
        return false;
    }
    const std::string folder = fs::path(file).parent_path().string();
    if (!JuceQuilvaneLib::SampleLibrary::AddBankFolder(mSamplesFolder, folder))
        return false;
    // The folder may itself be one the engine refuses (through a link that leads nowhere).
    if (SfzPlayer::ResolveInsideSampleFolders(file))
        return true;
    CLog::LogParts("sample", CLog::kError, "The folder ", folder, " was added to the sample folders but ", file,
                   " is still not readable there");
    return false;
}

std::string SamplesManager::GetParameterSamplePath(std::int32_t id) const
{
    if (Find(id) == nullptr)
        return {};
    BaseParameter* parameter = mHost->FindParameter(static_cast<std::uint32_t>(id));
    return parameter != nullptr ? PathOf(parameter->GetValue()) : std::string();
}

std::vector<std::string> SamplesManager::GetSampleParameterNames() const
{
    std::vector<std::string> names;
    for (const Sample& sample : mSamples)
        if (BaseParameter* parameter = mHost->FindParameter(static_cast<std::uint32_t>(sample.mId)))
            names.push_back(parameter->GetName());
    return names;
}

std::int32_t SamplesManager::GetSampleStatus(std::int32_t id) const
{
    const Sample* sample = Find(id);
    return sample != nullptr ? sample->mStatus : kUnknownId;
}

void SamplesManager::ReplaySampleStatuses()
{
    for (std::size_t index = 0; index < mSamples.size(); ++index)
        Report(mSamples[index], GetParameterSamplePath(mSamples[index].mId));
}

void SamplesManager::Report(Sample& sample, const std::string& path)
{
    std::string resolved;
    sample.mStatus = CheckSample(path, resolved);
    mReported = true;
    const std::int32_t id = sample.mId;
    const std::int32_t status = sample.mStatus;
    if (status != kAccepted && status != kEmptyPath)
        CLog::LogParts("sample", CLog::kError, "Sample ", id, " \"", path, "\": ", ErrorCodeToText(status));
    // A listener may leave the set (or the manager's samples change) while it is told.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnSampleStatusChanged(id, status, path);
}

void SamplesManager::HandOverTo(SamplesManager* next)
{
    Unbind();
    // Each listener leaves this set as it is told.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
    {
        mListeners.erase(listener);
        if (next != nullptr)
            listener->OnSamplesManagerReplaced(this, next);
        else
            listener->OnSamplesManagerRemoved(this);
    }
}

void SamplesManager::ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t /*changeSource*/)
{
    const auto sampleId = static_cast<std::int32_t>(id);
    if (Find(sampleId) == nullptr)
        return;
    std::string path = PathOf(value);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        Report(*Find(sampleId), path);
        return;
    }
    // Checked on the message thread, once it runs.
    std::weak_ptr<SamplesManager*> alive = mAlive;
    juce::MessageManager::callAsync([alive, sampleId, path = std::move(path)] {
        if (const std::shared_ptr<SamplesManager*> manager = alive.lock())
            if (Sample* sample = (*manager)->Find(sampleId))
                (*manager)->Report(*sample, path);
    });
}
} // namespace Quilvane::WrapperLib
