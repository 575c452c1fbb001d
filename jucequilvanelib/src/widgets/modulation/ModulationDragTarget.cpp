#include "widgets/modulation/ModulationDragTarget.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"

#include "CException.h"

#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent>
CreateModulationDragTarget(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::string view = XMLUtils::GetExpandedAttribute(element, "view", shared, "button", style);
    const int delay =
        XMLUtils::GetIntAttributeMax("timer-delay", element, style, shared,
                                     ModulationDragTargetT<Button>::kDefaultDelayMs, std::numeric_limits<int>::max());
    if (view == "button")
    {
        const ButtonToggleAttributes toggle = Button::GetToggleAttribute(element, style, shared);
        auto button = std::make_unique<ModulationDragTargetT<Button>>(delay, name, true);
        button->SetToggleAttributes(toggle);
        return button;
    }
    if (view == "smartcomponentmousegroup")
        return std::make_unique<ModulationDragTargetT<DeclarativeUI::SmartComponentMouseGroup>>(delay, name);
    if (view == "smartcomponent")
        return std::make_unique<ModulationDragTargetT<DeclarativeUI::SmartComponent>>(delay, name);
    throw CException("[ModulationDragTarget] Unsupported view: " + view +
                         ". You might need to implement it in ModulationDragTarget file first.",
                     "Create", __LINE__);
}
} // namespace Quilvane::JuceQuilvaneLib
