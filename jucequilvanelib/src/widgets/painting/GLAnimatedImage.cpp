#include "widgets/painting/GLAnimatedImage.h"

#include "graphics/OpenGLGraphicalUtility.h"

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent> GLAnimatedImage::Create(const std::string& name)
{
    return std::make_unique<GLAnimatedImage>(name);
}

GLAnimatedImage::GLAnimatedImage(const std::string& name) : SmartComponent(name)
{
    mTextures.max_load_factor(1.0f);
    mRendersWithOpenGL = true;
}

void GLAnimatedImage::SetImage(const juce::Image& image, bool reset)
{
    if (reset)
        mStale = true;
    if (image == mImage)
        return;
    mImage = image;
    RequestOpenGLRepaint();
}

void GLAnimatedImage::ReleaseTextures()
{
    for (auto& [pixels, texture] : mTextures)
        texture.mTexture->release();
    mTextures.clear();
}

void GLAnimatedImage::RenderOpenGLWithinParentContext()
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr || !mImage.isValid())
        return;
    if (mStale)
    {
        ReleaseTextures();
        mStale = false;
    }
    const juce::ImagePixelData::Ptr pixels = mImage.getPixelData();
    auto found = mTextures.find(pixels.get());
    if (found == mTextures.end())
    {
        Texture made{pixels, std::make_unique<juce::OpenGLTexture>()};
        made.mTexture->loadImage(mImage);
        found = mTextures.emplace(pixels.get(), std::move(made)).first;
    }
    juce::gl::glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    OpenGLGraphicalUtility::DrawTexture(found->second.mTexture->getTextureID(), {getWidth(), getHeight()}, false,
                                        false);
}

void GLAnimatedImage::OnOpenGLContextClosing()
{
    ReleaseTextures();
    SmartComponent::OnOpenGLContextClosing();
}

void GLAnimatedImage::LayoutChildren()
{
    mStale = true;
}

void GLAnimatedImage::resized()
{
    SmartComponent::resized();
    mStale = true;
}

void GLAnimatedImage::PaintBackground(juce::Graphics& /*g*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib
