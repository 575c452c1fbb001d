#include "widgets/cables/CableOutput.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

namespace Quilvane::JuceQuilvaneLib
{
void CableOutput::ReadOutput(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared)
{
    const auto* target = element->first_attribute("out-target");
    XMLUtils::RequireAttribute(target, __FILE__, __LINE__, "out-target", GetName());
    mTarget = shared.Substitute(target->value());
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("cable-color", element, style))
        mCableColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
CableOutput::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    auto output = std::make_unique<CableOutput>(name);
    output->ReadOutput(element, style, shared);
    return output;
}
} // namespace Quilvane::JuceQuilvaneLib
