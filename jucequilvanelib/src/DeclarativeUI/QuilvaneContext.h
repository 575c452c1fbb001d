#pragma once
// The per-editor OpenGL rendering record: created by the root view, found by
// every descendant through its nearest ancestor that holds one. The stacks and
// the shader cache are used by the render thread only, during a frame.

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
struct QuilvaneContext
{
    QuilvaneContext();
    /** Deletes every cached shader program and the shared image. */
    ~QuilvaneContext();
    QuilvaneContext(const QuilvaneContext&) = delete;
    QuilvaneContext& operator=(const QuilvaneContext&) = delete;

    /** While descendants draw with OpenGL, makes sure that the shared drawing
        image covers the owner's bounds in device pixels (a new cleared ARGB
        image when the old one is missing or smaller); otherwise frees it. */
    void FitSharedImage();
    /** Deletes every cached shader program (glDeleteProgram) and empties the
        cache. Needs the context current (render thread). */
    void ReleaseShaderCache();
    /** Converts the rectangle to device pixels with the OpenGL render scale
        (left and top rounded down, right and bottom rounded up) and pushes it
        on the viewport stack and, intersected with the current top, on the
        scissor stack. */
    void SetClipRegion(int x, int y, int width, int height);
    /** Pops one entry from each stack (no-op on an empty stack). */
    void PopClipRegion();
    /** glScissor and glViewport with the tops of the stacks. */
    void ApplyClipRegion() const;
    /** Render buffer refresh of a slot view: releases the shared image when
        nothing draws with OpenGL, else recreates it when it is smaller than the
        owner's bounds times the render scale. */
    void RefreshRenderBuffer();

    juce::Component* mOwner = nullptr;
    juce::OpenGLContext* mContext = nullptr;
    /** 2-D transform (a, b, c, d, tx, ty). */
    std::array<float, 6> mTransform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    float mTime = 0.0f;
    float mUiScale = 1.0f;
    float mMaxDisplayScale = 1.0f;
    float mRenderScale = 1.0f;
    std::vector<juce::Rectangle<int>> mViewports;
    std::vector<juce::Rectangle<int>> mScissors;
    std::map<std::string, unsigned int> mShaderPrograms;
    juce::Image mSharedImage;
    std::unique_ptr<juce::Graphics> mSharedGraphics;
    bool mHasOpenGLDrawing = false;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
