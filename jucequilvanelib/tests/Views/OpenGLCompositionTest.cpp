// Views drawn with OpenGL among painted components, under a virtual X server
// with Mesa's software GL: what the window shows where a panel of an earlier
// branch lies under such a view and where a later panel covers one, and the
// painting order the composition follows.

#include "ViewsTestSupport.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace viewstest
{
namespace
{
/** Views drawn with OpenGL among painted panels (data/opengl-composition.xml). */
class OpenGLCompositionTest : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("opengl-composition.xml")) << mBuilder->GetBuildError();
        MakeBaseView();
        mView->addToDesktop(0);
        mView->setVisible(true);
        ASSERT_TRUE(RunMessageLoopUntil([this] { return mView->isShowing(); }, 5000));
    }

    /** Attaches the context and waits for its first frame. */
    bool StartAndWaitForFrame()
    {
        mRoot->AttachOpenGLContext();
        return RunMessageLoopUntil([this] {
            mView->repaint();
            return mRoot->HasRenderedFrame() && !mView->GetOpenGLVersion().empty();
        });
    }

    /** The last frame the window shows, 0xRRGGBB by row from the top; empty
        when the render thread did not read it in time. */
    std::vector<std::uint32_t> ShownFrame()
    {
        const int width = mView->getWidth(), height = mView->getHeight();
        auto rgba = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(width * height * 4));
        auto done = std::make_shared<std::atomic<bool>>(false);
        mRoot->GetOpenGLContext()->executeOnGLThread(
            [rgba, done, width, height](juce::OpenGLContext&) {
                using namespace juce::gl;
                glReadBuffer(GL_BACK);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
                glReadBuffer(GL_BACK);
                done->store(true);
            },
            false);
        if (!RunMessageLoopUntil([&] { return done->load(); }, 5000))
            return {};
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const unsigned char* p = rgba->data() + 4 * ((height - 1 - y) * width + x);
                rows[static_cast<std::size_t>(y * width + x)] =
                    (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
            }
        return rows;
    }

    std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) const
    {
        return frame[static_cast<std::size_t>(y * mView->getWidth() + x)];
    }

    static std::uint32_t At(const juce::Image& image, int x, int y)
    {
        return image.getPixelAt(x, y).getARGB() & 0xFFFFFFu;
    }
};

/** Counts its paints on the message thread and on the render thread. */
class PaintCounter : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::white);
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++mOnMessageThread;
        else
            ++mOnRenderThread;
    }
    void Reset()
    {
        mOnMessageThread = 0;
        mOnRenderThread = 0;
    }

    std::atomic<int> mOnMessageThread{0};
    std::atomic<int> mOnRenderThread{0};
};

/** A widget drawn in the OpenGL pass (it draws nothing there). */
class DrawnWithOpenGL : public ui::SmartComponent
{
public:
    DrawnWithOpenGL() : ui::SmartComponent("drawn") { mRendersWithOpenGL = true; }
};

/** Waits until the probe has not been painted on the render thread for a
    second: the frames asked for so far have come (a loaded machine may hold
    a frame back for some hundred milliseconds). */
bool WaitForTheFramesAskedFor(const PaintCounter& probe)
{
    return RunMessageLoopUntil(
        [&] {
            const int before = probe.mOnRenderThread.load();
            RunMessageLoop(1000);
            return probe.mOnRenderThread.load() == before;
        },
        30000);
}

/** The base view's own window paints what lies on it, as an exposure does. */
void PaintTheWindow(ui::BaseView& view)
{
    juce::ComponentPeer* peer = view.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->repaint(view.getLocalBounds());
    peer->performAnyPendingRepaintsNow();
}

constexpr std::uint32_t kBack = 0x800000u, kView = 0x00A000u, kCover = 0x0000A0u;
// Centres: the shown view at (100, 80) in the root, the covered one at
// (280, 80); the back panel alone at (100, 200).
constexpr int kShownX = 100, kShownY = 80, kCoveredX = 280, kCoveredY = 80, kBackX = 100, kBackY = 200;

TEST_F(OpenGLCompositionTest, AViewUnderAnEarlierBranchsPanelShowsAndACoveredOneStaysCovered)
{
    // Painted in software, the views paint their own backgrounds.
    const juce::Image software = ui::SmartComponent::RenderToImage(*mRoot);
    ASSERT_TRUE(software.isValid());
    EXPECT_EQ(At(software, kShownX, kShownY), kView);
    EXPECT_EQ(At(software, kCoveredX, kCoveredY), kCover);
    EXPECT_EQ(At(software, kBackX, kBackY), kBack);

    ASSERT_TRUE(StartAndWaitForFrame());
    std::vector<std::uint32_t> frame;
    RunMessageLoopUntil(
        [&] {
            mView->repaint();
            RunMessageLoop(40);
            frame = ShownFrame();
            return !frame.empty() && At(frame, kShownX, kShownY) == kView;
        },
        5000);
    ASSERT_FALSE(frame.empty());
    // The OpenGL pass draws the view; the back panel, painted before the
    // view's branch, leaves it out; the cover, painted after, hides the other.
    EXPECT_EQ(At(frame, kShownX, kShownY), kView);
    EXPECT_EQ(At(frame, kCoveredX, kCoveredY), kCover);
    EXPECT_EQ(At(frame, kBackX, kBackY), kBack);
    // Just outside the shown view the panel paints again.
    EXPECT_EQ(At(frame, 39, kShownY), kBack);
    EXPECT_EQ(At(frame, 160, kShownY), kBack);

    // A snapshot taken meanwhile is painted whole, in software.
    const juce::Image snapshot = ui::SmartComponent::RenderToImage(*mRoot);
    EXPECT_EQ(At(snapshot, kShownX, kShownY), kView);
    EXPECT_EQ(At(snapshot, kBackX, kBackY), kBack);

    // Without the context the panels paint as before.
    juce::Component* back = mRoot->FindChild("back", true);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->getCachedComponentImage(), nullptr);
    mRoot->ReleaseOpenGLContext();
    EXPECT_EQ(back->getCachedComponentImage(), nullptr);
    EXPECT_EQ(At(ui::SmartComponent::RenderToImage(*mRoot), kShownX, kShownY), kView);
}

TEST_F(OpenGLCompositionTest, PaintsAboveFollowsTheToolkitsPaintingOrder)
{
    juce::Component* back = mRoot->FindChild("back", true);
    juce::Component* holder = mRoot->FindChild("holder", true);
    juce::Component* shown = mRoot->FindChild("shown", true);
    juce::Component* covered = mRoot->FindChild("covered", true);
    juce::Component* cover = mRoot->FindChild("cover", true);
    ASSERT_TRUE(back && holder && shown && covered && cover);
    struct Case
    {
        juce::Component* upper;
        juce::Component* lower;
        bool above;
    };
    const Case cases[] = {{shown, back, true},       {back, shown, false},    {shown, holder, true},
                          {holder, shown, false},    {covered, shown, true},  {shown, covered, false},
                          {cover, covered, true},    {covered, cover, false}, {shown, shown, false},
                          {shown, mRoot.get(), true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ui::ViewComp::PaintsAbove(*c.upper, *c.lower), c.above)
            << c.upper->getName() << " over " << c.lower->getName();
    }
}
TEST_F(OpenGLCompositionTest, TheWindowUnderTheContextLeavesTheRootOutAndTheFramesPaintIt)
{
    PaintCounter probe;
    probe.setBounds(0, 280, 40, 20);
    mRoot->addAndMakeVisible(probe);

    // Without a context the window paints the root.
    PaintTheWindow(*mView);
    EXPECT_GT(probe.mOnMessageThread.load(), 0);

    // With one, the context's window lies over the root: the base view's
    // window leaves it out, and the frames still paint it.
    ASSERT_TRUE(StartAndWaitForFrame());
    ASSERT_TRUE(WaitForTheFramesAskedFor(probe));
    probe.Reset();
    PaintTheWindow(*mView);
    EXPECT_EQ(probe.mOnMessageThread.load(), 0);
    mView->repaint();
    EXPECT_TRUE(RunMessageLoopUntil([&] { return probe.mOnRenderThread.load() > 0; }, 5000));
    EXPECT_EQ(probe.mOnMessageThread.load(), 0);
    // A snapshot is painted whole meanwhile.
    EXPECT_EQ(At(ui::SmartComponent::RenderToImage(*mRoot), 20, 290), 0xFFFFFFu);

    // Released, the window paints the root again.
    mRoot->ReleaseOpenGLContext();
    probe.Reset();
    PaintTheWindow(*mView);
    EXPECT_GT(probe.mOnMessageThread.load(), 0);
    mRoot->removeChildComponent(&probe);
}

TEST_F(OpenGLCompositionTest, MarksMadeAgainAsTheyWereOrOnlyForHiddenViewsAskForNoFrame)
{
    PaintCounter probe;
    probe.setBounds(0, 280, 40, 20);
    mRoot->addAndMakeVisible(probe);
    ASSERT_TRUE(StartAndWaitForFrame());
    ASSERT_TRUE(WaitForTheFramesAskedFor(probe));
    const std::string version = mView->GetOpenGLVersion();
    ASSERT_FALSE(version.empty());
    juce::Component* shown = mRoot->FindChild("shown", true);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isOpaque());

    // The version applied again finds the same views: nothing is painted.
    probe.Reset();
    mRoot->ApplyOpenGLVersion(version);
    EXPECT_FALSE(RunMessageLoopUntil([&] { return probe.mOnRenderThread.load() > 0; }, 1000));

    // A view added on a hidden panel is marked, without a frame.
    juce::Component* holder = mRoot->FindChild("holder", true);
    ASSERT_NE(holder, nullptr);
    holder->setVisible(false);
    DrawnWithOpenGL drawn;
    drawn.setBounds(0, 0, 10, 10);
    holder->addAndMakeVisible(drawn);
    ASSERT_TRUE(WaitForTheFramesAskedFor(probe));
    probe.Reset();
    mRoot->ApplyOpenGLVersion(version);
    EXPECT_TRUE(drawn.isOpaque());
    EXPECT_FALSE(RunMessageLoopUntil([&] { return probe.mOnRenderThread.load() > 0; }, 1000));

    // Marks that change for a view that shows repaint the root.
    holder->setVisible(true);
    ASSERT_TRUE(WaitForTheFramesAskedFor(probe));
    probe.Reset();
    holder->removeChildComponent(&drawn);
    mRoot->ApplyOpenGLVersion(version);
    EXPECT_TRUE(RunMessageLoopUntil([&] { return probe.mOnRenderThread.load() > 0; }, 5000));
    std::vector<std::uint32_t> frame;
    RunMessageLoopUntil(
        [&] {
            frame = ShownFrame();
            return !frame.empty() && At(frame, kShownX, kShownY) == kView;
        },
        5000);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(At(frame, kShownX, kShownY), kView);
    EXPECT_EQ(At(frame, kBackX, kBackY), kBack);
    mRoot->removeChildComponent(&probe);
}

} // namespace
} // namespace viewstest
