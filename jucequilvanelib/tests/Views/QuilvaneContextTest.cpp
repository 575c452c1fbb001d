// The rendering record: clip regions in device pixels and the shared drawing
// image that follows its owner's size.

#include "ViewsTestSupport.h"

#include "graphics/QuilvaneContext.h"

namespace viewstest
{
namespace
{
using Rect = juce::Rectangle<int>;

TEST(QuilvaneContextTest, ClipRegionsAreDevicePixelsAndScissorsNest)
{
    ui::QuilvaneContext record;
    record.mRenderScale = 1.5f;
    record.SetClipRegion(1, 1, 3, 3);
    // Left and top rounded down, right and bottom rounded up.
    EXPECT_EQ(record.mViewports.back(), Rect::leftTopRightBottom(1, 1, 6, 6));
    EXPECT_EQ(record.mScissors.back(), Rect::leftTopRightBottom(1, 1, 6, 6));
    record.SetClipRegion(3, 0, 10, 2);
    EXPECT_EQ(record.mViewports.back(), Rect::leftTopRightBottom(4, 0, 20, 3));
    EXPECT_EQ(record.mScissors.back(), Rect::leftTopRightBottom(4, 1, 6, 3));
    record.PopClipRegion();
    EXPECT_EQ(record.mScissors.size(), 1u);
    record.PopClipRegion();
    record.PopClipRegion();
    EXPECT_TRUE(record.mViewports.empty());
    EXPECT_TRUE(record.mScissors.empty());
}

TEST(QuilvaneContextTest, SharedImageCoversTheOwnerOnlyWhileSomethingDrawsWithOpenGL)
{
    juce::Component owner;
    owner.setSize(100, 50);
    ui::QuilvaneContext record;
    record.mOwner = &owner;
    record.mRenderScale = 2.0f;
    record.FitSharedImage();
    EXPECT_FALSE(record.mSharedImage.isValid());

    record.mHasOpenGLDrawing = true;
    record.FitSharedImage();
    ASSERT_TRUE(record.mSharedImage.isValid());
    EXPECT_EQ(record.mSharedImage.getBounds(), Rect(0, 0, 200, 100));
    EXPECT_NE(record.mSharedGraphics, nullptr);

    owner.setSize(80, 40); // a smaller owner keeps the image
    record.FitSharedImage();
    EXPECT_EQ(record.mSharedImage.getBounds(), Rect(0, 0, 200, 100));
    owner.setSize(120, 40); // a wider one gets a new image
    record.FitSharedImage();
    EXPECT_EQ(record.mSharedImage.getBounds(), Rect(0, 0, 240, 80));

    record.mHasOpenGLDrawing = false;
    record.FitSharedImage();
    EXPECT_FALSE(record.mSharedImage.isValid());
    EXPECT_EQ(record.mSharedGraphics, nullptr);
}
} // namespace
} // namespace viewstest
