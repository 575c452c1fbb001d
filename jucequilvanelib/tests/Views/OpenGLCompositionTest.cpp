// Views drawn with OpenGL among painted components, under a virtual X server
// with Mesa's software GL: what the window shows where a panel of an earlier
// branch lies under such a view and where a later panel covers one, the
// painting order the composition follows, and the paints in which the root
// leaves its background out under boxes that fill opaquely.

#include "ViewsTestSupport.h"

#include "DeclarativeUI/IOpenGLBackground.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewstest
{
namespace
{
/** The last frame the window of `view` shows, 0xRRGGBB by row from the
    top; empty when the render thread did not read it in time. */
std::vector<std::uint32_t> ReadShownFrame(ui::ViewComp& root, const juce::Component& view)
{
    const int width = view.getWidth(), height = view.getHeight();
    auto rgba = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(width * height * 4));
    auto done = std::make_shared<std::atomic<bool>>(false);
    root.GetOpenGLContext()->executeOnGLThread(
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

    /** The last frame the window shows (see the free function). */
    std::vector<std::uint32_t> ShownFrame() { return ReadShownFrame(*mRoot, *mView); }

    /** The first frame shown within five seconds whose pixel (x, y) is `colour`, else the last
        one read (empty when none was). */
    std::vector<std::uint32_t> FrameShowing(int x, int y, std::uint32_t colour)
    {
        std::vector<std::uint32_t> frame;
        RunMessageLoopUntil(
            [&] {
                mView->repaint();
                RunMessageLoop(40);
                frame = ShownFrame();
                return !frame.empty() && At(frame, x, y) == colour;
            },
            5000);
        return frame;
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

/** The base view's own window paints what lies on it, as an exposure does.
    The toolkit paints nothing while the server has not finished the
    window's earlier paints (a loaded machine): a test that waits for a paint
    asks again until it comes (PaintTheWindowUntil). */
void PaintTheWindow(ui::BaseView& view)
{
    juce::ComponentPeer* peer = view.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->repaint(view.getLocalBounds());
    peer->performAnyPendingRepaintsNow();
}

/** Paints the base view's window until `painted` holds, for five seconds at most. */
bool PaintTheWindowUntil(ui::BaseView& view, const std::function<bool()>& painted)
{
    return RunMessageLoopUntil(
        [&] {
            PaintTheWindow(view);
            return painted();
        },
        5000);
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
    const std::vector<std::uint32_t> frame = FrameShowing(kShownX, kShownY, kView);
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

// A root drawn at twice its size by its own transform (as the editor's larger sizes are): the
// OpenGL pass draws a view that lies past the root's own size in the window, and draws it where
// the window shows the root's place for it.
TEST_F(OpenGLCompositionTest, AViewOfARootScaledByItsTransformIsDrawnWholeWhereItLies)
{
    juce::Component* cover = mRoot->FindChild("cover", true);
    ASSERT_NE(cover, nullptr);
    cover->setVisible(false);
    mRoot->setTransform(juce::AffineTransform::scale(2.0f));
    mView->setSize(2 * mRoot->getWidth(), 2 * mRoot->getHeight());
    ASSERT_TRUE(StartAndWaitForFrame());
    // The second view's centre lies at (560, 160) in the window, past the root's own 400 x 300.
    const std::vector<std::uint32_t> frame = FrameShowing(2 * kCoveredX, 2 * kCoveredY, kView);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(4 * mRoot->getWidth() * mRoot->getHeight()));
    EXPECT_EQ(At(frame, 2 * kShownX, 2 * kShownY), kView);
    EXPECT_EQ(At(frame, 2 * kCoveredX, 2 * kCoveredY), kView);
    // Each view's right lower corner, and just past it the panel under it.
    EXPECT_EQ(At(frame, 2 * 340 - 3, 2 * 120 - 3), kView);
    EXPECT_EQ(At(frame, 2 * 340 + 3, 2 * 120 + 3), kBack);
    EXPECT_EQ(At(frame, 2 * kBackX, 2 * kBackY), kBack);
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
    EXPECT_TRUE(PaintTheWindowUntil(*mView, [&] { return probe.mOnMessageThread.load() > 0; }));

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
    EXPECT_TRUE(PaintTheWindowUntil(*mView, [&] { return probe.mOnMessageThread.load() > 0; }));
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

/** Says that it fills its look's opaque colour first, as a plain box does,
    and paints nothing: where the root leaves its background out under it,
    what lies under the root shows through. */
class UnpaintedBox : public ui::SmartComponent
{
public:
    UnpaintedBox() : ui::SmartComponent("unpainted") { GetBackground().SetColour(juce::Colour(0xFF3060A0u)); }
    bool PaintsItsBackgroundFirst() const override { return true; }
    void paint(juce::Graphics&) override {}
};

/** Red all over, under the root. */
class RedBackground : public Quilvane::JuceQuilvaneLib::IOpenGLBackground
{
public:
    void RenderBackground() override
    {
        using namespace juce::gl;
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

constexpr std::uint32_t kRed = 0xFF0000u;

/** A component that fills itself with one colour, marked opaque or not. */
class GreenSibling : public juce::Component
{
public:
    explicit GreenSibling(bool opaque) { setOpaque(opaque); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::green); }
};

/** A root with a box that claims an opaque fill and paints nothing, over an
    OpenGL background of red: red shows where a paint left the root's
    background out. */
class RootLeaveOutTest : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("plain.xml")) << mBuilder->GetBuildError();
        mBox.setBounds(mBoxArea);
        mRoot->addAndMakeVisible(mBox);
        mRoot->SetOpenGLBackground(&mBackground);
        MakeBaseView();
        mView->addToDesktop(0);
        mView->setVisible(true);
        ASSERT_TRUE(RunMessageLoopUntil([this] { return mView->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        mRoot->ReleaseOpenGLContext();
        mRoot->SetOpenGLBackground(nullptr);
        mRoot->removeChildComponent(&mBox);
    }

    /** Attaches a new context and waits for its first frame, with no repaint
        asked for: the context's first paint is the only one. */
    bool StartAndWaitForFrame()
    {
        mRoot->AttachOpenGLContext();
        return RunMessageLoopUntil([this] { return mRoot->HasRenderedFrame() && !mView->GetOpenGLVersion().empty(); });
    }

    /** The frame shown once `shows` holds for it, or the last one read when
        it did not within five seconds. */
    std::vector<std::uint32_t> FrameWhere(const std::function<bool(const std::vector<std::uint32_t>&)>& shows)
    {
        std::vector<std::uint32_t> frame;
        RunMessageLoopUntil(
            [&] {
                frame = ReadShownFrame(*mRoot, *mView);
                return !frame.empty() && shows(frame);
            },
            5000);
        return frame;
    }

    std::uint32_t At(const std::vector<std::uint32_t>& frame, juce::Point<int> p) const
    {
        return frame[static_cast<std::size_t>(p.y * mView->getWidth() + p.x)];
    }

    /** How many pixels of `area` are not `colour`, and the first of them. */
    int Differing(const std::vector<std::uint32_t>& frame, juce::Rectangle<int> area, std::uint32_t colour,
                  std::string& first) const
    {
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (At(frame, {x, y}) != colour && differing++ == 0)
                    first = juce::Point<int>(x, y).toString().toStdString() + ": " + std::to_string(At(frame, {x, y}));
        return differing;
    }

    const juce::Rectangle<int> mBoxArea{100, 80, 120, 90};
    UnpaintedBox mBox;
    RedBackground mBackground;
};

TEST_F(RootLeaveOutTest, OnlyAContextsFirstPaintOfTheWholeAreaAtScaleOneLeavesTheBackgroundOut)
{
    ASSERT_FALSE(mBox.GetOpaqueInterior().isEmpty());
    const juce::Point<int> centre = mBoxArea.getCentre();
    const juce::Point<int> nearCorner{12, 12};
    const juce::Point<int> rightOfCentre = centre.translated(mBoxArea.getWidth() / 4, 0);

    // The context's first paint: the whole area at scale 1, and the
    // background under the box is left out.
    ASSERT_TRUE(StartAndWaitForFrame());
    std::vector<std::uint32_t> frame = FrameWhere([&](const auto& f) { return At(f, centre) == kRed; });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(At(frame, centre), kRed) << "the background was painted under the box";
    const std::uint32_t fill = At(frame, nearCorner);
    ASSERT_NE(fill, kRed);

    std::string first;
    // A later paint of some of the area: every pixel it paints is the fill.
    const juce::Rectangle<int> some = mBoxArea.withWidth(mBoxArea.getWidth() / 2).expanded(8);
    mRoot->repaint(some);
    frame = FrameWhere([&](const auto& f) { return At(f, some.getCentre()) == fill; });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Differing(frame, some, fill, first), 0)
        << "a later paint of some of the area left out: first at " << first;
    // What it did not paint keeps the first paint's pixels.
    EXPECT_EQ(At(frame, rightOfCentre), kRed);

    // A later paint of the whole area.
    mRoot->repaint();
    frame = FrameWhere([&](const auto& f) { return At(f, rightOfCentre) == fill; });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Differing(frame, mRoot->getLocalBounds(), fill, first), 0)
        << "a later paint of the whole area left out: first at " << first;

    // A new context's first paint, at three quarters of the size.
    mRoot->ReleaseOpenGLContext();
    mRoot->setTransform(juce::AffineTransform::scale(0.75f));
    ASSERT_TRUE(StartAndWaitForFrame());
    const juce::Rectangle<int> scaled{0, 0, 300, 225};
    frame = FrameWhere([&](const auto& f) { return At(f, nearCorner) == fill && At(f, {350, 250}) == kRed; });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Differing(frame, scaled, fill, first), 0) << "a scaled first paint left out: first at " << first;

    // A new context's first paint of a root the window shows only some of
    // (moved 50 pixels to the left): its clip is not the root's area.
    mRoot->ReleaseOpenGLContext();
    mRoot->setTransform(juce::AffineTransform::translation(-50.0f, 0.0f));
    ASSERT_TRUE(StartAndWaitForFrame());
    frame = FrameWhere([&](const auto& f) { return At(f, nearCorner) == fill && At(f, {380, 150}) == kRed; });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Differing(frame, {0, 0, 350, 300}, fill, first), 0)
        << "a first paint of some of the root left out: first at " << first;
    mRoot->setTransform({});

    // A new context's first paint of the whole area at scale one, with a
    // sibling of the root: only one marked opaque above the root and over a
    // corner of it, away from the box, keeps anything from being left out.
    const struct
    {
        const char* mWhat;
        bool mOpaque;
        juce::Rectangle<int> mBounds;
        bool mBelow;
        bool mLeftOut;
    } siblings[] = {
        {"an opaque sibling above", true, {300, 200, 60, 60}, false, false},
        {"a sibling above not marked opaque", false, {300, 200, 60, 60}, false, true},
        {"an opaque sibling above beside the root", true, {mView->getWidth() + 10, 0, 60, 60}, false, true},
        {"an opaque sibling below", true, {300, 200, 60, 60}, true, true},
    };
    for (const auto& test : siblings)
    {
        mRoot->ReleaseOpenGLContext();
        GreenSibling sibling(test.mOpaque);
        sibling.setBounds(test.mBounds);
        mView->addAndMakeVisible(sibling);
        if (test.mBelow)
            sibling.toBack();
        ASSERT_EQ(mView->getIndexOfChildComponent(&sibling) < mView->getIndexOfChildComponent(mRoot.get()), test.mBelow)
            << test.mWhat;
        ASSERT_TRUE(StartAndWaitForFrame()) << test.mWhat;
        const std::uint32_t expected = test.mLeftOut ? kRed : fill;
        frame = FrameWhere([&](const auto& f) { return At(f, centre) == expected; });
        mView->removeChildComponent(&sibling);
        ASSERT_FALSE(frame.empty()) << test.mWhat;
        if (test.mLeftOut)
            EXPECT_EQ(At(frame, centre), kRed) << test.mWhat << ": the background was painted under the box";
        else
            EXPECT_EQ(Differing(frame, mBoxArea, fill, first), 0)
                << test.mWhat << ": a first paint left out: first at " << first;
    }
}

} // namespace
} // namespace viewstest
