#include "DeclarativeUI/Tooltip.h"

#include "DeclarativeUI/IHidesTooltipOnClick.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/MessageManager.h"
#include "DeclarativeUI/SmartComponent.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
// ------------------------------------------------------------------------ bubble

Tooltip::Tooltip()
{
    setAlwaysOnTop(true);
    setComponentEffect(nullptr);
}

Tooltip::~Tooltip()
{
    stopTimer();
}

void Tooltip::ShowText(juce::Component& target, const std::string& text)
{
    mText = juce::String(text);
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.setLineSpacing(0.0f);
    attributed.append(mText, juce::Font(14.0f));
    mLayout.createLayout(attributed, 256.0f, 10000000.0f);
    setPosition(&target, 15, 10);
    toFront(false);
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::ScheduleHide(int delayMs)
{
    mHideTime = delayMs > 0 ? juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(delayMs) : 0;
    if (!isTimerRunning())
        startTimer(77);
}

void Tooltip::mouseDown(const juce::MouseEvent& /*event*/)
{
    mHideTime = 0;
    if (!isTimerRunning())
        startTimer(77);
}

void Tooltip::getContentSize(int& width, int& height)
{
    width = static_cast<int>(mLayout.getWidth() + 16.0f);
    height = static_cast<int>(mLayout.getHeight() + 16.0f);
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    mLayout.draw(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

void Tooltip::timerCallback()
{
    if (mHideTime == 0 || juce::Time::getMillisecondCounter() < mHideTime)
        return;
    stopTimer();
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, 150);
    setVisible(false);
}

// ------------------------------------------------------------------------ common part

TooltipManagerBase::TooltipManagerBase(juce::Component* target)
    : ISmartComponentListener("Tooltip_Listener"), mTarget(target)
{
}

TooltipManagerBase::~TooltipManagerBase()
{
    stopTimer();
}

MessageManager* TooltipManagerBase::GetEffectiveManager() const
{
    auto* manager = dynamic_cast<MessageManager*>(mTarget.getComponent());
    if (manager == nullptr)
        return nullptr;
    return manager->GetDelegate() != nullptr ? manager->GetDelegate() : manager;
}

void TooltipManagerBase::HideTooltip(int delayMs)
{
    if (isTimerRunning())
        stopTimer();
    if (mCurrent == nullptr)
        return;
    if (MessageManager* manager = GetEffectiveManager())
        manager->HideTooltip();
    else if (auto* bubble = dynamic_cast<Tooltip*>(mTarget.getComponent()))
        bubble->ScheduleHide(delayMs);
    mCurrent = nullptr;
}

void TooltipManagerBase::timerCallback()
{
    if (mCurrent != nullptr)
    {
        if (!IsRegistered(mCurrent))
            QUILVANE_LOG_AT("gui", CLog::kError, "timerCallback", "Component ", mCurrent->GetName(),
                            " not found in map, should never happen");
        else
            DisplayCurrent();
    }
    StartPolling();
}

void TooltipManagerBase::RestartPanelDelay(MessageManager& manager, SmartComponent& component)
{
    ITooltipPanel& panel = manager.GetPopup();
    panel.StopDelay();
    panel.StartDelay(component.GetTooltip().GetSettings().mDelayMs);
}

// ------------------------------------------------------------------------ template

template <class T>
TooltipManager<T>::~TooltipManager()
{
    HideTooltip(50);
    for (auto& [component, item] : mRegistry)
        component->RemoveListener(this);
    mRegistry.clear();
    mComponents.clear();
}

template <class T>
void TooltipManager<T>::Register(SmartComponent* component, T* item)
{
    if (component == nullptr || item == nullptr || !mRegistry.emplace(component, item).second)
        return;
    mComponents.insert(component);
    component->AddListener(this);
}

template <class T>
T* TooltipManager<T>::Find(SmartComponent* component) const
{
    const auto found = mRegistry.find(component);
    return found != mRegistry.end() ? found->second : nullptr;
}

template <class T>
void TooltipManager<T>::DisplayCurrent()
{
    if (T* item = Find(mCurrent))
        DisplayTooltip(item);
}

template <class T>
void TooltipManager<T>::OnMouseEnter(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    mCurrent = component;
    timerCallback();
}

template <class T>
void TooltipManager<T>::OnMouseExit(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
    HideTooltip(50);
}

template <class T>
void TooltipManager<T>::OnMouseDrag(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (isTimerRunning())
        return;
    mCurrent = component;
    StartPolling();
}

template <class T>
void TooltipManager<T>::OnClick(SmartComponent* component)
{
    if (dynamic_cast<IHidesTooltipOnClick*>(component) != nullptr)
    {
        HideTooltip(50);
        if (mTarget != nullptr)
        {
            mTarget->setVisible(false);
            mTarget->repaint();
        }
        mCurrent = nullptr;
        return;
    }
    mCurrent = component;
    timerCallback();
}

template <class T>
void TooltipManager<T>::OnDoubleClick(SmartComponent* component)
{
    mCurrent = component;
    timerCallback();
}

template <class T>
void TooltipManager<T>::OnComponentDeleted(SmartComponent* component)
{
    // The component is half gone: only its address is used from here on.
    if (mCurrent == component)
        HideTooltip(50);
    mRegistry.erase(component);
    mComponents.erase(component);
}

template class TooltipManager<SmartComponent>;
template class TooltipManager<IViewControlled>;

// ------------------------------------------------------------------------ texts

TextTooltipManager::TextTooltipManager(std::unique_ptr<Tooltip> bubble) : TooltipManager(bubble.get())
{
    KeepBubble(std::move(bubble));
}

TextTooltipManager::~TextTooltipManager() = default;

void TextTooltipManager::OnMouseDrag(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
}

void TextTooltipManager::OnMouseEnter(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!IsEnabled())
        return;
    if (MessageManager* manager = GetEffectiveManager(); manager != nullptr && manager->IsTextPopupActive())
    {
        if (IsRegistered(component))
        {
            manager->SetTooltipAllowed(true);
            manager->PrepareTooltip(component);
            RestartPanelDelay(*manager, *component);
        }
        else
        {
            manager->SetTooltipAllowed(false);
        }
    }
    TooltipManager::OnMouseEnter(component, event);
}

void TextTooltipManager::DisplayTooltip(SmartComponent* component)
{
    if (!IsEnabled() || component == nullptr)
        return;
    const std::string& text = component->GetTooltip().GetText();
    if (MessageManager* manager = GetEffectiveManager())
    {
        manager->ShowDescription(text);
        if (manager->IsTextPopupActive())
        {
            TooltipEntry entry;
            entry.mText = text;
            entry.mColour = manager->GetPopupTextColour().getARGB();
            manager->ShowTooltip({entry}, component->GetTooltip().GetSettings().mContainer);
        }
        return;
    }
    if (auto* bubble = dynamic_cast<Tooltip*>(mTarget.getComponent()))
        bubble->ShowText(*component, text);
}

// ------------------------------------------------------------------------ parameters

ParamTooltipManager::~ParamTooltipManager() = default;

IViewControlled* ParamTooltipManager::ControlOf(SmartComponent* component) const
{
    if (auto* control = dynamic_cast<IViewControlled*>(component))
        return control;
    return Find(component);
}

void ParamTooltipManager::ShowForControl(SmartComponent* component)
{
    IViewControlled* control = ControlOf(component);
    if (control == nullptr || !control->GetTooltipFlag())
        return;
    mCurrent = component;
    DisplayTooltip(control);
    if (auto* controlled = dynamic_cast<MessageManagerControlled*>(GetEffectiveManager()))
        controlled->SetHoveredControl(control);
}

void ParamTooltipManager::OnMouseEnter(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    MessageManager* manager = GetEffectiveManager();
    if (manager == nullptr || !IsEnabled())
        return;
    if (manager->IsPopupActive())
    {
        if (IViewControlled* control = Find(component))
        {
            manager->SetTooltipAllowed(control->GetTooltipPanelFlag());
            if (control->GetTooltipPanelFlag())
            {
                manager->PrepareTooltip(component);
                RestartPanelDelay(*manager, *component);
            }
        }
        else
        {
            manager->SetTooltipAllowed(false);
        }
    }
    if (dynamic_cast<MessageManagerControlled*>(manager) != nullptr)
    {
        ShowForControl(component);
        return;
    }
    mCurrent = component;
    timerCallback();
}

void ParamTooltipManager::OnMouseExit(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    auto* controlled = dynamic_cast<MessageManagerControlled*>(GetEffectiveManager());
    if (controlled == nullptr)
    {
        HideTooltip(50);
        return;
    }
    IViewControlled* control = ControlOf(component);
    if (component != mCurrent || control == nullptr || !control->GetTooltipFlag())
        return;
    mCurrent = nullptr;
    DisplayTooltip(nullptr);
    controlled->SetHoveredControl(nullptr);
}

void ParamTooltipManager::OnMouseDrag(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    MessageManager* manager = GetEffectiveManager();
    if (manager == nullptr)
        return;
    manager->GetPopup().StopDelay();
    if (dynamic_cast<MessageManagerControlled*>(manager) != nullptr)
    {
        ShowForControl(component);
        return;
    }
    if (!isTimerRunning())
    {
        mCurrent = component;
        StartPolling();
    }
}

void ParamTooltipManager::OnMouseMove(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (dynamic_cast<MessageManagerControlled*>(GetEffectiveManager()) != nullptr && mCurrent != nullptr)
        ShowForControl(component);
}

void ParamTooltipManager::OnComponentDeleted(SmartComponent* component)
{
    // The message manager must not keep a control that is going away.
    if (auto* controlled = dynamic_cast<MessageManagerControlled*>(GetEffectiveManager()))
    {
        IViewControlled* control = Find(component);
        if (control != nullptr && controlled->GetHoveredControl() == control)
            controlled->SetHoveredControl(nullptr);
    }
    TooltipManager::OnComponentDeleted(component);
}

void ParamTooltipManager::DisplayTooltip(IViewControlled* control)
{
    MessageManager* manager = GetEffectiveManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    if (control == nullptr || !control->GetTooltipFlag())
    {
        manager->HideTooltip();
        return;
    }
    if (!manager->IsPopupActive())
        return;
    SmartComponent* owner = control->GetOwner();
    if (control->GetTooltipDescriptionFlag())
    {
        const int mode = manager->GetShowDescription();
        if (mode == 1)
            control->FillDescriptionEntries(mDescriptionEntries);
        else
            control->FillTooltipEntries(mDescriptionEntries);
        const bool titlesOnly = mode == 0 || (owner != nullptr && owner->GetTooltip().GetDisplayOnlyParamName());
        std::string line;
        for (const TooltipEntry& entry : mDescriptionEntries)
        {
            if (!line.empty())
                line += ", ";
            line += entry.mText.empty() || titlesOnly ? entry.mTitle : entry.mTitle + ": " + entry.mText;
        }
        if (mode == 2)
        {
            control->FillDescriptionEntries(mDescriptionEntries);
            std::string descriptions;
            for (const TooltipEntry& entry : mDescriptionEntries)
            {
                if (!descriptions.empty())
                    descriptions += ", ";
                descriptions += entry.mText;
            }
            if (!descriptions.empty())
                line = dynamic_cast<MessageManagerControlled*>(manager) != nullptr ? descriptions
                                                                                   : line + " [" + descriptions + "]";
        }
        manager->ShowDescription(line);
    }
    if (control->GetTooltipPanelFlag())
    {
        control->FillTooltipEntries(mPanelEntries);
        manager->ShowTooltip(mPanelEntries, owner != nullptr ? owner->GetTooltip().GetSettings().mContainer : nullptr);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
