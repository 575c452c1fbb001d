// The factory's entry for "ibutton": the class chosen by the element's "type".

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/CopyBlockComponent.h"
#include "widgets/ConfirmationButton.h"
#include "widgets/CopyIcon.h"
#include "widgets/DrawnControl.h"
#include "widgets/Led.h"
#include "widgets/LiveClock.h"
#include "widgets/ModulableButton.h"
#include "widgets/ParamLabel.h"
#include "widgets/Spinner.h"
#include "widgets/buttons/IButton.h"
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

void RegisterBasicControlWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("ibutton", {WidgetRegistry::Adapt(&IButton::CreateIButton)});
    registry.Register("param-label", {WidgetRegistry::Adapt(&ParamLabel::CreateFromXML)});
    registry.Register("led", {WidgetRegistry::Adapt(&Led::CreateFromXML)});
    registry.Register("spinner", {WidgetRegistry::Adapt(&Spinner::CreateFromXML)});
    registry.Register("liveclock", {WidgetRegistry::Adapt(&LiveClock::CreateFromXML)});
    registry.Register("copyicon", {WidgetRegistry::Adapt(&CopyIcon::CreateFromXML)});
    // The parameter declarations are children of the element, not components.
    registry.Register("modbutton", {WidgetRegistry::Adapt(&ModulableButton::CreateFromXML), true});
    registry.Register("confirmationbutton", {WidgetRegistry::Adapt(&ConfirmationButton::CreateFromXML)});
    registry.Register("copyblockcomp", {WidgetRegistry::Adapt(&CopyBlockComponent::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
