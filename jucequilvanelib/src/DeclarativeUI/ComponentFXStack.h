#pragma once
// The effects a widget's software painting draws around or inside its shape:
// a drop shadow behind it, an inner shadow inside its outline, or a dual
// inner shadow on both edges of its border ring, read from the numbered "fx"
// attributes of its element and each drawn once into a cached image until the
// component moves or resizes.

#include "DeclarativeUI/ShadowEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SmartComponent;
class SShared;
} // namespace DeclarativeUI

class IComponentFX : public juce::ComponentListener
{
public:
    /** Listens to the component for moves and resizes. */
    IComponentFX(DeclarativeUI::SmartComponent& component, int layer);
    ~IComponentFX() override;
    IComponentFX(const IComponentFX&) = delete;
    IComponentFX& operator=(const IComponentFX&) = delete;

    /** A move or resize drops the cached image. */
    void componentMovedOrResized(juce::Component& component, bool moved, bool resized) override;
    /** The area the effect paints, in the coordinates of the component's parent. */
    virtual juce::Rectangle<int> GetPaintArea() const = 0;
    /** "drop-shadow", "inner-shadow" or "dual-inner-shadow". */
    virtual std::string GetTypeName() const = 0;
    /** Draws the effect over the component's painting area `area`. */
    virtual void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) = 0;
    /** Copies this type's settings into an effect of the same class and
        answers it; logs an error and answers null for another class. */
    virtual IComponentFX* CopyToImpl(IComponentFX& other) const = 0;

    /** Draws through the cached image (when caching is on). */
    void PaintCached(juce::Graphics& g, const juce::Rectangle<int>& area);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return mEnabled; }
    void SetUseCache(bool useCache);
    bool HasCache() const { return mCache.isValid(); }
    void DropCache() { mCache = {}; }
    int GetLayer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }
    bool UsesCache() const { return mUseCache; }

protected:
    /** Paints one shadow description on the component's outer or inner outline. */
    void PaintShadow(juce::Graphics& g, const ShadowEffect& shadow, bool allowApproximation, bool inner) const;

    DeclarativeUI::SmartComponent& mComponent;
    int mLayer = 0;
    bool mEnabled = true;
    bool mUseCache = true;
    juce::Image mCache;
};

class ComponentDropShadow : public IComponentFX
{
public:
    explicit ComponentDropShadow(DeclarativeUI::SmartComponent& component) : IComponentFX(component, 0) {}
    juce::Rectangle<int> GetPaintArea() const override;
    std::string GetTypeName() const override { return "drop-shadow"; }
    void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    DropShadowEffect mShadow;
    bool mAllowApproximation = true;
};

class ComponentInnerShadow : public IComponentFX
{
public:
    explicit ComponentInnerShadow(DeclarativeUI::SmartComponent& component) : IComponentFX(component, 1) {}
    juce::Rectangle<int> GetPaintArea() const override;
    std::string GetTypeName() const override { return "inner-shadow"; }
    void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    InnerShadowEffect mShadow;
    bool mAllowApproximation = true;
};

class ComponentDualInnerShadow : public IComponentFX
{
public:
    explicit ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component) : IComponentFX(component, 1) {}
    juce::Rectangle<int> GetPaintArea() const override;
    std::string GetTypeName() const override { return "dual-inner-shadow"; }
    void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    ShadowEffect mInnerOutlineShadow;
    InnerShadowEffect mOuterOutlineShadow;
    bool mAllowApproximation = true;
};

class ComponentFXStack
{
public:
    /** A colour with its "hover-" and "disable-" variants. */
    struct StateColour
    {
        juce::Colour mNormal;
        juce::Colour mHover;
        bool mHasHover = false;
        juce::Colour mDisabled;
        bool mHasDisabled = false;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
    };

    /** The stack of "fx1", "fx2", ... up to the first missing one; null
        without "fx1". Throws CException on an unknown type or a bad offset. */
    static std::unique_ptr<ComponentFXStack> CreateFromXML(DeclarativeUI::SmartComponent& component,
                                                           const rapidxml::xml_node<>* element,
                                                           const rapidxml::xml_node<>* style,
                                                           const DeclarativeUI::SShared& shared);
    /** Appends a copy of every effect of `source` to the target's stack. */
    static void CopyTo(const ComponentFXStack& source, DeclarativeUI::SmartComponent& target);
    /** Reads the colour attribute and its "hover-" and "disable-" variants. */
    static void ParseStateVariants(StateColour& colour, const std::string& name, const rapidxml::xml_node<>* element,
                                   const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared,
                                   DeclarativeUI::SmartComponent* component);

    /** Paints every effect of the layer, in order, over the painting area. */
    void PaintLayer(juce::Graphics& g, int layer, const juce::Rectangle<int>& area);
    /** The union of the effects' paint areas with `bounds` (parent coordinates). */
    juce::Rectangle<int> UnionWithPaintAreas(juce::Rectangle<int> bounds) const;

    std::vector<std::unique_ptr<IComponentFX>> mEffects;
};
} // namespace Quilvane::JuceQuilvaneLib
