// Reading the channels of an open file into per-channel vectors: mono, stereo
// (de-interleaved in chunks), other channel counts and the length limit.

#include "SndFileReader.h"

#include "LibSndFile.h"

#include "SndFileTestSupport.h"

#include <climits>

using namespace Quilvane;

namespace
{
class SndFileReaderTest : public sndtest::ScratchTest
{
protected:
    /** Makes a file with sox (see sndtest::MakeSoxFile) and opens it in `file`; the path. */
    static std::string MakeAndOpen(LibSndFile& file, const std::string& name, const std::string& format,
                                   const std::string& synth)
    {
        const std::string path = sndtest::MakeSoxFile(name, format, synth);
        EXPECT_TRUE(file.Open(path.c_str(), SFM_READ)) << path;
        return path;
    }
};
} // namespace

TEST_F(SndFileReaderTest, StereoIsDeinterleavedIntoTwoChannels)
{
    SNDTEST_REQUIRE_SOX();
    // 24000 frames: 46 full chunks of 512 and a partial one.
    LibSndFile interleavedFile;
    const std::string path =
        MakeAndOpen(interleavedFile, "stereo.wav", "-r 48000 -c 2 -b 16", "0.5 sine 440 sine 660 vol 0.5");
    std::vector<float> interleaved(48000);
    ASSERT_EQ(interleavedFile.ReadFloatFrames(interleaved.data(), 24000), 24000);

    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_TRUE(SndFileReader::ReadChannels(file, left, right, 0));
    ASSERT_EQ(left.size(), 24000u);
    ASSERT_EQ(right.size(), 24000u);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(left[i], interleaved[2 * i]) << "frame " << i;
        ASSERT_EQ(right[i], interleaved[2 * i + 1]) << "frame " << i;
    }
    sndtest::ExpectTone(left, 48000, 440.0, 0.5, "left");
    sndtest::ExpectTone(right, 48000, 660.0, 0.5, "right");
}

TEST_F(SndFileReaderTest, MonoFillsLeftAndEmptiesRight)
{
    SNDTEST_REQUIRE_SOX();
    LibSndFile file;
    const std::string path = MakeAndOpen(file, "mono.wav", "-r 44100 -c 1 -b 16", "0.4 sine 1000 vol 0.25");
    std::vector<float> left;
    std::vector<float> right(100, 1.0f); // left over from an earlier stereo file
    ASSERT_TRUE(SndFileReader::ReadChannels(file, left, right, 0));
    EXPECT_EQ(static_cast<long long>(left.size()), sndtest::Soxi(path).frames);
    EXPECT_TRUE(right.empty());
    sndtest::ExpectTone(left, 44100, 1000.0, 0.25);
}

TEST_F(SndFileReaderTest, ThreeChannelsAreNotRead)
{
    SNDTEST_REQUIRE_SOX();
    LibSndFile file;
    MakeAndOpen(file, "three.wav", "-r 48000 -c 3 -b 16", "0.1 sine 440");
    EXPECT_EQ(file.GetInfo().channels, 3);
    std::vector<float> left(3, 0.5f);
    std::vector<float> right(2, 0.25f);
    EXPECT_FALSE(SndFileReader::ReadChannels(file, left, right, 0));
    EXPECT_EQ(left, std::vector<float>(3, 0.5f));
    EXPECT_EQ(right, std::vector<float>(2, 0.25f));
}

struct LimitCase
{
    int rate;
    int channels;
    int milliseconds;
    size_t frames; // the file holds rate / 2 frames
};

class SndFileReaderLimitTest : public SndFileReaderTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(SndFileReaderLimitTest, ReadsAtMostTheMillisecondsAsked)
{
    SNDTEST_REQUIRE_SOX();
    const LimitCase& c = GetParam();
    const std::string name = "limit" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wav";
    LibSndFile full;
    const std::string path = MakeAndOpen(
        full, name, "-r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b 16", "0.5 sine 440");
    std::vector<float> wholeLeft;
    std::vector<float> wholeRight;
    ASSERT_TRUE(SndFileReader::ReadChannels(full, wholeLeft, wholeRight, 0));

    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    std::vector<float> left;
    std::vector<float> right;
    EXPECT_TRUE(SndFileReader::ReadChannels(file, left, right, c.milliseconds));
    ASSERT_EQ(left.size(), c.frames);
    EXPECT_EQ(right.size(), c.channels == 2 ? c.frames : 0u);
    // The frames read are the file's first ones.
    EXPECT_TRUE(std::equal(left.begin(), left.end(), wholeLeft.begin()));
    EXPECT_TRUE(std::equal(right.begin(), right.end(), wholeRight.begin()));
}

INSTANTIATE_TEST_SUITE_P(Limits, SndFileReaderLimitTest,
                         ::testing::Values(LimitCase{48000, 2, 100, 4800}, LimitCase{48000, 1, 100, 4800},
                                           LimitCase{48000, 2, 1, 48},
                                           LimitCase{44100, 2, 7, 308}, // 308.7 frames: whole ones only
                                           LimitCase{44100, 1, 10, 441}, LimitCase{48000, 2, 0, 24000}, // 0: everything
                                           LimitCase{48000, 2, 5000, 24000},    // longer than the file
                                           LimitCase{48000, 1, INT_MAX, 24000}, // no overflow
                                           LimitCase{48000, 2, -1, 24000}));    // no limit either

TEST_F(SndFileReaderTest, ClosedReaderReadsNothing)
{
    SNDTEST_REQUIRE_SOX();
    LibSndFile file;
    MakeAndOpen(file, "closed.wav", "-r 8000 -c 2 -b 16", "0.1 sine 440");
    file.Close();
    std::vector<float> left;
    std::vector<float> right;
    // The info of the last open remains, but no frame can come: the vectors are
    // sized for the frames wanted and the answer tells that they were not read.
    EXPECT_FALSE(SndFileReader::ReadChannels(file, left, right, 0));
    EXPECT_EQ(left.size(), 800u);
}
