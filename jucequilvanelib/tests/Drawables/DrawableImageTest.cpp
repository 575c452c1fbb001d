// The drawable image: a real PNG file named through a macro, stretched over
// the drawable, clipped by rounded corners, and the drawing that remains when
// the image is missing.

#include "DrawablesTestSupport.h"

#include "Utils/QuilvaneImageManager.h"
#include "graphics/DrawableImage.h"

#include "ScratchFolder.h"

namespace
{
using namespace drawablestest;

class DrawableImageFixture : public ::testing::Test
{
protected:
    DrawableImageFixture()
    {
        juce::Image picture(juce::Image::ARGB, 10, 10, false);
        picture.clear(picture.getBounds(), kGreen);
        juce::PNGImageFormat png;
        juce::FileOutputStream out(mFolder.getChildFile("picture.png"));
        EXPECT_TRUE(out.openedOk());
        EXPECT_TRUE(png.writeImageToStream(picture, out));
        out.flush();
        mShared.mMacroSyntax = true;
        mShared.mStringConstants["IMAGES"] = mFolder.getFullPathName().toStdString();
    }

    /** A 40 by 20 drawable image read from the attributes. */
    DrawableImage Load(const std::string& attributes, const std::string& prefix = {})
    {
        const XmlElement node("<w " + attributes + "/>");
        DrawableImage drawable("picture");
        drawable.SetArea({0, 0, 40, 20});
        drawable.InitFromXML(node.Node(), nullptr, mShared, prefix, false);
        return drawable;
    }

    const juce::File mFolder{testsupport::FreshScratchFolder("drawable-images")};
    ui::SShared mShared;
};

TEST_F(DrawableImageFixture, TheImageNamedThroughAMacroFillsTheRectangle)
{
    DrawableImage drawable = Load(R"(bg-image="${IMAGES}/picture.png")");
    EXPECT_FALSE(drawable.GetImageKey().empty());
    // The image manager holds it, shared with the widgets' images.
    const auto& cache = QuilvaneImageManager::GetInstance()->mImageCache;
    ASSERT_NE(cache.find(drawable.GetImageKey()), cache.end());
    EXPECT_TRUE(cache.at(drawable.GetImageKey()).mImage.isValid());
    const auto image = Render(drawable, 40, 20);
    // Inside the edge row and column (which the resampling softens) every pixel is the image's.
    EXPECT_EQ(CountNear(image, {1, 1, 38, 18}, kGreen, 0), 38 * 18);
    EXPECT_GT(image.getPixelAt(0, 10).getGreen(), 100);
}

TEST_F(DrawableImageFixture, RoundedCornersClipTheImageButTheOffsetDoesNotShrinkIt)
{
    DrawableImage rounded = Load(R"(bg-image="${IMAGES}/picture.png" rounded-corners-size="8")");
    const auto image = Render(rounded, 40, 20);
    EXPECT_EQ(image.getPixelAt(0, 0), kClear);
    EXPECT_EQ(image.getPixelAt(39, 19), kClear);
    EXPECT_EQ(image.getPixelAt(20, 10), kGreen);

    DrawableImage offset = Load(R"(bg-image="${IMAGES}/picture.png" border-offset="4")");
    EXPECT_EQ(Render(offset, 40, 20).getPixelAt(1, 1), kGreen);
}

TEST_F(DrawableImageFixture, PrefixedLooksStillReadTheUnprefixedImage)
{
    DrawableImage hover = Load(R"(bg-image="${IMAGES}/picture.png" hover-bg-color="FFFF0000")", "hover-");
    EXPECT_FALSE(hover.GetImageKey().empty());
    EXPECT_EQ(Render(hover, 40, 20).getPixelAt(20, 10), kGreen);
}

TEST_F(DrawableImageFixture, AMissingImageStillPaintsTheOtherParts)
{
    DrawableImage drawable = Load(R"(bg-image="${IMAGES}/picture.png" border-thickness="2"
        border-color="FFFF0000" fg-color="400000FF")");
    const std::string key = drawable.GetImageKey();
    // A later load of a missing file keeps the key it had.
    const XmlElement missing(R"(<w bg-image="${IMAGES}/absent.png"/>)");
    drawable.InitFromXML(missing.Node(), nullptr, mShared, {}, false);
    EXPECT_EQ(drawable.GetImageKey(), key);

    DrawableImage none = Load(R"(bg-image="${IMAGES}/absent.png" bg-color="FFFF0000")");
    EXPECT_TRUE(none.GetImageKey().empty());
    EXPECT_EQ(Render(none, 40, 20).getPixelAt(20, 10), kRed);
    const auto framed = Render(drawable, 40, 20);
    EXPECT_GT(framed.getPixelAt(0, 10).getRed(), 150);
    EXPECT_GT(framed.getPixelAt(20, 10).getBlue(), 40);
}
} // namespace
