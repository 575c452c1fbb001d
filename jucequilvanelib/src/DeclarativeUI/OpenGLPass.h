#pragma once
// The steps of a component's OpenGL pass, for containers whose pass visits
// their children in an order of their own (the generic pass follows the
// child table). Render thread, inside the toolkit's locked part of a frame.

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;
struct QuilvaneContext;

/** False when no pass may run now (no rendering context, the message
    manager not locked by this thread, or the component or an ancestor shows
    its snapshot); else the component's own OpenGL drawing is done and
    counted in the accumulator. */
bool BeginOpenGLPass(SmartComponent& component, int& accumulator);

/** The pass of one child subtree of `parent` inside the child's viewport and
    scissor box; nothing for a hidden child or one without OpenGL content.
    Answers the accumulator plus the number of components that drew. Only
    after BeginOpenGLPass allowed the parent's pass. */
int RenderOpenGLChild(SmartComponent& parent, SmartComponent& child, int accumulator);

/** Whether the components are being painted for an OpenGL context's frame
    (the toolkit composes them over its OpenGL pass), rather than in
    software or for a snapshot. */
bool IsPaintingOverOpenGL();
/** The state each child's drawing starts from: its scissor box, blending,
    an identity projection, and no 2D texture bound or enabled on units 0 to
    2, with unit 0 active. */
void PrepareChildState(const QuilvaneContext& context);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
