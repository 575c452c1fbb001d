#include "widgets/text/TextLayout.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableResources.h"

#include "CException.h"

#include <cctype>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using RunStyle = TextLayout::AttributedString;

const char* const kTextLayoutContext = "TextLayout";

/** The name of a node for the messages: an element's tag, a text's text. */
std::string RichTextNodeName(const Node* node)
{
    if (node->type() == rapidxml::node_element)
        return std::string(XMLUtils::TagView(node));
    return std::string(node->value(), node->value_size());
}

class RichTextReader
{
public:
    RichTextReader(DeclarativeUI::SShared& shared, std::vector<unsigned>& paramIds)
        : mShared(shared), mParamIds(paramIds)
    {
    }

    /** The children of "content" or "font", with the style they inherit. */
    void ReadChildren(const Node* parent, const RunStyle& style)
    {
        DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
            const_cast<Node*>(parent), mShared, {}, [this, &style](Node* node) { ReadNode(node, style); },
            DeclarativeUI::UIBuilderUtils::kTextNodes);
    }

    std::vector<RunStyle> mRuns;

private:
    void ReadNode(const Node* node, const RunStyle& style)
    {
        if (node->type() != rapidxml::node_element)
        {
            RunStyle run = style;
            run.mText = mShared.Substitute(TextLayout::JoinLines(std::string(node->value(), node->value_size())));
            mRuns.push_back(std::move(run));
            return;
        }
        const std::string_view tag = XMLUtils::TagView(node);
        if (tag == "font")
            ReadChildren(node, Derived(node, style));
        else if (tag == "param" || tag == "br")
        {
            if (const Node* child = node->first_node())
                QUILVANE_THROW("[TextLayout] node <" + std::string(tag) + "> can't have child nodes ! (Found " +
                               RichTextNodeName(child) + ")");
            RunStyle run = style;
            if (tag == "br")
                run.mText = "\n";
            else
                run.mParamIndex = AddParam(node);
            mRuns.push_back(std::move(run));
        }
        else
            QUILVANE_THROW("[TextLayout] found unknown node <" + std::string(tag) + "> !");
    }

    std::size_t AddParam(const Node* node)
    {
        const rapidxml::xml_attribute<>* attribute = node->first_attribute("param");
        XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, "param", kTextLayoutContext);
        const std::string name = mShared.Substitute(XMLUtils::TextOf(attribute));
        const int id = DeclarativeUI::ResolveParamName(mShared, kTextLayoutContext, name);
        if (id == DeclarativeUI::kNoParamId)
            QUILVANE_THROW("[TextLayout] parameter " + name + " not found");
        mParamIds.push_back(static_cast<unsigned>(id));
        return mParamIds.size() - 1;
    }

    /** The style a "font" element gives its children. */
    RunStyle Derived(const Node* node, const RunStyle& style) const
    {
        const rapidxml::xml_attribute<>* named = node->first_attribute("style");
        const Node* fallback = DeclarativeUI::UIBuilderUtils::GetStyleNode(
            mShared, named != nullptr ? named : node->first_attribute("predefined-style"));
        RunStyle derived = style;
        derived.mText.clear();
        derived.mParamIndex.reset();
        if (const auto colour = AColour::FindColourAttribute("text-color", node, fallback, mShared))
            derived.mColour = *colour;
        if (const rapidxml::xml_attribute<>* font = XMLUtils::FindAttributeWithFallback("font", node, fallback))
            derived.mFont = DrawableResources::LoadFont(mShared.Substitute(XMLUtils::TextOf(font)));
        if (const auto size = XMLUtils::GetOptionalFloatAttributeMax("fontsize", node, fallback, mShared,
                                                                     std::numeric_limits<float>::max()))
            derived.mFontSize = *size;
        return derived;
    }

    DeclarativeUI::SShared& mShared;
    std::vector<unsigned>& mParamIds;
};
} // namespace

std::string TextLayout::JoinLines(const std::string& text)
{
    if (text.find('\n') == std::string::npos)
        return text;
    const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
    std::string joined = text.substr(0, lead);
    std::size_t start = lead;
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t first = start;
        while (first < end && std::isspace(static_cast<unsigned char>(text[first])) != 0)
            ++first;
        joined.append(text, first, end - first);
        start = end + 1;
    }
    return joined;
}

std::vector<TextLayout::AttributedString> TextLayout::ReadRichText(const rapidxml::xml_node<>* element,
                                                                   DeclarativeUI::SShared& shared,
                                                                   std::vector<unsigned>& paramIds)
{
    RichTextReader reader(shared, paramIds);
    DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "content", [&reader](Node* content) { reader.ReadChildren(content, {}); },
        0);
    return std::move(reader.mRuns);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
TextLayout::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    std::vector<unsigned> paramIds;
    std::vector<AttributedString> runs = ReadRichText(element, shared, paramIds);
    return std::make_unique<TextLayout>(name, shared.mParamGenerator, std::move(runs), paramIds);
}

TextLayout::TextLayout(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::vector<AttributedString> runs, const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mRuns(std::move(runs))
{
}

juce::Rectangle<float> TextLayout::TextArea() const
{
    return GetTextPart().GetPartRect();
}

juce::AttributedString TextLayout::MakeAttributedString() const
{
    const TextDrawable& part = GetTextPart();
    const juce::Font font = part.GetFont();
    const juce::Colour colour = part.GetColour();
    juce::AttributedString text;
    text.setJustification(juce::Justification(part.GetJustification()));
    text.setWordWrap(juce::AttributedString::byWord);
    for (const AttributedString& run : mRuns)
    {
        juce::Font runFont = run.mFont ? *run.mFont : font;
        runFont = runFont.withPointHeight(run.mFontSize ? *run.mFontSize * GetRenderScale() : font.getHeightInPoints());
        std::string shown = run.mText;
        if (run.mParamIndex)
        {
            const DeclarativeUI::IParameterController* controller = GetParamController(*run.mParamIndex);
            shown = controller != nullptr ? controller->GetValueText() : std::string();
        }
        text.append(juce::String::fromUTF8(shown.c_str()), runFont, run.mColour ? *run.mColour : colour);
    }
    return text;
}

void TextLayout::BuildLayout()
{
    const juce::Rectangle<float> area = TextArea();
    mLayout.createLayout(MakeAttributedString(), area.getWidth(), area.getHeight());
}

void TextLayout::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    BuildLayout();
    repaint();
}

void TextLayout::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    BuildLayout();
}

void TextLayout::UpdateViewFromModel(int /*index*/)
{
    DeclarativeUI::RunGuarded("Text layout parameter change", [this] {
        BuildLayout();
        repaint();
    });
}

void TextLayout::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    mLayout.draw(g, TextArea());
}
} // namespace Quilvane::JuceQuilvaneLib
