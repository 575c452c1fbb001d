// The graphics foundation's widgets: built from GUI XML fixtures (data/),
// painted in software and checked by their pixels, and the OpenGL-drawn ones
// rendered with Mesa's software GL under a virtual X server, with the
// leak check while the display is open.

#include "GLTestSupport.h"

#include "DeclarativeUI/ComponentFXStack.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/buttons/common/ButtonBase.h"
#include "widgets/layout/QuilvaneViewport.h"
#include "widgets/painting/BaseViewOpenGLAdapter.h"
#include "widgets/painting/BlurableComponent.h"
#include "widgets/painting/CustomShapedComponent.h"
#include "widgets/painting/Glower.h"
#include "widgets/painting/OpenGLRenderedSmartComponent.h"
#include "widgets/painting/Shadower.h"

namespace gltest
{
namespace
{
namespace jql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace juce::gl;

class GraphicsWidgetsTest : public viewstest::ViewsFixture
{
protected:
    GraphicsWidgetsTest() { UseBundleResources(); }

    template <class T>
    T& Find(const std::string& name)
    {
        auto* found = dynamic_cast<T*>(mRoot->FindChild(name, true));
        if (found == nullptr)
            throw std::runtime_error("no component " + name);
        return *found;
    }
};

juce::Colour PixelOf(juce::Component& component, int x, int y)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f).getPixelAt(x, y);
}

TEST_F(GraphicsWidgetsTest, EveryTagBuildsItsWidget)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    EXPECT_NO_THROW(Find<jql::CustomShapedComponent>("triangle"));
    EXPECT_NO_THROW(Find<jql::Shadower>("shadow"));
    EXPECT_NO_THROW(Find<jql::Glower>("glow"));
    EXPECT_NO_THROW(Find<jql::BlurableComponent>("blur"));
    EXPECT_NO_THROW(Find<jql::OpenGLRenderedSmartComponent>("overlay"));
    // Any component reads its effects; over the children, an inner shadow paints after them.
    auto& raised = Find<ui::SmartComponent>("raised");
    ASSERT_NE(raised.GetFXStack(), nullptr);
    EXPECT_EQ(raised.GetFXStack()->mEffects.at(0)->GetLayer(), 2);
    EXPECT_GT(PixelOf(raised, 25, 1).getAlpha(), 0);
    EXPECT_EQ(PixelOf(raised, 25, 10).getAlpha(), 0);
    // The shape's points are no components.
    EXPECT_TRUE(Find<jql::CustomShapedComponent>("triangle").GetChildEntries().empty());
}

TEST_F(GraphicsWidgetsTest, ConfigurationErrorsAbortTheBuildWithTheirTexts)
{
    struct Case
    {
        const char* mFile;
        const char* mText;
    };
    const Case cases[] = {
        {"shape-two-closed-points.xml",
         "CustomShapedComponent shape needs at least 2 points to be drawn, 3 points if closed"},
        {"shape-bad-end-cap.xml", "CustomShapedComponent shape has invalid end-cap-style : pointy"},
        {"shadower-two-children.xml", "Shadower component shadow must have only one child."},
        {"glower-without-colour.xml", "glow: Attribute (glow-color) required not defined"},
    };
    for (const Case& c : cases)
    {
        mRoot = std::make_unique<ui::ViewComp>("View Component");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
        EXPECT_FALSE(Build(c.mFile)) << c.mFile;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mText), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(GraphicsWidgetsTest, ShapeOutlineScalesAndFillsOnlyInside)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    auto& triangle = Find<jql::CustomShapedComponent>("triangle");
    EXPECT_EQ(triangle.GetPath().getBounds(), juce::Rectangle<float>(0, 0, 100, 50));
    EXPECT_EQ(PixelOf(triangle, 10, 5), juce::Colour(0xFFFF0000));
    EXPECT_EQ(PixelOf(triangle, 90, 45).getAlpha(), 0);
    triangle.setSize(200, 100);
    EXPECT_EQ(triangle.GetPath().getBounds(), juce::Rectangle<float>(0, 0, 200, 100));
    EXPECT_EQ(PixelOf(triangle, 20, 10), juce::Colour(0xFFFF0000));
    EXPECT_EQ(PixelOf(triangle, 180, 90).getAlpha(), 0);
}

TEST_F(GraphicsWidgetsTest, CubicCornersStartTheRadiusAwayWithControlPointsNearTheVertex)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    juce::Path::Iterator it(Find<jql::CustomShapedComponent>("rounded").GetPath());
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_NEAR(it.x1, 0.0f, 1e-4f);
    EXPECT_NEAR(it.y1, 10.0f, 1e-4f);
    ASSERT_TRUE(it.next());
    ASSERT_EQ(it.elementType, juce::Path::Iterator::cubicTo);
    EXPECT_NEAR(it.y1, 4.5f, 1e-4f);
    EXPECT_NEAR(it.x2, 4.5f, 1e-4f);
    EXPECT_NEAR(it.x3, 10.0f, 1e-4f);
    EXPECT_NEAR(it.y3, 0.0f, 1e-4f);
}

TEST_F(GraphicsWidgetsTest, OpenLineIsStrokedWithItsCapOnlyWithABorder)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    auto& line = Find<jql::CustomShapedComponent>("line");
    EXPECT_EQ(line.GetEndCapStyle(), juce::PathStrokeType::rounded);
    EXPECT_EQ(PixelOf(line, 50, 10), juce::Colour(0xFF00FF00));
    EXPECT_EQ(PixelOf(line, 8, 10).getGreen(), 0xFF); // the round cap reaches past the end point
    EXPECT_EQ(PixelOf(line, 50, 14).getAlpha(), 0);
    EXPECT_NEAR(line.GetOuterShape().getBounds().getHeight(), 3.0f, 0.01f);
    line.mBorderThickness = 0.0f;
    EXPECT_TRUE(line.GetOuterShape().isEmpty());
}

TEST_F(GraphicsWidgetsTest, AShapesDropShadowFollowsItsOutline)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    auto& shape = Find<jql::CustomShapedComponent>("shadowedtriangle");
    ASSERT_NE(shape.GetFXStack(), nullptr);
    EXPECT_EQ(shape.GetOuterOutline().mKind, ui::SmartComponent::Outline::Kind::kPath);
    // Just past the slanted edge the shadow shows; far from it, in the same
    // rectangle, nothing; inside, the fill.
    EXPECT_GT(PixelOf(shape, 54, 25).getAlpha(), 0);
    EXPECT_EQ(PixelOf(shape, 95, 45).getAlpha(), 0);
    EXPECT_EQ(PixelOf(shape, 20, 10), juce::Colour(0xFFFFFFFFu));
    // An open line without a border has no outline to shadow.
    auto& line = Find<jql::CustomShapedComponent>("line");
    line.mBorderThickness = 0.0f;
    EXPECT_TRUE(line.GetOuterOutline().mBounds.isEmpty());
    EXPECT_TRUE(line.GetInnerOutline().mBounds.isEmpty());
}

TEST_F(GraphicsWidgetsTest, ShadowScalesWithTheWrapperHeight)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    auto& shadow = Find<jql::Shadower>("shadow");
    EXPECT_EQ(shadow.GetPaintedRadius(), 4);
    EXPECT_EQ(shadow.GetPaintedOffset(), juce::Point<int>(2, 2));
    shadow.setSize(100, 80);
    EXPECT_EQ(shadow.GetPaintedRadius(), 8);
    EXPECT_EQ(shadow.GetPaintedOffset(), juce::Point<int>(4, 4));
    shadow.mRadius = 0.001f;
    EXPECT_EQ(shadow.GetPaintedRadius(), 1);
}

TEST_F(GraphicsWidgetsTest, ShadowPaintsBelowTheChildAndClipsWhenAsked)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    auto& shadow = Find<jql::Shadower>("shadow");
    // The child (10, 10, 80, 20) is transparent: the shadow shows through it
    // unless clipped, and beside its bottom edge where the offset moves it.
    EXPECT_GT(PixelOf(shadow, 50, 20).getAlpha(), 0);
    EXPECT_GT(PixelOf(shadow, 50, 31).getAlpha(), 0);
    EXPECT_EQ(PixelOf(shadow, 50, 39).getAlpha(), 0);
    shadow.mClipShadow = true;
    EXPECT_EQ(PixelOf(shadow, 50, 20).getAlpha(), 0);
    EXPECT_GT(PixelOf(shadow, 50, 31).getAlpha(), 0);
}

class ToggleButton : public jql::ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return mOn; }
    void SetToggleState(bool on) override
    {
        mOn = on;
        NotifyToggleChanged();
    }

private:
    bool mOn = false;
};

TEST_F(GraphicsWidgetsTest, ShadowFollowsTheButtonsToggleModeAndVisibility)
{
    for (const int mode : {0, 1, 2})
    {
        jql::Shadower shadow("shadow");
        shadow.mToggleMode = mode;
        shadow.setSize(100, 40);
        auto button = std::make_unique<ToggleButton>("button");
        button->setBounds(10, 10, 80, 20);
        ToggleButton& ref = *button;
        shadow.addAndMakeVisible(ref);
        shadow.AddChildEntry(&ref);
        shadow.AdoptChild(std::move(button));
        shadow.UpdateAfterChildrenLoading();
        EXPECT_EQ(shadow.IsShown(), mode != 2) << mode;
        ref.SetToggleState(true);
        EXPECT_EQ(shadow.IsShown(), mode != 1) << mode;
        ref.setVisible(false);
        EXPECT_FALSE(shadow.IsShown()) << mode;
    }
}

TEST_F(GraphicsWidgetsTest, GlowRunsAlongTheChildsOutline)
{
    ASSERT_TRUE(Build("shapes.xml")) << mBuilder->GetBuildError();
    auto& glow = Find<jql::Glower>("glow");
    EXPECT_FLOAT_EQ(glow.mThickness, 0.1f);
    EXPECT_EQ(PixelOf(glow, 50, 10).getGreen(), 0xFF); // on the outline, full colour
    EXPECT_GT(PixelOf(glow, 50, 8).getAlpha(), 0);     // the glow beside it
    EXPECT_EQ(PixelOf(glow, 50, 20).getAlpha(), 0);    // the middle of the child
    EXPECT_EQ(PixelOf(glow, 10, 10).getGreen(), 0xFF); // a square corner

    // A child with rounded corners: the glow follows the curve, away from the corner.
    auto& round = Find<jql::Glower>("roundglow");
    EXPECT_EQ(PixelOf(round, 50, 10).getGreen(), 0xFF);
    EXPECT_EQ(PixelOf(round, 10, 10).getAlpha(), 0);
}

TEST(QuilvaneViewportWheel, DeltasBecomeWholePixelsOfAtLeastOne)
{
    EXPECT_EQ(jql::QuilvaneViewport::WheelPixels(0.1f, 16), 22);
    EXPECT_EQ(jql::QuilvaneViewport::WheelPixels(0.001f, 16), 1);
    EXPECT_EQ(jql::QuilvaneViewport::WheelPixels(-0.001f, 16), -1);
    EXPECT_EQ(jql::QuilvaneViewport::WheelPixels(0.0f, 16), 0);
}

/** A parent that records the wheel movements handed to it. */
class WheelParent : public juce::Component
{
public:
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        mWheels.push_back(wheel);
    }
    std::vector<juce::MouseWheelDetails> mWheels;
};

TEST(QuilvaneViewportWheel, OnlyTheScrollablePartIsUsedAndTheRestGoesToTheParent)
{
    struct Case
    {
        int mContentWidth, mContentHeight;
        bool mShift;
        juce::Point<int> mPosition;
        std::size_t mHandedOn;
        float mRestX, mRestY;
    };
    const Case cases[] = {
        {80, 1000, false, {0, 22}, 1, 0.1f, 0.0f}, // vertical only: the horizontal part goes up
        {1000, 80, true, {22, 0}, 0, 0.0f, 0.0f},  // shift scrolls sideways with the vertical part
        {1000, 1000, false, {0, 22}, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        WheelParent parent;
        jql::QuilvaneViewport viewport;
        juce::Component content;
        content.setSize(c.mContentWidth, c.mContentHeight);
        viewport.setViewedComponent(&content, false);
        viewport.setBounds(0, 0, 100, 100);
        parent.addAndMakeVisible(viewport);
        const juce::ModifierKeys mods = c.mShift ? juce::ModifierKeys::shiftModifier : 0;
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {10, 10}, mods, 0, 0, 0, 0, 0,
                                     &viewport, &viewport, now, {10, 10}, now, 0, false);
        juce::MouseWheelDetails wheel{};
        wheel.deltaX = c.mContentWidth == 1000 && c.mContentHeight == 1000 ? 0.0f : 0.1f;
        wheel.deltaY = -0.1f;
        viewport.mouseWheelMove(event, wheel);
        EXPECT_EQ(viewport.getViewPosition(), c.mPosition) << c.mContentWidth << "x" << c.mContentHeight;
        ASSERT_EQ(parent.mWheels.size(), c.mHandedOn);
        if (c.mHandedOn == 1)
        {
            EXPECT_FLOAT_EQ(parent.mWheels[0].deltaX, c.mRestX);
            EXPECT_FLOAT_EQ(parent.mWheels[0].deltaY, c.mRestY);
        }
        viewport.setViewedComponent(nullptr, false);
    }
}

TEST(CachedTextureRegion, PixelsRoundOutwardsAndAnEmptyOwnerHasNoRegion)
{
    const auto pixels = jql::OpenGLRenderedSmartComponent::CachedTexture::ToPixels({3, 0, 7, 2}, 1.5f);
    EXPECT_EQ(pixels.getX(), 4);
    EXPECT_EQ(pixels.getWidth(), 11);
    EXPECT_EQ(pixels.getHeight(), 3);
    jql::OpenGLRenderedSmartComponent owner("overlay");
    jql::OpenGLRenderedSmartComponent::CachedTexture texture(owner);
    texture.invalidate({1, 1, 2, 2});
    EXPECT_TRUE(texture.invalidateAll());
    EXPECT_TRUE(texture.mInvalidRegion.isEmpty());
    owner.setSize(100, 50);
    texture.invalidateAll();
    EXPECT_EQ(texture.mInvalidRegion.getBounds(), juce::Rectangle<int>(0, 0, 100, 50));
}

/** A child painting its top half red and its bottom half blue. */
class TwoColours : public ui::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::blue);
        g.setColour(juce::Colours::red);
        g.fillRect(getLocalBounds().removeFromTop(getHeight() / 2));
    }
};

class BlurableTest : public ::testing::Test
{
protected:
    BlurableTest() : mWindow(64, 64), mBlur("blur")
    {
        UseBundleResources();
        mBlur.setSize(64, 64);
        auto child = std::make_unique<TwoColours>("page");
        child->setBounds(0, 0, 64, 64);
        mPage = child.get();
        mBlur.addAndMakeVisible(*mPage);
        mBlur.AddChildEntry(mPage);
        mBlur.AdoptChild(std::move(child));
        mBlur.SetRenderingContext(&mWindow.GetRecord());
    }

    /** Renders the blur as the views' pass does; the pixels at the top and bottom. */
    std::pair<Pixel, Pixel> Render()
    {
        std::pair<Pixel, Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            glLoadIdentity();
            mBlur.RenderOpenGLWithinParentContext();
            pixels = {GLWindow::ReadPixel(32, 56), GLWindow::ReadPixel(32, 8)};
            Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
        }));
        return pixels;
    }

    void StartBlur(int mode)
    {
        mBlur.SetBlurMode(mode);
        mBlur.SetBlurSize(2.0f);
        mBlur.SetSnapshotPending(true);
        mBlur.RefreshSnapshot();
    }

    GLWindow mWindow;
    jql::BlurableComponent mBlur;
    TwoColours* mPage = nullptr;
};

TEST_F(BlurableTest, DrawsTheBlurredSnapshotInsteadOfTheChildren)
{
    testsupport::LogLinesCapture log({"gui"});
    auto [top, bottom] = Render();
    EXPECT_EQ(top.a, 0); // mode 0 draws nothing
    for (const int mode : {1, 2, 3})
    {
        StartBlur(mode);
        EXPECT_FALSE(mPage->isVisible());
        EXPECT_FALSE(mBlur.IsSnapshotPending());
        std::tie(top, bottom) = Render();
        EXPECT_TRUE(mBlur.IsTextureLoaded());
        EXPECT_GT(top.r, 200) << mode;
        EXPECT_LT(top.b, 60) << mode;
        EXPECT_GT(bottom.b, 200) << mode;
        EXPECT_LT(bottom.r, 60) << mode;
        mPage->setVisible(true);
    }
    EXPECT_TRUE(log.LinesWith("[OpenGL Error]").empty());
}

TEST_F(BlurableTest, TwoPassObjectsAreMadeOnceAndReleasedWithTheContext)
{
    StartBlur(3);
    Render();
    const unsigned texture = mBlur.GetPassTexture();
    const unsigned frameBuffer = mBlur.GetPassFrameBuffer();
    ASSERT_NE(texture, jql::BlurableComponent::kNone);
    Render();
    EXPECT_EQ(mBlur.GetPassTexture(), texture);
    EXPECT_EQ(mBlur.GetPassFrameBuffer(), frameBuffer);
    bool textureGone = false, frameBufferGone = false;
    ASSERT_TRUE(mWindow.Run([&] {
        mBlur.OnOpenGLContextClosing();
        textureGone = glIsTexture(texture) == GL_FALSE;
        frameBufferGone = glIsFramebuffer(frameBuffer) == GL_FALSE;
    }));
    EXPECT_TRUE(textureGone);
    EXPECT_TRUE(frameBufferGone);
    EXPECT_EQ(mBlur.GetPassTexture(), jql::BlurableComponent::kNone);
    EXPECT_FALSE(mBlur.IsTextureLoaded());
}

TEST_F(BlurableTest, OpenGLContentFollowsTheChildren)
{
    EXPECT_FALSE(mBlur.HasOpenGLContent());
    jql::BlurableComponent empty("empty");
    EXPECT_TRUE(empty.HasOpenGLContent());
    auto adapter = std::make_unique<jql::BaseViewOpenGLAdapter>("Slot 0 View Comp");
    mBlur.AddChildEntry(adapter.get());
    mBlur.addAndMakeVisible(*adapter);
    mBlur.AdoptChild(std::move(adapter));
    EXPECT_TRUE(mBlur.HasOpenGLContent());
}

/** The root view's OpenGL pass over an overlay drawn into a texture. */
using OverlayTest = viewstest::ViewsFixture;

TEST_F(OverlayTest, TheRootsPassPaintsTheOverlayIntoItsTextureAndClosingReleasesIt)
{
    {
        ASSERT_TRUE(Build("opengl-overlay.xml")) << mBuilder->GetBuildError();
        // The build points the resources at the fixture's folder; the shaders are the bundle's.
        UseBundleResources();
        auto* overlay = dynamic_cast<jql::OpenGLRenderedSmartComponent*>(mRoot->FindChild("overlay", true));
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(mRoot->GetQuilvaneContext().mHasOpenGLDrawing);
        MakeBaseView();
        mView->addToDesktop(0);
        mView->setVisible(true);
        ASSERT_TRUE(RunMessageLoopUntil([this] { return mView->isShowing(); }, 5000));
        mRoot->AttachOpenGLContext();
        ASSERT_TRUE(RunMessageLoopUntil([&] {
            mView->repaint();
            const auto* texture = overlay->GetCachedTexture();
            return texture != nullptr && texture->mFrameBuffer != nullptr && texture->mInvalidRegion.isEmpty();
        }));
        const auto scale = mRoot->GetQuilvaneContext().mRenderScale;
        EXPECT_EQ(overlay->GetCachedTexture()->mFrameBuffer->getWidth(), static_cast<int>(100 * scale));
        EXPECT_TRUE(mRoot->GetQuilvaneContext().GetShaderProgram("common/Texture") != nullptr);
        mRoot->ReleaseOpenGLContext();
        ASSERT_TRUE(RunMessageLoopUntil([&] { return overlay->GetCachedTexture() == nullptr; }));
        EXPECT_TRUE(mRoot->GetQuilvaneContext().mShaderPrograms.empty());
    }
    mView.reset();
    mBuilder.reset();
    mRoot.reset();
    RunMessageLoop(50);
    ExpectNoLeaks();
}
} // namespace
} // namespace gltest
