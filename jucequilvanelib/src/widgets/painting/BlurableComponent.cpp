#include "widgets/painting/BlurableComponent.h"

#include "graphics/QuilvaneContext.h"
#include "graphics/OpenGLGraphicalUtility.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace glu = OpenGLGraphicalUtility;
using namespace juce::gl;

BlurableComponent::BlurableComponent(const std::string& name) : SmartComponent(name)
{
    mRendersWithOpenGL = true;
}

BlurableComponent::~BlurableComponent()
{
    // GL names live in their context: deleted here only while it is current;
    // otherwise the context's closing released them already.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        ReleasePassObjects();
}

void BlurableComponent::RefreshSnapshot()
{
    if (mSnapshotPending.load())
    {
        auto snapshot = std::make_shared<const juce::Image>(RenderToImage(*this));
        std::atomic_store(&mSnapshot, std::shared_ptr<const juce::Image>(std::move(snapshot)));
        // A new snapshot is uploaded on the next blurred frame.
        mTextureLoaded.store(false);
        mSnapshotPending.store(false);
        for (const ChildEntry& entry : mChildEntries)
            if (entry.mComponent != nullptr)
                entry.mComponent->setVisible(false);
    }
    SmartComponent::RefreshSnapshot();
}

void BlurableComponent::RenderOpenGLWithinParentContext()
{
    DeclarativeUI::QuilvaneContext* context = GetRenderingContext();
    const int mode = mBlurMode.load();
    if (mSnapshotPending.load() || context == nullptr || mode == kNoBlur)
        return;
    const std::shared_ptr<const juce::Image> snapshot = std::atomic_load(&mSnapshot);
    if (!mTextureLoaded.load())
    {
        if (snapshot == nullptr || !snapshot->isValid())
            return;
        mSnapshotTexture.loadImage(*snapshot);
        mTextureLoaded.store(true);
    }
    const float size = mBlurSize.load();
    const juce::Point<int> area(getWidth(), getHeight());
    const auto width = static_cast<float>(area.x);
    const auto height = static_cast<float>(area.y);

    unsigned int source = mSnapshotTexture.getTextureID();
    if (mode == kBoth)
    {
        context->UseShaderProgram("common/BlurX");
        if (glu::CurrentProgram() != 0)
        {
            glu::SetCurrentUniform("width", width);
            glu::SetCurrentUniformInt("texture0", 0);
            glu::SetCurrentUniform("blurSize", size * 0.5f + 1.0f);
            glu::SetCurrentUniform("bloom", 1.0f);
        }
        glActiveTexture(GL_TEXTURE0);
        if (mPassTexture == kNone || mPassFrameBuffer == kNone)
        {
            glGenTextures(1, &mPassTexture);
            glGenFramebuffers(1, &mPassFrameBuffer);
        }
        glu::CopyTexture(source, mPassTexture, mPassFrameBuffer, area, false, true);
        source = mPassTexture;
    }
    if (mode == kHorizontal)
        context->UseShaderProgram("common/BlurX");
    else if (mode == kVertical || mode == kBoth)
        context->UseShaderProgram("common/BlurY");

    if (mode == kVertical || mode == kBoth)
        glu::SetCurrentUniform("height", height);
    else
        glu::SetCurrentUniform("width", width);
    glu::SetCurrentUniformInt("texture0", 0);
    glu::SetCurrentUniform("blurSize", size + 1.0f);
    glu::SetCurrentUniform("bloom", 1.0f);
    glu::DrawTexture(source, area, false, false);
    context->UseShaderProgram("common/Default");
}

void BlurableComponent::ReleasePassObjects()
{
    if (mPassTexture != kNone)
        glDeleteTextures(1, &mPassTexture);
    if (mPassFrameBuffer != kNone)
        glDeleteFramebuffers(1, &mPassFrameBuffer);
    mPassTexture = kNone;
    mPassFrameBuffer = kNone;
}

void BlurableComponent::OnOpenGLContextClosing()
{
    mSnapshotTexture.release();
    mSpareTexture.release();
    ReleasePassObjects();
    // A later context starts without the texture.
    mTextureLoaded.store(false);
    SmartComponent::OnOpenGLContextClosing();
}

bool BlurableComponent::HasOpenGLContent() const
{
    if (mChildEntries.empty())
        return RendersWithOpenGL();
    for (const ChildEntry& entry : mChildEntries)
        if (const auto* child = dynamic_cast<const SmartComponent*>(entry.mComponent))
            if (child->HasOpenGLContent())
                return true;
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
