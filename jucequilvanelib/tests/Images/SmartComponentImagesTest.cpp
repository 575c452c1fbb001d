// The widget base's image keys over the image manager: frames of a film
// strip, a plain image decoded once, header sizes for layout without
// decoding, vector backgrounds and keys without image.

#include "ImagesTestSupport.h"

#include "DeclarativeUI/SmartComponent.h"

#include <fstream>

namespace
{
using namespace imagestest;
using Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent;

class ImageKeys : public ImagesFixture
{
protected:
    std::size_t Decodes() { return mLog.LinesWith("[QuilvaneImageManager] Load image from file ").size(); }

    SmartComponent mWidget{"widget"};
};

TEST_F(ImageKeys, AFilmStripKeyServesItsFrames)
{
    const std::vector<Frame> frames = {{9, 4, 0xFFAA0000}, {9, 4, 0xFF00AA00}};
    ASSERT_TRUE(WritePng(PathOf("knob1.png"), frames[0]));
    ASSERT_TRUE(WritePng(PathOf("knob2.png"), frames[1]));
    ASSERT_TRUE(mWidget.GetImages().DefineImage("knob", "knob.png"));
    EXPECT_EQ(mWidget.GetImages().GetImagePath("knob"), PathOf("knob.png"));
    EXPECT_TRUE(ShowsFrame(mWidget.GetImages().GetImage("knob", 2), frames[1]));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(mWidget.GetImages().GetFrameSize("knob", 1, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(9, 4));
}

TEST_F(ImageKeys, APlainImageIsDecodedOnceAndSizedFromItsHeader)
{
    const Frame background{30, 20, 0xFF334455};
    ASSERT_TRUE(WritePng(PathOf("bg.png"), background));
    ASSERT_TRUE(mWidget.GetImages().SetImageAttribute("bg", "bg.png"));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(mWidget.GetImages().GetImageSize("bg", width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(30, 20));
    EXPECT_EQ(Decodes(), 0u);
    EXPECT_TRUE(Images().mImageCache.at(PathOf("bg.png")).mImage.isNull()); // a size-only entry

    EXPECT_TRUE(ShowsFrame(mWidget.GetImages().GetKeyImage("bg"), background));
    EXPECT_TRUE(ShowsFrame(mWidget.GetImages().GetKeyImage("bg"), background));
    EXPECT_EQ(Decodes(), 1u);
}

TEST_F(ImageKeys, VectorBackgroundsAndKeysWithoutImage)
{
    std::ofstream(PathOf("v.svg")) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
    ASSERT_TRUE(WritePng(PathOf("p.png"), {2, 2, 0xFF000000}));
    ASSERT_TRUE(mWidget.GetImages().SetImageAttribute("vector", "v.svg"));
    ASSERT_TRUE(mWidget.GetImages().SetImageAttribute("bitmap", "p.png"));
    EXPECT_NE(mWidget.GetImages().GetBackgroundDrawable("vector"), nullptr);
    EXPECT_EQ(mWidget.GetImages().GetBackgroundDrawable("bitmap"), nullptr);

    EXPECT_FALSE(mWidget.GetImages().SetImageAttribute("missing", "absent.png"));
    for (const char* key : {"missing", "never-set"})
    {
        EXPECT_FALSE(mWidget.GetImages().HasImage(key)) << key;
        EXPECT_EQ(mWidget.GetImages().GetImagePath(key), "NO_IMAGE") << key;
        EXPECT_TRUE(mWidget.GetImages().GetImage(key, 1).isNull()) << key;
        EXPECT_TRUE(mWidget.GetImages().GetKeyImage(key).isNull()) << key;
        int width = 0;
        int height = 0;
        EXPECT_FALSE(mWidget.GetImages().GetImageSize(key, width, height)) << key;
    }
}
} // namespace
