#include "DeclarativeUI/SampleMemory.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderNames.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include "LibSndFile.h"
#include "SndFileReader.h"

#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
// ---------------------------------------------------------------- listener

MultiSampleMemory::Listener::Listener(MultiSampleMemory* memory, std::int64_t slot) : mSlot(slot), mMemory(memory)
{
    if (mMemory != nullptr)
        mMemory->AddListener(this, mSlot);
}

MultiSampleMemory::Listener::~Listener()
{
    if (mMemory != nullptr)
        mMemory->RemoveListener(this, mSlot);
}

void MultiSampleMemory::Listener::ListenToSlot(std::int64_t slot)
{
    if (mMemory != nullptr)
        mMemory->RemoveListener(this, mSlot);
    mSlot = slot;
    if (mMemory != nullptr)
        mMemory->AddListener(this, mSlot);
    OnSampleChanged(slot);
}

// ---------------------------------------------------------------- creation

MultiSampleMemory::Declaration MultiSampleMemory::ReadDeclaration(const rapidxml::xml_node<>* element, SShared& shared,
                                                                  const std::string& missingSlotsError)
{
    Declaration declaration;
    const auto* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title");
    declaration.mName = shared.Substitute(std::string(title->value(), title->value_size()));
    const ParametersAttributes declared = AddMultipleParameterNodes(element, declaration.mName, shared, "param");
    int next = 1;
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        // Internal parameters' ids have their top bit set: every declared id counts.
        const auto id = static_cast<unsigned>(declared.mParamIds[i]);
        declaration.mParamIds.push_back(id);
        const std::string& name = i < declared.mParamTitles.size() ? declared.mParamTitles[i] : std::string();
        if (name == kSlotTitlePrefix + std::to_string(next))
        {
            declaration.mSlotParamIds.push_back(id);
            ++next;
        }
        else if (name == "selected-slot")
            declaration.mSelectedSlotParamId = id;
    }
    if (declaration.mSlotParamIds.empty())
        QUILVANE_THROW(missingSlotsError + kSlotTitlePrefix + "N.");
    XMLUtils::RequireAttribute(element->first_attribute("memory-index"), __FILE__, __LINE__, "memory-index",
                               declaration.mName);
    declaration.mMemoryIndex = XMLUtils::GetIntAttributeMax("memory-index", element, nullptr, shared, 0, INT_MAX);
    declaration.mMaxDuration = static_cast<std::uint64_t>(
        std::max(0, XMLUtils::GetIntAttributeMax("max-duration", element, nullptr, shared, 60000, INT_MAX)));
    return declaration;
}

std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(const rapidxml::xml_node<>* element, SShared& shared)
{
    Declaration d = ReadDeclaration(
        element, shared,
        "MultiSampleMemory : multi_sample_memory must declare at least one sample with a multiple_params titled ");
    auto memory =
        std::make_unique<MultiSampleMemory>(d.mName, shared.mParamGenerator, d.mParamIds, std::move(d.mSlotParamIds),
                                            d.mMemoryIndex, d.mMaxDuration, shared.mRootComponent);
    memory->ReadPathsThrough(shared);
    return memory;
}

std::int64_t MultiSampleMemory::RegisterListenerFromXml(const rapidxml::xml_node<>* element, SShared& shared)
{
    const rapidxml::xml_node<>* style =
        UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    auto* attribute = XMLUtils::FindAttributeWithFallback("listen-slot", element, style);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, "listen-slot");
    const std::string text = shared.Substitute(std::string(attribute->value(), attribute->value_size()));
    if (text == "all")
        return -1;
    return static_cast<std::int64_t>(XMLUtils::GetDoubleConstant(text, shared));
}

MultiSampleMemory::MultiSampleMemory(std::string name, IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& paramIds, std::vector<unsigned> slotParamIds,
                                     int memoryIndex, std::uint64_t maxDuration, SmartComponent* root)
    : IViewControlled(generator, paramIds, nullptr, 0), mSamples(slotParamIds.size()), mPaths(slotParamIds.size()),
      mName(std::move(name)), mMemoryIndex(memoryIndex), mMaxDuration(maxDuration),
      mSlotParamIds(std::move(slotParamIds)), mRoot(root), mListeners(mSlotParamIds.size()),
      mGenerations(mSlotParamIds.size(), 0), mHandOver(std::make_shared<HandOver>(HandOver{this}))
{
    // A parameter the model does not know has no controller: its slot stays empty.
    for (const unsigned id : mSlotParamIds)
    {
        const IParameterController* controller = GetParamControllerById(id);
        if (controller != nullptr && !controller->IsData())
            QUILVANE_THROW("MultiSampleMemory : sample path parameters should all be data.");
    }
    RegisterSignal("HasSampleInSlot", e_void_int_int, &mHasSampleInSlot);
}

MultiSampleMemory::~MultiSampleMemory()
{
    StopDecoding();
    mHandOver->mMemory = nullptr;
    for (auto& listeners : mListeners)
        for (Listener* listener : std::set<Listener*>(listeners))
        {
            listener->OnMemoryDeleted();
            listener->mMemory = nullptr;
        }
}

void MultiSampleMemory::StopDecoding()
{
    {
        const std::lock_guard<std::mutex> lock(mJobsMutex);
        if (mStopping)
            return;
        mStopping = true;
        mJobs.clear();
    }
    if (mWorker.joinable())
        mWorker.join();
}

// ---------------------------------------------------------------- listeners

void MultiSampleMemory::AddListener(Listener* listener, std::int64_t slot)
{
    if (slot == -1)
        for (auto& listeners : mListeners)
            listeners.insert(listener);
    else if (IsSlot(slot))
        mListeners[static_cast<std::size_t>(slot)].insert(listener);
}

void MultiSampleMemory::RemoveListener(Listener* listener, std::int64_t slot)
{
    if (slot == -1)
        for (auto& listeners : mListeners)
            listeners.erase(listener);
    else if (IsSlot(slot))
        mListeners[static_cast<std::size_t>(slot)].erase(listener);
}

void MultiSampleMemory::NotifySampleChanged(std::int64_t slot)
{
    if (!IsSlot(slot))
        return;
    // A listener may leave the set while it is told.
    for (Listener* listener : std::set<Listener*>(mListeners[static_cast<std::size_t>(slot)]))
        if (mListeners[static_cast<std::size_t>(slot)].count(listener) != 0 &&
            (listener->mSlot == slot || listener->mSlot == -1))
            listener->OnSampleChanged(slot);
}

void MultiSampleMemory::EmitHasSample(std::int64_t slot)
{
    mHasSampleInSlot(static_cast<int>(slot), IsSlotEmpty(slot) ? 0 : 1);
}

// ---------------------------------------------------------------- slots

const MultiSampleMemory::SampleData* MultiSampleMemory::GetSample(std::int64_t slot) const
{
    return IsSlot(slot) ? &mSamples[static_cast<std::size_t>(slot)] : nullptr;
}

bool MultiSampleMemory::IsSlotEmpty(std::int64_t slot) const
{
    if (!IsSlot(slot))
        return false;
    const SampleData* sample = GetSample(slot);
    return sample == nullptr || sample->channels == 0;
}

std::string MultiSampleMemory::GetSamplePath(std::int64_t slot) const
{
    return IsSlot(slot) ? mPaths[static_cast<std::size_t>(slot)] : std::string();
}

bool MultiSampleMemory::LoadSlot(std::int64_t slot, const std::string& path)
{
    if (!IsSlot(slot))
        return false;
    const std::uint64_t generation = ++mGenerations[static_cast<std::size_t>(slot)];
    {
        const std::lock_guard<std::mutex> lock(mJobsMutex);
        if (mStopping)
            return false;
        // A waiting job of the slot is outdated by this one.
        const auto outdated =
            std::remove_if(mJobs.begin(), mJobs.end(), [slot](const Job& job) { return job.mSlot == slot; });
        mPendingLoads -= static_cast<int>(mJobs.end() - outdated);
        mJobs.erase(outdated, mJobs.end());
        mJobs.push_back({slot, generation, FileToRead(path)});
        // The worker runs only while there is something to decode.
        if (!mWorkerRunning)
        {
            if (mWorker.joinable())
                mWorker.join();
            mWorkerRunning = true;
            mWorker = std::thread([this] { WorkerLoop(); });
        }
    }
    ++mPendingLoads;
    return true;
}

void MultiSampleMemory::ReadPathsThrough(const SShared& shared)
{
    mFileToRead = &shared.mSampleFileToRead;
}

std::string MultiSampleMemory::FileToRead(const std::string& path) const
{
    return mFileToRead != nullptr && *mFileToRead ? (*mFileToRead)(path) : path;
}

bool MultiSampleMemory::UnloadSlot(std::int64_t slot)
{
    if (!IsSlot(slot))
        return false;
    ++mGenerations[static_cast<std::size_t>(slot)];
    mSamples[static_cast<std::size_t>(slot)] = MakeEmptySample();
    return true;
}

void MultiSampleMemory::TakeSample(std::int64_t slot, SampleData&& sample)
{
    mSamples[static_cast<std::size_t>(slot)] = std::move(sample);
    NotifySampleChanged(slot);
}

void MultiSampleMemory::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    const auto found = std::find(mSlotParamIds.begin(), mSlotParamIds.end(), id);
    if (found == mSlotParamIds.end())
        return;
    const auto slot = static_cast<std::int64_t>(found - mSlotParamIds.begin());
    const IParameterController* controller = GetParamControllerById(id);
    std::string path = controller != nullptr ? controller->GetDataAsString() : std::string();
    path.erase(std::find(path.begin(), path.end(), '\0'), path.end());
    std::string& stored = mPaths[static_cast<std::size_t>(slot)];
    if (!path.empty())
    {
        stored = path;
        // The slot is told, and "HasSampleInSlot" emitted, once the decoding is done.
        if (LoadSlot(slot, path))
            return;
    }
    else if (!stored.empty())
    {
        stored.clear();
        if (UnloadSlot(slot))
            NotifySampleChanged(slot);
    }
    EmitHasSample(slot);
}

// ---------------------------------------------------------------- decoding

void MultiSampleMemory::WorkerLoop()
{
    for (;;)
    {
        Job job;
        {
            const std::lock_guard<std::mutex> lock(mJobsMutex);
            if (mStopping || mJobs.empty())
            {
                mWorkerRunning = false;
                return;
            }
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        SampleData sample;
        std::string error;
        const bool ok = ReadSampleFile(job.mPath, sample, error);
        std::error_code code;
        // A path still relative here had no samples folder to be read against.
        const bool missing =
            !ok && std::filesystem::path(job.mPath).is_absolute() && !std::filesystem::is_regular_file(job.mPath, code);
        juce::MessageManager::callAsync([weak = std::weak_ptr<HandOver>(mHandOver), job = std::move(job), ok, missing,
                                         sample = std::move(sample), error = std::move(error)]() mutable {
            const auto handOver = weak.lock();
            if (handOver != nullptr && handOver->mMemory != nullptr)
                handOver->mMemory->Finish(job, ok, missing, std::move(sample), error);
        });
    }
}

void MultiSampleMemory::Finish(const Job& job, bool ok, bool missing, SampleData&& sample, const std::string& error)
{
    mPendingLoads = std::max(0, mPendingLoads - 1);
    if (!IsSlot(job.mSlot) || mGenerations[static_cast<std::size_t>(job.mSlot)] != job.mGeneration)
        return;
    if (ok)
        TakeSample(job.mSlot, std::move(sample));
    else if (!error.empty())
        ShowError(error, missing);
    EmitHasSample(job.mSlot);
}

void MultiSampleMemory::ShowError(const std::string& error, bool missing)
{
    CLog::LogParts("sample", CLog::kError, error);
    if (mRoot == nullptr)
        return;
    // A file that is not there is listed by the missing-sample popup, where it
    // can be located: a message over the editor would hide that popup.
    if (missing && mRoot->FindChild(kSampleMissingPopupName, true) != nullptr)
        return;
    if (auto* popup = dynamic_cast<JuceQuilvaneLib::IMessagePopup*>(mRoot->FindChild("MessagePopup", true)))
    {
        popup->Reset(JuceQuilvaneLib::IMessagePopup::kError);
        popup->SetMessage(error);
        popup->Show();
    }
}

bool MultiSampleMemory::DecodeOpenFile(LibSndFile& file, const std::string& path, SampleData& sample,
                                       std::string& error) const
{
    const int channels = file.GetInfo().channels;
    if (channels != 1 && channels != 2)
        return false;
    std::vector<float> left;
    std::vector<float> right;
    const int limit = static_cast<int>(std::min<std::uint64_t>(mMaxDuration, INT_MAX));
    if (!SndFileReader::ReadChannels(file, left, right, limit))
    {
        // Decoding the part that was not read would show silence.
        error = "The sample " + path + " could not be read to its end.";
        return false;
    }
    const auto rate = static_cast<float>(file.GetInfo().samplerate);
    const float milliseconds = rate > 0.0f ? static_cast<float>(left.size()) / (rate * 0.001f) : 0.0f;
    if (milliseconds < static_cast<float>(kMinimumDurationMs))
    {
        error = path + " length is less than " + std::to_string(kMinimumDurationMs) + "ms.";
        return false;
    }
    sample.channels = right.empty() ? 1 : 2;
    sample.sampleRate = rate;
    sample.frames = static_cast<std::int64_t>(left.size());
    sample.left = std::move(left);
    sample.right = std::move(right);
    return true;
}

bool MultiSampleMemory::ReadSampleFile(const std::string& path, SampleData& sample, std::string& error) const
{
    try
    {
        LibSndFile file;
        SF_INFO info{};
        if (!file.Open(path.c_str(), SFM_READ, &info) || file.GetInfo().frames <= 0)
        {
            error = "An error occured when trying to load the sample " + path +
                    ". The file may be missing or is not a valid audio file.";
            return false;
        }
        const bool decoded = DecodeOpenFile(file, path, sample, error);
        file.Close();
        return decoded;
    }
    catch (const std::exception& exception)
    {
        error = "The following error occured when trying to load the sample " + path + ": " + exception.what();
    }
    catch (...)
    {
        error = "An unknown error occured when trying to load the sample " + path +
                ". It is possible that you are trying to load a file too heavy for your system.";
    }
    return false;
}

// ---------------------------------------------------------------- swappable

SwappableSampleMemory::SwappableSampleMemory(std::string name, IParameterControllerGenerator* generator,
                                             const std::vector<unsigned>& paramIds, std::vector<unsigned> slotParamIds,
                                             unsigned selectedSlotParamId, int memoryIndex, std::uint64_t maxDuration,
                                             SmartComponent* root)
    : MultiSampleMemory(std::move(name), generator, paramIds, std::move(slotParamIds), memoryIndex, maxDuration, root),
      mSelectedSlotParamId(selectedSlotParamId)
{
}

std::unique_ptr<SwappableSampleMemory> SwappableSampleMemory::Create(const rapidxml::xml_node<>* element,
                                                                     SShared& shared)
{
    Declaration d = ReadDeclaration(element, shared,
                                    "SwappableSampleMemory : swappable_sample_memory must declare at least one "
                                    "sample with a multiple_params titled ");
    if (d.mSelectedSlotParamId == kInvalidParamId)
        QUILVANE_THROW("SwappableSampleMemory : swappable_sample_memory must declare a parameter titled "
                       "selected-slot.");
    auto memory = std::make_unique<SwappableSampleMemory>(d.mName, shared.mParamGenerator, d.mParamIds,
                                                          std::move(d.mSlotParamIds), d.mSelectedSlotParamId,
                                                          d.mMemoryIndex, d.mMaxDuration, shared.mRootComponent);
    memory->ReadPathsThrough(shared);
    return memory;
}

const MultiSampleMemory::SampleData* SwappableSampleMemory::GetSample(std::int64_t slot) const
{
    return IsSelected(slot) ? MultiSampleMemory::GetSample(slot) : nullptr;
}

bool SwappableSampleMemory::IsSlotEmpty(std::int64_t slot) const
{
    return !IsSelected(slot) || MultiSampleMemory::IsSlotEmpty(slot);
}

bool SwappableSampleMemory::LoadSlot(std::int64_t slot, const std::string& path)
{
    return IsSelected(slot) && MultiSampleMemory::LoadSlot(slot, path);
}

bool SwappableSampleMemory::UnloadSlot(std::int64_t slot)
{
    return IsSelected(slot) && MultiSampleMemory::UnloadSlot(slot);
}

void SwappableSampleMemory::UpdateViewFromModel(int index)
{
    if (index < 0 || GetParamIdFromIdx(static_cast<std::size_t>(index)) != mSelectedSlotParamId)
    {
        MultiSampleMemory::UpdateViewFromModel(index);
        return;
    }
    const IParameterController* controller = GetParamControllerById(mSelectedSlotParamId);
    if (controller == nullptr)
        return;
    const int count = controller->GetNbDiscreteValues();
    const float value = count > 0 ? static_cast<float>(controller->GetDiscreteIndex())
                                  : std::max(0.0f, controller->GetNormalizedValue());
    const auto selected = static_cast<std::uint64_t>(value);
    if (selected >= GetSlotCount() || selected == mSelectedSlot)
        return;
    UnloadSlot(static_cast<std::int64_t>(mSelectedSlot));
    mSelectedSlot = selected;
    const std::string path = GetSamplePath(static_cast<std::int64_t>(selected));
    // The new slot's listeners are told once its decoding is done.
    if (!path.empty())
        LoadSlot(static_cast<std::int64_t>(selected), path);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
