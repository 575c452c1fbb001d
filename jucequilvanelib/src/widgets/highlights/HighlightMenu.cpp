#include "widgets/highlights/HighlightMenu.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::vector<std::string> kMenuRoles = {"highlight-on", "highlight-edit", "highlight-hover"};
}

HighlightMenu::HighlightMenu(const std::string& name, bool isToggle,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParametersAttributes& declared, std::string watchedName)
    : Button(name, isToggle), IViewControlledWithParamList(generator, declared, kMenuRoles, this),
      ISmartComponentListener(name), mWatchedName(std::move(watchedName))
{
}

HighlightMenu::~HighlightMenu()
{
    if (mWatched != nullptr)
        mWatched->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
HighlightMenu::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const auto* watched = element->first_attribute("button");
    XMLUtils::RequireAttribute(watched, __FILE__, __LINE__, "button", name);
    const std::string watchedName = shared.Substitute(std::string(watched->value(), watched->value_size()));
    auto menu =
        std::make_unique<HighlightMenu>(name, attributes.mIsToggle, shared.mParamGenerator, declared, watchedName);
    for (const std::size_t role : {kShow, kEdit, kHover})
        menu->RequireParameter(name, role);
    menu->RegisterSignal("RemoveAll", DeclarativeUI::e_void_void, &menu->mRemoveAll);
    menu->SetToggleAttributes(attributes);
    return menu;
}

void HighlightMenu::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    Button::InitAfterAllGUILoaded(shared);
    const auto found = shared.mComponents.find(mWatchedName);
    if (found != shared.mComponents.end() && found->second != nullptr)
    {
        mWatched = found->second;
        mWatched->AddListener(this);
    }
    DeclarativeUI::SmartComponent* popup =
        DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", SmartComponent::GetName(), "");
    mPopup = dynamic_cast<IMessagePopup*>(popup);
    if (mPopup == nullptr)
        QUILVANE_THROW("[HighlightMenu] " + SmartComponent::GetName() +
                       ": the component MessagePopup is no message popup");
}

juce::PopupMenu HighlightMenu::BuildMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Sound Design Tips");
    menu.addItem(kShowTips, "Show Tips", true, IsOn(kShow));
    menu.addItem(kEditTips, "(Advanced) Edit Tips", true, IsOn(kEdit));
    menu.addSeparator();
    menu.addItem(kRemoveAll, "Remove All", true, false);
    return menu;
}

void HighlightMenu::ShowMenu()
{
    const int chosen = BuildMenu().showAt(this);
    ApplyChoice(chosen);
}

void HighlightMenu::ApplyChoice(int item)
{
    switch (item)
    {
    case kShowTips:
        SetParamValue(kShow, IsOn(kShow) ? 0.0f : 1.0f);
        break;
    case kEditTips:
        if (IsOn(kEdit))
        {
            SetParamValue(kEdit, 0.0f);
        }
        else
        {
            // Entering the edit mode also shows the tips.
            SetParamValue(kEdit, 1.0f);
            SetParamValue(kShow, 1.0f);
        }
        break;
    case kRemoveAll:
        if (mPopup == nullptr)
            return;
        mPopup->SetType(IMessagePopup::kDelete);
        if (auto* text = mPopup->GetMessageComponent())
            text->setVisible(true);
        mPopup->SetMessage(kRemoveMessage);
        mPopup->SetButton(
            0, "Ok",
            [this] {
                mRemoveAll();
                return true;
            },
            true);
        mPopup->SetButton(
            1, "Cancel", [] { return true; }, true);
        mPopup->Show();
        break;
    default:
        break;
    }
}

void HighlightMenu::mouseDown(const juce::MouseEvent& event)
{
    Button::mouseDown(event);
    // A disabled menu still opens.
    ShowMenu();
}

void HighlightMenu::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == mWatched && mWatched != nullptr)
        SetParamValue(kHover, GetRoleValue(kShow));
}

void HighlightMenu::OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (component != mWatched || mWatched == nullptr)
        return;
    SetParamValue(kHover, 1.0f);
    if (mDiscreteChanged != nullptr)
        (*mDiscreteChanged)(1);
}

void HighlightMenu::OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (component != mWatched || mWatched == nullptr)
        return;
    SetParamValue(kHover, 0.0f);
    if (mDiscreteChanged != nullptr)
        (*mDiscreteChanged)(0);
}

bool HighlightMenu::RegisterSignalImpl(const std::string& name)
{
    if (name != "DiscreteParameterValueChanged")
        return Button::RegisterSignalImpl(name);
    mDiscreteChanged = std::make_unique<DeclarativeUI::SignalOf<void(int)>>();
    RegisterSignal(name, DeclarativeUI::e_void_int, mDiscreteChanged.get());
    return true;
}

void HighlightMenu::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mWatched)
        mWatched = nullptr;
}

void RegisterHighlightMenu(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("highlightmenu", {DeclarativeUI::WidgetRegistry::Adapt(&HighlightMenu::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
