// The sound file wrapper: opening files made by sox, reading their samples,
// loop points, decoding from memory and the errors of bad files.

#include "LibSndFile.h"
#include "MemoryFile.h"
#include "ReadWholeFile.h"

#include "SndFileTestSupport.h"

#include <filesystem>
#include <thread>

using namespace Quilvane;
namespace fs = std::filesystem;

namespace
{
class LibSndFileTest : public sndtest::ScratchTest
{
protected:
    /** A half-second stereo tone, 440 Hz at half scale, 16-bit, 48 kHz. */
    static std::string ToneFile()
    {
        return sndtest::MakeSoxFile("tone.wav", "-r 48000 -c 2 -b 16", "0.5 sine 440 vol 0.5");
    }

    /** Every frame of the open file, interleaved. */
    static std::vector<float> ReadAll(LibSndFile& file)
    {
        const SF_INFO& info = file.GetInfo();
        std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
        const sf_count_t got = file.ReadFloatFrames(samples.data(), info.frames);
        EXPECT_EQ(got, info.frames);
        return samples;
    }

    static std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel)
    {
        std::vector<float> out;
        for (size_t i = channel; i < interleaved.size(); i += channels)
            out.push_back(interleaved[i]);
        return out;
    }

    static size_t OpenDescriptors()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }
};
} // namespace

TEST_F(LibSndFileTest, OpensWhatSoxiReportsAndReadsTheTone)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = ToneFile();
    const sndtest::SoxInfo expected = sndtest::Soxi(path);
    ASSERT_EQ(expected.frames, 24000);

    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetInfo().frames, expected.frames);
    EXPECT_EQ(file.GetInfo().samplerate, expected.rate);
    EXPECT_EQ(file.GetInfo().channels, expected.channels);

    const std::vector<float> samples = ReadAll(file);
    for (int channel = 0; channel < 2; ++channel)
    {
        sndtest::ExpectTone(Channel(samples, 2, channel), expected.rate, 440.0, 0.5,
                            "channel " + std::to_string(channel));
    }
    // Past the end nothing more comes.
    float extra[4];
    EXPECT_EQ(file.ReadFloatFrames(extra, 2), 0);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(LibSndFileTest, CallersInfoRecordIsFilledAndKept)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = sndtest::MakeSoxFile("mono.wav", "-r 44100 -c 1 -b 24", "0.25 sine 1000");
    SF_INFO info{};
    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ, &info));
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, sndtest::Soxi(path).frames);
    EXPECT_EQ(file.GetInfo().frames, info.frames);
    EXPECT_EQ(file.GetInfo().format, info.format);
}

TEST_F(LibSndFileTest, EmptyPathOpensNothingAndSucceeds)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = ToneFile();
    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    // An empty path closes the file held before and reports success.
    EXPECT_TRUE(file.Open("", SFM_READ));
    EXPECT_FALSE(file.IsOpen());
    float buffer[8];
    EXPECT_EQ(file.ReadFloatFrames(buffer, 4), 0);
    SF_INSTRUMENT instrument{};
    EXPECT_FALSE(file.GetInstrument(&instrument));
}

TEST_F(LibSndFileTest, ReopeningAndDestroyingNeverLeakTheFile)
{
    SNDTEST_REQUIRE_SOX();
    const std::string first = ToneFile();
    const std::string second = sndtest::MakeSoxFile("other.wav", "-r 22050 -c 1 -b 16", "0.1 sine 300");
    const size_t before = OpenDescriptors();
    {
        LibSndFile file;
        ASSERT_TRUE(file.Open(first.c_str(), SFM_READ));
        ASSERT_TRUE(file.Open(second.c_str(), SFM_READ));
        EXPECT_EQ(file.GetInfo().samplerate, 22050);
        EXPECT_EQ(OpenDescriptors(), before + 1) << "the first file stayed open";
        // Not closed explicitly: the wrapper's end closes it.
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(LibSndFileTest, ClosingTwiceIsHarmless)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = ToneFile();
    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    file.Close();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // The info of the last open is kept.
    EXPECT_EQ(file.GetInfo().frames, 24000);
}

TEST_F(LibSndFileTest, OpenLogsTheFileOpened)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = ToneFile();
    sndtest::LogCapture log;
    SNDTEST_REQUIRE_LOG(log);
    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    EXPECT_NE(log.Text().find("libsndfile: Opened sample file " + path), std::string::npos) << log.Text();
}

struct BadFile
{
    const char* name;
    const char* bytes; // nullptr: the file is not created at all
    size_t size;
};

class LibSndFileBadFileTest : public LibSndFileTest, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(LibSndFileBadFileTest, OpenFailsWithAClearError)
{
    const BadFile& bad = GetParam();
    const std::string path = sndtest::ScratchPath(bad.name);
    if (bad.bytes)
        sndtest::WriteBytes(path, std::string(bad.bytes, bad.size));
    LibSndFile file;
    EXPECT_FALSE(file.Open(path.c_str(), SFM_READ));
    EXPECT_FALSE(file.IsOpen());
    const std::string reason = file.ErrorText();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, "No Error.");

    // The same image from memory fails too, without crashing on it.
    if (bad.bytes)
    {
        MemoryFile memory(std::string(bad.bytes, bad.size));
        EXPECT_FALSE(file.OpenVirtual(memory));
        EXPECT_FALSE(file.IsOpen());
    }

    sndtest::LogCapture log;
    SNDTEST_REQUIRE_LOG(log);
    EXPECT_FALSE(file.Open(path.c_str(), SFM_READ));
    const std::string& text = log.Text();
    EXPECT_NE(text.find("LibSndFile.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find(" [open_impl] libsndfile error: " + file.ErrorText()), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Files, LibSndFileBadFileTest,
                         ::testing::Values(BadFile{"missing.wav", nullptr, 0}, BadFile{"empty.wav", "", 0},
                                           BadFile{"garbage.wav", "this is no sound file at all, just text\n", 40},
                                           // A RIFF/WAVE header cut off in its format chunk.
                                           BadFile{"truncated.wav",
                                                   "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00", 22}),
                         [](const ::testing::TestParamInfo<BadFile>& paramInfo) {
                             std::string name = paramInfo.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(LibSndFileTest, LoopPointsOfASmplChunkComeBack)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = sndtest::MakeSoxFile("looped.wav", "-r 48000 -c 1 -b 16", "0.5 sine 440");
    sndtest::AppendSmplChunk(path, 69, 1200, 23999);
    // sox still reads the file: the chunk is well formed.
    EXPECT_EQ(sndtest::Soxi(path).frames, 24000);

    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    EXPECT_EQ(file.GetInfo().frames, 24000);
    SF_INSTRUMENT instrument{};
    ASSERT_TRUE(file.GetInstrument(&instrument));
    EXPECT_EQ(instrument.basenote, 69);
    ASSERT_EQ(instrument.loop_count, 1);
    EXPECT_EQ(instrument.loops[0].mode, SF_LOOP_FORWARD);
    EXPECT_EQ(instrument.loops[0].start, 1200u);
    // libsndfile reports the end one past the last looped frame.
    EXPECT_EQ(instrument.loops[0].end, 24000u);
}

TEST_F(LibSndFileTest, FileWithoutInstrumentDataHasNone)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = ToneFile();
    LibSndFile file;
    ASSERT_TRUE(file.Open(path.c_str(), SFM_READ));
    SF_INSTRUMENT instrument{};
    EXPECT_FALSE(file.GetInstrument(&instrument));
    EXPECT_EQ(instrument.loop_count, 0);
}

TEST_F(LibSndFileTest, MemoryImageDecodesToTheSameSamples)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = sndtest::MakeSoxFile("memory.wav", "-r 44100 -c 2 -b 24", "0.3 sine 440 sine 660 vol 0.5");
    sndtest::AppendSmplChunk(path, 60, 100, 999);

    LibSndFile disk;
    ASSERT_TRUE(disk.Open(path.c_str(), SFM_READ));
    const std::vector<float> fromDisk = ReadAll(disk);

    std::string bytes;
    ReadWholeFile(path, bytes);
    ASSERT_EQ(bytes.size(), fs::file_size(path));
    MemoryFile memory(std::move(bytes));
    LibSndFile virtualFile;
    ASSERT_TRUE(virtualFile.OpenVirtual(memory));
    EXPECT_EQ(virtualFile.GetInfo().frames, disk.GetInfo().frames);
    EXPECT_EQ(virtualFile.GetInfo().samplerate, 44100);
    EXPECT_EQ(virtualFile.GetInfo().channels, 2);
    EXPECT_EQ(ReadAll(virtualFile), fromDisk);
    sndtest::ExpectTone(Channel(fromDisk, 2, 1), 44100, 660.0, 0.5, "right");

    // Loop points travel through memory as well.
    SF_INSTRUMENT instrument{};
    ASSERT_TRUE(virtualFile.GetInstrument(&instrument));
    EXPECT_EQ(instrument.basenote, 60);
    EXPECT_EQ(instrument.loops[0].start, 100u);
    virtualFile.Close();
}

TEST_F(LibSndFileTest, ThreadsReadTheirOwnFilesAlike)
{
    SNDTEST_REQUIRE_SOX();
    const std::string path = ToneFile();
    LibSndFile reference;
    ASSERT_TRUE(reference.Open(path.c_str(), SFM_READ));
    const std::vector<float> expected = ReadAll(reference);

    std::vector<std::vector<float>> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            LibSndFile file;
            if (file.Open(path.c_str(), SFM_READ))
                results[i] = ReadAll(file);
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<float>& result : results)
        EXPECT_EQ(result, expected);
}
