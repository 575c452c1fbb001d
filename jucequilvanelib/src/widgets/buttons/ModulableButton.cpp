#include "widgets/buttons/ModulableButton.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Midi/LearnTint.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kModulableSource = "jucequilvanelib/src/widgets/buttons/ModulableButton";
const char* const kAssignedOn = "img-assigned-on";
const char* const kAssignedOff = "img-assigned-off";

int CountOf(const DeclarativeUI::IParameterController* controller)
{
    return controller != nullptr ? controller->GetNbDiscreteValues() : -1;
}
} // namespace

ModulableButton::ModulableButton(const std::string& name, bool isToggle,
                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& paramIds)
    : ButtonControlled(name, isToggle, generator, paramIds)
{
    RegisterSignal("HasModulation", DeclarativeUI::e_void_int, &mHasModulationSignal);
}

ModulableButton::~ModulableButton() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
ModulableButton::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::IMidiAssignmentLayout* midi, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    auto button = std::make_unique<ModulableButton>(name, attributes.mIsToggle, shared.mParamGenerator, ids);
    if (ids.size() < 2)
        throw CException("ModulableButton need a param for the on/off value and a param for the modulation.",
                         kModulableSource, __LINE__);
    if (CountOf(button->GetParamController(1)) != 2)
        throw CException("ModulableButton: Mod Amount must be a On/Off parameter.", kModulableSource, __LINE__);
    if (ids.size() > 2)
    {
        button->mHasFeedbackParam = true;
        if (CountOf(button->GetParamController(2)) != 4)
            throw CException("ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, "
                             "Note Assigned On, and On.",
                             kModulableSource, __LINE__);
    }
    button->SetToggleAttributes(attributes);
    button->InitMidiLearn(midi);
    button->SetButtonControlledAttributes(element, style, shared);
    if (const auto colour = AColour::FindColourAttribute("mod-color", element, style, shared))
        button->mModColour = *colour;
    for (const char* key : {kAssignedOn, kAssignedOff})
    {
        const std::string image = XMLUtils::GetExpandedAttribute(element, key, shared, "", style);
        if (!image.empty() && !button->GetImages().SetImageAttribute(key, image))
            throw CException("Can't find image " + image + " for component " + name, kModulableSource, __LINE__);
    }
    return button;
}

float ModulableButton::AmountValue() const
{
    const DeclarativeUI::IParameterController* amount = GetParamController(1);
    return amount != nullptr ? amount->GetNormalizedValue() : 0.0f;
}

void ModulableButton::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    const auto entryOf = [](const DeclarativeUI::IParameterController& controller) {
        TooltipEntry entry;
        entry.mParamId = static_cast<int>(controller.GetParamId());
        entry.mTitle = controller.GetName();
        entry.mParamKey = controller.GetName();
        return entry;
    };
    if (const DeclarativeUI::IParameterController* own = GetParamController(0))
    {
        TooltipEntry entry = entryOf(*own);
        if (mFeedbackState == 1 || mFeedbackState == 2)
        {
            entry.mText = mFeedbackState == 2 ? "On" : "Off";
            if (!mModulationMode)
                entry.mText += " (Controlled by an ASSIGN source)";
        }
        else
        {
            entry.mText = own->GetValueText();
            entry.mValueNumber = juce::String(own->GetNormalizedValue(), 3).toStdString();
        }
        entries.push_back(entry);
    }
    if (mModulationMode)
        if (const DeclarativeUI::IParameterController* amount = GetParamController(1))
        {
            TooltipEntry entry = entryOf(*amount);
            entry.mText = AmountValue() > 0.0f ? "On" : "Off";
            entries.push_back(entry);
        }
}

void ModulableButton::ToggleAmount()
{
    SetParamValue(1, AmountValue() > 0.0f ? 0.0f : 1.0f);
}

void ModulableButton::UpdateEnablement()
{
    setEnabled(mModulationMode || mFeedbackState == 0 || mFeedbackState == 3);
    repaint();
}

void ModulableButton::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("ModulableButton parameter change", [&] {
        if (index == 1)
        {
            if (!mModulationMode)
                return;
            mHasModulationSignal(AmountValue() > 0.0f ? 1 : 0);
            repaint();
            return;
        }
        if (!mHasFeedbackParam || index != 2)
        {
            ButtonControlled::UpdateViewFromModel(index);
            return;
        }
        const DeclarativeUI::IParameterController* feedback = GetParamController(2);
        if (feedback == nullptr)
            return;
        const int state = feedback->GetDiscreteIndex();
        if (state == mFeedbackState)
            return;
        mFeedbackState = state;
        UpdateEnablement();
    });
}

void ModulableButton::UpdateAfterChildrenLoading()
{
    ButtonControlled::UpdateAfterChildrenLoading();
    if (mHasFeedbackParam)
        UpdateViewFromModel(2);
}

void ModulableButton::SetModulationMode(bool on)
{
    if (on == mModulationMode)
        return;
    mModulationMode = on;
    UpdateViewFromModel(1);
    UpdateEnablement();
    if (!on)
        mHasModulationSignal(0);
}

void ModulableButton::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("ModulableButton press", [&] {
        if (!isEnabled() || OfferPressToParameter(event))
            return;
        if (!mModulationMode)
        {
            Button::mouseDown(event);
            return;
        }
        if (IsTriggeredOnMouseDown())
            ToggleAmount();
        DeclarativeUI::SmartComponent::mouseDown(event);
    });
}

void ModulableButton::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("ModulableButton release", [&] {
        if (!isEnabled() || IsPressTakenByParameter())
            return;
        if (!mModulationMode)
        {
            ButtonControlled::mouseUp(event);
            return;
        }
        if (!IsTriggeredOnMouseDown())
            ToggleAmount();
        DeclarativeUI::SmartComponent::mouseUp(event);
    });
}

void ModulableButton::paint(juce::Graphics& g)
{
    DeclarativeUI::RunGuarded("ModulableButton paint", [&] {
        PaintFXLayer(g, 0);
        const juce::Image image = mFeedbackState == 1   ? GetImages().GetKeyImage(kAssignedOff)
                                  : mFeedbackState == 2 ? GetImages().GetKeyImage(kAssignedOn)
                                                        : GetStateImage(GetToggleState());
        PaintButton(g, image);
        if (mModulationMode && AmountValue() > 0.0f)
        {
            GetDrawable().FillShapeWithColour(g, mModColour);
            GetDrawable().PaintStroke(g);
        }
        PaintLearnOverlayInShape(g, GetMidiLearn(), -1, image, getLocalBounds());
        PaintFXLayer(g, 1);
    });
}
} // namespace Quilvane::JuceQuilvaneLib
