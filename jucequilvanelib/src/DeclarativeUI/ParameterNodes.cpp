#include "DeclarativeUI/ParameterNodes.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;

/** A decimal id written as text; -1 when the text is no such number. */
int ParseDecimalId(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    return errno != 0 || value > 0x7FFFFFFFul ? -1 : static_cast<int>(value);
}

/** The id of a parameter name: the builder's answer when it knows the name,
    else the name read as a decimal id, else -1. */
int ResolveParamId(SShared& shared, const std::string& context, const std::string& name)
{
    if (shared.mParamIdResolver)
    {
        bool found = false;
        try
        {
            const unsigned id = shared.mParamIdResolver(context, name, found);
            if (found)
                return static_cast<int>(id);
        }
        catch (const std::logic_error&)
        {
            // A resolver that reads names as numbers refuses other texts.
        }
    }
    return ParseDecimalId(name);
}

/** A numbered or string constant set for the time of a range declaration and
    put back (or removed) afterwards. */
template <class Table>
class ScopedConstant
{
public:
    ScopedConstant(Table& table, const std::string& name) : mTable(table), mName(name)
    {
        if (const auto found = table.find(name); found != table.end())
            mSaved = found->second;
    }
    ~ScopedConstant()
    {
        if (mSaved)
            mTable[mName] = *mSaved;
        else
            mTable.erase(mName);
    }
    ScopedConstant(const ScopedConstant&) = delete;
    ScopedConstant& operator=(const ScopedConstant&) = delete;

private:
    Table& mTable;
    std::string mName;
    std::optional<typename Table::mapped_type> mSaved;
};

/** "multi-param" with "param-idx-min" and "param-idx-max": one parameter per
    index, its name the "multi-param" text with PARAM_IDX set to the index. */
void ReadIndexRange(const Node* element, const std::string& componentName, SShared& shared,
                    ParametersAttributes& attributes)
{
    const auto* pattern = element->first_attribute("multi-param");
    if (pattern == nullptr)
        return;
    const auto* minimum = element->first_attribute("param-idx-min");
    const auto* maximum = element->first_attribute("param-idx-max");
    XMLUtils::RequireAttribute(minimum, __FILE__, __LINE__, "param-idx-min", componentName);
    XMLUtils::RequireAttribute(maximum, __FILE__, __LINE__, "param-idx-max", componentName);
    if (shared.mNumericConstants.count("PARAM_MIN") == 0)
        QUILVANE_THROW("PARAM_MIN need to be defined as double when using multi-param");
    if (shared.mNumericConstants.count("PARAM_MAX") == 0)
        QUILVANE_THROW("PARAM_MAX need to be defined when using multi-param");
    if (shared.mStringConstants.count("PARAM_IDX") == 0)
        QUILVANE_THROW("PARAM_IDX need to be defined as string when using multi-param");

    const int first = XMLUtils::GetIntAttributeMax("param-idx-min", element, nullptr, shared, 0, 2147483647);
    const int last = XMLUtils::GetIntAttributeMax("param-idx-max", element, nullptr, shared, 0, 2147483647);
    ScopedConstant<decltype(shared.mNumericConstants)> keepMin(shared.mNumericConstants, "PARAM_MIN");
    ScopedConstant<decltype(shared.mNumericConstants)> keepMax(shared.mNumericConstants, "PARAM_MAX");
    ScopedConstant<decltype(shared.mStringConstants)> keepIndex(shared.mStringConstants, "PARAM_IDX");
    shared.mNumericConstants["PARAM_MIN"] = first;
    shared.mNumericConstants["PARAM_MAX"] = last;
    const std::string text(pattern->value(), pattern->value_size());
    for (long long index = first; index <= last; ++index)
    {
        shared.mStringConstants["PARAM_IDX"] = std::to_string(index);
        const std::string name = shared.Substitute(text);
        attributes.mParamIds.push_back(ResolveParamId(shared, componentName, name));
        attributes.mParamTitles.push_back(name);
    }
}

/** "multiple_params" (or "params") children: a "param" and an optional "title". */
void ReadParameterChildren(const Node* element, const std::string& componentName, SShared& shared,
                           ParametersAttributes& attributes)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag(child->name(), child->name_size());
        if (tag != "multiple_params" && tag != "params")
            continue;
        const auto* param = child->first_attribute("param");
        XMLUtils::RequireAttribute(param, __FILE__, __LINE__, "param", componentName);
        const std::string name = shared.Substitute(std::string(param->value(), param->value_size()));
        const auto* title = child->first_attribute("title");
        attributes.mParamIds.push_back(ResolveParamId(shared, componentName, name));
        attributes.mParamTitles.push_back(
            title != nullptr ? shared.Substitute(std::string(title->value(), title->value_size())) : std::string());
    }
}

void ReadTooltipOptions(const Node* element, const Node* style, SShared& shared, ParametersAttributes& attributes)
{
    if (XMLUtils::FindAttributeWithFallback("param-tooltip", element, style) != nullptr)
        attributes.mTooltip = XMLUtils::GetDoubleAttributeMax("param-tooltip", element, style, shared, 1.0, 1e300) > 0;
    if (XMLUtils::FindAttributeWithFallback("param-tooltip-popup", element, style) != nullptr)
        attributes.mTooltipPopup = XMLUtils::GetBoolAttribute("param-tooltip-popup", element, style, shared, false);
    attributes.mTooltipDescription = XMLUtils::GetBoolAttribute("param-tooltip-desc", element, style, shared, true);
}
} // namespace

int ResolveParamName(SShared& shared, const std::string& componentName, const std::string& name)
{
    return ResolveParamId(shared, componentName, name);
}

TitledParameters ReadTitledParameters(const rapidxml::xml_node<>* element, const std::string& componentName,
                                      SShared& shared, const rapidxml::xml_node<>* style)
{
    const ParametersAttributes declared = AddMultipleParameterNodes(element, componentName, shared, "param", style);
    TitledParameters titled;
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        // An undeclared parameter binds nothing and takes no title.
        if (declared.mParamIds[i] == kNoParamId)
            continue;
        titled.mIds.push_back(static_cast<unsigned>(declared.mParamIds[i]));
        titled.mTitles.push_back(i < declared.mParamTitles.size() ? declared.mParamTitles[i] : std::string());
    }
    return titled;
}

ParametersAttributes AddMultipleParameterNodes(const rapidxml::xml_node<>* element, const std::string& componentName,
                                               SShared& shared, const std::string& attributeName,
                                               const rapidxml::xml_node<>* style)
{
    ParametersAttributes attributes;
    attributes.mGenerator = shared.mParamGenerator;
    if (element == nullptr)
        return attributes;
    ReadIndexRange(element, componentName, shared, attributes);
    ReadParameterChildren(element, componentName, shared, attributes);
    if (const auto* named = element->first_attribute(attributeName.c_str()))
    {
        attributes.mParamName = shared.Substitute(std::string(named->value(), named->value_size()));
        attributes.mInternal = XMLUtils::GetBoolAttribute("internal", element, nullptr, shared, false);
        attributes.mMainParamId = ResolveParamId(shared, componentName, attributes.mParamName);
    }
    else if (!attributes.mParamIds.empty())
    {
        attributes.mMainParamId = attributes.mParamIds.front();
    }
    ReadTooltipOptions(element, style, shared, attributes);
    return attributes;
}

std::vector<unsigned> AddMultipleParameterNodes(const rapidxml::xml_node<>* element, const std::string& attributeName,
                                                SShared& shared)
{
    std::vector<unsigned> ids;
    if (element == nullptr)
        return ids;
    const std::string context(element->name(), element->name_size());
    const ParametersAttributes attributes = AddMultipleParameterNodes(element, context, shared, attributeName);
    // Only -1 means "no such parameter": internal ids have bit 31 set and read as negative.
    if (!attributes.mParamName.empty() && attributes.mMainParamId != -1)
        ids.push_back(static_cast<unsigned>(attributes.mMainParamId));
    for (const int id : attributes.mParamIds)
        if (id != -1)
            ids.push_back(static_cast<unsigned>(id));
    return ids;
}
unsigned RequireMainParamId(const rapidxml::xml_node<>* element, const std::string& componentName, SShared& shared)
{
    XMLUtils::RequireAttribute(element->first_attribute("param"), __FILE__, __LINE__, "param", componentName);
    const ParametersAttributes parameter = AddMultipleParameterNodes(element, componentName, shared, "param");
    if (parameter.mMainParamId == -1)
        QUILVANE_THROW(componentName + ": parameter " + parameter.mParamName + " not found");
    return static_cast<unsigned>(parameter.mMainParamId);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
