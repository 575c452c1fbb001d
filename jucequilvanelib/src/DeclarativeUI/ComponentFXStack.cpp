#include "DeclarativeUI/ComponentFXStack.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSource = "jucequilvanelib/src/graphics/ComponentFXStack";

template <class T>
T* CopyInto(const T& source, IComponentFX& other, const char* typeName)
{
    auto* target = dynamic_cast<T*>(&other);
    if (target == nullptr)
    {
        CLog::LogParts("gui", CLog::kError, kSource, " [", "CopyToImpl", "] ", "Trying to copy an ", typeName,
                       " into a component FX that is not a ", typeName, ".");
        return nullptr;
    }
    return target;
}

std::unique_ptr<IComponentFX> MakeEffect(const std::string& type, DeclarativeUI::SmartComponent& component)
{
    if (type == "drop-shadow")
        return std::make_unique<ComponentDropShadow>(component);
    if (type == "inner-shadow")
        return std::make_unique<ComponentInnerShadow>(component);
    if (type == "dual-inner-shadow")
        return std::make_unique<ComponentDualInnerShadow>(component);
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------- effect base

IComponentFX::IComponentFX(DeclarativeUI::SmartComponent& component, int layer) : mComponent(component), mLayer(layer)
{
    mComponent.addComponentListener(this);
}

IComponentFX::~IComponentFX()
{
    mComponent.removeComponentListener(this);
}

void IComponentFX::componentMovedOrResized(juce::Component&, bool moved, bool resized)
{
    if ((moved || resized) && mUseCache)
        mCache = {};
}

void IComponentFX::SetEnabled(bool enabled)
{
    if (enabled && !mEnabled)
        mCache = {};
    mEnabled = enabled;
}

void IComponentFX::SetUseCache(bool useCache)
{
    mUseCache = useCache;
    mCache = {};
}

void IComponentFX::PaintCached(juce::Graphics& g, const juce::Rectangle<int>& area)
{
    if (!mEnabled)
        return;
    if (!mUseCache)
    {
        Paint(g, area);
        return;
    }
    if (!mCache.isValid() && area.getWidth() > 0 && area.getHeight() > 0)
    {
        mCache = juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics cached(mCache);
        cached.setOrigin(-area.getPosition());
        Paint(cached, area);
    }
    if (mCache.isValid() && !g.isClipEmpty())
        g.drawImageAt(mCache, area.getX(), area.getY());
}

void IComponentFX::PaintShadow(juce::Graphics& g, const ShadowEffect& shadow, bool allowApproximation, bool inner) const
{
    const float scale = mComponent.GetRenderScale();
    const int radius = static_cast<int>(shadow.mRadius * scale);
    if (!shadow.mEnabled || shadow.mColour.getAlpha() == 0 || radius <= 0)
        return;
    const juce::Point<int> offset(static_cast<int>(static_cast<float>(shadow.mOffset.x) * scale),
                                  static_cast<int>(static_cast<float>(shadow.mOffset.y) * scale));
    using Kind = DeclarativeUI::SmartComponent::Outline::Kind;
    const DeclarativeUI::SmartComponent::Outline outline =
        inner ? mComponent.GetInnerOutline() : mComponent.GetOuterOutline();
    const juce::Rectangle<float>& box = outline.mBounds;
    if (allowApproximation && outline.mKind != Kind::kPath)
    {
        if (box.getWidth() > 0 && box.getHeight() > 0)
        {
            if (outline.mKind == Kind::kEllipse)
                ShadowRenderer::DrawEllipse(g, box, shadow.mColour, radius, offset, shadow.mInside);
            else
                ShadowRenderer::DrawRectangle(g, box, shadow.mColour, radius, offset, shadow.mInside);
        }
        return;
    }
    juce::Path path;
    if (outline.mKind == Kind::kPath)
        path = outline.mPath;
    else if (outline.mKind == Kind::kEllipse)
        path.addEllipse(box);
    else
        path.addRectangle(box);
    if (!path.isEmpty())
        ShadowRenderer::DrawPath(g, path, shadow.mColour, radius, offset, shadow.mInside);
}

// ---------------------------------------------------------------- effects

juce::Rectangle<int> ComponentDropShadow::GetPaintArea() const
{
    const float scale = mComponent.GetRenderScale();
    const int r = static_cast<int>(std::round(mShadow.mRadius * scale));
    const juce::Rectangle<int> b = mComponent.getBounds();
    return {b.getX() + static_cast<int>(static_cast<float>(mShadow.mOffset.x) * scale) - r,
            b.getY() + static_cast<int>(static_cast<float>(mShadow.mOffset.y) * scale) - r,
            std::max(0, b.getWidth() + 2 * r), std::max(0, b.getHeight() + 2 * r)};
}

void ComponentDropShadow::Paint(juce::Graphics& g, const juce::Rectangle<int>&)
{
    PaintShadow(g, mShadow, mAllowApproximation, false);
}

IComponentFX* ComponentDropShadow::CopyToImpl(IComponentFX& other) const
{
    auto* target = CopyInto(*this, other, "ComponentDropShadow");
    if (target != nullptr)
    {
        target->mShadow = mShadow;
        target->mAllowApproximation = mAllowApproximation;
    }
    return target;
}

juce::Rectangle<int> ComponentInnerShadow::GetPaintArea() const
{
    return mComponent.getBounds();
}

void ComponentInnerShadow::Paint(juce::Graphics& g, const juce::Rectangle<int>&)
{
    PaintShadow(g, mShadow, mAllowApproximation, true);
}

IComponentFX* ComponentInnerShadow::CopyToImpl(IComponentFX& other) const
{
    auto* target = CopyInto(*this, other, "ComponentInnerShadow");
    if (target != nullptr)
    {
        target->mShadow = mShadow;
        target->mAllowApproximation = mAllowApproximation;
    }
    return target;
}

juce::Rectangle<int> ComponentDualInnerShadow::GetPaintArea() const
{
    return mComponent.getBounds();
}

void ComponentDualInnerShadow::Paint(juce::Graphics& g, const juce::Rectangle<int>&)
{
    PaintShadow(g, mOuterOutlineShadow, mAllowApproximation, false);
    PaintShadow(g, mInnerOutlineShadow, mAllowApproximation, true);
}

IComponentFX* ComponentDualInnerShadow::CopyToImpl(IComponentFX& other) const
{
    auto* target = CopyInto(*this, other, "ComponentDualInnerShadow");
    if (target != nullptr)
    {
        target->mInnerOutlineShadow = mInnerOutlineShadow;
        target->mOuterOutlineShadow = mOuterOutlineShadow;
        target->mAllowApproximation = mAllowApproximation;
    }
    return target;
}

// ---------------------------------------------------------------- stack

std::unique_ptr<ComponentFXStack> ComponentFXStack::CreateFromXML(DeclarativeUI::SmartComponent& component,
                                                                  const rapidxml::xml_node<>* element,
                                                                  const rapidxml::xml_node<>* style,
                                                                  const DeclarativeUI::SShared& shared)
{
    std::unique_ptr<ComponentFXStack> stack;
    for (int number = 1;; ++number)
    {
        const std::string fx = "fx" + std::to_string(number);
        const std::string type = XMLUtils::GetExpandedAttribute(element, fx, shared, "", style);
        if (type.empty())
            break;
        const auto flag = [&](const std::string& name, bool fallback) {
            return XMLUtils::GetBoolAttribute(fx + name, element, style, shared, fallback);
        };
        std::unique_ptr<IComponentFX> effect = MakeEffect(type, component);
        if (effect == nullptr)
            throw CException("[ComponentFXStack] Unknown fx type : " + type, kSource, __LINE__);
        if (auto* drop = dynamic_cast<ComponentDropShadow*>(effect.get()))
        {
            ShadowEffect::ParseFromXML(drop->mShadow, element, style, shared, fx + "-drop-");
            drop->mShadow.mEnabled = true;
            drop->mAllowApproximation = flag("-drop-shadow-allow-approximation", true);
        }
        else if (auto* inner = dynamic_cast<ComponentInnerShadow*>(effect.get()))
        {
            ShadowEffect::ParseFromXML(inner->mShadow, element, style, shared, fx + "-inner-");
            inner->mShadow.mEnabled = true;
            inner->SetLayer(flag("-inner-shadow-over-children", false) ? 2 : 1);
            inner->mAllowApproximation = flag("-inner-shadow-allow-approximation", true);
        }
        else if (auto* dual = dynamic_cast<ComponentDualInnerShadow*>(effect.get()))
        {
            ShadowEffect::ParseFromXML(dual->mOuterOutlineShadow, element, style, shared, fx + "-dual-inner-");
            dual->mOuterOutlineShadow.mEnabled = true;
            dual->mInnerOutlineShadow.mColour = dual->mOuterOutlineShadow.mColour;
            dual->mInnerOutlineShadow.mRadius = dual->mOuterOutlineShadow.mRadius;
            dual->mInnerOutlineShadow.mOffset = dual->mOuterOutlineShadow.mOffset;
            dual->mInnerOutlineShadow.mEnabled = true;
            dual->mInnerOutlineShadow.mInside = false;
            dual->SetLayer(flag("-dual-inner-shadow-over-children", false) ? 2 : 1);
            dual->mAllowApproximation = flag("-dual-inner-shadow-allow-approximation", true);
        }
        effect->SetUseCache(flag("-use-cache", true));
        effect->SetEnabled(flag("-on", true));
        if (stack == nullptr)
            stack = std::make_unique<ComponentFXStack>();
        stack->mEffects.push_back(std::move(effect));
    }
    return stack;
}

void ComponentFXStack::CopyTo(const ComponentFXStack& source, DeclarativeUI::SmartComponent& target)
{
    ComponentFXStack* stack = target.GetFXStack();
    if (stack == nullptr)
    {
        target.SetFXStack(std::make_unique<ComponentFXStack>());
        stack = target.GetFXStack();
    }
    for (const auto& effect : source.mEffects)
    {
        const std::string type = effect->GetTypeName();
        std::unique_ptr<IComponentFX> copy = MakeEffect(type, target);
        if (copy == nullptr)
        {
            CLog::LogParts("gui", CLog::kError, kSource, " [", "CopyTo", "] ", "Trying to copy unknown FX type :", type,
                           ". Maybe you forgot to add it to the ComponentFXStack::CopyTo() method.");
            continue;
        }
        copy->SetLayer(effect->GetLayer());
        copy->SetUseCache(effect->UsesCache());
        copy->SetEnabled(effect->IsEnabled());
        effect->CopyToImpl(*copy);
        stack->mEffects.push_back(std::move(copy));
    }
}

void ComponentFXStack::ParseStateVariants(StateColour& colour, const std::string& name,
                                          const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                          const DeclarativeUI::SShared& shared,
                                          DeclarativeUI::SmartComponent* component)
{
    const auto read = [&](const std::string& prefix, juce::Colour& out) {
        const std::string text = XMLUtils::GetExpandedAttribute(element, name, shared, "", style, prefix);
        if (!text.empty())
            out = AColour::ParseColour(shared, text);
        return !text.empty();
    };
    read("", colour.mNormal);
    colour.mHover = juce::Colours::transparentBlack;
    colour.mHasHover = read("hover-", colour.mHover);
    colour.mDisabled = juce::Colours::transparentBlack;
    colour.mHasDisabled = read("disable-", colour.mDisabled);
    colour.mComponent = component;
}

void ComponentFXStack::PaintLayer(juce::Graphics& g, int layer, const juce::Rectangle<int>& area)
{
    for (const auto& effect : mEffects)
        if (effect->GetLayer() == layer)
            effect->PaintCached(g, area);
}

juce::Rectangle<int> ComponentFXStack::UnionWithPaintAreas(juce::Rectangle<int> bounds) const
{
    for (const auto& effect : mEffects)
        bounds = bounds.getUnion(effect->GetPaintArea());
    return bounds;
}
} // namespace Quilvane::JuceQuilvaneLib
