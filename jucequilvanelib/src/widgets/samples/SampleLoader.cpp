#include "widgets/samples/SampleLoader.h"

#include "NumberText.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "LibSndFile.h"

#include "CException.h"
#include "CLog.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <cstdio>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const char* const kNoManager = "[SAMPLE LOADER] Unable to find samples manager";

/** A duration attribute: a plain decimal text, 0 when it is not a number. */
std::uint64_t ReadDuration(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style, const char* name,
                           std::uint64_t fallback)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return fallback;
    return std::strtoull(std::string(attribute->value(), attribute->value_size()).c_str(), nullptr, 10);
}
} // namespace

// ---------------------------------------------------------------- ISampleLoader

ISampleLoader::ISampleLoader(const std::string& name, ISamplesManager* manager) : Button(name, false), mManager(manager)
{
    if (mManager == nullptr)
        QUILVANE_THROW(kNoManager);
    mManager->GetListeners().insert(this);
    RegisterSignal("SampleLoaded", DeclarativeUI::e_void_void, &mSampleLoaded);
    RegisterSlot(
        "FileSelected", DeclarativeUI::e_void_string,
        DeclarativeUI::SlotFunction<void(const std::string&)>([this](const std::string& path) { LoadSample(path); }));
    RegisterSlot("FileSelectedChecked", DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& path) { LoadSampleChecked(path); }));
    RegisterSlot("FileDeleted", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { LoadSample(std::string()); }));
}

ISampleLoader::~ISampleLoader()
{
    if (mManager != nullptr)
        mManager->GetListeners().erase(this);
}

void ISampleLoader::SetDurationLimits(std::uint64_t minimumMs, std::uint64_t maximumMs)
{
    mMinDuration = minimumMs;
    mMaxDuration = maximumMs;
}

std::string ISampleLoader::LongerText(std::uint64_t maximumMs)
{
    return "Sample is longer than " + std::to_string(maximumMs / 1000) + " seconds ";
}

std::string ISampleLoader::ShorterText(std::uint64_t minimumMs)
{
    std::string seconds = Quilvane::FormatFixed(static_cast<double>(minimumMs) * 0.001, 6);
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (!seconds.empty() && seconds.back() == '.')
        seconds.pop_back();
    return "Sample is shorter than " + seconds + " seconds ";
}

void ISampleLoader::ShowError(const std::string& text)
{
    CLog::LogParts("internal", CLog::kError, "[SAMPLE LOADER] ", text);
    if (!mShowMessagePopup || mPopup == nullptr)
        return;
    mPopup->Reset(IMessagePopup::kError);
    mPopup->SetMessage(text);
    mPopup->Show();
}

bool ISampleLoader::LoadSampleChecked(const std::string& path)
{
    if (path.empty())
    {
        // Nothing to measure: the previous file's length must not answer for it.
        mStatus = "Error";
        ShowError("An error happened while opening the sample. No file was given.");
        repaint();
        return false;
    }
    LibSndFile reader;
    SF_INFO info{};
    const bool open = reader.Open(path.c_str(), SFM_READ, &info);
    if (!open || reader.GetInfo().frames <= 0 || reader.GetInfo().samplerate <= 0)
    {
        ShowError("An error happened while opening the sample. " + reader.ErrorText());
        return false;
    }
    const auto duration = static_cast<std::uint64_t>(reader.GetInfo().frames) * 1000u /
                          static_cast<std::uint64_t>(reader.GetInfo().samplerate);
    reader.Close();
    if (duration > mMaxDuration)
    {
        ShowError(LongerText(mMaxDuration));
        return false;
    }
    if (duration < mMinDuration)
    {
        ShowError(ShorterText(mMinDuration));
        return false;
    }
    // The engine reads only the sample folders: a file chosen elsewhere has its folder added to them.
    if (mManager != nullptr && !mManager->AllowWhereItLies(path))
    {
        mStatus = "Error";
        ShowError("The sample cannot be read where it lies: its folder could not be added to your sample folders. " +
                  path);
        repaint();
        return false;
    }
    LoadSample(path);
    return mStatus.empty();
}

void ISampleLoader::SetLoadStatus(std::int32_t code, const std::string& /*path*/)
{
    if (code == ISamplesManager::kAccepted || code == ISamplesManager::kEmptyPath)
        mStatus.clear();
    else
    {
        mStatus = "Error";
        CLog::LogParts("internal", CLog::kError,
                       "[SAMPLE LOADER] Error loading sample: ", ISamplesManager::ErrorCodeToText(code));
    }
    repaint();
}

void ISampleLoader::OnSamplesManagerRemoved(ISamplesManager* manager)
{
    if (manager == mManager)
        mManager = nullptr;
}

void ISampleLoader::OnSamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager)
{
    if (newManager == nullptr)
        QUILVANE_THROW(kNoManager);
    if (mManager != nullptr && mManager == oldManager)
        mManager->GetListeners().erase(this);
    mManager = newManager;
    mManager->GetListeners().insert(this);
}

void ISampleLoader::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    Button::InitAfterAllGUILoaded(shared);
    if (!mShowMessagePopup)
        return;
    DeclarativeUI::SmartComponent* popup = DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", GetName(), "");
    mPopup = dynamic_cast<IMessagePopup*>(popup);
}

// ---------------------------------------------------------------- SampleLoader

SampleLoader::SampleLoader(const std::string& name, ISamplesManager* manager,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const DeclarativeUI::ParametersAttributes& declared)
    : ISampleLoader(name, manager),
      IViewControlledWithParamList(generator, declared, {"sample-object", "sample-short-name"}, this)
{
    RequireParameter(name, kSampleObject);
    RegisterSignal("SampleNameLoaded", DeclarativeUI::e_void_string, &mSampleNameLoaded);
    RegisterSignal("SampleNameLoadedNoExt", DeclarativeUI::e_void_string, &mSampleNameLoadedNoExt);
    const auto slot = [this](const char* slotName, bool folder, bool any) {
        RegisterSlot(
            slotName, DeclarativeUI::e_void_string,
            DeclarativeUI::SlotFunction<void(const std::string&)>([this, folder, any](const std::string& text) {
                if (!any)
                {
                    ClearIfMatch(text, folder, GetRoleParamId(kSampleObject));
                    return;
                }
                if (mManager == nullptr)
                    return;
                for (const std::int32_t id : mManager->GetSampleIds())
                    ClearIfMatch(text, folder, id);
            }));
    };
    slot("ClearIfMatchCurrent", false, false);
    slot("ClearIfMatchCurrentFolder", true, false);
    slot("ClearIfMatchAny", false, true);
    slot("ClearIfMatchAnyFolder", true, true);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SampleLoader::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    // The node's own parameter is the sample object.
    if (!declared.mParamName.empty() && declared.mMainParamId != DeclarativeUI::kNoParamId &&
        (declared.mParamTitles.empty() || declared.mParamTitles.front() != "sample-object"))
    {
        declared.mParamIds.insert(declared.mParamIds.begin(), declared.mMainParamId);
        declared.mParamTitles.insert(declared.mParamTitles.begin(), "sample-object");
    }
    auto* manager = static_cast<ISamplesManager*>(shared.mSamplesManager);
    if (manager == nullptr)
        QUILVANE_THROW(kNoManager);
    auto loader = std::make_unique<SampleLoader>(name, manager, shared.mParamGenerator, declared);
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    loader->SetToggle(attributes.mIsToggle);
    loader->SetToggleAttributes(attributes);
    loader->ReadIconAttributes(element, style, shared, "icon-button");
    if (const auto* show = XMLUtils::FindAttributeWithFallback("show-message-popup", element, style))
        loader->SetShowMessagePopup(
            xml_tools::ParseBool(std::string_view(show->value(), show->value_size()), name, "show-message-popup"));
    loader->SetDurationLimits(ReadDuration(element, style, "min-duration", 0),
                              ReadDuration(element, style, "max-duration", std::numeric_limits<std::uint64_t>::max()));
    return loader;
}

std::string SampleLoader::ShortName(const std::string& path)
{
    std::string trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.pop_back();
    const std::size_t cut = trimmed.find_last_of("/\\");
    if (cut != std::string::npos)
        trimmed = trimmed.substr(cut + 1);
    return stlutils::RemoveExtension(trimmed);
}

void SampleLoader::WriteShortName(const std::string& path)
{
    DeclarativeUI::IParameterController* controller = GetParamController(kSampleShortName);
    if (GetRoleParamId(kSampleShortName) == -1 || controller == nullptr)
        return;
    std::string name = ShortName(path);
    const std::size_t size = controller->GetDataAsString().size();
    name.resize(size, '\0');
    controller->SetData(name, true);
}

void SampleLoader::LoadInto(const std::string& path, std::int32_t id)
{
    if (mManager == nullptr)
        return;
    const std::int32_t code = mManager->SetSamplePath(path, id, true);
    const std::string file = stlutils::GetFileName(path);
    mSampleNameLoaded(file);
    mSampleNameLoadedNoExt(stlutils::RemoveExtension(file));
    mSampleLoaded();
    if (id == GetRoleParamId(kSampleObject))
    {
        if (code == ISamplesManager::kAccepted)
            WriteShortName(path);
        SetLoadStatus(code, path);
    }
}

void SampleLoader::LoadSample(const std::string& path)
{
    LoadInto(path, GetRoleParamId(kSampleObject));
}

void SampleLoader::ClearIfMatch(const std::string& text, bool folderMode, std::int32_t id)
{
    if (mManager == nullptr)
        return;
    std::string current = mManager->GetParameterSamplePath(id);
    if (folderMode)
        current = stlutils::GetParentPath(current);
    if (current.empty() || text.empty() || current.find(text) != std::string::npos ||
        text.find(current) != std::string::npos)
        LoadInto(std::string(), id);
}

void SampleLoader::OnSampleStatusChanged(std::int32_t id, std::int32_t status, const std::string& path)
{
    if (id != GetRoleParamId(kSampleObject))
        return;
    SetLoadStatus(status, path);
    WriteShortName(path);
}

void SampleLoader::UpdateAfterChildrenLoading()
{
    if (mManager == nullptr)
        return;
    ISampleLoader::UpdateAfterChildrenLoading();
    const std::string path = mManager->GetParameterSamplePath(GetRoleParamId(kSampleObject));
    if (path.empty())
        return;
    std::string resolved;
    SetLoadStatus(mManager->CheckSample(path, resolved), path);
}

void RegisterSampleLoader(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("sampleloader", {DeclarativeUI::WidgetRegistry::Adapt(&SampleLoader::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
