// Constants, referenced XML files and mapping tables of the contents XML.

#include "Content/ContentLoader.h"

#include "Content/ContentXml.h"

#include "CException.h"
#include "CLog.h"
#include "NumberText.h"
#include "TablePotardMapping.h"
#include "XMLUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Quilvane::WrapperLib
{
using namespace ContentXml;

namespace
{
/** Characters that end a name in an expression, so a constant may not hold them. */
constexpr std::string_view kReservedNameCharacters = " ()*/\\%+-<>=!&|";
constexpr std::string_view kAllReservedCharacters = " !$%&()*+-/<=>\\{|";

bool SkipExisting(const Node& element, bool exists)
{
    return exists && Text(Find(element, "ignore-if-exists")) == "1";
}

void ReadDouble(const Node& element, const std::string& name, ContentLoader::SPredefinedInfo& info)
{
    if (SkipExisting(element, info.mArithmeticConstants.count(name) != 0))
        return;
    const double value = Evaluate(Required(element, "value"), info);
    if (name.find_first_of(kAllReservedCharacters) != std::string::npos)
        QUILVANE_THROW("Invalid arithmetic constant name \"" + name + "\": contains reserved characters (" +
                       std::string(kReservedNameCharacters) + ")");
    if (!ContentLoader::InsertNumericConstant(info, name, value))
        QUILVANE_THROW("Arithmetic constant \"" + name + "\" already exists !");
}

void ReadString(const Node& element, const std::string& name, ContentLoader::SPredefinedInfo& info)
{
    if (SkipExisting(element, info.mStringConstants.count(name) != 0))
        return;
    std::string value = XMLUtils::ReplaceStringConstants(Required(element, "value"), info.mStringConstants);
    // Substitution replaces names inside texts, so no name may contain another.
    for (const auto& existing : info.mStringConstants)
        if (existing.first.find(name) != std::string::npos || name.find(existing.first) != std::string::npos)
            QUILVANE_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                           existing.first + " ");
    info.mStringConstants.emplace(name, std::move(value));
}

} // namespace

bool ContentLoader::InsertNumericConstant(SPredefinedInfo& info, const std::string& name, double value)
{
    return info.mArithmeticConstants.emplace(name, value).second;
}

bool ContentLoader::ParseConstants(const rapidxml::xml_node<char>& node, SPredefinedInfo& info)
{
    const Node* constants = node.first_node("constants");
    if (constants == nullptr)
        return true;
    for (const Node* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view kind = NameOf(*child);
        if (kind == "xmlfile")
        {
            std::string path;
            ParsedXmlDocument& referenced = LoadReferencedXmlFile(*child, info, path);
            const CurrentFileScope scope(info, path);
            ParseConstants(*referenced.FirstNode(), info);
            continue;
        }
        const std::string name = Required(*child, "name");
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            QUILVANE_THROW("Constants can't begin with a '-' or a number: " + name);
        if (kind == "double")
            ReadDouble(*child, name, info);
        else if (kind == "string")
            ReadString(*child, name, info);
        else
        {
            CLog::LogParts("gui", CLog::kError, "ContentLoader:", __LINE__, " [", "ParseConstants", "] ",
                           "[XML] Constants Node not supported in param xml: ", kind, " title = ", name);
            return false;
        }
    }
    return true;
}

ParsedXmlDocument& ContentLoader::LoadReferencedXmlFile(const rapidxml::xml_node<char>& element, SPredefinedInfo& info,
                                                        std::string& canonicalPath)
{
    namespace fs = std::filesystem;
    const std::string fileName = Required(element, "filename");
    const fs::path candidate = fs::path(info.mContentsPath).parent_path() / fileName;
    std::error_code error;
    if (!fs::exists(candidate, error))
        QUILVANE_THROW("xml file '" + candidate.string() + "' not found.");
    canonicalPath = fs::canonical(candidate, error).string();
    if (error)
        QUILVANE_THROW("xml file '" + candidate.string() + "' not found.");
    std::unique_ptr<ParsedXmlDocument>& entry = info.mParsedDocuments[canonicalPath];
    if (!entry)
    {
        std::ifstream in(canonicalPath, std::ios::binary);
        std::ostringstream text;
        if (in)
            text << in.rdbuf();
        std::string content = text.str();
        if (content.empty())
            QUILVANE_THROW("Failed to parse xml file '" + canonicalPath + "'");
        entry = std::make_unique<ParsedXmlDocument>(std::move(content), false, canonicalPath);
    }
    const Node* root = entry->FirstNode();
    if (root == nullptr || root->type() != rapidxml::node_element)
        QUILVANE_THROW("xml file '" + canonicalPath + "' has no root node.");
    return *entry;
}

void ContentLoader::ReadMappingTables(const rapidxml::xml_node<char>& node, SPredefinedInfo& info)
{
    for (const Node* child = node.first_node("mapping-table"); child != nullptr;
         child = child->next_sibling("mapping-table"))
    {
        const std::string name = Required(*child, "name");
        const std::string values = Required(*child, "values");
        std::vector<float> table;
        const char* cursor = values.c_str();
        while (*cursor != '\0')
        {
            if (*cursor == 'f' || *cursor == ',' || *cursor == ' ' || *cursor == '\t')
            {
                ++cursor;
                continue;
            }
            char* end = nullptr;
            const float value = Quilvane::ParseFloat(cursor, &end);
            if (end == cursor)
            {
                // strtof skips leading blanks; a text of blanks only ends the list.
                const char* rest = cursor;
                while (*rest == '\n' || *rest == '\r' || *rest == '\v' || *rest == '\f')
                    ++rest;
                if (*rest == '\0')
                    break;
                QUILVANE_THROW("mapping-table '" + name + "': Can't convert value to float: " + std::string(cursor));
            }
            table.push_back(value);
            cursor = end;
        }
        if (info.mDescriptors == nullptr)
            continue;
        try
        {
            info.mDescriptors->AddCustomMapping(name,
                                                std::make_unique<MappingTools::TablePotardMapping>(std::move(table)));
        }
        catch (const std::invalid_argument& error)
        {
            QUILVANE_THROW(error.what());
        }
    }
}
} // namespace Quilvane::WrapperLib
