// The image manager on real files in a scratch resource folder: names with
// frame suffixes, strips and numbered frames, the "__SIZE__" and "__SHARED__"
// constants, drawables, the caches and their reloading.

#include "ImagesTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using namespace imagestest;

class ImageManager : public ImagesFixture
{
protected:
    std::size_t Decodes() { return mLog.LinesWith("[QuilvaneImageManager] Load image from file ").size(); }

    /** knob1.png to knob<n>.png with the frames' colours. */
    void WriteNumberedFrames(const std::string& stem, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_TRUE(WritePng(PathOf(stem + std::to_string(i + 1) + ".png"), kFrames[i % kFrames.size()]));
    }
};

TEST_F(ImageManager, AFrameSuffixNamesAnImageOfTheStripFile)
{
    ASSERT_TRUE(MakeStrip(mFolder, "frame", kFrames, PathOf("a.qstr")));
    EXPECT_EQ(Images().ResolveImagePath("a.qstr[2]"), PathOf("a.qstr"));
    EXPECT_TRUE(ShowsFrame(Images().LoadImageFromFile("a.qstr[2]"), kFrames[1]));

    std::string path;
    ASSERT_TRUE(Images().LoadImage("a.qstr", path, true, true));
    EXPECT_EQ(path, PathOf("a.qstr"));
    for (std::uint32_t frame = 1; frame <= 3; ++frame)
        EXPECT_TRUE(ShowsFrame(Images().GetImageFromStrip(path, frame), kFrames[frame - 1])) << frame;
    // The frame is kept: the same image object is handed out again.
    EXPECT_EQ(&Images().GetImageFromStrip(path, 2), &Images().GetImageFromStrip(path, 2));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Images().GetStripImageSize("a.qstr", 2, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(12, 7));

    // Frame 0 is image 4294967295 of the strip.
    EXPECT_TRUE(Images().GetImageFromStrip(path, 0).isNull());
    EXPECT_EQ(mLog.LinesWith("Trying to read bad strip index 4294967295 in file '" + PathOf("a.qstr")).size(), 1u);
    EXPECT_EQ(mLog.LinesWith("[GetImageFromStrip] image was not found : " + path + "(" + path + ")").size(), 1u);
}

TEST_F(ImageManager, WithoutAStripFileFramesAreNumberedFiles)
{
    WriteNumberedFrames("knob", 3);
    EXPECT_TRUE(ShowsFrame(Images().LoadImageFromFile("knob.png[3]"), kFrames[2]));

    std::string path;
    ASSERT_TRUE(Images().LoadImage("knob.png", path, true, true));
    EXPECT_EQ(path, PathOf("knob.png")); // the folder of knob1.png, the name as given
    EXPECT_TRUE(ShowsFrame(Images().GetImageFromStrip(path, 2), kFrames[1]));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Images().GetStripImageSize(path, 3, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(12, 7));
    EXPECT_FALSE(Images().GetStripImageSize(path, 9, width, height));

    // A frame that failed is not kept: the next request reads again.
    EXPECT_TRUE(Images().GetImageFromStrip(path, 4).isNull());
    EXPECT_EQ(
        mLog.LinesWith("[GetImageFromStrip] image was not found : " + PathOf("knob4.png") + "(" + path + ")").size(),
        1u);
    ASSERT_TRUE(WritePng(PathOf("knob4.png"), kFrames[0]));
    EXPECT_TRUE(ShowsFrame(Images().GetImageFromStrip(path, 4), kFrames[0]));
}

TEST_F(ImageManager, LoadImageFindsTheFileAndReadsNoPixels)
{
    ASSERT_TRUE(WritePng(PathOf("single.png"), kFrames[0]));
    std::string path = "unchanged";
    EXPECT_FALSE(Images().LoadImage("absent.png", path, false, true));
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(mLog.LinesWith("[CONF] File not found on ").size(), 1u);
    ASSERT_TRUE(Images().LoadImage("single.png[5]", path, false, false));
    EXPECT_EQ(path, PathOf("single.png[5]"));
    ASSERT_TRUE(Images().LoadImage(PathOf("single.png"), path, false, false));
    EXPECT_EQ(path, PathOf("single.png"));
    EXPECT_EQ(Decodes(), 0u);
    EXPECT_EQ(Images().GetLoadingTime(), 0);
    // With the case check on, the located file is checked once.
    Images().SetCaseCheckEnabled(true);
    EXPECT_FALSE(Images().HasCheckedPaths());
    ASSERT_TRUE(Images().LoadImage("single.png", path, false, false));
    EXPECT_TRUE(Images().HasCheckedPaths());
}

TEST_F(ImageManager, MalformedFrameSuffixesGiveTheNullImage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x]", "[QuilvaneImageManager] Cannot load specific image from strip file defined as \"x]\" : missing [ "},
        {"x[]", "[QuilvaneImageManager] Cannot load specific image from strip file defined as x[]"},
        {"x[abc]", "[QuilvaneImageManager] Cannot load specific image from strip file defined as x[abc]"},
    };
    for (const auto& [name, message] : cases)
    {
        mLog.Clear();
        EXPECT_TRUE(Images().LoadImageFromFile(name).isNull()) << name;
        EXPECT_EQ(mLog.LinesWith(message).size(), 1u) << name;
    }
}

TEST_F(ImageManager, ANewSizeReloadsTheImagesOfTheOtherResolution)
{
    std::filesystem::create_directories(PathOf("100"));
    std::filesystem::create_directories(PathOf("200"));
    ASSERT_TRUE(WritePng(PathOf("100/b.png"), {10, 10, 0xFF112233}));
    ASSERT_TRUE(WritePng(PathOf("200/b.png"), {20, 20, 0xFF445566}));
    ASSERT_TRUE(MakeStrip(PathOf("100"), "f", {{3, 3, 0xFF000001}}, PathOf("100/s.qstr")));
    ASSERT_TRUE(MakeStrip(PathOf("200"), "f", {{6, 6, 0xFF000002}}, PathOf("200/s.qstr")));

    Images().SetImageSize("100");
    std::string key;
    ASSERT_TRUE(Images().LoadImage("__SIZE__/b.png", key, false, true));
    EXPECT_EQ(key, PathOf("__SIZE__/b.png"));
    Images().ReloadImage(key);
    EXPECT_TRUE(ShowsFrame(Images().mImageCache.at(key).mImage, {10, 10, 0xFF112233}));
    Images().mImageCache["size-only"].mSize = {5, 4};
    std::string strip;
    ASSERT_TRUE(Images().LoadImage("__SIZE__/s.qstr", strip, true, true));
    Images().ReloadImageStrip(strip);
    EXPECT_TRUE(ShowsFrame(Images().GetImageFromStrip(strip, 1), {3, 3, 0xFF000001}));

    const std::size_t before = Decodes();
    Images().SetImageSize("100");
    EXPECT_EQ(Decodes(), before);

    Images().SetImageSize("200");
    EXPECT_EQ(Images().GetImageSize(), "200");
    const auto& entry = Images().mImageCache.at(key);
    EXPECT_TRUE(ShowsFrame(entry.mImage, {20, 20, 0xFF445566}));
    EXPECT_EQ(std::pair(entry.mSize.mWidth, entry.mSize.mHeight), std::pair(20, 20));
    const auto& sizeOnly = Images().mImageCache.at("size-only");
    EXPECT_TRUE(sizeOnly.mImage.isNull());
    EXPECT_EQ(std::pair(sizeOnly.mSize.mWidth, sizeOnly.mSize.mHeight), std::pair(5, 4));
    EXPECT_TRUE(ShowsFrame(Images().GetImageFromStrip(strip, 1), {6, 6, 0xFF000002}));
}

TEST_F(ImageManager, DrawablesAreParsedOnceAndFailuresAreRemembered)
{
    std::ofstream(PathOf("ok.svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="8"><rect width="10" height="8" fill="#f00"/></svg>)";
    std::ofstream(PathOf("bad.svg")) << "not svg at all";
    juce::Drawable* drawable = Images().GetDrawable("ok.svg");
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(Images().GetDrawable("ok.svg"), drawable);
    EXPECT_EQ(drawable->getDrawableBounds().getWidth(), 10.0f);

    for (const char* name : {"bad.svg", "missing.svg"})
    {
        EXPECT_EQ(Images().GetDrawable(name), nullptr) << name;
        EXPECT_EQ(mLog.LinesWith(std::string("[GetDrawable] drawable image was not found : ") + name).size(), 1u);
    }
    // A failed name is not read again, even once its file is good.
    std::filesystem::copy_file(PathOf("ok.svg"), PathOf("missing.svg"));
    EXPECT_EQ(Images().GetDrawable("missing.svg"), nullptr);
    EXPECT_EQ(mLog.LinesWith("drawable image was not found : missing.svg").size(), 1u);
}

TEST_F(ImageManager, ForgettingAnImageDropsEveryKeyOfItsFileName)
{
    for (const char* key : {"/x/a/knob.png", "/y/knob.png", "/y/knob.png.bak", "/x/a/"})
        Images().mImageCache[key].mSize = {1, 1};
    Images().ForgetImage("/x/a/knob.png");
    EXPECT_EQ(Images().mImageCache.count("/x/a/knob.png") + Images().mImageCache.count("/y/knob.png"), 0u);
    EXPECT_EQ(Images().mImageCache.count("/y/knob.png.bak"), 1u);
    Images().ForgetImage("/z/");
    EXPECT_EQ(Images().mImageCache.count("/x/a/"), 0u);
}

TEST_F(ImageManager, ClearingAndResetEmptyTheCachesAndResetTheCounter)
{
    WriteNumberedFrames("k", 2);
    Images().ReloadImage("k1.png");
    EXPECT_TRUE(Images().mImageCache.at("k1.png").mImage.isValid());
    const juce::Image frame = Images().GetImageFromStrip("k.png", 2);
    EXPECT_TRUE(frame.isValid());
    EXPECT_GT(Images().GetLoadingTime(), 0);

    Images().ClearImageCache();
    EXPECT_TRUE(Images().mImageCache.empty());
    EXPECT_GT(Images().GetLoadingTime(), 0);
    EXPECT_TRUE(Images().GetImageFromStrip("k.png", 2).isValid()); // read again

    Images().Reset();
    EXPECT_EQ(Images().GetLoadingTime(), 0);
    // ReloadImage of an empty key does nothing.
    Images().ReloadImage("");
    EXPECT_TRUE(Images().mImageCache.empty());
}

TEST_F(ImageManager, TheSharedFolderIsTheFirstCandidateThatExists)
{
    // The program data folder comes from $XDG_DATA_HOME when the resources are set up.
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string previousValue = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
    Quilvane::Resources::DestroyInstance();
    Quilvane::Resources::GetInstance()->AddNewResourcesPath(PathOf("res"));
    std::filesystem::create_directories(PathOf("res"));
    std::filesystem::create_directories(PathOf("Shared/images"));
    std::filesystem::create_directories(PathOf("data/Quilvane/Shared"));

    Images().UpdateSharedFolder();
    EXPECT_EQ(Images().GetSharedFolder(), PathOf("res/../Shared"));
    EXPECT_EQ(Images().ResolveImagePath("__SHARED__/images/x.png"), PathOf("res/../Shared/images/x.png"));
    std::filesystem::remove_all(PathOf("Shared"));
    Images().UpdateSharedFolder();
    EXPECT_EQ(Images().GetSharedFolder(), PathOf("data/Quilvane/Shared"));
    std::filesystem::remove_all(PathOf("data"));
    Images().UpdateSharedFolder();
    EXPECT_EQ(Images().GetSharedFolder(), PathOf("Shared"));
    EXPECT_EQ(Images().ResolveImagePath("__SHARED__/x.png"), PathOf("Shared/x.png"));

    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", previousValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    Quilvane::Resources::DestroyInstance();
}
} // namespace
