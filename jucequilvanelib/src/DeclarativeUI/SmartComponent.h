#pragma once
// The base of every widget: a toolkit component with named signals and slots,
// a table of its named children with their placement, listeners, and the
// operations the UI builder calls while it builds the tree from GUI XML.

#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/Signals.h"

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
class BaseLookAndFeel;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class ISmartComponentListener;
class SShared;
struct QuilvaneContext;

class SmartComponent : public juce::Component, public Signals, public Slots, public AttributesHolder
{
public:
    /** One entry of the child table: the child's name, the child and its
        bounds relative to the parent's size (fractions of width and height). */
    struct ChildEntry
    {
        std::string mName;
        juce::Component* mComponent = nullptr;
        juce::Rectangle<float> mRelativeBounds;
    };

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    std::string GetName() const { return getName().toStdString(); }

    // ---------------------------------------------------------------- building
    /** Applies an element's attributes (position, size, visibility, tooltip)
        with the element's predefined style as fallback and the build's
        constants; the position and size constants of the parent and of the
        previous sibling are set first. Ends with LoadSpecificAttributes. */
    virtual void LoadAttributesFromXML(const rapidxml::xml_node<>* element, SShared& shared);
    /** A widget's own attributes, read last by LoadAttributesFromXML. */
    virtual void LoadSpecificAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                        SShared& /*shared*/)
    {
    }
    /** The bounds that the XML gave (before any layout). */
    const juce::Rectangle<int>& GetXmlBounds() const { return mXmlBounds; }
    /** The attributes every component exposes by name ("x", "y", "w", "h",
        "visible", "tooltip"); map type "smartcomponent". */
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
    const std::string& GetTooltipText() const { return mTooltipText; }
    void SetTooltipText(std::string text) { mTooltipText = std::move(text); }
    bool IsShowingSnapshot() const { return mShowSnapshot; }
    void SetShowSnapshot(bool show) { mShowSnapshot = show; }
    bool IsInspected() const { return mInspected; }
    void SetInspected(bool inspected) { mInspected = inspected; }
    bool IsHighlighted() const { return mHighlighted; }
    void SetHighlighted(bool highlighted);
    virtual void PaintHighlight(juce::Graphics& g);
    void paintOverChildren(juce::Graphics& g) override;

    // ---------------------------------------------------------------- images
    /** The path of a key that has no image. */
    static const char* const kNoImage;
    /** Locates a single image for the key (the image manager's LoadImage);
        false when its file was not found (the key then has no image). */
    bool SetImageAttribute(const std::string& key, const std::string& name);
    /** Locates a multi-frame image (strip file or numbered frames) for the key. */
    bool DefineImage(const std::string& key, const std::string& name);
    /** The path stored for the key; kNoImage when it has none. */
    const std::string& GetImagePath(const std::string& key) const;
    bool HasImage(const std::string& key) const;
    /** Frame `frame` (from 1) of the key's multi-frame image. */
    const juce::Image& GetImage(const std::string& key, std::uint32_t frame);
    /** The key's single image, decoded on first use. */
    juce::Image GetKeyImage(const std::string& key);
    /** The key's image size from the cache, else from the file's header (cached, not decoded). */
    bool GetImageSize(const std::string& key, int& width, int& height);
    /** The size of one frame of the key's multi-frame image. */
    bool GetFrameSize(const std::string& key, std::uint32_t frame, int& width, int& height);
    /** The drawable of a key whose image is an ".svg" file; null otherwise. */
    juce::Drawable* GetBackgroundDrawable(const std::string& key);

    // ---------------------------------------------------------------- rendering
    /** Takes the rendering context of the nearest ancestor that has one. */
    virtual void AttachOpenGLContext();
    virtual void SetRenderingContext(QuilvaneContext* context) { mRenderingContext = context; }
    QuilvaneContext* GetRenderingContext() const { return mRenderingContext; }
    /** Forwarded to every child that is a SmartComponent. */
    virtual void OnOpenGLContextCreated();
    virtual void OnOpenGLContextClosing();
    /** A display-scale change, forwarded to every entry of the child table. */
    virtual void OnScaleChanged();

    void mouseUp(const juce::MouseEvent& event) override;

protected:
    juce::Component* FindChildQuietly(const std::string& name, bool recursive) const;

    std::vector<ChildEntry> mChildEntries;
    std::vector<std::unique_ptr<juce::Component>> mOwnedChildren;
    juce::Rectangle<int> mXmlBounds;
    std::set<ISmartComponentListener*> mListeners;
    std::string mTooltipText;
    std::map<std::string, std::string> mImageKeys;
    QuilvaneContext* mRenderingContext = nullptr;
    /** The component's own look-and-feel, from its (or its style's) "lookandfeel" node. */
    std::unique_ptr<BaseLookAndFeel> mOwnLookAndFeel;
    bool mShowSnapshot = false;
    bool mInspected = false;
    bool mHighlighted = false;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
