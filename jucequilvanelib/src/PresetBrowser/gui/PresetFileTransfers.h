#pragma once
// The preset toolbar's export and import: the current preset or a whole bank
// go into an archive file, and preset files and archives come into the user's
// library. The file dialogs only choose the files; the work itself runs in
// ExportPresetTo, ExportPackTo and ImportFiles once the files are known. The
// toolbar owns the transfers and shows their popups.

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}
class IBrowserCore;
class IMessagePopup;
class IPresetManager;
struct PresetData;

/** What the transfers ask of the toolbar that owns them. */
class IPresetFileTransfersHost
{
public:
    virtual ~IPresetFileTransfersHost() = default;
    /** The browser the toolbar works with; throws when the manager has none. */
    virtual IBrowserCore& RequireBrowserController() const = 0;
    /** The toolbar's message popup, or null. */
    virtual IMessagePopup* GetMessagePopup() const = 0;
    virtual void ShowErrorPopup(int kind, const std::string& title, const std::string& message) = 0;
    /** The import's closing popup; its button tells the GUI that the import is done. */
    virtual void ShowImportResult(int kind, const std::string& message) = 0;
    /** A file of the second (backup) extension was chosen for import. */
    virtual void ToolbarHook(const std::string& path) = 0;
};

class PresetFileTransfers
{
public:
    /** The manager and the host outlive the transfers. */
    PresetFileTransfers(IPresetManager& presetManager, IPresetFileTransfersHost& host);

    /** The preset file kinds the toolbar's GUI XML names ("extension", "backup-extension"),
        given to the browser's view before the toolbar is built. */
    static void ConfigureBrowserExtensions(const rapidxml::xml_node<>* element, IPresetManager& presetManager,
                                           DeclarativeUI::SShared& shared);

    /** Asks for the file (save dialog in the export folder) and exports the current preset. */
    void onExportPreset();
    /** Asks for the file and exports every preset of the bank. */
    void onExportPack(const std::string& bank);
    /** Asks for the files to import (the patterns offered besides the playlists') and
        imports each. */
    void Import(const std::string& patterns);
    /** Imports one file; true when it succeeded. */
    bool Import(const juce::File& file);
    /** The file the preset export proposes: "<instrument>_Preset_<name>_<time stamp>" in
        the export folder, one safe file name whatever the preset's name holds. */
    juce::File GetPresetExportFile(const juce::Time& when) const;
    juce::File GetPackExportFile(const std::string& bank, const juce::Time& when) const;
    /** The export once the file is chosen: true when the archive was written (else the
        error popup shows). */
    bool ExportPresetTo(const juce::File& file);
    bool ExportPackTo(const std::string& bank, const juce::File& file);
    /** The import once the files are chosen; true when every file succeeded. */
    bool ImportFiles(const juce::Array<juce::File>& files);
    /** The export dialog's title for the current preset. */
    std::string GetExportPresetTitle() const;
    /** The folder the file dialogs open in: the last chosen one while it exists, else the
        user's documents folder (made when it is missing), else the user's home. */
    juce::File GetExportFolder();
    /** The folder as it stands (the last chosen one, or the documents folder at first). */
    const juce::File& ExportFolder() const { return mExportFolder; }
    void SetExportFolder(const juce::File& folder) { mExportFolder = folder; }
    /** The extension of the export archives, without its dot: the toolbar's preset
        extension, else "zip". */
    std::string GetExportExtension() const;
    /** The save dialog of the exports: (title, initial file, patterns, what to do with the
        chosen file, never called on a cancel). Empty: the toolkit's file chooser. */
    using ExportDialog = std::function<void(const std::string&, const juce::File&, const std::string&,
                                            std::function<void(const juce::File&)>)>;
    void SetExportDialog(ExportDialog dialog) { mExportDialog = std::move(dialog); }
    /** Whether an import selects the banks of the imported presets ("update-filters-after-import"). */
    bool UpdatesFiltersAfterImport() const { return mUpdateFiltersAfterImport; }
    void SetUpdatesFiltersAfterImport(bool update) { mUpdateFiltersAfterImport = update; }

private:
    /** The progress popup of an export (kind 6, the title) or an import (kind 3, no title). */
    void ShowProgressPopup(int kind, const std::string& title, const std::string& message);
    void HideMessagePopup();
    /** The end of both exports: the file gets the archive's extension, the folder follows
        it, the usage event, the archive and its popup (the error, or the success). */
    bool FinishExport(const juce::File& file, const std::string& action, const std::string& content,
                      std::vector<PresetData> presets, const std::string& failure, const std::string& success);
    /** The save dialog of an export; once a file is chosen the progress popup shows (its
        title and message) and the export runs. */
    void LaunchExportDialog(const std::string& title, const juce::File& initial, const std::string& progressTitle,
                            const std::string& progressMessage, std::function<void(const juce::File&)> onChosen);
    /** Chosen in a dialog: the export folder follows the file. */
    void RememberExportFolder(const juce::File& file);

    IPresetManager* mPresetManager;
    IPresetFileTransfersHost& mHost;
    juce::File mExportFolder;
    ExportDialog mExportDialog;
    bool mUpdateFiltersAfterImport = true;
    std::unique_ptr<juce::FileChooser> mFileChooser;
};
} // namespace Quilvane::JuceQuilvaneLib
