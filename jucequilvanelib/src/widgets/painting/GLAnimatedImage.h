#pragma once
// One image, replaced from outside frame by frame, drawn as a textured quad
// over the whole widget in its parent's OpenGL pass. Each distinct image gets
// a texture of its own, kept until a reset, a layout change or the context's
// end, so that a fixed set of frames is uploaded once and then reused.
//
// The image is handed over on the message thread (SetImage); the pass that
// draws it runs while the toolkit holds the message manager's lock for the
// frame, so the two never overlap.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib
{
class GLAnimatedImage : public DeclarativeUI::SmartComponent
{
public:
    /** "glanimatedimage": no attributes, no parameter. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    explicit GLAnimatedImage(const std::string& name);

    /** The image drawn from the next frame on; with `reset` every kept
        texture goes before that frame. */
    void SetImage(const juce::Image& image, bool reset) override;
    /** Render thread: the current image's texture (made on first use) over
        the widget; nothing without a current context or an image. */
    void RenderOpenGLWithinParentContext() override;
    /** Render thread, context current: every kept texture is released. */
    void OnOpenGLContextClosing() override;
    /** The kept textures go before the next frame (the base layout is not run). */
    void LayoutChildren() override;
    /** A new size: the kept textures go before the next frame too. */
    void resized() override;
    /** Nothing: the widget shows only in the OpenGL pass. */
    void PaintBackground(juce::Graphics& g) override;

    const juce::Image& GetImage() const { return mImage; }
    /** Render thread: the number of kept textures. */
    std::size_t GetTextureCount() const { return mTextures.size(); }

private:
    /** A texture with the pixel data it was made of: held, so that no later
        image can take the same identity while its texture is kept. */
    struct Texture
    {
        juce::ImagePixelData::Ptr mPixels;
        std::unique_ptr<juce::OpenGLTexture> mTexture;
    };

    void ReleaseTextures();

    juce::Image mImage;
    std::unordered_map<const juce::ImagePixelData*, Texture> mTextures;
    bool mStale = false;
};
} // namespace Quilvane::JuceQuilvaneLib
