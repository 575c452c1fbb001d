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
    /** Makes the named shader program current, compiling it on first use
        from "shaders/<name>/vertex.glsl" and "fragment.glsl" of the resources
        folder (a failed compilation is reported and leaves no program in use).
        "common/Default" makes no program current; an empty name or the
        current one does nothing. Render thread, context current. */
    void UseShaderProgram(const std::string& name);
    /** The compiled program of that name, or null (not compiled yet or failed). */
    juce::OpenGLShaderProgram* GetShaderProgram(const std::string& name) const;
    const std::string& GetCurrentProgramName() const { return mCurrentProgramName; }
    /** glScissor and glViewport of the stacks' tops, with the scissor test
        on, when both stacks hold an entry; otherwise nothing. */
    void ApplyCurrentViewport() const;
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
    /** Compiled programs by name; an entry without program failed to build. */
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>> mShaderPrograms;
    std::string mCurrentProgramName;
    juce::Image mSharedImage;
    std::unique_ptr<juce::Graphics> mSharedGraphics;
    bool mHasOpenGLDrawing = false;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
