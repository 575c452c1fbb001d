#pragma once
// The base of every widget: a toolkit component with named signals and slots,
// a table of its named children with their placement, listeners, and the
// operations the UI builder calls while it builds the tree from GUI XML.
// Every component is also a composite drawable, its normal look; it owns its
// hover and disabled looks (which inherit from it) and the free drawables of
// its "graphics" element.

#include "DeclarativeUI/Signals.h"
#include "Utils/AttributesMap.h"
#include "graphics/ADrawable.h"
// After the drawables: their names come before the X headers a unit may ask the toolkit for.
#include "DeclarativeUI/ComponentImages.h"
#include "DeclarativeUI/ComponentTooltip.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ComponentFXStack;
class BaseLookAndFeel;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class ISmartComponentListener;
class SShared;
struct QuilvaneContext;

class SmartComponent : public juce::Component,
                       public ADrawable,
                       public IDrawable::RepaintHandler,
                       public Signals,
                       public Slots
{
public:
    /** One entry of the child table: the child's name, the child and its
        bounds relative to the parent's size (fractions of width and height). */
    struct ChildEntry
    {
        std::string mName;
        juce::Component* mComponent = nullptr;
        juce::Rectangle<float> mRelativeBounds;

        /** Bounds as fractions of a width and a height (0 where that is 0). */
        static juce::Rectangle<float> RelativeBounds(juce::Rectangle<float> bounds, float width, float height);
    };

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    std::string GetName() const { return getName().toStdString(); }

    // ---------------------------------------------------------------- building
    /** Applies an element's attributes (position, size, visibility, tooltip,
        the normal, hover and disabled looks) with the element's predefined
        style as fallback and the build's constants; the position and size
        constants of the parent and of the previous sibling are set first.
        Then LoadSpecificAttributes, and last the "graphics" drawables. */
    virtual void LoadAttributesFromXML(const rapidxml::xml_node<>* element, SShared& shared);
    /** A widget's own attributes, read last by LoadAttributesFromXML. */
    virtual void LoadSpecificAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                        SShared& /*shared*/)
    {
    }
    /** A child's own layout attributes, read for its parent while the child
        is built from its element (containers that lay out their children
        keep theirs); the default reads nothing. */
    virtual void LoadChildLayoutAttributes(SmartComponent& /*child*/, const rapidxml::xml_node<>* /*element*/,
                                           const rapidxml::xml_node<>* /*style*/, SShared& /*shared*/)
    {
    }
    /** The bounds that the XML gave (before any layout). */
    const juce::Rectangle<int>& GetXmlBounds() const { return mXmlBounds; }
    /** The attributes every component exposes by name: its drawable's, then
        "x", "y", "w", "h", "visible", "tooltip"; map type "smartcomponent". */
    const AttributesMap& GetAttributesMap() const override;
    /** After the component's children were built. */
    virtual void UpdateAfterChildrenLoading() {}
    /** After the whole GUI and its actions were built. */
    virtual void InitAfterAllGUILoaded(SShared& /*shared*/) {}
    /** The last pass of a build. */
    virtual void InitAsynchronouslyAtTheEnd() {}

    // ---------------------------------------------------------------- children
    /** Enters a child with its name and its bounds relative to this size. */
    void AddChildEntry(juce::Component* child);
    /** Forgets the entry of that child (the child itself stays). */
    void ForgetChildEntry(const juce::Component* child);
    virtual void ClearChildEntries();
    /** Makes this component the owner of a child: it is deleted with this
        component (the built tree owns its widgets this way). */
    void AdoptChild(std::unique_ptr<juce::Component> child);
    std::size_t GetOwnedChildCount() const { return mOwnedChildren.size(); }
    /** Forgets the child entries past the first `entryCount` and deletes the
        owned children past the first `ownedCount`, newest first (what a failed
        build added). */
    void DiscardChildrenAfter(std::size_t ownedCount, std::size_t entryCount);
    const std::vector<ChildEntry>& GetChildEntries() const { return mChildEntries; }
    /** The first entry of that name; with `recursive`, otherwise the first
        match of a depth-first search through the children's tables. Logs
        (category "gui", info) when nothing is found. */
    juce::Component* FindChild(const std::string& name, bool recursive);
    /** Recomputes every child's bounds from its stored placement. */
    virtual void LayoutChildren();
    /** Stores a child's current bounds as its placement (every entry of that
        child), so that the next layout keeps it where it is now. */
    void StoreChildPlacement(const juce::Component* child);
    virtual void SetSize(int width, int height);
    /** The height of the user area of the display under the top-left
        corner, minus this component's y; INT_MAX when no display has it. */
    virtual int GetAvailableHeight();

    // ---------------------------------------------------------------- listeners
    /** Adding a listener twice changes nothing. */
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    const std::set<ISmartComponentListener*>& GetListeners() const { return mListeners; }

    // ---------------------------------------------------------------- appearance
    /** The component's tooltip: its text, its panel's settings, its anchor. */
    ComponentTooltip& GetTooltip() { return mTooltip; }
    const ComponentTooltip& GetTooltip() const { return mTooltip; }
    using TooltipSettings = ComponentTooltip::Settings;
    /** The point (own coordinates) where the tooltip is anchored;
        (INT_MAX, INT_MAX) for none, until "popup-position" sets it. */
    virtual juce::Point<int> GetTooltipPosition() const { return mTooltip.GetPopupPosition(); }
    bool IsShowingSnapshot() const { return mShowSnapshot; }
    void SetShowSnapshot(bool show) { mShowSnapshot = show; }
    bool IsInspected() const { return mInspected; }
    void SetInspected(bool inspected) { mInspected = inspected; }
    /** The debug tools' selection: a Shift-drag moves the widget instead of
        operating it. */
    bool IsDebugSelected() const { return mDebugSelected; }
    void SetDebugSelected(bool selected) { mDebugSelected = selected; }
    bool IsHighlighted() const { return mHighlighted; }
    void SetHighlighted(bool highlighted);
    virtual void PaintHighlight(juce::Graphics& g);
    /** The effects of layers 0 and 1 (behind and over the background). */
    void paint(juce::Graphics& g) override;
    /** The highlight, then the effects of layer 2. */
    void paintOverChildren(juce::Graphics& g) override;
    /** The component's effects ("fx1", "fx2", ...), null without any. */
    ComponentFXStack* GetFXStack() const { return mFXStack.get(); }
    void SetFXStack(std::unique_ptr<ComponentFXStack> stack);
    /** Paints the effects of one layer over the component's area. */
    void PaintFXLayer(juce::Graphics& g, int layer);
    /** The bounds in the parent, united with the effects' paint areas. */
    virtual juce::Rectangle<int> GetPaintBounds() const;
    /** An outline in the component's own coordinates: a rectangle, the
        ellipse inscribed in it, or a path (the rectangle is then its bounds). */
    struct Outline
    {
        enum class Kind
        {
            kRectangle,
            kEllipse,
            kPath
        };
        Kind mKind = Kind::kRectangle;
        juce::Rectangle<float> mBounds;
        juce::Path mPath;

        /** A drawable's shape as an outline. */
        static Outline Of(const DrawableShape& shape);
    };
    /** The outline the component's effects shadow: the whole shape (outer) or
        the shape inset by the drawn border (inner). By default the rectangle
        of the component for both; widgets drawn through drawables answer
        their current look's shapes, widgets with outlines of their own theirs. */
    virtual Outline GetOuterOutline() const;
    virtual Outline GetInnerOutline() const;

    // ---------------------------------------------------------------- drawables
    ADrawable& GetDrawable() { return *this; }
    const ADrawable& GetDrawable() const { return *this; }
    ADrawable& GetHoverDrawable() { return mHoverDrawable; }
    ADrawable& GetDisableDrawable() { return mDisableDrawable; }
    /** The disabled look when disabled, the hover look when hovered, else the
        normal one (the component itself). */
    virtual ADrawable& GetCurrentDrawable();
    const ADrawable& GetCurrentDrawable() const { return const_cast<SmartComponent*>(this)->GetCurrentDrawable(); }
    /** The pointer is over the component itself (not a child), or the hover
        look is forced. */
    virtual bool IsHovered() const { return mForcedHover || isMouseOver(false); }
    /** Shows the hover look without the pointer. */
    void SetForcedHover(bool forced);
    /** The shapes of the current look. */
    DrawableShape GetShape() const override;
    DrawableShape GetInnerShape() const override;
    /** Also hands the context to the "graphics" drawables. */
    void SetContext(QuilvaneContext* context) override;
    /** The drawables of the "graphics" element, in the element's order. */
    const std::vector<std::unique_ptr<IDrawable>>& GetGraphicsDrawables() const { return mGraphicsDrawables; }
    /** Hands the "graphics" drawables over (a grid makes its items' looks of them). */
    std::vector<std::unique_ptr<IDrawable>> TakeGraphicsDrawables() { return std::move(mGraphicsDrawables); }
    /** Repaints the rectangle of a changed look of this component (its current
        look, a part of it or a "graphics" drawable); other changes are ignored. */
    void OnDrawableChanged(IDrawable& changed) override;
    /** The current look with its text, the background image of the state
        (GetCurrentImageName), then the "graphics" drawables. */
    virtual void PaintBackground(juce::Graphics& g);
    /** The part of the component (its own coordinates) that its paint fills
        with one opaque colour at every pixel's full coverage, whatever lies
        below: its current look's background box less its corners' rows and
        columns and a pixel more on each side (the toolkit leaves the last
        column of a clip a level short), within its bounds. Empty where that
        is not known: a kind whose paint is not its background first, a
        gradient, a translucent colour, a shape other than a box, a
        component drawn with OpenGL, showing a snapshot or with effects. */
    juce::Rectangle<int> GetOpaqueInterior() const;
    /** Whether this kind's paint is the look's background between the
        effect layers and nothing under it (SmartComponent::paint): true for
        the plain component alone; kinds whose paint is the same say so. */
    virtual bool PaintsItsBackgroundFirst() const;
    /** The image key the background shows: "disable-bg-image" while
        disabled, "bg-image-hover" while hovered (each only when registered),
        else "bg-image". */
    virtual std::string GetCurrentImageName();
    /** Fills the outline with the disabled tint while disabled (nothing for
        the unset colour). */
    virtual void PaintDisabledTint(juce::Graphics& g);
    /** Height for the text as the text part lays it out (an empty text: the
        font's height), rounded up, plus the margin and twice the inner
        padding; the parent's stored placement follows. */
    void FitHeightToText(const std::string& text, int margin);
    int GetInnerPadding() const { return mInnerPadding; }
    void SetInnerPadding(int padding) { mInnerPadding = padding; }

    // ---------------------------------------------------------------- images
    /** The component's image keys ("bg-image", a strip's frames...). */
    ComponentImages& GetImages() { return mImages; }
    const ComponentImages& GetImages() const { return mImages; }
    /** Hands the widget an image to show (a frame of an animation, say);
        `reset` drops whatever the widget kept of earlier images. Nothing by
        default. */
    virtual void SetImage(const juce::Image& /*image*/, bool /*reset*/) {}

    // ---------------------------------------------------------------- rendering
    /** Takes the rendering context of the nearest ancestor that has one. */
    virtual void AttachOpenGLContext();
    /** The component's drawables keep the context they were given (none by
        default: widgets scale their looks' lengths themselves). */
    virtual void SetRenderingContext(QuilvaneContext* context) { mRenderingContext = context; }
    QuilvaneContext* GetRenderingContext() const { return mRenderingContext; }
    /** Forwarded to every child that is a SmartComponent. */
    virtual void OnOpenGLContextCreated();
    virtual void OnOpenGLContextClosing();
    /** A display-scale change, forwarded to every entry of the child table. */
    virtual void OnScaleChanged();

    // ---------------------------------------------------------------- OpenGL pass (render thread)
    /** The component's own OpenGL drawing, with its viewport and scissor box
        applied and an identity projection; empty by default. */
    virtual void RenderOpenGLWithinParentContext() {}
    /** True for a view that draws in its background colour: the pass then
        fills no background under it. */
    virtual bool DrawsWithBackgroundColour() const { return false; }
    /** The OpenGL pass of this component and its subtree: its own drawing when
        it renders with OpenGL, then every visible child of the child table
        that has OpenGL content, each inside its own viewport and scissor box.
        Nothing while this component or an ancestor shows its snapshot, or
        without a rendering context. Runs only while the toolkit holds the
        message manager's lock for the frame (frames that carry a component
        repaint), so that the tree it reads stands still. Answers the
        accumulator plus the number of components that drew. */
    virtual int RenderOpenGLChildren(int accumulator);
    virtual bool RendersWithOpenGL() const { return mRendersWithOpenGL; }
    /** True when this component or a visible child draws with OpenGL. */
    virtual bool HasOpenGLContent() const;
    /** Asks for a frame that runs the OpenGL pass (a repaint of this
        component) when the component has a rendering context. */
    virtual void RequestOpenGLRepaint();
    /** The snapshot pass before painting; the default passes it to every
        visible child. */
    virtual void RefreshSnapshot();
    /** The component's software painting at the scale of its display (an
        empty image without one). */
    static juce::Image RenderToImage(juce::Component& component);
    /** The rendering context's render scale (1 without a context). */
    virtual float GetRenderScale() const;
    /** Tells the listeners that the toggle state of this component changed. */
    void NotifyToggleChanged();
    void resized() override;
    void moved() override;
    void visibilityChanged() override;

    void mouseUp(const juce::MouseEvent& event) override;
    /** Tells the listeners of the double click. */
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    /** Return (code 13) and Escape (code 27) go to the listeners; Escape is
        handled when one of them says so. */
    bool keyPressed(const juce::KeyPress& key) override;

    // ---------------------------------------------------------------- text
    /** The component's text (titles, icons, button labels, messages): its
        text part's. Setting it repaints. */
    void SetText(std::string_view text) override;
    std::string GetText() const override { return ADrawable::GetText(); }

protected:
    /** "TooltipDisplayOnlyParamName" (void(int)). */
    bool RegisterSlotImpl(const std::string& name) override;
    /** Tells the rendering context that a descendant draws with OpenGL. */
    void MarkOpenGLDrawing();
    juce::Component* FindChildQuietly(const std::string& name, bool recursive) const;

    std::vector<ChildEntry> mChildEntries;
    std::vector<std::unique_ptr<juce::Component>> mOwnedChildren;
    juce::Rectangle<int> mXmlBounds;
    std::set<ISmartComponentListener*> mListeners;
    ComponentImages mImages{*this};
    QuilvaneContext* mRenderingContext = nullptr;
    /** The component's own look-and-feel, from its (or its style's) "lookandfeel" node. */
    std::unique_ptr<BaseLookAndFeel> mOwnLookAndFeel;
    bool mShowSnapshot = false;
    bool mInspected = false;
    bool mDebugSelected = false;
    bool mHighlighted = false;
    std::unique_ptr<ComponentFXStack> mFXStack;
    /** Set by the constructors of components that draw with OpenGL. */
    bool mRendersWithOpenGL = false;
    ADrawable mHoverDrawable;
    ADrawable mDisableDrawable;
    std::vector<std::unique_ptr<IDrawable>> mGraphicsDrawables;
    bool mForcedHover = false;
    int mInnerPadding = 0;

    /** The area the "graphics" drawables are resolved against: the
        component's own rectangle (a grid answers one cell of it). */
    virtual juce::Rectangle<float> GetGraphicsArea() const { return getLocalBounds().toFloat(); }

private:
    /** The "graphics" element's drawables ("drawable", "line",
        "drawable-image"); another child throws CException. */
    void LoadGraphicsDrawables(const rapidxml::xml_node<>* element, SShared& shared);

    /** Hands the pointer's enter, exit, move, drag and up to the listeners,
        whatever the widget's own mouse handlers do; attached with the first
        listener. */
    class MouseRelay;
    std::unique_ptr<MouseRelay> mMouseRelay;
    ComponentTooltip mTooltip;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
