#include "DeclarativeUI/BuilderStyles.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtilsLoops.h"

#include "CException.h"
#include "ParsedXmlDocument.h"
#include "xml_tools.h"

#include <string_view>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

const std::string kNodeNotExisting = "predefined-styles    - Node not existing    ";

using XMLUtils::TagView;
using XMLUtils::TextOf;

/** A style's title split at its first ':' into the style name and the base
    name; no base without ':'. */
struct StyleTitle
{
    std::string mName;
    std::string mBase;
    bool mHasBase = false;
};

StyleTitle ReadStyleTitle(const Node* style, const SShared& shared)
{
    const Attribute* title = style->first_attribute("title");
    XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title");
    const std::string text = shared.Substitute(TextOf(title));
    StyleTitle result;
    const std::size_t colon = text.find(':');
    result.mName = text.substr(0, colon);
    if (colon != std::string::npos)
    {
        result.mBase = text.substr(colon + 1);
        result.mHasBase = true;
    }
    return result;
}

/** The "if" of a styles list: its constant must come to 0 or 1 (truncated),
    or, with "positive_or_negative", to any positive value. */
bool StyleConditionHolds(const Node* condition, const SShared& shared)
{
    const Attribute* constant = condition->first_attribute("constant");
    XMLUtils::RequireAttribute(constant, __FILE__, __LINE__, "constant", "if");
    const double value = XMLUtils::GetDoubleConstant(TextOf(constant), shared);
    if (condition->first_attribute("positive_or_negative") != nullptr && value >= 1.0)
        return true;
    if (value > -1.0 && value < 1.0)
        return false;
    if (value >= 1.0 && value < 2.0)
        return true;
    QUILVANE_THROW("<if>: constant must evaluate to 0 or 1.");
}

/** A new empty document for copies that the builder keeps. */
std::unique_ptr<ParsedXmlDocument> NewCopyDocument()
{
    return std::make_unique<ParsedXmlDocument>(std::string(), false, "predefined-styles");
}
} // namespace

BuilderStyles::BuilderStyles(IStylesHost& host) : mHost(host)
{
}

BuilderStyles::~BuilderStyles() = default;

void BuilderStyles::BuildPredefinedStylesNode(Node* styles)
{
    if (styles == nullptr)
        return;
    SShared& shared = mHost.GetShared();
    for (Node* child = styles->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = TagView(child);
        if (tag == "predef-xml-file")
            ReadPredefinedStyleFile(child);
        else if (tag == "predefined-style")
            AddPredefinedStyle(child);
        else if (tag == "array")
        {
            auto& copies = *mKeptDocuments.emplace_back(NewCopyDocument());
            for (const XMLUtils::ArrayItem& item : XMLUtils::ReplaceNodeGetListOfAliasMap(child))
            {
                XMLUtils::ApplyArrayItem(item, shared, false);
                Node* content = item.mElement->first_node("predefined-styles");
                xml_tools::RequireNode(content, __FILE__, __LINE__, "predefined-styles");
                BuildPredefinedStylesNode(CopyNodeWithSubstitution(copies.Document(), "predefined-styles", nullptr,
                                                                   content, shared.mStringConstants,
                                                                   shared.mMacroSyntax));
            }
        }
        else if (tag == "for")
        {
            auto& copies = *mKeptDocuments.emplace_back(NewCopyDocument());
            std::vector<XMLUtils::ForVariable> variables = XMLUtils::ReadForValues(child, shared);
            while (XMLUtils::StepForVariables(variables, shared, true))
                BuildPredefinedStylesNode(CopyNodeWithSubstitution(copies.Document(), "for", nullptr, child,
                                                                   shared.mStringConstants, shared.mMacroSyntax));
        }
        else if (tag == "if")
        {
            if (StyleConditionHolds(child, shared))
                BuildPredefinedStylesNode(child);
        }
        else
            QUILVANE_THROW(kNodeNotExisting + std::string(tag));
    }
}

void BuilderStyles::AddPredefinedStyle(Node* style)
{
    SShared& shared = mHost.GetShared();
    const StyleTitle title = ReadStyleTitle(style, shared);
    Node* element = style;
    if (title.mHasBase)
    {
        const auto base = shared.mPredefinedStyles.find(title.mBase);
        if (base == shared.mPredefinedStyles.end())
            QUILVANE_THROW("Style    " + title.mBase + " not found in predefined styles so " + title.mName +
                           " can't inherits from");
        auto& document = *mStyleDocuments.emplace_back(NewCopyDocument());
        rapidxml::xml_document<>& target = document.Document();
        Node* merged = xml_tools::CopyNodeTree(target, TagView(base->second), nullptr, base->second);
        // The declaring element's attributes override the base's and come
        // last. They are copied, not moved: the declaring element keeps its
        // title, by which its styles are removed again.
        for (const Attribute* attribute = style->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            if (Attribute* same = merged->first_attribute(attribute->name(), attribute->name_size()))
                merged->remove_attribute(same);
            xml_tools::AddAttribute(target, merged, {attribute->name(), attribute->name_size()},
                                    {attribute->value(), attribute->value_size()});
        }
        for (const Node* child = style->first_node(); child != nullptr; child = child->next_sibling())
            if (child->type() == rapidxml::node_element)
                xml_tools::CopyNodeTree(target, TagView(child), merged, child);
        if (Attribute* ownTitle = merged->first_attribute("title"))
            merged->remove_attribute(ownTitle);
        element = merged;
    }
    if (shared.mPredefinedStyles.count(title.mName) != 0)
        QUILVANE_THROW("Style    " + title.mName + " already found    in predefined styles");
    shared.mPredefinedStyles.emplace(title.mName, element);
}

void BuilderStyles::CleanPredefinedStylesFromNode(Node* styles)
{
    SShared& shared = mHost.GetShared();
    UIBuilderUtils::ExpandArrayNodes(
        styles, shared, "",
        [this, &shared](Node* element) {
            const std::string_view tag = TagView(element);
            if (tag == "predef-xml-file")
                return; // the styles of style files stay
            if (tag == "predefined-style")
                shared.mPredefinedStyles.erase(ReadStyleTitle(element, shared).mName);
            else if (tag == "predefined-styles")
                CleanPredefinedStylesFromNode(element); // the content of a replacement array's item
            else
                QUILVANE_THROW(kNodeNotExisting + std::string(tag));
        },
        0);
}

void BuilderStyles::ReadPredefinedStyleFile(Node* element)
{
    mHost.ReadIncludedFile(element, mStyleDocuments,
                           [this](Node* root) { BuildPredefinedStylesNode(root->first_node("predefined-styles")); });
}

IStylesHost::Documents BuilderStyles::TakeStyleFiles()
{
    IStylesHost::Documents files = std::move(mStyleDocuments);
    mStyleDocuments.clear();
    return files;
}

BuilderStyles::Node* BuilderStyles::GetPredefinedStyle(const Node* element)
{
    if (element == nullptr)
        return nullptr;
    return UIBuilderUtils::GetStyleNode(mHost.GetShared(), element->first_attribute("predefined-style"));
}

BuilderStyles::Attribute* BuilderStyles::FindAttribute(const Node* element, std::string_view name)
{
    return XMLUtils::FindAttributeWithFallback(name, element, GetPredefinedStyle(element));
}

BuilderStyles::Node* BuilderStyles::CopyNodeWithSubstitution(rapidxml::xml_document<>& target,
                                                             const std::string& elementName, Node* parent,
                                                             const Node* source,
                                                             const std::map<std::string, std::string>& stringConstants,
                                                             bool macroSyntax)
{
    Node* copy = xml_tools::AddElement(target, elementName, parent);
    for (const Attribute* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string value = TextOf(attribute);
        xml_tools::AddAttribute(target, copy, {attribute->name(), attribute->name_size()},
                                macroSyntax ? XMLUtils::ExpandMacros(value, stringConstants)
                                            : XMLUtils::ReplaceStringConstants(value, stringConstants));
    }
    for (const Node* child = source->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            CopyNodeWithSubstitution(target, std::string(TagView(child)), copy, child, stringConstants, macroSyntax);
    return copy;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
