// The name, referenced-file and comment spelling checks of a pack's presets.

#include "Preset/PresetLayerTables.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetNameRule.h"
#include "Preset/PresetValidation.h"
#include "Preset/SpellChecker.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <optional>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::PresetValidation
{
namespace
{
namespace fs = boost::filesystem;

constexpr std::int32_t kMissingFile = 28;
constexpr std::int32_t kInvalidCharacter = 30;
constexpr std::int32_t kNameRule = 31;
constexpr std::int32_t kNameTooLong = 32;
constexpr std::int32_t kWrongCase = 33;
constexpr std::int32_t kSpelling = 44;
/** The instrument whose preset names must be shorter. */
constexpr std::int32_t kShortNameInstrument = 66;

bool OnlyFrom(const std::string& text, std::string_view allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

/** The path as it is spelled on disk when it exists there in another letter case; found
    folder by folder, each component as written when it exists so, else the first entry
    that differs only in case. */
std::optional<fs::path> FindIgnoringCase(const fs::path& written)
{
    boost::system::error_code noFolder;
    const fs::path base = fs::current_path(noFolder);
    if (noFolder && !written.is_absolute())
        return std::nullopt;
    const fs::path absolute = fs::absolute(written, base);
    fs::path current = absolute.root_path();
    for (const fs::path& component : absolute.relative_path())
    {
        const std::string name = component.string();
        boost::system::error_code error;
        if (name.empty() || name == "." || name == ".." || fs::exists(current / component, error))
        {
            current /= component;
            continue;
        }
        if (!fs::is_directory(current, error))
            return std::nullopt;
        std::optional<fs::path> match;
        for (fs::directory_iterator entry(current, error), end; !error && entry != end; entry.increment(error))
        {
            if (EqualIgnoringCase(entry->path().filename().string(), name))
            {
                match = entry->path();
                break;
            }
        }
        if (!match)
            return std::nullopt;
        current = *match;
    }
    return current;
}

/** The candidates of one comment word: the word without its end punctuation and its
    enclosing pair, split once at an inner slash. */
std::vector<std::string> SpellingCandidates(std::string word)
{
    if (!word.empty() && PresetCommentEndPunctuation.find(word.back()) != std::string_view::npos)
        word.pop_back();
    if (word.size() > 1)
    {
        const char first = word.front();
        const char last = word.back();
        if ((first == '"' && last == '"') || (first == '\'' && last == '\'') || (first == '(' && last == ')') ||
            (first == '[' && last == ']'))
            word = word.substr(1, word.size() - 2);
        const std::size_t slash = word.find('/');
        if (word.size() > 1 && slash != std::string::npos && slash != 0 && slash != word.size() - 1)
            return {word.substr(0, slash), word.substr(slash + 1)};
    }
    if (word.empty())
        return {};
    return {word};
}

std::string Joined(const std::vector<std::string>& texts, const std::string& separator)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : separator) + text;
    return joined;
}
} // namespace

void CheckPresetName(const PresetData& preset, PresetCheckResultContainer& results, const std::string& fileName,
                     bool checkLength)
{
    const PresetDataId& id = preset.id;
    const std::size_t limit = id.instrumentIndex == kShortNameInstrument ? 13 : 32;
    if (checkLength && id.name.size() > limit)
        results.AddMessage(kNameTooLong,
                           id.name + " (" + std::to_string(limit) + " characters max for instrument " +
                               InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(id.instrumentIndex), true) +
                               ")");
    if (const int error = PresetNameRule::ValidateName(id.name); error != 0)
        results.AddMessage(kNameRule, PresetNameRule::GetNameErrorMessage("", error));
    if (!OnlyFrom(id.name, PresetNameAllowedCharacters))
        results.AddMessage(kInvalidCharacter, id.name + " - [PDATA]");
    if (!OnlyFrom(fileName, PresetNameAllowedCharacters))
        results.AddMessage(kInvalidCharacter, fileName + " - [DISK]");
}

void CheckReferencedFile(PresetCheckResultContainer& results, const PresetData& preset, const std::string& path,
                         const std::string& nameToCheck)
{
    boost::system::error_code statusError;
    if (!path.empty() && !fs::exists(fs::status(path, statusError)))
    {
        // A path written in another letter case than the file's is only missing on a
        // case-sensitive file system: it is reported as such.
        if (const std::optional<fs::path> onDisk = FindIgnoringCase(path))
            results.AddEntry(kWrongCase,
                             preset.id.name + " -> Path " + path + " doesn't have the right case: expected " +
                                 onDisk->string(),
                             preset);
        else
            results.AddEntry(kMissingFile, preset.id.name + " -> \"" + path + "\" not found. ", preset);
    }
    if (const int error = PresetNameRule::ValidateName(nameToCheck); error != 0)
        results.AddMessage(kNameRule, PresetNameRule::GetNameErrorMessage("", error));
    const std::string accepted = std::string(PresetNameAllowedCharacters) + std::string(PresetNameExtraCharacters);
    if (!OnlyFrom(nameToCheck, accepted))
        results.AddMessage(kWrongCase, nameToCheck);
}

void CheckCommentSpelling(PresetCheckResultContainer& results, const PresetData& preset, ISpellChecker& speller)
{
    const PresetDataId& id = preset.id;
    if (id.instrumentIndex == 16 || id.instrumentIndex == 18)
        return;
    const std::string prefix = id.name + ": ";
    std::vector<std::string> misspelled;
    std::istringstream words(id.comment);
    for (std::string word; words >> word;)
    {
        for (const std::string& candidate : SpellingCandidates(word))
        {
            if (speller.Spell(candidate))
                continue;
            std::string element = candidate;
            const std::vector<std::string> suggestions = speller.Suggest(candidate);
            if (!suggestions.empty())
                element += " -> (" + Joined(suggestions, ", ") + ")";
            misspelled.push_back(element);
        }
    }
    for (const std::string& element : misspelled)
        results.AddEntry(kSpelling, prefix + element, preset);
}
} // namespace Quilvane::JuceQuilvaneLib::PresetValidation
