// Preset comments and artists to and from plain text files that sound
// designers and proofreaders edit outside the instrument, and the spelling
// warnings of the last validation for a proofreader.

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "CLog.h"
#include "stlutils.h"

#include <boost/filesystem/path.hpp>

#include <filesystem>
#include <fstream>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
/** The error id of the comments' spelling warnings. */
constexpr std::int32_t kCommentSpellingId = 44;

/** The preset file a comments line names: one relative path of plain names below the presets
    folder, which links do not lead out of; empty when the text is no such path. */
std::string PresetFileBelow(const std::string& presetsFolder, const std::string& relative)
{
    namespace fs = std::filesystem;
    const fs::path path(relative);
    if (relative.empty() || path.is_absolute() || relative.find_first_of(std::string("\\\0", 2)) != std::string::npos)
        return {};
    for (const fs::path& part : path)
        if (part.empty() || part == "." || part == "..")
            return {};
    const std::string file = (fs::path(presetsFolder) / path).string();
    return PathResolvesInside(file, presetsFolder) ? file : std::string();
}

std::string WithSemicolonsAsDots(std::string text)
{
    stlutils::ReplaceAll(text, ";", ".");
    return text;
}
} // namespace

void SoundDesignerModeController::ImportComments()
{
    const std::string file = mImportFilePath;
    SetStatus("Importing comments into presets", StatusKind::Info);
    std::error_code error;
    std::ifstream in(file, std::ios::binary);
    if (!std::filesystem::exists(file, error) || !in)
    {
        SetStatus("Error when trying to open file", StatusKind::Error);
        return;
    }
    const std::string presetsFolder = mPresetManager.GetPresetFolder();
    std::string line;
    while (std::getline(in, line))
    {
        if (IsStopRequested())
            return;
        const std::size_t separator = line.find_first_of(",;");
        if (separator == std::string::npos)
        {
            SetStatus("Bad formatted: " + line, StatusKind::Error);
            return;
        }
        std::string comment = line.substr(separator + 1);
        if (comment.size() >= 2 && comment.front() == '"' && comment.back() == '"')
            comment = comment.substr(1, comment.size() - 2);
        // The path comes from outside: it must name a file below the presets folder.
        const std::string path = PresetFileBelow(presetsFolder, line.substr(0, separator));
        PresetData preset;
        if (path.empty() || !ReadPresetFile(preset, path, 2))
        {
            SetStatus("Cannot load preset " + line, StatusKind::Error);
            return;
        }
        preset.id.comment = comment;
        if (!WritePresetFile(path, preset))
        {
            SetStatus("Cannot write comment for " + line, StatusKind::Error);
            return;
        }
    }
    SetStatus("Successfully import comments into presets", StatusKind::Success);
}

void SoundDesignerModeController::ExportComments()
{
    SetStatus("Exporting comments to text", StatusKind::Success);
    const std::vector<PresetDataId> presets = CollectPresetsToProcess();
    std::ofstream out(ExportFilePath(mPackName + "_COMMENTS.csv"), std::ios::binary | std::ios::trunc);
    if (!out)
    {
        SetStatus("Error when trying to open file", StatusKind::Error);
        SetProgress(1.0);
        return;
    }
    for (const PresetDataId& id : presets)
    {
        const std::string instrument =
            InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(std::max(id.instrumentIndex, 0)), true);
        out << PresetData::GetPresetFilePath(instrument, id, id.isFactory).generic_string() << ";"
            << WithSemicolonsAsDots(id.comment) << "\n"
            << std::flush;
        AddProgress(1.0 / static_cast<double>(presets.size()));
    }
    out.close();
    SetProgress(1.0);
    if (!out)
        SetStatus("Error when trying to open file", StatusKind::Error);
    else
        SetStatus("Successfully exported comments to text", StatusKind::Success);
}

void SoundDesignerModeController::ExportArtists()
{
    SetStatus("Exporting artists to csv", StatusKind::Success);
    SetProgress(0.0);
    try
    {
        const std::vector<PresetDataId> presets = CollectPresetsToProcess();
        std::ofstream out(ExportFilePath(mPackName + "_ARTISTS.csv"), std::ios::binary | std::ios::trunc);
        out.exceptions(std::ios::badbit);
        if (out)
            for (const PresetDataId& id : presets)
            {
                out << id.name << ";" << id.artist << "\n";
                AddProgress(1.0 / static_cast<double>(presets.size()));
            }
    }
    catch (const std::ios_base::failure&)
    {
        CLog::LogParts("preset", CLog::kError, "Could not generate artist file for pack");
        SetStatus("Error when trying to open file", StatusKind::Error);
    }
    SetProgress(1.0);
}

void SoundDesignerModeController::ExportSpellIssues()
{
    SetStatus("Exporting spell issues to text", StatusKind::Success);
    std::ofstream out(ExportFilePath("preset_spell_issues.txt"), std::ios::binary | std::ios::trunc);
    if (!out)
    {
        SetStatus("Error when trying to open file", StatusKind::Error);
        SetProgress(1.0);
        return;
    }
    const PresetCheckResultContainer warnings = CopyResults().second;
    const auto found = warnings.GetResults().find(kCommentSpellingId);
    // No spelling warning: the file stays empty.
    if (found != warnings.GetResults().end())
        for (const PresetCheckResult& result : found->second)
            out << result.message << "\n";
    out.close();
    SetProgress(1.0);
    SetStatus("Successfully exported spell issues to text", StatusKind::Success);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
