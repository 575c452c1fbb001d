// A widget's tooltip attributes as the GUI XML gives them.

#include "DeclarativeUI/ComponentTooltip.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <exception>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void ComponentTooltip::LoadAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                      SShared& shared, const std::string& componentName)
{
    mText = XMLUtils::GetExpandedAttribute(element, "tooltip", shared, mText, style);
    Settings& tips = mSettings;
    tips.mDelayMs = XMLUtils::GetIntAttributeMax("tooltip-delay-ms", element, style, shared, tips.mDelayMs, INT_MAX);
    tips.mOffsetX = XMLUtils::GetIntAttributeMax("tooltip-offset-x", element, style, shared, tips.mOffsetX, INT_MAX);
    tips.mOffsetXLeft =
        XMLUtils::GetIntAttributeMax("tooltip-offset-x-left", element, style, shared, tips.mOffsetXLeft, INT_MAX);
    tips.mOffsetY = XMLUtils::GetIntAttributeMax("tooltip-offset-y", element, style, shared, tips.mOffsetY, INT_MAX);
    tips.mOnLeft = XMLUtils::GetBoolAttribute("tooltip-on-left", element, style, shared, tips.mOnLeft);
    const std::string container = XMLUtils::GetExpandedAttribute(element, "tooltip-container", shared, {}, style);
    if (!container.empty())
    {
        const auto found = shared.mComponents.find(container);
        if (found == shared.mComponents.end() || found->second == nullptr)
            QUILVANE_THROW("The tooltip container " + container + " has not been found.");
        tips.mContainer = found->second;
    }
    const std::string position = XMLUtils::GetExpandedAttribute(element, "popup-position", shared, {}, style);
    if (!position.empty())
    {
        const std::size_t comma = position.find(',');
        if (comma == std::string::npos || position.find(',', comma + 1) != std::string::npos)
            QUILVANE_THROW("Poupup position must be defined as a string \"x,y\" for component " + componentName);
        const auto parse = [&componentName](const std::string& text) {
            std::size_t used = 0;
            int value = 0;
            try
            {
                value = std::stoi(text, &used, 10);
            }
            catch (const std::exception&)
            {
                used = 0;
            }
            if (used == 0 || used != text.size())
                QUILVANE_THROW("x and y position for popup must be integers for component " + componentName);
            return value;
        };
        mPopupPosition = {parse(position.substr(0, comma)), parse(position.substr(comma + 1))};
    }
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
