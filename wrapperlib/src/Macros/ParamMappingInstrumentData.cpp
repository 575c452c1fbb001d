#include "Macros/ParamMappingInstrumentData.h"

#include "ArithmeticExpression.h"
#include "CLog.h"
#include "NumberText.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace Quilvane::WrapperLib
{
namespace instrumentdata
{
using Node = rapidxml::xml_node<char>;

/** An attribute's text as a float; a text that does not start with a number throws, naming it. */
float ReadFloat(const Node& node, const char* name)
{
    const std::string text = RequireMappingAttribute(node, name);
    errno = 0;
    char* end = nullptr;
    const float value = Quilvane::ParseFloat(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE)
        QUILVANE_THROW(std::string("mapping file: attribute ") + name + " is not a number: \"" + text + "\"");
    return value;
}

/** An attribute's text as a decimal int32; a text that does not start with one throws, naming it. */
std::int32_t ReadInt(const Node& node, const char* name)
{
    const std::string text = RequireMappingAttribute(node, name);
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        QUILVANE_THROW(std::string("mapping file: attribute ") + name + " is not a whole number: \"" + text + "\"");
    return static_cast<std::int32_t>(value);
}

void ReadFloatIfPresent(const Node& node, const char* name, float& field)
{
    if (FindMappingAttribute(node, name) != nullptr)
        field = ReadFloat(node, name);
}

std::string TextOr(const Node& node, const char* name, const std::string& fallback = {})
{
    const char* value = FindMappingAttribute(node, name);
    return value != nullptr ? std::string(value) : fallback;
}

/** The attribute's text with "IDX2" and then "IDX" replaced by the loop values (-1: none). */
std::string Substitute(const Node& node, const char* name, std::int32_t idx, std::int32_t idx2)
{
    std::string text = TextOr(node, name);
    if (idx2 != -1)
        stlutils::ReplaceAll(text, "IDX2", std::to_string(idx2));
    if (idx != -1)
        stlutils::ReplaceAll(text, "IDX", std::to_string(idx));
    return text;
}

/** The range of a "for" element: false (and nothing read) when "from" or "to" is missing. */
constexpr const char* kBadLoop = "[XML] Mapping : For Node bad formed (from and to are mandatory)";
constexpr const char* kLongLoop = "[XML] Mapping : For Node spans more than 4096 steps";
constexpr const char* kBadIdx2 = "[XML] Mapping : For Node idx2 is not a whole number";
/** The most steps one loop may take: a description names a few dozen at most, and a hostile
    one must not spin or fill the memory. */
constexpr std::int64_t kMaxLoopSteps = 4096;

/** The loop's bounds, or the reason it cannot run (nullptr: it can). */
const char* LoopBounds(const Node& loop, std::int32_t& from, std::int32_t& to)
{
    if (FindMappingAttribute(loop, "from") == nullptr || FindMappingAttribute(loop, "to") == nullptr)
        return kBadLoop;
    from = ReadInt(loop, "from");
    to = ReadInt(loop, "to");
    if (std::int64_t(to) - std::int64_t(from) >= kMaxLoopSteps)
        return kLongLoop;
    return nullptr;
}

/** The loop's second index at IDX = i, from its "idx2" expression. */
std::int32_t LoopIdx2(const char* expression, std::int32_t i)
{
    const std::map<std::string, double> variables = {{"IDX", static_cast<double>(i)}};
    ArithmeticExpression::View view{expression, 0};
    const double value = std::trunc(ArithmeticExpression::Evaluate(view, variables));
    if (!std::isfinite(value) || value < double(std::numeric_limits<std::int32_t>::min()) ||
        value > double(std::numeric_limits<std::int32_t>::max()))
        QUILVANE_THROW(kBadIdx2);
    return static_cast<std::int32_t>(value);
}

/** A rule that starts from the destination's range. */
DestinationRule FreshRule(const MappingRange& range)
{
    DestinationRule rule;
    rule.mRange = range;
    return rule;
}

DestinationDescription ReadDestination(const Node& d)
{
    DestinationDescription destination;
    destination.mName = RequireMappingAttribute(d, "name");
    if (const char* selectable = FindMappingAttribute(d, "selectable"))
        destination.mSelectable = xml_tools::ParseBool(selectable, destination.mName, "selectable");
    destination.mDisplayName = TextOr(d, "display_name");
    destination.mDisplayParamName = TextOr(d, "display_param_name");
    ReadMappingRange(d, destination.mRange);

    DestinationRule own;
    if (ReadDestinationRule(d, own, -1, -1))
        destination.mRules.push_back(std::move(own));
    for (const Node* child = d.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view kind(child->name(), child->name_size());
        if (kind == "condition")
            AtMappingElement(*child, [&] {
                DestinationRule rule = FreshRule(destination.mRange);
                if (ReadDestinationRule(*child, rule, -1, -1))
                    destination.mRules.push_back(std::move(rule));
            });
        else if (kind == "for")
            AtMappingElement(*child, [&] {
                std::int32_t from = 0, to = 0;
                if (const char* fault = LoopBounds(*child, from, to))
                    QUILVANE_THROW(fault);
                const char* idx2Text = FindMappingAttribute(*child, "idx2");
                for (std::int64_t step = from; step <= to; ++step)
                {
                    const auto i = static_cast<std::int32_t>(step);
                    const std::int32_t idx2 = idx2Text != nullptr ? LoopIdx2(idx2Text, i) : -1;
                    for (const Node* condition = child->first_node("condition"); condition != nullptr;
                         condition = condition->next_sibling("condition"))
                        AtMappingElement(*condition, [&] {
                            DestinationRule rule = FreshRule(destination.mRange);
                            if (ReadDestinationRule(*condition, rule, i, idx2))
                                destination.mRules.push_back(std::move(rule));
                        });
                    if (i == std::numeric_limits<std::int32_t>::max())
                        break;
                }
            });
    }
    for (const Node* layout = d.first_node("layout"); layout != nullptr; layout = layout->next_sibling("layout"))
        AtMappingElement(*layout, [&] {
            destination.mLayouts.push_back(
                {RequireMappingAttribute(*layout, "name"), RequireMappingAttribute(*layout, "param")});
        });
    return destination;
}

/** Each value of a top-level "for" in turn; a loop without its bounds is reported once
    (`report`) and skipped. */
template <class Pass>
void EachTopLevelLoop(const Node& element, bool report, const MappingSourceText* source, Pass&& pass)
{
    for (const Node* loop = element.first_node("for"); loop != nullptr; loop = loop->next_sibling("for"))
        AtMappingElement(*loop, [&] {
            std::int32_t from = 0, to = 0;
            if (const char* fault = LoopBounds(*loop, from, to))
            {
                if (report)
                    CLog::LogParts("parameters", CLog::kError, fault,
                                   source != nullptr ? source->Where(loop->name()) : std::string());
                return;
            }
            for (std::int64_t i = from; i <= to; ++i)
                pass(*loop, static_cast<std::int32_t>(i));
        });
}
} // namespace instrumentdata

const char* FindMappingAttribute(const rapidxml::xml_node<char>& node, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = node.first_attribute(name);
    return attribute != nullptr ? attribute->value() : nullptr;
}

std::string RequireMappingAttribute(const rapidxml::xml_node<char>& node, const char* name)
{
    const char* value = FindMappingAttribute(node, name);
    if (value == nullptr)
        QUILVANE_THROW(std::string("Attribute (") + name + ") required not defined");
    return value;
}

std::size_t MappingSourceText::LineOf(const char* where) const
{
    if (where == nullptr || mBegin == nullptr || where < mBegin || where > mEnd)
        return 0;
    return 1 + static_cast<std::size_t>(std::count(mBegin, where, '\n'));
}

std::string MappingSourceText::Where(const char* where) const
{
    const std::size_t line = LineOf(where);
    return " (file " + mPath + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ")";
}

std::size_t ReadMappingRange(const rapidxml::xml_node<char>& element, MappingRange& range)
{
    using namespace instrumentdata;
    const std::pair<const char*, std::string*> texts[] = {{"min", &range.mMin},          {"max", &range.mMax},
                                                          {"env_ymin", &range.mEnvYMin}, {"env_ymid", &range.mEnvYMid},
                                                          {"env_xmid", &range.mEnvXMid}, {"env_ymax", &range.mEnvYMax}};
    for (const auto& [name, text] : texts)
        if (const char* value = FindMappingAttribute(element, name))
            *text = value;
    for (int n = 1;; ++n)
    {
        const char* value = FindMappingAttribute(element, ("env_step" + std::to_string(n)).c_str());
        if (value == nullptr)
            break;
        range.mEnvSteps.emplace_back(value);
    }
    if (range.mEnvSteps.size() >= 32)
        QUILVANE_THROW("Does not support more than 31 steps (e.g 32 points) on envelopes - you must modify both "
                       "gui-macro.xml and macro-internal-params.xml");
    return range.mEnvSteps.size();
}

bool ReadDestinationRule(const rapidxml::xml_node<char>& element, DestinationRule& rule, std::int32_t idx,
                         std::int32_t idx2)
{
    using namespace instrumentdata;
    const Node& e = element;
    if (FindMappingAttribute(e, "param") == nullptr || FindMappingAttribute(e, "if") == nullptr)
        return false;
    rule.mIfParam = Substitute(e, "if", idx, idx2);
    rule.mParam = Substitute(e, "param", idx, idx2);
    // The first condition of these that the element gives is the rule's only one.
    const std::pair<const char*, float*> first[] = {{"discrete_value", &rule.mDiscreteValue},
                                                    {"not_discrete_value", &rule.mNotDiscreteValue},
                                                    {"value", &rule.mValue},
                                                    {"greater_than", &rule.mGreaterThan},
                                                    {"less_than", &rule.mLessThan}};
    bool conditioned = false;
    for (const auto& [name, field] : first)
        if (FindMappingAttribute(e, name) != nullptr)
        {
            *field = ReadFloat(e, name);
            conditioned = true;
            break;
        }
    if (!conditioned && FindMappingAttribute(e, "sample_active") != nullptr)
        rule.mSampleActive = conditioned = true;
    if (!conditioned && rule.mIfParam != "1")
        return false;
    rule.mDisplayName = TextOr(e, "display_name");
    if (FindMappingAttribute(e, "and_if") != nullptr)
    {
        // Each condition of the second and third parameters that is given is read.
        const std::pair<const char*, float*> second[] = {{"and_discrete_value", &rule.mAndDiscreteValue},
                                                         {"and_not_discrete_value", &rule.mAndNotDiscreteValue},
                                                         {"and_value", &rule.mAndValue},
                                                         {"and_not_value", &rule.mAndNotValue},
                                                         {"and_greater_than", &rule.mAndGreaterThan},
                                                         {"and_less_than", &rule.mAndLessThan}};
        const std::pair<const char*, float*> third[] = {{"and2_discrete_value", &rule.mAnd2DiscreteValue},
                                                        {"and2_not_discrete_value", &rule.mAnd2NotDiscreteValue},
                                                        {"and2_value", &rule.mAnd2Value},
                                                        {"and2_not_value", &rule.mAnd2NotValue}};
        rule.mAndIfParam = Substitute(e, "and_if", idx, idx2);
        for (const auto& [name, field] : second)
            ReadFloatIfPresent(e, name, *field);
        if (FindMappingAttribute(e, "and2_if") != nullptr)
        {
            rule.mAnd2IfParam = Substitute(e, "and2_if", idx, idx2);
            for (const auto& [name, field] : third)
                ReadFloatIfPresent(e, name, *field);
        }
    }
    rule.mElseParam = Substitute(e, "else_param", idx, idx2);
    if (const char* text = FindMappingAttribute(e, "else_display_name"))
        rule.mElseDisplayName = text;
    else if (!rule.mDisplayName.empty() && !rule.mElseParam.empty())
        rule.mElseDisplayName = rule.mDisplayName;
    ReadMappingRange(e, rule.mRange);
    return true;
}

bool LoadDefaultParams(const rapidxml::xml_node<char>& element, std::vector<DestinationDescription>& page,
                       ParamMappingInstrumentData& data, const MappingSourceText* source)
{
    using namespace instrumentdata;
    page.clear();
    bool continuous = false;
    for (const Node* d = element.first_node("dest"); d != nullptr; d = d->next_sibling("dest"))
        AtMappingElement(*d, [&] {
            DestinationDescription destination = ReadDestination(*d);
            // Every discrete destination (one with steps) comes before the first continuous one.
            if (!destination.mRange.mEnvSteps.empty() && continuous)
                QUILVANE_THROW("[Mapping] Cannot define a discrete parameter after a continuous parameter on "
                               "mapping");
            continuous = continuous || (destination.mRange.mEnvSteps.empty() && !destination.mName.empty());
            page.push_back(std::move(destination));
        });

    data.mLinks.clear();
    for (const Node* link = element.first_node("link"); link != nullptr; link = link->next_sibling("link"))
        AtMappingElement(*link, [&] {
            if (FindMappingAttribute(*link, "name") == nullptr ||
                FindMappingAttribute(*link, "linked_param") == nullptr ||
                FindMappingAttribute(*link, "linked_value") == nullptr)
                return;
            LinkRule rule;
            rule.mName = RequireMappingAttribute(*link, "name");
            rule.mLinkedParam = RequireMappingAttribute(*link, "linked_param");
            rule.mLinkedValue = ReadFloat(*link, "linked_value");
            ReadFloatIfPresent(*link, "linked_if_value", rule.mLinkedIfValue);
            if (FindMappingAttribute(*link, "linked_param2") != nullptr &&
                FindMappingAttribute(*link, "linked_value2") != nullptr)
            {
                rule.mLinkedParam2 = RequireMappingAttribute(*link, "linked_param2");
                rule.mLinkedValue2 = ReadFloat(*link, "linked_value2");
                ReadFloatIfPresent(*link, "linked_if_value2", rule.mLinkedIfValue2);
            }
            data.mLinks.push_back(std::move(rule));
        });

    data.mParamNames.clear();
    for (const Node* names = element.first_node("names"); names != nullptr; names = names->next_sibling("names"))
        if (FindMappingAttribute(*names, "name") != nullptr &&
            FindMappingAttribute(*names, "display_param_name") != nullptr)
            data.mParamNames.push_back(
                {RequireMappingAttribute(*names, "name"), RequireMappingAttribute(*names, "display_param_name")});

    data.mDisplayNames.clear();
    for (const Node* display = element.first_node("display"); display != nullptr;
         display = display->next_sibling("display"))
        AtMappingElement(*display, [&] {
            if (FindMappingAttribute(*display, "param") == nullptr ||
                FindMappingAttribute(*display, "display_name") == nullptr)
                return;
            data.mDisplayNames.push_back({RequireMappingAttribute(*display, "param"),
                                          RequireMappingAttribute(*display, "display_name"),
                                          TextOr(*display, "cond_param"),
                                          FindMappingAttribute(*display, "cond_discrete_value") != nullptr
                                              ? ReadInt(*display, "cond_discrete_value")
                                              : 0});
        });
    EachTopLevelLoop(element, true, source, [&](const Node& loop, std::int32_t i) {
        for (const Node* display = loop.first_node("display"); display != nullptr;
             display = display->next_sibling("display"))
            AtMappingElement(*display, [&] {
                if (FindMappingAttribute(*display, "param") == nullptr ||
                    FindMappingAttribute(*display, "display_name") == nullptr ||
                    FindMappingAttribute(*display, "cond_param") == nullptr ||
                    FindMappingAttribute(*display, "cond_discrete_value") == nullptr)
                    return;
                data.mDisplayNames.push_back(
                    {Substitute(*display, "param", i, -1), RequireMappingAttribute(*display, "display_name"),
                     Substitute(*display, "cond_param", i, -1), ReadInt(*display, "cond_discrete_value")});
            });
    });
    // The names the rules and destinations give their parameters.
    for (const DestinationDescription& destination : page)
    {
        for (const DestinationRule& rule : destination.mRules)
        {
            if (!rule.mDisplayName.empty() && !rule.mParam.empty())
                data.mDisplayNames.push_back({rule.mParam, rule.mDisplayName, {}, -1});
            if (!rule.mElseDisplayName.empty() && !rule.mElseParam.empty())
                data.mDisplayNames.push_back({rule.mElseParam, rule.mElseDisplayName, {}, -1});
        }
        if (!destination.mDisplayName.empty() && !destination.mName.empty())
        {
            data.mDisplayNames.push_back({destination.mName, destination.mDisplayName, {}, -1});
            if (!destination.mDisplayParamName.empty())
                data.mParamNames.push_back({destination.mName, destination.mDisplayParamName});
        }
    }

    data.mBipolarNames.clear();
    for (const Node* bipolar = element.first_node("bipolar"); bipolar != nullptr;
         bipolar = bipolar->next_sibling("bipolar"))
        if (const char* name = FindMappingAttribute(*bipolar, "name"))
            data.mBipolarNames.emplace_back(name);
    EachTopLevelLoop(element, false, source, [&](const Node& loop, std::int32_t i) {
        for (const Node* bipolar = loop.first_node("bipolar"); bipolar != nullptr;
             bipolar = bipolar->next_sibling("bipolar"))
            if (FindMappingAttribute(*bipolar, "name") != nullptr)
                data.mBipolarNames.push_back(Substitute(*bipolar, "name", i, -1));
    });
    return !page.empty();
}
} // namespace Quilvane::WrapperLib
