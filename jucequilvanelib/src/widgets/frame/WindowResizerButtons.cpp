#include "widgets/frame/WindowResizerButtons.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <boost/any.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
} // namespace

void EmitToggleState(DeclarativeUI::SmartComponent& button, bool on)
{
    for (const auto& [name, value] : {std::pair<const char*, int>{"ToggleStateChanged", on ? 1 : 0},
                                      std::pair<const char*, int>{"ToggleStateChangedInverted", on ? 0 : 1}})
    {
        DeclarativeUI::SignalInfo signal;
        if (button.GetSignal(name, signal))
            (*boost::any_cast<DeclarativeUI::SignalOf<void(int)>*>(signal.mObject))(value);
    }
}

WindowResizer::WindowResizer(DeclarativeUI::SmartComponent& button, const ResizerAttributes& sizes)
    : mButton(button), mSizes(sizes)
{
}

WindowResizer::~WindowResizer()
{
    stopTimer();
}

ResizerAttributes WindowResizer::ReadSizes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    ResizerAttributes sizes;
    sizes.mWidthResize = XMLUtils::GetIntAttributeMax("width-resize", element, style, shared, 0, INT_MAX);
    sizes.mHeightResize = XMLUtils::GetIntAttributeMax("height-resize", element, style, shared, 0, INT_MAX);
    return sizes;
}

DeclarativeUI::ViewComp* WindowResizer::FindRootView() const
{
    // The editor's root view is the outermost one above the button.
    DeclarativeUI::ViewComp* root = nullptr;
    for (juce::Component* at = mButton.getParentComponent(); at != nullptr; at = at->getParentComponent())
        if (auto* view = dynamic_cast<DeclarativeUI::ViewComp*>(at))
            root = view;
    return root;
}

bool WindowResizer::Resize(int sign)
{
    DeclarativeUI::ViewComp* root = FindRootView();
    if (root == nullptr)
        return false;
    const float scale = mButton.GetRenderScale();
    const auto scaled = [scale](int size) {
        return static_cast<long long>(std::floor(static_cast<float>(size) * scale));
    };
    const long long width = root->getWidth() + sign * scaled(mSizes.mWidthResize);
    const long long height = std::max(0, root->GetRequestedHeight()) + sign * scaled(mSizes.mHeightResize);
    const auto clamp = [](long long value) { return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX)); };
    root->SetSize(clamp(width), clamp(height));
    return true;
}

void WindowResizer::ApplyResize(bool on)
{
    if (!on)
        return;
    if (Resize(1))
        return;
    mPending = true;
    mPendingSign = 0;
    startTimer(kRetryMs);
}

void WindowResizer::ApplyToggle(bool on)
{
    if (Resize(on ? 1 : -1))
        return;
    mPending = true;
    mPendingSign = on ? 1 : -1;
    startTimer(kRetryMs);
}

void WindowResizer::timerCallback()
{
    if (!mPending)
        return;
    const bool on = mOn ? mOn() : false;
    // A retried resolution change grows only a button that is on; a retried
    // toggle follows the state the button has now.
    if (mPendingSign == 0 && !on)
    {
        mPending = false;
        return;
    }
    if (Resize(on ? 1 : -1))
        mPending = false;
}

// ------------------------------------------------------------------------ plain button

std::unique_ptr<DeclarativeUI::SmartComponent> WindowResizerButton::Create(const Node* element, const std::string& name,
                                                                           DeclarativeUI::SShared& shared,
                                                                           DeclarativeUI::UIBuilder& builder)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    auto button = std::make_unique<WindowResizerButton>(name, attributes.mIsToggle, ReadSizes(element, style, shared));
    button->SetToggleAttributes(attributes);
    if (XMLUtils::GetBoolAttribute("is-icon", element, style, shared, false))
        button->ReadIconAttributes(element, style, shared, "icon-button");
    button->JoinList(builder.Resolutions().GetResolutionListeners());
    return button;
}

// ------------------------------------------------------------------------ bound button

std::unique_ptr<DeclarativeUI::SmartComponent> WindowResizerButtonControlled::Create(const Node* element,
                                                                                     const std::string& name,
                                                                                     DeclarativeUI::SShared& shared,
                                                                                     DeclarativeUI::UIBuilder& builder)
{
    const unsigned paramId = DeclarativeUI::RequireMainParamId(element, name, shared);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    auto button = std::make_unique<WindowResizerButtonControlled>(name, attributes.mIsToggle, shared.mParamGenerator,
                                                                  paramId, ReadSizes(element, style, shared));
    button->SetToggleAttributes(attributes);
    button->SetButtonControlledAttributes(element, style, shared);
    button->JoinList(builder.Resolutions().GetResolutionListeners());
    return button;
}

void RegisterWindowResizerButtons(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("windowresizerbutton", {DeclarativeUI::WidgetRegistry::Adapt(&WindowResizerButton::Create)});
    registry.Register("windowresizerbuttoncontrolled",
                      {DeclarativeUI::WidgetRegistry::Adapt(&WindowResizerButtonControlled::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
