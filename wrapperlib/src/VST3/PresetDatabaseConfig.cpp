#include "VST3/PresetDatabaseConfig.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

namespace Quilvane::WrapperLib
{
namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;

namespace
{
/** True when the name is a catalog row's display name (rows 1 to 104). */
bool IsCatalogName(const std::string& name)
{
    for (std::uint32_t index = 1; index < Catalog::kRowCount; ++index)
        if (Catalog::GetDisplayName(index, false) == name)
            return true;
    return false;
}
} // namespace

std::vector<std::string> SplitInstrumentNames(const std::string& value)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size())
    {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        std::string item = value.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(" \t\r\n"));
        if (!item.empty())
            names.push_back(item);
        start = comma + 1;
    }
    return names;
}

PresetDatabaseConfig ReadPresetDatabaseConfig(const std::string& guiXmlPath)
{
    PresetDatabaseConfig config;
    rapidxml::xml_document<> document;
    std::string buffer;
    const bool read = !guiXmlPath.empty() && xml_tools::ReadXmlFile(guiXmlPath, document, buffer, false);
    const rapidxml::xml_node<>* root = read ? document.first_node("rootnode") : nullptr;
    if (root == nullptr)
    {
        CLog::LogParts("init", CLog::kError, "GUI XML file not found for database initialization ", guiXmlPath);
        return config;
    }
    config.mFound = true;
    const std::string defaultInstrument = Catalog::GetDisplayName(Catalog::kProductIndex, false);
    const rapidxml::xml_node<>* database = root->first_node("database");
    if (database != nullptr)
    {
        if (const rapidxml::xml_attribute<>* instruments = database->first_attribute("instruments"))
        {
            config.mInstruments = SplitInstrumentNames(std::string(instruments->value(), instruments->value_size()));
            for (const std::string& item : config.mInstruments)
                if (!IsCatalogName(item) && Catalog::IndexFromName(item) == 0)
                    throw CException("Error: Unknown instrument name '" + item + "' in gui xml. ", "BaseController",
                                     1263);
        }
        else if (!defaultInstrument.empty())
        {
            if (!IsCatalogName(defaultInstrument))
                throw CException("Error: Unknown default instrument name '" + defaultInstrument +
                                     "' for browser config. ",
                                 "BaseController", 1269);
            config.mInstruments.push_back(defaultInstrument);
        }
        return config;
    }
    const std::string withVersion = Catalog::GetDisplayName(Catalog::kProductIndex, true);
    if (withVersion.empty())
        config.mNoDatabase = true;
    else
        config.mInstruments.push_back(withVersion);
    return config;
}
} // namespace Quilvane::WrapperLib
