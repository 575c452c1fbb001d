// A file read through a window of its bytes: the bytes of every read and seek
// against the file itself whatever the window's size, sound files decoded
// through it against libsndfile's own open by name, the few reads of the file
// a header and a head take, and special files refused without waiting.

#include "FileWindow.h"
#include "LibSndFile.h"

#include "SndFileTestSupport.h"

#include "../../basictools/tests/SpecialFilePlaces.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Quilvane;

namespace
{
class FileWindowTest : public sndtest::ScratchTest
{
protected:
    /** `bytes` bytes that tell each offset apart. */
    static std::string Pattern(size_t bytes)
    {
        std::string out(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        return out;
    }

    /** Every frame of the open file, interleaved, read `chunk` frames at a time. */
    static std::vector<float> ReadAll(LibSndFile& file, sf_count_t chunk)
    {
        const SF_INFO& info = file.GetInfo();
        std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
        sf_count_t done = 0;
        while (done < info.frames)
        {
            const sf_count_t got =
                file.ReadFloatFrames(samples.data() + done * info.channels, std::min(chunk, info.frames - done));
            if (got <= 0)
                break;
            done += got;
        }
        samples.resize(static_cast<size_t>(done * info.channels));
        return samples;
    }

    /** Puts a 20,000-byte chunk ahead of the file's sound and a loop record after it. */
    static void WithChunksAround(const std::string& path)
    {
        std::string bytes = sndtest::ReadBytes(path);
        const size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        std::string junk = "JUNK";
        sndtest::AppendLE32(junk, 20000);
        junk += Pattern(20000);
        bytes.insert(data, junk);
        const auto riffSize = static_cast<uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[4 + static_cast<size_t>(i)] = static_cast<char>((riffSize >> (8 * i)) & 0xFF);
        sndtest::WriteBytes(path, bytes);
        sndtest::AppendSmplChunk(path, 60, 100, 20000);
    }

    static bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }
};
} // namespace

TEST_F(FileWindowTest, ReadsAndSeeksGiveTheFilesBytesWhateverTheWindow)
{
    const std::string bytes = Pattern(70001);
    const std::string path = sndtest::ScratchPath("pattern.bin");
    sndtest::WriteBytes(path, bytes);
    const auto size = static_cast<sf_count_t>(bytes.size());

    // Windows of their own, and in a caller's buffer smaller than the windows asked for.
    std::vector<char> callers(5000);
    for (size_t window : {size_t(1), size_t(7), size_t(4096), size_t(65536), size_t(1) << 20})
        for (bool ownBuffer : {true, false})
        {
            FileWindow own;
            FileWindow inCallers(callers.data(), callers.size());
            FileWindow& file = ownBuffer ? own : inCallers;
            ASSERT_TRUE(file.Open(path.c_str(), window)) << window;
            file.SetWindowBytes(window);
            SF_VIRTUAL_IO& io = *file.GetVirtualIO();
            EXPECT_EQ(io.get_filelen(&file), size);
            EXPECT_EQ(file.Status().st_size, size);

            // Reads of every size across the window's edges, seeks in every direction, past the end.
            std::mt19937 random(static_cast<unsigned>(window) + (ownBuffer ? 0u : 1u));
            sf_count_t position = 0;
            for (int step = 0; step < 400; ++step)
            {
                const int kind = static_cast<int>(random() % 4);
                if (kind == 0)
                {
                    const auto to = static_cast<sf_count_t>(random() % (bytes.size() + 100));
                    EXPECT_EQ(io.seek(to, SEEK_SET, &file), to);
                    position = to;
                }
                else if (kind == 1)
                {
                    const sf_count_t by = static_cast<sf_count_t>(random() % 9000) - 4500;
                    if (position + by < 0)
                        continue;
                    EXPECT_EQ(io.seek(by, SEEK_CUR, &file), position + by);
                    position += by;
                }
                else if (kind == 2)
                {
                    const sf_count_t back = static_cast<sf_count_t>(random() % 5000);
                    EXPECT_EQ(io.seek(-back, SEEK_END, &file), size - back);
                    position = size - back;
                }
                const size_t lengths[] = {1, 7, 4095, 4096, 4097, 8190, 70001};
                const size_t length = lengths[random() % std::size(lengths)];
                std::string out(length, '?');
                const sf_count_t got = io.read(out.data(), static_cast<sf_count_t>(length), &file);
                const sf_count_t expected = std::max<sf_count_t>(0, std::min<sf_count_t>(length, size - position));
                ASSERT_EQ(got, expected) << "window " << window << " at " << position << " reading " << length;
                EXPECT_EQ(out.substr(0, static_cast<size_t>(got)),
                          got > 0 ? bytes.substr(static_cast<size_t>(position), static_cast<size_t>(got)) : "")
                    << "window " << window << " at " << position;
                position += got;
                EXPECT_EQ(io.tell(&file), position);
            }
            // A seek that would wrap around keeps the position; an unknown whence too; writes write nothing.
            EXPECT_EQ(io.seek(INT64_MAX, SEEK_END, &file), position);
            EXPECT_EQ(io.seek(5, 7, &file), position);
            EXPECT_EQ(io.write("x", 1, &file), 0);
        }
    EXPECT_EQ(sndtest::ReadBytes(path), bytes) << "the file is only read";
}

TEST_F(FileWindowTest, SoundFilesDecodeAsWhenOpenedByName)
{
    SNDTEST_REQUIRE_SOX();
    struct Case
    {
        const char* name;
        const char* format;
    };
    const Case cases[] = {
        {"pcm16-mono.wav", "-r 44100 -c 1 -b 16"},   {"pcm24-stereo.wav", "-r 48000 -c 2 -b 24"},
        {"pcm32-stereo.wav", "-r 96000 -c 2 -b 32"}, {"float-stereo.wav", "-r 192000 -c 2 -e floating-point -b 32"},
        {"pcm24-four.wav", "-r 48000 -c 4 -b 24"},   {"pcm16-stereo.aiff", "-r 44100 -c 2 -b 16"},
        {"pcm24.flac", "-r 48000 -c 2 -b 24"},
    };
    for (const Case& c : cases)
    {
        std::string path = sndtest::MakeSoxFile(c.name, c.format, "0.7 sine 300-900 vol 0.8");
        const bool chunksAround = std::string(c.name) == "pcm24-stereo.wav";
        if (chunksAround)
            WithChunksAround(path);
        LibSndFile byName;
        ASSERT_TRUE(byName.Open(path.c_str(), SFM_READ)) << c.name;
        const std::vector<float> expected = ReadAll(byName, 4096);
        ASSERT_FALSE(expected.empty()) << c.name;
        if (chunksAround)
        {
            SF_INSTRUMENT loops{};
            ASSERT_TRUE(byName.GetInstrument(&loops));
            ASSERT_EQ(loops.loop_count, 1);
        }

        for (size_t window : {size_t(1), size_t(4096), size_t(100000)})
            for (sf_count_t chunk : {sf_count_t(1), sf_count_t(7), sf_count_t(512), sf_count_t(4096)})
            {
                FileWindow bytes;
                ASSERT_TRUE(bytes.Open(path.c_str(), window)) << c.name;
                LibSndFile file;
                ASSERT_TRUE(file.OpenVirtual(bytes)) << c.name;
                EXPECT_EQ(file.GetInfo().frames, byName.GetInfo().frames) << c.name;
                EXPECT_EQ(file.GetInfo().samplerate, byName.GetInfo().samplerate) << c.name;
                EXPECT_EQ(file.GetInfo().channels, byName.GetInfo().channels) << c.name;
                EXPECT_EQ(file.GetInfo().format, byName.GetInfo().format) << c.name;
                EXPECT_TRUE(SameBits(ReadAll(file, chunk), expected))
                    << c.name << " window " << window << " chunk " << chunk;
                SF_INSTRUMENT fromName{}, fromWindow{};
                EXPECT_EQ(byName.GetInstrument(&fromName), file.GetInstrument(&fromWindow)) << c.name;
                EXPECT_EQ(fromName.loop_count, fromWindow.loop_count) << c.name;
                EXPECT_EQ(fromName.loops[0].start, fromWindow.loops[0].start) << c.name;
                EXPECT_EQ(fromName.loops[0].end, fromWindow.loops[0].end) << c.name;
            }
    }
}

TEST_F(FileWindowTest, AHeaderAndAHeadTakeTwoReadsOfTheFile)
{
    SNDTEST_REQUIRE_SOX();
    // 12 s of 24-bit stereo: an 8192-frame head, as a streamed sample holds it.
    const std::string path = sndtest::MakeSoxFile("long.wav", "-r 48000 -c 2 -b 24", "12 sine 440 vol 0.5");
    constexpr sf_count_t kHead = 8192;
    FileWindow bytes;
    ASSERT_TRUE(bytes.Open(path.c_str()));
    LibSndFile file;
    ASSERT_TRUE(file.OpenVirtual(bytes));
    EXPECT_EQ(bytes.FileReads(), 1u) << "the header comes in the first window";
    const double share = static_cast<double>(kHead) / static_cast<double>(file.GetInfo().frames);
    bytes.SetWindowBytes(static_cast<size_t>(static_cast<double>(bytes.Status().st_size) * share) +
                         FileWindow::kDefaultWindowBytes);
    std::vector<float> head(static_cast<size_t>(kHead) * 2);
    for (sf_count_t done = 0; done < kHead;)
        done += file.ReadFloatFrames(head.data() + done * 2, std::min<sf_count_t>(4096, kHead - done));
    EXPECT_EQ(bytes.FileReads(), 2u);

    LibSndFile byName;
    ASSERT_TRUE(byName.Open(path.c_str(), SFM_READ));
    std::vector<float> expected(head.size());
    ASSERT_EQ(byName.ReadFloatFrames(expected.data(), kHead), kHead);
    EXPECT_TRUE(SameBits(head, expected));
}

TEST_F(FileWindowTest, SpecialFilesAndLinksAreRefusedWithoutWaiting)
{
    for (testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        const std::string path = sndtest::ScratchPath("special/sample.wav");
        testsupport::PlaceSpecialEntry(path, entry);
        bool opened = true;
        EXPECT_TRUE(testsupport::EndsWithin(std::chrono::seconds(2),
                                            [&] {
                                                FileWindow file;
                                                opened = file.Open(path.c_str());
                                            },
                                            {path}))
            << testsupport::NameOf(entry);
        EXPECT_FALSE(opened) << testsupport::NameOf(entry);
    }
    // A link, even to a regular file, is not followed; a missing file and the empty path open nothing.
    const std::string real = sndtest::ScratchPath("special/real.bin");
    sndtest::WriteBytes(real, "RIFF");
    const std::string link = sndtest::ScratchPath("special/link.bin");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(real, link);
    FileWindow file;
    EXPECT_FALSE(file.Open(link.c_str()));
    EXPECT_FALSE(file.Open(sndtest::ScratchPath("special/missing.bin").c_str()));
    EXPECT_FALSE(file.Open(""));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Open(real.c_str()));
    EXPECT_TRUE(file.IsOpen());
    char four[4];
    EXPECT_EQ(file.GetVirtualIO()->read(four, 4, &file), 4);
    EXPECT_EQ(std::string(four, 4), "RIFF");
}
