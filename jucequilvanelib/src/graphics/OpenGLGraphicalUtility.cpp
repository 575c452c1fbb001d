#include "graphics/OpenGLGraphicalUtility.h"

#include "graphics/QuilvaneContext.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace Quilvane::JuceQuilvaneLib
{
namespace OpenGLGraphicalUtility
{
using namespace juce::gl;

namespace
{
using Point = juce::Point<float>;

/** The unit vector of v; zero for a zero vector. */
Point Unit(Point v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Point(v.x / length, v.y / length) : Point();
}

Point Normal(Point u)
{
    return {-u.y, u.x};
}

float Dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

/** The miter offset of a joint of two unit directions; the plain normal of
    `out` where the joint is degenerate. */
Point MiterOffset(Point in, Point out, float halfWidth)
{
    const Point s = Unit(in + out);
    const float along = Dot(s, out);
    if (std::abs(along) < 1e-6f)
        return Normal(out) * halfWidth;
    return Normal(s) * (halfWidth / along);
}

constexpr float kBevelLimit = -0.75f;

int EllipseSegments(float radiusX, float radiusY)
{
    return static_cast<int>(std::max(std::max(radiusX, radiusY) / 2.0f, 20.0f));
}

/** A stroke's scratch lists for the calling thread, kept by the module
    rather than the thread (no allocation once they have their room). A
    stroke runs on the host's threads too (a widget laid out on the message
    thread strokes its curves there), and a list with a destructor left on
    a thread the plug-in does not own would keep the plug-in's module loaded
    after the host closed it, until that thread ends: for the message
    thread, the process's exit, where the module then goes in the middle of
    its own static destructors. */
struct StrokeLists
{
    Points mPoints;
    Points mExtrusions;
};

StrokeLists& ThreadStrokeLists()
{
    thread_local StrokeLists* tLists = nullptr;
    if (tLists == nullptr)
    {
        // Freed with the module; one a thread that ever stroked.
        static std::mutex gMutex;
        static std::vector<std::unique_ptr<StrokeLists>> gLists;
        const std::lock_guard<std::mutex> lock(gMutex);
        gLists.push_back(std::make_unique<StrokeLists>());
        tLists = gLists.back().get();
    }
    return *tLists;
}

/** The n + 1 unit vectors that go round the circle once, from (0, 1), in a
    scratch list of the calling thread (no allocation once it has room). */
const Points& UnitCircle(int segments)
{
    thread_local Points vectors;
    vectors.clear();
    vectors.reserve(static_cast<std::size_t>(segments) + 1);
    const float angle = juce::MathConstants<float>::twoPi / static_cast<float>(segments);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Point u(0.0f, 1.0f);
    vectors.push_back(u);
    for (int i = 0; i < segments; ++i)
    {
        u = {u.x * c - u.y * s, u.x * s + u.y * c};
        vectors.push_back(u);
    }
    return vectors;
}

void DrawClientArray(const std::vector<float>& vertices, GLenum mode)
{
    if (vertices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

/** One textured quad: texture (a, a) at (x0, y0), (a, b) at (x0, y1),
    (b, b) at (x1, y1), (b, a) at (x1, y0). */
void TexturedQuad(float x0, float y0, float x1, float y1, float a, float b)
{
    glBegin(GL_QUADS);
    glTexCoord2f(a, a);
    glVertex2f(x0, y0);
    glTexCoord2f(a, b);
    glVertex2f(x0, y1);
    glTexCoord2f(b, b);
    glVertex2f(x1, y1);
    glTexCoord2f(b, a);
    glVertex2f(x1, y0);
    glEnd();
}

juce::Colour AlphaBlack(float alpha)
{
    const juce::uint8 a = alpha <= 0.0f   ? 0
                          : alpha >= 1.0f ? 255
                                          : static_cast<juce::uint8>(std::lround(alpha * 255.0f));
    return juce::Colour(static_cast<juce::uint8>(0), 0, 0, a);
}

/** One blur pass's uniforms on the program in use. */
void SetBlurUniforms(const char* sizeName, float size, float sigma, float glowMultiplier)
{
    if (CurrentProgram() == 0)
        return;
    SetCurrentUniform(sizeName, size);
    SetCurrentUniformInt("sourceTexture", 0);
    SetCurrentUniform("sigma", sigma);
    SetCurrentUniform("glowMultiplier", glowMultiplier);
}
} // namespace

// ---------------------------------------------------------------- fills and outlines

void SetColour(juce::Colour colour)
{
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
}

void FillRectangle(const juce::Rectangle<float>& area, juce::Colour colour)
{
    SetColour(colour);
    // The render thread's own list: a frame that fills a rectangle allocates nothing.
    thread_local std::vector<float> vertices;
    vertices.assign({area.getX(), area.getY(), area.getRight(), area.getY(), area.getRight(), area.getBottom(),
                     area.getX(), area.getBottom()});
    DrawClientArray(vertices, GL_QUADS);
}

void FillEllipse(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY)
{
    const Points& unit = UnitCircle(EllipseSegments(radiusX, radiusY));
    thread_local std::vector<float> vertices;
    vertices.clear();
    vertices.reserve(2 * (unit.size() + 1));
    AddVertex(vertices, centre);
    for (const Point u : unit)
        AddVertex(vertices, {centre.x + u.x * radiusX, centre.y + u.y * radiusY});
    SetColour(colour);
    DrawClientArray(vertices, GL_TRIANGLE_FAN);
}

void DrawEllipseOutline(juce::Colour colour, juce::Point<float> centre, float radiusX, float radiusY, float thickness)
{
    const Points& unit = UnitCircle(EllipseSegments(radiusX, radiusY));
    const float half = thickness / 2.0f;
    thread_local std::vector<float> vertices;
    vertices.clear();
    vertices.reserve(4 * unit.size());
    for (const Point u : unit)
    {
        AddVertex(vertices, {centre.x + u.x * (radiusX + half), centre.y + u.y * (radiusY + half)});
        AddVertex(vertices, {centre.x + u.x * (radiusX - half), centre.y + u.y * (radiusY - half)});
    }
    SetColour(colour);
    DrawClientArray(vertices, GL_QUAD_STRIP);
}

void FillArcBand(int segments, juce::Colour colour1, juce::Colour colour2, juce::Point<float> centre, float radius1,
                 float radius2, float startAngle, float endAngle)
{
    Points arc1;
    Points arc2;
    AddArcPoints(arc1, segments, centre, radius1, startAngle, endAngle);
    AddArcPoints(arc2, segments, centre, radius2, startAngle, endAngle);
    if (arc1.size() < 2)
        return;
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i + 1 < arc1.size(); ++i)
    {
        SetColour(colour1);
        glVertex2f(arc1[i].x, arc1[i].y);
        glVertex2f(arc1[i + 1].x, arc1[i + 1].y);
        SetColour(colour2);
        glVertex2f(arc2[i + 1].x, arc2[i + 1].y);
        glVertex2f(arc2[i].x, arc2[i].y);
    }
    glEnd();
}

void DrawPolylineFeather(const Points& points, juce::Colour inner, juce::Colour outer, float width)
{
    const std::size_t n = points.size();
    if (n < 3)
        return;
    const bool closed = points.front() == points.back();
    glBegin(GL_QUAD_STRIP);
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t previous = i > 0 ? i - 1 : (closed ? n - 2 : 0);
        const std::size_t next = i + 1 < n ? i + 1 : (closed ? 1 : n - 1);
        const Point d = Unit(Unit(points[i] - points[previous]) + Unit(points[next] - points[i]));
        SetColour(inner);
        glVertex2f(points[i].x, points[i].y);
        SetColour(outer);
        glVertex2f(points[i].x + width * d.y, points[i].y - width * d.x);
    }
    glEnd();
}

void DrawEdgeShade(float width, float height, float horizontalDepth, float verticalDepth, float alpha)
{
    const juce::Colour edge = AlphaBlack(alpha);
    const juce::Colour innerColour = juce::Colours::transparentBlack;
    const float hd = horizontalDepth;
    const float vd = verticalDepth;
    const std::array<std::array<Point, 4>, 4> quads{{
        {Point(0, 0), Point(0, height), Point(hd, height), Point(hd, 0)},
        {Point(width, 0), Point(width, height), Point(width - hd, height), Point(width - hd, 0)},
        {Point(0, 0), Point(width, 0), Point(width, vd), Point(0, vd)},
        {Point(0, height), Point(width, height), Point(width, height - vd), Point(0, height - vd)},
    }};
    for (const auto& quad : quads)
    {
        glBegin(GL_QUADS);
        SetColour(edge);
        glVertex2f(quad[0].x, quad[0].y);
        glVertex2f(quad[1].x, quad[1].y);
        SetColour(innerColour);
        glVertex2f(quad[2].x, quad[2].y);
        glVertex2f(quad[3].x, quad[3].y);
        glEnd();
    }
}

// ---------------------------------------------------------------- geometry

void AddArcPoints(Points& points, int count, juce::Point<float> centre, float radius, float startAngle, float endAngle)
{
    if (!(startAngle < endAngle) || count < 0)
        return;
    points.reserve(points.size() + static_cast<std::size_t>(count) + 1);
    const float step = count > 0 ? (endAngle - startAngle) / static_cast<float>(count) : 0.0f;
    for (int i = 0; i <= count; ++i)
    {
        const float theta = startAngle + static_cast<float>(i) * step;
        points.emplace_back(centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta));
    }
}

void AddVertex(std::vector<float>& vertices, juce::Point<float> point)
{
    vertices.push_back(point.x);
    vertices.push_back(point.y);
}

void PathToVertices(const Points& input, std::vector<float>& vertices, float width)
{
    vertices.clear();
    if (input.size() < 2)
        return;
    // A pass that strokes the same curves every frame allocates nothing once
    // its thread's lists have their room.
    StrokeLists& lists = ThreadStrokeLists();
    Points& p = lists.mPoints;
    Points& e = lists.mExtrusions;
    p.assign(input.begin(), input.end());
    e.clear();
    const std::size_t n = p.size();
    const bool closed = n > 2 && p.front().getDistanceFrom(p.back()) < 0.0001f;
    std::size_t segments = 0;
    if (closed)
    {
        p.back() = p.front();
        const std::size_t m = n - 1;
        e.reserve(m + 4);
        e.push_back(p[m - 1]);
        for (std::size_t i = 0; i < m; ++i)
            e.push_back(p[i]);
        e.push_back(p[0]);
        e.push_back(p[1 % m]);
        e.push_back(p[2 % m]);
        segments = n;
    }
    else
    {
        e.reserve(n + 2);
        e.push_back(p[0] * 2.0f - p[1]);
        e.insert(e.end(), p.begin(), p.end());
        e.push_back(p[n - 1] * 2.0f - p[n - 2]);
        segments = n - 1;
    }
    const float h = width / 2.0f;
    vertices.reserve(segments * 14);
    for (std::size_t i = 1; i <= segments; ++i)
    {
        const Point previous = e[i - 1];
        const Point l = e[i];
        const Point m = e[i + 1];
        const Point w = e[i + 2];
        const Point uIn = Unit(l - previous);
        const Point uOut = Unit(m - l);
        const Point uNext = Unit(w - m);

        Point startOffset;
        if (Dot(uIn, uOut) >= kBevelLimit)
        {
            startOffset = MiterOffset(uIn, uOut, h);
        }
        else
        {
            const float cross = uIn.x * uOut.y - uIn.y * uOut.x;
            if (cross < 0.0f)
            {
                AddVertex(vertices, l + Normal(uIn) * h);
                AddVertex(vertices, l + Normal(uOut) * h);
            }
            else
            {
                AddVertex(vertices, l - Normal(uOut) * h);
                AddVertex(vertices, l - Normal(uIn) * h);
            }
            AddVertex(vertices, l);
            startOffset = Normal(uOut) * h;
        }
        const Point endOffset = Dot(uOut, uNext) >= kBevelLimit ? MiterOffset(uOut, uNext, h) : Normal(uOut) * h;
        AddVertex(vertices, l + startOffset);
        AddVertex(vertices, l - startOffset);
        AddVertex(vertices, m + endOffset);
        AddVertex(vertices, m - endOffset);
    }
}

void PathToPolylines(const juce::Path& path, std::vector<Points>& polylines)
{
    bool draws = false;
    for (juce::Path::Iterator it(path); it.next();)
        draws = draws || it.elementType == juce::Path::Iterator::lineTo ||
                it.elementType == juce::Path::Iterator::quadraticTo || it.elementType == juce::Path::Iterator::cubicTo;
    if (!draws)
        return;
    bool startNew = true;
    for (juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.6f); it.next();)
    {
        if (startNew)
        {
            polylines.emplace_back();
            startNew = false;
        }
        polylines.back().emplace_back(it.x1, it.y1);
        if (it.closesSubPath)
        {
            polylines.back().emplace_back(it.x2, it.y2);
            startNew = true;
        }
    }
}

void SampleCubicSegments(const std::vector<std::array<juce::Point<float>, 4>>& segments, Points& output)
{
    output.clear();
    if (segments.empty())
        return;
    output.reserve(segments.size() * 20 + 1);
    for (const auto& segment : segments)
    {
        for (int i = 0; i < 20; ++i)
        {
            const float t = static_cast<float>(i) * 0.05f;
            const float u = 1.0f - t;
            output.push_back(segment[0] * (u * u * u) + segment[1] * (3.0f * u * u * t) +
                             segment[2] * (3.0f * u * t * t) + segment[3] * (t * t * t));
        }
    }
    output.push_back(segments.back()[3]);
}

// ---------------------------------------------------------------- stencil filling

void FillStencil(const float* vertices, int vertexCount, int first, int stride, const std::function<void()>& cover,
                 unsigned int mode)
{
    if (vertices == nullptr || vertexCount <= 0)
        return;
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);

    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, vertices);
    glDrawArrays(static_cast<GLenum>(mode), first, vertexCount);
    glDisableClientState(GL_VERTEX_ARRAY);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    cover();

    glDisable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void FillPath(const std::vector<float>& vertices, const juce::Rectangle<float>& bounds, juce::Colour colour,
              unsigned int mode)
{
    if (vertices.empty())
        return;
    FillStencil(
        vertices.data(), static_cast<int>(vertices.size() / 2), 0, 0, [&] { FillRectangle(bounds, colour); }, mode);
}

// ---------------------------------------------------------------- shader-driven drawing

unsigned int CurrentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program > 0 ? static_cast<unsigned int>(program) : 0u;
}

void SetCurrentUniform(const char* name, float value)
{
    if (const unsigned int program = CurrentProgram(); program != 0)
        glUniform1f(glGetUniformLocation(program, name), value);
}

void SetCurrentUniformInt(const char* name, int value)
{
    if (const unsigned int program = CurrentProgram(); program != 0)
        glUniform1i(glGetUniformLocation(program, name), value);
}

void DrawSegments(const Points& points, int count, int margin, const juce::Rectangle<float>& area,
                  const std::function<void(juce::OpenGLShaderProgram*)>& setup, juce::OpenGLShaderProgram* program,
                  juce::Range<float> columns)
{
    const std::size_t total = std::min(points.size(), static_cast<std::size_t>(std::max(count, 0)));
    if (total == 0)
        return;
    constexpr std::size_t kBatch = 64;
    const float m = static_cast<float>(margin);
    const float height = area.getHeight();
    std::size_t start = 0;
    int batch = 0;
    float left = points[0].x;
    std::array<float, 2 * kBatch> data{};
    for (;;)
    {
        const std::size_t remaining = total - start;
        const std::size_t n = std::min(remaining, kBatch);
        const bool last = remaining <= kBatch;
        const std::size_t end = start + n - 1;
        std::size_t cut = end;
        float right = 0.0f;
        if (last)
        {
            right = points[end].x + m;
        }
        else
        {
            while (cut > start && points[cut].x > points[end].x - m)
                --cut;
            right = points[cut].x;
        }

        if (columns.isEmpty() || (left < columns.getEnd() && right > columns.getStart()))
        {
            data.fill(0.0f);
            for (std::size_t i = 0; i < n; ++i)
            {
                data[2 * i] = points[start + i].x;
                data[2 * i + 1] = points[start + i].y;
            }
            if (program != nullptr)
            {
                program->setUniform("segments", data.data(), static_cast<GLsizei>(data.size()));
                program->setUniform("nb_segments", static_cast<GLint>(n));
                program->setUniform("width", right - left);
                program->setUniform("total_width", area.getWidth());
                program->setUniform("offset_x", left);
                program->setUniform("height", height);
                program->setUniform("iter", static_cast<GLint>(batch));
            }
            setup(program);
            TexturedQuad(left, 0.0f, right, height, 0.0f, 1.0f);
        }
        if (last)
            return;

        std::size_t next = cut;
        while (next > start && points[next].x > right - m)
            --next;
        // A batch always moves on, even when every point of it lies within
        // the margin of its end.
        start = next > start ? next : start + 1;
        left = right;
        ++batch;
    }
}

// ---------------------------------------------------------------- frame buffers and textures

bool MakeFrameBuffer(juce::OpenGLContext& gl, std::unique_ptr<juce::OpenGLFrameBuffer>& frameBuffer, int width,
                     int height)
{
    GLint bound = 0;
    GLint texture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    if (frameBuffer == nullptr)
        frameBuffer = std::make_unique<juce::OpenGLFrameBuffer>();
    const bool made = frameBuffer->initialise(gl, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    return made;
}

void RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, const std::function<void()>& draw,
                         juce::Colour clearColour)
{
    if (frameBuffer == nullptr)
        return;
    glPushMatrix();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint previous = 0;
    int width = 0;
    int height = 0;
    const bool bound = frameBuffer->isValid();
    if (bound)
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer->getFrameBufferID());
        width = frameBuffer->getWidth();
        height = frameBuffer->getHeight();
    }
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    glClearColor(clearColour.getFloatRed(), clearColour.getFloatGreen(), clearColour.getFloatBlue(),
                 clearColour.getFloatAlpha());
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    // Back to the target that was bound before, which is not always the
    // window's: this may run inside another off-screen pass.
    if (bound)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPopAttrib();
    glPopMatrix();
}

namespace
{
/** The strip's triangles as a GL_TRIANGLES index list, in the strip's order
    and with its alternating turn, without those two of whose vertices are at
    one place: they cover no pixel (a stroke's joints repeat their vertices),
    yet the software rasterizer sets each of them up. */
void StripTriangles(const float* vertices, std::size_t count, std::vector<unsigned int>& indices)
{
    indices.clear();
    const auto same = [vertices](std::size_t a, std::size_t b) {
        return vertices[2 * a] == vertices[2 * b] && vertices[2 * a + 1] == vertices[2 * b + 1];
    };
    for (std::size_t i = 0; i + 2 < count; ++i)
    {
        if (same(i, i + 1) || same(i + 1, i + 2) || same(i, i + 2))
            continue;
        // A strip's odd triangles turn the other way round.
        const bool odd = (i & 1u) != 0;
        indices.push_back(static_cast<unsigned int>(odd ? i + 1 : i));
        indices.push_back(static_cast<unsigned int>(odd ? i : i + 1));
        indices.push_back(static_cast<unsigned int>(i + 2));
    }
}
} // namespace

void DrawStrip(const std::vector<float>& vertices, juce::Colour colour)
{
    if (vertices.empty())
        return;
    // The calling thread's list: a pass drawing the same strips every frame
    // allocates nothing once it has its room. A stroke's strip holds 4 to 7
    // vertices a segment, so room for twice the first one serves the same
    // curve with any number of bevels.
    thread_local std::vector<unsigned int> indices;
    const std::size_t count = vertices.size() / 2;
    if (indices.capacity() < 3 * count)
        indices.reserve(6 * count);
    StripTriangles(vertices.data(), count, indices);
    SetColour(colour);
    if (indices.empty())
        return;
    GLint elementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (elementBuffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    if (elementBuffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

void SetPixelProjection(float width, float height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(width), 0.0, static_cast<double>(height), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawTexture(unsigned int texture, juce::Point<int> size, bool flipped, bool clearFirst)
{
    const auto width = static_cast<float>(size.x);
    const auto height = static_cast<float>(size.y);
    glOrtho(0.0, static_cast<double>(size.x), 0.0, static_cast<double>(size.y), -1.0, 1.0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (clearFirst)
        glClear(GL_COLOR_BUFFER_BIT);
    const float a = flipped ? 1.0f : 0.0f;
    const float b = flipped ? 0.0f : 1.0f;
    TexturedQuad(0.0f, 0.0f, width, height, a, b);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void DrawTextureOver(unsigned int texture, const juce::Rectangle<float>& area)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    TexturedQuad(area.getX(), area.getY(), area.getRight(), area.getBottom(), 0.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CopyTexture(unsigned int source, unsigned int target, unsigned int frameBufferObject, juce::Point<int> size,
                 bool flipped, bool clearFirst)
{
    glActiveTexture(GL_TEXTURE0);
    glPushMatrix();
    glLoadIdentity();
    // The copy covers the whole target texture, wherever the caller's
    // viewport and scissor box lie in its own render target; both come back
    // afterwards, as does the caller's frame buffer.
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBufferObject);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    DrawTexture(source, size, flipped, clearFirst);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPopAttrib();
    glPopMatrix();
}

// ---------------------------------------------------------------- Gaussian blur

GaussianBlur::~GaussianBlur()
{
    // Frame buffers live in their context: released here only while one is
    // current; otherwise the owner released them when its context closed.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        ReleaseFrameBuffers();
}

void GaussianBlur::ReleaseFrameBuffers()
{
    for (auto* pass : {&mFirstPass, &mSecondPass})
    {
        if (*pass != nullptr)
            (*pass)->release();
        pass->reset();
    }
}

void GaussianBlur::Apply(DeclarativeUI::QuilvaneContext* context, const juce::Rectangle<float>& area,
                         const std::function<void()>& draw)
{
    if (context == nullptr)
        return;
    juce::OpenGLContext* gl =
        context->mContext != nullptr ? context->mContext : juce::OpenGLContext::getCurrentContext();
    if (gl == nullptr)
        return;
    // The passes' last draws unbind and disable 2D texturing: the caller's
    // texture and enable state are kept.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    const float w = area.getWidth();
    const float h = area.getHeight();
    if (w != mLastArea.getWidth() || h != mLastArea.getHeight())
        ReleaseFrameBuffers();
    const int pixelWidth = static_cast<int>(w);
    const int pixelHeight = static_cast<int>(h);
    for (auto* pass : {&mFirstPass, &mSecondPass})
        if (*pass == nullptr)
            MakeFrameBuffer(*gl, *pass, pixelWidth, pixelHeight);
    const float sigma = context->mUiScale * mSigma;
    RenderToFrameBuffer(mFirstPass.get(), draw, juce::Colours::transparentBlack);
    RenderToFrameBuffer(
        mSecondPass.get(),
        [&] {
            glOrtho(0.0, static_cast<double>(w), 0.0, static_cast<double>(h), -1.0, 1.0);
            context->UseShaderProgram("common/ConvoBlurY");
            SetBlurUniforms("height", h, sigma, mGlowMultiplier);
            SetColour(juce::Colours::white);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, mFirstPass->getTextureID());
            TexturedQuad(0.0f, 0.0f, w, h, 0.0f, 1.0f);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
            context->UseShaderProgram("common/Default");
        },
        juce::Colours::transparentBlack);

    context->UseShaderProgram("common/ConvoBlurX");
    SetBlurUniforms("width", w, sigma, mGlowMultiplier);
    SetColour(juce::Colours::white);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, mSecondPass->getTextureID());
    TexturedQuad(area.getX(), area.getY(), area.getRight(), area.getBottom(), 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    context->UseShaderProgram("common/Default");
    glPopAttrib();
    mLastArea = area;
}

// ---------------------------------------------------------------- errors

const char* ErrorName(unsigned int code)
{
    switch (code)
    {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "Unknown error";
    }
}

void CheckGLError(const char* file, int line)
{
    // A context without current state answers GL_INVALID_OPERATION forever
    // on some drivers: the loop stops after a bounded number of reports.
    for (int i = 0; i < 64; ++i)
    {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            return;
        CLog::LogParts("gui", CLog::kWarning, "[OpenGL Error] ", static_cast<unsigned>(code), ": ", ErrorName(code),
                       " at ", file, ": ", line);
    }
}
} // namespace OpenGLGraphicalUtility

} // namespace Quilvane::JuceQuilvaneLib
