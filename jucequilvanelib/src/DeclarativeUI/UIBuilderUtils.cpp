#include "DeclarativeUI/UIBuilderUtils.h"

#include "DeclarativeUI/ComponentTemplate.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtilsLoops.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "CTiming.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

constexpr std::string_view kTemplatePrefix = "template:";
const char* const kArraysNotSupported =
    "<array> and <replace> nodes are not supported in this context. Use <for> instead.";

using XMLUtils::TagView;
using XMLUtils::TextOf;

bool HasChild(const Node* node, const char* name)
{
    return node->first_node(name) != nullptr;
}

/** A text node the consumer takes (rich text asks for them). */
bool IsTakenText(const Node* node, const std::string& tagFilter, int flags)
{
    return (flags & UIBuilderUtils::kTextNodes) != 0 && tagFilter.empty() &&
           (node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata);
}

/** The "Build Array" timer of a titled loop or array, when asked for. */
void StartArrayTimer(std::optional<CTiming>& timer, const Node* loop, const Node* parent, int flags)
{
    if ((flags & UIBuilderUtils::kTimedLoops) == 0)
        return;
    const Attribute* title = loop->first_attribute("title");
    if (title == nullptr)
        return;
    const Attribute* parentTitle = parent->first_attribute("title");
    timer.emplace("Build Array " + TextOf(title) + " - parent : " + (parentTitle ? TextOf(parentTitle) : ""), "timing",
                  CLog::kInfo);
}

/** The items of a legacy array; each item's children reach the consumer
    directly (control elements inside an item are not expanded). */
void ExpandLegacyArray(Node* array, SShared& shared, const std::string& tagFilter,
                       const UIBuilderUtils::Consumer& consumer, int flags)
{
    for (const XMLUtils::ArrayItem& item : XMLUtils::ReplaceNodeGetListOfAliasMap(array))
    {
        XMLUtils::ApplyArrayItem(item, shared, (flags & UIBuilderUtils::kNumericLoopVariables) != 0);
        for (Node* child = item.mElement->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (IsTakenText(child, tagFilter, flags))
                consumer(child);
            if (child->type() != rapidxml::node_element || TagView(child) == "replace")
                continue;
            if (tagFilter.empty() || tagFilter == TagView(child))
                consumer(child);
        }
    }
}

void ExpandFor(Node* loop, Node* parent, SShared& shared, const std::string& tagFilter,
               const UIBuilderUtils::Consumer& consumer, int flags)
{
    std::optional<CTiming> timer;
    StartArrayTimer(timer, loop, parent, flags);
    std::vector<XMLUtils::ForVariable> variables = XMLUtils::ReadForValues(loop, shared);
    const bool numeric = (flags & UIBuilderUtils::kNumericLoopVariables) != 0;
    while (XMLUtils::StepForVariables(variables, shared, numeric))
        UIBuilderUtils::ExpandArrayNodes(loop, shared, tagFilter, consumer, flags);
}

void ExpandIf(Node* condition, SShared& shared, const std::string& tagFilter, const UIBuilderUtils::Consumer& consumer,
              int flags)
{
    const Attribute* constant = condition->first_attribute("constant");
    XMLUtils::RequireAttribute(constant, __FILE__, __LINE__, "constant", "if");
    const double value = XMLUtils::GetDoubleConstant(TextOf(constant), shared);
    // Compared as truncated integers: 1 (or any positive one with
    // "positive_or_negative"); other values expand nothing.
    const bool include =
        condition->first_attribute("positive_or_negative") != nullptr ? value >= 1.0 : value >= 1.0 && value < 2.0;
    if (include)
        UIBuilderUtils::ExpandArrayNodes(condition, shared, tagFilter, consumer, flags);
}

void ExpandWith(Node* with, SShared& shared, const std::string& tagFilter, const UIBuilderUtils::Consumer& consumer,
                int flags)
{
    const XMLUtils::WithRecord record = UIBuilderUtils::ReadWithNode(with, shared);
    XMLUtils::ApplyWithConstants(record, shared);
    UIBuilderUtils::ExpandArrayNodes(with, shared, tagFilter, consumer, flags);
    XMLUtils::RemoveWithConstants(record, shared);
}

/** Restores the template's state when its expansion ends, by error or not. */
class TemplateExpansion
{
public:
    TemplateExpansion(ComponentTemplate& declared, SShared& shared)
        : mTemplate(declared), mShared(shared), mWasInside(shared.mInsideTemplate)
    {
        mTemplate.mExpanding = true;
        mShared.mInsideTemplate = true;
    }
    ~TemplateExpansion()
    {
        mTemplate.mExpanding = false;
        mShared.mInsideTemplate = mWasInside;
    }
    TemplateExpansion(const TemplateExpansion&) = delete;
    TemplateExpansion& operator=(const TemplateExpansion&) = delete;

private:
    ComponentTemplate& mTemplate;
    SShared& mShared;
    bool mWasInside;
};

void ExpandTemplateInstance(Node* instance, SShared& shared, const std::string& tagFilter,
                            const UIBuilderUtils::Consumer& consumer, int flags)
{
    const std::string id(TagView(instance).substr(kTemplatePrefix.size()));
    const auto found = shared.mComponentTemplates.find(id);
    if (found == shared.mComponentTemplates.end())
        QUILVANE_THROW(std::string(kTemplatePrefix) + " invalid id: '" + id +
                       "' not found in the component template map");
    ComponentTemplate& declared = *found->second;
    // A template met again inside its own body would expand for ever.
    if (declared.mExpanding)
        QUILVANE_THROW(std::string(kTemplatePrefix) + " cyclic template: '" + id +
                       "' is instantiated inside its own content");
    declared.DefineInstanceConstants(instance, shared);
    {
        TemplateExpansion expansion(declared, shared);
        UIBuilderUtils::ExpandArrayNodes(declared.mElement, shared, tagFilter, consumer, flags);
    }
    declared.RemoveInstanceConstants(shared);
}

void LogMessage(const Node* message, SShared& shared)
{
    if (!CLog::GetInstance()->IsEnabled("gui", CLog::kNotice))
        return;
    // A missing "text" or "title" counts as an empty text.
    const std::string text = shared.Substitute(XMLUtils::GetStringAttributeRaw(message, "text", "", nullptr));
    const std::string title = XMLUtils::GetStringAttributeRaw(message, "title", "", nullptr);
    std::string line = "[XML][DEBUG] Message node " + title + ": " + text;
    if (message->first_attribute("eval") != nullptr)
    {
        ArithmeticExpression::View view{text, 0};
        char value[64];
        std::snprintf(value, sizeof value, "%.6f", ArithmeticExpression::Evaluate(view, shared.mNumericConstants));
        line += ". Evaluated to: " + std::string(value);
    }
    CLog::LogParts("gui", CLog::kNotice, line);
}
} // namespace

namespace UIBuilderUtils
{
void ExpandArrayNodes(rapidxml::xml_node<>* element, SShared& shared, const std::string& tagFilter,
                      const Consumer& consumer, int flags)
{
    if (element == nullptr)
        return;
    if (HasChild(element, "replace") || HasChild(element, "group"))
    {
        if ((flags & kNoReplaceArrays) != 0)
            QUILVANE_THROW(kArraysNotSupported);
        if (HasChild(element, "for"))
            QUILVANE_THROW("Can't mix <for> and <replace> inside the same node");
        ExpandLegacyArray(element, shared, tagFilter, consumer, flags);
        return;
    }
    for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (IsTakenText(child, tagFilter, flags))
            consumer(child);
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = TagView(child);
        if (tag == "for")
            ExpandFor(child, element, shared, tagFilter, consumer, flags);
        else if (tag.size() > kTemplatePrefix.size() && tag.substr(0, kTemplatePrefix.size()) == kTemplatePrefix)
            ExpandTemplateInstance(child, shared, tagFilter, consumer, flags);
        else if (tag == "if")
            ExpandIf(child, shared, tagFilter, consumer, flags);
        else if (tag == "with")
            ExpandWith(child, shared, tagFilter, consumer, flags);
        else if (tag == "array")
        {
            if ((flags & kNoReplaceArrays) != 0)
                QUILVANE_THROW(kArraysNotSupported);
            std::optional<CTiming> timer;
            StartArrayTimer(timer, child, element, flags);
            ExpandLegacyArray(child, shared, tagFilter, consumer, flags);
        }
        else if (tag == "message")
            LogMessage(child, shared);
        else if (tag == "attribute")
            continue; // belongs to a template's declaration
        else if (tagFilter.empty() || tagFilter == tag)
            consumer(child);
    }
}

XMLUtils::WithRecord ReadWithNode(const rapidxml::xml_node<>* with, SShared& shared)
{
    XMLUtils::WithRecord record;
    for (int set = 1;; ++set)
    {
        const std::string suffix = set == 1 ? std::string() : std::to_string(set);
        const std::string srcName = "src" + suffix;
        const Attribute* src = with->first_attribute(srcName.c_str());
        if (src == nullptr)
            break;
        const std::string names[3] = {"string" + suffix, "double" + suffix, "color" + suffix};
        const Attribute* values[3] = {with->first_attribute(names[0].c_str()), with->first_attribute(names[1].c_str()),
                                      with->first_attribute(names[2].c_str())};
        if (values[0] == nullptr && values[1] == nullptr && values[2] == nullptr)
            QUILVANE_THROW("<with>: " + srcName + " needs " + names[0] + " or " + names[1] + " or " + names[2] + ".");
        for (const auto& [first, second] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}})
            if (values[first] != nullptr && values[second] != nullptr)
                QUILVANE_THROW("<with>: " + srcName + " can't have both " + names[first] + " and " + names[second] +
                               ".");
        const std::string name = TextOf(src);
        if (values[0] != nullptr)
            record.mStrings.emplace_back(name, shared.ExpandText(TextOf(values[0])));
        else if (values[1] != nullptr)
            record.mNumbers.emplace_back(name, XMLUtils::GetDoubleConstant(TextOf(values[1]), shared));
        else
            record.mColours.emplace_back(name,
                                         AColour::ParseColour(shared, shared.Substitute(TextOf(values[2]))).getARGB());
    }
    return record;
}

rapidxml::xml_node<>* FindStyleNode(const rapidxml::xml_attribute<>* attribute, const StyleMap& styles)
{
    if (attribute == nullptr)
        return nullptr;
    const std::string name = TextOf(attribute);
    const auto found = styles.find(name);
    if (found == styles.end())
        QUILVANE_THROW("Style " + name + " not existing");
    return found->second;
}

rapidxml::xml_node<>* GetStyleNode(const SShared& shared, const rapidxml::xml_attribute<>* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    const std::string name = shared.Substitute(TextOf(attribute));
    const auto found = shared.mPredefinedStyles.find(name);
    if (found == shared.mPredefinedStyles.end())
        QUILVANE_THROW("Style " + name + " not existing");
    return found->second;
}

std::vector<std::string> GetAttributeList(const SShared& shared, const std::string& name,
                                          const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                          const std::string& separators)
{
    std::vector<std::string> items;
    const Attribute* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return items;
    const std::string text = shared.Substitute(TextOf(attribute));
    std::size_t begin = 0;
    while (begin < text.size())
    {
        const std::size_t end = text.find_first_of(separators, begin);
        if (end != begin)
            items.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return items;
}

std::vector<std::uint32_t> GetColourList(const SShared& shared, const std::string& name,
                                         const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                         const std::string& separators)
{
    std::vector<std::uint32_t> colours;
    for (const std::string& item : GetAttributeList(shared, name, element, style, separators))
        colours.push_back(AColour::ParseColour(shared, item).getARGB());
    return colours;
}
} // namespace UIBuilderUtils

SmartComponent* GetRequiredComponent(const SShared& shared, const std::string& name, const std::string& context,
                                     const std::string& detail)
{
    if (const auto found = shared.mComponents.find(name); found != shared.mComponents.end() && found->second != nullptr)
        return found->second;
    std::string message;
    if (!context.empty())
        message += "[" + context + "] ";
    message += "Mandatory component " + name + " not found.";
    if (!detail.empty())
        message += " " + detail;
    throw CException(message, "GetRequiredComponent", __LINE__);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
