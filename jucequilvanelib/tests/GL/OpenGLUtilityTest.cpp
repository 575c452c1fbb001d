// The OpenGL drawing helpers: the geometry builders on their own, and the
// drawing under a virtual X server with Mesa's software GL, checked by
// reading the frame's pixels back (stencil filling, segment batches, the
// Gaussian blur with the installed shaders, the error check, the kept
// picture's frame buffer freed in its own context alone), and a stroke
// leaving no object with a destructor on the thread that makes it.

#include "GLTestSupport.h"

#include "../OpenGLLeakSuppressions.h"
#include "graphics/KeptPicture.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** The thread whose registrations of thread-exit destructors are counted. */
std::atomic<pthread_t> gWatchedThread{};
std::atomic<bool> gWatching{false};
std::atomic<int> gThreadExitDestructors{0};
} // namespace

// The C++ runtime's registration of a thread_local object's destructor, as
// the compiled code calls it: counted on the watched thread, then made by
// the runtime's own.
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* module)
{
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto runtime = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
    if (gWatching.load() && ::pthread_equal(gWatchedThread.load(), ::pthread_self()) != 0)
        ++gThreadExitDestructors;
    return runtime(destructor, object, module);
}

namespace gltest
{
namespace
{
namespace glu = Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility;
using P = juce::Point<float>;
using namespace juce::gl;

P Vertex(const std::vector<float>& vertices, std::size_t index)
{
    return {vertices[2 * index], vertices[2 * index + 1]};
}

/** The thread-exit destructors the calls register on the calling thread. */
template <typename Calls>
int ThreadExitDestructorsOf(const Calls& calls)
{
    gThreadExitDestructors = 0;
    gWatchedThread = ::pthread_self();
    gWatching = true;
    calls();
    gWatching = false;
    return gThreadExitDestructors.load();
}

// A stroke runs on the host's threads too (a widget laid out on the message
// thread strokes its curves there): an object with a destructor left on a
// thread the plug-in does not own keeps the plug-in's module loaded after
// the host closed it, until that thread ends. Strokes on a fresh thread,
// as that thread's first, register none; the count sees the test's own.
TEST(OpenGLUtilityGeometry, AStrokeLeavesNoDestructorOnItsThread)
{
    int own = -1;
    int strokes = -1;
    std::vector<float> v;
    std::thread([&] {
        own = ThreadExitDestructorsOf([] {
            thread_local std::vector<int> list;
            list.push_back(1);
        });
        strokes = ThreadExitDestructorsOf([&] {
            glu::PathToVertices({P(0, 0), P(10, 0), P(10, 10)}, v, 4.0f);
            glu::PathToVertices({P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}, v, 2.0f);
        });
    }).join();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(strokes, 0);
    // The strokes made: the closed square's five segments.
    EXPECT_EQ(v.size(), 2u * 20u);
}

TEST(OpenGLUtilityGeometry, StrokeStripJoints)
{
    std::vector<float> v;
    // Collinear: the middle vertices are the plain perpendicular offsets.
    glu::PathToVertices({P(0, 0), P(10, 0), P(20, 0)}, v, 4.0f);
    ASSERT_EQ(v.size(), 2u * 8u);
    EXPECT_NEAR(Vertex(v, 2).x, 10.0f, 1e-4f);
    EXPECT_NEAR(Vertex(v, 2).y, 2.0f, 1e-4f);
    EXPECT_NEAR(Vertex(v, 3).y, -2.0f, 1e-4f);

    // A right angle: miter points at width/2 * sqrt(2) from the corner.
    glu::PathToVertices({P(0, 0), P(10, 0), P(10, 10)}, v, 4.0f);
    ASSERT_EQ(v.size(), 2u * 8u);
    EXPECT_NEAR(Vertex(v, 2).getDistanceFrom(P(10, 0)), 2.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(Vertex(v, 4).getDistanceFrom(P(10, 0)), 2.0f * std::sqrt(2.0f), 1e-4f);

    // A U-turn: three bevel vertices before the second segment, the last at the corner.
    glu::PathToVertices({P(0, 0), P(10, 0), P(0, 1)}, v, 2.0f);
    ASSERT_EQ(v.size(), 2u * 11u);
    EXPECT_EQ(Vertex(v, 6), P(10, 0));

    // A closed square of five points: five segments, the fifth repeating the first.
    glu::PathToVertices({P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}, v, 2.0f);
    ASSERT_EQ(v.size(), 2u * 20u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Vertex(v, 16 + i), Vertex(v, i));

    glu::PathToVertices({P(1, 1)}, v, 2.0f);
    EXPECT_TRUE(v.empty());
}

TEST(OpenGLUtilityGeometry, ArcsCubicsAndPaths)
{
    glu::Points arc;
    glu::AddArcPoints(arc, 4, P(0, 0), 2.0f, 0.0f, juce::MathConstants<float>::pi);
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_NEAR(arc[2].x, 0.0f, 1e-5f);
    EXPECT_NEAR(arc[2].y, 2.0f, 1e-5f);
    glu::AddArcPoints(arc, 4, P(0, 0), 2.0f, 1.0f, 1.0f);
    EXPECT_EQ(arc.size(), 5u);

    glu::Points samples;
    glu::SampleCubicSegments({{P(0, 0), P(0, 10), P(10, 10), P(10, 0)}}, samples);
    ASSERT_EQ(samples.size(), 21u);
    EXPECT_EQ(samples.front(), P(0, 0));
    EXPECT_EQ(samples.back(), P(10, 0));
    glu::SampleCubicSegments({}, samples);
    EXPECT_TRUE(samples.empty());

    juce::Path path;
    path.addTriangle(0, 0, 10, 0, 0, 10);
    path.startNewSubPath(20, 20);
    path.lineTo(30, 20);
    std::vector<glu::Points> polylines;
    glu::PathToPolylines(path, polylines);
    ASSERT_EQ(polylines.size(), 2u);
    EXPECT_EQ(polylines[0].front(), polylines[0].back());
    EXPECT_EQ(polylines[1].back(), P(20, 20)); // the open end is not appended

    juce::Path moves;
    moves.startNewSubPath(1, 1);
    moves.closeSubPath();
    polylines.clear();
    glu::PathToPolylines(moves, polylines);
    EXPECT_TRUE(polylines.empty());
}

class OpenGLUtilityTest : public ::testing::Test
{
protected:
    OpenGLUtilityTest() : mLog({"gui"}) { UseBundleResources(); }

    testsupport::LogLinesCapture mLog;
};

TEST_F(OpenGLUtilityTest, EvenOddFillLeavesTheOverlapOfTwoTrianglesEmpty)
{
    GLWindow window(100, 100);
    Pixel single, overlap, outside, otherSingle;
    ASSERT_TRUE(window.Run([&] {
        // One triangle pointing up, one pointing down: they overlap round the centre.
        const std::vector<float> vertices{10, 20, 90, 20, 50, 90, 10, 80, 90, 80, 50, 10};
        glu::FillPath(vertices, {0, 0, 100, 100}, juce::Colours::red, GL_TRIANGLES);
        single = GLWindow::ReadPixel(20, 25);
        otherSingle = GLWindow::ReadPixel(50, 85);
        overlap = GLWindow::ReadPixel(50, 50);
        outside = GLWindow::ReadPixel(5, 5);
    }));
    EXPECT_EQ(single.r, 255);
    EXPECT_EQ(single.a, 255);
    EXPECT_EQ(otherSingle.r, 255);
    EXPECT_EQ(overlap.r, 0);
    EXPECT_EQ(overlap.a, 0);
    EXPECT_EQ(outside.r, 0);
}

TEST_F(OpenGLUtilityTest, SegmentBatchesTileTheAxis)
{
    GLWindow window(160, 10);
    std::vector<Pixel> row(160);
    int batches = 0;
    ASSERT_TRUE(window.Run([&] {
        glu::Points points;
        for (int i = 0; i < 150; ++i)
            points.emplace_back(static_cast<float>(i), 5.0f);
        const juce::Colour colours[] = {juce::Colours::red, juce::Colours::lime, juce::Colours::blue};
        glu::DrawSegments(
            points, 150, 3, {0, 0, 160, 10},
            [&](juce::OpenGLShaderProgram*) { glu::SetColour(colours[std::min(batches++, 2)]); }, nullptr);
        for (int x = 0; x < 160; ++x)
            row[static_cast<std::size_t>(x)] = GLWindow::ReadPixel(x, 5);
    }));
    EXPECT_EQ(batches, 3);
    // Batches end where the next one's points lie the margin behind: 60, 117, then 149 + 3.
    EXPECT_EQ(row[0].r, 255);
    EXPECT_EQ(row[59].r, 255);
    EXPECT_EQ(row[60].g, 255);
    EXPECT_EQ(row[116].g, 255);
    EXPECT_EQ(row[117].b, 255);
    EXPECT_EQ(row[151].b, 255);
    EXPECT_EQ(row[152].a, 0);
}

TEST_F(OpenGLUtilityTest, GaussianBlurSpreadsAShapeWithTheInstalledShaders)
{
    GLWindow window(64, 64);
    glu::GaussianBlur blur;
    blur.mSigma = 3.0f;
    Pixel centre, nearEdge, far;
    bool compiled = false;
    ASSERT_TRUE(window.Run([&] {
        auto& record = window.GetRecord();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        blur.Apply(&record, {0, 0, 64, 64}, [] {
            glOrtho(0, 64, 0, 64, -1, 1);
            glu::FillRectangle({24, 24, 16, 16}, juce::Colours::white);
        });
        compiled = record.GetShaderProgram("common/ConvoBlurX") != nullptr &&
                   record.GetShaderProgram("common/ConvoBlurY") != nullptr;
        centre = GLWindow::ReadPixel(32, 32);
        nearEdge = GLWindow::ReadPixel(21, 32);
        far = GLWindow::ReadPixel(4, 4);
        glu::CheckGLError(__FILE__, __LINE__);
    }));
    EXPECT_TRUE(compiled);
    EXPECT_GT(centre.a, 200);
    // Three pixels outside the square the blur still reaches; far away nothing.
    EXPECT_GT(nearEdge.a, 0);
    EXPECT_LT(nearEdge.a, centre.a);
    EXPECT_EQ(far.a, 0);
    EXPECT_TRUE(mLog.LinesWith("[OpenGL Error]").empty());

    bool had = false;
    ASSERT_TRUE(window.Run([&] {
        had = blur.HasFrameBuffers();
        blur.ReleaseFrameBuffers();
    }));
    EXPECT_TRUE(had);
    EXPECT_FALSE(blur.HasFrameBuffers());
}

TEST_F(OpenGLUtilityTest, PendingErrorsAreLoggedWithTheirNames)
{
    EXPECT_STREQ(glu::ErrorName(GL_INVALID_VALUE), "GL_INVALID_VALUE");
    EXPECT_STREQ(glu::ErrorName(GL_OUT_OF_MEMORY), "GL_OUT_OF_MEMORY");
    EXPECT_STREQ(glu::ErrorName(0x1234), "Unknown error");
    GLWindow window(8, 8);
    ASSERT_TRUE(window.Run([] {
        glEnable(0xFFFF);
        glu::CheckGLError("Widget.cpp", 42);
        glu::CheckGLError("Widget.cpp", 43);
    }));
    const auto lines = mLog.LinesWith("[OpenGL Error] ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[OpenGL Error] 1280: GL_INVALID_ENUM at Widget.cpp: 42"), std::string::npos) << lines[0];
}

TEST_F(OpenGLUtilityTest, ShaderCacheCompilesOnceAndReportsMissingPrograms)
{
    GLWindow window(8, 8);
    GLint texture = 0, none = -1, afterDefault = -1;
    bool missingCached = false;
    ASSERT_TRUE(window.Run([&] {
        auto& record = window.GetRecord();
        record.UseShaderProgram("common/Texture");
        glGetIntegerv(GL_CURRENT_PROGRAM, &texture);
        record.UseShaderProgram("common/NoSuchProgram");
        glGetIntegerv(GL_CURRENT_PROGRAM, &none);
        missingCached = record.mShaderPrograms.count("common/NoSuchProgram") == 1 &&
                        record.GetShaderProgram("common/NoSuchProgram") == nullptr;
        record.UseShaderProgram("common/Texture");
        record.UseShaderProgram("common/Default");
        glGetIntegerv(GL_CURRENT_PROGRAM, &afterDefault);
    }));
    EXPECT_GT(texture, 0);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(missingCached);
    EXPECT_EQ(afterDefault, 0);
    EXPECT_EQ(window.GetRecord().mShaderPrograms.size(), 2u);
}

/** Render thread: how many of the first names are frame buffers. */
int FrameBuffersAmongTheFirstNames()
{
    int count = 0;
    for (GLuint name = 1; name <= 64; ++name)
        if (glIsFramebuffer(name) == GL_TRUE)
            ++count;
    return count;
}

TEST_F(OpenGLUtilityTest, AKeptPictureFreesItsFrameBufferOnlyInTheContextItWasMadeIn)
{
    GLWindow window(40, 30);
    const auto draw = [] { glu::FillPath({5, 5, 35, 5, 20, 25}, {0, 0, 40, 30}, juce::Colours::red, GL_TRIANGLES); };
    // Freed in its own context.
    auto picture = std::make_unique<Quilvane::JuceQuilvaneLib::KeptPicture>();
    int before = 0, made = 0, after = 0;
    ASSERT_TRUE(window.Run([&] {
        before = FrameBuffersAmongTheFirstNames();
        EXPECT_TRUE(picture->Show(1, juce::Colours::black, draw));
        made = FrameBuffersAmongTheFirstNames();
        picture.reset();
        after = FrameBuffersAmongTheFirstNames();
    }));
    EXPECT_EQ(made, before + 1);
    EXPECT_EQ(after, before);

    // Made in one context of the window, destroyed in the next one the same
    // context object makes after a detach: the names it held are the new
    // context's objects by then, which stay.
    picture = std::make_unique<Quilvane::JuceQuilvaneLib::KeptPicture>();
    ASSERT_TRUE(window.Run([&] { EXPECT_TRUE(picture->Show(1, juce::Colours::black, draw)); }));
    window.GetContext().detach();
    window.GetContext().attachTo(window);
    std::vector<GLuint> textures(8, 0), frameBuffers(8, 0), renderBuffers(8, 0);
    int kept = 0;
    ASSERT_TRUE(window.Run([&] {
        glGenTextures(8, textures.data());
        glGenFramebuffers(8, frameBuffers.data());
        glGenRenderbuffers(8, renderBuffers.data());
        for (int k = 0; k < 8; ++k)
        {
            glBindTexture(GL_TEXTURE_2D, textures[static_cast<std::size_t>(k)]);
            glBindFramebuffer(GL_FRAMEBUFFER, frameBuffers[static_cast<std::size_t>(k)]);
            glBindRenderbuffer(GL_RENDERBUFFER, renderBuffers[static_cast<std::size_t>(k)]);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        picture.reset();
        for (int k = 0; k < 8; ++k)
            kept += (glIsTexture(textures[static_cast<std::size_t>(k)]) == GL_TRUE ? 1 : 0) +
                    (glIsFramebuffer(frameBuffers[static_cast<std::size_t>(k)]) == GL_TRUE ? 1 : 0) +
                    (glIsRenderbuffer(renderBuffers[static_cast<std::size_t>(k)]) == GL_TRUE ? 1 : 0);
        glDeleteTextures(8, textures.data());
        glDeleteFramebuffers(8, frameBuffers.data());
        glDeleteRenderbuffers(8, renderBuffers.data());
    }));
    EXPECT_EQ(kept, 24);
}

TEST_F(OpenGLUtilityTest, ClosingTheWindowLeaksNothing)
{
    {
        GLWindow window(32, 32);
        glu::GaussianBlur blur;
        ASSERT_TRUE(window.Run([&] {
            blur.Apply(&window.GetRecord(), {0, 0, 32, 32}, [] {});
            blur.ReleaseFrameBuffers();
        }));
    }
    RunMessageLoop(50);
    ExpectNoLeaks();
}
} // namespace
} // namespace gltest
