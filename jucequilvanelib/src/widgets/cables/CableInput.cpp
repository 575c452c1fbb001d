#include "widgets/cables/CableInput.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <climits>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
int LeadingInt(const char* text)
{
    if (text == nullptr)
        return 0;
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

void CableInput::ReadMenuValues(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style)
{
    if (const auto* none = XMLUtils::FindAttributeWithFallback("none-index", element, style))
        mNoneValue = LeadingInt(none->value());
    if (const auto* bypass = XMLUtils::FindAttributeWithFallback("bypass-index", element, style))
        mBypassValue = LeadingInt(bypass->value());
}

std::unique_ptr<DeclarativeUI::SmartComponent>
CableInput::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    auto input = std::make_unique<CableInput>(name);
    input->mParamId = declared.mMainParamId;
    input->ReadMenuValues(element, style);
    return input;
}
} // namespace Quilvane::JuceQuilvaneLib
