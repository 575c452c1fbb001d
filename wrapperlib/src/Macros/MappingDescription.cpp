#include "Macros/MappingDescription.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

namespace Quilvane::WrapperLib
{
namespace mappingdescription
{
using Node = rapidxml::xml_node<char>;

const char* FindAttribute(const Node& node, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = node.first_attribute(name);
    return attribute != nullptr ? attribute->value() : nullptr;
}

std::string RequireAttribute(const Node& node, const char* name)
{
    const char* value = FindAttribute(node, name);
    if (value == nullptr)
        QUILVANE_THROW(std::string("Attribute (") + name + ") required not defined");
    return value;
}

std::uint32_t ReadCount(const std::string& text, const char* what)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        QUILVANE_THROW(std::string("mapping file: ") + what + " is not a count: " + text);
    return static_cast<std::uint32_t>(std::stoul(text));
}

void ReadMappingRange(const Node& element, MappingRange& range)
{
    const std::pair<const char*, std::string*> texts[] = {{"min", &range.mMin},          {"max", &range.mMax},
                                                          {"env_ymin", &range.mEnvYMin}, {"env_ymid", &range.mEnvYMid},
                                                          {"env_xmid", &range.mEnvXMid}, {"env_ymax", &range.mEnvYMax}};
    for (const auto& [name, text] : texts)
        if (const char* value = FindAttribute(element, name))
            *text = value;
    for (int n = 1;; ++n)
    {
        const char* value = FindAttribute(element, ("env_step" + std::to_string(n)).c_str());
        if (value == nullptr)
            break;
        range.mEnvSteps.emplace_back(value);
    }
    if (range.mEnvSteps.size() >= 32)
        QUILVANE_THROW("Does not support more than 31 steps (e.g 32 points) on envelopes - you must modify both "
                       "gui-macro.xml and macro-internal-params.xml");
}

std::vector<DestinationDescription> ReadPage(const Node& element)
{
    std::vector<DestinationDescription> page;
    bool continuous = false;
    for (const Node* dest = element.first_node("dest"); dest != nullptr; dest = dest->next_sibling("dest"))
    {
        DestinationDescription d;
        d.mName = RequireAttribute(*dest, "name");
        if (const char* selectable = FindAttribute(*dest, "selectable"))
            d.mSelectable = xml_tools::ParseBool(selectable, d.mName, "selectable");
        if (const char* text = FindAttribute(*dest, "display_name"))
            d.mDisplayName = text;
        if (const char* text = FindAttribute(*dest, "display_param_name"))
            d.mDisplayParamName = text;
        ReadMappingRange(*dest, d.mRange);
        for (const Node* layout = dest->first_node("layout"); layout != nullptr;
             layout = layout->next_sibling("layout"))
            d.mLayouts.push_back({RequireAttribute(*layout, "name"), RequireAttribute(*layout, "param")});
        if (!d.mRange.mEnvSteps.empty() && continuous)
            QUILVANE_THROW("[Mapping] Cannot define a discrete parameter after a continuous parameter on mapping");
        continuous = continuous || (d.mRange.mEnvSteps.empty() && !d.mName.empty());
        page.push_back(std::move(d));
    }
    return page;
}

void ReadDefaultMacros(const Node& element, MappingDescription& out)
{
    out.mDefaultMacros.clear();
    for (const Node* macro = element.first_node("macro"); macro != nullptr; macro = macro->next_sibling("macro"))
    {
        DefaultMacro m;
        if (const char* name = FindAttribute(*macro, "name"))
            m.mName = name;
        if (const char* name = FindAttribute(*macro, "display_param_name"))
            m.mDisplayParamName = name;
        m.mDestinations = ReadPage(*macro);
        out.mDefaultMacros.push_back(std::move(m));
    }
}

bool ReadFamilies(const Node& element, const std::string& prefix, std::int32_t blockIndex, MappingDescription& out)
{
    for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        std::string name = RequireAttribute(*child, "name");
        if (!prefix.empty())
            name = name.empty() ? prefix : prefix + "_" + name;
        const std::string_view kind(child->name(), child->name_size());
        if (kind == "block")
        {
            const std::uint32_t count = ReadCount(RequireAttribute(*child, "nbblock"), "nbblock");
            for (std::uint32_t j = 0; j < count; ++j)
                if (!ReadFamilies(*child, count == 1 ? name : name + std::to_string(j + 1),
                                  static_cast<std::int32_t>(j), out))
                    return false;
        }
        else if (kind == "param")
        {
            const bool byInstrument = child->first_node("instrument") != nullptr;
            const bool bySlot = child->first_node("slot") != nullptr;
            const bool single = child->first_node("dest") != nullptr;
            if (int(byInstrument) + int(bySlot) + int(single) != 1 || !single)
            {
                // One page per family is all this product describes.
                CLog::LogParts("parameters", CLog::kError,
                               "mapping file: 'param' node must have either 'instrument' or 'slot' or "
                               "'default_param_name' as children");
                return false;
            }
            MappingFamilyDescriptor family;
            family.mName = name;
            if (const char* text = FindAttribute(*child, "default_mapping"))
                family.mDefaultMapping = xml_tools::ParseBool(text, name, "default_mapping");
            const std::string slot = RequireAttribute(*child, "dest_slot");
            family.mSlotOffset = slot == "current" ? -1 : slot == "any" ? -2 : std::stoi(slot);
            for (int k = 0; k < 3; ++k)
                if (const char* text = FindAttribute(*child, ("prefix_slot" + std::to_string(k)).c_str()))
                    family.mSlotPrefixes[k] = text;
            family.mMacroIndex = blockIndex;
            family.mPages.push_back(ReadPage(*child));
            out.mFamilies.push_back(std::move(family));
        }
        else if (kind == "defaultmappingmacro")
            ReadDefaultMacros(*child, out);
    }
    return true;
}
} // namespace mappingdescription

bool LoadMappingDescription(const std::string& path, const std::vector<std::string>& controllerNames,
                            MappingDescription& out)
{
    out = MappingDescription();
    if (!std::ifstream(path).good())
    {
        CLog::LogParts("parameters", CLog::kInfo, " No param mapping file : ", path);
        return true;
    }
    std::string text = stlutils::ReadFile(path);
    rapidxml::xml_document<char> document;
    if (!text.empty())
        xml_tools::ParseInPlace(document, text, false, path);
    const mappingdescription::Node* root = document.first_node("rootnode");
    if (root == nullptr)
        QUILVANE_THROW("Error on opening mapping XML file : " + path);
    if (!mappingdescription::ReadFamilies(*root, "", 0, out))
        QUILVANE_THROW("Load mapped parameter failed on file : " + path);

    std::set<std::string> named;
    const auto collect = [&](const std::vector<DestinationDescription>& page) {
        for (const DestinationDescription& d : page)
            for (const ControllerLayoutEntry& layout : d.mLayouts)
                named.insert(layout.mControllerName);
    };
    for (const DefaultMacro& macro : out.mDefaultMacros)
        collect(macro.mDestinations);
    for (const MappingFamilyDescriptor& family : out.mFamilies)
        for (const auto& page : family.mPages)
            collect(page);
    for (const std::string& name : named)
        if (std::find(controllerNames.begin(), controllerNames.end(), name) == controllerNames.end())
            QUILVANE_THROW("Midi Controller name " + name +
                           " used in mapping.pref.xml not existing in "
                           "controllers.pref.xml");
    return true;
}

float EvaluateMappingFormula(const std::string& text, float current, float fallback)
{
    if (text.empty())
        return fallback;
    try
    {
        const std::map<std::string, double> variables = {{"_CUR_", static_cast<double>(current)}};
        ArithmeticExpression::View view{text, 0};
        return static_cast<float>(ArithmeticExpression::Evaluate(view, variables));
    }
    catch (const std::exception&)
    {
        CLog::LogParts("parameters", CLog::kError, "Invalid formula ", text);
        return -1.0f;
    }
}
} // namespace Quilvane::WrapperLib
