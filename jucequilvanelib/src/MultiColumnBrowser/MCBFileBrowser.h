#pragma once
// The column browser over folders and files on disk ("MCBFileBrowser"): the
// first column merges the root folders found under the base folder (the
// resources folder, or the samples folder) with the folders the user added;
// below it every folder level is listed from disk. Files with an accepted
// extension are the leaves. Deleting removes only a file or an empty folder
// inside one of the root folders, never through a link; a user folder is only
// dropped from the list.

#include "DeclarativeUI/SignalType.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBUserFolders.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ITextInputPopup;

class MCBFileBrowserTreeNode : public MCBTreeNode
{
public:
    MCBFileBrowserTreeNode(const std::string& name, const std::string& pathSegment, bool isLeaf);

    /** The name without folders and without its last extension. */
    std::string GetDisplayName() const override;
    /** A relocated node's own segment, else the parent's path, "/" and the segment. */
    std::string GetPath(bool folderOnly) const override;

    /** The node is a user folder or lies inside one. */
    bool mIsUserFolder = false;
};

class MCBFileBrowser : public IMCBBrowser
{
public:
    /** Throws CException without "root-folder", or with both "wildcards" and "extensions". */
    MCBFileBrowser(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared* shared);
    ~MCBFileBrowser() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    ItemInfo GetItemInfo(std::uint64_t column, std::uint64_t row) override;
    void DeleteItemWithConfirmation(MCBTreeNode* node) override;

    /** Adds a folder to the user-folder list (the "User Folder Error" popup when it is no folder). */
    void AddUserPath(const std::string& path);
    /** Drops a folder's entry from the list; the folder stays on disk. */
    void RemoveUserPath(const std::string& path, bool refresh);

    /** Hands the selected file's path to the "SaveFile" receiver; nothing without a selection. */
    void Save();
    /** Asks for a name and saves a new file in the user directory (nothing without one). */
    void SaveAs();
    /** The answer to the Save As question: false (the popup stays) for a name that is refused. */
    bool SaveAsNamed(const std::string& name);
    void SetTextInputPopup(ITextInputPopup* popup) { mTextInputPopup = popup; }
    const std::string& GetUserDirectory() const { return mUserDirectory; }
    bool IsFallback() const { return mFallback; }

    const std::string& GetBaseFolder() const { return mBaseFolder; }
    const std::vector<std::string>& GetRootFolders() const { return mRootFolders; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    const std::vector<std::string>& GetUserFolders() const { return mUserFolders.GetFolders(); }
    /** The list file: in the user's data folder, named by "user-folders-file"; empty without one. */
    const std::filesystem::path& GetUserFoldersFile() const { return mUserFolders.GetListFile(); }

    /** The user's data folder that holds the list files ("<program data>/Quilvane/"). */
    static std::filesystem::path UserDataFolder();

protected:
    void CreateDataTree() override;
    MCBTreeNode* GetDefaultItem() override;
    void OnTreeBuilt() override;
    bool DeleteItem(MCBTreeNode* node) override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;
    /** A new bound path selects its file (or the placeholder entry) and emits the four signals. */
    void UpdateViewFromModel(ParamRole role) override;

private:
    using PathSignal = DeclarativeUI::SignalOf<void(const std::string&)>;
    /** The text of a bound parameter (cut at its first zero byte), or nothing when the role has none. */
    std::optional<std::string> BoundText(ParamRole role) const;
    /** Emits "SaveFile" (the receiver writes the file) and rebuilds the tree from disk. */
    void SaveImpl(const std::string& path);
    /** Lists one folder under a parent; the folder nodes made are appended to `folders`. */
    void ScanFolder(MCBFileBrowserTreeNode& parent, const std::string& folder, bool absolute,
                    std::vector<MCBFileBrowserTreeNode*>& folders);
    bool AcceptsExtension(const std::string& name) const;
    /** Writes the list; a failure is shown in the message popup and the list in memory is kept. */
    void WriteUserFolderList();
    void ShowError(const std::string& title, const std::string& message);
    /** The root folder that holds a path through real folders only (no link on the way), or empty. */
    std::filesystem::path RootHolding(const std::filesystem::path& path) const;

    std::string mBaseFolder;
    std::vector<std::string> mExtensions;
    std::vector<std::string> mIgnoredFolders;
    bool mIgnoreAllFolders = false;
    bool mUsesSampleFolder = false;
    std::string mUserFoldersFileName;
    std::vector<std::string> mRootFolders;
    MCBUserFolders mUserFolders;
    /** The last write of the list failed: builds keep the list in memory instead of rereading the file. */
    bool mUnsavedUserFolders = false;
    std::string mDefaultItem;
    /** The default item was not found: the first file was taken instead. */
    bool mFallback = false;
    std::string mUserDirectory;
    ITextInputPopup* mTextInputPopup = nullptr;
    std::unique_ptr<PathSignal> mSaveFileSignal;
};
} // namespace Quilvane::JuceQuilvaneLib
