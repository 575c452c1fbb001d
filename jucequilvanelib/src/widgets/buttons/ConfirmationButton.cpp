#include "widgets/buttons/ConfirmationButton.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
ConfirmationButton::~ConfirmationButton() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> ConfirmationButton::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                                 const std::string& name,
                                                                                 DeclarativeUI::IMidiAssignmentLayout*,
                                                                                 DeclarativeUI::SShared& shared)
{
    const unsigned paramId = DeclarativeUI::RequireMainParamId(element, name, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    attributes.mTriggerOnMouseDown = true;
    auto button = std::make_unique<ConfirmationButton>(name, attributes.mIsToggle, shared.mParamGenerator, paramId);
    button->SetToggleAttributes(attributes);
    button->SetButtonControlledAttributes(element, style, shared);
    button->mInfoText = XMLUtils::GetStringAttributeRaw(element, "info-text", "", style);
    return button;
}

void ConfirmationButton::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    ButtonControlled::InitAfterAllGUILoaded(shared);
    DeclarativeUI::SmartComponent* found = DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", GetName(), "");
    mPopup = dynamic_cast<IMessagePopup*>(found);
    if (mPopup == nullptr)
        throw CException("[ConfirmationButton] " + GetName() + ": the component MessagePopup is no message popup",
                         "InitAfterAllGUILoaded", __LINE__);
}

void ConfirmationButton::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("ConfirmationButton press", [&] {
        if (!isEnabled() || mPopup == nullptr)
            return;
        mPendingPress = std::make_unique<juce::MouseEvent>(event);
        mPopup->SetType(IMessagePopup::kWarning);
        mPopup->SetMessage(mInfoText);
        juce::Component::SafePointer<ConfirmationButton> self(this);
        mPopup->SetButton(
            0, "Ok", [self] { return self == nullptr || self->Confirm(); }, true);
        mPopup->SetButton(
            1, "Cancel", [] { return true; }, true);
        mPopup->Show();
    });
}

bool ConfirmationButton::Confirm()
{
    if (mPendingPress == nullptr)
        return true;
    const std::unique_ptr<juce::MouseEvent> press = std::move(mPendingPress);
    // The press toggles the button (it toggles on press) and writes the
    // parameter; its release completes the click once, as a real one would.
    ButtonControlled::mouseDown(*press);
    if (isEnabled())
        ButtonControlled::mouseUp(*press);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
