#pragma once
// Drawing helpers of the OpenGL-drawn widgets, called from their render pass
// on the OpenGL render thread with the widget's context current: one-colour
// and two-colour fills, stroke tessellation, even-odd polygon filling through
// the stencil buffer, shader-driven segment bars, render to texture, a
// two-pass Gaussian blur and an error check. They use the compatibility
// profile (immediate mode, client vertex arrays, the matrix and attribute
// stacks) and keep no state, apart from the blur object its owner keeps.

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
struct QuilvaneContext;
}

namespace OpenGLGraphicalUtility
{
using Points = std::vector<juce::Point<float>>;

// ---------------------------------------------------------------- fills and outlines
/** glColor4f of the colour's four channels. */
void SetColour(juce::Colour colour);
/** Projects the component's pixels (width x height, y up from the bottom
    edge) onto the viewport; the model-view matrix is the identity. */
void SetPixelProjection(float width, float height);
/** The rectangle as one quad. */
void FillRectangle(const juce::Rectangle<float>& area, juce::Colour colour);
/** The interleaved x, y vertices as one triangle strip in the colour; nothing for none. */
void DrawStrip(const std::vector<float>& vertices, juce::Colour colour);
/** A fan around the centre; at least 20 segments. */
void FillEllipse(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY);
/** A quad strip of the given thickness centred on the ellipse. */
void DrawEllipseOutline(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY, float thickness);
/** Quads between two arcs, shading from colour 1 at radius 1 to colour 2 at radius 2. */
void FillArcBand(int segments, juce::Colour colour1, juce::Colour colour2, juce::Point<float> centre, float radius1,
                 float radius2, float startAngle, float endAngle);
/** A band along a polyline fading from the inner colour on the line to the
    outer colour at distance `width`; needs at least 3 points. */
void DrawPolylineFeather(const Points& points, juce::Colour inner, juce::Colour outer, float width);
/** Gradient quads along the four edges of (0, 0)-(width, height). */
void DrawEdgeShade(float width, float height, float horizontalDepth, float verticalDepth, float alpha);

// ---------------------------------------------------------------- geometry (no drawing)
/** Appends count + 1 points of the arc; nothing unless start < end. */
void AddArcPoints(Points& points, int count, juce::Point<float> centre, float radius, float startAngle, float endAngle);
void AddVertex(std::vector<float>& vertices, juce::Point<float> point);
/** The triangle-strip vertices of a stroke of that width along the polyline
    (mitered joints, bevels on turns sharper than about 138.6 degrees). */
void PathToVertices(const Points& points, std::vector<float>& vertices, float width);
/** The path flattened into polylines, one per closed sub-path. */
void PathToPolylines(const juce::Path& path, std::vector<Points>& polylines);
/** 20 samples per cubic segment (start, control 1, control 2, end), then the last end point. */
void SampleCubicSegments(const std::vector<std::array<juce::Point<float>, 4>>& segments, Points& output);

// ---------------------------------------------------------------- stencil filling
/** Even-odd fill: the polygon toggles the stencil, then `cover` draws where
    it ended odd. Nothing for a null pointer or no vertices. */
void FillStencil(const float* vertices, int vertexCount, int first, int stride, const std::function<void()>& cover,
                 unsigned int mode);
/** The polygon of interleaved x, y vertices filled with the colour under the even-odd rule. */
void FillPath(const std::vector<float>& vertices, const juce::Rectangle<float>& bounds, juce::Colour colour,
              unsigned int mode);

// ---------------------------------------------------------------- shader-driven drawing
/** The id of the program in use (glGetIntegerv(GL_CURRENT_PROGRAM)); 0 for none. */
unsigned int CurrentProgram();
/** Uniforms of the program in use, looked up by name; nothing without one. */
void SetCurrentUniform(const char* name, float value);
void SetCurrentUniformInt(const char* name, int value);
/** Draws points sorted by x in batches of at most 64, one quad per batch,
    with the uniforms "segments", "nb_segments", "width", "total_width",
    "offset_x", "height" and "iter" set on the program. With `columns`,
    only the batches whose quads reach into those x columns are drawn. */
void DrawSegments(const Points& points, int count, int margin, const juce::Rectangle<float>& area,
                  const std::function<void(juce::OpenGLShaderProgram*)>& setup, juce::OpenGLShaderProgram* program,
                  juce::Range<float> columns = {});

// ---------------------------------------------------------------- frame buffers and textures
/** Makes the frame buffer `width` x `height` (made anew when it is null),
    false when it could not be. Making one binds it and its texture, and
    the toolkit then binds its own target: both bindings found are bound
    back, as what is drawn next in the pass (with 2D texturing enabled)
    would otherwise go through the new, empty texture or to another target. */
bool MakeFrameBuffer(juce::OpenGLContext& gl, std::unique_ptr<juce::OpenGLFrameBuffer>& frameBuffer, int width,
                     int height);
/** Renders `draw` into the frame buffer, cleared first with the colour. */
void RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, const std::function<void()>& draw,
                         juce::Colour clearColour);
/** The texture as one quad over (0, 0)-(size); flipped turns it by 180 degrees. */
void DrawTexture(unsigned int texture, juce::Point<int> size, bool flipped, bool clearFirst);
/** The texture as one quad over the area, in the current matrices. */
void DrawTextureOver(unsigned int texture, const juce::Rectangle<float>& area);
/** Draws the source texture into the target texture through the frame buffer object. */
void CopyTexture(unsigned int source, unsigned int target, unsigned int frameBufferObject, juce::Point<int> size,
                 bool flipped, bool clearFirst);

/** A two-pass Gaussian blur ("common/ConvoBlurY" into a second buffer, then
    "common/ConvoBlurX" into the current target). Its frame buffers must be
    released with their context current: the owner calls ReleaseFrameBuffers
    when the context closes; the destructor releases them only when a context
    is current on the calling thread. */
class GaussianBlur
{
public:
    GaussianBlur() = default;
    ~GaussianBlur();
    GaussianBlur(const GaussianBlur&) = delete;
    GaussianBlur& operator=(const GaussianBlur&) = delete;

    /** Draws what `draw` paints, blurred, into `area` of the current render target. */
    void Apply(DeclarativeUI::QuilvaneContext* context, const juce::Rectangle<float>& area,
               const std::function<void()>& draw);
    /** Releases and deletes both frame buffers (needs their context current). */
    void ReleaseFrameBuffers();
    bool HasFrameBuffers() const { return mFirstPass != nullptr || mSecondPass != nullptr; }

    float mSigma = 8.0f;
    float mGlowMultiplier = 1.0f;

private:
    std::unique_ptr<juce::OpenGLFrameBuffer> mFirstPass;
    std::unique_ptr<juce::OpenGLFrameBuffer> mSecondPass;
    juce::Rectangle<float> mLastArea;
};

// ---------------------------------------------------------------- errors
/** Logs (category "gui", warning) and drains every pending OpenGL error. */
void CheckGLError(const char* file, int line);
/** The name of an OpenGL error code ("Unknown error" for codes without one). */
const char* ErrorName(unsigned int code);
} // namespace OpenGLGraphicalUtility

} // namespace Quilvane::JuceQuilvaneLib
