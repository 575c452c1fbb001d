#include "MultiColumnBrowser/MCBFileBrowser.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/ISamplesManager.h"
#include "Preset/PresetNameRule.h"
#include "Resources.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib
{
namespace mcbfs = std::filesystem;

namespace
{
std::vector<std::string> FileBrowserSplit(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string FileBrowserJoin(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool FileBrowserEqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/** Whether `path` lies strictly below `folder`, element by element. */
bool FileBrowserStrictlyBelow(const mcbfs::path& path, const mcbfs::path& folder)
{
    const mcbfs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

/** Folders first, then natural order of display names; "Factory" first and "User" last. */
bool FileNodeBefore(const std::unique_ptr<MCBTreeNode>& a, const std::unique_ptr<MCBTreeNode>& b)
{
    const std::string nameA = a->GetDisplayName();
    const std::string nameB = b->GetDisplayName();
    if (nameA == "User")
        return false;
    if (nameA == "Factory")
        return true;
    if (nameB == "User")
        return true;
    if (nameB == "Factory")
        return false;
    if (a->IsLeaf() != b->IsLeaf())
        return !a->IsLeaf();
    return stlutils::NaturalLess(nameA, nameB);
}

void SortFileTree(MCBTreeNode& node)
{
    std::vector<std::unique_ptr<MCBTreeNode>> children;
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        if (auto child = node.TakeChildAt(i))
            children.push_back(std::move(child));
    node.PruneEmptyChildren();
    std::stable_sort(children.begin(), children.end(), FileNodeBefore);
    for (auto& child : children)
    {
        SortFileTree(*child);
        node.AddChild(std::move(child));
    }
}

} // namespace

MCBFileBrowserTreeNode::MCBFileBrowserTreeNode(const std::string& name, const std::string& pathSegment, bool isLeaf)
    : MCBTreeNode(name, pathSegment, isLeaf)
{
}

std::string MCBFileBrowserTreeNode::GetDisplayName() const
{
    const std::string name(GetName());
    const std::size_t slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}

std::string MCBFileBrowserTreeNode::GetPath(bool folderOnly) const
{
    if (IsRelocated() || GetParent() == nullptr)
        return folderOnly ? std::string() : GetPathSegment();
    return GetParent()->GetPath(false) + "/" + (folderOnly ? std::string() : GetPathSegment());
}

mcbfs::path MCBFileBrowser::UserDataFolder()
{
    std::string folder;
    stlutils::GetKnownFolder(0, folder);
    return mcbfs::path(folder) / "Quilvane";
}

MCBFileBrowser::MCBFileBrowser(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared* shared)
    : IMCBBrowser(element, name, shared), mUserFolders({}, {})
{
    // Folders that end up holding no accepted file, however deep, leave the tree.
    SetNodeFilter([](const MCBTreeNode& node) { return node.IsLeaf() || node.GetChildCount() > 0; });
    if (element == nullptr || shared == nullptr)
        return;
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(*shared, element->first_attribute("predefined-style"));
    const auto has = [&](const char* attribute) {
        return element->first_attribute(attribute) != nullptr ||
               (style != nullptr && style->first_attribute(attribute) != nullptr);
    };
    const auto text = [&](const char* attribute) {
        return ::XMLUtils::GetExpandedAttribute(element, attribute, *shared, "", style);
    };
    mUsesSampleFolder = ::XMLUtils::GetBoolAttribute("uses-sample-folder", element, style, *shared, false);
    mUserFoldersFileName = text("user-folders-file");
    // The list is the user's own: it lives in the user's data folder, never in the
    // resources folder, which may be read-only.
    mUserFolders = MCBUserFolders(
        mUserFoldersFileName.empty() ? mcbfs::path() : UserDataFolder() / mUserFoldersFileName, mUserFoldersFileName);

    std::string base;
    if (mUsesSampleFolder)
    {
        if (const auto* samples = static_cast<ISamplesManager*>(shared->mSamplesManager))
            base = samples->GetSamplesFolder();
        else
            QUILVANE_THROW("[MCBFileBrowser] " + name + " uses the samples folder, but there is no samples manager");
    }
    else
        base = Resources::GetInstance()->GetResourcesFolder();
    mBaseFolder = base.empty() || base.back() != '/' ? base + "/" : base;

    if (!has("root-folder"))
        QUILVANE_THROW("Attribute (root-folder) required not defined");
    const std::string root = text("root-folder");
    if (GetFlags().mUsesFactoryUserPath)
    {
        for (const char* part : {"Factory", "User"})
            mRootFolders.push_back(mUsesSampleFolder ? std::string(part) + "/" + root : root + "/" + std::string(part));
    }
    else
        mRootFolders.push_back(root);

    if (has("wildcards") && has("extensions"))
        QUILVANE_THROW("[MCBFileBrowser] cannot use both attributes 'wildcards' and 'extensions' together, prefer "
                       "using attribute extensions");
    const std::string extensions = text("extensions");
    if (!extensions.empty())
        mExtensions = FileBrowserSplit(extensions);
    else
    {
        CLog::LogWarning("gui", name + " MCBFileBrowser uses legacy attribute \"wildcards\", should be ported to "
                                       "\"extensions\" and format should be adapted.");
        for (const std::string& part : FileBrowserSplit(text("wildcards")))
            if (part.front() == '*')
                mExtensions.push_back(part.substr(1));
    }
    mDefaultItem = text("default-item");
    mIgnoredFolders = FileBrowserSplit(text("ignore-folder"));
    mIgnoreAllFolders = !mIgnoredFolders.empty() && mIgnoredFolders.front() == "all";

    if (mRootFolders.size() == 2 &&
        ::XMLUtils::GetBoolAttribute("create-user-directory", element, style, *shared, false))
    {
        mUserDirectory = mUsesSampleFolder ? FileBrowserJoin(FileBrowserJoin(mBaseFolder, "User"), root + "/User")
                                           : FileBrowserJoin(FileBrowserJoin(mBaseFolder, mRootFolders[1]), "User");
        std::error_code error;
        if (!mcbfs::create_directories(mUserDirectory, error))
            CLog::LogParts("init", CLog::kDebug, "Could not create folder. Path is : \"", mUserDirectory, "\"");
    }
}

MCBFileBrowser::~MCBFileBrowser() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> MCBFileBrowser::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    return std::make_unique<MCBFileBrowser>(element, name, &shared);
}

bool MCBFileBrowser::AcceptsExtension(const std::string& name) const
{
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return std::any_of(mExtensions.begin(), mExtensions.end(),
                       [&](const std::string& accepted) { return FileBrowserEqualNoCase(accepted, extension); });
}

void MCBFileBrowser::ScanFolder(MCBFileBrowserTreeNode& parent, const std::string& folder, bool absolute,
                                std::vector<MCBFileBrowserTreeNode*>& folders)
{
    const std::string listed = folder.empty() ? parent.GetPath(false) : folder;
    const auto unreadable = [&] {
        CLog::LogError("filesystem",
                       "Folder \"" + listed + "\" couldn't be read from the disk. Cannot create data tree");
    };
    std::error_code error;
    mcbfs::directory_iterator it(listed, error);
    if (error)
        return unreadable();
    for (; it != mcbfs::directory_iterator(); it.increment(error))
    {
        if (error)
            return unreadable();
        const mcbfs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code statusError;
        const bool isLink = entry.is_symlink(statusError);
        const bool isFolder = entry.is_directory(statusError);
        const bool folderAccepted =
            isFolder && std::find(mIgnoredFolders.begin(), mIgnoredFolders.end(), name) == mIgnoredFolders.end() &&
            name.front() != '.' && (!mIgnoreAllFolders || parent.GetParent() == nullptr);
        if (isLink || !(folderAccepted || mExtensions.empty() || AcceptsExtension(name)))
            continue;
        auto node = std::make_unique<MCBFileBrowserTreeNode>(name, absolute ? entry.path().string() : name, !isFolder);
        node->SetRelocated(absolute);
        node->SetProtected(parent.IsProtected());
        node->mIsUserFolder = parent.mIsUserFolder;
        if (isFolder)
            folders.push_back(node.get());
        parent.AddChild(std::move(node));
    }
}

void MCBFileBrowser::CreateDataTree()
{
    if (!mUnsavedUserFolders)
        mUserFolders.Read();
    std::error_code error;
    if (!mcbfs::exists(mcbfs::symlink_status(mBaseFolder, error)) && mUserFolders.GetFolders().empty())
    {
        CLog::LogError("filesystem", "Root folder \"" + mBaseFolder + "\"not found on disk. Cannot create data tree");
        return;
    }
    auto root = std::make_unique<MCBFileBrowserTreeNode>(mBaseFolder, mBaseFolder, false);
    root->SetDepth(-1);
    root->SetRelocated(true);
    root->SetProtected(false);
    std::vector<MCBFileBrowserTreeNode*> level;
    for (const std::string& rootFolder : mRootFolders)
    {
        const std::string folder = mBaseFolder + rootFolder;
        if (mcbfs::is_directory(folder, error))
            ScanFolder(*root, folder, true, level);
        else
            CLog::LogError("filesystem", "Folder " + folder + " not found on disk. Cannot create data tree");
    }
    for (const std::string& userFolder : mUserFolders.GetFolders())
    {
        if (!mcbfs::is_directory(userFolder, error))
        {
            CLog::LogWarning("filesystem",
                             "Folder \"" + userFolder + "\" not found on disk. Did not add it to the data-tree.");
            continue;
        }
        auto node = std::make_unique<MCBFileBrowserTreeNode>(userFolder, userFolder, false);
        node->SetRelocated(true);
        node->mIsUserFolder = true;
        level.push_back(node.get());
        root->AddChild(std::move(node));
    }
    for (MCBFileBrowserTreeNode* node : level)
        node->SetProtected(node->GetPath(false).find("/Factory/") != std::string::npos);
    while (!level.empty())
    {
        std::vector<MCBFileBrowserTreeNode*> next;
        for (MCBFileBrowserTreeNode* node : level)
            ScanFolder(*node, node->GetPath(false), false, next);
        level = std::move(next);
    }
    mRoot = std::move(root);
}

void MCBFileBrowser::OnTreeBuilt()
{
    if (mRoot == nullptr)
        return;
    SortFileTree(*mRoot);
}

std::optional<std::string> MCBFileBrowser::BoundText(ParamRole role) const
{
    DeclarativeUI::IViewControlledWithParamList* params = GetParams();
    if (params == nullptr || params->GetRoleParamId(role) == DeclarativeUI::kNoParamId)
        return std::nullopt;
    DeclarativeUI::IParameterController* controller = params->GetParamController(role);
    if (controller == nullptr)
        return std::nullopt;
    std::string text = controller->GetDataAsString();
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

MCBTreeNode* MCBFileBrowser::GetDefaultItem()
{
    if (mRoot == nullptr)
        return nullptr;
    std::vector<MCBTreeNode*> leaves;
    mRoot->CollectLeaves(leaves);
    MCBTreeNode* const firstLeaf = leaves.empty() ? nullptr : leaves.front();
    if (const std::optional<std::string> selected = BoundText(kSelectedItem))
    {
        if (selected->empty() && !GetSideFileTexts().mDummyItem.empty())
        {
            // No file chosen yet: the placeholder entry stands for it.
            MCBTreeNode* dummy = nullptr;
            mRoot->Visit(dummy, [](MCBTreeNode*& out, MCBTreeNode& node) {
                if (out == nullptr && node.IsDummy())
                    out = &node;
            });
            mFallback = false;
            return dummy;
        }
        if (selected->empty() && mDefaultItem.empty())
        {
            mFallback = true;
            return firstLeaf;
        }
        const std::string wanted = selected->empty() ? FileBrowserJoin(mBaseFolder, mDefaultItem) : *selected;
        MCBTreeNode* found = nullptr;
        mRoot->Visit(found, [&](MCBTreeNode*& out, MCBTreeNode& node) {
            if (out == nullptr && node.GetParent() != nullptr && MCBUserFolders::SamePath(node.GetPath(false), wanted))
                out = &node;
        });
        mFallback = found == nullptr;
        return found != nullptr ? found : firstLeaf;
    }
    mFallback = false;
    if (const std::optional<std::string> name = BoundText(kSelectedItemName))
    {
        for (MCBTreeNode* leaf : leaves)
            if (leaf->GetDisplayName() == *name)
                return leaf;
        return firstLeaf;
    }
    if (!mDefaultItem.empty())
        return mRoot.get();
    mFallback = true;
    return firstLeaf;
}

void MCBFileBrowser::UpdateViewFromModel(ParamRole role)
{
    if (role != kSelectedItem)
        return IMCBBrowser::UpdateViewFromModel(role);
    if (mRoot == nullptr)
        return;
    // The bound path changed: its file is selected, and the columns follow.
    mSelectedNode = GetDefaultItem();
    if (mFlags.mPreSelection)
        mPreSelectedNode = mSelectedNode;
    MCBTreeNode* const node = mSelectedNode;
    if (node == nullptr)
        return;
    RemoveColumnsFrom(ColumnsEnd(*node));
    mCurrentColumn = static_cast<std::uint64_t>(std::max<std::int64_t>(0, node->GetDepth()));
    MarkPathOf(*node, true);
    if (const MCBTreeNode* parent = node->GetParent())
    {
        if (mFallback)
        {
            // The path names no listed file: the name signal shows what the path would be called.
            const std::string text = mLegacyActive ? std::string() : BoundText(kSelectedItem).value_or(std::string());
            EmitSignal("ItemPathChanged", "");
            EmitSignal("ItemNameChanged", MCBFileBrowserTreeNode(text, text, true).GetDisplayName());
            EmitSignal("ParentItemNameChanged", "");
            EmitSignal("FirstColumnItemNameChanged", "");
        }
        else
        {
            EmitSignal("ItemPathChanged", node->GetPath(false));
            EmitSignal("ItemNameChanged", node->GetDisplayName());
            EmitSignal("ParentItemNameChanged", parent->GetDisplayName());
            EmitSignal("FirstColumnItemNameChanged", FirstColumnAncestor(*node).GetDisplayName());
        }
    }
    RebuildColumns();
}

IMCBBrowser::ItemInfo MCBFileBrowser::GetItemInfo(std::uint64_t column, std::uint64_t row)
{
    ItemInfo info = IMCBBrowser::GetItemInfo(column, row);
    if (const auto* node = dynamic_cast<const MCBFileBrowserTreeNode*>(FindNodeInColumnPath(column, row)))
        info.mDeletable =
            node->mIsUserFolder ? column == 0 : !node->IsProtected() || ModeMarkerFiles::Read().soundDesignModeOn;
    return info;
}

void MCBFileBrowser::DeleteItemWithConfirmation(MCBTreeNode* node)
{
    const auto* fileNode = dynamic_cast<const MCBFileBrowserTreeNode*>(node);
    if (fileNode == nullptr || !fileNode->mIsUserFolder)
        return IMCBBrowser::DeleteItemWithConfirmation(node);
    if (node->GetDepth() != 0 || !mUserFolders.Contains(node->GetPath(false)))
        return;
    IMessagePopup* popup = FindMessagePopup();
    if (popup == nullptr)
        return;
    const std::string path = node->GetPath(false);
    popup->Reset(IMessagePopup::kDelete);
    popup->SetTitle("Remove Folder");
    popup->SetMessage("Are you sure you want to remove this folder (it will not be deleted from the disk) ?");
    popup->SetButton(
        0, "Ok",
        [this, path] {
            // Found again by its path: the tree may have been rebuilt while the popup was open.
            MCBTreeNode* target = nullptr;
            for (std::size_t i = 0; mRoot != nullptr && i < mRoot->GetChildCount() && target == nullptr; ++i)
                if (MCBTreeNode* child = mRoot->GetChild(i); child != nullptr && child->GetPath(false) == path)
                    target = child;
            if (target != nullptr && DeleteNode(target))
                RefreshData();
            return true;
        },
        true);
    popup->SetButton(
        1, "Cancel", [] { return true; }, true);
    popup->Show();
}

mcbfs::path MCBFileBrowser::RootHolding(const mcbfs::path& path) const
{
    std::error_code error;
    for (const std::string& rootFolder : mRootFolders)
    {
        const mcbfs::path root = mcbfs::path(mBaseFolder + rootFolder).lexically_normal();
        if (!FileBrowserStrictlyBelow(path, root))
            continue;
        // Every step below the root is a real entry, not a link: nothing outside is reached.
        mcbfs::path step = root;
        bool real = true;
        for (const mcbfs::path& part : path.lexically_normal().lexically_relative(root))
        {
            step /= part;
            if (mcbfs::is_symlink(mcbfs::symlink_status(step, error)) || error)
            {
                real = false;
                break;
            }
        }
        if (real)
            return root;
    }
    return {};
}

bool MCBFileBrowser::DeleteItem(MCBTreeNode* node)
{
    auto* fileNode = dynamic_cast<MCBFileBrowserTreeNode*>(node);
    if (fileNode == nullptr)
        return false;
    const std::string path = fileNode->GetPath(false);
    if (fileNode->mIsUserFolder)
    {
        // A user folder is only dropped from the list; nothing inside one is deleted.
        if (fileNode->GetDepth() != 0 || fileNode->IsLeaf() || !mUserFolders.Contains(path))
            return false;
        RemoveUserPath(path, false);
        return true;
    }
    const auto refuse = [&](const std::string& why) {
        CLog::LogError("MCBFileBrowser", "Failed to remove file" + path + "Error code:" + why);
        return false;
    };
    if (fileNode->IsProtected() && !ModeMarkerFiles::Read().soundDesignModeOn)
        return refuse("the entry is protected");
    if (RootHolding(path).empty())
        return refuse("the entry is not inside one of the browser's root folders, or is reached through a link");
    std::error_code error;
    const mcbfs::file_status status = mcbfs::symlink_status(path, error);
    if (error)
        return refuse(error.message());
    if (!mcbfs::is_regular_file(status) && !mcbfs::is_directory(status))
        return refuse("the entry is neither a file nor a folder");
    // remove() takes a file or an empty folder only: a folder with entries stays.
    if (!mcbfs::remove(path, error) || error)
        return refuse(error ? error.message() : "nothing was removed");
    return true;
}

void MCBFileBrowser::ShowError(const std::string& title, const std::string& message)
{
    IMessagePopup* popup = nullptr;
    try
    {
        popup = FindMessagePopup();
    }
    catch (const std::exception& e)
    {
        CLog::LogError("gui", std::string("No message popup for browser ") + getName().toStdString() + ": " + e.what());
    }
    if (popup == nullptr)
        return;
    popup->Reset(IMessagePopup::kSave);
    popup->SetTitle(title);
    popup->SetMessage(message);
    popup->SetButton(
        0, "Ok", [] { return true; }, true);
    popup->Show();
}

void MCBFileBrowser::WriteUserFolderList()
{
    mUnsavedUserFolders = !mUserFolders.Write();
    if (mUnsavedUserFolders)
        ShowError("User Folder Error",
                  "Could not open user folder list JSON file " + mUserFoldersFileName + " for saving");
}

void MCBFileBrowser::AddUserPath(const std::string& path)
{
    const mcbfs::path resolved = MCBUserFolders::Resolve(path);
    if (resolved.empty())
    {
        CLog::LogError("filesystem", "Tried to add unsupported user path to MCB : " + getName().toStdString() +
                                         ". Error path is : " + path);
        ShowError("User Folder Error",
                  "Hard drives cannot be added as a user folder.\nOnly folders containing audio files can be added.");
        return;
    }
    if (mUserFolders.Contains(resolved))
        return;
    mUserFolders.Add(resolved.string());
    WriteUserFolderList();
    RefreshData();
}

void MCBFileBrowser::RemoveUserPath(const std::string& path, bool refresh)
{
    if (!mUserFolders.Remove(path))
    {
        CLog::LogError("filesystem", "Tried to delete unsupported user path to MCB : " + getName().toStdString() +
                                         ". Error path is : " + path);
        return;
    }
    WriteUserFolderList();
    if (refresh)
        RefreshData();
}

void MCBFileBrowser::Save()
{
    if (mSelectedNode != nullptr)
        SaveImpl(mSelectedNode->GetPath(false));
}

void MCBFileBrowser::SaveAs()
{
    if (mUserDirectory.empty())
    {
        CLog::LogParts("init", CLog::kDebug, "User folder is none. Can't save file.");
        return;
    }
    ITextInputPopup* popup = mTextInputPopup;
    if (popup == nullptr && mShared != nullptr)
        popup = mTextInputPopup = dynamic_cast<ITextInputPopup*>(
            DeclarativeUI::GetRequiredComponent(*mShared, "TextInputPopup", getName().toStdString(), ""));
    if (popup == nullptr)
        return;
    popup->Open([this](const std::string& name) { return SaveAsNamed(name); },
                mSelectedNode != nullptr ? mSelectedNode->GetDisplayName() : std::string(), "Save As", "", 32);
    if (auto* shown = dynamic_cast<IMessagePopup*>(popup))
        shown->Show();
}

bool MCBFileBrowser::SaveAsNamed(const std::string& name)
{
    // A name is one file name: a separator would put the file outside the user directory.
    if (name.empty() || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
        PresetNameRule::ValidateName(name) != 0)
        return false;
    const std::string path =
        FileBrowserJoin(mUserDirectory, name + (mExtensions.empty() ? std::string() : mExtensions.front()));
    std::error_code error;
    if (mcbfs::exists(mcbfs::symlink_status(path, error)))
    {
        IMessagePopup* popup = FindMessagePopup();
        if (popup == nullptr)
            return false;
        popup->Reset(IMessagePopup::kSave);
        popup->SetMessage("File '" + name + "' already exists. Do you want to replace it?");
        popup->SetButton(
            0, "Ok",
            [this, path] {
                SaveImpl(path);
                return true;
            },
            true);
        popup->SetButton(
            1, "Cancel", [] { return true; }, true);
        popup->Show();
        return true;
    }
    SaveImpl(path);
    EmitOwnSignal("ItemNameChanged", name);
    return true;
}

void MCBFileBrowser::SaveImpl(const std::string& path)
{
    // Bound by name only, the browser finds the saved file again by its name.
    if (!BoundText(kSelectedItem).has_value() && BoundText(kSelectedItemName).has_value())
    {
        std::string stem = mcbfs::path(path).filename().string();
        if (stem != "." && stem != "..")
            stem = mcbfs::path(stem).stem().string();
        const DeclarativeUI::IParameterController* controller = GetParams()->GetParamController(kSelectedItemName);
        if (controller != nullptr && controller->GetDataSize() > 0 &&
            stem.size() > static_cast<std::size_t>(controller->GetDataSize()))
            stem.resize(static_cast<std::size_t>(controller->GetDataSize()));
        WriteParam(kSelectedItemName, stem);
    }
    if (mSaveFileSignal != nullptr)
        (*mSaveFileSignal)(path);
    try
    {
        RefreshData();
    }
    catch (const std::exception& e)
    {
        CLog::LogError("filesystem", std::string("Folder ") + e.what() + "SaveImpl");
    }
}

bool MCBFileBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name != "SaveFile")
        return IMCBBrowser::RegisterSignalImpl(name);
    mSaveFileSignal = std::make_unique<PathSignal>();
    RegisterSignal(name, DeclarativeUI::e_void_string, mSaveFileSignal.get());
    return true;
}

bool MCBFileBrowser::RegisterSlotImpl(const std::string& name)
{
    if (name == "Save" || name == "SaveAs")
    {
        RegisterSlot(name, DeclarativeUI::e_void_void,
                     DeclarativeUI::SlotFunction<void()>([this, save = name == "Save"] {
                         if (save)
                             Save();
                         else
                             SaveAs();
                     }));
        return true;
    }
    using TextSlot = DeclarativeUI::SlotFunction<void(const std::string&)>;
    if (name == "AddUserFolder")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string, TextSlot([this](const std::string& p) { AddUserPath(p); }));
        return true;
    }
    if (name == "RemoveUserFolder")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     TextSlot([this](const std::string& p) { RemoveUserPath(p, true); }));
        return true;
    }
    if (name == "DeletePreSelected")
    {
        RegisterSlot(name, DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([] {}));
        return true;
    }
    return IMCBBrowser::RegisterSlotImpl(name);
}
} // namespace Quilvane::JuceQuilvaneLib
