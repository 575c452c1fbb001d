#include "actions/PanelActions.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
std::vector<unsigned> OptionalParam(const rapidxml::xml_node<>* element, ui::SShared& shared)
{
    if (element->first_attribute("param") == nullptr)
        return {};
    return ui::AddMultipleParameterNodes(element, "param", shared);
}

float NormalizedOfItem(const ui::IParameterController& controller, int item)
{
    const int count = controller.GetNbDiscreteValues();
    return count > 1 ? static_cast<float>(item) / static_cast<float>(count - 1) : 0.0f;
}
} // namespace

EnvelopePanelManager::EnvelopePanelManager(const std::string& name, ui::SShared& shared,
                                           const std::vector<unsigned>& ids, std::vector<ui::SmartComponent*> panels,
                                           std::vector<ui::SmartComponent*> buttons)
    : IViewControlled(shared.mParamGenerator, ids, nullptr, 0), ISmartComponentListener(name),
      mPanels(std::move(panels)), mButtons(std::move(buttons))
{
    RegisterSignal("PanelChanged", ui::e_void_int, &mPanelChanged);
    RegisterSlot(
        "Select", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](EnvelopePanelManager& self, int index) { self.Select(index); })));
    for (ui::SmartComponent* button : mButtons)
        button->AddListener(this);
    const ui::IParameterController* controller = GetParamController(0);
    Show(controller != nullptr ? controller->GetDiscreteIndex() : 0);
}

EnvelopePanelManager::~EnvelopePanelManager()
{
    for (ui::SmartComponent* button : mButtons)
        if (button != nullptr)
            button->RemoveListener(this);
}

std::vector<ui::SmartComponent*> EnvelopePanelManager::ReadButtons(const Node* element, const std::string& name,
                                                                   ui::SShared& shared, std::size_t panels,
                                                                   bool required)
{
    auto buttons = ActionSupport::ListedComponents(element, "button", name, shared);
    if ((required || !buttons.empty()) && buttons.size() != panels)
        QUILVANE_THROW(ActionSupport::TagOf(element) + " " + name + ": " + std::to_string(buttons.size()) +
                       " buttons for " + std::to_string(panels) + " panels");
    return buttons;
}

ui::ISmartComponentListener* EnvelopePanelManager::Create(const Node* element, const std::string& name,
                                                          ui::SShared& shared)
{
    auto panels = ActionSupport::ListedComponents(element, "panel", name, shared);
    auto buttons = ReadButtons(element, name, shared, panels.size(), false);
    return new EnvelopePanelManager(name, shared, OptionalParam(element, shared), std::move(panels),
                                    std::move(buttons));
}

ui::ISmartComponentListener* MsegPanelManager::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    auto panels = ActionSupport::ListedComponents(element, "panel", name, shared);
    auto buttons = ReadButtons(element, name, shared, panels.size(), false);
    return new MsegPanelManager(name, shared, OptionalParam(element, shared), std::move(panels), std::move(buttons));
}

ui::ISmartComponentListener* EnvelopeTabbedGroup::Create(const Node* element, const std::string& name,
                                                         ui::SShared& shared)
{
    auto panels = ActionSupport::ListedComponents(element, "panel", name, shared);
    auto buttons = ReadButtons(element, name, shared, panels.size(), true);
    return new EnvelopeTabbedGroup(name, shared, OptionalParam(element, shared), std::move(panels), std::move(buttons));
}

void EnvelopePanelManager::Select(int index)
{
    const std::size_t count = std::max(mPanels.size(), mButtons.size());
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return;
    if (ui::IParameterController* controller = GetParamController(0))
        SetParamValue(0, NormalizedOfItem(*controller, index));
    Show(index); // an edit of our own is not always reported back
}

void EnvelopePanelManager::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    if (const ui::IParameterController* controller = GetParamController(0))
        Show(controller->GetDiscreteIndex());
}

void EnvelopePanelManager::Show(int index)
{
    for (std::size_t i = 0; i < mPanels.size(); ++i)
        if (mPanels[i] != nullptr)
            mPanels[i]->setVisible(static_cast<int>(i) == index);
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (auto* button = dynamic_cast<ButtonBase*>(mButtons[i]))
            button->SetToggleState(static_cast<int>(i) == index);
    if (index == mCurrent)
        return;
    mCurrent = index;
    mPanelChanged(index);
}

void EnvelopePanelManager::OnClick(ui::SmartComponent* component)
{
    const auto found = std::find(mButtons.begin(), mButtons.end(), component);
    if (component != nullptr && found != mButtons.end())
        Select(static_cast<int>(found - mButtons.begin()));
}

void EnvelopePanelManager::OnComponentDeleted(ui::SmartComponent* component)
{
    std::replace(mPanels.begin(), mPanels.end(), component, static_cast<ui::SmartComponent*>(nullptr));
    std::replace(mButtons.begin(), mButtons.end(), component, static_cast<ui::SmartComponent*>(nullptr));
    ISmartComponentListener::OnComponentDeleted(component);
}

// ---------------------------------------------------------------- unison and polyphony

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& name, ui::SShared& shared, unsigned unisonId,
                                             unsigned polyId, int maxVoices)
    : IViewControlled(shared.mParamGenerator, {unisonId, polyId}, nullptr, 0), ISmartComponentListener(name),
      mMaxVoices(std::max(1, maxVoices))
{
}

ui::ISmartComponentListener* UnisonPolyConstrainer::Create(const Node* element, const std::string& name,
                                                           ui::SShared& shared)
{
    const unsigned unison = ActionSupport::NamedParam(element, "unison-param", name, shared);
    const unsigned poly = ActionSupport::NamedParam(element, "poly-param", name, shared);
    return new UnisonPolyConstrainer(name, shared, unison, poly, ActionSupport::Int(element, "max-voices", shared, 64));
}

int UnisonPolyConstrainer::CountOf(const ui::IParameterController& controller, int item)
{
    const auto names = controller.GetValueNames();
    if (item >= 0 && static_cast<std::size_t>(item) < names.size())
        if (const int count = std::atoi(names[static_cast<std::size_t>(item)].c_str()); count > 0)
            return count;
    return item + 1;
}

int UnisonPolyConstrainer::Voices(std::size_t entry) const
{
    const ui::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? CountOf(*controller, controller->GetDiscreteIndex()) : 1;
}

void UnisonPolyConstrainer::UpdateViewFromModel(int index)
{
    if (mAdjusting || index < 0 || index > 1)
        return;
    const auto changed = static_cast<std::size_t>(index);
    const std::size_t other = 1 - changed;
    ui::IParameterController* controller = GetParamController(other);
    if (controller == nullptr || Voices(changed) * Voices(other) <= mMaxVoices)
        return;
    int best = 0;
    for (int item = 0; item < controller->GetNbDiscreteValues(); ++item)
        if (CountOf(*controller, item) * Voices(changed) <= mMaxVoices &&
            CountOf(*controller, item) >= CountOf(*controller, best))
            best = item;
    mAdjusting = true;
    SetParamValue(other, NormalizedOfItem(*controller, best));
    mAdjusting = false;
}

void RegisterPanelActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("envelopepanelmanager", &EnvelopePanelManager::Create);
    factory.RegisterShared("msegpanelmanager", &MsegPanelManager::Create);
    factory.RegisterShared("env_tabbed_group", &EnvelopeTabbedGroup::Create);
    factory.RegisterShared("unisonpolyconstrainer", &UnisonPolyConstrainer::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
