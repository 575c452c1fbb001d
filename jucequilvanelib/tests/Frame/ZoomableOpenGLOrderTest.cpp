// The zoomable view's OpenGL pass: the content goes first and the headers
// after it, whatever order the XML listed them in, so that a header that
// lies over the scrolled content stays visible; hidden children and
// children without OpenGL content are passed over.

#include "FrameWindowFixture.h"

#include "graphics/QuilvaneContext.h"
#include "widgets/layout/ZoomableComponent.h"

#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::ZoomableComponent;

/** A child whose subtree draws with OpenGL; its pass tells its name. */
class PassRecorder : public ui::SmartComponent
{
public:
    PassRecorder(const std::string& name, std::vector<std::string>& passes) : SmartComponent(name), mPasses(passes) {}
    bool HasOpenGLContent() const override { return mHasContent; }
    int RenderOpenGLChildren(int accumulator) override
    {
        mPasses.push_back(GetName());
        return accumulator + 1;
    }

    bool mHasContent = true;

private:
    std::vector<std::string>& mPasses;
};

class ZoomableOpenGLOrderTest : public FrameWindowFixture
{
protected:
    ZoomableOpenGLOrderTest()
        : mTop("Top", mPasses), mContent("Content", mPasses), mLeft("Left", mPasses),
          mZoom("Zoom", "Content", false, false, false, false)
    {
        mZoom.setSize(200, 100);
        // The headers are listed around the content, as a GUI may list them.
        for (PassRecorder* child : {&mTop, &mContent, &mLeft})
        {
            child->setBounds(0, 0, child == &mContent ? 400 : 20, 20);
            mZoom.addAndMakeVisible(*child);
            mZoom.AddChildEntry(child);
        }
        mZoom.UpdateAfterChildrenLoading();
        mContext.mOwner = &mZoom;
        mZoom.SetRenderingContext(&mContext);
    }
    ~ZoomableOpenGLOrderTest() override { mZoom.SetRenderingContext(nullptr); }

    std::vector<std::string> mPasses;
    ui::QuilvaneContext mContext;
    PassRecorder mTop;
    PassRecorder mContent;
    PassRecorder mLeft;
    // Last, so that it goes first and leaves its attached component alive.
    ZoomableComponent mZoom;
};

TEST_F(ZoomableOpenGLOrderTest, TheContentIsDrawnBeforeTheHeadersOverIt)
{
    ASSERT_EQ(mZoom.GetViewport().getViewedComponent(), &mContent);
    EXPECT_EQ(mZoom.RenderOpenGLChildren(0), 3);
    EXPECT_EQ(mPasses, (std::vector<std::string>{"Content", "Top", "Left"}));
    EXPECT_TRUE(mContext.mScissors.empty()) << "every clip region pushed is popped";
}

TEST_F(ZoomableOpenGLOrderTest, HiddenChildrenAndChildrenWithoutOpenGLContentArePassedOver)
{
    mTop.setVisible(false);
    mLeft.mHasContent = false;
    EXPECT_EQ(mZoom.RenderOpenGLChildren(0), 1);
    EXPECT_EQ(mPasses, (std::vector<std::string>{"Content"}));
    mContent.setVisible(false);
    mPasses.clear();
    EXPECT_EQ(mZoom.RenderOpenGLChildren(0), 0);
    EXPECT_TRUE(mPasses.empty());
}

TEST_F(ZoomableOpenGLOrderTest, NoPassRunsWithoutARenderingContext)
{
    mZoom.SetRenderingContext(nullptr);
    EXPECT_EQ(mZoom.RenderOpenGLChildren(5), 5);
    EXPECT_TRUE(mPasses.empty());
}
} // namespace
