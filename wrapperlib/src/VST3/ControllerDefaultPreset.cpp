// The controller's default ("init") preset: the user's own default file, else
// the first featured preset of the bank, else the first file of the bank's
// factory folder.

#include "VST3/BaseController.h"

#include "Catalog/InstrumentCatalog.h"
#include "Preset/PresetArchive.h"
#include "VST3/standins/PresetServices.h"

#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
namespace fs = std::filesystem;
namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start))
    {
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    parts.push_back(path.substr(start));
    return parts;
}

/** The first featured preset of the bank listed in the featured file; empty when none. */
std::string FeaturedPreset(const std::string& file, const std::string& product, const std::string& bank)
{
    rapidxml::xml_document<> document;
    std::string buffer;
    if (!xml_tools::ReadXmlFile(file, document, buffer, false))
        return {};
    const rapidxml::xml_node<>* root = document.first_node();
    if (root == nullptr)
        return {};
    const bool everyItem = product == Catalog::GetDisplayName(60, false);
    for (const rapidxml::xml_node<>* item = root->first_node("item"); item != nullptr;
         item = item->next_sibling("item"))
    {
        const rapidxml::xml_attribute<>* attribute = item->first_attribute("path");
        if (attribute == nullptr)
            continue;
        const std::string path(attribute->value(), attribute->value_size());
        const std::vector<std::string> parts = SplitPath(path);
        if (everyItem ||
            (parts.size() >= 2 && parts[0] == product && (bank.empty() || (parts.size() >= 3 && parts[2] == bank))))
            return path;
    }
    return {};
}

/** The first regular file of the folder whose name does not begin with a dot, in listing order. */
std::string FirstFactoryFile(const std::string& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return {};
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (!name.empty() && name[0] != '.' && fs::is_regular_file(entry->path(), error))
            return name;
    }
    return {};
}

std::string InitPresetPath(const std::string& bank, const std::string& root, const std::string& product)
{
    std::error_code error;
    // Without a resources folder there is no user default file (the path would name the system's /tmp).
    const bool hasResources = !stlutils::GetParentPath(Resources::GetInstance()->GetResourcesFolder()).empty();
    const std::string userDefault = JuceQuilvaneLib::PresetData::GetDefaultPresetPath(bank);
    if (hasResources && fs::exists(userDefault, error))
        return userDefault;
    const std::string featuredFile =
        fs::weakly_canonical(fs::path(root + "/" + product + "/" + "presets.featured.xml"), error).string();
    if (!error && fs::exists(featuredFile, error))
    {
        const std::string featured = FeaturedPreset(featuredFile, product, bank);
        if (!featured.empty())
            return featured;
    }
    const std::string factoryBank = bank.empty() ? std::string("Factory") : bank;
    const std::string name = FirstFactoryFile(root + "/" + product + "/Factory/" + factoryBank + "/");
    return name.empty() ? std::string() : product + "/Factory/" + factoryBank + "/" + name;
}
} // namespace

bool BaseController::InitDefaultPreset(const std::string& bank)
{
    const std::string product = Catalog::GetDisplayName(Catalog::kProductIndex, false);
    const std::string root = GetPresetsFolder();
    const std::string initPreset = InitPresetPath(bank, root, product);
    CLog::LogParts("state", CLog::kInfo, "[InitDefaultPreset] Bank:", bank, " Preset:", initPreset);
    if (initPreset.empty())
    {
        CLog::LogParts("init", CLog::kError, "Load default preset failed - init preset path empty");
        return false;
    }

    // Featured and factory presets are named relative to the presets folder: only an
    // absolute path is opened as it stands, never one relative to the host's working folder.
    std::string path = initPreset;
    std::ifstream file;
    if (fs::path(path).is_absolute())
        file.open(path, std::ios::binary);
    if (!file.is_open())
    {
        path = root + "/" + initPreset;
        file.open(path, std::ios::binary);
    }
    if (!file.is_open())
    {
        CLog::LogParts("init", CLog::kError, "Load preset failed [File not found] ", "\n", "[LOG] ## ",
                       "initPresetPath", " = ", initPreset, "\n", "[LOG] ## ", "path", " = ", path, "\n",
                       "[LOG] ## ", "presetDBFolder", " = ", root);
        return false;
    }
    try
    {
        std::error_code sizeError;
        if (fs::file_size(path, sizeError) > JuceQuilvaneLib::PresetArchive::kMaxArchiveBytes)
            throw std::runtime_error("preset file too large");
        std::string text;
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        JuceQuilvaneLib::PresetData read;
        JuceQuilvaneLib::PresetArchive::ReadFromArchive(read, text);
        JuceQuilvaneLib::PresetData::ApplyLegacyConversions(read);
        GetDefaultPresetData() = std::move(read);
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("init", CLog::kError, "Read preset failed : ", error.what(), " ", "\n", "[LOG] ## ",
                       "initPresetPath", " = ", initPreset, "\n", "[LOG] ## ", "path", " = ", path);
    }
    return false;
}
} // namespace Quilvane::WrapperLib
