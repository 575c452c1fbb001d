#include "Tutorials/TutorialWidgets.h"

#include "Tutorials/RectangleOutline.h"
#include "Tutorials/TutoFocusGeometry.h"

#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"
#include "widgets/buttons/Button.h"
#include "widgets/frame/ATopLevelComponent.h"
#include "widgets/layout/ZoomableComponent.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;
using namespace juce::gl;

namespace
{
constexpr float kOutlineWidth = 3.0f;
constexpr float kOutlineCornerRadius = 5.0f;

/** The viewport a tutorial widget follows, looked up among the components
    built so far; null (no error) when it is not a zoomable component. */
ZoomableComponent* FindFollowedViewport(const TutoFocusComponent::Node* element, const std::string& name,
                                        ui::SShared& shared, ui::SmartComponent& owner)
{
    const std::string viewport = XMLUtils::GetStringAttributeRaw(element, "viewport", "", nullptr);
    if (viewport.empty())
        return nullptr;
    const auto found = shared.mComponents.find(viewport);
    if (found == shared.mComponents.end() || found->second == nullptr)
        QUILVANE_THROW(name + ": viewport comp " + viewport + " not found.");
    auto* zoomable = dynamic_cast<ZoomableComponent*>(found->second);
    if (zoomable == nullptr)
        return nullptr;
    ui::SignalConnector connector(*zoomable, owner);
    if (!connector.Connect("IsScrolling", "ViewportScrolled"))
        QUILVANE_THROW(name + ": can't connect to signal IsScrolling of zoomable " + viewport);
    return zoomable;
}

/** Hands a wheel event over an overlay to the followed viewport's content;
    false when there is none. */
bool ForwardWheelToContent(ZoomableComponent* viewport, const juce::MouseEvent& event,
                           const juce::MouseWheelDetails& wheel)
{
    juce::Component* content = viewport != nullptr ? viewport->GetAttachedComponent() : nullptr;
    if (content == nullptr)
        return false;
    content->mouseWheelMove(event.getEventRelativeTo(content), wheel);
    return true;
}

/** The bounds of a laid-out text's glyphs, white space included. */
juce::Rectangle<float> TextBounds(const std::string& text, const juce::Font& font, float width,
                                  juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f, width, justification);
    return glyphs.getBoundingBox(0, -1, true);
}
} // namespace

// ---------------------------------------------------------------- focus mask

TutoFocusComponent::TutoFocusComponent(const std::string& name, ui::SShared& shared)
    : OpenGLRenderedSmartComponent(name), ISmartComponentListener(name + "_Listener"), mShared(shared)
{
    // Over the editor the mask paints with the editor's own painting: the
    // editor leaves the whole area of a widget it draws with OpenGL to that
    // widget (opaque), and the mask's area is the whole editor.
    mRendersWithOpenGL = false;
    RegisterSlot("ViewportScrolled", ui::e_void_int, ui::SlotFunction<void(int)>([this](int) { UpdateFocus(); }));
}

TutoFocusComponent::~TutoFocusComponent()
{
    for (ui::SmartComponent* component : mFocusedComponents)
        component->RemoveListener(this);
    for (ui::SmartComponent* component : mTopLevelComponents)
        component->RemoveListener(this);
    if (mSidePanel != nullptr)
        mSidePanel->RemoveListener(this);
}

std::unique_ptr<ui::SmartComponent> TutoFocusComponent::Create(const Node* element, const std::string& name,
                                                               ui::SShared& shared)
{
    auto focus = std::make_unique<TutoFocusComponent>(name, shared);
    focus->mViewport = FindFollowedViewport(element, name, shared, *focus);
    return focus;
}

void TutoFocusComponent::LoadSpecificAttributes(const Node* element, const Node* style, ui::SShared& shared)
{
    if (auto colour = AColour::FindColourAttribute("focus-color", element, style, shared))
        mFocusColour = *colour;
    const float brightness =
        static_cast<float>(std::max({mFocusColour.getRed(), mFocusColour.getGreen(), mFocusColour.getBlue()})) / 255.0f;
    mTextColour = brightness > 0.9f ? juce::Colour(0xFF000000u) : juce::Colour(0xFFFFFFFFu);
}

float TutoFocusComponent::GetScale() const
{
    return GetRenderScale();
}

void TutoFocusComponent::UpdateAfterChildrenLoading()
{
    const auto side = mShared.mComponents.find("SidePanel Tabs Container");
    if (side != mShared.mComponents.end() && side->second != nullptr)
    {
        mSidePanel = side->second;
        mSidePanel->AddListener(this);
    }
    const auto keyboard = mShared.mComponents.find("Keyboard");
    if (keyboard != mShared.mComponents.end() && keyboard->second != nullptr)
    {
        mKeyboard = keyboard->second;
        mKeyboardColour = mKeyboard->GetCurrentDrawable().GetBackground().GetColour();
    }
}

void TutoFocusComponent::SetFocusedComponents(const std::set<ui::SmartComponent*>& components)
{
    for (ui::SmartComponent* component : mFocusedComponents)
        component->RemoveListener(this);
    mFocusedComponents = components;
    for (ui::SmartComponent* component : mFocusedComponents)
        component->AddListener(this);
}

void TutoFocusComponent::AddTopLevelComponent(ui::SmartComponent* component)
{
    if (component != nullptr && mTopLevelComponents.insert(component).second)
        component->AddListener(this);
}

void TutoFocusComponent::CollectTopLevelComponents(ui::SmartComponent& root, std::vector<ui::SmartComponent*>& out)
{
    for (const ui::SmartComponent::ChildEntry& entry : root.GetChildEntries())
    {
        auto* child = dynamic_cast<ui::SmartComponent*>(entry.mComponent);
        if (child == nullptr)
            continue;
        if (dynamic_cast<ATopLevelComponent*>(child) != nullptr)
            out.push_back(child);
        CollectTopLevelComponents(*child, out);
    }
}

void TutoFocusComponent::GeometryChanged()
{
    const float scale = GetScale();
    if (scale != mLastScale)
    {
        for (Zone& zone : mZones)
            zone.scaledRect = ScaleZoneRect(zone.rect, scale);
        for (auto& [id, tooltips] : mTooltips)
            for (TutorialAction::Tooltip& tooltip : tooltips)
                tooltip.scaledRect = ScaleZoneRect(tooltip.rect, scale);
        mLastScale = scale;
    }
    UpdateFocus();
}

void TutoFocusComponent::LayoutChildren()
{
    OpenGLRenderedSmartComponent::LayoutChildren();
    mLastViewY = 0;
    GeometryChanged();
}

void TutoFocusComponent::visibilityChanged()
{
    OpenGLRenderedSmartComponent::visibilityChanged();
    mLastViewY = 0;
    if (mKeyboard != nullptr)
    {
        const juce::Colour colour = isVisible() ? mMaskColour : mKeyboardColour;
        if (mKeyboard->GetCurrentDrawable().GetBackground().GetColour() != colour)
            mKeyboard->GetCurrentDrawable().SetBackgroundColour(colour);
    }
    UpdateFocus();
}

int TutoFocusComponent::ViewY() const
{
    if (mViewport == nullptr || mViewport->GetAttachedComponent() == nullptr)
        return 0;
    return mViewport->GetViewport().getViewPositionY();
}

bool TutoFocusComponent::LiesInViewport(ui::SmartComponent& component)
{
    if (mViewport == nullptr)
        return false;
    const std::string name = component.GetName();
    if (mViewportMembers.count(name) != 0)
        return true;
    if (!mViewport->isParentOf(&component))
        return false;
    mViewportMembers.emplace(name, mViewport);
    return true;
}

juce::Rectangle<int> TutoFocusComponent::BoundsHere(const juce::Component& component) const
{
    return getLocalArea(&component, component.getLocalBounds());
}

void TutoFocusComponent::UpdateFocus()
{
    if (!isVisible())
        return;
    const float scale = GetScale();
    mBadgeSize = 40.0f * scale;
    FocusGeometryInput input;
    input.width = getWidth();
    input.height = getHeight();
    for (ui::SmartComponent* component : mFocusedComponents)
    {
        if (!component->isVisible())
            continue;
        juce::Rectangle<int> bounds = BoundsHere(*component);
        if (LiesInViewport(*component))
        {
            // Clipped to the viewport's visible area.
            bounds = bounds.getIntersection(BoundsHere(*mViewport));
        }
        input.focusedComponents.push_back(bounds);
    }
    for (ui::SmartComponent* component : mTopLevelComponents)
        if (component->isVisible())
            input.popups.push_back(BoundsHere(*component));
    const int viewY = ViewY();
    for (Zone& zone : mZones)
    {
        zone.placedRect = zone.scaledRect;
        if (zone.parentName.empty())
        {
            zone.scaledRect.setY(zone.scaledRect.getY() + mLastViewY - viewY);
            zone.placedRect = zone.scaledRect;
        }
        else if (zone.parent != nullptr)
        {
            // Placed in its parent: the parent's top (the scrolled content's
            // for a viewport) and never below the parent's bottom.
            auto* zoomable = dynamic_cast<ZoomableComponent*>(zone.parent);
            juce::Component* content = zoomable != nullptr ? zoomable->GetAttachedComponent() : nullptr;
            const juce::Rectangle<int> parentArea = BoundsHere(*zone.parent);
            int top = 0;
            if (content != nullptr)
                top = std::max(BoundsHere(*content).getY() + zone.scaledRect.getY(), parentArea.getY());
            else
                top = parentArea.getY() + juce::roundToInt(scale * static_cast<float>(zone.offsetY));
            zone.placedRect.setY(top);
            zone.placedRect.setHeight(std::min(zone.scaledRect.getHeight(), parentArea.getBottom() - top));
        }
        input.zones.push_back(zone.placedRect);
    }
    if (mSidePanel != nullptr && mSidePanel->isVisible())
        input.sidePanel = BoundsHere(*mSidePanel);
    FocusGeometry geometry = ComputeFocusGeometry(input);
    mCutouts = geometry.cutouts;
    mMask = geometry.mask;

    DrawnGeometry drawn;
    drawn.width = input.width;
    drawn.height = input.height;
    for (const juce::Rectangle<int>& rect : mMask)
        drawn.mask.push_back(rect);
    const juce::Path outline = toOutlinePath(geometry.outlined).createPathWithRoundedCorners(kOutlineCornerRadius);
    mOutline = outline;
    std::vector<OpenGLGraphicalUtility::Points> polylines;
    OpenGLGraphicalUtility::PathToPolylines(outline, polylines);
    for (OpenGLGraphicalUtility::Points& polyline : polylines)
    {
        if (polyline.size() < 2)
            continue;
        // Closed: the strip comes back to its first point.
        polyline.push_back(polyline.front());
        std::vector<float> vertices;
        OpenGLGraphicalUtility::PathToVertices(polyline, vertices, kOutlineWidth);
        drawn.outline.push_back(std::move(vertices));
    }
    Publish(std::move(drawn));
    mLastViewY = viewY;
    repaint();
}

void TutoFocusComponent::Publish(DrawnGeometry geometry)
{
    {
        std::lock_guard<std::mutex> lock(mGeometryLock);
        std::swap(mPendingGeometry, geometry);
        mPending = true;
    }
    // The replaced copy is freed here, on the message thread.
}

void TutoFocusComponent::RenderOpenGLUnderTexture()
{
    {
        // Only a swap under the lock: the render thread neither allocates
        // nor frees, and never reads the message thread's components.
        std::lock_guard<std::mutex> lock(mGeometryLock);
        if (mPending)
        {
            std::swap(mPendingGeometry, mDrawnGeometry);
            mPending = false;
        }
    }
    const DrawnGeometry& geometry = mDrawnGeometry;
    if (geometry.width <= 0 || geometry.height <= 0)
        return;
    if (ui::QuilvaneContext* context = GetRenderingContext())
        context->UseShaderProgram("common/Default");
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, geometry.width, geometry.height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    OpenGLGraphicalUtility::SetColour(mMaskColour);
    for (const juce::Rectangle<int>& rect : geometry.mask)
        glRectf(static_cast<float>(rect.getX()), static_cast<float>(rect.getY()), static_cast<float>(rect.getRight()),
                static_cast<float>(rect.getBottom()));
    OpenGLGraphicalUtility::SetColour(mFocusColour);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const std::vector<float>& strip : geometry.outline)
    {
        glVertexPointer(2, GL_FLOAT, 0, strip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

bool TutoFocusComponent::hitTest(int x, int y)
{
    if (mCutouts.containsPoint(juce::Point<int>(x, y)))
        return false;
    if (mViewport != nullptr)
    {
        juce::ScrollBar& bar = mViewport->GetViewport().getVerticalScrollBar();
        if (bar.isVisible() && BoundsHere(bar).contains(x, y))
            return false;
    }
    return true;
}

void TutoFocusComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!ForwardWheelToContent(mViewport, event, wheel))
        OpenGLRenderedSmartComponent::mouseWheelMove(event, wheel);
}

void TutoFocusComponent::OnOpenGLContextCreated()
{
    ui::SmartComponent::OnOpenGLContextCreated();
}

void TutoFocusComponent::OnOpenGLContextClosing()
{
    ui::SmartComponent::OnOpenGLContextClosing();
}

void TutoFocusComponent::PaintBackground(juce::Graphics& g)
{
    g.setColour(mMaskColour);
    for (const juce::Rectangle<int>& rect : mMask)
        g.fillRect(rect);
    g.setColour(mFocusColour);
    g.strokePath(mOutline, juce::PathStrokeType(kOutlineWidth));
    const juce::Font font(mBadgeSize);
    for (const Zone& zone : mZones)
    {
        if (zone.id.empty() || zone.placedRect.getHeight() <= static_cast<int>(mBadgeSize))
            continue;
        const juce::Rectangle<float> badge(static_cast<float>(zone.placedRect.getX() - 3),
                                           static_cast<float>(zone.placedRect.getY() - 3), mBadgeSize, mBadgeSize);
        g.setColour(mFocusColour);
        g.fillRoundedRectangle(badge, 4.0f);
        g.setColour(mTextColour);
        g.setFont(font);
        g.drawFittedText(juce::String::fromUTF8(zone.id.c_str()), badge.toNearestInt(), juce::Justification::centred,
                         1);
    }
}

void TutoFocusComponent::OnMoved(ui::SmartComponent*)
{
    GeometryChanged();
}

void TutoFocusComponent::OnResized(ui::SmartComponent* component)
{
    if (component != mSidePanel)
        return;
    mLastViewY = 0;
    GeometryChanged();
}

void TutoFocusComponent::OnStateChanged(ui::SmartComponent*, bool)
{
    GeometryChanged();
}

void TutoFocusComponent::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    mFocusedComponents.erase(component);
    mTopLevelComponents.erase(component);
    if (component == mSidePanel)
        mSidePanel = nullptr;
    if (component == mKeyboard)
        mKeyboard = nullptr;
}

// ---------------------------------------------------------------- text display

TutoTextDisplay::TutoTextDisplay(const std::string& name) : SmartComponent(name)
{
}

std::unique_ptr<ui::SmartComponent> TutoTextDisplay::Create(const Node* element, const std::string& name,
                                                            ui::SShared& shared)
{
    auto display = std::make_unique<TutoTextDisplay>(name);
    ReadStyleFormats(element, shared, display->mLooks, false);
    return display;
}

void TutoTextDisplay::LayoutChildren()
{
    ShowStepTexts();
}

void TutoTextDisplay::ShowStepTexts()
{
    if (mBlocks.empty())
        return;
    ClearChildEntries();
    removeAllChildren();
    mOwnedChildren.clear();
    const int width = getWidth();
    const float scale = GetRenderScale();
    int y = 0;
    int n = 0;
    for (const TutorialAction::TextBlock& block : mBlocks)
    {
        int style = block.style;
        if (!TutoTextStyles::FindStyle(style))
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "ShowStepTexts", "Tutorials - unknown text style ",
                            std::to_string(style), ", shown as body");
            style = kTutoBody;
        }
        auto child = std::make_unique<ui::SmartComponent>("TutoTextDisplay_" + TutoTextStyles::ToName(style) + "_" +
                                                          std::to_string(n));
        int height = 0;
        int gap = 0;
        if (style == kTutoImage)
        {
            // A picture that cannot be read takes no room.
            int imageWidth = 0;
            int imageHeight = 0;
            if (child->GetImages().SetImageAttribute("bg-image", "bitmap/tutorials/" + block.text) &&
                child->GetImages().GetImageSize("bg-image", imageWidth, imageHeight) && imageWidth > 0)
                height = static_cast<int>(static_cast<float>(imageHeight) * static_cast<float>(width) /
                                          static_cast<float>(imageWidth));
        }
        else
        {
            const TutoStyleFormat& look = mLooks[static_cast<std::size_t>(style)];
            child->SetText(block.text);
            // Measured as drawn: the text drawable takes its size as the font's point height.
            const juce::Font font = look.font.withPointHeight(look.fontSize * scale);
            height = static_cast<int>(
                TextBounds(block.text, font, static_cast<float>(width), juce::Justification::horizontallyJustified)
                    .getHeight());
            TextDrawable& text = child->GetCurrentDrawable().GetTextPart();
            text.SetStoredFont(font);
            text.SetFontSize(look.fontSize * scale / child->GetRenderScale());
            text.SetJustification(juce::Justification::horizontallyJustified);
            text.SetLayoutMode(TextDrawable::LayoutMode::MultiLine);
            text.SetColour(look.textColour);
            if (look.uppercase)
                text.SetTextCase(TextDrawable::TextCase::Upper);
            gap = static_cast<int>(look.textY * scale);
        }
        child->setBounds(0, y, width, height);
        y += height + gap;
        child->setVisible(true);
        addAndMakeVisible(*child);
        AddChildEntry(child.get());
        AdoptChild(std::move(child));
        ++n;
    }
    setSize(getWidth(), y);
}

// ---------------------------------------------------------------- tutorial list

TutoListComponent::TutoListComponent(const std::string& name) : SmartComponent(name), ISmartComponentListener(name)
{
}

TutoListComponent::~TutoListComponent()
{
    for (Category& category : mCategories)
        for (std::unique_ptr<Button>& button : category.tutorialButtons)
            button->RemoveListener(this);
    for (ui::SmartComponent* button : {mCloseButton, mNextButton, mPrevButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

std::unique_ptr<ui::SmartComponent> TutoListComponent::Create(const Node* element, const std::string& name,
                                                              ui::SShared& shared)
{
    auto list = std::make_unique<TutoListComponent>(name);
    ReadStyleFormats(element, shared, list->mStyleFormats, true);
    return list;
}

void TutoListComponent::InitAfterAllGUILoaded(ui::SShared& shared)
{
    const auto action = shared.mActions.find("Tutorial");
    mTutorialAction = action != shared.mActions.end() ? dynamic_cast<TutorialAction*>(action->second) : nullptr;
    if (mTutorialAction == nullptr)
    {
        QUILVANE_LOG_AT("gui", CLog::kWarning, "InitAfterAllGUILoaded", "Tutorial not found");
        return;
    }
    mTextBox = ui::GetRequiredComponent(shared, "tuto_TextBox", "gui-tuto.xml", "");
    const auto find = [this](const char* child, const char* message) {
        auto* found = dynamic_cast<ui::SmartComponent*>(mTextBox->FindChild(child, true));
        if (found == nullptr)
            QUILVANE_THROW(std::string(message) + " in gui-tuto.xml not found .");
        return found;
    };
    mStepsLabel = find("tuto_TextBox_Steps", "tuto_TextBox_Steps");
    mCloseButton = find("tuto_TextBox_Close", "mTuto_TextBox_Close");
    mCloseButton->AddListener(this);
    mNextButton = find("tuto_TextBox_Next", "mTuto_TextBox_Next");
    mNextButton->AddListener(this);
    mPrevButton = find("tuto_TextBox_Prev", "mTuto_TextBox_Prev");
    mPrevButton->AddListener(this);
    mNextButtonText = mNextButton->GetText();
}

void TutoListComponent::SetCategory(const std::string& category, const std::vector<std::string>& names)
{
    if (mTutorialAction == nullptr)
        return;
    auto entry = std::find_if(mCategories.begin(), mCategories.end(),
                              [&](const Category& c) { return c.header->GetName() == category; });
    if (entry != mCategories.end())
    {
        for (std::unique_ptr<Button>& button : entry->tutorialButtons)
            button->RemoveListener(this);
        entry->tutorialButtons.clear();
    }
    else
    {
        mCategories.push_back({std::make_unique<ui::SmartComponent>(category), {}});
        entry = std::prev(mCategories.end());
    }
    if (mTutorialAction->HasCategories())
    {
        entry->header->SetText(category);
        entry->header->setVisible(true);
        entry->header->GetCurrentDrawable().GetTextPart().SetJustification(juce::Justification::left);
        addAndMakeVisible(*entry->header);
    }
    if (category == "Routing Help")
    {
        const std::string& host = mTutorialAction->GetHostHelpName();
        auto chosen = std::find(names.begin(), names.end(), host);
        if (chosen == names.end())
            chosen = std::find(names.begin(), names.end(), "Unknown Host");
        if (chosen == names.end())
        {
            mCategories.erase(entry);
            return;
        }
        AddTutorialButton(*entry, *chosen);
        return;
    }
    for (const std::string& name : names)
        AddTutorialButton(*entry, name);
}

void TutoListComponent::AddTutorialButton(Category& category, const std::string& name)
{
    auto button = std::make_unique<Button>(name, false);
    TutorialAction::Tutorial tutorial;
    tutorial.name = name;
    button->SetText(TutorialAction::GetDisplayName(tutorial));
    button->setName(name);
    button->AddListener(this);
    button->setVisible(true);
    juce::Colour colour(0x00000000u);
    for (const ADrawable* drawable = &GetCurrentDrawable(); drawable != nullptr; drawable = drawable->GetParent())
    {
        if (drawable->GetBackground().HasOwnColour())
        {
            colour = drawable->GetBackground().GetColour();
            break;
        }
    }
    button->SetStateBackgroundColours(colour, colour);
    // The row answers clicks on its whole width, its background transparent or not.
    button->SetAlphaHitTest(false);
    button->GetCurrentDrawable().GetTextPart().SetJustification(juce::Justification::left);
    addAndMakeVisible(*button);
    category.tutorialButtons.push_back(std::move(button));
}

int TutoListComponent::GetTextHeight(const std::string& text, const juce::Font& font, float width)
{
    return static_cast<int>(TextBounds(text, font, width, juce::Justification::left).getHeight());
}

void TutoListComponent::LayoutChildren()
{
    LayoutList();
}

void TutoListComponent::LayoutList()
{
    if (mTutorialAction == nullptr)
        return;
    const float s = GetRenderScale();
    const int width = getWidth();
    const float w0 = static_cast<float>(width) / s;
    const TutoStyleFormat& title = mStyleFormats[kTutoMainTitle];
    const TutoStyleFormat& header = mStyleFormats[kTutoHeader];
    const TutoStyleFormat& body = mStyleFormats[kTutoBody];
    const auto place = [&](ui::SmartComponent& row, const TutoStyleFormat& look, int y) {
        const int height = static_cast<int>(
            static_cast<float>(GetTextHeight(row.GetText(), look.font.withHeight(look.fontSize), w0)) * s);
        row.setBounds(static_cast<int>(look.textX * s), y, width, height);
        TextDrawable& text = row.GetCurrentDrawable().GetTextPart();
        text.SetStoredFont(look.font);
        text.SetFontSize(look.fontSize * s / row.GetRenderScale());
        return y + height + static_cast<int>(look.textY * s);
    };
    mTitle = std::make_unique<ui::SmartComponent>(mTutorialAction->GetListTitle());
    addAndMakeVisible(*mTitle);
    mTitle->SetText(mTutorialAction->GetListTitle());
    mTitle->SetTextColour(title.textColour);
    TextDrawable& titleText = mTitle->GetCurrentDrawable().GetTextPart();
    titleText.SetJustification(juce::Justification::left);
    if (title.uppercase)
        titleText.SetTextCase(TextDrawable::TextCase::Upper);
    int y = place(*mTitle, title, 0);
    for (Category& category : mCategories)
    {
        if (mTutorialAction->HasCategories())
        {
            category.header->SetTextColour(header.textColour);
            if (header.uppercase)
                category.header->GetCurrentDrawable().GetTextPart().SetTextCase(TextDrawable::TextCase::Upper);
            y = place(*category.header, header, y);
        }
        for (std::unique_ptr<Button>& button : category.tutorialButtons)
        {
            button->SetTextColour(body.textColour);
            button->SetHoverColour(body.textColour.withAlpha(static_cast<juce::uint8>(0xCC)));
            button->SetFont(body.font);
            y = place(*button, body, y);
        }
        y += static_cast<int>(header.textY * 2.0f * s);
    }
    setSize(getWidth(), y < 2 ? 1 : y);
}

void TutoListComponent::OnClick(ui::SmartComponent* component)
{
    if (mTutorialAction == nullptr || component == nullptr)
        return;
    for (Category& category : mCategories)
        for (std::unique_ptr<Button>& button : category.tutorialButtons)
            if (button.get() == component)
                mTutorialAction->ShouldOverrideCurrentPresetAndLoadTuto(button->GetName());
    if (component == mCloseButton)
        mTutorialAction->CloseTuto();
    else if (component == mNextButton)
        mTutorialAction->GoToStep(1);
    else if (component == mPrevButton)
        mTutorialAction->GoToStep(0);
}

void TutoListComponent::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mCloseButton)
        mCloseButton = nullptr;
    else if (component == mNextButton)
        mNextButton = nullptr;
    else if (component == mPrevButton)
        mPrevButton = nullptr;
}

// ------------------------------------------------------------ zone selection

namespace
{
constexpr int kEdgeReach = 5;
constexpr juce::uint32 kZoneDark = 0x7D000000u;
constexpr juce::uint32 kZoneRed = 0xFFFF0000u;

bool InHalfOpen(int value, int low, int high)
{
    return value >= low && value < high;
}

juce::MouseCursor CursorFor(int mode)
{
    switch (mode)
    {
    case TutoZoneSelection::kMove:
        return juce::MouseCursor::DraggingHandCursor;
    case TutoZoneSelection::kRightEdge:
        return juce::MouseCursor::RightEdgeResizeCursor;
    case TutoZoneSelection::kBottomEdge:
        return juce::MouseCursor::BottomEdgeResizeCursor;
    case TutoZoneSelection::kTopEdge:
        return juce::MouseCursor::TopEdgeResizeCursor;
    case TutoZoneSelection::kLeftEdge:
        return juce::MouseCursor::LeftEdgeResizeCursor;
    default:
        return juce::MouseCursor::NormalCursor;
    }
}
} // namespace

TutoZoneSelection::TutoZoneSelection(const std::string& name)
    : OpenGLRenderedSmartComponent(name), ISmartComponentListener(name)
{
    // As the focus mask: the editor leaves the whole area of a widget it draws with OpenGL to
    // that widget, and the overlay's area is the whole editor, which would go dark under it.
    mRendersWithOpenGL = false;
    RegisterSlot("ViewportScrolled", ui::e_void_int, ui::SlotFunction<void(int)>([](int) {}));
}

std::unique_ptr<ui::SmartComponent> TutoZoneSelection::Create(const Node* element, const std::string& name,
                                                              ui::SShared& shared)
{
    auto selection = std::make_unique<TutoZoneSelection>(name);
    const std::string viewport = XMLUtils::GetStringAttributeRaw(element, "viewport", "", nullptr);
    if (!viewport.empty())
    {
        const auto found = shared.mComponents.find(viewport);
        const bool zoomable =
            found != shared.mComponents.end() && dynamic_cast<ZoomableComponent*>(found->second) != nullptr;
        if (found != shared.mComponents.end() && found->second != nullptr && !zoomable)
            QUILVANE_LOG_AT("common", CLog::kWarning, "Create",
                            "The main viewport of this plugin is not a zoomable component.");
        else
            selection->mViewport = FindFollowedViewport(element, name, shared, *selection);
    }
    return selection;
}

int TutoZoneSelection::ViewY() const
{
    if (mViewport == nullptr || mViewport->GetAttachedComponent() == nullptr)
        return 0;
    return mViewport->GetViewport().getViewPositionY();
}

int TutoZoneSelection::HotArea(const Zone& zone, juce::Point<int> point, bool edgesLeftBeforeTop) const
{
    const juce::Rectangle<int>& r = zone.scaledRect;
    const int x = r.getX();
    const int y = r.getY() - ViewY();
    const int w = r.getWidth();
    const int h = r.getHeight();
    const int mx = point.x;
    const int my = point.y;
    const bool across = InHalfOpen(mx, x, x + w);
    const bool along = InHalfOpen(my, y, y + h);
    if (across && InHalfOpen(my, y + kEdgeReach, y + h - kEdgeReach))
        return kMove;
    if (InHalfOpen(mx, x + w - kEdgeReach, x + w + kEdgeReach) && along)
        return kRightEdge;
    if (across && InHalfOpen(my, y + h - kEdgeReach, y + h + kEdgeReach))
        return kBottomEdge;
    const bool left = InHalfOpen(mx, x - kEdgeReach, x + kEdgeReach) && along;
    const bool top = across && InHalfOpen(my, y - kEdgeReach, y + kEdgeReach);
    if (edgesLeftBeforeTop)
        return left ? kLeftEdge : (top ? kTopEdge : kNoDrag);
    return top ? kTopEdge : (left ? kLeftEdge : kNoDrag);
}

bool TutoZoneSelection::ApplyMenuResult(size_t index, int result)
{
    if (index >= mZones.size() || result < 1 || result > 11)
        return false;
    if (result == 1)
    {
        mSelected = nullptr;
        mZones.erase(mZones.begin() + static_cast<std::ptrdiff_t>(index));
    }
    else
        mZones[index].id = result == 2 ? std::string() : std::to_string(result - 2);
    ZonesChanged();
    return true;
}

void TutoZoneSelection::ZonesChanged()
{
    Publish();
    repaint();
}

void TutoZoneSelection::mouseMove(const juce::MouseEvent& event)
{
    for (const Zone& zone : mZones)
    {
        const int area = HotArea(zone, event.getPosition(), true);
        setMouseCursor(CursorFor(area));
        if (area != kNoDrag)
            return;
    }
}

void TutoZoneSelection::mouseDown(const juce::MouseEvent& event)
{
    mDragMode = kNoDrag;
    const juce::Point<int> point = event.getPosition();
    for (size_t i = 0; i < mZones.size(); ++i)
    {
        const int area = HotArea(mZones[i], point, false);
        if (event.mods.isRightButtonDown())
        {
            if (area != kMove)
                continue;
            juce::PopupMenu ids;
            ids.addItem(2, "None");
            for (int n = 1; n <= 9; ++n)
                ids.addItem(n + 2, juce::String(n));
            juce::PopupMenu menu;
            menu.addItem(1, "Delete");
            menu.addSubMenu("Zone ID", ids);
#if JUCE_MODAL_LOOPS_PERMITTED
            if (ApplyMenuResult(i, menu.show()))
                return;
#endif
            continue;
        }
        if (area == kNoDrag)
            continue;
        mSelected = &mZones[i];
        mDragMode = area;
        setMouseCursor(CursorFor(area));
        repaint();
        return;
    }
    mBandActive = true;
    mBandStart = point;
}

void TutoZoneSelection::mouseDrag(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown() || mSelected == nullptr || mDragMode == kNoDrag)
        return;
    const juce::Point<int> distance = event.getOffsetFromDragStart();
    const int ddx = distance.x - mLastDrag.x;
    const int ddy = distance.y - mLastDrag.y;
    juce::Rectangle<int>& r = mSelected->scaledRect;
    switch (mDragMode)
    {
    case kMove:
        r.setPosition(r.getX() + ddx, r.getY() + ddy);
        mLastDrag = distance;
        break;
    case kRightEdge:
        r.setWidth(r.getWidth() + ddx);
        mLastDrag.x = distance.x;
        break;
    case kBottomEdge:
        r.setHeight(r.getHeight() + ddy);
        mLastDrag.y = distance.y;
        break;
    case kTopEdge:
        r = juce::Rectangle<int>(r.getX(), r.getY() + ddy, r.getWidth(), std::max(0, r.getHeight() - ddy));
        mLastDrag.y = distance.y;
        break;
    case kLeftEdge:
        r = juce::Rectangle<int>(r.getX() + ddx, r.getY(), std::max(0, r.getWidth() - ddx), r.getHeight());
        mLastDrag.x = distance.x;
        break;
    default:
        break;
    }
    ZonesChanged();
}

void TutoZoneSelection::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    const juce::Point<int> point = event.getPosition();
    if (mDragMode == kNoDrag && mBandActive && point != mBandStart)
    {
        const int scroll = ViewY();
        const juce::Rectangle<float> band(static_cast<float>(std::min(point.x, mBandStart.x)),
                                          static_cast<float>(std::min(point.y, mBandStart.y) + scroll),
                                          static_cast<float>(std::abs(point.x - mBandStart.x)),
                                          static_cast<float>(std::abs(point.y - mBandStart.y)));
        const float scale = GetRenderScale();
        Zone zone;
        if (scale > 0.0f)
        {
            zone.rect = (band / scale).getSmallestIntegerContainer();
            zone.scaledRect = (zone.rect.toFloat() * scale).getSmallestIntegerContainer();
        }
        mZones.push_back(zone);
        mSelected = nullptr;
        mBandActive = false;
        mBandStart = {std::min(point.x, mBandStart.x), std::min(point.y, mBandStart.y)};
    }
    mDragMode = kNoDrag;
    mLastDrag = {};
    setMouseCursor(juce::MouseCursor::NormalCursor);
    ZonesChanged();
}

void TutoZoneSelection::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!ForwardWheelToContent(mViewport, event, wheel))
        OpenGLRenderedSmartComponent::mouseWheelMove(event, wheel);
}

void TutoZoneSelection::OnOpenGLContextCreated()
{
    ui::SmartComponent::OnOpenGLContextCreated();
}

void TutoZoneSelection::OnOpenGLContextClosing()
{
    ui::SmartComponent::OnOpenGLContextClosing();
}

TutoZoneSelection::DrawnZones TutoZoneSelection::Geometry() const
{
    DrawnZones drawn;
    drawn.width = getWidth();
    drawn.height = getHeight();
    const int viewY = ViewY();
    juce::RectangleList<int> dark(juce::Rectangle<int>(0, 0, drawn.width, drawn.height));
    if (mViewport != nullptr && mViewport->GetAttachedComponent() != nullptr)
        dark = juce::RectangleList<int>(mViewport->GetViewport().getViewArea());
    for (const Zone& zone : mZones)
    {
        dark.subtract(zone.scaledRect);
        drawn.boxes.push_back(zone.scaledRect.translated(0, -viewY));
    }
    for (const juce::Rectangle<int>& rect : dark)
        drawn.dark.push_back(rect.translated(0, -viewY));
    return drawn;
}

void TutoZoneSelection::Publish()
{
    DrawnZones drawn = Geometry();
    std::lock_guard<std::mutex> lock(mDrawnLock);
    mPendingDrawn = std::move(drawn);
    mPending = true;
}

void TutoZoneSelection::PaintBackground(juce::Graphics& g)
{
    const DrawnZones drawn = Geometry();
    g.setColour(juce::Colour(kZoneDark));
    for (const juce::Rectangle<int>& rect : drawn.dark)
        g.fillRect(rect);
    g.setColour(juce::Colour(kZoneRed));
    for (const juce::Rectangle<int>& box : drawn.boxes)
        g.drawRect(box.toFloat(), kOutlineWidth);
    const float side = 40.0f * GetRenderScale();
    g.setFont(g.getCurrentFont().withHeight(side));
    for (const Zone& zone : mZones)
    {
        if (zone.id.empty())
            continue;
        const juce::Rectangle<float> badge(static_cast<float>(zone.scaledRect.getX()),
                                           static_cast<float>(zone.scaledRect.getY()), side, side);
        g.setColour(juce::Colour(kZoneRed));
        g.fillRect(badge);
        g.setColour(juce::Colour(0xFF000000u));
        g.drawText(juce::String::fromUTF8(zone.id.c_str()), badge, juce::Justification::centred, false);
    }
}

void TutoZoneSelection::RenderOpenGLUnderTexture()
{
    {
        std::lock_guard<std::mutex> lock(mDrawnLock);
        if (mPending)
        {
            std::swap(mPendingDrawn, mDrawn);
            mPending = false;
        }
    }
    if (mDrawn.width <= 0 || mDrawn.height <= 0)
        return;
    if (ui::QuilvaneContext* context = GetRenderingContext())
        context->UseShaderProgram("common/Default");
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, mDrawn.width, mDrawn.height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    OpenGLGraphicalUtility::SetColour(juce::Colour(kZoneDark));
    for (const juce::Rectangle<int>& rect : mDrawn.dark)
        glRectf(static_cast<float>(rect.getX()), static_cast<float>(rect.getY()), static_cast<float>(rect.getRight()),
                static_cast<float>(rect.getBottom()));
    OpenGLGraphicalUtility::SetColour(juce::Colour(kZoneRed));
    glLineWidth(kOutlineWidth);
    glBegin(GL_LINES);
    for (const juce::Rectangle<int>& box : mDrawn.boxes)
    {
        const float l = static_cast<float>(box.getX());
        const float t = static_cast<float>(box.getY());
        const float r = static_cast<float>(box.getRight());
        const float b = static_cast<float>(box.getBottom());
        const float lines[4][4] = {{l, t, r, t}, {l, b, r, b}, {l, t, l, b}, {r, t, r, b}};
        for (const auto& line : lines)
        {
            glVertex2f(line[0], line[1]);
            glVertex2f(line[2], line[3]);
        }
    }
    glEnd();
    glLineWidth(1.0f);
}

void RegisterTutorialWidgets(ui::WidgetRegistry& registry)
{
    registry.Register("tuto_focus_component", {ui::WidgetRegistry::Adapt(&TutoFocusComponent::Create)});
    // The text display and the list read their children as the looks of their styles.
    registry.Register("tuto_text_display", {ui::WidgetRegistry::Adapt(&TutoTextDisplay::Create), true});
    registry.Register("tuto-list", {ui::WidgetRegistry::Adapt(&TutoListComponent::Create), true});
    // The builder keeps the last overlay made, for the tour editor.
    registry.Register("tuto_zones_selection", {[](const ui::WidgetRequest& request) {
                                                   std::unique_ptr<ui::SmartComponent> zones =
                                                       TutoZoneSelection::Create(request.mElement, request.mName,
                                                                                 request.mBuilder.GetShared());
                                                   request.mBuilder.DebugTools().SetTutoZoneSelection(zones.get());
                                                   return zones;
                                               },
                                               true});
}
} // namespace Quilvane::JuceQuilvaneLib
