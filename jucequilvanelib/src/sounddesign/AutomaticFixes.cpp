// The automatic repairs of the validation's findings (kinds 0 to 18) and the
// save that puts a repaired preset in place of the old one.

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetMacroEdits.h"
#include "Preset/PresetValidation.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "CLog.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cctype>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
namespace fs = boost::filesystem;

constexpr const char* kPresetCategory = "preset";

bool IsSmallWord(const std::string& word)
{
    return std::find(PresetValidation::NameSmallWords.begin(), PresetValidation::NameSmallWords.end(), word) !=
           PresetValidation::NameSmallWords.end();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsCapitalOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || IsDigit(c);
}

std::vector<std::string> SplitAtSpaces(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t blank = text.find(' ', start);
        words.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return words;
        start = blank + 1;
    }
}

/** Every word outside the small words and not beginning with a digit gets one capital: its
    second character after a "(", else its first. */
std::string TitleCase(const std::string& text)
{
    std::string joined;
    for (std::string word : SplitAtSpaces(text))
    {
        if (!word.empty() && !IsSmallWord(word) && !IsDigit(word.front()))
        {
            const std::size_t at = word.front() == '(' && word.size() > 1 ? 1 : 0;
            word[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[at])));
        }
        if (!joined.empty())
            joined += ' ';
        joined += word;
    }
    return joined;
}

bool IsTitleCased(const std::string& text)
{
    for (const std::string& word : SplitAtSpaces(text))
        if (!word.empty() && !IsSmallWord(word) && !IsCapitalOrDigit(word.front()))
            return false;
    return true;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string TrimmedBlanks(const std::string& text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

/** The path cut before the old text (whole when it does not hold it), then `tail`. */
std::string CutBefore(const std::string& path, const std::string& old, const std::string& tail)
{
    const std::size_t at = old.empty() ? std::string::npos : path.find(old);
    return (at == std::string::npos ? path : path.substr(0, at)) + tail;
}

void RenameResult(PresetCheckResult& result, const std::string& name)
{
    result.currentPath = CutBefore(result.currentPath, result.preset.id.name, name);
    result.preset.id.name = name;
}

void MovePack(PresetCheckResult& result, const std::string& pack)
{
    result.currentPath = CutBefore(result.currentPath, result.preset.id.packName, pack + "/" + result.preset.id.name);
    result.preset.id.packName = pack;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal())
        return true;
    boost::system::error_code error;
    return fs::equivalent(a, b, error) && !error;
}
} // namespace

bool SoundDesignerModeController::ApplyAutomaticFix(PresetCheckResult& result)
{
    PresetData& preset = result.preset;
    PresetDataId& id = preset.id;
    if (id.name.empty() || id.packName.empty())
        return false;
    switch (result.code)
    {
    case 0:
        if (id.comment.empty())
            return false;
        id.comment[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(id.comment[0])));
        return IsCapitalOrDigit(id.comment[0]) || (id.instrumentIndex == 26 && id.comment.compare(0, 3, ".IN") == 0);
    case 1:
        while (!id.comment.empty() && std::isspace(static_cast<unsigned char>(id.comment.back())) != 0)
            id.comment.pop_back();
        id.comment += ".";
        return true;
    case 2:
        RenameResult(result, ReplacedAll(id.name, "( ", "("));
        return id.name.find("( ") == std::string::npos;
    case 3:
        RenameResult(result, ReplacedAll(id.name, " )", ")"));
        return id.name.find(" )") == std::string::npos;
    case 4:
        RenameResult(result, ReplacedAll(id.name, "_", " "));
        return id.name.find('_') == std::string::npos;
    case 5:
        RenameResult(result, TitleCase(id.name));
        return IsTitleCased(id.name);
    case 6:
        MovePack(result, TrimmedBlanks(ReplacedAll(id.packName, "_", " ")));
        return id.packName.find('_') == std::string::npos;
    case 7:
        for (std::int32_t part = 0; part <= 2; ++part)
            if (!PresetValidation::CheckVariation(preset, part))
            {
                PresetData::SetVariationIndexFromParameter(preset, part);
                break;
            }
        return true;
    case 8:
        if (!id.isFactory)
        {
            id.isFactory = true;
            const std::string from = "User/" + id.packName + "/" + id.name;
            if (const std::size_t at = result.currentPath.find(from); at != std::string::npos)
                result.currentPath.replace(at, from.size(), "Factory/" + id.packName + "/" + id.name);
        }
        return true;
    case 9:
        id.isFavorite = false;
        return true;
    case 10:
        id.FilterCharacteristics();
        return true;
    case 11:
        id.FixTypeFromSubtype();
        return true;
    case 12:
    {
        bool repaired = false;
        WithMessageThreadLock([&] {
            if (!mPresetManager.ApplyPresetData(preset) || !mPresetManager.RepairMacroMappings())
                return;
            const PresetData current = mPresetManager.GetCurrentPresetData();
            preset.values = current.values;
            preset.textValues = current.textValues;
            repaired = true;
        });
        return repaired;
    }
    case 13:
        RemoveMacrosParameters(preset, 0, false, 0, false);
        return true;
    case 14:
        if (id.instrumentIndex == 60)
            for (const char* name : {"Part1_OnOff", "Part2_OnOff"})
                if (const auto found = preset.values.find(name); found != preset.values.end() && found->second <= 0.5f)
                    found->second = 1.0f;
        return true;
    case 15:
        PresetData::RemoveReservedStateValues(preset);
        return true;
    case 16:
        PresetData::RemoveParameters(
            preset, {"HardwareMappingChanged", "_Slot1_HardwareMappingChanged", "_Slot2_HardwareMappingChanged"}, {});
        return true;
    case 18:
        MovePack(result, TitleCase(id.packName));
        return IsTitleCased(id.packName);
    default:
        return true;
    }
}

bool SoundDesignerModeController::ReplacePresetFile(PresetData& record, const std::string& oldPath)
{
    PresetBrowserController& browser = RequireBrowserController();
    // The name and the pack become a file and a folder name: one safe component each, checked
    // before anything is written or deleted.
    std::string refusal = CheckPathComponent(record.id.name, "preset");
    if (refusal.empty())
        refusal = CheckPathComponent(record.id.packName, "bank");
    if (!refusal.empty())
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "could not save ", record.id.name, ": ", refusal);
        return false;
    }
    const std::string newPath =
        (fs::path(mPresetManager.GetPresetFolder()) / PresetData::GetPresetRelativePath(record.id)).string();
    // A rename or a move onto the place of another preset would write over that preset and then
    // delete the old file: both would be lost. Anything already at the new place is kept.
    boost::system::error_code taken;
    if (!oldPath.empty() && !IsSameFile(oldPath, newPath) &&
        fs::symlink_status(newPath, taken).type() != fs::file_not_found && !taken)
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "could not save ", record.id.name, ": a preset named ",
                       record.id.name, " already exists in ", record.id.packName);
        return false;
    }
    bool saved = false;
    // The new preset is saved first: the old file and its rows go only once it is written.
    WithMessageThreadLock([&] { saved = mPresetManager.SaveToFileFromFullPath(record, 0, true, 0); });
    boost::system::error_code error;
    if (saved && !oldPath.empty() && !IsSameFile(oldPath, newPath) && fs::exists(oldPath, error))
        WithMessageThreadLock([&] {
            const std::string key = browser.GetModel().GetPresetKeyFromPath(oldPath);
            browser.DeletePreset(key, oldPath);
            const fs::path folder = fs::path(oldPath).parent_path();
            boost::system::error_code ignored;
            if (fs::is_directory(folder, ignored) && fs::is_empty(folder, ignored) && !fs::remove(folder, ignored))
                CLog::LogParts(kPresetCategory, CLog::kWarning, "boost::filesystem::remove ", folder.string(), ": ",
                               ignored.message());
        });
    return saved;
}

bool SoundDesignerModeController::SaveFixedPreset(PresetCheckResult& result, bool notify)
{
    PresetBrowserController& browser = RequireBrowserController();
    PresetData record = result.preset;
    const std::string oldPath = result.reportedPath;
    const std::string newPath =
        (fs::path(mPresetManager.GetPresetFolder()) / PresetData::GetPresetRelativePath(record.id)).string();
    const bool saved = ReplacePresetFile(record, oldPath);
    {
        const std::lock_guard<std::mutex> lock(mResultsMutex);
        PresetCheckResult fixed = result;
        if (saved)
            fixed.currentPath = newPath;
        else
        {
            // The preset on disk is unchanged: the file's other findings keep their preset.
            fixed.currentPath = oldPath;
            for (const PresetCheckResultContainer* results : {&mErrors, &mWarnings})
                for (const auto& [code, entries] : results->GetResults())
                    for (const PresetCheckResult& entry : entries)
                        if (code != result.code && entry.reportedPath == oldPath)
                            fixed.preset = entry.preset;
        }
        mWarnings.MarkFixed(fixed);
        mErrors.MarkFixed(fixed);
    }
    WithMessageThreadLock([&] {
        browser.Fill().RemoveOrphanRows(true);
        browser.UpdateSmartFilledControllers(false);
        browser.RunFilterQuery(true, false);
    });
    if (saved)
        result.currentPath = newPath;
    if (notify)
    {
        if (saved)
            SetStatus("Fixed " + record.id.name, StatusKind::Success);
        else
            SetStatus("Error when trying to fix " + record.id.name, StatusKind::Error);
        NotifyTaskFinished();
    }
    return saved;
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
