// Parameter lists of the contents XML: repeated blocks, conditions, referenced
// parameter files, the counting pass that sizes the lists, and "IDX_" references.

#include "Content/ContentLoader.h"

#include "Content/ContentXml.h"

#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <limits>

namespace Quilvane::WrapperLib
{
using namespace ContentXml;

namespace
{
/** More repetitions than any instrument has; a larger count is a broken file. */
constexpr long long kMaxBlockRepetitions = 100000;
/** Parameter ids keep their index below the slot stride. */
constexpr std::uint64_t kMaxParamsPerList = 999999;

/** 1 or 0 from the `constant` of an `if`; anything else throws. */
bool EvaluateCondition(const Node& condition, ContentLoader::SPredefinedInfo& info)
{
    const std::string text =
        XMLUtils::ReplaceStringConstants(Required(condition, "constant", "if"), info.mStringConstants);
    const long long value = EvaluateInteger(text, info, "<if>");
    if (value != 0 && value != 1)
        QUILVANE_THROW("<if>: constant must evaluate to 0 or 1.");
    return value == 1;
}

/** The `nbblock` of a block (1 when absent); negative or huge throws. */
long long BlockCount(const Node& block, ContentLoader::SPredefinedInfo& info)
{
    const Attribute* attribute = Find(block, "nbblock");
    if (attribute == nullptr)
        return 1;
    const long long count = EvaluateInteger(Text(attribute), info, "nbblock");
    if (count < 0 || count > kMaxBlockRepetitions)
        QUILVANE_THROW("Bad nbblock in block " + Text(Find(block, "name")) + ": " + std::to_string(count));
    return count;
}

/** The item list a block names for its repetitions, checked against the count. */
const ParamItemList* BlockNameList(const Node& block, const char* attributeName, const std::string& blockName,
                                   long long count, ContentLoader::SPredefinedInfo& info)
{
    const Attribute* attribute = Find(block, attributeName);
    if (attribute == nullptr)
        return nullptr;
    const std::string listName = Text(attribute);
    const ParamItemList* list = info.mNamedItemLists.Find(listName);
    if (list == nullptr)
        QUILVANE_THROW("can't find item_list " + listName + " for block " + blockName);
    if (static_cast<long long>(list->Size()) != count)
        QUILVANE_THROW("item_list " + listName + " has " + std::to_string(list->Size()) + " values but block " +
                       blockName + " expects " + std::to_string(count));
    return list;
}

void ReadBlock(const Node& block, ContentLoader::SPredefinedInfo& info, ContentLoader::ParametersParsingHelper& helper,
               const ContentLoader::SBlockContext& outer)
{
    const std::string name = Required(block, "name");
    const long long count = BlockCount(block, info);
    const Attribute* firstAttribute = Find(block, "firstblock");
    const long long first = firstAttribute ? EvaluateInteger(Text(firstAttribute), info, "firstblock") : 1;
    bool underscore = true;
    if (const Attribute* attribute = Find(block, "underscore"))
        underscore = xml_tools::ParseBool(Text(attribute), "block", "underscore");
    const Attribute* groupName = Find(block, "group_name");
    const Attribute* parentGroupName = Find(block, "parent_group_name");
    if (name.empty() && count == 1 && (groupName != nullptr || parentGroupName != nullptr))
        underscore = false;
    bool keepUnprefixed = false;
    if (const Attribute* attribute = Find(block, "block_procname_no_prefix"))
        keepUnprefixed = xml_tools::ParseBool(Text(attribute), "block", "block_procname_no_prefix");
    const ParamItemList* names = BlockNameList(block, "name_list", name, count, info);
    const ParamItemList* displayNames = BlockNameList(block, "display_name_list", name, count, info);
    const std::string procName = Text(Find(block, "block_procname"));
    const Attribute* displayName = Find(block, "display_name");

    for (long long i = 0; i < count; ++i)
    {
        const std::string k = std::to_string(i + 1);
        const std::string suffix = count == 1 ? std::string() : std::to_string(first + i);
        std::string repetition;
        if (const Attribute* attribute = Find(block, "block" + k + "_name"))
            repetition = Text(attribute);
        else if (names != nullptr)
            repetition = names->mTexts[static_cast<std::size_t>(i)];
        else
            repetition = name + suffix;

        ContentLoader::SBlockContext inner;
        inner.mNamePrefix =
            outer.mNamePrefix.empty() ? repetition : outer.mNamePrefix + (outer.mUseUnderscore ? "_" : "") + repetition;

        std::string display;
        if (const Attribute* attribute = Find(block, "block" + k + "_displayname"))
            display = ContentLoader::ReplaceBlockIndices(Text(attribute), inner.mNamePrefix, 0);
        else if (displayNames != nullptr)
            display = displayNames->mTexts[static_cast<std::size_t>(i)];
        else if (displayName != nullptr)
        {
            display = ContentLoader::ReplaceBlockIndices(Text(displayName), inner.mNamePrefix, 0);
            if (!display.empty())
                display += suffix;
        }
        else
            display = repetition;
        if (display.empty())
            inner.mDisplayNamePrefix = outer.mDisplayNamePrefix;
        else if (outer.mDisplayNamePrefix.empty())
            inner.mDisplayNamePrefix = display;
        else
            inner.mDisplayNamePrefix = outer.mDisplayNamePrefix + (outer.mUseUnderscore ? " " : "") + display;

        inner.mProcessorNamePrefix =
            (outer.mProcessorNamePrefix.empty() ? std::string()
                                                : outer.mProcessorNamePrefix + (outer.mUseUnderscore ? "_" : "")) +
            (procName.empty() ? std::string() : procName + suffix);

        const std::string label = display.empty() ? repetition : display;
        const bool hasGroup = groupName != nullptr;
        const std::string group =
            hasGroup ? ContentLoader::ReplaceBlockIndices(Text(groupName), inner.mNamePrefix, 0) : std::string();
        if (parentGroupName == nullptr)
        {
            if (outer.mDefaultParentGroup.empty())
            {
                inner.mDefaultParentGroup = hasGroup ? group : label;
                inner.mDefaultGroup = outer.mDefaultGroup;
            }
            else
            {
                inner.mDefaultParentGroup = outer.mDefaultParentGroup;
                inner.mDefaultGroup = hasGroup ? group : (!outer.mDefaultGroup.empty() ? outer.mDefaultGroup : label);
            }
        }
        else
        {
            inner.mDefaultParentGroup = Text(parentGroupName);
            inner.mDefaultGroup = hasGroup ? group : label;
            if (inner.mDefaultParentGroup.empty())
            {
                inner.mDefaultParentGroup = outer.mDefaultParentGroup.empty()
                                                ? inner.mDefaultGroup
                                                : outer.mDefaultParentGroup + " " + inner.mDefaultGroup;
                inner.mDefaultGroup.clear();
            }
        }
        inner.mUseUnderscore = underscore;
        inner.mKeepProcessorNameUnprefixed = keepUnprefixed;
        ContentLoader::ReadAndInsertParamsTags(block, info, helper, inner);
    }
}
} // namespace

std::string ContentLoader::ReplaceBlockIndices(const std::string& text, const std::string& context, int offset)
{
    static constexpr std::string_view kMarker = "IDX_";
    std::string result = text;
    std::size_t position = result.find(kMarker);
    while (position != std::string::npos)
    {
        const std::size_t nameStart = position + kMarker.size();
        std::size_t nameEnd = result.find_first_of(" _", nameStart);
        const std::size_t nextMarker = result.find(kMarker, nameStart);
        if (nextMarker < nameEnd)
            nameEnd = nextMarker;
        if (nameEnd == std::string::npos)
            nameEnd = result.size();
        const std::string block = result.substr(nameStart, nameEnd - nameStart);
        if (block.empty())
            QUILVANE_THROW("Empty block name in '" + text + "' for parameter " + context);

        // The leftmost occurrence followed by digits: an outer block wins.
        std::string digits;
        for (std::size_t at = context.find(block); at != std::string::npos; at = context.find(block, at + block.size()))
        {
            std::size_t end = at + block.size();
            while (end < context.size() && context[end] >= '0' && context[end] <= '9')
                ++end;
            if (end > at + block.size())
            {
                digits = context.substr(at + block.size(), end - at - block.size());
                break;
            }
        }
        if (digits.empty())
            QUILVANE_THROW("Couldn't find idx in block " + block + " for parameter " + context);
        int index = 0;
        try
        {
            index = std::stoi(digits);
        }
        catch (const std::exception&)
        {
            QUILVANE_THROW("Bad block index for parameter " + context + ": " + digits);
        }
        const std::string replacement = std::to_string(static_cast<long long>(index) + offset);
        result.replace(position, kMarker.size() + block.size(), replacement);
        position = result.find(kMarker, position + replacement.size());
    }
    return result;
}

void ContentLoader::ReadAndInsertParamsTags(const rapidxml::xml_node<char>& list, SPredefinedInfo& info,
                                            ParametersParsingHelper& helper, const SBlockContext& context)
{
    const std::string listName(NameOf(list));
    if (CLog::GetInstance()->IsEnabled("description", CLog::kInfo))
        CLog::LogParts("description", CLog::kInfo, "ReadAndInsertParamsTags ", listName,
                       ", inBlockNodeName:", context.mNamePrefix);
    for (const Node* child = list.first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string_view kind = NameOf(*child);
        if (child->type() == rapidxml::node_element && kind == "param")
        {
            ParameterDescriptor descriptor =
                ReadParamTag(*child, info, helper.mVstParameters, context, helper.mMainProcessorName,
                             helper.mAllowAssignableInternalParam, helper.mMidiAssignableByDefault);
            if (std::string_view(descriptor.mName) == std::string_view("PluginEnabled"))
                CLog::LogParts("description", CLog::kWarning,
                               "Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider "
                               "removing it.");
            helper.OnParameterParsed(descriptor, *child);
            helper.AddParameter(std::move(descriptor));
        }
        else if (child->type() == rapidxml::node_element && kind == "if")
        {
            if (EvaluateCondition(*child, info))
                ReadAndInsertParamsTags(*child, info, helper, context);
        }
        else if (child->type() == rapidxml::node_element && kind == "block")
            ReadBlock(*child, info, helper, context);
        else if (child->type() == rapidxml::node_element && kind == "xmlfile_parameters")
        {
            std::string path;
            ParsedXmlDocument& referenced = LoadReferencedXmlFile(*child, info, path);
            const CurrentFileScope scope(info, path);
            const Node& root = *referenced.FirstNode();
            ReadItemLists(root, info, false);
            ReadMappingTables(root, info);
            ReadAndInsertParamsTags(root, info, helper, context);
        }
        else if (child->type() == rapidxml::node_element &&
                 (kind == "constants" || kind == "item_list" || kind == "mapping-table"))
            continue;
        else
            QUILVANE_THROW("Node not enabled " + std::string(kind) + " under parent " + listName);
    }
}

std::uint64_t ContentLoader::CountParamsTags(const rapidxml::xml_node<char>& list, SPredefinedInfo& info)
{
    std::uint64_t count = 0;
    for (const Node* child = list.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view kind = NameOf(*child);
        if (kind == "param")
            ++count;
        else if (kind == "if")
            count += EvaluateCondition(*child, info) ? CountParamsTags(*child, info) : 0;
        else if (kind == "block")
        {
            const auto repetitions = static_cast<std::uint64_t>(BlockCount(*child, info));
            const std::uint64_t inner = CountParamsTags(*child, info);
            if (inner != 0 && repetitions > kMaxParamsPerList / inner)
                QUILVANE_THROW("Too many parameters in block " + Text(Find(*child, "name")));
            count += repetitions * inner;
        }
        else if (kind == "xmlfile_parameters")
        {
            std::string path;
            ParsedXmlDocument& referenced = LoadReferencedXmlFile(*child, info, path);
            const CurrentFileScope scope(info, path);
            ParseConstants(*referenced.FirstNode(), info);
            count += CountParamsTags(*referenced.FirstNode(), info);
        }
        // A parameter count no list can hold is a broken file, not a reservation.
        if (count > kMaxParamsPerList)
            QUILVANE_THROW("Too many parameters under " + std::string(NameOf(list)) + ": " + std::to_string(count));
    }
    return count;
}
} // namespace Quilvane::WrapperLib
