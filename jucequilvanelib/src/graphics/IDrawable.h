#pragma once
// The base of every drawable part. Look values are optional and inherited
// along a chain of parent parts of the same kind; the owner gives a part an
// area (the component's local rectangle) and the part keeps its bounds as
// proportions of it, so they follow resizes.

#include "Utils/AttributesMap.h"
#include "graphics/DrawableShape.h"

#include <rapidxml/rapidxml.hpp>

#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
struct QuilvaneContext;
} // namespace DeclarativeUI

class IDrawable : public DeclarativeUI::AttributesHolder
{
public:
    using Node = rapidxml::xml_node<>;

    /** Told when a look value of a part (or of a part below it) changed. */
    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler() = default;
        virtual void OnDrawableChanged(IDrawable& changed) = 0;
    };

    explicit IDrawable(std::string name = {}) : mName(std::move(name)) {}
    ~IDrawable() override = default;
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;

    virtual void Paint(juce::Graphics& g) = 0;
    virtual void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                             const std::string& prefix, bool readBounds) = 0;
    /** Reads prefix + "x", "y", "w", "h"; nothing changes when all four are absent. */
    virtual void LoadBounds(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                            const std::string& prefix);
    virtual void SetArea(juce::Rectangle<float> area);
    virtual void SetBounds(juce::Rectangle<float> bounds);
    virtual void SetParent(IDrawable* parent) { mParent = parent; }
    virtual IDrawable* GetParent() const { return mParent; }
    virtual void SetContext(DeclarativeUI::QuilvaneContext* context) { mContext = context; }
    virtual void SetRepaintHandler(RepaintHandler* handler) { mRepaintHandler = handler; }

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    DeclarativeUI::QuilvaneContext* GetContext() const { return mContext; }

    /** The area of the nearest part of the chain that has one; empty otherwise. */
    juce::Rectangle<float> GetEffectiveArea() const;
    /** The render scale of the nearest part's context; 1 without any. */
    float GetRenderScale() const;
    /** Own absolute bounds when set, else the effective relative bounds
        (whole area by default) times the effective area's size. */
    juce::Rectangle<float> GetPartRect() const;
    const std::optional<juce::Rectangle<float>>& GetAbsoluteBounds() const { return mAbsoluteBounds; }
    const std::optional<juce::Rectangle<float>>& GetRelativeBounds() const { return mRelativeBounds; }
    const std::optional<juce::Rectangle<float>>& GetArea() const { return mArea; }

protected:
    /** Makes this copy stand alone: the effective area and relative bounds
        become its own, and it has no parent, context or repaint handler. */
    void Detach();
    /** Calls the first repaint handler found on this part or up its chain. */
    void NotifyChanged();
    /** Stores the value and notifies, unless the own value is set and equal. */
    template <class V>
    bool Store(std::optional<V>& member, const V& value)
    {
        if (member && *member == value)
            return false;
        member = value;
        NotifyChanged();
        return true;
    }
    /** The own value, else the nearest part's up the chain; null when none. */
    template <class P, class V>
    static const V* FindUp(const P* part, std::optional<V> P::*member)
    {
        for (; part != nullptr; part = static_cast<const P*>(part->mParent))
            if (const auto& value = part->*member)
                return &*value;
        return nullptr;
    }
    /** The effective value of the member, else the fallback. */
    template <class P, class V>
    static V ValueOr(const P* part, std::optional<V> P::*member, V fallback)
    {
        const V* value = FindUp(part, member);
        return value != nullptr ? *value : fallback;
    }
    /** The part of the chain that sets the member (for its render scale). */
    template <class P, class V>
    static const P* FindSetter(const P* part, std::optional<V> P::*member)
    {
        for (; part != nullptr; part = static_cast<const P*>(part->mParent))
            if (part->*member)
                return part;
        return nullptr;
    }

    IDrawable* mParent = nullptr;
    RepaintHandler* mRepaintHandler = nullptr;
    DeclarativeUI::QuilvaneContext* mContext = nullptr;
    std::string mName;
    std::optional<juce::Rectangle<float>> mArea;
    std::optional<juce::Rectangle<float>> mRelativeBounds;
    std::optional<juce::Rectangle<float>> mAbsoluteBounds;
};
} // namespace Quilvane::JuceQuilvaneLib
