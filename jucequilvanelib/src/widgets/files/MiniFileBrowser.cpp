#include "widgets/files/MiniFileBrowser.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "Preset/PresetNameRule.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "Resources.h"
#include "stlutils.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>

namespace Quilvane::JuceQuilvaneLib
{
namespace fs = boost::filesystem;

namespace
{
using Node = rapidxml::xml_node<>;

std::string LowerExtension(const std::string& item)
{
    std::string extension = fs::path(item).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || (!name.empty() && name.front() == '/'))
        return folder + name;
    return folder + "/" + name;
}

bool ChildBool(const Node* child, const char* name, DeclarativeUI::SShared& shared)
{
    return XMLUtils::GetBoolAttribute(name, child, nullptr, shared, false);
}

std::string ChildText(const Node* child, const char* name, const std::string& fallback, DeclarativeUI::SShared& shared)
{
    return XMLUtils::GetExpandedAttribute(child, name, shared, fallback, nullptr);
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    boost::system::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}
} // namespace

MiniFileBrowser::MiniFileBrowser(const std::string& name, std::vector<MenuEntry> entries,
                                 std::vector<std::string> extensions, std::string emptySelectionText,
                                 DeclarativeUI::SShared* shared)
    : SmartComponent(name), mEntries(std::move(entries)), mExtensions(std::move(extensions)),
      mEmptySelectionText(std::move(emptySelectionText))
{
    ADrawable::SetText(mEmptySelectionText);
}

std::unique_ptr<DeclarativeUI::SmartComponent> MiniFileBrowser::Create(const Node* element, const std::string& name,
                                                                       DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    std::vector<std::string> extensions;
    const std::string extensionList = XMLUtils::GetExpandedAttribute(element, "extension", shared, "", style);
    if (!extensionList.empty())
    {
        std::vector<std::string> items;
        stlutils::Split(extensionList, items, ";", false);
        for (const std::string& item : items)
            extensions.push_back(LowerExtension(item));
    }

    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    std::vector<MenuEntry> entries;
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag(child->name(), child->name_size());
        MenuEntry entry;
        if (tag == "folder")
        {
            const auto* path = child->first_attribute("path");
            if (path == nullptr)
                QUILVANE_THROW("Attribute (path) required not defined");
            // The samples folder has no source here: sample paths start from the top.
            const std::string base = ChildBool(child, "is-sample-path", shared) ? std::string() : resources;
            entry.mKind = MenuEntry::kFolder;
            entry.mText = JoinPath(base, ChildText(child, "path", "", shared));
            entry.mFlags = (ChildBool(child, "is-read-only", shared) ? 1 : 0) |
                           (ChildBool(child, "create-if-doesnt-exist", shared) ? 2 : 0) |
                           (ChildBool(child, "dont-show-in-list", shared) ? 4 : 0);
            boost::system::error_code error;
            const bool exists = fs::exists(entry.mText, error);
            if (exists && !fs::is_directory(entry.mText, error))
                QUILVANE_THROW("MiniFileBrowser : folder path " + entry.mText + " is not a directory.");
            if (!exists && (entry.mFlags & 2) == 0)
                QUILVANE_THROW("MiniFileBrowser : folder path " + entry.mText +
                               " doesn't exist. Add create-if-doesnt-exist=\"1\" to this node to force creating "
                               "the folder at runtime.");
        }
        else if (tag == "separator")
            entry.mKind = MenuEntry::kSeparator;
        else if (tag == "save")
        {
            entry.mKind = MenuEntry::kSave;
            entry.mText = ChildText(child, "text", "Save", shared);
        }
        else if (tag == "save_as")
        {
            entry.mKind = MenuEntry::kSaveAs;
            entry.mText = ChildText(child, "text", "Save as...", shared);
            if (extensions.size() == 1)
                entry.mExtension = extensions.front();
            else
            {
                if (child->first_attribute("extension") == nullptr)
                    QUILVANE_THROW("Attribute (extension) required not defined");
                entry.mExtension = LowerExtension(ChildText(child, "extension", "", shared));
            }
        }
        else if (tag == "delete")
        {
            entry.mKind = MenuEntry::kDelete;
            entry.mText = ChildText(child, "text", "Delete", shared);
        }
        else if (tag == "open")
        {
            entry.mKind = MenuEntry::kOpen;
            entry.mText = ChildText(child, "text", "Open...", shared);
        }
        else if (tag == "multiple_params")
            continue;
        else
            QUILVANE_THROW("MiniFileBrowser : invalid sub-node " + tag);
        entries.push_back(std::move(entry));
    }
    const std::string empty = XMLUtils::GetExpandedAttribute(element, "empty-selection-text", shared, "", style);
    DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.empty() && declared.mMainParamId >= 0)
    {
        declared.mParamIds.push_back(declared.mMainParamId);
        declared.mParamTitles.push_back("file-path");
    }
    if (declared.mParamIds.empty())
        return std::make_unique<MiniFileBrowser>(name, std::move(entries), std::move(extensions), empty, &shared);
    auto controlled = std::make_unique<MiniFileBrowserControlled>(name, std::move(entries), std::move(extensions),
                                                                  empty, &shared, declared);
    const DeclarativeUI::IParameterController* path =
        controlled->GetParamController(MiniFileBrowserControlled::kFilePath);
    if (controlled->GetRoleParamId(MiniFileBrowserControlled::kFilePath) >= 0 && (path == nullptr || !path->IsData()))
        QUILVANE_THROW("MiniFileBrowser : file path param must be a data.");
    const DeclarativeUI::IParameterController* file =
        controlled->GetParamController(MiniFileBrowserControlled::kFileName);
    if (controlled->GetRoleParamId(MiniFileBrowserControlled::kFileName) >= 0 && (file == nullptr || !file->IsData()))
        QUILVANE_THROW("MiniFileBrowser : file name param must be a data.");
    return controlled;
}

void MiniFileBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    const auto has = [this](int kind) {
        return std::any_of(mEntries.begin(), mEntries.end(), [kind](const MenuEntry& e) { return e.mKind == kind; });
    };
    const auto find = [&shared](const std::string& name) -> DeclarativeUI::SmartComponent* {
        const auto found = shared.mComponents.find(name);
        return found != shared.mComponents.end() ? found->second : nullptr;
    };
    // The popup serves the browser's own save-as entries and the one it
    // lends to other widgets' menus (CreateSaveAsMenu).
    mTextInputPopup = dynamic_cast<ITextInputPopup*>(find("TextInputPopup"));
    mTextInputShown = dynamic_cast<IMessagePopup*>(find("TextInputPopup"));
    if (has(MenuEntry::kSaveAs))
    {
        if (mTextInputPopup == nullptr || mTextInputShown == nullptr)
            QUILVANE_THROW("Mandatory component TextInputPopup not found");
        if (TargetFolder().empty())
            QUILVANE_THROW("[MiniFileBrowser] You're adding a SaveAs option but all folders are read only.");
    }
    mMessagePopup = dynamic_cast<IMessagePopup*>(find("MessagePopup"));
    if (mMessagePopup == nullptr && has(MenuEntry::kDelete))
        QUILVANE_THROW("Mandatory component MessagePopup not found");
    RefreshFileList();
}

bool MiniFileBrowser::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    const std::pair<const char*, SignalOf<void(const std::string&)>*> signals[] = {
        {"FileNameChanged", &mFileNameChanged},
        {"FileNameWithExtensionChanged", &mFileNameWithExtensionChanged},
        {"FilePathChanged", &mFilePathChanged},
        {"SaveFile", &mSaveFile}};
    for (const auto& [signalName, signal] : signals)
        if (name == signalName)
        {
            RegisterSignal(name, e_void_string, signal);
            return true;
        }
    return SmartComponent::RegisterSignalImpl(name);
}

bool MiniFileBrowser::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetFile")
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this](const std::string& text) { SetFile(text); }));
    else if (name == "SetFilePath")
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& path) {
                         boost::system::error_code error;
                         if (fs::exists(path, error))
                             ApplyFilePath(path);
                     }));
    else if (name == "ResetFileName")
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { ResetFileName(); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void MiniFileBrowser::RefreshFileList()
{
    mListedFiles.clear();
    for (const MenuEntry& entry : mEntries)
        if (entry.mKind == MenuEntry::kFolder)
            FillFilenames(entry.mText, nullptr);
}

void MiniFileBrowser::FillFilenames(const std::string& folder, std::vector<MenuItem>* menu)
{
    boost::system::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    std::vector<std::string> paths;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& path = it->path();
        boost::system::error_code statusError;
        if (!fs::is_regular_file(path, statusError) || path.filename() == ".DS_Store")
            continue;
        if (!mExtensions.empty() &&
            std::find(mExtensions.begin(), mExtensions.end(), LowerExtension(path.string())) == mExtensions.end())
            continue;
        paths.push_back(path.string());
    }
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        const std::string stemA = fs::path(a).stem().string();
        const std::string stemB = fs::path(b).stem().string();
        if (stemA != stemB)
        {
            if (stemA == "Default")
                return true;
            if (stemB == "Default")
                return false;
        }
        return a < b;
    });
    for (const std::string& path : paths)
    {
        mListedFiles.insert(path);
        if (menu != nullptr)
            menu->push_back({fs::path(path).stem().string(), [this, path] { SelectFile(path); }, false});
    }
}

std::string MiniFileBrowser::TargetFolder() const
{
    std::string target;
    for (const MenuEntry& entry : mEntries)
        if (entry.mKind == MenuEntry::kFolder && (entry.mFlags & 1) == 0)
            target = entry.mText;
    return target;
}

bool MiniFileBrowser::IsInWritableFolder(const std::string& path) const
{
    if (path.empty())
        return false;
    const fs::path parent = fs::path(path).parent_path();
    for (const MenuEntry& entry : mEntries)
        if (entry.mKind == MenuEntry::kFolder && (entry.mFlags & 1) == 0 && SameFolder(parent, entry.mText))
            return true;
    return false;
}

std::vector<MiniFileBrowser::MenuItem> MiniFileBrowser::BuildMenu()
{
    mListedFiles.clear();
    std::vector<MenuItem> menu;
    for (const MenuEntry& entry : mEntries)
    {
        switch (entry.mKind)
        {
        case MenuEntry::kFolder:
        {
            if ((entry.mFlags & 4) != 0)
                break;
            boost::system::error_code error;
            const bool exists = fs::exists(entry.mText, error);
            if (!exists && (entry.mFlags & 2) != 0)
                fs::create_directories(entry.mText, error);
            if (fs::is_directory(entry.mText, error))
                FillFilenames(entry.mText, &menu);
            else
                CLog::LogParts("gui", CLog::kError, "[MiniFileBroswer] Trying to read in an invalid path ",
                               entry.mText);
            break;
        }
        case MenuEntry::kSeparator:
            menu.push_back({"", {}, true});
            break;
        case MenuEntry::kSave:
            if (!mFilePath.empty())
                menu.push_back({entry.mText, [this] { OnSaveSelected(); }, false});
            break;
        case MenuEntry::kSaveAs:
        {
            const std::string extension = entry.mExtension;
            menu.push_back({entry.mText, [this, extension] { OnSaveAsSelected(extension); }, false});
            break;
        }
        case MenuEntry::kDelete:
            if (IsInWritableFolder(mFilePath))
                menu.push_back({entry.mText, [this] { OnDeleteSelected(); }, false});
            break;
        case MenuEntry::kOpen:
            menu.push_back({entry.mText, [this] { OnOpenSelected(); }, false});
            break;
        default:
            break;
        }
    }
    return menu;
}

void MiniFileBrowser::mouseDown(const juce::MouseEvent& event)
{
    const std::vector<MenuItem> items = BuildMenu();
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].mSeparator)
            menu.addSeparator();
        else
            menu.addItem(static_cast<int>(i) + 1, items[i].mText);
    }
    const int chosen = menu.showAt(this);
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= items.size() &&
        items[static_cast<std::size_t>(chosen) - 1].mAction)
        items[static_cast<std::size_t>(chosen) - 1].mAction();
    mouseExit(event);
}

void MiniFileBrowser::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    g.setColour(juce::Colours::white);
    g.drawFittedText(GetText(), getLocalBounds().reduced(4, 0), juce::Justification::centredLeft, 1);
}

void MiniFileBrowser::OnSaveSelected()
{
    mSaveFile(mFilePath);
}

void MiniFileBrowser::OnSaveAsSelected(const std::string& extension)
{
    if (mTextInputPopup == nullptr || mTextInputShown == nullptr)
        return;
    mTextInputPopup->Open([this, extension](const std::string& name) { return AcceptSaveAsName(name, extension); },
                          fs::path(mFilePath).stem().string(), "Save As", "", kMaximumNameLength);
    mTextInputShown->Show();
}

bool MiniFileBrowser::CreateSaveAsMenu(juce::PopupMenu& menu, const std::string& text, const std::string& extension)
{
    if (mTextInputPopup == nullptr || mTextInputShown == nullptr || TargetFolder().empty())
        return false;
    juce::PopupMenu::Item item(text);
    item.setAction([self = juce::Component::SafePointer<MiniFileBrowser>(this), extension] {
        if (self != nullptr)
            self->OnSaveAsSelected(LowerExtension(extension));
    });
    menu.addItem(std::move(item));
    return true;
}

bool MiniFileBrowser::AcceptSaveAsName(const std::string& name, const std::string& extension)
{
    if (name.empty())
        return false;
    // A name is one file inside the folder: it cannot reach another folder.
    if (PresetNameRule::ValidateName(name) != PresetNameRule::kNameValid || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
    {
        CLog::LogParts("gui", CLog::kError, "[MiniFileBrowser] The name '", name, "' cannot be a file name");
        return false;
    }
    const std::string folder = TargetFolder();
    if (folder.empty())
        return false;
    const std::string path = JoinPath(folder, name + extension);
    boost::system::error_code error;
    if (fs::exists(path, error) && mMessagePopup != nullptr)
    {
        mMessagePopup->SetType(0);
        mMessagePopup->SetTitle("Save As");
        mMessagePopup->SetMessage("File '" + name + "' already exists. Do you want to replace it?");
        mMessagePopup->SetButton(
            0, "Ok",
            [this, path] {
                mSaveFile(path);
                SelectFile(path);
                return true;
            },
            true);
        mMessagePopup->SetButton(
            1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show();
        return true;
    }
    mSaveFile(path);
    SelectFile(path);
    return true;
}

void MiniFileBrowser::OnDeleteSelected()
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(1);
    mMessagePopup->SetMessage("Are you sure you want to remove this file?");
    mMessagePopup->SetButton(
        0, "Ok",
        [this] {
            RemoveCurrentFile();
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show();
}

void MiniFileBrowser::RemoveCurrentFile()
{
    // The current file may have come from a slot: only a file directly in
    // one of the writable folders is ever removed.
    if (!IsInWritableFolder(mFilePath))
        CLog::LogParts("MiniFileBrowser", CLog::kError, "Failed to remove file", mFilePath,
                       "Error code:", "not inside a writable folder of the browser");
    else
    {
        boost::system::error_code error;
        if (!fs::remove(mFilePath, error))
            CLog::LogParts("MiniFileBrowser", CLog::kError, "Failed to remove file", mFilePath,
                           "Error code:", error ? error.message() : std::string("nothing removed"));
    }
    ApplyFilePath("");
}

void MiniFileBrowser::OnOpenSelected()
{
    std::string pattern;
    for (const std::string& extension : mExtensions)
        pattern += (pattern.empty() ? "*" : ";*") + extension;
    juce::FileChooser chooser("Find a file", juce::File(), pattern, true, false, nullptr);
    if (chooser.browseForFileToOpen())
        SelectFile(chooser.getResult().getFullPathName().toStdString());
}

void MiniFileBrowser::SelectFile(const std::string& path)
{
    ApplyFilePath(path);
}

bool MiniFileBrowser::IsInFolders(const std::string& path) const
{
    const fs::path file(path);
    for (const fs::path& part : file)
        if (part == "..")
            return false;
    if (!file.is_absolute())
        return false;
    const fs::path parent = file.parent_path();
    for (const MenuEntry& entry : mEntries)
        if (entry.mKind == MenuEntry::kFolder && SameFolder(parent, entry.mText))
            return true;
    return false;
}

MiniFileBrowserControlled::MiniFileBrowserControlled(const std::string& name, std::vector<MenuEntry> entries,
                                                     std::vector<std::string> extensions,
                                                     std::string emptySelectionText, DeclarativeUI::SShared* shared,
                                                     const DeclarativeUI::ParametersAttributes& declared)
    : MiniFileBrowser(name, std::move(entries), std::move(extensions), std::move(emptySelectionText), shared),
      IViewControlledWithParamList(shared != nullptr ? shared->mParamGenerator : nullptr, declared,
                                   {"file-path", "file-name"}, this)
{
}

std::string MiniFileBrowserControlled::DataText(const DeclarativeUI::IParameterController& controller)
{
    const std::string bytes = controller.GetDataAsString();
    return bytes.substr(0, bytes.find('\0'));
}

void MiniFileBrowserControlled::SelectFile(const std::string& path)
{
    DeclarativeUI::IParameterController* controller = GetParamController(kFilePath);
    if (GetRoleParamId(kFilePath) < 0 || controller == nullptr)
    {
        ApplyFilePath(path);
        return;
    }
    controller->SetData(path, true);
}

void MiniFileBrowserControlled::DisplayFileName(const std::string& name)
{
    DeclarativeUI::IParameterController* controller = GetParamController(kFileName);
    if (GetRoleParamId(kFileName) < 0 || controller == nullptr)
    {
        MiniFileBrowser::DisplayFileName(name);
        return;
    }
    std::string bytes = name.substr(0, static_cast<std::size_t>(std::max(0, controller->GetDataSize())));
    bytes.resize(static_cast<std::size_t>(std::max(0, controller->GetDataSize())), '\0');
    controller->SetData(bytes, true);
}

void MiniFileBrowserControlled::UpdateViewFromModel(int index)
{
    const DeclarativeUI::IParameterController* controller =
        index >= 0 ? GetParamController(static_cast<std::size_t>(index)) : nullptr;
    if (controller == nullptr)
        return;
    const std::string text = DataText(*controller);
    if (index == static_cast<int>(kFilePath))
    {
        // The parameter comes from presets and the host: it may name only a
        // file of the browser's own folders.
        if (!text.empty() && !IsInFolders(text))
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "UpdateViewFromModel", "MiniFileBrowser ", SmartComponent::GetName(),
                            ": path outside its folders refused: ", text);
            return;
        }
        ApplyFilePath(text);
    }
    else if (index == static_cast<int>(kFileName))
    {
        MiniFileBrowser::DisplayFileName(text);
    }
}

void MiniFileBrowser::ApplyFilePath(const std::string& path)
{
    mFilePath = path;
    mFilePathChanged(mFilePath);
    mFileNameWithExtensionChanged(fs::path(path).filename().string());
    mFileNameChanged(fs::path(path).stem().string());
    DisplayFileName(fs::path(path).stem().string());
}

void MiniFileBrowser::DisplayFileName(const std::string& name)
{
    ADrawable::SetText(name.empty() ? mEmptySelectionText : name);
    repaint();
}

void MiniFileBrowser::ResetFileName()
{
    mFileNameWithExtensionChanged("");
    mFileNameChanged("");
    DisplayFileName("");
}

void MiniFileBrowser::SetFile(const std::string& text)
{
    if (text == "prev" || text == "next")
    {
        RefreshFileList();
        if (mListedFiles.size() < 2)
            return;
        const auto current = mListedFiles.find(mFilePath);
        std::string chosen;
        if (text == "next")
            chosen = current == mListedFiles.end() || std::next(current) == mListedFiles.end() ? *mListedFiles.begin()
                                                                                               : *std::next(current);
        else
            chosen = current == mListedFiles.end() || current == mListedFiles.begin() ? *mListedFiles.rbegin()
                                                                                      : *std::prev(current);
        SelectFile(chosen);
        return;
    }
    for (const MenuEntry& entry : mEntries)
    {
        if (entry.mKind != MenuEntry::kFolder)
            continue;
        const std::string path = entry.mText + "/" + text;
        boost::system::error_code error;
        if (fs::exists(path, error))
        {
            SelectFile(path);
            return;
        }
    }
}

void RegisterMiniFileBrowser(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("mini_file_browser",
                      {DeclarativeUI::WidgetRegistry::Adapt(&MiniFileBrowser::Create), /*clears children*/ true});
}
} // namespace Quilvane::JuceQuilvaneLib
