// The preset toolbar's export and import: the current preset or a whole bank
// go into an archive file, and preset files and archives come into the user's
// library.

#include "PresetBrowser/gui/PresetFileTransfers.h"
#include "PresetBrowser/BrowserFilterLists.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLoader.h"
#include "Preset/PresetMenuSource.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Preset/IPresetManager.h"
#include "Utils/SShared.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"

#include "CLog.h"

#include <boost/filesystem/path.hpp>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kImportInstrumentOfAnyPreset = 60;
constexpr const char* kImportError = "An error occured while importing ";

/** The catalog entry whose name the export of a preset carries. */
std::uint32_t ExportInstrumentIndex(const PresetData& preset)
{
    const PresetDataId& id = preset.id;
    const std::int32_t own = id.instrumentIndex;
    if (own != 1 && own != 50 && own != 60)
        return static_cast<std::uint32_t>(own);
    const std::uint32_t first = id.instrumentPart1;
    const std::uint32_t second = id.instrumentPart2;
    if (id.playlistPreset == 1 && (own == 1 || own == 60) && first != 0 && second != 0)
        return static_cast<std::uint32_t>(own);
    if (first != 0)
        return static_cast<std::uint32_t>(first);
    if (second != 0)
        return static_cast<std::uint32_t>(second);
    if (preset.parts.size() >= 2)
        return static_cast<std::uint32_t>(preset.parts[0].instrumentIndex != 0 ? preset.parts[0].instrumentIndex
                                                                               : preset.parts[1].instrumentIndex);
    return 0;
}

std::string TimeStamp(const juce::Time& when)
{
    return when.formatted("%Y%m%d_%Hh%M").toStdString();
}

/** One file name in the folder: no separator or other character a file name cannot carry
    survives, so the name never points into another folder. */
juce::File SafeChild(const juce::File& folder, const std::string& name)
{
    juce::String legal = juce::File::createLegalFileName(juce::String(name));
    legal = legal.removeCharacters("/\\");
    if (legal.isEmpty() || legal == "." || legal == "..")
        legal = "Export";
    return folder.getChildFile(legal);
}

std::string InfoMapJson(const PresetDataId& id)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : GetPresetInfoMap(id, false))
        object->setProperty(juce::Identifier(juce::String(key)), juce::String(value));
    return juce::JSON::toString(juce::var(object), true).toStdString();
}

bool HasExtension(const juce::File& file, const std::string& extension)
{
    if (extension.empty())
        return false;
    const std::string dotted = extension.front() == '.' ? extension : "." + extension;
    return file.getFileExtension().equalsIgnoreCase(juce::String(dotted));
}
/** Runs a file chooser's answer; what it throws is logged as the toolbar logs its own. */
template <typename Operation>
void RunLogged(const char* what, Operation&& operation)
{
    try
    {
        operation();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, "BrowserToolbarPreset", " [", what, "] ", error.what());
    }
}
} // namespace

PresetFileTransfers::PresetFileTransfers(IPresetManager& presetManager, IPresetFileTransfersHost& host)
    : mPresetManager(&presetManager), mHost(host),
      mExportFolder(juce::File::getSpecialLocation(juce::File::userDocumentsDirectory))
{
}

void PresetFileTransfers::ConfigureBrowserExtensions(const rapidxml::xml_node<>* element, IPresetManager& presetManager,
                                                     DeclarativeUI::SShared& shared)
{
    std::string extension;
    if (const auto* attribute = element != nullptr ? element->first_attribute("extension") : nullptr)
        extension = shared.Substitute(XMLUtils::TextOf(attribute));
    const std::string second = XMLUtils::GetStringAttributeRaw(element, "backup-extension", "", nullptr);
    IBrowserCore& browser = RequireBrowserCore(presetManager);
    browser.View().SetPresetExtensions(extension, second);
    browser.View().GetPresetFileWildcards();
}

// ---------------------------------------------------------------------------
// Popups

void PresetFileTransfers::ShowProgressPopup(int kind, const std::string& title, const std::string& message)
{
    mHost.ShowErrorPopup(kind, title, message);
    if (IMessagePopup* popup = mHost.GetMessagePopup())
        popup->SetButton(0, "Please wait", {}, false);
}

void PresetFileTransfers::HideMessagePopup()
{
    if (IMessagePopup* popup = mHost.GetMessagePopup())
        popup->Hide();
}

void PresetFileTransfers::RememberExportFolder(const juce::File& file)
{
    mExportFolder = file.getParentDirectory();
}

// ---------------------------------------------------------------------------
// Export

juce::File PresetFileTransfers::GetExportFolder()
{
    if (mExportFolder.isDirectory())
        return mExportFolder;
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    if (documents.isDirectory() || documents.createDirectory().wasOk())
        mExportFolder = documents;
    else
        mExportFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return mExportFolder;
}

std::string PresetFileTransfers::GetExportExtension() const
{
    const IBrowserCore* browser = CoreOf(mPresetManager->GetBrowserController());
    return browser != nullptr && !browser->View().GetPresetExtension().empty() ? browser->View().GetPresetExtension()
                                                                               : "zip";
}

juce::File PresetFileTransfers::GetPresetExportFile(const juce::Time& when) const
{
    const PresetData preset = mPresetManager->GetCurrentPresetData();
    const std::string instrument = InstrumentCatalog::GetDisplayName(ExportInstrumentIndex(preset), false);
    return SafeChild(mExportFolder,
                     instrument + "_Preset_" + preset.id.name + "_" + TimeStamp(when) + "." + GetExportExtension());
}

juce::File PresetFileTransfers::GetPackExportFile(const std::string& bank, const juce::Time& when) const
{
    return SafeChild(mExportFolder, InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, true) +
                                        "_Bank_" + bank + "_" + TimeStamp(when) + "." + GetExportExtension());
}

std::string PresetFileTransfers::GetExportPresetTitle() const
{
    const PresetDataId id = mPresetManager->GetCurrentPresetData().id;
    return std::string("Export Preset ") + (id.isFactory ? "Factory" : "User") + "/" + id.packName + "/" + id.name;
}

bool PresetFileTransfers::FinishExport(const juce::File& chosen, const std::string& action, const std::string& content,
                                       std::vector<PresetData> presets, const std::string& failure,
                                       const std::string& success)
{
    IBrowserCore& browser = mHost.RequireBrowserController();
    // An archive is known by its extension: a name typed without it gets it.
    const std::string extension = GetExportExtension();
    const juce::File file =
        HasExtension(chosen, extension) ? chosen : chosen.getSiblingFile(chosen.getFileName() + "." + extension);
    RememberExportFolder(file);
    browser.RecordUsageEvent("Preset", action, content);
    const ExportResult result = mPresetManager->Export(file.getFullPathName().toStdString(), std::move(presets));
    if (result.succeeded)
    {
        mHost.ShowErrorPopup(3, "", success);
        return true;
    }
    mHost.ShowErrorPopup(IMessagePopup::kError, "", result.message.empty() ? failure : result.message);
    return false;
}

bool PresetFileTransfers::ExportPresetTo(const juce::File& file)
{
    const PresetData preset = mPresetManager->GetCurrentPresetData();
    return FinishExport(file, "Export", InfoMapJson(preset.id), {preset},
                        "An error occured while exporting the preset(s).", "Preset exported successfully.");
}

bool PresetFileTransfers::ExportPackTo(const std::string& bank, const juce::File& file)
{
    IBrowserCore& browser = mHost.RequireBrowserController();
    const std::int32_t factorySelection = mPresetManager->IsSoundDesignMode() ? 2 : 1;
    std::vector<PresetData> presets;
    for (const PresetDataId& id : browser.AsMenuSource().Lists().GetPresetsByTypesAndPacks(
             2, bank, factorySelection, "", static_cast<std::int32_t>(InstrumentCatalog::kProductIndex), "", {}, true))
    {
        PresetData record;
        record.id = id;
        if (ReadPresetFile(record, browser.GetPresetPathForId(id), 0))
            presets.push_back(std::move(record));
    }
    return FinishExport(file, "Export Bank", bank, std::move(presets), "An error occured while exporting the bank.",
                        "Bank exported successfully.");
}

void PresetFileTransfers::LaunchExportDialog(const std::string& title, const juce::File& initial,
                                             const std::string& progressTitle, const std::string& progressMessage,
                                             std::function<void(const juce::File&)> onChosen)
{
    std::string patterns = mHost.RequireBrowserController().View().GetPresetFileWildcards();
    if (patterns.empty())
        patterns = "*." + GetExportExtension();
    // The progress popup waits for the file: behind the dialog it would only hide it.
    auto chosen = [this, progressTitle, progressMessage, onChosen = std::move(onChosen)](const juce::File& file) {
        ShowProgressPopup(6, progressTitle, progressMessage);
        onChosen(file);
    };
    if (mExportDialog)
    {
        mExportDialog(title, initial, patterns, std::move(chosen));
        return;
    }
    mFileChooser = std::make_unique<juce::FileChooser>(juce::String(title), initial, juce::String(patterns));
    mFileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              [chosen = std::move(chosen)](const juce::FileChooser& chooser) {
                                  RunLogged("Export", [&chooser, &chosen] {
                                      const juce::File file = chooser.getResult();
                                      if (file != juce::File())
                                          chosen(file);
                                  });
                              });
}

void PresetFileTransfers::onExportPreset()
{
    (void)mHost.RequireBrowserController();
    GetExportFolder();
    const juce::File initial = GetPresetExportFile(juce::Time::getCurrentTime());
    LaunchExportDialog(GetExportPresetTitle(), initial, "Export Preset", "Exporting , please wait . . .",
                       [this](const juce::File& chosen) { ExportPresetTo(chosen); });
}

void PresetFileTransfers::onExportPack(const std::string& bank)
{
    (void)mHost.RequireBrowserController();
    GetExportFolder();
    const juce::File initial = GetPackExportFile(bank, juce::Time::getCurrentTime());
    const bool factory = mPresetManager->GetCurrentPresetData().id.isFactory;
    LaunchExportDialog(std::string("Export Bank ") + (factory ? "Factory" : "User") + "/" + bank, initial,
                       "Export Bank", "Exporting, please wait . . .",
                       [this, bank](const juce::File& chosen) { ExportPackTo(bank, chosen); });
}

// ---------------------------------------------------------------------------
// Import

void PresetFileTransfers::Import(const std::string& patterns)
{
    (void)mHost.RequireBrowserController();
    ShowProgressPopup(3, "", "Importing, please wait . . .");
    int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (mPresetManager->IsSoundDesignMode())
        chooserFlags |= juce::FileBrowserComponent::canSelectMultipleItems;
    mFileChooser = std::make_unique<juce::FileChooser>("Import", GetExportFolder(), juce::String(patterns));
    mFileChooser->launchAsync(chooserFlags, [this](const juce::FileChooser& chooser) {
        RunLogged("Import", [this, &chooser] {
            const juce::Array<juce::File> chosen = chooser.getResults();
            if (chosen.isEmpty())
                HideMessagePopup();
            else
                ImportFiles(chosen);
        });
    });
}

bool PresetFileTransfers::ImportFiles(const juce::Array<juce::File>& files)
{
    (void)mHost.RequireBrowserController();
    bool all = true;
    for (const juce::File& file : files)
    {
        RememberExportFolder(file);
        all = Import(file) && all;
    }
    if (!all)
        return false;
    mHost.ShowImportResult(3, "Presets imported successfully.");
    return true;
}

bool PresetFileTransfers::Import(const juce::File& file)
{
    IBrowserCore& browser = mHost.RequireBrowserController();
    const std::string path = file.getFullPathName().toStdString();
    if (HasExtension(file, "syx"))
    {
        std::vector<PresetData> converted;
        if (file.existsAsFile())
        {
            browser.RecordUsageEvent("Preset", "Import Sysex", "");
            converted = mPresetManager->ConvertSysexFile(path);
        }
        if (converted.empty())
        {
            mHost.ShowErrorPopup(6, "Error", "The Sysex file could not be converted.");
            return false;
        }
        return true;
    }
    if (HasExtension(file, browser.View().GetSecondPresetExtension()))
    {
        mHost.ToolbarHook(path);
        return false;
    }
    browser.RecordUsageEvent("Preset", "Import Files", "");
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    bool stored = false;
    try
    {
        // The manager's import is confined to its own folders and stores the presets
        // (user library and database) itself.
        stored = mPresetManager->Import(path, imported, refused);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, kImportError, path, " : ", error.what());
        mHost.ShowErrorPopup(6, "Error", kImportError + path);
        return false;
    }
    bool succeeded = stored;
    if (!imported.empty() && mUpdateFiltersAfterImport)
    {
        std::vector<std::string> banks;
        for (const PresetData& preset : imported)
            banks.push_back(preset.id.packName);
        browser.Filters().GetPacksFilter().SetSelection(banks, true);
    }
    if (imported.size() == 1)
    {
        const PresetData current = mPresetManager->GetCurrentPresetData();
        const PresetDataId& id = imported.front().id;
        if (current.id.instrumentIndex == kImportInstrumentOfAnyPreset ||
            current.id.instrumentIndex == id.instrumentIndex)
        {
            PresetToLoadInfo request;
            request.mPath =
                (boost::filesystem::path(mPresetManager->GetPresetFolder()) / PresetData::GetPresetRelativePath(id))
                    .string();
            request.mSlot = 0;
            request.mInstrumentIndex = static_cast<std::uint32_t>(current.id.instrumentIndex);
            request.mReadOptions = PresetToLoadInfo::kReconcileWithFile;
            request.mNotifyListeners = false;
            request.mAsync = 0;
            mPresetManager->RequestPresetLoad(request);
        }
        else
        {
            mHost.ShowErrorPopup(6, "Error", kImportError + path);
            succeeded = false;
        }
    }
    if (!stored && refused.empty())
    {
        // Nothing of the file could be read as presets (no archive, an empty one).
        mHost.ShowErrorPopup(6, "Error", kImportError + path);
        return false;
    }
    if (!refused.empty())
    {
        std::string names;
        for (const PresetDataId& id : refused)
            names += (names.empty() ? "" : "\n") + id.name;
        mHost.ShowImportResult(IMessagePopup::kError, kImportError + path + ". List of preset in error :\n" + names);
        succeeded = false;
    }
    return succeeded;
}
} // namespace Quilvane::JuceQuilvaneLib
