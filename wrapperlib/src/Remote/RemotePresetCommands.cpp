// The console's preset commands: the current preset of a slot, whether a load
// is running, saving the current preset to a file, and those that go through
// the preset browser: stepping through its results, listing and loading by name,
// importing and exporting files and deleting a bank.

#include "Remote/RemoteController.h"

#include "Preset/PresetManager.h"
#include "Preset/PresetManagerHelpers.h"
#include "Processing/PlugInsManager.h"
#include "Processing/EngineCacheSettings.h"
#include "VST3/IControllerFace.h"

#include "Preset/PresetData.h"
#include "Preset/PresetExport.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetLoader.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "RegularFile.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

namespace Quilvane::WrapperLib
{
namespace
{
namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;

/** The catalog index (1 to 104) of the row named exactly so; 0 when none. */
std::int32_t CatalogIndexOfName(const std::string& name)
{
    for (std::uint32_t index = 1; index < Catalog::kRowCount; ++index)
    {
        if (Catalog::GetName(index) == name)
            return static_cast<std::int32_t>(index);
    }
    return 0;
}

/** The catalog index of an instrument named exactly as a catalog row, else by
    its display name with version; 0 when neither. */
std::int32_t InstrumentIndexOfName(const std::string& name)
{
    const std::int32_t index = CatalogIndexOfName(name);
    return index != 0 ? index : static_cast<std::int32_t>(Catalog::IndexFromName(name));
}

/** How every preset file begins. */
constexpr std::string_view kPresetFileHead = "22 serialization::archive";
/** How every archive the export writes begins (a zip file). */
constexpr std::string_view kArchiveHead = "PK";
/** A preset file or an archive of ours is far smaller than this; anything larger is neither. */
constexpr std::size_t kReplaceableFileLimit = std::size_t(64) << 20;

/** What a console command that writes a file at a path of the user's may find there. */
struct WriteTarget
{
    const char* command;
    /** What the command may replace, as its refusal names it ("a preset file"). */
    const char* replaces;
    /** How such a file begins. */
    std::string_view head;
};

/** Why the command may not write at `path`; empty when it may: nothing is there yet, or an
    empty file, or a file of the kind the command writes (writing again replaces what an earlier
    run wrote). Anything else stays as it is: a device, a FIFO, a socket, a folder, a link, a
    file holding something else. */
std::string RefusedWriteTarget(const std::string& path, const WriteTarget& target)
{
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0)
        return {};
    const auto refuse = [&](const std::string& what) {
        return "Error: '" + path + "' is " + what + "; " + target.command + " writes a new file or replaces " +
               target.replaces + " only.";
    };
    if (S_ISLNK(entry.st_mode))
        return refuse("a link");
    if (S_ISDIR(entry.st_mode))
        return refuse("a folder");
    if (!S_ISREG(entry.st_mode))
        return refuse("a device, a FIFO or a socket");
    if (entry.st_size == 0)
        return {};
    std::string content;
    if (stlutils::ReadRegularFile(path, content, kReplaceableFileLimit) != stlutils::FileRead::kRead ||
        content.compare(0, target.head.size(), target.head) != 0)
        return refuse(std::string("a file that holds no ") + (target.head == kArchiveHead ? "archive" : "preset"));
    return {};
}

constexpr WriteTarget kSaveToTarget{"saveto", "a preset file", kPresetFileHead};
constexpr WriteTarget kExportTarget{"export", "an archive", kArchiveHead};
} // namespace

std::string RemoteController::PresetFileServices(const std::string& path, PresetManager*& presets,
                                                 JuceQuilvaneLib::PresetBrowserController*& browser) const
{
    presets = mFace->GetPresetManager();
    if (presets == nullptr)
        return "Error: no preset manager";
    browser = &Browser();
    // Absolute, so that the file does not depend on the host's working folder.
    if (path.find('\0') != std::string::npos || !boost::filesystem::path(path).is_absolute())
        return "Error: the path must be absolute: " + path;
    return {};
}

JuceQuilvaneLib::PresetBrowserController& RemoteController::Browser() const
{
    return JuceQuilvaneLib::RequireBrowserController(mFace->GetPresetManager());
}

std::string RemoteController::StepPreset(const Tokens& tokens)
{
    const std::int32_t direction = tokens.front() == "next" ? 1 : -1;
    JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    JuceQuilvaneLib::PresetBrowserModel& model = browser.GetModel();
    // Without an editor nothing has run the browser's query yet: its rows are built here.
    if (model.mRows.empty())
        browser.RefreshResults();
    const auto count = static_cast<std::int32_t>(model.mRows.size());
    // With no result row there is nothing to step to (and no row count to wrap by).
    if (count == 0)
        return "Error: failed to load preset";
    const std::int32_t row = ((model.mCurrentRow + direction) % count + count) % count;
    if (!browser.Stepping().LoadPresetAtIndex(row))
        return "Error: failed to load preset";
    return "Loaded preset: " + model.mCurrentId.name;
}

std::string RemoteController::ListPresets(std::int32_t filter, const std::string& bank, std::int32_t index) const
{
    JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    std::string lines;
    for (const std::string& key : browser.GetLookups().GetInstrumentKeys())
    {
        const std::int32_t instrument = key.empty() ? 0 : std::atoi(key.c_str());
        if (index != 0 && instrument != index)
            continue;
        const std::string display = Catalog::GetDisplayName(static_cast<std::uint32_t>(instrument), true);
        for (const JuceQuilvaneLib::PresetDataId& id :
             browser.Lists().GetPresetsByTypesAndPacks(2, bank, filter, {}, instrument, {}, {}, false))
            lines += "\"" + id.name + "\" \"" + id.packName + "\" \"" + display + "\"\n";
    }
    return lines;
}

std::string RemoteController::List(const Tokens& tokens)
{
    const std::int32_t filter = tokens.size() > 1 && tokens[1] == "factory_only" ? 0 : 2;
    return ListPresets(filter, {}, 0);
}

std::string RemoteController::ListPresetsCommand(const Tokens& tokens)
{
    const std::string type = tokens.size() > 1 ? tokens[1] : std::string();
    const std::int32_t filter = type == "user" ? 1 : (type == "factory" ? 0 : 2);
    const std::int32_t index = tokens.size() > 3 && !tokens[3].empty() ? CatalogIndexOfName(tokens[3]) : 0;
    if (index == 0 && tokens.size() > 3 && !tokens[3].empty())
        return "Could not find instrument " + tokens[3];
    return ListPresets(filter, tokens.size() > 2 ? tokens[2] : std::string(), index);
}

std::string RemoteController::Load(const Tokens& tokens)
{
    const std::string& name = tokens.front();
    if (tokens.size() < 2 || tokens.size() > 4)
        return "Error: incorrect number of arguments in command '" + name + "'.\nusage: " + name +
               " preset [bank] [instrument]";
    JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    const std::int32_t slot = SlotOfCommand(name);
    const std::string& preset = tokens[1];
    const std::string bank = tokens.size() > 2 ? tokens[2] : std::string();
    const std::string instrument = tokens.size() > 3 ? tokens[3] : std::string();
    std::int32_t index = 0;
    if (!instrument.empty())
    {
        index = InstrumentIndexOfName(instrument);
        if (index == 0)
            return "Error: unknown instrument " + instrument;
    }
    if (!bank.empty() && !browser.GetLookups().PackNameExists(bank))
        return "Error: unknown bank " + bank;
    if (slot != 0 && preset.empty() && bank.empty() && instrument.empty())
    {
        browser.Stepping().LoadPresetFromPath(0, slot, {}, 3);
        return {};
    }
    std::vector<std::pair<std::string, std::int32_t>> found;
    browser.GetLookups().FindPresetsByName(found, preset, bank, index);
    if (found.empty())
        return "Error: preset not found.";
    if (found.size() > 1)
    {
        std::string reply = "Error: ambiguous preset. Could be:\n";
        for (std::size_t i = 0; i < found.size(); ++i)
            reply += (i == 0 ? "" : "\n") + found[i].first;
        return reply;
    }
    if (slot != 0 && found.front().second == kPresetPlayerIndex)
        return "Error: can't load an Patchwell preset in a part.";
    return browser.Stepping().LoadPresetFromPath(0, slot, found.front().first, 3) ? std::string()
                                                                                  : "Error: failed to load preset";
}

std::string RemoteController::CompleteLoad(const Tokens& tokens, unsigned long index)
{
    if (index < 1 || index > 3)
        return {};
    JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    const auto token = [&tokens](std::size_t at) { return at < tokens.size() ? tokens[at] : std::string(); };
    // The other arguments narrow the candidates only where they name something that exists.
    const std::string instrument = token(3);
    const std::int32_t wanted = index != 3 && !instrument.empty() ? InstrumentIndexOfName(instrument) : 0;
    std::string bank = index != 2 ? token(2) : std::string();
    if (!bank.empty() && !browser.GetLookups().PackNameExists(bank))
        bank.clear();
    std::string preset = index != 1 ? token(1) : std::string();
    if (!preset.empty() && !browser.GetLookups().PresetNameExists(preset))
        preset.clear();

    std::set<std::string> found;
    for (const std::string& key : browser.GetLookups().GetInstrumentKeys())
    {
        const std::int32_t instrumentIndex = key.empty() ? 0 : std::atoi(key.c_str());
        if (wanted != 0 && instrumentIndex != wanted)
            continue;
        for (const JuceQuilvaneLib::PresetDataId& id :
             browser.Lists().GetPresetsByTypesAndPacks(2, bank, 2, {}, instrumentIndex, {}, {}, false))
        {
            if (!preset.empty() && id.name != preset)
                continue;
            found.insert(index == 1   ? id.name
                         : index == 2 ? id.packName
                                      : Catalog::GetName(static_cast<std::uint32_t>(instrumentIndex)));
        }
    }
    return CompleteFromList(token(index), std::vector<std::string>(found.begin(), found.end()), false);
}

std::string RemoteController::GetPreset(const Tokens& tokens)
{
    if (tokens.size() >= 2)
        return "Error: You don't need to provide arguments to this command.\n";
    const PresetManager* presets = mFace->GetPresetManager();
    if (presets == nullptr)
        return "Error: no preset manager";
    const std::string& name = tokens.front();
    const std::size_t part = name == "get_preset1" ? 1 : (name == "get_preset2" ? 2 : 0);
    if (part == 0)
        return presets->mCurrentPreset.name + "\n" + presets->mCurrentPreset.packName;
    if (presets->mCurrentParts.size() < part)
        return {};
    const JuceQuilvaneLib::PresetDataId& id = presets->mCurrentParts[part - 1];
    return id.name + "\n" + id.packName;
}

std::string RemoteController::IsLoadingPreset(const Tokens&)
{
    const PresetManager* presets = mFace->GetPresetManager();
    if (presets == nullptr)
        return "Error: no access to preset manager.";
    // The engine is busy while a slot's engine still loads what a preset asked for (its samples).
    const bool loading = presets->GetPresetLoader().HasWork() || presets->mLoading.load() || IsEngineSwapBusy();
    return loading ? "true" : "false";
}

std::string RemoteController::SmoothPresetTransition(const Tokens& tokens)
{
    const std::string argument = tokens.size() >= 2 ? tokens[1] : std::string();
    if (argument != "on" && argument != "off")
        return "Error: invalid parameter, please use 'on' or 'off'";
    const bool on = argument == "on";
    if (PlugInsManager* manager = PlugIns())
    {
        // Switched on without a configured kind, the manager chooses at each change.
        const EngineCacheSettings* configured = ConfiguredEngineCache();
        const std::int32_t kind =
            configured != nullptr && configured->GetTransitionKind() != EngineCacheSettings::kNoTransition
                ? configured->GetTransitionKind()
                : EngineCacheSettings::kAutoTransition;
        manager->SetEngineCacheMode(on ? kind : EngineCacheSettings::kNoTransition);
        manager->SetEngineCacheFlag(on && configured != nullptr && configured->WaitsForAsyncLoad());
    }
    return on ? "Successfully enabled smooth preset transition" : "Successfully disabled smooth preset transition";
}

std::string RemoteController::Save(const Tokens&)
{
    // In place, as the toolbar's own save does, never through the save-as dialog.
    Browser().RequestSaveFromToolbar(false);
    return {};
}

std::string RemoteController::SaveAs(const Tokens& tokens)
{
    if (tokens.size() < 3)
        return "Error: incorrect number of arguments in command 'saveas'.\nusage: saveas bank instrument";
    PresetManager* presets = mFace->GetPresetManager();
    if (presets == nullptr)
        return "Error: no preset manager";
    // The bank and the name become a folder and a file below the presets folder.
    for (const auto& [name, kind] : {std::pair(tokens[1], "bank"), std::pair(tokens[2], "preset")})
        if (const std::string reason = JuceQuilvaneLib::CheckPathComponent(name, kind); !reason.empty())
            return "Error: " + reason;
    JuceQuilvaneLib::PresetData preset = presets->GetCurrentPresetData();
    preset.id.packName = tokens[1];
    preset.id.name = tokens[2];
    preset.id.isFactory = presets->IsSoundDesignMode();
    // A preset that could not be stored is not reported as saved.
    if (!presets->SaveToFileFromFullPath(preset, 0, false, 0))
        return "Error: could not save the preset '" + tokens[2] + "' in bank '" + tokens[1] + "'.";
    return "saved";
}

std::string RemoteController::SaveTo(const Tokens& tokens)
{
    if (tokens.size() < 2 || tokens[1].empty())
        return "Error: missing argument for command 'saveto'.\nusage: saveto filepath";
    const PresetManager* presets = mFace->GetPresetManager();
    if (presets == nullptr)
        return "Error: no preset manager";
    if (const std::string refused = RefusedWriteTarget(tokens[1], kSaveToTarget); !refused.empty())
        return refused;
    JuceQuilvaneLib::PresetData preset = presets->GetCurrentPresetData();
    // A preset that could not be written is not reported as saved.
    if (!JuceQuilvaneLib::WritePresetFile(boost::filesystem::path(tokens[1]), preset))
        return "Error: could not write the preset to '" + tokens[1] + "'.";
    return {};
}

std::string RemoteController::Import(const Tokens& tokens)
{
    if (tokens.size() != 2)
        return UsageError("import", "\nusage:\n");
    const std::string& path = tokens[1];
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        throw std::out_of_range("string_view::substr");
    const std::string extension = path.substr(dot);
    PresetManager* presets = nullptr;
    JuceQuilvaneLib::PresetBrowserController* browser = nullptr;
    if (const std::string refused = PresetFileServices(path, presets, browser); !refused.empty())
        return refused;

    auto* playlists = dynamic_cast<JuceQuilvaneLib::PlaylistController*>(browser->GetPlaylistController());
    if (playlists != nullptr && extension == JuceQuilvaneLib::PlaylistController::kExportExtension)
        return playlists->Import(path) ? std::string() : "Error: Couldn't import playlist";
    if (boost::algorithm::iequals(extension, ".syx"))
    {
        std::vector<JuceQuilvaneLib::PresetData> converted;
        boost::system::error_code error;
        if (boost::filesystem::exists(path, error))
        {
            presets->AddStatisticEvent("Preset", "Import Sysex", 1);
            converted = presets->ConvertSysexFile(path);
        }
        return converted.empty() ? "Error: The Sysex file could not be converted." : std::string();
    }
    presets->AddStatisticEvent("Preset", "Import Files", 1);
    // The manager's import writes only into its own folders and stores the
    // presets (library and database) itself.
    std::vector<JuceQuilvaneLib::PresetData> imported;
    std::vector<JuceQuilvaneLib::PresetDataId> refused;
    bool stored = false;
    try
    {
        stored = presets->Import(path, imported, refused);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, "Import of ", path, " failed: ", error.what());
    }
    return stored ? std::string() : "Error: An error occured while importing " + path;
}

std::string RemoteController::Export(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return UsageError("export", "\nusage:\n");
    const std::string& bank = tokens[1];
    const std::string& path = tokens[2];
    PresetManager* presets = nullptr;
    JuceQuilvaneLib::PresetBrowserController* browser = nullptr;
    if (const std::string refused = PresetFileServices(path, presets, browser); !refused.empty())
        return refused;
    // The export renames its archive into place: a device, a link or another file found there
    // would be replaced. A folder is refused by the export itself.
    boost::system::error_code status;
    if (!boost::filesystem::is_directory(boost::filesystem::symlink_status(path, status)))
        if (const std::string refused = RefusedWriteTarget(path, kExportTarget); !refused.empty())
            return refused;

    std::vector<JuceQuilvaneLib::PresetData> read;
    for (const JuceQuilvaneLib::PresetDataId& id : browser->Lists().GetPresetsByTypesAndPacks(
             2, bank, 2, {}, static_cast<std::int32_t>(Catalog::kProductIndex), {}, {}, true))
        if (std::optional<JuceQuilvaneLib::PresetData> preset = PresetManagerHelpers::ReadPresetForSlot(*presets, id))
            read.push_back(std::move(*preset));
    CLog::LogParts("preset", CLog::kInfo, "Exporting bank ", bank, " with ", read.size(), " presets to -> ", path);
    const JuceQuilvaneLib::ExportResult result = presets->Export(path, std::move(read));
    if (result.succeeded)
        return "Export ok !";
    return "Error : Something went wrong during the export of bank " + bank + " : " + result.message;
}

std::string RemoteController::DeleteBank(const Tokens& tokens)
{
    if (tokens.size() != 2)
        return "Error: incorrect number of arguments in command 'deletebank'.\n";
    JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    const std::string& bank = tokens[1];
    // The bank is a folder below the presets folder: one safe name, never a path.
    if (const std::string reason = JuceQuilvaneLib::CheckPathComponent(bank, "bank"); !reason.empty())
        return "Error: " + reason;
    // A bank that is not there (or the factory bank) is not reported as deleted.
    if (!browser.Banks().DeletePack(bank))
        return "Error: could not delete bank " + bank;
    return "Deleted bank " + bank;
}
} // namespace Quilvane::WrapperLib
