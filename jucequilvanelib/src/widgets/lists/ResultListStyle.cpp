#include "widgets/lists/ResultListStyle.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "xml_tools.h"

#include <cfloat>

namespace Quilvane::JuceQuilvaneLib::ResultList
{
void ReadStyleAttributes(ResultListStyle& record, const rapidxml::xml_node<>* element, const std::string& name,
                         const DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto colour = [&](const char* key, juce::Colour& into) {
        into = AColour::GetColourAttribute(key, element, style, shared, name);
    };
    const auto require = [&](const char* key) {
        XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback(key, element, style), __FILE__, __LINE__, key,
                                   name);
    };
    const auto number = [&](const char* key, float& into, bool required) {
        if (required)
            require(key);
        into = static_cast<float>(XMLUtils::GetDoubleAttributeMax(key, element, style, shared, into, FLT_MAX));
    };
    colour("title-color", record.mTitleColour);
    colour("header-color", record.mHeaderColour);
    colour("bar-color", record.mBarColour);
    require("font");
    record.mFontName = XMLUtils::GetExpandedAttribute(element, "font", shared, "", style);
    record.mTitleFontName = XMLUtils::GetExpandedAttribute(element, "font-title", shared, record.mFontName, style);
    number("fontsize-title", record.mTitleFontSize, true);
    number("fontsize", record.mFontSize, true);
    number("scrollbar-width", record.mScrollBarWidth, true);
    number("row-height", record.mRowHeight, true);
    colour("bg-hover-color", record.mBgHoverColour);
    colour("bg-active-color", record.mBgActiveColour);
    colour("text-hover-color", record.mTextHoverColour);
    colour("text-active-color", record.mTextActiveColour);
    colour("text-color-grey", record.mTextGreyColour);
    record.mPaddingX = 0.0f;
    number("padding-x", record.mPaddingX, false);
    record.mNonClickableIcon = XMLUtils::GetExpandedAttribute(element, "non-clickable-icon", shared, "", style);
    // Read from the element itself: a style does not switch the title off.
    if (const auto* display = element->first_attribute("display-title"))
        record.mDisplayTitle =
            xml_tools::ParseBool(display->value(), std::string(element->name(), element->name_size()), "display-title");
}
} // namespace Quilvane::JuceQuilvaneLib::ResultList
