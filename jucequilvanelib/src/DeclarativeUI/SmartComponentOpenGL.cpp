// The OpenGL pass of the component tree and the notifications that go with
// the components' geometry.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/OpenGLPass.h"
#include "graphics/QuilvaneContext.h"
#include "DeclarativeUI/SmartComponent.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
bool ShowsSnapshotUpwards(const juce::Component* component)
{
    for (; component != nullptr; component = component->getParentComponent())
        if (const auto* smart = dynamic_cast<const SmartComponent*>(component); smart && smart->IsShowingSnapshot())
            return true;
    return false;
}

/** The component the context draws into: its rows are counted from its bottom. */
const juce::Component* RenderTarget(const QuilvaneContext& context)
{
    if (context.mContext != nullptr)
        if (const juce::Component* target = context.mContext->getTargetComponent())
            return target;
    if (context.mOwner != nullptr && context.mOwner->getParentComponent() != nullptr)
        return context.mOwner->getParentComponent();
    return context.mOwner;
}

/** The background colour of a component drawn with OpenGL, under its own
    drawing: painted in software it would be composed over that drawing. */
void FillOpenGLBackground(QuilvaneContext& context, const SmartComponent& component)
{
    using namespace juce::gl;
    const juce::Colour background = component.GetCurrentDrawable().GetBackground().GetColour();
    if (background.isTransparent() || component.DrawsWithBackgroundColour())
        return;
    context.UseShaderProgram("common/Default");
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(),
              background.getFloatAlpha());
    glRectf(0.0f, 0.0f, 1.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}
} // namespace

void PrepareChildState(const QuilvaneContext& context)
{
    using namespace juce::gl;
    glEnable(GL_SCISSOR_TEST);
    context.ApplyClipRegion();
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A widget drawn before may have left textures bound and 2D texturing
    // enabled, its own or those of the toolkit's renderer (which uses units
    // 0 to 2): the next widget's plain colours would be drawn through them.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0})
    {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

void SmartComponent::MarkOpenGLDrawing()
{
    if (mRenderingContext != nullptr)
        mRenderingContext->mHasOpenGLDrawing = true;
}

bool BeginOpenGLPass(SmartComponent& component, int& accumulator)
{
    // The pass reads the component tree, which the message thread changes:
    // it runs only inside the toolkit's locked part of a frame.
    if (component.GetRenderingContext() == nullptr || !juce::MessageManager::existsAndIsLockedByCurrentThread() ||
        ShowsSnapshotUpwards(&component))
        return false;
    if (component.RendersWithOpenGL())
    {
        component.RenderOpenGLWithinParentContext();
        ++accumulator;
    }
    return true;
}

int RenderOpenGLChild(SmartComponent& parent, SmartComponent& child, int accumulator)
{
    QuilvaneContext& context = *parent.GetRenderingContext();
    const juce::Component* target = RenderTarget(context);
    // Subtrees without OpenGL drawing are skipped; a component that draws
    // itself is visited whatever its children say.
    if (!child.isVisible() || target == nullptr || !(child.RendersWithOpenGL() || child.HasOpenGLContent()))
        return accumulator;
    const juce::Rectangle<int> box = target->getLocalArea(&child, child.getLocalBounds());
    context.SetClipRegion(box.getX(), box.getY(), box.getWidth(), box.getHeight());
    const bool draws = child.RendersWithOpenGL();
    if (draws && !context.mScissors.back().isEmpty())
    {
        PrepareChildState(context);
        FillOpenGLBackground(context, child);
    }
    if (!draws || !context.mScissors.back().isEmpty())
        accumulator = child.RenderOpenGLChildren(accumulator);
    context.PopClipRegion();
    if (draws)
        context.ApplyCurrentViewport();
    return accumulator;
}

bool IsPaintingOverOpenGL()
{
    return juce::OpenGLContext::getCurrentContext() != nullptr;
}

int SmartComponent::RenderOpenGLChildren(int accumulator)
{
    if (!BeginOpenGLPass(*this, accumulator))
        return accumulator;
    for (const ChildEntry& entry : mChildEntries)
        if (auto* child = dynamic_cast<SmartComponent*>(entry.mComponent))
            accumulator = RenderOpenGLChild(*this, *child, accumulator);
    return accumulator;
}

bool SmartComponent::HasOpenGLContent() const
{
    if (RendersWithOpenGL())
        return true;
    for (const ChildEntry& entry : mChildEntries)
        if (const auto* child = dynamic_cast<const SmartComponent*>(entry.mComponent))
            if (child->isVisible() && child->HasOpenGLContent())
                return true;
    return false;
}

void SmartComponent::RequestOpenGLRepaint()
{
    if (mRenderingContext != nullptr && RendersWithOpenGL())
        repaint();
}

void SmartComponent::RefreshSnapshot()
{
    for (const ChildEntry& entry : mChildEntries)
        if (auto* child = dynamic_cast<SmartComponent*>(entry.mComponent); child != nullptr && child->isVisible())
            child->RefreshSnapshot();
}

juce::Image SmartComponent::RenderToImage(juce::Component& component)
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(component.getScreenBounds());
    if (display == nullptr || component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};
    return component.createComponentSnapshot(component.getLocalBounds(), true, static_cast<float>(display->scale))
        .convertedToFormat(juce::Image::ARGB);
}

float SmartComponent::GetRenderScale() const
{
    return mRenderingContext != nullptr ? mRenderingContext->mUiScale : 1.0f;
}

void SmartComponent::NotifyToggleChanged()
{
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        listener->OnToggleChanged(this);
}

void SmartComponent::resized()
{
    // The looks cover the component; the "graphics" drawables follow it.
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    for (ADrawable* look : {static_cast<ADrawable*>(this), &mHoverDrawable, &mDisableDrawable})
        look->SetArea(area);
    for (const auto& drawable : mGraphicsDrawables)
        drawable->SetArea(GetGraphicsArea());
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        listener->OnResized(this);
}

void SmartComponent::moved()
{
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        listener->OnMoved(this);
}

void SmartComponent::visibilityChanged()
{
    const bool showing = isVisible();
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        listener->OnStateChanged(this, showing);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
