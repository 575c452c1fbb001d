// The image manager's size probe: sizes from the first bytes of PNG, JPEG,
// GIF and strip files. Files whose header is followed by junk show that
// nothing is decoded.

#include "ImagesTestSupport.h"

#include <optional>

namespace
{
using namespace imagestest;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

/** The first `count` bytes of the file, then `tail`. */
std::string HeadOf(const std::string& path, std::size_t count, const std::string& tail)
{
    return testsupport::ReadFileBytes(path).substr(0, count) + tail;
}

class ImageSizeProbe : public ImagesFixture
{
};

TEST_F(ImageSizeProbe, SizesComeFromTheHeaders)
{
    ASSERT_TRUE(WritePng(PathOf("real.png"), {33, 17, 0xFF102030}));
    ASSERT_TRUE(WriteJpeg(PathOf("real.jpg"), {45, 23, 0xFF102030}));
    ASSERT_TRUE(MakeStrip(mFolder, "frame", {{12, 7, 0xFF000000}, {12, 7, 0xFFFFFFFF}}, PathOf("strip.qstr")));
    const std::string junk(64, '\x5A');
    // An APP0 segment of 16 bytes, then a progressive start of frame (C2): height 42, width 59.
    const std::string progressive = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, '\0') +
                                    Bytes({0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x2A, 0x00, 0x3B, 0x03}) + junk;
    // A first segment longer than the file.
    const std::string runsPast = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00}) + std::string(24, '\0');
    const std::string gif = "GIF89a" + Bytes({0x2C, 0x01, 0x02, 0x00}) + junk;

    struct Case
    {
        const char* mName;
        std::string mBytes; // "" keeps the file written above
        std::optional<std::pair<int, int>> mSize;
    };
    const Case cases[] = {
        {"real.png", "", std::pair{33, 17}},
        {"real.jpg", "", std::pair{45, 23}},
        {"strip.qstr", "", std::pair{12, 7}},
        {"head.png", HeadOf(PathOf("real.png"), 24, junk), std::pair{33, 17}},
        {"head.jpg", HeadOf(PathOf("real.jpg"), 200, junk), std::pair{45, 23}},
        {"progressive.jpg", progressive, std::pair{59, 42}},
        {"runs-past.jpg", runsPast, std::nullopt},
        {"anim.gif", gif, std::pair{300, 2}},
        {"short.png", HeadOf(PathOf("real.png"), 23, ""), std::nullopt},
        {"png.svg", HeadOf(PathOf("real.png"), 24, junk), std::nullopt},
        {"other.bin", junk, std::nullopt},
        {"missing.png", "", std::nullopt},
    };
    for (const Case& c : cases)
        if (!c.mBytes.empty())
            testsupport::WriteFileBytes(PathOf(c.mName), c.mBytes);
    for (const Case& c : cases)
    {
        const auto size = QuilvaneImageManager::ReadImageFileSize(PathOf(c.mName));
        ASSERT_EQ(size.has_value(), c.mSize.has_value()) << c.mName;
        if (size)
        {
            EXPECT_EQ(std::pair(size->mWidth, size->mHeight), *c.mSize) << c.mName;
        }
    }
}
} // namespace
