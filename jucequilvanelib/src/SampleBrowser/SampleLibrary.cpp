#include "SampleBrowser/SampleLibrary.h"

#include "CLog.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib::SampleLibrary
{
namespace
{
constexpr const char* kLogCategory = "sample";
constexpr const char* kBankEntry = "folderpath";

fs::path Below(const std::string& root, const char* part, const std::string& subfolder)
{
    fs::path folder = fs::path(root) / part;
    if (!subfolder.empty())
        folder /= subfolder;
    return folder;
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/** True when `path` lies strictly below `folder` (both real, absolute). */
bool IsBelow(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        if (f->empty())
            continue;
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end();
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    // A dangling link takes its name too.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

std::string BankFilePath(const std::string& root)
{
    return (fs::path(root) / kBankFileName).string();
}

/** The first "folderpath" child of the root and everything after it. */
std::vector<rapidxml::xml_node<>*> Entries(rapidxml::xml_node<>* root)
{
    std::vector<rapidxml::xml_node<>*> entries;
    for (rapidxml::xml_node<>* node = root->first_node(kBankEntry); node != nullptr; node = node->next_sibling())
        if (node->type() == rapidxml::node_element && node->first_attribute("path") != nullptr)
            entries.push_back(node);
    return entries;
}

std::string PathOf(const rapidxml::xml_node<>* entry)
{
    const rapidxml::xml_attribute<>* path = entry->first_attribute("path");
    return std::string(path->value(), path->value_size());
}

/** Writes the document beside the file, then puts it in the file's place.
    A document read back has lost its declaration: it gets it again. */
bool WriteBankFile(const std::string& file, rapidxml::xml_document<>& document)
{
    if (document.first_node() == nullptr || document.first_node()->type() != rapidxml::node_declaration)
    {
        rapidxml::xml_node<>* declaration = document.allocate_node(rapidxml::node_declaration);
        xml_tools::AddAttribute(document, declaration, "version", "1.0");
        xml_tools::AddAttribute(document, declaration, "encoding", "utf-8");
        document.prepend_node(declaration);
    }
    const std::string temporary = file + ".tmp";
    std::error_code error;
    try
    {
        if (xml_tools::WriteXmlFile(temporary, &document))
        {
            fs::rename(temporary, file, error);
            if (!error)
                return true;
        }
    }
    catch (const std::exception& failure)
    {
        CLog::LogParts("internal", CLog::kError, "Cannot write ", kBankFileName, " file. (", failure.what(), ")");
        fs::remove(temporary, error);
        return false;
    }
    fs::remove(temporary, error);
    CLog::LogParts("internal", CLog::kError, "Cannot write ", kBankFileName, " file.");
    return false;
}

bool CopyTo(const fs::path& source, const fs::path& target, bool folder)
{
    std::error_code error;
    if (folder)
        fs::copy(source, target, fs::copy_options::recursive, error);
    else
        fs::copy_file(source, target, fs::copy_options::none, error);
    if (error)
    {
        // A file names itself as one; a folder's copy is the import of its files.
        CLog::LogParts(kLogCategory, CLog::kError, folder ? "Cannot copy " : "Cannot copy file ", source.string(),
                       " to ", target.string(), ": ", error.message());
        return false;
    }
    return true;
}
} // namespace

void SortByteWise(std::vector<std::string>& names)
{
    // std::string compares its characters as unsigned bytes.
    std::sort(names.begin(), names.end());
}

namespace
{
/** The names of the entries directly in `folder` that `keep` takes (links
    followed), sorted byte-wise. A folder that cannot be listed is logged
    (a missing one silently); what was listed stays. The entries' kinds come
    with the listing: only links cost a look at their target. With `within`,
    nothing is listed of a folder that lies outside it, and a link is listed
    only when its target lies strictly inside it. */
template <class Keep>
std::vector<std::string> ListNames(const std::string& folder, const char* what, const std::string& within, Keep keep)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::path bound;
    if (!within.empty())
    {
        bound = fs::canonical(within, error);
        const fs::path real = error ? fs::path() : fs::canonical(folder, error);
        if (error || (real != bound && !IsBelow(real, bound)))
        {
            if (error != std::errc::no_such_file_or_directory)
                CLog::LogParts(kLogCategory, CLog::kWarning, "Not listing the ", what, " of ", folder,
                               ": it lies outside ", within);
            return names;
        }
    }
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        if (!bound.empty())
        {
            std::error_code linkError;
            if (entry->is_symlink(linkError) || linkError)
            {
                const fs::path target = fs::canonical(entry->path(), linkError);
                if (linkError || !IsBelow(target, bound))
                    continue;
            }
        }
        if (keep(*entry))
            names.push_back(entry->path().filename().string());
    }
    if (error && error != std::errc::no_such_file_or_directory)
        CLog::LogParts(kLogCategory, CLog::kError, "Cannot list the ", what, " of ", folder, ": ", error.message());
    SortByteWise(names);
    return names;
}
} // namespace

bool IsSafeName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::vector<std::string> ListBankFolders(const std::string& folder, const std::vector<std::string>& ignored,
                                         const std::string& within)
{
    return ListNames(folder, "banks", within, [&ignored](const fs::directory_entry& entry) {
        std::error_code kind;
        return entry.is_directory(kind) &&
               std::find(ignored.begin(), ignored.end(), entry.path().filename().string()) == ignored.end();
    });
}

std::vector<Bank> ListBanks(const std::string& root, const std::string& subfolder, const std::string& defaultBank,
                            const std::vector<std::string>& ignored)
{
    std::vector<Bank> banks;
    for (std::string& name : ListBankFolders(Below(root, "Factory", subfolder).string(), ignored))
        banks.push_back({std::move(name), true, false});
    const std::size_t factoryCount = banks.size();

    const fs::path user = Below(root, "User", subfolder);
    std::error_code error;
    fs::create_directories(user, error);
    if (!error && !defaultBank.empty() && IsSafeName(defaultBank))
        fs::create_directories(user / defaultBank, error);
    if (error)
        CLog::LogParts(kLogCategory, CLog::kError,
                       "Failed to create sample default user bank directory: ", error.message());
    for (std::string& name : ListBankFolders(user.string(), ignored))
    {
        const bool isDefault = name == defaultBank;
        Bank bank{std::move(name), false, isDefault};
        if (isDefault)
            banks.insert(banks.begin() + static_cast<std::ptrdiff_t>(factoryCount), std::move(bank));
        else
            banks.push_back(std::move(bank));
    }
    return banks;
}

std::string BankFolder(const std::string& root, const std::string& subfolder, const Bank& bank)
{
    return (Below(root, bank.mFactory ? "Factory" : "User", subfolder) / bank.mName).string();
}

std::vector<std::string> ListSamples(const std::string& folder, const std::vector<std::string>& extensions,
                                     const std::string& within)
{
    const std::vector<std::string> names =
        ListNames(folder, "samples", within, [&extensions](const fs::directory_entry& entry) {
            std::error_code kind;
            const std::string extension = LowerCase(entry.path().extension().string());
            return std::find(extensions.begin(), extensions.end(), extension) != extensions.end() &&
                   entry.is_regular_file(kind);
        });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back((fs::path(folder) / name).string());
    return paths;
}

std::vector<std::string> ListSamplesInTree(const std::string& folder, const std::vector<std::string>& extensions,
                                           const std::string& within, int levels)
{
    std::vector<std::string> paths;
    if (levels > 0)
        for (const std::string& sub : ListBankFolders(folder, {}, within))
        {
            std::vector<std::string> inside =
                ListSamplesInTree((fs::path(folder) / sub).string(), extensions, within, levels - 1);
            paths.insert(paths.end(), inside.begin(), inside.end());
        }
    std::vector<std::string> own = ListSamples(folder, extensions, within);
    paths.insert(paths.end(), own.begin(), own.end());
    return paths;
}

std::string FreeName(const std::string& folder, const std::string& name, bool isFolder)
{
    if (!Exists(fs::path(folder) / name))
        return name;
    const fs::path path(name);
    const std::string stem = isFolder ? name : path.stem().string();
    const std::string extension = isFolder ? std::string() : path.extension().string();
    for (int n = 1;; ++n)
    {
        std::string candidate = stem + "(" + std::to_string(n) + ")" + extension;
        if (!Exists(fs::path(folder) / candidate))
            return candidate;
    }
}

std::optional<std::string> ImportFile(const std::string& file, const std::string& folder)
{
    const fs::path target = fs::path(folder) / FreeName(folder, fs::path(file).filename().string(), false);
    if (!CopyTo(file, target, false))
        return std::nullopt;
    return target.string();
}

std::optional<std::string> ImportFolder(const std::string& source, const std::string& parent)
{
    fs::path from(source);
    if (from.filename().empty())
        from = from.parent_path();
    const fs::path target = fs::path(parent) / FreeName(parent, from.filename().string(), true);
    if (!CopyTo(from, target, true))
        return std::nullopt;
    return target.string();
}

bool RemoveUserSample(const std::string& root, const std::string& path)
{
    std::error_code error;
    const fs::path user = fs::canonical(fs::path(root) / "User", error);
    const fs::path real = error ? fs::path() : fs::canonical(path, error);
    if (error || !fs::is_regular_file(real, error) || !IsBelow(real, user))
    {
        CLog::LogParts(kLogCategory, CLog::kError, "Refused to delete ", path, ": not a file of the user's samples in ",
                       root);
        return false;
    }
    if (!fs::remove(real, error) || error)
    {
        CLog::LogParts(kLogCategory, CLog::kError, "Cannot delete ", real.string(), ": ", error.message());
        return false;
    }
    return true;
}

bool RemoveUserBank(const std::string& root, const std::string& subfolder, const std::string& name)
{
    std::error_code error;
    const fs::path parent = Below(root, "User", subfolder);
    const fs::path realParent = fs::canonical(parent, error);
    if (!IsSafeName(name) || error)
    {
        CLog::LogParts(kLogCategory, CLog::kError, "Refused to delete the bank \"", name, "\" of ", parent.string());
        return false;
    }
    const fs::path bank = parent / name;
    const fs::file_status status = fs::symlink_status(bank, error);
    if (!error && fs::is_symlink(status))
    {
        // Only the link goes: the folder it points to is not the library's.
        if (fs::remove(bank, error) && !error)
            return true;
    }
    else if (!error && fs::is_directory(status) && fs::canonical(bank, error).parent_path() == realParent && !error)
    {
        fs::remove_all(bank, error);
        if (!error)
            return true;
    }
    CLog::LogParts(kLogCategory, CLog::kError, "Cannot delete the bank ", bank.string(),
                   error ? ": " + error.message() : std::string());
    return false;
}

std::vector<std::string> ReadBankFile(const std::string& root)
{
    std::vector<std::string> folders;
    rapidxml::xml_document<> document;
    std::string buffer;
    try
    {
        rapidxml::xml_node<>* node = xml_tools::ReadXmlRoot(BankFilePath(root), document, buffer, false);
        if (node == nullptr)
            return folders;
        for (const rapidxml::xml_node<>* entry : Entries(node))
            folders.push_back(PathOf(entry));
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "Cannot parse ", kBankFileName, " file. File is corupted. (",
                       error.what(), ")");
        folders.clear();
    }
    return folders;
}

bool AddBankFolder(const std::string& root, const std::string& folder)
{
    const std::string file = BankFilePath(root);
    rapidxml::xml_document<> document;
    std::string buffer;
    try
    {
        rapidxml::xml_node<>* node = nullptr;
        if (Exists(file))
        {
            node = xml_tools::ReadXmlRoot(file, document, buffer, false);
            if (node == nullptr)
                return false;
            for (const rapidxml::xml_node<>* entry : Entries(node))
                if (PathOf(entry) == folder)
                    return true;
        }
        else if ((node = xml_tools::CreateXmlDocument(&document)) == nullptr)
        {
            CLog::LogParts("internal", CLog::kError, "Error on creating ", kBankFileName, " file.");
            return false;
        }
        rapidxml::xml_node<>* entry = xml_tools::AddElement(document, kBankEntry, node);
        xml_tools::AddAttribute(document, entry, "path", folder);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "Cannot parse ", kBankFileName, " file. File is corupted. (",
                       error.what(), ")");
        return false;
    }
    return WriteBankFile(file, document);
}

bool RemoveBankFolder(const std::string& root, const std::string& folder)
{
    const std::string file = BankFilePath(root);
    rapidxml::xml_document<> document;
    std::string buffer;
    try
    {
        rapidxml::xml_node<>* node = xml_tools::ReadXmlRoot(file, document, buffer, false);
        if (node == nullptr)
            return true;
        for (rapidxml::xml_node<>* entry : Entries(node))
            if (PathOf(entry) == folder)
            {
                node->remove_node(entry);
                return WriteBankFile(file, document);
            }
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "Cannot parse ", kBankFileName, " file. File is corupted. (",
                       error.what(), ")");
        return false;
    }
    return true;
}

std::string StepSample(const std::vector<std::vector<std::string>>& banks, const std::string& current, int step)
{
    std::vector<const std::string*> all;
    for (const std::vector<std::string>& bank : banks)
        for (const std::string& sample : bank)
            all.push_back(&sample);
    if (all.empty())
        return {};
    const auto found = std::find_if(all.begin(), all.end(), [&current](const std::string* s) { return *s == current; });
    if (found == all.end())
        return *all.front();
    const auto count = static_cast<std::ptrdiff_t>(all.size());
    const std::ptrdiff_t at = ((found - all.begin()) + step % count + count) % count;
    return *all[static_cast<std::size_t>(at)];
}
} // namespace Quilvane::JuceQuilvaneLib::SampleLibrary
