#include "widgets/highlights/HighlightContainer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/common/Highlightable.h"
#include "widgets/highlights/HighlightOverlay.h"
#include "widgets/lists/WidgetDrawable.h"

#include "CException.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
const std::vector<std::string> kRoles = {"highlight-on", "highlight-edit", "highlight-hover", "highlighted-region"};
constexpr int kDefaultEditX = 6, kDefaultEditY = 6, kDefaultEditW = 24, kDefaultEditH = 34;

std::string RemoveAll(std::string text, const std::string& what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}
} // namespace

HighlightContainer::HighlightContainer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const DeclarativeUI::ParametersAttributes& declared, std::string compName,
                                       std::string labelName)
    : DrawnSmartComponent(name), IViewControlledWithParamList(generator, declared, kRoles, this),
      ISmartComponentListener(name), mCompName(std::move(compName)), mLabelName(std::move(labelName)),
      mEditButton(std::make_unique<Button>(name + " Edit", true))
{
    mEditButton->SetText("\xee\xa5\xbd"); // U+E97D, the edit icon of the icon font
    ButtonToggleAttributes toggle;
    toggle.mTextColourActive = mHighlightColour;
    toggle.mTextColourHover = juce::Colours::white;
    mEditButton->SetToggleAttributes(toggle);
    mEditButton->SetTextColour(HalfAlpha(mHighlightColour));
}

HighlightContainer::~HighlightContainer()
{
    if (mOverlay != nullptr)
        mOverlay->RemoveContainer(this);
    const auto watched = mComponents;
    for (DeclarativeUI::SmartComponent* component : watched)
        component->RemoveListener(this);
    if (mMouseInside)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    if (mEditButton->getParentComponent() == this)
        removeChildComponent(mEditButton.get());
}

juce::Colour HighlightContainer::HalfAlpha(juce::Colour colour)
{
    const double half = std::nearbyint(colour.getAlpha() * 0.5); // halves to even
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255.0, half)));
}

std::unique_ptr<DeclarativeUI::SmartComponent> HighlightContainer::Create(const Node* element, const std::string& name,
                                                                          DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const Node* declaring = element->first_node("multiple_params") != nullptr || style == nullptr ? element : style;
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(declaring, name, shared, "param");
    const std::string comp = XMLUtils::GetExpandedAttribute(element, "comp", shared, RemoveAll(name, " bg"), style);
    const std::string label = XMLUtils::GetExpandedAttribute(element, "label", shared, comp + " Text", style);
    auto container = std::make_unique<HighlightContainer>(name, shared.mParamGenerator, declared, comp, label);
    for (const std::size_t role : {kShow, kEdit, kHover, kRegion})
        container->RequireParameter(name, role);
    return container;
}

void HighlightContainer::SetSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    const std::string name = DrawnSmartComponent::GetName();
    if (auto colour = AColour::FindColourAttribute("highlight-color", element, style, shared))
        mHighlightColour = *colour;
    ButtonToggleAttributes toggle;
    toggle.mTextColourActive = mHighlightColour;
    toggle.mTextColourHover = juce::Colours::white;
    mEditButton->SetToggleAttributes(toggle);
    mEditButton->SetTextColour(HalfAlpha(mHighlightColour));
    mEditButton->repaint();
    if (auto colour = AColour::FindColourAttribute("highlighted-bg-color", element, style, shared))
        mHighlightedBgColour = *colour;

    const std::string method = XMLUtils::GetExpandedAttribute(element, "highlight-method", shared, {}, style);
    if (method.empty() || method == "knob")
        mMethod = Method::kKnob;
    else if (method == "border")
        mMethod = Method::kBorder;
    else if (method == "none")
        mMethod = Method::kNone;
    else
        QUILVANE_THROW(name + ": highlight-method unknown: " + method);
    const std::string labelMethod =
        XMLUtils::GetExpandedAttribute(element, "label-highlight-method", shared, {}, style);
    if (labelMethod.empty() || labelMethod == "text-colour")
        mLabelMethod = LabelMethod::kTextColour;
    else if (labelMethod == "toggle")
        mLabelMethod = LabelMethod::kToggle;
    else if (labelMethod == "open-close")
        mLabelMethod = LabelMethod::kOpenClose;
    else
        QUILVANE_THROW(name + ": highlight-method unknown: " + labelMethod);
    mHoverOnly = XMLUtils::GetBoolAttribute("hover-only", element, style, shared, false);
    PlaceEditButton(XMLUtils::GetIntAttributeMax("enable-x", element, style, shared, -1, INT_MAX),
                    XMLUtils::GetIntAttributeMax("enable-y", element, style, shared, -1, INT_MAX),
                    XMLUtils::GetIntAttributeMax("enable-w", element, style, shared, -1, INT_MAX),
                    XMLUtils::GetIntAttributeMax("enable-h", element, style, shared, -1, INT_MAX));

    auto found = shared.mComponents.find(HighlightOverlay::kName);
    if (found == shared.mComponents.end())
        found = shared.mComponents.find("SD Tips Overlay");
    const std::string quoted = std::string("\"") + HighlightOverlay::kName + "\"";
    if (found == shared.mComponents.end())
        QUILVANE_THROW("highlightcontainer: can't find component " + quoted);
    mOverlay = dynamic_cast<HighlightOverlay*>(found->second);
    if (mOverlay == nullptr)
        QUILVANE_THROW("highlightcontainer: component " + quoted + "\" doesn't have the right type.");
    mOverlay->AddContainer(this);
}

void HighlightContainer::PlaceEditButton(int x, int y, int w, int h)
{
    mEditX = x;
    mEditY = y;
    mEditW = w;
    mEditH = h;
    if (getWidth() < 1 || getHeight() < 1)
        return;
    const int bx = x == -1 ? kDefaultEditX : x;
    const int by = y == -1 ? kDefaultEditY : y;
    const int bw = w == -1 ? kDefaultEditW : w;
    const int bh = h == -1 ? kDefaultEditH : h;
    mEditButton->setBounds(bx, by, std::max(0, bw), std::max(0, bh));
    mEditButton->SetFont(juce::Font(1.2f * static_cast<float>(std::max(0, bh))));
    for (ChildEntry& entry : mChildEntries)
        if (entry.mComponent == mEditButton.get())
            entry.mRelativeBounds = {static_cast<float>(bx) / static_cast<float>(getWidth()),
                                     static_cast<float>(by) / static_cast<float>(getHeight()),
                                     static_cast<float>(bw) / static_cast<float>(getWidth()),
                                     static_cast<float>(bh) / static_cast<float>(getHeight())};
}

void HighlightContainer::UpdateAfterChildrenLoading()
{
    mHighlighted = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(mCompName, true));
    if (mHighlighted == nullptr)
        QUILVANE_THROW("HighlightContainer: can't find component '" + mCompName + "'");
    if (mMethod == Method::kKnob)
    {
        mHighlightable = dynamic_cast<Highlightable*>(mHighlighted);
        if (mHighlightable == nullptr)
            QUILVANE_THROW("HighlightContainer: comp '" + mCompName + "' is not highlightable.");
        // The control draws the tip itself, from its own region parameter.
        SetParamId(kRegion, static_cast<unsigned>(mHighlightable->GetRegionParamId()), true);
    }
    else if (mMethod == Method::kBorder)
    {
        if (ADrawable* drawable = DrawableOf(mHighlighted))
        {
            if (!drawable->IsBorderVisible())
            {
                drawable->SetBorderVisible(true);
                if (drawable->GetBorder().GetThickness() * drawable->GetRenderScale() == 0.0f)
                    drawable->GetBorder().SetThickness(2.0f / drawable->GetRenderScale());
                drawable->GetBorder().SetColour(juce::Colour(0x00FFFFFFu));
            }
            mSavedBorderColour = drawable->GetBorder().GetColour();
        }
    }
    PlaceEditButton(mEditX, mEditY, mEditW, mEditH);
    mEditButton->SetRenderingContext(GetRenderingContext());
    mEditButton->UpdateAfterChildrenLoading();
    mEditButton->SetTextColour(HalfAlpha(mHighlightColour));
    addChildComponent(mEditButton.get());
    AddChildEntry(mEditButton.get());
    PlaceEditButton(mEditX, mEditY, mEditW, mEditH);
    ListenToChildren(*this);
}

void HighlightContainer::ListenToChildren(DeclarativeUI::SmartComponent& component)
{
    for (const ChildEntry& entry : component.GetChildEntries())
        if (auto* child = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent))
        {
            mComponents.insert(child);
            child->AddListener(this);
            ListenToChildren(*child);
        }
}

void HighlightContainer::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    DrawnSmartComponent::InitAfterAllGUILoaded(shared);
    if (mLabelName.empty())
        return;
    const auto found = shared.mComponents.find(mLabelName);
    if (found == shared.mComponents.end() || found->second == nullptr)
        return;
    mLabel = found->second;
    if (auto* button = dynamic_cast<Button*>(mLabel))
        mSavedLabelColour = button->GetTextColour();
    else if (ADrawable* drawable = DrawableOf(mLabel))
        mSavedLabelColour = drawable->GetTextPart().GetColour();
    ApplyLabelColour(IsShown() ? mHighlightColour : mSavedLabelColour);
}

HighlightContainer::Region HighlightContainer::GetRegion() const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(kRegion);
    if (controller == nullptr)
        return {-1.0f, -1.0f};
    const std::string bytes = controller->GetDataAsString();
    if (bytes.size() != 2 * sizeof(float))
        return {-1.0f, -1.0f};
    float values[2];
    std::memcpy(values, bytes.data(), sizeof(values));
    return {values[0], values[1]};
}

bool HighlightContainer::IsRegionSet() const
{
    const Region region = GetRegion();
    return region.first != -1.0f || region.second != -1.0f;
}

bool HighlightContainer::IsActive() const
{
    return ((!mHoverOnly || GetRoleValue(kEdit) > 0.5f) && GetRoleValue(kShow) > 0.5f) || GetRoleValue(kHover) > 0.5f;
}

void HighlightContainer::SetRegion(Region region)
{
    const float values[2] = {region.first, region.second};
    std::string bytes(sizeof(values), '\0');
    std::memcpy(bytes.data(), values, sizeof(values));
    if (DeclarativeUI::IParameterController* controller = GetParamController(kRegion))
        controller->SetData(bytes, true);
    repaint();
}

void HighlightContainer::RemoveHighlight()
{
    SetRegion({-1.0f, -1.0f});
}

void HighlightContainer::ApplyLabelColour(juce::Colour colour)
{
    if (auto* button = dynamic_cast<Button*>(mLabel))
        button->SetTextColour(colour);
    else if (ADrawable* drawable = DrawableOf(mLabel))
        drawable->SetTextColour(colour);
    if (mLabel != nullptr)
        mLabel->repaint();
}

void HighlightContainer::ApplyHighlight()
{
    const bool shown = IsShown();
    if (mMethod == Method::kBorder && mHighlighted != nullptr)
    {
        if (ADrawable* drawable = DrawableOf(mHighlighted))
            drawable->GetBorder().SetColour(shown ? mHighlightColour : mSavedBorderColour);
        mHighlighted->repaint();
    }
    if (mLabel == nullptr)
        return;
    switch (mLabelMethod)
    {
    case LabelMethod::kOpenClose:
        mLabel->setVisible(shown);
        break;
    case LabelMethod::kToggle:
        if (auto* button = dynamic_cast<Button*>(mLabel))
            button->SetToggleState(shown);
        break;
    case LabelMethod::kTextColour:
        ApplyLabelColour(shown ? mHighlightColour : mSavedLabelColour);
        break;
    }
    mLabel->repaint();
}

void HighlightContainer::UpdateBackground()
{
    const bool filled = GetRoleValue(kHover) > 0.0f && IsRegionSet();
    GetDrawable().SetBackgroundColour(filled ? mHighlightedBgColour : juce::Colour(0x00000000u));
    GetDrawable().SetRoundedCorners(filled ? 0 : ADrawable::kAllSides);
    repaint();
}

void HighlightContainer::UpdateEditButtonVisibility()
{
    mEditButton->setVisible(IsEditActive() && (IsRegionSet() || mMouseInside));
    repaint();
}

void HighlightContainer::UpdateViewFromModel(int index)
{
    switch (index)
    {
    case kShow:
    case kHover:
        SetMouseInside(false);
        UpdateBackground();
        UpdateEditButtonVisibility();
        ApplyHighlight();
        break;
    case kEdit:
        SetMouseInside(false);
        UpdateBackground();
        UpdateEditButtonVisibility();
        if (mHoverOnly)
            ApplyHighlight();
        break;
    case kRegion:
        UpdateBackground();
        UpdateEditButtonVisibility();
        mEditButton->SetToggleState(IsRegionSet());
        ApplyHighlight();
        break;
    default:
        return;
    }
    const bool hover = GetParamCount() >= 3 && GetRoleParamId(kHover) >= 0 && GetRoleValue(kHover) != 0.0f;
    const bool has = (IsEditActive() || hover) && IsRegionSet();
    if (has != mHasHighlight)
    {
        mHasHighlight = has;
        if (mHasHighlightSignal != nullptr)
            (*mHasHighlightSignal)(has ? 1 : 0);
    }
}

void HighlightContainer::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component != mEditButton.get())
        return;
    if (mEditButton->GetToggleState())
    {
        if (mMethod == Method::kKnob && mHighlightable != nullptr)
        {
            mHighlightable->CreateDefaultRegion();
            return;
        }
        SetRegion({0.0f, 1.0f});
    }
    else
    {
        SetRegion({-1.0f, -1.0f});
    }
}

void HighlightContainer::SetMouseInside(bool inside)
{
    if (inside != mMouseInside)
    {
        mMouseInside = inside;
        if (inside)
            juce::Desktop::getInstance().addGlobalMouseListener(this);
        else
            juce::Desktop::getInstance().removeGlobalMouseListener(this);
    }
    UpdateEditButtonVisibility();
}

void HighlightContainer::OnMouseEnter(DeclarativeUI::SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
    SetMouseInside(true);
}

void HighlightContainer::OnMouseExit(DeclarativeUI::SmartComponent* /*component*/, const juce::MouseEvent& event)
{
    const juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under != this && dynamic_cast<const HighlightContainer*>(under) != nullptr)
    {
        SetMouseInside(false);
        return;
    }
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    SetMouseInside(at.x >= 1 && at.x <= std::max(getWidth() - 2, 0) && at.y >= 1 &&
                   at.y <= std::max(getHeight() - 2, 0));
}

void HighlightContainer::mouseEnter(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    SetMouseInside(!mMouseInside || getLocalBounds().contains(at));
    if (event.eventComponent == this)
        DrawnSmartComponent::mouseEnter(event);
}

void HighlightContainer::mouseExit(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    SetMouseInside(mMouseInside ? getLocalBounds().contains(at) : getLocalBounds().reduced(1).contains(at));
    if (event.eventComponent == this)
        DrawnSmartComponent::mouseExit(event);
}

void HighlightContainer::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The container never swallows scrolling.
    if (event.eventComponent == this)
        if (juce::Component* parent = getParentComponent())
            parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
}

bool HighlightContainer::RegisterSignalImpl(const std::string& name)
{
    if (name == "HasHighlight")
    {
        mHasHighlightSignal = std::make_unique<DeclarativeUI::SignalOf<void(int)>>();
        RegisterSignal(name, DeclarativeUI::e_void_int, mHasHighlightSignal.get());
        return true;
    }
    return DrawnSmartComponent::RegisterSignalImpl(name);
}

bool HighlightContainer::RegisterSlotImpl(const std::string& name)
{
    if (name == "RemoveHighlight")
    {
        RegisterSlot(name, DeclarativeUI::e_void_void,
                     DeclarativeUI::SlotFunction<void()>([this] { RemoveHighlight(); }));
        return true;
    }
    return DrawnSmartComponent::RegisterSlotImpl(name);
}

void RegisterHighlightContainer(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("highlightcontainer", {DeclarativeUI::WidgetRegistry::Adapt(&HighlightContainer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
