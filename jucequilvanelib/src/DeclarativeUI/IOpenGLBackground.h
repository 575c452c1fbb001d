#pragma once
// A component that draws the editor's background with OpenGL, in the render
// thread's fixed-function pass before the component image is composed.

namespace Quilvane::JuceQuilvaneLib
{
class IOpenGLBackground
{
public:
    virtual ~IOpenGLBackground() = default;
    /** Render thread, inside the fixed-function pass. */
    virtual void RenderBackground() = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
