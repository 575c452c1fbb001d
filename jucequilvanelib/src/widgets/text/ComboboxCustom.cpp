#include "widgets/text/ComboboxCustom.h"

#include "widgets/common/PressHook.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/frame/ATopLevelComponent.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "CException.h"
#include "CLog.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
constexpr const char* kComboboxCustomSource = "jucequilvanelib/src/widgets/text/ComboboxCustom";

void ShowPopup(DeclarativeUI::SmartComponent& popup, bool show)
{
    if (auto* topLevel = dynamic_cast<ATopLevelComponent*>(&popup))
        show ? topLevel->Show() : topLevel->Hide();
    else
        popup.setVisible(show);
}
} // namespace

ComboboxCustom::ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               unsigned paramId, DeclarativeUI::SmartComponent* popup)
    : Combobox(name, generator, {paramId}), ISmartComponentListener(name + "_Listener"), mCustomComp(popup)
{
    Init();
}

ComboboxCustom::~ComboboxCustom()
{
    StopListening();
}

void ComboboxCustom::StopListening()
{
    for (ButtonBase* item : mItems)
        if (item != nullptr)
            item->RemoveListener(this);
    mItems.clear();
    if (mCustomComp != nullptr)
        mCustomComp->RemoveListener(this);
    if (mCloseButton != nullptr)
        mCloseButton->RemoveListener(this);
    mCustomComp = nullptr;
    mCloseButton = nullptr;
}

std::unique_ptr<DeclarativeUI::SmartComponent> ComboboxCustom::CreateFromXML(const Node* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                             DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    if (XMLUtils::FindAttributeWithFallback("custom-comp", element, style) == nullptr)
        throw CException("Attribute (custom-comp) required not defined", kComboboxCustomSource, __LINE__);
    const std::string popupName = XMLUtils::GetExpandedAttribute(element, "custom-comp", shared, "", style);
    if (shared.mRootComponent == nullptr || shared.mRootComponent->GetChildEntries().empty())
        throw CException("The RootComponent has not yet loaded its children so the custom component " + popupName +
                             " cannot be found. \nPlease move the custom component definition outside of this "
                             "component",
                         kComboboxCustomSource, __LINE__);
    const auto found = shared.mComponents.find(popupName);
    if (found == shared.mComponents.end())
        throw CException("The custom component " + popupName + " has not been found.", kComboboxCustomSource, __LINE__);
    const unsigned paramId = declared.mMainParamId >= 0 ? static_cast<unsigned>(declared.mMainParamId)
                                                        : DeclarativeUI::RequireMainParamId(element, name, shared);
    auto combobox = std::make_unique<ComboboxCustom>(name, shared.mParamGenerator, paramId, found->second);
    combobox->SetComboboxAttributes(element, shared);
    combobox->InitMidiLearn(midi);
    const std::vector<std::string> containers =
        DeclarativeUI::UIBuilderUtils::GetAttributeList(shared, "rf-container-ref", element, style, ";");
    DeclarativeUI::ReferencePosition& rule = combobox->mReferencePosition;
    if (!containers.empty())
    {
        rule.mReferences.clear();
        rule.mContainerNames = containers;
        for (const std::string& container : containers)
            if (const auto reference = shared.mComponents.find(container); reference != shared.mComponents.end())
                rule.mReferences[name] = reference->second;
    }
    DeclarativeUI::ReadReferencePosition(rule, element, style, name, shared);
    combobox->ReadCustomAttributes(element, style, shared);
    return combobox;
}

void ComboboxCustom::ReadCustomAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    const auto above = [&](const char* name, bool fallback) {
        if (XMLUtils::FindAttributeWithFallback(name, element, style) == nullptr)
            return fallback;
        const double value =
            XMLUtils::GetDoubleConstant(XMLUtils::GetExpandedAttribute(element, name, shared, "", style), shared);
        return std::trunc(value) > 0.0;
    };
    mCloseOnClick = above("close-on-click", true);
    mSetItemText = XMLUtils::GetBoolAttribute("set-item-text", element, style, shared, false);
    mCustomCompText = XMLUtils::GetExpandedAttribute(element, "custom-comp-text", shared, "", style);
    mCloseOnDoubleClick = above("close-on-double-click", false);
    mItemUseTextArray = XMLUtils::GetBoolAttribute("item-use-text-array", element, style, shared, false);
}

void ComboboxCustom::Init()
{
    if (mCustomComp == nullptr)
        throw CException("The window associated to ComboboxCustom " + GetName() +
                             " has not been found. It needs to be defined in the root XML",
                         kComboboxCustomSource, __LINE__);
    mCustomCompHandler = dynamic_cast<ReferencePositionHandler*>(mCustomComp);
    if (mCustomCompHandler == nullptr)
        throw CException("The window associated to ComboboxCustom " + GetName() +
                             " needs to be a ReferencePositionHandler.",
                         kComboboxCustomSource, __LINE__);
    mCustomComp->AddListener(this);
    mReferencePosition.mReferences[GetName()] = this;
    mReferencePosition.mReferenceName = GetName();
    mCloseButton = dynamic_cast<ButtonBase*>(mCustomComp->FindChild(mCustomComp->GetName() + "_Close", true));
    if (mCloseButton != nullptr)
        mCloseButton->AddListener(this);
}

bool ComboboxCustom::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "OpenCustomComp")
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this](const std::string&) { OpenCustomComp(); }));
    else if (name == "OpenCustomCompVoid")
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { OpenCustomComp(); }));
    else if (name == "CloseCustomComp")
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { CloseCustomComp(); }));
    else
        return Combobox::RegisterSlotImpl(name);
    return true;
}

void ComboboxCustom::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::IParameterController* controller = Controller();
    if (OfferPress(controller, event))
        return;
    const bool valid = controller != nullptr;
    if (IsMouseEnabled() && valid && !TextArray().empty())
    {
        const auto listeners = mListeners;
        for (DeclarativeUI::ISmartComponentListener* listener : listeners)
            listener->OnClick(this);
        OpenCustomComp();
        return;
    }
    CLog::LogParts("parameters", CLog::kError, "\n[LOG] ## ", "isMouseEnabled()", " = ", IsMouseEnabled() ? 1 : 0,
                   "\n[LOG] ## ", "GetParameterController().IsValid()", " = ", valid ? 1 : 0);
}

void ComboboxCustom::OpenCustomComp()
{
    mIsOpen = true;
    const DeclarativeUI::IParameterController* controller = Controller();
    if (controller != nullptr && static_cast<std::size_t>(controller->GetNbDiscreteValues()) != mItems.size())
        CollectItemButtons();
    RefreshItems();
    if (mCustomComp == nullptr)
        return;
    mCustomCompHandler->mReferencePosition = mReferencePosition;
    ShowPopup(*mCustomComp, true);
}

void ComboboxCustom::CloseCustomComp()
{
    if (mCustomComp != nullptr)
        ShowPopup(*mCustomComp, false);
}

void ComboboxCustom::CollectItemButtons()
{
    for (ButtonBase* item : mItems)
        if (item != nullptr)
            item->RemoveListener(this);
    mItems.clear();
    const DeclarativeUI::IParameterController* controller = Controller();
    const int n = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    if (n < 1 || mCustomComp == nullptr)
        return;
    const std::vector<std::string> texts = TextArray();
    for (int i = 0; i < n; ++i)
    {
        const std::string suffix = mItemUseTextArray && static_cast<std::size_t>(i) < texts.size()
                                       ? "_" + texts[static_cast<std::size_t>(i)]
                                       : "_Item" + std::to_string(i + 1);
        auto* button = dynamic_cast<ButtonBase*>(mCustomComp->FindChild(mCustomComp->GetName() + suffix, true));
        if (button != nullptr)
            button->AddListener(this);
        mItems.push_back(button);
    }
}

void ComboboxCustom::RefreshItems()
{
    if (!mCustomCompText.empty() && mCustomComp != nullptr)
        mCustomComp->SetText(mCustomCompText);
    const int selected = GetParamIdxDisplayed();
    const std::vector<std::string> texts = TextArray();
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        ButtonBase* item = mItems[i];
        if (item == nullptr)
            continue;
        item->SetToggleState(static_cast<int>(i) == selected);
        item->setEnabled(i >= mDisabledItems.size() || !mDisabledItems[i]);
        item->setVisible(i >= mParamToDisplay.size() || mParamToDisplay[i] != -1);
        if (mSetItemText && i < texts.size())
            item->SetText(texts[i]);
    }
    if (selected >= 0 && static_cast<std::size_t>(selected) < mItems.size() &&
        mItems[static_cast<std::size_t>(selected)] != nullptr)
        mItems[static_cast<std::size_t>(selected)]->SetToggleState(true);
}

void ComboboxCustom::ChooseItems(DeclarativeUI::SmartComponent* component, bool close)
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        if (mItems[i] == nullptr || mItems[i] != component)
            continue;
        const float value = IndexValue(static_cast<int>(i));
        if (DeclarativeUI::IParameterController* controller = Controller())
        {
            controller->SetNormalizedValue(value);
            Combobox::UpdateViewFromModel(0);
        }
        EmitValueWithId(value);
        if (close)
        {
            CloseCustomComp();
            mIsOpen = false;
        }
        else
            RefreshItems();
        EmitClickOnItemIndex(static_cast<int>(i));
    }
}

void ComboboxCustom::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (!mIsOpen || component == nullptr)
        return;
    if ((mCloseOnClick && component == mCustomComp) || (mCloseButton != nullptr && component == mCloseButton))
    {
        CloseCustomComp();
        mIsOpen = false;
        return;
    }
    ChooseItems(component, !mCloseOnDoubleClick);
}

void ComboboxCustom::OnDoubleClick(DeclarativeUI::SmartComponent* component)
{
    if (mIsOpen && mCloseOnDoubleClick)
        ChooseItems(component, true);
}

void ComboboxCustom::OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing)
{
    if (mIsOpen && component == mCustomComp && !showing)
        mIsOpen = false;
}

void ComboboxCustom::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    // Whichever watched component goes, the popup's parts are no longer trusted.
    for (ButtonBase* item : mItems)
        if (item != nullptr && item != component)
            item->RemoveListener(this);
    if (mCustomComp != nullptr && mCustomComp != component)
        mCustomComp->RemoveListener(this);
    if (mCloseButton != nullptr && mCloseButton != component)
        mCloseButton->RemoveListener(this);
    mItems.clear();
    mCustomComp = nullptr;
    mCloseButton = nullptr;
    mIsOpen = false;
}

void ComboboxCustom::UpdateAfterChildrenLoading()
{
    CollectItemButtons();
    Combobox::UpdateAfterChildrenLoading();
    if (mCustomComp != nullptr)
        DeclarativeUI::InitRefPosition(mReferencePosition, *mCustomComp);
}

void ComboboxCustom::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    UpdateTextBounds();
    if (!mIsOpen || mCustomComp == nullptr || !mReferencePosition.mChangeComponentPosition)
        return;
    juce::Component* parent = mCustomComp->getParentComponent();
    if (parent == nullptr)
        return;
    mCustomComp->setBounds(static_cast<int>(static_cast<float>(parent->getWidth()) * mReferencePosition.mPositionX),
                           static_cast<int>(static_cast<float>(parent->getHeight()) * mReferencePosition.mPositionY),
                           mCustomComp->getWidth(), mCustomComp->getHeight());
}

void ComboboxCustom::UpdateViewFromModel(int index)
{
    Combobox::UpdateViewFromModel(index);
    if (!mItems.empty() && mCustomComp != nullptr && mCustomComp->isVisible())
        RefreshItems();
}
} // namespace Quilvane::JuceQuilvaneLib
