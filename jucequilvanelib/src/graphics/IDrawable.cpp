#include "graphics/IDrawable.h"

#include "graphics/QuilvaneContext.h"
#include "graphics/DrawableXml.h"

namespace Quilvane::JuceQuilvaneLib
{
juce::Rectangle<float> IDrawable::GetEffectiveArea() const
{
    if (const auto* area = FindUp(this, &IDrawable::mArea))
        return *area;
    return {};
}

float IDrawable::GetRenderScale() const
{
    for (const IDrawable* part = this; part != nullptr; part = part->mParent)
        if (part->mContext != nullptr)
            return part->mContext->mRenderScale;
    return 1.0f;
}

juce::Rectangle<float> IDrawable::GetPartRect() const
{
    if (mAbsoluteBounds)
        return *mAbsoluteBounds;
    const auto* relative = FindUp(this, &IDrawable::mRelativeBounds);
    const juce::Rectangle<float> rel = relative != nullptr ? *relative : juce::Rectangle<float>(0, 0, 1, 1);
    const auto area = GetEffectiveArea();
    return {rel.getX() * area.getWidth(), rel.getY() * area.getHeight(), rel.getWidth() * area.getWidth(),
            rel.getHeight() * area.getHeight()};
}

void IDrawable::SetArea(juce::Rectangle<float> area)
{
    mArea = area;
    if (mAbsoluteBounds)
    {
        const auto q = *mAbsoluteBounds;
        SetBounds({q.getX(), q.getY(), q.getWidth() > 0 ? q.getWidth() : area.getWidth(),
                   q.getHeight() > 0 ? q.getHeight() : area.getHeight()});
    }
}

void IDrawable::SetBounds(juce::Rectangle<float> r)
{
    const auto area = GetEffectiveArea();
    const float aw = area.getWidth();
    const float ah = area.getHeight();
    if (aw > 0 && ah > 0)
    {
        mRelativeBounds = juce::Rectangle<float>(r.getX() / aw, r.getY() / ah, r.getWidth() / aw, r.getHeight() / ah);
        mAbsoluteBounds.reset();
    }
    else
    {
        mAbsoluteBounds = r;
        mRelativeBounds.reset();
    }
}

void IDrawable::LoadBounds(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                           const std::string& prefix)
{
    const auto x = DrawableXml::GetOptionalFloat("x", prefix, node, style, shared);
    const auto y = DrawableXml::GetOptionalFloat("y", prefix, node, style, shared);
    const auto w = DrawableXml::GetOptionalFloat("w", prefix, node, style, shared);
    const auto h = DrawableXml::GetOptionalFloat("h", prefix, node, style, shared);
    if (!x && !y && !w && !h)
        return;
    const auto area = GetEffectiveArea();
    const float left = x.value_or(0.0f);
    const float top = y.value_or(0.0f);
    SetBounds({left, top, w ? *w : area.getWidth() - left, h ? *h : area.getHeight() - top});
}

void IDrawable::Detach()
{
    mArea = GetEffectiveArea();
    if (!mAbsoluteBounds)
    {
        const auto* relative = FindUp(this, &IDrawable::mRelativeBounds);
        mRelativeBounds = relative != nullptr ? *relative : juce::Rectangle<float>(0, 0, 1, 1);
    }
    mParent = nullptr;
    mContext = nullptr;
    mRepaintHandler = nullptr;
}

void IDrawable::NotifyChanged()
{
    for (IDrawable* part = this; part != nullptr; part = part->mParent)
        if (part->mRepaintHandler != nullptr)
        {
            part->mRepaintHandler->OnDrawableChanged(*this);
            return;
        }
}
} // namespace Quilvane::JuceQuilvaneLib
