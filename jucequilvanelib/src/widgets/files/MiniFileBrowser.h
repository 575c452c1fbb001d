#pragma once
// A small file picker that looks like a combobox: it shows the name of its
// current file, and a press opens a menu made of its XML children: the files
// of one or more folders, separators and the commands "Save", "Save as...",
// "Delete" and "Open...". It never writes a file itself: it announces each
// change of its current file through its signals and asks its listeners to
// save through "SaveFile". It only creates missing folders (where allowed)
// and deletes the current file after a confirmation, and it names, saves
// and deletes only inside its own writable folders.

#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
class ITextInputPopup;

namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class MiniFileBrowser : public DeclarativeUI::SmartComponent
{
public:
    struct MenuEntry
    {
        enum Kind
        {
            kFolder = 0,
            kSeparator = 1,
            kSave = 2,
            kSaveAs = 3,
            kDelete = 4,
            kOpen = 5
        };
        int mKind = kFolder;
        /** The item text; a folder's full path. */
        std::string mText;
        /** Save as: the extension of saved files (lower case, with its dot). */
        std::string mExtension;
        /** Folders: bit 0 read-only, bit 1 create if missing, bit 2 hidden from the menu. */
        int mFlags = 0;
    };

    /** One item of the menu: a separator, or a text and what choosing it does. */
    struct MenuItem
    {
        std::string mText;
        std::function<void()> mAction;
        bool mSeparator = false;
    };

    static constexpr int kMaximumNameLength = 32;

    MiniFileBrowser(const std::string& name, std::vector<MenuEntry> entries, std::vector<std::string> extensions,
                    std::string emptySelectionText, DeclarativeUI::SShared* shared);

    /** "mini_file_browser": the children are read as menu entries. Invalid
        children, missing or non-folder paths and a save-as entry without
        its extension throw CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Finds the "TextInputPopup" and "MessagePopup" the entries need
        (CException when one is missing) and lists the files. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    /** The menu that a press shows, built afresh (missing folders that may
        be created are created). */
    std::vector<MenuItem> BuildMenu();
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look from its drawable's values: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}

    void OnSaveSelected();
    void OnSaveAsSelected(const std::string& extension);
    /** Adds the browser's save-as item to another widget's menu: choosing it
        runs OnSaveAsSelected(extension). Nothing is added (false) when the
        browser cannot save: no text input popup or no writable folder. */
    bool CreateSaveAsMenu(juce::PopupMenu& menu, const std::string& text, const std::string& extension);
    /** The Save-As check of a typed name (the preset name rule, and no
        folder separator or parent reference: the file stays in the folder):
        true when the popup may close (the file was announced, or the replace
        question is shown). */
    bool AcceptSaveAsName(const std::string& name, const std::string& extension);
    virtual void SelectFile(const std::string& path);
    void OnDeleteSelected();
    void OnOpenSelected();
    virtual void DisplayFileName(const std::string& name);
    /** "SetFile": "prev", "next" or a file name looked up in the folders. */
    void SetFile(const std::string& text);
    void ResetFileName();
    void ApplyFilePath(const std::string& path);
    void RefreshFileList();

    const std::string& GetFilePath() const { return mFilePath; }
    const std::set<std::string>& GetListedFiles() const { return mListedFiles; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }

    /** Whether the path names a file directly in one of the folder entries
        (a path with a parent reference never does). */
    bool IsInFolders(const std::string& path) const;

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void FillFilenames(const std::string& folder, std::vector<MenuItem>* menu);
    /** The last writable folder entry; empty without one. */
    std::string TargetFolder() const;
    /** Whether the path lies directly in a writable folder entry. */
    bool IsInWritableFolder(const std::string& path) const;
    void RemoveCurrentFile();

    std::vector<MenuEntry> mEntries;
    std::set<std::string> mListedFiles;
    std::vector<std::string> mExtensions;
    std::string mEmptySelectionText;
    std::string mFilePath;
    ITextInputPopup* mTextInputPopup = nullptr;
    /** The same popup, as it is shown. */
    IMessagePopup* mTextInputShown = nullptr;
    IMessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::SignalOf<void(const std::string&)> mFileNameChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mFileNameWithExtensionChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mFilePathChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mSaveFile;
};

/** The browser bound to data parameters: "file-path" holds the current
    file's path, "file-name" the name it shows; the widget follows them. */
class MiniFileBrowserControlled : public MiniFileBrowser, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kFilePath = 0,
        kFileName = 1
    };

    MiniFileBrowserControlled(const std::string& name, std::vector<MenuEntry> entries,
                              std::vector<std::string> extensions, std::string emptySelectionText,
                              DeclarativeUI::SShared* shared, const DeclarativeUI::ParametersAttributes& declared);

    /** Writes the path into the file-path parameter (when bound). */
    void SelectFile(const std::string& path) override;
    /** Writes the name into the file-name parameter (when bound). */
    void DisplayFileName(const std::string& name) override;
    /** A path from the parameter is taken only when it lies in one of the
        browser's folders; another one is refused (logged). */
    void UpdateViewFromModel(int index) override;

    /** The data's text: its bytes up to the first zero byte. */
    static std::string DataText(const DeclarativeUI::IParameterController& controller);
};

/** Registers "mini_file_browser". */
void RegisterMiniFileBrowser(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
