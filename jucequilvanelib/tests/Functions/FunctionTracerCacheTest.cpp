// The curve shader's kept picture: a frame drawn through the cache shows
// what the shader draws directly (the curve from the texture, the marker's
// columns through the shader with its pulse), inside the views' clip; the
// texture is drawn anew only when the curve, its look or its size changed.

#include "../GL/GLTestSupport.h"

#include "DeclarativeUI/OpenGLPass.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"
#include "widgets/functions/CurveFrame.h"
#include "widgets/functions/FunctionTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tracertest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using gltest::Pixel;

constexpr int kWidth = 200;
constexpr int kHeight = 80;

/** A wave of one vertex per pixel column, with the shader's padding. */
std::vector<juce::Point<float>> Wave(float phase)
{
    std::vector<juce::Point<float>> vertices;
    for (int x = 0; x <= kWidth; ++x)
        vertices.emplace_back(static_cast<float>(x), 40.0f + 25.0f * std::sin(0.05f * static_cast<float>(x) + phase));
    vertices.resize(vertices.size() + lib::CurveFrame::kVertexPadding / 2);
    return vertices;
}

lib::FunctionTracerLook Look(std::int32_t type, float time)
{
    lib::FunctionTracerLook look;
    look.mTime = time;
    look.mThickness = 2.4f;
    look.mGlow = 6.0f;
    look.mColour = juce::Colour(0xFFFF4020u);
    look.mFeedbackWidth = 30.0f;
    // Off the pixels' centres: the hard scanner's edge falls between two columns.
    look.mFeedbackX = 120.25f;
    look.mFeedbackColour = juce::Colour(0xFF20FF60u);
    look.mFeedbackType = type;
    return look;
}

class FunctionTracerCacheTest : public ::testing::Test
{
protected:
    FunctionTracerCacheTest() : mWindow(kWidth, kHeight) {}
    void SetUp() override { gltest::UseBundleResources(); }
    void TearDown() override
    {
        mWindow.Run([this] { mCache.Release(); });
    }

    /** Every pixel of one frame of the curve, through the cache or not,
        within a clip box when one is given (window pixels). */
    std::vector<Pixel> Draw(const std::vector<juce::Point<float>>& vertices, const lib::FunctionTracerLook& look,
                            bool cached, juce::Rectangle<int> clip = {})
    {
        std::vector<Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            using namespace juce::gl;
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            // Under the curve, as the editors draw their background.
            lib::FillPixelRect({0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)},
                               juce::Colour(0xFF101828u));
            if (!clip.isEmpty())
            {
                glEnable(GL_SCISSOR_TEST);
                glScissor(clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight());
            }
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0.0, kWidth, 0.0, kHeight, -10.0, 10.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            lib::DrawFunctionTracer(&mWindow.GetRecord(), vertices, kWidth + 1, 7, kWidth, kHeight, look,
                                    cached ? &mCache : nullptr);
            glDisable(GL_SCISSOR_TEST);
            std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth * kHeight * 4));
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }));
        return pixels;
    }
    /** The pixels whose colour differs by more than `tolerance` in a channel. */
    static int Differing(const std::vector<Pixel>& a, const std::vector<Pixel>& b, int tolerance = 2)
    {
        int differing = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            differing += std::abs(a[i].r - b[i].r) > tolerance || std::abs(a[i].g - b[i].g) > tolerance ||
                                 std::abs(a[i].b - b[i].b) > tolerance
                             ? 1
                             : 0;
        return differing + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }

    gltest::GLWindow mWindow;
    lib::FunctionTracerCache mCache;
};

TEST_F(FunctionTracerCacheTest, AKeptFrameShowsWhatTheShaderDrawsAndIsDrawnAnewOnlyOnAChange)
{
    const auto wave = Wave(0.0f);
    const struct
    {
        std::int32_t type;
        const char* name;
    } markers[] = {{0, "smooth scanner"}, {1, "hard scanner"}, {2, "vertical bar"}};
    long redraws = 0;
    for (const auto& marker : markers)
    {
        SCOPED_TRACE(marker.name);
        // Two frames of the pulse: only the marker's columns change between them.
        for (float time : {0.25f, 0.75f})
        {
            const std::vector<Pixel> direct = Draw(wave, Look(marker.type, time), false);
            const std::vector<Pixel> kept = Draw(wave, Look(marker.type, time), true);
            ASSERT_EQ(kept.size(), direct.size());
            EXPECT_EQ(Differing(kept, direct), 0) << time;
        }
        // The marker's look is not the curve's: the texture stays.
        EXPECT_EQ(mCache.GetRedraws(), redraws + (redraws == 0 ? 1 : 0));
        redraws = mCache.GetRedraws();
    }
    // The pulse really moves the marker's pixels, and only the texture's curve is kept.
    EXPECT_GT(Differing(Draw(wave, Look(0, 0.25f), true), Draw(wave, Look(0, 0.75f), true)), 50);
    EXPECT_EQ(mCache.GetRedraws(), redraws);

    // Two markers (two channels), and none at all.
    lib::FunctionTracerLook stereo = Look(0, 0.25f);
    stereo.mStereo = true;
    stereo.mFeedbackX1 = 40.25f;
    EXPECT_EQ(Differing(Draw(wave, stereo, true), Draw(wave, stereo, false)), 0);
    lib::FunctionTracerLook unlit = Look(0, 0.25f);
    unlit.mFeedback = false;
    EXPECT_EQ(Differing(Draw(wave, unlit, true), Draw(wave, unlit, false)), 0);
    EXPECT_EQ(mCache.GetRedraws(), redraws);

    // A moved curve and a new colour are drawn anew, once each.
    const auto moved = Wave(1.0f);
    EXPECT_EQ(Differing(Draw(moved, Look(0, 0.25f), true), Draw(moved, Look(0, 0.25f), false)), 0);
    EXPECT_EQ(mCache.GetRedraws(), redraws + 1);
    lib::FunctionTracerLook blue = Look(0, 0.25f);
    blue.mColour = juce::Colour(0xFF3060FFu);
    EXPECT_EQ(Differing(Draw(moved, blue, true), Draw(moved, blue, false)), 0);
    Draw(moved, blue, true);
    EXPECT_EQ(mCache.GetRedraws(), redraws + 2);
}

TEST_F(FunctionTracerCacheTest, AKeptFrameStaysInsideTheViewsClip)
{
    const auto wave = Wave(0.0f);
    // The clip cuts through the marker's columns (90 to 122) and the curve.
    const juce::Rectangle<int> clip(60, 10, 50, 60);
    for (std::int32_t type : {0, 2})
    {
        SCOPED_TRACE(type);
        const std::vector<Pixel> direct = Draw(wave, Look(type, 0.25f), false, clip);
        const std::vector<Pixel> kept = Draw(wave, Look(type, 0.25f), true, clip);
        EXPECT_EQ(Differing(kept, direct), 0);
    }
}

TEST_F(FunctionTracerCacheTest, WithoutTheTexturesProgramFramesAreDrawnDirectly)
{
    // Resources whose shaders lack the texture's program.
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "tracer_without_texture";
    fs::remove_all(folder);
    fs::create_directories(folder / "shaders/common");
    fs::create_directory_symlink(fs::path(ORVELLA_RESOURCES_DIR) / "shaders/common/FunctionTracer",
                                 folder / "shaders/common/FunctionTracer");
    Quilvane::Resources::GetInstance()->SetResourcesFolder(folder.string() + "/");
    const auto wave = Wave(0.0f);
    const std::vector<Pixel> direct = Draw(wave, Look(0, 0.25f), false);
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_EQ(Differing(Draw(wave, Look(0, 0.25f), true), direct), 0) << frame;
        EXPECT_TRUE(mCache.DrawsDirectly()) << frame;
    }
    EXPECT_EQ(mCache.GetRedraws(), 0);
    // Released with its context, the cache tries the texture again in the next one.
    mWindow.Run([this] { mCache.Release(); });
    EXPECT_FALSE(mCache.DrawsDirectly());
    gltest::UseBundleResources();
    fs::remove_all(folder);
}

// A widget that makes its frame buffers or textures while it draws binds back the
// frame buffer and the texture it found: the editor's pass keeps 2D texturing
// enabled, and a widget drawn next in plain colours (a filter screen's background
// and curve) was drawn through the new, empty texture, so that it did not show
// until the following frame; a pass drawn into a frame buffer of its own would
// go on in the toolkit's target instead. Each row runs with no texture and with
// a caller's white texture bound. A widget painted through the toolkit's renderer
// leaves its textures bound and enabled on the units it used: the state every
// child starts from takes them away, so the next widget's plain colours show.
TEST_F(FunctionTracerCacheTest, MakingFrameBuffersInAFrameLeavesTheNextWidgetsTargetAndColours)
{
    const auto wave = Wave(0.0f);
    lib::OpenGLGraphicalUtility::GaussianBlur blur;
    std::unique_ptr<juce::OpenGLFrameBuffer> painted;
    long redrawsBefore = 0;
    const juce::Image tile = [] {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xFFE0A010u));
        g.setColour(juce::Colour(0xFF10A0E0u));
        g.fillRect(0, 0, 4, 4);
        return image;
    }();
    struct Case
    {
        const char* mName;
        std::function<void()> mDraw;
        std::function<bool()> mMade;
        // Drawn through the toolkit's renderer: the next widget starts from the
        // child state, and no binding is kept for it.
        bool mToolkit = false;
    };
    const std::vector<Case> cases{
        {"the curve tracer's cache",
         [&] {
             lib::DrawFunctionTracer(&mWindow.GetRecord(), wave, kWidth + 1, 7, kWidth, kHeight, Look(0, 0.25f),
                                     &mCache);
         },
         [&] { return mCache.GetRedraws() == redrawsBefore + 1; }},
        {"the filter screen's glow blur",
         [&] {
             blur.Apply(&mWindow.GetRecord(), {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)},
                        [] {
                            lib::FillPixelRect({20.0f, 20.0f, 60.0f, 30.0f}, juce::Colour(0xFFFFFFFFu));
                        });
         },
         [&] { return blur.HasFrameBuffers(); }},
        {"a widget painted through the toolkit's renderer",
         [&] {
             using namespace juce::gl;
             if (!lib::OpenGLGraphicalUtility::MakeFrameBuffer(mWindow.GetContext(), painted, kWidth, kHeight))
                 return;
             {
                 std::unique_ptr<juce::LowLevelGraphicsContext> low(juce::createOpenGLGraphicsContext(
                     mWindow.GetContext(), painted->getFrameBufferID(), kWidth, kHeight));
                 juce::Graphics g(*low);
                 g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFF2040u), 0.0f, 0.0f,
                                                        juce::Colour(0xFF40FF20u), kWidth, kHeight, false));
                 g.fillEllipse(10.0f, 10.0f, 120.0f, 60.0f);
                 g.setTiledImageFill(tile, 0, 0, 1.0f);
                 g.fillEllipse(80.0f, 5.0f, 110.0f, 70.0f);
             }
             glUseProgram(0);
         },
         [&] { return painted != nullptr && painted->getTextureID() != 0; }, true},
    };
    const juce::Colour plain(0xFF2080C0u);
    for (const Case& item : cases)
        for (const bool white : {false, true})
        {
            SCOPED_TRACE(item.mName);
            SCOPED_TRACE(white ? "a white texture bound" : "no texture bound");
            std::vector<Pixel> next;
            GLint boundFrameBuffer = -1;
            GLint boundTexture = -1;
            GLint activeUnit = -1;
            GLuint entryTexture = 0;
            GLuint outer = 0;
            bool made = false;
            EXPECT_TRUE(mWindow.Run([&] {
                using namespace juce::gl;
                const auto project = [] {
                    glMatrixMode(GL_PROJECTION);
                    glLoadIdentity();
                    glOrtho(0.0, kWidth, 0.0, kHeight, -10.0, 10.0);
                    glMatrixMode(GL_MODELVIEW);
                    glLoadIdentity();
                };
                // The pass draws into a frame buffer of its own, as a kept picture does.
                std::unique_ptr<juce::OpenGLFrameBuffer> target;
                if (!lib::OpenGLGraphicalUtility::MakeFrameBuffer(mWindow.GetContext(), target, kWidth, kHeight))
                    return;
                if (white)
                {
                    const unsigned char texel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
                    glGenTextures(1, &entryTexture);
                    glBindTexture(GL_TEXTURE_2D, entryTexture);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
                }
                outer = target->getFrameBufferID();
                glBindFramebuffer(GL_FRAMEBUFFER, outer);
                glViewport(0, 0, kWidth, kHeight);
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, entryTexture);
                project();
                redrawsBefore = mCache.GetRedraws();
                item.mDraw();
                made = item.mMade();
                if (item.mToolkit)
                {
                    lib::DeclarativeUI::QuilvaneContext& record = mWindow.GetRecord();
                    record.SetClipRegion(0, 0, kWidth, kHeight);
                    lib::DeclarativeUI::PrepareChildState(record);
                    record.PopClipRegion();
                    glDisable(GL_SCISSOR_TEST);
                    glViewport(0, 0, kWidth, kHeight);
                }
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFrameBuffer);
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
                glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
                if (!item.mToolkit)
                    glEnable(GL_TEXTURE_2D);
                project();
                glDisable(GL_BLEND);
                lib::FillPixelRect({0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)}, plain);
                glBindFramebuffer(GL_FRAMEBUFFER, outer);
                std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth * kHeight * 4));
                glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                for (std::size_t i = 0; i < rgba.size(); i += 4)
                    next.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
                for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0})
                {
                    glActiveTexture(unit);
                    glBindTexture(GL_TEXTURE_2D, 0);
                    glDisable(GL_TEXTURE_2D);
                }
                if (entryTexture != 0)
                    glDeleteTextures(1, &entryTexture);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                target->release();
                if (painted != nullptr)
                    painted->release();
                painted.reset();
                blur.ReleaseFrameBuffers();
                // The next row makes the cache's buffers again.
                mCache.Release();
            }));
            ASSERT_NE(outer, 0u);
            EXPECT_TRUE(made) << "the frame buffers were made in this frame";
            EXPECT_EQ(boundFrameBuffer, static_cast<GLint>(outer));
            EXPECT_EQ(boundTexture, item.mToolkit ? 0 : static_cast<GLint>(entryTexture));
            if (item.mToolkit)
            {
                EXPECT_EQ(activeUnit, static_cast<GLint>(juce::gl::GL_TEXTURE0));
            }
            const std::vector<Pixel> expected(next.size(), Pixel{0x20, 0x80, 0xC0, 0xFF});
            EXPECT_EQ(Differing(next, expected), 0);
        }
}
} // namespace tracertest
