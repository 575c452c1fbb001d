#include "widgets/files/FileNavigator.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"

#include "CLog.h"
#include "LogLocation.h"
#include "stlutils.h"

#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

std::string SubstitutedAttribute(const Node* element, const char* name, DeclarativeUI::SShared& shared,
                                 std::string fallback)
{
    const auto* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        return fallback;
    return shared.Substitute(std::string(attribute->value(), attribute->value_size()));
}

} // namespace

FileNavigator::FileNavigator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds, std::string patterns)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISmartComponentListener(name + "_Listener"),
      mDefaultLocation(juce::File::getSpecialLocation(juce::File::userHomeDirectory)),
      mCurrentLocation(mDefaultLocation), mPatterns(std::move(patterns)), mChooser(&FileChoosers::Choose)
{
    using Text = DeclarativeUI::SlotFunction<void()>;
    RegisterSlot("OpenFileBrowser", DeclarativeUI::e_void_void, Text([this] { OpenFileBrowser(true); }));
    RegisterSlot("OpenMultiFileBrowser", DeclarativeUI::e_void_void, Text([this] { OpenMultiFileBrowser(true); }));
    RegisterSlot("OpenFolderBrowser", DeclarativeUI::e_void_void, Text([this] { OpenFolderBrowser(true); }));
    RegisterSlot("UseDefaultPath", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int use) { mUseDefaultPath = use > 0; }));
    RegisterSignal("FileChanged", DeclarativeUI::e_void_string, &mFileChanged);
    RegisterSignal("MultiFileChanged", DeclarativeUI::e_void_string, &mMultiFileChanged);
    RegisterSignal("FolderChanged", DeclarativeUI::e_void_string, &mFolderChanged);
    RegisterSignal("FileChangedVoid", DeclarativeUI::e_void_void, &mFileChangedVoid);
}

std::unique_ptr<DeclarativeUI::SmartComponent> FileNavigator::Create(const Node* element, const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    // Without "param" the navigator is bound to nothing, so that it writes
    // into no parameter at all.
    std::vector<unsigned> ids;
    if (element->first_attribute("param") != nullptr)
        ids.push_back(DeclarativeUI::RequireMainParamId(element, name, shared));
    const auto* wildcard = element->first_attribute("wildcard");
    std::string patterns = wildcard != nullptr ? std::string(wildcard->value(), wildcard->value_size()) : "*";
    auto navigator = std::make_unique<FileNavigator>(name, shared.mParamGenerator, ids, std::move(patterns));

    std::string programData;
    if (stlutils::GetKnownFolder(0, programData))
        shared.mStringConstants["__PROGRAM_DATA__"] = programData;
    for (const auto* path = element->first_attribute("default-path"); path != nullptr;
         path = path->next_attribute("default-path"))
    {
        const juce::String text(shared.Substitute(std::string(path->value(), path->value_size())));
        if (juce::File::isAbsolutePath(text) && juce::File(text).exists())
        {
            navigator->mDefaultLocation = juce::File(text);
            break;
        }
    }
    navigator->mFileTitle = SubstitutedAttribute(element, "file-navigator-title", shared, navigator->mFileTitle);
    navigator->mMultiFileTitle =
        SubstitutedAttribute(element, "multifile-navigator-title", shared, navigator->mMultiFileTitle);
    navigator->mFolderTitle = SubstitutedAttribute(element, "folder-navigator-title", shared, navigator->mFolderTitle);
    navigator->mSelectorName = SubstitutedAttribute(element, "selector-name", shared, {});
    return navigator;
}

void FileNavigator::UpdateAfterChildrenLoading()
{
    if (mSelectorName.empty())
        return;
    for (const ChildEntry& entry : mChildEntries)
        if (entry.mName == mSelectorName)
            mSelector = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent);
    if (mSelector != nullptr)
        mSelector->AddListener(this);
}

void FileNavigator::UpdateViewFromModel(int index)
{
    const DeclarativeUI::IParameterController* controller =
        index >= 0 ? GetParamController(static_cast<std::size_t>(index)) : nullptr;
    if (controller == nullptr || !controller->IsData())
        return;
    const std::string bytes = controller->GetDataAsString();
    const std::string text(bytes.c_str(),
                           std::strlen(bytes.c_str()) < bytes.size() ? std::strlen(bytes.c_str()) : bytes.size());
    if (!text.empty() && juce::File::isAbsolutePath(juce::String(text)))
        mCurrentLocation = juce::File(juce::String(text));
}

void FileNavigator::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mSelector)
        OpenFileBrowser(true);
}

std::string FileNavigator::ParentFolder(const std::string& path)
{
    const std::size_t last = path.find_last_of('/');
    if (last == std::string::npos)
        return {};
    std::string folder = path.substr(0, last);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string FileNavigator::FolderBlock(const std::string& folder)
{
    std::string block = folder.substr(0, kFolderBlockSize);
    block.resize(kFolderBlockSize, '\0');
    return block;
}

juce::Array<juce::File> FileNavigator::Choose(const std::string& title, int chooserFlags)
{
    ChooserRequest request{title, GetStartLocation(), mPatterns, chooserFlags};
    return mChooser ? mChooser(request) : juce::Array<juce::File>();
}

void FileNavigator::RememberFolder(const juce::Array<juce::File>& chosen)
{
    if (GetParamCount() == 0)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "GetParamId", "Cannot find index ", 0,
                        " on the parameter controller list (size:", 0, ")");
        return;
    }
    DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr || chosen.isEmpty())
        return;
    controller->SetData(FolderBlock(ParentFolder(chosen.getFirst().getFullPathName().toStdString())), true);
}

bool FileNavigator::OpenSingle(const std::string& title, int chooserFlags, bool folder, bool notify)
{
    const juce::Array<juce::File> chosen = Choose(title, chooserFlags);
    if (chosen.isEmpty())
        return false;
    RememberFolder(chosen);
    const juce::File& item = chosen.getFirst();
    const std::string path = item.getFullPathName().toStdString();
    if (path.empty())
    {
        mCurrentPath.clear();
        return false;
    }
    if (!item.exists() || item.isDirectory() != folder)
        return false;
    mCurrentPath = path;
    if (notify)
    {
        (folder ? mFolderChanged : mFileChanged)(mCurrentPath);
        mFileChangedVoid();
    }
    return true;
}

bool FileNavigator::OpenFileBrowser(bool notify)
{
    return OpenSingle(mFileTitle, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      false, notify);
}

bool FileNavigator::OpenFolderBrowser(bool notify)
{
    return OpenSingle(mFolderTitle,
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, true,
                      notify);
}

bool FileNavigator::OpenMultiFileBrowser(bool notify)
{
    const juce::Array<juce::File> chosen =
        Choose(mMultiFileTitle, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                                    juce::FileBrowserComponent::canSelectMultipleItems);
    if (chosen.isEmpty())
        return false;
    RememberFolder(chosen);
    std::string joined;
    for (const juce::File& item : chosen)
    {
        if (item.isDirectory())
            return false;
        joined += item.getFullPathName().toStdString() + ";";
    }
    if (notify)
    {
        mMultiFileChanged(joined);
        mFileChangedVoid();
    }
    return true;
}

WebBrowser::WebBrowser(const std::string& name, std::string address)
    : SmartComponent(name), mAddress(std::move(address))
{
    SetText("Loading...");
    RegisterSignal("newurl", DeclarativeUI::e_void_string, &mNewUrl);
    RegisterSignal("newurlfinished", DeclarativeUI::e_void_string, &mNewUrlFinished);
}

void WebBrowser::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    g.setColour(juce::Colours::white);
    g.drawText(juce::String(GetText()), getLocalBounds(), juce::Justification::centred, true);
}

void RegisterFileNavigator(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("file_navigator", {DeclarativeUI::WidgetRegistry::Adapt(&FileNavigator::Create)});
    registry.Register("webbrowser", {DeclarativeUI::WidgetRegistry::Adapt(
                                        +[](const std::string& name) -> std::unique_ptr<WebBrowser> {
                                            return std::make_unique<WebBrowser>(name, std::string());
                                        })});
}
} // namespace Quilvane::JuceQuilvaneLib
