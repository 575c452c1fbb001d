#include "widgets/painting/Shadower.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "DeclarativeUI/ShadowEffect.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "CException.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
Shadower::Shadower(const std::string& name) : SmartComponent(name), ISmartComponentListener(name)
{
}

Shadower::~Shadower()
{
    for (const ChildEntry& entry : mChildEntries)
        if (auto* child = dynamic_cast<SmartComponent*>(entry.mComponent))
            child->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> Shadower::Create(const rapidxml::xml_node<>* element,
                                                                const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    auto shadower = std::make_unique<Shadower>(name);
    shadower->mRadius =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("radius", element, style, shared, 4.0, FLT_MAX));
    shadower->mOffset = {
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("off-x", element, style, shared, 2.0, DBL_MAX)),
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("off-y", element, style, shared, 2.0, DBL_MAX))};
    shadower->mOpacity =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("alpha", element, style, shared, 0.4, DBL_MAX));
    shadower->mClipShadow = XMLUtils::GetBoolAttribute("clip-shadow", element, style, shared, false);
    shadower->mToggleMode = XMLUtils::GetIntAttributeMax("toggle-mode", element, style, shared, 1, INT_MAX);
    return shadower;
}

juce::Component* Shadower::OnlyChild() const
{
    return mChildEntries.size() == 1 ? mChildEntries.front().mComponent : nullptr;
}

void Shadower::UpdateAfterChildrenLoading()
{
    if (const auto height = static_cast<float>(getHeight()); height > 0.0f)
    {
        mRadius /= height;
        mOffset /= height;
    }
    auto* child = dynamic_cast<SmartComponent*>(OnlyChild());
    if (mChildEntries.size() != 1)
        throw CException("Shadower component " + SmartComponent::GetName() + " must have only one child.",
                         "jucequilvanelib/src/widgets/painting/Shadower", __LINE__);
    if (child != nullptr)
    {
        child->AddListener(this);
        mComponents.insert(child);
        mShown = ComputeShown(*child);
    }
}

bool Shadower::ComputeShown(const DeclarativeUI::SmartComponent& child) const
{
    bool shown = child.isVisible();
    if (const auto* button = dynamic_cast<const ButtonBase*>(&child); button != nullptr && mToggleMode != 0)
        shown = shown && (mToggleMode == 1 ? !button->GetToggleState() : button->GetToggleState());
    return shown;
}

int Shadower::GetPaintedRadius() const
{
    return std::max(1, static_cast<int>(mRadius * static_cast<float>(getHeight())));
}

juce::Point<int> Shadower::GetPaintedOffset() const
{
    const auto height = static_cast<float>(getHeight());
    return {static_cast<int>(mOffset.x * height), static_cast<int>(mOffset.y * height)};
}

void Shadower::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    if (!mShown)
        return;
    const juce::Component* child = OnlyChild();
    if (child == nullptr)
        return;
    const juce::uint8 alpha = mOpacity <= 0.0f   ? 0
                              : mOpacity >= 1.0f ? 255
                                                 : static_cast<juce::uint8>(std::lround(mOpacity * 255.0f));
    const juce::Rectangle<int> bounds = child->getBounds();
    if (mClipShadow)
    {
        g.saveState();
        g.excludeClipRegion(bounds);
    }
    ShadowRenderer::DrawRectangle(g, bounds.toFloat(), juce::Colours::black.withAlpha(alpha), GetPaintedRadius(),
                                  GetPaintedOffset(), false);
    if (mClipShadow)
        g.restoreState();
}

void Shadower::OnToggleChanged(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr)
        mShown = ComputeShown(*component);
    repaint();
}

void Shadower::OnMoved(DeclarativeUI::SmartComponent* /*component*/)
{
    repaint();
}

void Shadower::OnResized(DeclarativeUI::SmartComponent* /*component*/)
{
    repaint();
}

void Shadower::OnStateChanged(DeclarativeUI::SmartComponent* component, bool /*showing*/)
{
    if (component == nullptr)
        return;
    if (const bool shown = ComputeShown(*component); shown != mShown)
    {
        mShown = shown;
        repaint();
    }
}
} // namespace Quilvane::JuceQuilvaneLib
