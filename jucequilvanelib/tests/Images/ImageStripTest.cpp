// Image strip files: made by tools/qstr/make_qstr.py from PNG frames written
// with the toolkit's encoder, read back one image at a time.

#include "ImagesTestSupport.h"

#include "Utils/ImageStrip.h"

#include <cstring>

namespace
{
using namespace imagestest;
namespace ImageStrip = Quilvane::JuceQuilvaneLib::ImageStrip;

class ImageStripReader : public ImagesFixture
{
protected:
    void SetUp() override
    {
        mStrip = PathOf("knob.qstr");
        ASSERT_TRUE(MakeStrip(mFolder, "frame", kFrames, mStrip));
    }

    std::string mStrip;
};

TEST_F(ImageStripReader, EveryImageHasItsFramesSizeAndColour)
{
    for (std::uint32_t i = 0; i < kFrames.size(); ++i)
        EXPECT_TRUE(ShowsFrame(ImageStrip::ReadImage(mStrip, i), kFrames[i])) << "image " << i;
}

TEST_F(ImageStripReader, AnIndexPastTheLastLogsTheBadIndex)
{
    EXPECT_TRUE(ImageStrip::ReadImage(mStrip, 3).isNull());
    EXPECT_EQ(mLog.LinesWith("Trying to read bad strip index 3 in file '" + mStrip + "' containing 3 images.").size(),
              1u);
    EXPECT_TRUE(ImageStrip::ReadImage(mStrip, 4294967295u).isNull());
    EXPECT_EQ(mLog.LinesWith("Trying to read bad strip index 4294967295 in file").size(), 1u);
}

TEST_F(ImageStripReader, TheToolkitCacheSharesOneDecodePerPathText)
{
    const juce::Image first = ImageStrip::ReadImage(mStrip, 1);
    const juce::Image again = ImageStrip::ReadImage(mStrip, 1);
    EXPECT_EQ(first.getPixelData(), again.getPixelData());
    // The same file under another path text is decoded again.
    const juce::Image other = ImageStrip::ReadImage(mFolder + "/./knob.qstr", 1);
    EXPECT_TRUE(ShowsFrame(other, kFrames[1]));
    EXPECT_NE(first.getPixelData(), other.getPixelData());
    // The cache key hashes "<path>:<index>" the toolkit's way (h * 101 + code point).
    std::uint64_t hash = 0;
    for (const char c : mStrip + ":1")
        hash = hash * 101u + static_cast<unsigned char>(c);
    EXPECT_EQ(ImageStrip::CacheKey(mStrip, 1), static_cast<std::int64_t>(hash));
    EXPECT_EQ(juce::ImageCache::getFromHashCode(static_cast<juce::int64>(hash)).getPixelData(), first.getPixelData());
}

TEST_F(ImageStripReader, BrokenFilesGiveTheNullImageWithTheirMessage)
{
    // A count far larger than the table: the entry of the last image lies past the end of the file.
    std::string cut = testsupport::ReadFileBytes(mStrip);
    cut.replace(8, 4, std::string("\xA0\x86\x01\0", 4)); // 100000 images
    struct Case
    {
        const char* mName;
        std::string mBytes;
        std::uint32_t mIndex;
        const char* mMessage; // nullptr: no message
    };
    const Case cases[] = {
        {"empty.qstr", "", 0, "': truncated header"},
        {"short.qstr", std::string("QSTR\x01\0\0\0", 8), 0, "': truncated header"},
        {"magic.qstr", "PNG!" + cut.substr(4), 0, nullptr},
        {"cut.qstr", cut, 99999, "': truncated header"},
    };
    for (const Case& c : cases)
    {
        mLog.Clear();
        const std::string path = PathOf(c.mName);
        testsupport::WriteFileBytes(path, c.mBytes);
        EXPECT_TRUE(ImageStrip::ReadImage(path, c.mIndex).isNull()) << c.mName;
        const auto lines = mLog.LinesWith("Failed to read image strip file '" + path + "'");
        if (c.mMessage == nullptr)
            EXPECT_TRUE(lines.empty()) << c.mName;
        else
            EXPECT_TRUE(lines.size() == 1 && lines[0].find(c.mMessage) != std::string::npos) << c.mName;
    }
    // The entries before a missing one still give their images.
    EXPECT_TRUE(ShowsFrame(ImageStrip::ReadImage(PathOf("cut.qstr"), 0), kFrames[0]));
}

TEST_F(ImageStripReader, AMissingFileLogsTheSystemsErrorText)
{
    const std::string path = PathOf("missing.qstr");
    EXPECT_TRUE(ImageStrip::ReadImage(path, 0).isNull());
    const auto lines = mLog.LinesWith("Failed to read image strip file '" + path + "': ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::strerror(ENOENT)), std::string::npos) << lines[0];
}

TEST_F(ImageStripReader, UndecodableImageDataGivesTheNullImageSilently)
{
    std::string bytes = testsupport::ReadFileBytes(mStrip);
    bytes.replace(32, 8, "garbage!"); // the first image's PNG signature
    const std::string path = PathOf("garbage.qstr");
    testsupport::WriteFileBytes(path, bytes);
    mLog.Clear();
    EXPECT_TRUE(ImageStrip::ReadImage(path, 0).isNull());
    EXPECT_TRUE(ShowsFrame(ImageStrip::ReadImage(path, 2), kFrames[2]));
    EXPECT_TRUE(mLog.LinesWith("image strip").empty());
}

class StripTool : public ImagesFixture
{
};

TEST_F(StripTool, RefusesFramesOfAnotherSizeOrFormat)
{
    ASSERT_TRUE(WritePng(PathOf("a.png"), {4, 4, 0xFF000000}));
    ASSERT_TRUE(WritePng(PathOf("b.png"), {4, 5, 0xFF000000}));
    ASSERT_TRUE(WriteJpeg(PathOf("c.jpg"), {4, 4, 0xFF000000}));
    EXPECT_EQ(RunStripTool(PathOf("ab.qstr"), {PathOf("a.png"), PathOf("b.png")}), 1);
    EXPECT_EQ(RunStripTool(PathOf("ac.qstr"), {PathOf("a.png"), PathOf("c.jpg")}), 1);
    EXPECT_FALSE(juce::File(PathOf("ab.qstr")).exists());
    // One frame makes a strip of one image with its header size.
    ASSERT_EQ(RunStripTool(PathOf("a.qstr"), {PathOf("a.png")}), 0);
    const std::string bytes = testsupport::ReadFileBytes(PathOf("a.qstr"));
    EXPECT_EQ(bytes.substr(0, 4), "QSTR");
    EXPECT_EQ(bytes.substr(8, 12), std::string("\x01\0\0\0\x04\0\0\0\x04\0\0\0", 12));
    EXPECT_EQ(bytes.substr(24), testsupport::ReadFileBytes(PathOf("a.png")));
}
} // namespace
