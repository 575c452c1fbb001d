#include "DeclarativeUI/MessageManager.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "DeclarativeUI/AutoScrollLabel.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <climits>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
bool EndsWithAt(const std::string& text)
{
    return !text.empty() && text.back() == '@';
}
} // namespace

MessageManager::MessageManager(const std::string& name) : SmartComponent(name)
{
    // The widgets register the panel maker with the widget table.
    WidgetRegistry::Get();
    if (!ITooltipPanel::GetFactory())
        QUILVANE_THROW("MessageManager " + name + ": no tooltip panel maker is registered");
    mPanel = ITooltipPanel::GetFactory()(name + "_Popup");
    RegisterSlot("show-msg-window", e_void_string, SlotFunction<void(const std::string&)>([](const std::string&) {}));
    RegisterSlot("show-msg-notif", e_void_string,
                 SlotFunction<void(const std::string&)>([this](const std::string& text) { ShowDescription(text); }));
    RegisterSlot("ShowDescription", e_void_int, SlotFunction<void(int)>([this](int mode) { mShowDescription = mode; }));
    RegisterSignal("is-showing-tooltip", e_void_int, &mIsShowingTooltip);
    setInterceptsMouseClicks(false, true);
}

MessageManager::~MessageManager()
{
    stopTimer(kTimedMessageTimer);
    stopTimer(kEngineRequestTimer);
    // The panel is a member: it leaves whatever root it was shown in.
    if (auto* parent = GetPopupComponent().getParentComponent())
        parent->removeChildComponent(&GetPopupComponent());
}

std::unique_ptr<MessageManager> MessageManager::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                       SShared& shared)
{
    std::unique_ptr<MessageManager> made;
    if (element->first_node("multiple_params") != nullptr)
    {
        const ParametersAttributes declared = AddMultipleParameterNodes(element, name, shared, "param");
        std::vector<unsigned> ids;
        ids.reserve(declared.mParamIds.size());
        for (const int id : declared.mParamIds)
            ids.push_back(id < 0 ? IViewControlled::kInvalidParamId : static_cast<unsigned>(id));
        made = std::make_unique<MessageManagerControlled>(name, shared.mParamGenerator, ids);
    }
    else
    {
        made = std::make_unique<MessageManager>(name);
    }
    made->LoadAttributesFromXML(element, shared);
    return made;
}

void MessageManager::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                            SShared& shared)
{
    mShowDescription = XMLUtils::GetIntAttributeMax("show-description", element, nullptr, shared, 0, INT_MAX);
    mPopupActive = XMLUtils::GetBoolAttribute("popup-active", element, nullptr, shared, true);
    mTextPopupActive = XMLUtils::GetBoolAttribute("text-popup-active", element, nullptr, shared, false);
    if (auto colour = AColour::FindColourAttribute("popup-bg-color", element, style, shared))
        mPopupBgColour = *colour;
    // The manager's own drawable gives the panel its default text colour
    // (white when the drawable sets none), its font and its justification.
    // A colour that no drawable sets resolves to transparent black.
    if (const juce::Colour own = GetTextPart().GetColour(); own.getARGB() != 0x00000000u)
        mPopupTextColour = own;
    TakeTextLook();
    if (auto colour = AColour::FindColourAttribute("popup-text-color", element, style, shared))
        mPopupTextColour = *colour;
    mTooltipRootName = XMLUtils::GetExpandedAttribute(element, "tooltip-root", shared, {}, style);
}

void MessageManager::TakeTextLook()
{
    // The drawable's typeface at its size taken as the font's height (14 when
    // nothing sets a size), the height the panel is laid out by.
    const TextDrawable& text = GetTextPart();
    mFont = text.GetFont().withHeight(text.GetFontSize());
    mJustification = juce::Justification(text.GetJustification());
}

bool MessageManager::RegisterSignalImpl(const std::string& name)
{
    return SmartComponent::RegisterSignalImpl(name);
}

void MessageManager::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()); parent != nullptr && parent != mParent)
        mParent = parent;
}

void MessageManager::UpdateAfterChildrenLoading()
{
    if (mParent == nullptr)
        QUILVANE_THROW("The parent component of toplevel " + GetName() + " should be a smartcomponent");
    GetPopupComponent().setInterceptsMouseClicks(false, true);
    GetPopupComponent().SetRenderingContext(GetRenderingContext());
    SetContext(GetRenderingContext());
    TakeTextLook();
    mPanel->SetBackgroundColour(mPopupBgColour);
    mPanel->SetTextColour(mPopupTextColour);
    mPanel->SetJustification(mJustification);
    mPanel->SetFont(mFont);
}

void MessageManager::InitAfterAllGUILoaded(SShared& shared)
{
    if (mTooltipRootName.empty())
        mTooltipRoot = shared.mRootComponent;
    else
        mTooltipRoot = GetRequiredComponent(shared, mTooltipRootName, "messagemanager", {});
    const auto label = shared.mComponents.find(kDescriptionLabelName);
    mDescriptionLabel = label != shared.mComponents.end() ? dynamic_cast<AutoScrollLabel*>(label->second) : nullptr;
}

void MessageManager::EmitShowing(int showing)
{
    mIsShowingTooltip(showing);
}

void MessageManager::SetDescriptionText(const std::string& text)
{
    if (mDescriptionLabel == nullptr || mDescriptionLabel->GetText() == text)
        return;
    mDescriptionLabel->SetText(text);
    mDescriptionLabel->StartScrolling();
    mDescriptionLabel->repaint();
}

void MessageManager::ClearDescription()
{
    if (mDescriptionLabel == nullptr)
        return;
    mDescriptionLabel->SetText({});
    mDescriptionLabel->StopScrolling();
}

void MessageManager::ShowDescription(const std::string& text)
{
    if (mParent == nullptr || IsTimedMessageUp())
        return;
    SetDescriptionText(text);
    EmitShowing(1);
}

void MessageManager::ShowTimedMessage(const std::string& text, int durationMs)
{
    stopTimer(kTimedMessageTimer);
    ShowDescription(text);
    // A message that is not meant to stay goes with the next tick.
    startTimer(kTimedMessageTimer, std::max(1, durationMs));
}

void MessageManager::timerCallback(int timerId)
{
    if (timerId != kTimedMessageTimer)
        return;
    stopTimer(kTimedMessageTimer);
    EmitShowing(0);
    ClearDescription();
    if (mDelegate != nullptr)
        mDelegate->timerCallback(kTimedMessageTimer);
}

void MessageManager::ShowTooltip(const std::vector<TooltipEntry>& entries, SmartComponent* container)
{
    if (mParent == nullptr || !(mPopupActive || mTextPopupActive) || !mTooltipAllowed || entries.empty())
        return;
    if (container == nullptr)
    {
        const float scale = GetPopupComponent().GetRenderScale();
        const auto height = static_cast<int>(1.5f * mPanel->GetFont().getHeight() * scale);
        GetPopupComponent().setSize(GetPopupComponent().getWidth(), height);
    }
    if (!mPanel->IsDelayRunning() && !GetPopupComponent().isVisible())
    {
        if (mTooltipRoot != nullptr)
        {
            GetPopupComponent().setVisible(true);
            mTooltipRoot->addChildComponent(&GetPopupComponent(), -1);
        }
        mPanel->SetContainer(container);
        GetPopupComponent().setAlwaysOnTop(true);
        GetPopupComponent().toFront(false);
    }
    mPanel->SetEntries(entries);
    if (auto* peer = GetPopupComponent().getPeer())
        peer->repaint(peer->getComponent().getLocalArea(&GetPopupComponent(), GetPopupComponent().getLocalBounds()));
}

void MessageManager::HideTooltip()
{
    if (IsTimedMessageUp())
        return;
    EmitShowing(0);
    ClearDescription();
    mPanel->StopDelay();
    GetPopupComponent().setVisible(false);
    if (GetPopupComponent().isOnDesktop())
        GetPopupComponent().removeFromDesktop();
}

void MessageManager::PrepareTooltip(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const SmartComponent::TooltipSettings& tips = component->GetTooltip().GetSettings();
    const float scale = GetPopupComponent().GetRenderScale();
    mPanel->Prepare(component, component->GetTooltipPosition(), static_cast<float>(tips.mOffsetXLeft) * scale,
                    static_cast<float>(tips.mOffsetX) * scale, static_cast<float>(tips.mOffsetY) * scale, tips.mOnLeft);
}

int MessageManager::RenderOpenGLChildren(int accumulator)
{
    if (mUsesOpenGL && !mPopupGLPrepared)
        OnOpenGLContextCreated();
    return SmartComponent::RenderOpenGLChildren(accumulator);
}

void MessageManager::OnOpenGLContextCreated()
{
    // The panel lives in the tooltip root, not among this component's children.
    if (GetPopupComponent().getParentComponent() == nullptr)
        GetPopupComponent().OnOpenGLContextCreated();
    mPopupGLPrepared = true;
}

void MessageManager::OnOpenGLContextClosing()
{
    if (GetPopupComponent().getParentComponent() == nullptr)
        GetPopupComponent().OnOpenGLContextClosing();
}

// ------------------------------------------------------------------------ controlled variant

MessageManagerControlled::MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                   const std::vector<unsigned>& paramIds)
    : MessageManager(name), IViewControlled(generator, paramIds, this, 0)
{
}

int MessageManagerControlled::ParamIdAt(std::size_t index) const
{
    if (index >= GetParamCount())
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "GetParamId", "Cannot find index ", index,
                        " on the parameter controller list (size:", GetParamCount(), ")");
        return -1;
    }
    return static_cast<int>(GetParamIdFromIdx(index));
}

void MessageManagerControlled::SetHoveredControl(IViewControlled* control)
{
    if (control != nullptr)
    {
        const int id = control->GetCurrentParamId();
        if (id == mHoveredParamId)
            return;
        mHoveredControl = control;
        mHoveredParamId = id;
        mEngineText = kWaitingForEngine;
        mHoveredTitle = control->GetTitleText();
        mHoveredParamKey = control->GetKeyText();
        const IParameterController* current = control->GetCurrentController();
        mHoveredValueNumber = Quilvane::FormatFixed(current != nullptr ? current->GetNormalizedValue() : 0.0f);
        startTimer(kEngineRequestTimer, kRequestPeriodMs);
        return;
    }
    mHoveredControl = nullptr;
    mHoveredParamId = -1;
    mEngineText.clear();
    mHoveredValueNumber.clear();
    mHoveredParamKey.clear();
    if (!IsPopupActive() && !IsTextPopupActive())
        ShowDescription({});
    if ((GetDescriptionLabel() != nullptr && GetDescriptionLabel()->isVisible()) || GetPopupComponent().isVisible())
        HideTooltip();
    stopTimer(kEngineRequestTimer);
}

void MessageManagerControlled::timerCallback(int timerId)
{
    if (timerId != kEngineRequestTimer)
    {
        MessageManager::timerCallback(timerId);
        return;
    }
    const IParameterController* hovered =
        mHoveredControl != nullptr ? mHoveredControl->GetCurrentController() : nullptr;
    mHoveredValueNumber = hovered != nullptr ? Quilvane::FormatFixed(hovered->GetNormalizedValue()) : std::string();
    // The request is a message to the engine, not an edit: it makes neither
    // an undo step nor host automation.
    const int request = ParamIdAt(0);
    if (request < 0)
        return;
    if (IParameterController* controller = GetParamControllerById(static_cast<unsigned>(request)))
        controller->SendToEngine(static_cast<float>(mHoveredParamId));
}

void MessageManagerControlled::UpdateViewFromModel(int index)
{
    if (mHoveredParamId == -1)
        return;
    const int answer = ParamIdAt(1);
    if (answer < 0 || index != 1)
        return;
    const IParameterController* controller = GetParamController(1);
    if (controller == nullptr)
        return;
    mEngineText = controller->IsData() ? controller->GetDataAsString() : controller->GetValueText();
    if (mEngineText.empty() || EndsWithAt(mEngineText))
        return;
    if (IsPopupActive() || IsTextPopupActive())
    {
        TooltipEntry entry;
        entry.mParamId = mHoveredParamId;
        entry.mTitle = mHoveredTitle;
        entry.mText = mEngineText;
        entry.mValueNumber = mHoveredValueNumber;
        entry.mParamKey = mHoveredParamKey;
        SmartComponent* owner = mHoveredControl != nullptr ? mHoveredControl->GetOwner() : nullptr;
        MessageManager::ShowTooltip({entry}, owner != nullptr ? owner->GetTooltip().GetSettings().mContainer : nullptr);
        if (GetShowDescription() == 0 && GetSmartParent() != nullptr)
        {
            SetDescriptionText(mHoveredTitle);
            EmitShowing(1);
        }
        return;
    }
    if (GetShowDescription() == 0)
        ShowDescriptionNow(mHoveredTitle + ": " + mEngineText);
}

void MessageManagerControlled::ShowTooltip(const std::vector<TooltipEntry>& entries, SmartComponent* container)
{
    if (EndsWithAt(mEngineText))
    {
        std::vector<TooltipEntry> longer;
        longer.reserve(entries.size() + 1);
        TooltipEntry first;
        first.mParamId = mHoveredParamId;
        first.mTitle = mHoveredTitle;
        first.mText = mEngineText.substr(0, mEngineText.size() - 1);
        longer.push_back(std::move(first));
        longer.insert(longer.end(), entries.begin(), entries.end());
        MessageManager::ShowTooltip(longer, container);
        return;
    }
    if (mHoveredParamId != -1 && !mEngineText.empty())
        return;
    MessageManager::ShowTooltip(entries, container);
}

void MessageManagerControlled::ShowDescriptionNow(const std::string& text)
{
    if (GetSmartParent() == nullptr)
        return;
    SetDescriptionText(text);
    EmitShowing(1);
}

void MessageManagerControlled::ShowDescription(const std::string& text)
{
    const int mode = GetShowDescription();
    if (mode == 2 && !mEngineText.empty() && mEngineText != kWaitingForEngine)
    {
        ShowDescriptionNow(mHoveredTitle + ": " + mEngineText + (text.empty() ? std::string() : " [" + text + "]"));
        return;
    }
    if (mode == 0 && EndsWithAt(mEngineText))
    {
        mEngineText.back() = text.empty() ? ' ' : ',';
        mEngineText += " " + text;
        if (GetSmartParent() != nullptr && !IsTimedMessageUp())
        {
            SetDescriptionText(mEngineText);
            EmitShowing(1);
        }
        return;
    }
    if (mHoveredParamId != -1 && mode != 1 && !mEngineText.empty())
        return;
    MessageManager::ShowDescription(text);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
