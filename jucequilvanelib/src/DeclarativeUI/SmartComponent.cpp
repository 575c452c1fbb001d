#include "DeclarativeUI/SmartComponent.h"

#include "DeclarativeUI/OpenGLPass.h"

#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/ComponentColours.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/PositionConstants.h"
#include "graphics/QuilvaneContext.h"
#include "DeclarativeUI/UIBuilderNames.h"
#include "Utils/SShared.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"
#include "Utils/AColour.h"
#include "DeclarativeUI/ComponentFXStack.h"

#include "ALookAndFeel.h"
#include "CException.h"
#include "CLog.h"
#include "graphics/DrawableImage.h"
#include "graphics/DrawableXml.h"
#include "graphics/StrokeDrawable.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent::MouseRelay : public juce::MouseListener
{
public:
    explicit MouseRelay(SmartComponent& owner) : mOwner(owner) {}

    void mouseEnter(const juce::MouseEvent& event) override { Tell(&ISmartComponentListener::OnMouseEnter, event); }
    void mouseExit(const juce::MouseEvent& event) override { Tell(&ISmartComponentListener::OnMouseExit, event); }
    void mouseMove(const juce::MouseEvent& event) override { Tell(&ISmartComponentListener::OnMouseMove, event); }
    void mouseDown(const juce::MouseEvent& event) override { Tell(&ISmartComponentListener::OnMouseDown, event); }
    void mouseDrag(const juce::MouseEvent& event) override { Tell(&ISmartComponentListener::OnMouseDrag, event); }
    void mouseUp(const juce::MouseEvent& event) override { Tell(&ISmartComponentListener::OnMouseUp, event); }

private:
    using Callback = void (ISmartComponentListener::*)(SmartComponent*, const juce::MouseEvent&);
    void Tell(Callback callback, const juce::MouseEvent& event)
    {
        // A listener may leave (or another one go) while the others are told.
        const auto listeners = mOwner.mListeners;
        for (ISmartComponentListener* listener : listeners)
            if (mOwner.mListeners.count(listener) != 0)
                (listener->*callback)(&mOwner, event);
    }

    SmartComponent& mOwner;
};

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String(name)), ADrawable(name), mHoverDrawable(name + " hover"),
      mDisableDrawable(name + " disable")
{
    ADrawable::SetRepaintHandler(this);
    for (ADrawable* look : {&mHoverDrawable, &mDisableDrawable})
    {
        look->SetParent(this);
        look->SetRepaintHandler(this);
    }
}

SmartComponent::~SmartComponent()
{
    if (mMouseRelay != nullptr)
        removeMouseListener(mMouseRelay.get());
    // Listeners outlive no component silently: each forgets this one.
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
    {
        listener->OnComponentDeleted(this);
        listener->GetComponents().erase(this);
    }
    // Owned children go first, topmost first; their entries go with them.
    mChildEntries.clear();
    while (!mOwnedChildren.empty())
        mOwnedChildren.pop_back();
    if (mOwnLookAndFeel != nullptr)
        setLookAndFeel(nullptr);
}

void SmartComponent::LoadAttributesFromXML(const rapidxml::xml_node<>* element, SShared& shared)
{
    if (element == nullptr)
        return;
    const rapidxml::xml_node<>* style =
        UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    // Expressions of the position and size see the parent's size and the
    // previous sibling; a component without parent keeps the given "PW"/"PH".
    if (const juce::Component* parent = getParentComponent())
    {
        PositionConstants::SetParentSize(shared, parent->getWidth(), parent->getHeight());
        const auto* smartParent = dynamic_cast<const SmartComponent*>(parent);
        if (smartParent != nullptr && !smartParent->mChildEntries.empty())
        {
            const auto previous = smartParent->mChildEntries.back().mComponent->getBounds();
            PositionConstants::SetPreviousSibling(shared, previous.getX(), previous.getY(), previous.getWidth(),
                                                  previous.getHeight());
        }
    }
    const double parentWidth = shared.mNumericConstants[kParentWidthName];
    const double parentHeight = shared.mNumericConstants[kParentHeightName];
    const int x = XMLUtils::GetIntAttributeMax("x", element, style, shared, getX(), INT_MAX);
    const int y = XMLUtils::GetIntAttributeMax("y", element, style, shared, getY(), INT_MAX);
    PositionConstants::SetFill(shared, parentWidth - x);
    const int width = XMLUtils::GetIntAttributeMax("w", element, style, shared, getWidth(), INT_MAX);
    PositionConstants::SetFill(shared, parentHeight - y);
    const int height = XMLUtils::GetIntAttributeMax("h", element, style, shared, getHeight(), INT_MAX);
    mXmlBounds = {x, y, std::max(0, width), std::max(0, height)};
    setBounds(mXmlBounds);

    if (XMLUtils::FindAttributeWithFallback("visible", element, style) != nullptr)
        setVisible(XMLUtils::GetBoolAttribute("visible", element, style, shared, true));
    mTooltip.LoadAttributes(element, style, shared, GetName());
    if (auto effects = ComponentFXStack::CreateFromXML(*this, element, style, shared))
        mFXStack = std::move(effects);

    const rapidxml::xml_node<>* look = element->first_node("lookandfeel");
    if (look == nullptr && style != nullptr)
        look = style->first_node("lookandfeel");
    if (look != nullptr)
    {
        auto own = std::make_unique<BaseLookAndFeel>(getName().toStdString(), getLookAndFeel());
        own->InitFromXML(look, shared);
        setLookAndFeel(own.get());
        mOwnLookAndFeel = std::move(own);
    }

    // The looks: the normal one is the component itself; the hover and
    // disabled ones are read only when the element speaks of them.
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    ADrawable::SetArea(area);
    ADrawable::InitFromXML(element, style, shared, "", false);
    for (auto [state, prefix] : {std::pair<ADrawable*, const char*>{&mHoverDrawable, "hover-"},
                                 std::pair<ADrawable*, const char*>{&mDisableDrawable, "disable-"}})
    {
        state->SetArea(area);
        if (DrawableXml::HasAttributeWithPrefix(prefix, element, style))
            state->InitFromXML(element, style, shared, prefix, false);
    }

    if (const auto* hover = XMLUtils::FindAttributeWithFallback("hover-color", element, style))
        SetHoverColour(*this, AColour::GetColourFromAttribute(hover, shared));
    if (const auto* tint = XMLUtils::FindAttributeWithFallback("disable-color", element, style))
        SetDisabledTint(*this, AColour::GetColourFromAttribute(tint, shared));

    LoadSpecificAttributes(element, style, shared);
    LoadGraphicsDrawables(element, shared);
    if (auto* smartParent = dynamic_cast<SmartComponent*>(getParentComponent()))
        smartParent->LoadChildLayoutAttributes(*this, element, style, shared);
}

namespace
{
const juce::Identifier& HoverColourProperty()
{
    static const juce::Identifier name("hover-color");
    return name;
}

const juce::Identifier& DisabledTintProperty()
{
    static const juce::Identifier name("disable-color");
    return name;
}

juce::Colour StoredColour(const juce::Component& component, const juce::Identifier& property, juce::uint32 fallback)
{
    const juce::var* stored = component.getProperties().getVarPointer(property);
    return juce::Colour(stored != nullptr ? static_cast<juce::uint32>(static_cast<juce::int64>(*stored)) : fallback);
}
} // namespace

juce::Colour GetHoverColour(const juce::Component& component)
{
    return StoredColour(component, HoverColourProperty(), kNoHoverColour);
}

bool HasHoverColour(const juce::Component& component)
{
    return GetHoverColour(component).getARGB() != kNoHoverColour;
}

void SetHoverColour(juce::Component& component, juce::Colour colour)
{
    component.getProperties().set(HoverColourProperty(), static_cast<juce::int64>(colour.getARGB()));
    if (colour.getARGB() != kNoHoverColour)
        component.setRepaintsOnMouseActivity(true);
}

juce::Colour GetDisabledTint(const juce::Component& component)
{
    return StoredColour(component, DisabledTintProperty(), kDefaultDisabledTint);
}

void SetDisabledTint(juce::Component& component, juce::Colour colour)
{
    component.getProperties().set(DisabledTintProperty(), static_cast<juce::int64>(colour.getARGB()));
}

void SmartComponent::LoadGraphicsDrawables(const rapidxml::xml_node<>* element, SShared& shared)
{
    const rapidxml::xml_node<>* graphics = element->first_node("graphics");
    if (graphics == nullptr)
        return;
    for (const rapidxml::xml_node<>* child = graphics->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag(child->name(), child->name_size());
        const rapidxml::xml_attribute<>* title = child->first_attribute("title");
        std::string name = title != nullptr ? std::string(title->value(), title->value_size()) : std::string();
        std::unique_ptr<IDrawable> drawable;
        if (tag == "drawable")
            drawable = std::make_unique<ADrawable>(std::move(name));
        else if (tag == "line")
            drawable = std::make_unique<DrawableLine>(std::move(name));
        else if (tag == "drawable-image")
            drawable = std::make_unique<DrawableImage>(std::move(name));
        else
            throw CException("Unknown drawable type : " + tag + " for drawable " + GetName(),
                             "GetSmartComponentAttribute", __LINE__);
        const rapidxml::xml_node<>* style =
            UIBuilderUtils::GetStyleNode(shared, child->first_attribute("predefined-style"));
        drawable->SetContext(GetContext());
        drawable->SetArea(GetGraphicsArea());
        drawable->InitFromXML(child, style, shared, "", true);
        drawable->SetRepaintHandler(this);
        mGraphicsDrawables.push_back(std::move(drawable));
    }
}

ADrawable& SmartComponent::GetCurrentDrawable()
{
    if (!isEnabled())
        return mDisableDrawable;
    return IsHovered() ? mHoverDrawable : *this;
}

void SmartComponent::SetForcedHover(bool forced)
{
    mForcedHover = forced;
    repaint();
}

DrawableShape SmartComponent::GetShape() const
{
    const ADrawable& current = GetCurrentDrawable();
    return &current == this ? ADrawable::GetShape() : current.GetShape();
}

DrawableShape SmartComponent::GetInnerShape() const
{
    const ADrawable& current = GetCurrentDrawable();
    return &current == this ? ADrawable::GetInnerShape() : current.GetInnerShape();
}

void SmartComponent::SetContext(QuilvaneContext* context)
{
    ADrawable::SetContext(context);
    for (const auto& drawable : mGraphicsDrawables)
        drawable->SetContext(context);
}

namespace
{
bool IsLookOrPart(const ADrawable& look, const IDrawable& changed)
{
    return &changed == &look || &changed == &look.GetBackground() || &changed == &look.GetBorder() ||
           &changed == &look.GetTextPart() || &changed == &look.GetForeground();
}
} // namespace

void SmartComponent::OnDrawableChanged(IDrawable& changed)
{
    bool known = IsLookOrPart(GetCurrentDrawable(), changed);
    for (const auto& drawable : mGraphicsDrawables)
        known = known || drawable.get() == &changed;
    if (!known)
        return;
    const juce::Rectangle<float> rect =
        changed.GetAbsoluteBounds() ? *changed.GetAbsoluteBounds() : changed.GetPartRect();
    repaint(rect.getSmallestIntegerContainer());
}

void SmartComponent::SetText(std::string_view text)
{
    if (GetTextPart().GetText() != text)
        ADrawable::SetText(text);
    repaint();
}

void SmartComponent::PaintBackground(juce::Graphics& g)
{
    // Over the OpenGL pass, that pass fills the background of a component it
    // draws, under the drawing.
    if (RendersWithOpenGL() && IsPaintingOverOpenGL())
        return;
    GetCurrentDrawable().Paint(g);
    mImages.PaintImageOfKey(g, GetCurrentImageName(), getLocalBounds().toFloat());
    for (const auto& drawable : mGraphicsDrawables)
        drawable->Paint(g);
}

bool SmartComponent::PaintsItsBackgroundFirst() const
{
    return typeid(*this) == typeid(SmartComponent);
}

juce::Rectangle<int> SmartComponent::GetOpaqueInterior() const
{
    if (!PaintsItsBackgroundFirst() || RendersWithOpenGL() || mShowSnapshot || mFXStack != nullptr)
        return {};
    const ADrawable& look = GetCurrentDrawable();
    const FilledDrawable& background = look.GetBackground();
    if (background.IsGradientEnabled() || !background.GetColour().isOpaque())
        return {};
    const DrawableShape shape = look.GetDrawBounds({});
    juce::Rectangle<float> box;
    float radius = 0.0f;
    if (shape.kind == DrawableShape::Kind::Rectangle)
        box = shape.bounds;
    else if (shape.kind == DrawableShape::Kind::Path && std::isfinite(shape.cornerRadius))
    {
        // The box Fill fills whole between its corners' rows, or none.
        box = DrawableShape::TrustedBox(shape);
        radius = shape.cornerRadius;
    }
    else
        return {};
    if (!(box.getWidth() > 0.0f && box.getHeight() > 0.0f))
        return {};
    // Between its corners' rows a rounded box covers its width whole; the
    // rows its corners take are left out on every side, and one pixel more.
    const float inset = std::ceil(radius) + 1.0f;
    const float left = std::ceil(box.getX() + inset);
    const float top = std::ceil(box.getY() + inset);
    const float right = std::floor(box.getRight() - inset);
    const float bottom = std::floor(box.getBottom() - inset);
    if (!(right > left && bottom > top))
        return {};
    const auto interior = juce::Rectangle<float>::leftTopRightBottom(left, top, right, bottom)
                              .getIntersection(getLocalBounds().reduced(1).toFloat());
    return interior.toNearestInt();
}

void SmartComponent::PaintDisabledTint(juce::Graphics& g)
{
    const juce::Colour tint = GetDisabledTint(*this);
    if (isEnabled() || tint.getARGB() == kNoHoverColour)
        return;
    ADrawable::FillShapeWithColour(g, tint);
}

void SmartComponent::FitHeightToText(const std::string& text, int margin)
{
    const TextDrawable& part = GetTextPart();
    const float needed = text.empty() ? part.GetFont().getHeight() : part.GetTextBounds(text, false).getHeight();
    setSize(getWidth(), static_cast<int>(std::ceil(needed)) + margin + 2 * mInnerPadding);
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->StoreChildPlacement(this);
}

void SmartComponent::StoreChildPlacement(const juce::Component* child)
{
    if (child == nullptr)
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    for (ChildEntry& entry : mChildEntries)
        if (entry.mComponent == child)
            entry.mRelativeBounds = ChildEntry::RelativeBounds(child->getBounds().toFloat(), width, height);
}

const AttributesMap& SmartComponent::GetAttributesMap() const
{
    static const AttributesMap map = [this] {
        using Kind = AttributesMap::Kind;
        using Value = AttributeValue;
        AttributesMap built("smartcomponent");
        // The drawable's entries first: the component is its drawable.
        ADrawable::GetAttributesMap().ForEachEntry(
            [&built](const std::string& name, const AttributesMap::Entry& entry) {
                built.GetOrAddEntry(name) = entry;
            });
        built.Define<SmartComponent>(
            "x", Kind::kInt, Value(0), [](const SmartComponent& c) { return c.getX(); },
            [](SmartComponent& c, const Value& v) { c.setTopLeftPosition(v.ToInt(), c.getY()); });
        built.Define<SmartComponent>(
            "y", Kind::kInt, Value(0), [](const SmartComponent& c) { return c.getY(); },
            [](SmartComponent& c, const Value& v) { c.setTopLeftPosition(c.getX(), v.ToInt()); });
        built.Define<SmartComponent>(
            "w", Kind::kInt, Value(0), [](const SmartComponent& c) { return c.getWidth(); },
            [](SmartComponent& c, const Value& v) { c.SetSize(std::max(0, v.ToInt()), c.getHeight()); });
        built.Define<SmartComponent>(
            "h", Kind::kInt, Value(0), [](const SmartComponent& c) { return c.getHeight(); },
            [](SmartComponent& c, const Value& v) { c.SetSize(c.getWidth(), std::max(0, v.ToInt())); });
        built.Define<SmartComponent>(
            "visible", Kind::kBool, Value(true), [](const SmartComponent& c) { return c.isVisible(); },
            [](SmartComponent& c, const Value& v) { c.setVisible(v.ToBool()); });
        built.Define<SmartComponent>(
            "tooltip", Kind::kText, Value(std::string()),
            [](const SmartComponent& c) { return c.GetTooltip().GetText(); },
            [](SmartComponent& c, const Value& v) { c.GetTooltip().SetText(v.ToString()); });
        return built;
    }();
    return map;
}

juce::Rectangle<float> SmartComponent::ChildEntry::RelativeBounds(juce::Rectangle<float> bounds, float width,
                                                                  float height)
{
    return {width > 0 ? bounds.getX() / width : 0.f, height > 0 ? bounds.getY() / height : 0.f,
            width > 0 ? bounds.getWidth() / width : 0.f, height > 0 ? bounds.getHeight() / height : 0.f};
}

void SmartComponent::AdoptChild(std::unique_ptr<juce::Component> child)
{
    if (child != nullptr)
        mOwnedChildren.push_back(std::move(child));
}

void SmartComponent::DiscardChildrenAfter(std::size_t ownedCount, std::size_t entryCount)
{
    if (mChildEntries.size() > entryCount)
        mChildEntries.resize(entryCount);
    while (mOwnedChildren.size() > ownedCount)
        mOwnedChildren.pop_back();
}

void SmartComponent::AddChildEntry(juce::Component* child)
{
    if (child == nullptr)
        return;
    ChildEntry entry;
    entry.mName = child->getName().toStdString();
    entry.mComponent = child;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    entry.mRelativeBounds = ChildEntry::RelativeBounds(child->getBounds().toFloat(), width, height);
    mChildEntries.push_back(std::move(entry));
}

void SmartComponent::ForgetChildEntry(const juce::Component* child)
{
    mChildEntries.erase(std::remove_if(mChildEntries.begin(), mChildEntries.end(),
                                       [child](const ChildEntry& entry) { return entry.mComponent == child; }),
                        mChildEntries.end());
}

void SmartComponent::ClearChildEntries()
{
    mChildEntries.clear();
}

juce::Component* SmartComponent::FindChildQuietly(const std::string& name, bool recursive) const
{
    for (const ChildEntry& entry : mChildEntries)
        if (entry.mName == name)
            return entry.mComponent;
    if (recursive)
        for (const ChildEntry& entry : mChildEntries)
            if (const auto* smart = dynamic_cast<const SmartComponent*>(entry.mComponent))
                if (juce::Component* found = smart->FindChildQuietly(name, true))
                    return found;
    return nullptr;
}

juce::Component* SmartComponent::FindChild(const std::string& name, bool recursive)
{
    if (juce::Component* found = FindChildQuietly(name, recursive))
        return found;
    CLog::LogParts("gui", CLog::kInfo, "Child ", name, " not found for component ", GetName(),
                   " - recursive search : ", recursive ? 1 : 0);
    return nullptr;
}

void SmartComponent::LayoutChildren()
{
    if (mOwnLookAndFeel != nullptr)
        mOwnLookAndFeel->ScalePopupMenuFont(mRenderingContext != nullptr ? mRenderingContext->mUiScale : 1.0f);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    for (const ChildEntry& entry : mChildEntries)
    {
        const auto& r = entry.mRelativeBounds;
        entry.mComponent->setBounds(
            juce::Rectangle<float>(r.getX() * width, r.getY() * height, r.getWidth() * width, r.getHeight() * height)
                .toNearestInt());
    }
}

void SmartComponent::SetSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

int SmartComponent::GetAvailableHeight()
{
    const auto corner = localPointToGlobal(juce::Point<int>());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(corner);
    if (display == nullptr)
        return INT_MAX;
    return display->userArea.getHeight() - getY();
}

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    mListeners.insert(listener);
    if (mMouseRelay == nullptr)
    {
        mMouseRelay = std::make_unique<MouseRelay>(*this);
        addMouseListener(mMouseRelay.get(), false);
    }
}

bool SmartComponent::RegisterSlotImpl(const std::string& name)
{
    if (name == "TooltipDisplayOnlyParamName")
    {
        RegisterSlot(name, e_void_int,
                     SlotFunction<void(int)>([this](int on) { mTooltip.SetDisplayOnlyParamName(on > 0); }));
        return true;
    }
    return Slots::RegisterSlotImpl(name);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    mListeners.erase(listener);
    listener->GetComponents().erase(this);
}

ISmartComponentListener::~ISmartComponentListener()
{
    // Only live components are in the set: each leaves it when it goes or
    // when the listener is removed from it.
    const std::set<SmartComponent*> watched = std::move(mComponents);
    mComponents.clear();
    for (SmartComponent* component : watched)
        component->RemoveListener(this);
}

void SmartComponent::SetHighlighted(bool highlighted)
{
    if (mHighlighted == highlighted)
        return;
    mHighlighted = highlighted;
    repaint();
}

void SmartComponent::PaintHighlight(juce::Graphics& g)
{
    if (!mHighlighted)
        return;
    const juce::Colour colour = findColour(juce::TextEditor::highlightColourId);
    ADrawable::FillShapeWithColour(g, colour.withAlpha(static_cast<juce::uint8>(0x33)));
    ADrawable::PaintOutline(g, colour, {}, 3.0f);
}

void SmartComponent::paint(juce::Graphics& g)
{
    PaintFXLayer(g, 0);
    PaintBackground(g);
    PaintFXLayer(g, 1);
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    PaintHighlight(g);
    PaintFXLayer(g, 2);
}

void SmartComponent::SetFXStack(std::unique_ptr<ComponentFXStack> stack)
{
    mFXStack = std::move(stack);
}

void SmartComponent::PaintFXLayer(juce::Graphics& g, int layer)
{
    if (mFXStack != nullptr && !mShowSnapshot)
        mFXStack->PaintLayer(g, layer, GetPaintBounds() - getPosition());
}

namespace
{
SmartComponent::Outline OutlineOfShape(const DrawableShape& shape)
{
    using Outline = SmartComponent::Outline;
    Outline outline;
    outline.mBounds = shape.bounds;
    switch (shape.kind)
    {
    case DrawableShape::Kind::Rectangle:
        break;
    case DrawableShape::Kind::Ellipse:
        outline.mKind = Outline::Kind::kEllipse;
        break;
    case DrawableShape::Kind::Path:
        outline.mKind = Outline::Kind::kPath;
        outline.mPath = shape.path;
        break;
    }
    return outline;
}
} // namespace

SmartComponent::Outline SmartComponent::Outline::Of(const DrawableShape& shape)
{
    return OutlineOfShape(shape);
}

SmartComponent::Outline SmartComponent::GetOuterOutline() const
{
    return OutlineOfShape(GetShape());
}

SmartComponent::Outline SmartComponent::GetInnerOutline() const
{
    return OutlineOfShape(GetInnerShape());
}

juce::Rectangle<int> SmartComponent::GetPaintBounds() const
{
    return mFXStack != nullptr ? mFXStack->UnionWithPaintAreas(getBounds()) : getBounds();
}

void SmartComponent::AttachOpenGLContext()
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* smart = dynamic_cast<SmartComponent*>(parent); smart != nullptr && smart->mRenderingContext)
        {
            SetRenderingContext(smart->mRenderingContext);
            if (RendersWithOpenGL())
                MarkOpenGLDrawing();
            return;
        }
    }
}

void SmartComponent::OnOpenGLContextCreated()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* smart = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            smart->OnOpenGLContextCreated();
}

void SmartComponent::OnOpenGLContextClosing()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* smart = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            smart->OnOpenGLContextClosing();
}

void SmartComponent::OnScaleChanged()
{
    for (const ChildEntry& entry : mChildEntries)
        if (auto* smart = dynamic_cast<SmartComponent*>(entry.mComponent))
            smart->OnScaleChanged();
}

void SmartComponent::mouseUp(const juce::MouseEvent& event)
{
    // A click is a release where the pointer has not moved away from its
    // press, however long the press was held: a release that comes late (a
    // slow hand, or a message loop busy painting a page that was just shown)
    // is still the click the buttons' own toggling has already taken.
    if (!IsClickRelease(event))
        return;
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        listener->OnClick(this);
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        listener->OnDoubleClick(this);
}

bool SmartComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::returnKey && code != juce::KeyPress::escapeKey)
        return false;
    const auto listeners = mListeners;
    bool handled = false;
    for (ISmartComponentListener* listener : listeners)
    {
        if (code == juce::KeyPress::returnKey)
            listener->OnReturnKeyPressed(this);
        else
            handled = listener->OnEscapeKeyPressed(this) || handled;
    }
    return handled;
}

std::string SmartComponent::GetCurrentImageName()
{
    if (!isEnabled() && mImages.HasImage("disable-bg-image"))
        return "disable-bg-image";
    if (IsHovered() && mImages.HasImage("bg-image-hover"))
        return "bg-image-hover";
    return "bg-image";
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
