#include "widgets/painting/OpenGLRenderedSmartComponent.h"

#include "graphics/QuilvaneContext.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace glu = OpenGLGraphicalUtility;
using namespace juce::gl;

namespace
{
int Saturated(double value)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

/** Runs the projection hook with an identity projection, restoring it after. */
template <class Hook>
void WithIdentityProjection(Hook&& hook)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    hook();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
} // namespace

// ---------------------------------------------------------------- cached texture

bool OpenGLRenderedSmartComponent::CachedTexture::invalidateAll()
{
    mInvalidRegion.clear();
    if (mOwner.getWidth() > 0 && mOwner.getHeight() > 0)
        mInvalidRegion.add(mOwner.getLocalBounds());
    return true;
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidate(const juce::Rectangle<int>& area)
{
    mInvalidRegion.add(area);
    return true;
}

void OpenGLRenderedSmartComponent::CachedTexture::releaseResources()
{
    if (mFrameBuffer != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        mFrameBuffer->release();
        mFrameBuffer.reset();
    }
}

juce::Rectangle<int> OpenGLRenderedSmartComponent::CachedTexture::ToPixels(const juce::Rectangle<int>& area,
                                                                           float scale)
{
    const double s = scale;
    const int left = Saturated(std::floor(area.getX() * s));
    const int top = Saturated(std::floor(area.getY() * s));
    const int right = Saturated(std::ceil(area.getRight() * s));
    const int bottom = Saturated(std::ceil(area.getBottom() * s));
    return juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
}

// ---------------------------------------------------------------- component

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name) : SmartComponent(name)
{
    mRendersWithOpenGL = true;
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    mCachedTexture.store(nullptr);
    setCachedComponentImage(nullptr);
}

void OpenGLRenderedSmartComponent::InstallCachedTexture(bool install)
{
    auto texture = install ? std::make_unique<CachedTexture>(*this) : nullptr;
    mCachedTexture.store(texture.get());
    // The toolkit owns the image from here and repaints the component.
    setCachedComponentImage(texture.release());
}

void OpenGLRenderedSmartComponent::OnOpenGLContextCreated()
{
    SmartComponent::OnOpenGLContextCreated();
    // Installing the image repaints the component: message thread only.
    juce::Component::SafePointer<OpenGLRenderedSmartComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (auto* component = self.getComponent())
            component->InstallCachedTexture(true);
    });
}

void OpenGLRenderedSmartComponent::OnOpenGLContextClosing()
{
    // The frame buffer goes now, while its context is current; the image
    // itself is removed on the message thread.
    if (CachedTexture* texture = mCachedTexture.load())
        texture->releaseResources();
    juce::Component::SafePointer<OpenGLRenderedSmartComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (auto* component = self.getComponent())
            component->InstallCachedTexture(false);
    });
    SmartComponent::OnOpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (CachedTexture* texture = mCachedTexture.load())
        texture->invalidateAll();
}

void OpenGLRenderedSmartComponent::PaintInvalidRegion(CachedTexture& texture, float scale)
{
    juce::RectangleList<int> pixels;
    for (const auto& area : texture.mInvalidRegion)
        pixels.addWithoutMerging(CachedTexture::ToPixels(area, scale));
    const int frameHeight = texture.mFrameBuffer->getHeight();
    glClearColor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, texture.mFrameBuffer->getFrameBufferID());
    for (const auto& r : pixels)
    {
        glScissor(r.getX(), frameHeight - r.getHeight() - r.getY(), r.getWidth(), r.getHeight());
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    {
        // The toolkit's renderer leaves its last texture unit active and 2D
        // texturing enabled with its textures bound on the units it used.
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
        {
            auto* gl = juce::OpenGLContext::getCurrentContext();
            std::unique_ptr<juce::LowLevelGraphicsContext> low(juce::createOpenGLGraphicsContext(
                *gl, texture.mFrameBuffer->getFrameBufferID(), texture.mFrameBuffer->getWidth(), frameHeight));
            juce::Graphics g(*low);
            g.reduceClipRegion(pixels);
            g.addTransform(juce::AffineTransform::scale(scale));
            paintEntireComponent(g, false);
        }
        glPopAttrib();
    }
    texture.mInvalidRegion.clear();
    // The toolkit's renderer left its own program in use.
    glUseProgram(0);
    if (DeclarativeUI::QuilvaneContext* context = GetRenderingContext())
        context->mCurrentProgramName.clear();
}

void OpenGLRenderedSmartComponent::RenderOpenGLWithinParentContext()
{
    CachedTexture* texture = mCachedTexture.load();
    if (texture == nullptr)
        return;
    WithIdentityProjection([this] { RenderOpenGLUnderTexture(); });
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    DeclarativeUI::QuilvaneContext* context = GetRenderingContext();
    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    if (context != nullptr && gl != nullptr)
    {
        const float scale = context->mRenderScale;
        const int width = static_cast<int>(scale * static_cast<float>(getWidth()));
        const int height = static_cast<int>(scale * static_cast<float>(getHeight()));
        bool ready = true;
        if (texture->mFrameBuffer == nullptr || texture->mFrameBuffer->getWidth() != width ||
            texture->mFrameBuffer->getHeight() != height)
        {
            ready = width > 0 && height > 0 && glu::MakeFrameBuffer(*gl, texture->mFrameBuffer, width, height);
            if (ready)
                texture->invalidateAll();
        }
        if (ready && !texture->mInvalidRegion.isEmpty())
            PaintInvalidRegion(*texture, scale);
        if (ready && texture->mFrameBuffer->getTextureID() != 0)
        {
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
            context->ApplyCurrentViewport();
            context->UseShaderProgram("common/Texture");
            glu::SetCurrentUniformInt("texture0", 0);
            glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
            glActiveTexture(GL_TEXTURE0);
            glu::DrawTexture(texture->mFrameBuffer->getTextureID(), {getWidth(), getHeight()}, false, false);
            context->UseShaderProgram("common/Default");
        }
    }
    glPopAttrib();
    WithIdentityProjection([this] { RenderOpenGLOverTexture(); });
}
} // namespace Quilvane::JuceQuilvaneLib
