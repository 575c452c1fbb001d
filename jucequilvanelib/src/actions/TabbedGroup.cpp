#include "actions/TabbedGroup.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::SignalType;

namespace
{
std::string InvalidIndexText(int index, const std::string& groupName)
{
    return "Idx " + std::to_string(index) + " not valid for tabbed button group " + groupName;
}

void SetVisible(DeclarativeUI::SmartComponent* component, bool visible)
{
    if (component != nullptr)
        component->setVisible(visible);
}
} // namespace

// ---------------------------------------------------------------- TabbedGroup

TabbedGroup::TabbedGroup(const std::string& name, bool setActiveOnShow)
    : ISmartComponentListener(name), mSetActiveOnShow(setActiveOnShow), mAlive(std::make_shared<TabbedGroup*>(this))
{
    RegisterSignal("ActivePageChanged", DeclarativeUI::e_void_int, &mActivePageChanged);
    std::weak_ptr<TabbedGroup*> alive = mAlive;
    RegisterSlot("SetActivePage", DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([alive](int index) {
                     if (const auto group = alive.lock())
                         (*group)->SelectPageSafely(index, true);
                 }));
}

TabbedGroup::~TabbedGroup()
{
    for (const Page& page : mPages)
        if (page.mButton != nullptr)
            page.mButton->RemoveListener(this);
}

DeclarativeUI::ISmartComponentListener* TabbedGroup::Create(const Node* element, const std::string& name,
                                                            DeclarativeUI::SShared& shared)
{
    const Node* defaultChild = FindDefaultChild(element);
    if (defaultChild != nullptr && defaultChild->first_attribute("param") != nullptr)
        return TabbedGroupControlled::Create(element, name, shared);
    return new TabbedGroup(name, ReadSetActiveOnShow(element, shared));
}

TabbedGroup::Node* TabbedGroup::FindDefaultChild(const Node* element)
{
    return element != nullptr ? element->first_node("default") : nullptr;
}

bool TabbedGroup::ReadSetActiveOnShow(const Node* element, DeclarativeUI::SShared& shared)
{
    return XMLUtils::GetBoolAttribute("set-active-on-show", element, nullptr, shared, true);
}

void TabbedGroup::AddConnection(ButtonBase* button, std::vector<SmartComponent*> components,
                                SmartComponent* offComponent)
{
    if (mOffComponent != nullptr)
        QUILVANE_THROW(
            "Cannot add another connection when using a tabbed group controlled by one toggle for component " + mName);
    const int index = static_cast<int>(mPages.size());
    mPages.push_back(Page{button, std::move(components), offComponent});
    mOffComponent = offComponent;
    if (button != nullptr)
    {
        button->AddListener(this);
        mComponents.insert(button);
    }
    std::weak_ptr<TabbedGroup*> alive = mAlive;
    RegisterSlot("ShowPage" + std::to_string(index), DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([alive, index]() {
                     if (const auto group = alive.lock())
                         (*group)->SelectPageSafely(index, true);
                 }));
}

void TabbedGroup::CheckPageControl(SmartComponent* control, const std::string& groupName)
{
    if (control != nullptr && dynamic_cast<ButtonBase*>(control) == nullptr)
        QUILVANE_THROW("Controller (" + control->GetName() + ") on group " + groupName +
                       " should be a ButtonBase object (button, ibutton)");
}

void TabbedGroup::AddPage(SmartComponent* control, std::vector<SmartComponent*> components,
                          SmartComponent* offComponent)
{
    CheckPageControl(control, mName);
    AddConnection(dynamic_cast<ButtonBase*>(control), std::move(components), offComponent);
}

void TabbedGroup::ShowDefaultComponent(SmartComponent* component)
{
    if (mPages.size() == 1)
    {
        SetSinglePageState(component != mOffComponent);
        return;
    }
    if (mPages.empty() || !mSetActiveOnShow)
        return;
    for (std::size_t i = 0; i < mPages.size(); ++i)
        for (SmartComponent* onPage : mPages[i].mComponents)
            if (onPage == component)
            {
                TabbedGroup::SetActivePage(static_cast<int>(i), false);
                break;
            }
}

void TabbedGroup::ShowDefaultPage(int index)
{
    if (mSetActiveOnShow)
        SetActivePage(index, false);
}

void TabbedGroup::SetActivePage(int index, bool fromUser)
{
    if (mPages.size() == 1)
    {
        SetSinglePageState(index > 0);
        if (fromUser)
            OnPageChosen(index > 0 ? 1 : 0);
        return;
    }
    if (index < 0 || index >= static_cast<int>(mPages.size()))
        QUILVANE_THROW(InvalidIndexText(index, mName));
    if (mSwitching)
        return;
    mSwitching = true;
    mActivePage = index;
    // Hide the other pages first: a component on several pages stays shown.
    for (int i = 0; i < static_cast<int>(mPages.size()); ++i)
        if (i != index)
        {
            for (SmartComponent* component : mPages[i].mComponents)
                SetVisible(component, false);
            if (mPages[i].mButton != nullptr)
                mPages[i].mButton->SetToggleState(false);
        }
    for (SmartComponent* component : mPages[index].mComponents)
        SetVisible(component, true);
    if (mPages[index].mButton != nullptr)
        mPages[index].mButton->SetToggleState(true);
    mSwitching = false;
    mActivePageChanged(index);
    if (fromUser)
        OnPageChosen(index);
}

void TabbedGroup::SetSinglePageState(bool on)
{
    if (mPages.empty() || mSwitching)
        return;
    mSwitching = true;
    mActivePage = on ? 0 : -1;
    Page& page = mPages.front();
    for (SmartComponent* component : page.mComponents)
        SetVisible(component, on);
    SetVisible(page.mOffComponent, !on);
    if (page.mButton != nullptr)
        page.mButton->SetToggleState(on);
    mSwitching = false;
    mActivePageChanged(on ? 1 : 0);
}

void TabbedGroup::SelectPageSafely(int index, bool fromUser)
{
    if (mPages.size() != 1 && (index < 0 || index >= static_cast<int>(mPages.size())))
    {
        CLog::LogParts("gui", CLog::kWarning, InvalidIndexText(index, mName));
        return;
    }
    SetActivePage(index, fromUser);
}

void TabbedGroup::OnClick(SmartComponent* component)
{
    for (int i = 0; i < static_cast<int>(mPages.size()); ++i)
    {
        ButtonBase* button = mPages[i].mButton;
        if (button == nullptr || button != component)
            continue;
        if (mPages.size() == 1)
        {
            const bool on = button->GetToggleState();
            SetSinglePageState(on);
            OnPageChosen(on ? 1 : 0);
        }
        else
        {
            SetActivePage(i, true);
        }
        return;
    }
}

void TabbedGroup::OnComponentDeleted(SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (Page& page : mPages)
    {
        if (page.mButton == component)
            page.mButton = nullptr;
        if (page.mOffComponent == component)
            page.mOffComponent = nullptr;
        std::replace(page.mComponents.begin(), page.mComponents.end(), component,
                     static_cast<SmartComponent*>(nullptr));
    }
    if (mOffComponent == component)
        mOffComponent = nullptr;
}

// ---------------------------------------------------------------- TabbedGroupControlled

TabbedGroupControlled::TabbedGroupControlled(const std::string& name, bool setActiveOnShow,
                                             std::unique_ptr<DeclarativeUI::IParameterController> controller)
    : TabbedGroup(name, setActiveOnShow), mController(std::move(controller))
{
    if (mController != nullptr)
        mController->SetChangeCallback([this]() { FollowParameter(); });
}

TabbedGroupControlled::~TabbedGroupControlled()
{
    if (mController != nullptr)
        mController->SetChangeCallback(nullptr);
}

DeclarativeUI::ISmartComponentListener* TabbedGroupControlled::Create(const Node* element, const std::string& name,
                                                                      DeclarativeUI::SShared& shared)
{
    return new TabbedGroupControlled(name, ReadSetActiveOnShow(element, shared), ReadParameter(element, shared));
}

std::unique_ptr<DeclarativeUI::IParameterController>
TabbedGroupControlled::ReadParameter(const Node* element, DeclarativeUI::SShared& shared)
{
    const Node* defaultChild = FindDefaultChild(element);
    if (defaultChild == nullptr || shared.mParamGenerator == nullptr)
        return nullptr;
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(defaultChild, "param", shared);
    if (ids.empty())
        return nullptr;
    return shared.mParamGenerator->CreateParameterController(ids.front(), 0, nullptr);
}

int TabbedGroupControlled::GetItemCount() const
{
    return mController != nullptr ? mController->GetNbDiscreteValues() : 0;
}

void TabbedGroupControlled::FinishBuild()
{
    const int items = GetItemCount();
    const int pages = static_cast<int>(mPages.size());
    if (pages == 1 && items != 2)
        QUILVANE_THROW("Parameter used for tabbed group '" + mName +
                       "' with 2 elements should have 2 items instead of " + std::to_string(items));
    if (pages > 1 && items != pages)
        QUILVANE_THROW("There is not as many parameter id as buttons in the tabbed group '" + mName +
                       "'. comp: " + std::to_string(pages) + " param: " + std::to_string(items));
}

void TabbedGroupControlled::OnGUIBuilt()
{
    FollowParameter();
}

void TabbedGroupControlled::FollowParameter()
{
    if (mController == nullptr || mPages.empty())
        return;
    const int index = mController->GetDiscreteIndex();
    if (mPages.size() == 1)
        SetSinglePageState(index > 0);
    else
        SelectPageSafely(index, false);
}

void TabbedGroupControlled::OnPageChosen(int index)
{
    if (mController == nullptr)
        return;
    const int items = GetItemCount();
    const float value = items > 1 ? static_cast<float>(index) / static_cast<float>(items - 1) : 0.f;
    if (mController->GetDiscreteIndex() != index)
        mController->SetNormalizedValue(value);
}

// ---------------------------------------------------------------- resizable and sliding groups

DeclarativeUI::ISmartComponentListener* ResizableTabbedGroup::Create(const Node* element, const std::string& name,
                                                                     DeclarativeUI::UIBuilder& builder)
{
    DeclarativeUI::SShared& shared = builder.GetShared();
    const bool setActiveOnShow = ReadSetActiveOnShow(element, shared);
    const Node* defaultChild = FindDefaultChild(element);
    if (defaultChild != nullptr && defaultChild->first_attribute("param") != nullptr)
        return new ResizableTabbedGroupControlled(name, setActiveOnShow,
                                                  TabbedGroupControlled::ReadParameter(element, shared));
    auto group = std::make_unique<ResizableTabbedGroup>(name, setActiveOnShow);
    group->ReadResizeAttributes(element, builder);
    return group.release();
}

void ResizableTabbedGroup::ReadResizeAttributes(const Node* element, DeclarativeUI::UIBuilder& builder)
{
    if (const auto* base = element->first_attribute("base-component"))
        mResize.mBaseComponent = builder.FindComponent(base->value());
    const auto& constants = builder.GetShared().mNumericConstants;
    const auto readInt = [&](const char* attributeName, int& value) {
        if (const auto* attribute = element->first_attribute(attributeName))
        {
            ArithmeticExpression::View view{attribute->value()};
            value = static_cast<int>(ArithmeticExpression::Evaluate(view, constants));
        }
    };
    readInt("base-w", mResize.mBaseWidth);
    readInt("base-h", mResize.mBaseHeight);
    readInt("resize-flags", mResize.mResizeFlags);
}

DeclarativeUI::ISmartComponentListener*
SlidingTabbedGroupControlled::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return new SlidingTabbedGroupControlled(name, ReadSetActiveOnShow(element, shared),
                                            TabbedGroupControlled::ReadParameter(element, shared));
}

void RegisterTabbedGroupActions(DeclarativeUI::ActionFactory& factory)
{
    factory.RegisterShared("tabbed_group", &TabbedGroup::Create);
    factory.Register("resizable_tabbed_group", &ResizableTabbedGroup::Create);
    factory.RegisterShared("sliding_tabbed_group", &SlidingTabbedGroupControlled::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
