#include "chromaly_shared/gui/wtbrowser/WavetableLibrary.h"

#include "SampleBrowser/SampleLibrary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared::WavetableLibrary
{
namespace fs = std::filesystem;

namespace
{
fs::path Path(const std::string& utf8)
{
    return fs::u8path(utf8);
}

std::string Text(const fs::path& path)
{
    return path.u8string();
}

/** Whether the two paths name the same existing object; false when either
    is missing or cannot be compared. */
bool SameObject(const std::string& a, const std::string& b)
{
    std::error_code error;
    const bool same = fs::equivalent(Path(a), Path(b), error);
    return !error && same;
}

/** The path cut to at most `size` bytes, not inside a UTF-8 sequence. */
std::string CutUtf8(std::string text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    text.resize(end);
    return text;
}
} // namespace

std::string GroupPath(const std::string& group, const std::string& subfolder)
{
    return subfolder.empty() ? group : group + "/" + subfolder;
}

Location Decompose(const std::string& value, const std::string& root, const std::string& subfolder,
                   const std::string& defaultBank)
{
    const std::string factory = GroupPath(kFactory, subfolder);
    const std::string user = GroupPath(kUser, subfolder);
    Location location;
    const std::string prefix = value.substr(0, std::min(value.size(), root.size()));
    // Shorter than the root, or a prefix that is not the root: outside.
    if (prefix.empty() || value.size() <= root.size() || !SameObject(prefix, root))
    {
        location.mWavetable = Text(Path(value).stem());
    }
    else
    {
        const fs::path rest = Path(value.substr(root.size()));
        location.mWavetable = Text(rest.filename());
        const fs::path bank = rest.parent_path();
        location.mBank = Text(bank.filename());
        fs::path group = bank.parent_path();
        if (!subfolder.empty())
            group = group.parent_path();
        location.mGroup = GroupPath(Text(group.filename()), subfolder);
        if (location.mGroup == factory || location.mGroup == user)
            return location;
    }
    location.mGroup = factory;
    location.mBank = defaultBank;
    return location;
}

std::string Compose(const std::string& root, const std::string& group, const std::string& bank, const std::string& name)
{
    // The samples manager names its folder with a closing separator: the
    // value joins it with none of its own, so a saved path has no "//".
    const char* const separator = !root.empty() && root.back() == '/' ? "" : "/";
    return CutUtf8(root + separator + group + "/" + bank + "/" + name, kMaxValueSize);
}

bool IsAccepted(const std::string& extension, const std::vector<std::string>& accepted)
{
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(accepted.begin(), accepted.end(), extension) != accepted.end() ||
           std::find(accepted.begin(), accepted.end(), lower) != accepted.end();
}

FolderImport ImportFolder(const std::string& userGroupFolder, const std::string& source,
                          const std::vector<std::string>& accepted)
{
    std::error_code error;
    const fs::path from = Path(source);
    if (!fs::is_directory(from, error))
        return {false, {}, "\"" + source + "\" is not a folder."};
    // "Pads.old" gives the bank "Pads"; a name in use gets "(n)".
    FolderImport result;
    result.mBank = SampleLibrary::FreeName(userGroupFolder, Text(from.stem()), true);
    const fs::path destination = Path(userGroupFolder) / Path(result.mBank);
    fs::create_directories(destination, error);
    if (error)
        return {false, result.mBank, "Cannot create the bank \"" + Text(destination) + "\": " + error.message()};
    for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error))
    {
        std::error_code fileError;
        if (!fs::is_regular_file(entry->path(), fileError) || !IsAccepted(Text(entry->path().extension()), accepted))
            continue;
        fs::copy_file(entry->path(), destination / entry->path().filename(), fs::copy_options::none, fileError);
        if (fileError)
            return {false, result.mBank, "Cannot copy \"" + Text(entry->path()) + "\": " + fileError.message()};
    }
    if (error)
        return {false, result.mBank, "Cannot read the folder \"" + source + "\": " + error.message()};
    return result;
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared::WavetableLibrary
