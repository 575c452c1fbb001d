#include "controller/gui/VornakMultiSampleMemory.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "LibSndFile.h"
#include "MemoryFile.h"
#include "ReadWholeFile.h"
#include "SndFileReader.h"

#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
const char* const kProductSampleExtension = ".vexx";

bool IsProductSampleFile(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = kProductSampleExtension;
    if (file.size() <= extension.size())
        return false;
    return std::equal(extension.rbegin(), extension.rend(), file.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::unique_ptr<VornakMultiSampleMemory> VornakMultiSampleMemory::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                                DeclarativeUI::SShared& shared)
{
    const auto* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title");
    const std::string name = shared.Substitute(std::string(title->value(), title->value_size()));
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    // Internal parameters' ids have their top bit set: every declared id counts.
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("memory-index", element, style), __FILE__, __LINE__,
                               "memory-index", name);
    const int index = XMLUtils::GetIntAttributeMax("memory-index", element, style, shared, 0, INT_MAX);
    const int maxDuration = XMLUtils::GetIntAttributeMax("max-duration", element, style, shared, 60000, INT_MAX);
    auto memory = std::make_unique<VornakMultiSampleMemory>(name, shared.mParamGenerator, ids, index, maxDuration,
                                                            shared.mRootComponent);
    for (std::size_t slot = 0; slot < ids.size(); ++slot)
    {
        const DeclarativeUI::IParameterController* path = memory->GetParamController(slot);
        if (path == nullptr || !path->IsData())
            throw CException("MultiSampleMemory : sample path parameters should all be data.",
                             "VornakMultiSampleMemory", __LINE__);
    }
    return memory;
}

VornakMultiSampleMemory::VornakMultiSampleMemory(std::string name,
                                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                                 std::vector<unsigned> paramIds, int memoryIndex, int maxDuration,
                                                 DeclarativeUI::SmartComponent* root)
    : MultiSampleMemory(std::move(name), memoryIndex, maxDuration, paramIds),
      IViewControlled(generator, paramIds, nullptr, 0), mSlots(paramIds.size()), mRoot(root)
{
    RegisterSignal("HasSampleInSlot", DeclarativeUI::e_void_int_int, &mHasSampleInSlot);
}

VornakMultiSampleMemory::~VornakMultiSampleMemory() = default;

bool VornakMultiSampleMemory::DecodeOpenFile(LibSndFile& file, const std::string& path, Sample& sample,
                                             std::string& error) const
{
    const int channels = file.GetInfo().channels;
    if (channels != 1 && channels != 2)
    {
        error = "The sample " + path + " has " + std::to_string(channels) +
                " channels: only mono and stereo samples can be shown.";
        return false;
    }
    std::vector<float> first;
    std::vector<float> second;
    SndFileReader::ReadChannels(file, first, second, GetMaxDuration());
    const auto rate = static_cast<float>(file.GetInfo().samplerate);
    const float milliseconds = rate > 0.0f ? static_cast<float>(first.size()) / (rate * 0.001f) : 0.0f;
    if (milliseconds < static_cast<float>(kMinimumLengthMs))
    {
        error = path + " length is less than " + std::to_string(kMinimumLengthMs) + "ms.";
        return false;
    }
    sample.mKind = second.empty() ? 1 : 2;
    sample.mSampleRate = rate;
    sample.mFrameCount = first.size();
    sample.mFirst = std::move(first);
    sample.mSecond = std::move(second);
    return true;
}

bool VornakMultiSampleMemory::LoadSampleFile(const std::string& path, Sample& sample, std::string& error) const
{
    try
    {
        LibSndFile file;
        if (!IsProductSampleFile(path))
        {
            SF_INFO info{};
            if (!file.Open(path.c_str(), SFM_READ, &info) || file.GetInfo().frames <= 0)
            {
                error = "An error occured when trying to load the sample " + path +
                        ". The file may be missing or is not a valid audio file.";
                return false;
            }
            return DecodeOpenFile(file, path, sample, error);
        }
        std::error_code code;
        const auto size = std::filesystem::file_size(path, code);
        std::string bytes;
        if (!code)
            ReadWholeFile(path, bytes);
        if (code || bytes.empty())
        {
            error = "The sample " + path + " is missing or empty.";
            return false;
        }
        if (bytes.size() != size)
        {
            // Decoding the part that was not read would show silence.
            error = "The sample " + path + " could not be read to its end.";
            return false;
        }
        MemoryFile memory(std::move(bytes));
        if (!file.OpenVirtual(memory))
        {
            error = "The sample " + path + " is not a valid audio file.";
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

void VornakMultiSampleMemory::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mSlots.size())
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    std::string path = controller->GetDataAsString();
    path.erase(std::find(path.begin(), path.end(), '\0'), path.end());
    const auto slot = static_cast<std::size_t>(index);
    if (path.empty())
        ClearSlot(slot);
    else
        LoadSlot(slot, path);
    mHasSampleInSlot(index, IsSlotEmpty(slot) ? 0 : 1);
}

void VornakMultiSampleMemory::LoadSlot(std::size_t slot, const std::string& path)
{
    if (slot >= mSlots.size())
        return;
    mSlots[slot].mPath = path;
    Sample loaded;
    std::string error;
    if (LoadSampleFile(path, loaded, error))
    {
        mSlots[slot].mSample = std::move(loaded);
        return;
    }
    if (error.empty())
        return;
    CLog::LogParts("sample", CLog::kError, error);
    if (mRoot == nullptr)
        return;
    if (auto* popup = dynamic_cast<IMessagePopup*>(mRoot->FindChild("MessagePopup", true)))
    {
        popup->Reset(IMessagePopup::kError);
        popup->SetMessage(error);
        popup->Show();
    }
}

void VornakMultiSampleMemory::ClearSlot(std::size_t slot)
{
    if (slot >= mSlots.size())
        return;
    mSlots[slot].mPath.clear();
    mSlots[slot].mSample = MakeEmptySample();
}

const VornakMultiSampleMemory::Sample* VornakMultiSampleMemory::GetSample(std::size_t slot) const
{
    return slot < mSlots.size() ? &mSlots[slot].mSample : nullptr;
}

bool VornakMultiSampleMemory::IsSlotEmpty(std::size_t slot) const
{
    return slot >= mSlots.size() || mSlots[slot].mSample.mKind == 0;
}

std::string VornakMultiSampleMemory::GetSamplePath(std::size_t slot) const
{
    return slot < mSlots.size() ? mSlots[slot].mPath : std::string();
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
