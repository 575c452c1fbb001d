#pragma once
// A component whose whole subtree is painted with the ordinary software
// painting into an off-screen texture, redrawn only where it was invalidated,
// and shown by the OpenGL pass as one textured quad. Popups, dialogs,
// tooltips and overlays derive from it.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class OpenGLRenderedSmartComponent : public DeclarativeUI::SmartComponent
{
public:
    /** The component's cached image: the invalid region and the frame buffer
        the subtree is painted into. */
    class CachedTexture : public juce::CachedComponentImage
    {
    public:
        explicit CachedTexture(OpenGLRenderedSmartComponent& owner) : mOwner(owner) {}
        /** The frame buffer goes without a current context: its GL objects
            went with their context, which released them on closing. */
        ~CachedTexture() override = default;

        /** Nothing: the texture is shown by the OpenGL pass. */
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int>& area) override;
        /** Releases the frame buffer when a context is current here; else keeps it. */
        void releaseResources() override;

        /** A component rectangle in frame-buffer pixels (rounded outwards). */
        static juce::Rectangle<int> ToPixels(const juce::Rectangle<int>& area, float scale);

        juce::RectangleList<int> mInvalidRegion;
        OpenGLRenderedSmartComponent& mOwner;
        std::unique_ptr<juce::OpenGLFrameBuffer> mFrameBuffer;
    };

    explicit OpenGLRenderedSmartComponent(const std::string& name);
    ~OpenGLRenderedSmartComponent() override;

    /** Render thread: repaints the invalid areas into the texture and draws it. */
    void RenderOpenGLWithinParentContext() override;
    /** Render thread: has the texture installed (on the message thread). */
    void OnOpenGLContextCreated() override;
    /** Render thread, context current: releases the frame buffer, then has
        the texture removed (on the message thread). */
    void OnOpenGLContextClosing() override;
    /** Nothing: the texture is redrawn where the subtree repaints. */
    void RequestOpenGLRepaint() override {}
    void LayoutChildren() override;
    /** False: the subtree is part of the texture. */
    bool HasOpenGLContent() const override { return false; }

    /** Drawn before and after the texture, with an identity projection. */
    virtual void RenderOpenGLUnderTexture() {}
    virtual void RenderOpenGLOverTexture() {}

    /** Message thread: installs a new cached texture (or removes it). */
    void InstallCachedTexture(bool install);
    CachedTexture* GetCachedTexture() const { return mCachedTexture.load(); }

private:
    /** Repaints the invalid region into the frame buffer at the scale. */
    void PaintInvalidRegion(CachedTexture& texture, float scale);

    std::atomic<CachedTexture*> mCachedTexture{nullptr};
};
} // namespace Quilvane::JuceQuilvaneLib
