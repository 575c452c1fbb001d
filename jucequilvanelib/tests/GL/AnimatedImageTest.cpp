// The animated image: built from fixture GUI XML, handed frames through the
// component's image hook and drawn by Mesa's software GL under a virtual X
// server, each distinct frame from a texture of its own until a reset, a
// resize or the context's end.

#include "GLTestSupport.h"

#include "widgets/painting/GLAnimatedImage.h"

namespace gltest
{
namespace
{
namespace jql = Quilvane::JuceQuilvaneLib;
using namespace juce::gl;

constexpr int kWidth = 32;
constexpr int kHeight = 16;

/** A frame of the widget's size: `top` over its upper half, `bottom` below. */
juce::Image TwoColourFrame(juce::Colour top, juce::Colour bottom)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    g.setColour(top);
    g.fillRect(0, 0, kWidth, kHeight / 2);
    g.setColour(bottom);
    g.fillRect(0, kHeight / 2, kWidth, kHeight / 2);
    return image;
}

class AnimatedImageTest : public viewstest::ViewsFixture
{
protected:
    AnimatedImageTest() : mWindow(64, 64) {}

    jql::GLAnimatedImage& Make()
    {
        EXPECT_TRUE(Build("animated-image.xml")) << mBuilder->GetBuildError();
        auto* image = dynamic_cast<jql::GLAnimatedImage*>(mRoot->FindChild("frames", true));
        if (image == nullptr)
            throw std::runtime_error("no animated image");
        return *image;
    }

    /** The pixels near the top and the bottom of the drawn widget, and the textures kept after the frame. */
    struct Drawn
    {
        Pixel mTop;
        Pixel mBottom;
        std::size_t mTextures = 0;
    };
    Drawn Draw(jql::GLAnimatedImage& image)
    {
        const std::vector<Pixel> pixels = RenderWidget(mWindow, image);
        Drawn drawn;
        if (pixels.size() == static_cast<std::size_t>(kWidth * kHeight))
        {
            drawn.mTop = PixelFromTop(pixels, kWidth, kHeight, kWidth / 2, 2);
            drawn.mBottom = PixelFromTop(pixels, kWidth, kHeight, kWidth / 2, kHeight - 3);
        }
        EXPECT_TRUE(mWindow.Run([&] { drawn.mTextures = image.GetTextureCount(); }));
        return drawn;
    }

    GLWindow mWindow;
};

TEST_F(AnimatedImageTest, EachFrameIsDrawnUprightOverTheWidgetFromATextureKeptUntilAReset)
{
    jql::GLAnimatedImage& image = Make();
    EXPECT_TRUE(image.RendersWithOpenGL());
    // Without a frame nothing is drawn.
    Drawn drawn = Draw(image);
    EXPECT_EQ(drawn.mTop.a, 0);
    EXPECT_EQ(drawn.mTextures, 0u);

    const juce::Image redOverBlue = TwoColourFrame(juce::Colours::red, juce::Colours::blue);
    const juce::Image greenOverWhite = TwoColourFrame(juce::Colours::lime, juce::Colours::white);
    image.SetImage(redOverBlue, false);
    drawn = Draw(image);
    EXPECT_GT(drawn.mTop.r, 240);
    EXPECT_LT(drawn.mTop.b, 15);
    EXPECT_GT(drawn.mBottom.b, 240);
    EXPECT_LT(drawn.mBottom.r, 15);
    EXPECT_EQ(drawn.mTextures, 1u);

    // A new frame without a reset keeps the first one's texture; the first
    // again reuses it.
    image.SetImage(greenOverWhite, false);
    drawn = Draw(image);
    EXPECT_GT(drawn.mTop.g, 240);
    EXPECT_LT(drawn.mTop.r, 15);
    EXPECT_GT(drawn.mBottom.r, 240);
    EXPECT_EQ(drawn.mTextures, 2u);
    image.SetImage(redOverBlue, false);
    drawn = Draw(image);
    EXPECT_GT(drawn.mTop.r, 240);
    EXPECT_EQ(drawn.mTextures, 2u);

    // With a reset every kept texture goes before the next frame.
    image.SetImage(greenOverWhite, true);
    drawn = Draw(image);
    EXPECT_GT(drawn.mTop.g, 240);
    EXPECT_EQ(drawn.mTextures, 1u);
    // The same image with a reset: the textures go all the same.
    image.SetImage(redOverBlue, false);
    Draw(image);
    image.SetImage(redOverBlue, true);
    EXPECT_EQ(Draw(image).mTextures, 1u);
}

TEST_F(AnimatedImageTest, AResizeAndTheContextsEndEmptyTheTextures)
{
    jql::GLAnimatedImage& image = Make();
    image.SetImage(TwoColourFrame(juce::Colours::red, juce::Colours::blue), false);
    Draw(image);
    image.SetImage(TwoColourFrame(juce::Colours::lime, juce::Colours::white), false);
    ASSERT_EQ(Draw(image).mTextures, 2u);
    image.setSize(kWidth + 1, kHeight);
    image.setSize(kWidth, kHeight);
    const Drawn drawn = Draw(image);
    EXPECT_EQ(drawn.mTextures, 1u);
    EXPECT_GT(drawn.mTop.g, 240);

    // The window's context is the test's own: its textures are the widget's.
    std::vector<unsigned> made;
    std::size_t gone = 0;
    ASSERT_TRUE(mWindow.Run([&] {
        GLint bound = -1;
        image.RenderOpenGLWithinParentContext();
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        for (unsigned id = 1; id < 256; ++id)
            if (glIsTexture(id) == GL_TRUE)
                made.push_back(id);
        image.OnOpenGLContextClosing();
        for (const unsigned id : made)
            gone += glIsTexture(id) == GL_FALSE ? 1 : 0;
    }));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(gone, made.size());
    std::size_t kept = 1;
    ASSERT_TRUE(mWindow.Run([&] { kept = image.GetTextureCount(); }));
    EXPECT_EQ(kept, 0u);
    ExpectNoLeaks();
}
} // namespace
} // namespace gltest
