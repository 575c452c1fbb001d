// The button family's tags: "ibutton" (the class chosen by the element's
// "type"), the image-and-text buttons and the parameter-bound ones.

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/CopyBlockComponent.h"
#include "widgets/buttons/CircularButton.h"
#include "widgets/buttons/ConfirmationButton.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/buttons/ModulableButton.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/common/DrawnControl.h"
#include "widgets/buttons/features/WithIcon.h"
#include "widgets/buttons/features/WithMouseOverGroup.h"
#include "widgets/buttons/features/WithParamIncrement.h"
#include "widgets/buttons/features/WithToggleSwitch.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

template <class Made>
std::unique_ptr<IButton> Make(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              const std::vector<unsigned>& ids)
{
    return std::make_unique<Made>(name, generator, ids);
}

std::unique_ptr<IButton> CreateIButtonOfType(const Node* element, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::string type = XMLUtils::GetExpandedAttribute(element, "type", shared, "", style);
    // A button without "param" is a plain two-state button.
    const std::vector<unsigned> ids = element->first_attribute("param") != nullptr
                                          ? FirstParamId(element, name, shared, "IButton")
                                          : std::vector<unsigned>{};
    DeclarativeUI::IParameterControllerGenerator* generator = ids.empty() ? nullptr : shared.mParamGenerator;
    if (type.empty())
        return Make<IButton>(name, generator, ids);
    if (type == MouseGroupButton::kTypeName)
        return Make<MouseGroupIButton>(name, generator, ids);
    if (type == ToggleSwitch::kTypeName)
        return Make<ToggleSwitchIButton>(name, generator, ids);
    if (type == IconButton::kTypeName)
        return Make<IconIButton>(name, generator, ids);
    if (type == IncrementButton::kTypeName)
        return Make<IncrementIButton>(name, generator, ids);
    throw CException("IButton: Button unknown type='" + type + "'", "jucequilvanelib/src/widgets/buttons/Buttons",
                     __LINE__);
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> IButton::CreateIButton(const Node* element, const std::string& name,
                                                                      DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                      DeclarativeUI::SShared& shared)
{
    std::unique_ptr<IButton> button = CreateIButtonOfType(element, name, shared);
    if (button->IsBound())
        button->InitMidiLearn(midi);
    return button;
}

void RegisterButtonWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    const auto button = WidgetRegistry::Adapt(&Button::CreateFromXML);
    for (const char* tag : {"button", "icon-button"})
        registry.Register(tag, {button});
    const auto controlled = WidgetRegistry::Adapt(&ButtonControlled::CreateFromXML);
    for (const char* tag : {"buttoncontrolled", "icon-buttoncontrolled"})
        registry.Register(tag, {controlled});
    registry.Register("circularbutton", {WidgetRegistry::Adapt(&CircularButton::CreateFromXML)});
    registry.Register("ibutton", {WidgetRegistry::Adapt(&IButton::CreateIButton)});
    // The parameter declarations are children of the element, not components.
    registry.Register("modbutton", {WidgetRegistry::Adapt(&ModulableButton::CreateFromXML), true});
    registry.Register("confirmationbutton", {WidgetRegistry::Adapt(&ConfirmationButton::CreateFromXML)});
    registry.Register("copyblockcomp", {WidgetRegistry::Adapt(&CopyBlockComponent::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
