// The host's WAV files as it writes them block by block: the header its
// readers expect, every frame's codes, the same bytes and the same levels
// whatever the blocks a render comes in, and write errors reported at the end.

#include "../WavStream.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Quilvane::Vst3Host::Pcm24Of;
using Quilvane::Vst3Host::StereoLevels;
using Quilvane::Vst3Host::WavStream;

struct Signal
{
    std::vector<float> left, right;
};

// More frames than one staging buffer holds several times over, with values
// beyond full scale and the odd ones (zeros, infinities, NaN) at the start.
Signal TestSignal (size_t frames, bool oddValues)
{
    Signal signal;
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> value (-1.25f, 1.25f);
    for (size_t i = 0; i < frames; ++i)
    {
        signal.left.push_back (value (random));
        signal.right.push_back (value (random));
    }
    if (oddValues)
    {
        const float inf = std::numeric_limits<float>::infinity ();
        const float firsts[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN (), 0.5f};
        for (size_t i = 0; i < std::size (firsts) && i < frames; ++i)
        {
            signal.left[i] = firsts[i];
            signal.right[i] = -firsts[i];
        }
    }
    return signal;
}

// Block lengths that cover `frames`: one size over and over (the last one
// shorter), or random sizes from 1 to 5000 when `size` is 0.
std::vector<int> Blocks (size_t frames, int size)
{
    std::vector<int> blocks;
    std::mt19937 random (11u);
    std::uniform_int_distribution<int> sizes (1, 5000);
    for (size_t done = 0; done < frames;)
    {
        const int n = static_cast<int> (std::min<size_t> (size > 0 ? static_cast<size_t> (size) : static_cast<size_t> (sizes (random)), frames - done));
        blocks.push_back (n);
        done += static_cast<size_t> (n);
    }
    return blocks;
}

const int kBlockSizes[] = {1, 7, 512, 8191, 8193, 0, 1 << 30};

std::vector<unsigned char> ReadBytes (const std::string& file)
{
    std::ifstream in (file, std::ios::binary);
    return std::vector<unsigned char> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

std::string WriteInBlocks (const std::string& file, const Signal& signal, const std::vector<int>& blocks, double rate, bool float32)
{
    WavStream wav (file, signal.left.size (), rate, float32);
    size_t at = 0;
    for (const int n : blocks)
    {
        wav.Write (signal.left.data () + at, signal.right.data () + at, n);
        at += static_cast<size_t> (n);
    }
    wav.Finish ();
    return file;
}

uint32_t Field (const std::vector<unsigned char>& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint32_t> (bytes.at (at + static_cast<size_t> (i))) << (8 * i);
    return value;
}

std::string Tag (const std::vector<unsigned char>& bytes, size_t at)
{
    return std::string (bytes.begin () + static_cast<std::ptrdiff_t> (at), bytes.begin () + static_cast<std::ptrdiff_t> (at + 4));
}

TEST (WavStream, HeaderAndEveryFrameWhateverTheBlocks)
{
    const std::string folder = testsupport::FreshScratchFolder ("wavstream");
    const size_t frames = 70001;
    const Signal signal = TestSignal (frames, true);
    for (const bool float32 : {true, false})
    {
        SCOPED_TRACE (float32 ? "float" : "24-bit");
        const std::string base = folder + (float32 ? "/float" : "/pcm");
        const std::vector<unsigned char> bytes =
            ReadBytes (WriteInBlocks (base + "-whole.wav", signal, {static_cast<int> (frames)}, 96000.0, float32));

        const uint32_t frameBytes = float32 ? 8 : 6;
        const uint32_t dataBytes = static_cast<uint32_t> (frames) * frameBytes;
        const size_t header = float32 ? 58 : 44;
        ASSERT_EQ (bytes.size (), header + dataBytes);
        EXPECT_EQ (Tag (bytes, 0), "RIFF");
        EXPECT_EQ (Field (bytes, 4, 4), bytes.size () - 8);
        EXPECT_EQ (Tag (bytes, 8), "WAVE");
        EXPECT_EQ (Tag (bytes, 12), "fmt ");
        EXPECT_EQ (Field (bytes, 16, 4), float32 ? 18u : 16u);
        EXPECT_EQ (Field (bytes, 20, 2), float32 ? 3u : 1u);
        EXPECT_EQ (Field (bytes, 22, 2), 2u);
        EXPECT_EQ (Field (bytes, 24, 4), 96000u);
        EXPECT_EQ (Field (bytes, 28, 4), 96000u * frameBytes);
        EXPECT_EQ (Field (bytes, 32, 2), frameBytes);
        EXPECT_EQ (Field (bytes, 34, 2), frameBytes * 4);
        if (float32)
        {
            EXPECT_EQ (Field (bytes, 36, 2), 0u);
            EXPECT_EQ (Tag (bytes, 38), "fact");
            EXPECT_EQ (Field (bytes, 42, 4), 4u);
            EXPECT_EQ (Field (bytes, 46, 4), frames);
        }
        EXPECT_EQ (Tag (bytes, header - 8), "data");
        EXPECT_EQ (Field (bytes, header - 4, 4), dataBytes);

        int wrong = 0;
        for (size_t i = 0; i < frames; ++i)
        {
            const size_t at = header + i * frameBytes;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float sample = ch == 0 ? signal.left[i] : signal.right[i];
                bool same = false;
                if (float32)
                {
                    uint32_t bits = 0;
                    std::memcpy (&bits, &sample, 4);
                    same = Field (bytes, at + 4 * static_cast<size_t> (ch), 4) == bits;
                }
                else
                {
                    const uint32_t raw = Field (bytes, at + 3 * static_cast<size_t> (ch), 3);
                    const int32_t code = static_cast<int32_t> (raw << 8) >> 8;
                    same = code == Pcm24Of (sample);
                }
                if (!same && ++wrong < 10)
                    ADD_FAILURE () << "frame " << i << " channel " << ch;
            }
        }
        EXPECT_EQ (wrong, 0);

        for (const int size : kBlockSizes)
        {
            const std::string file = base + "-" + std::to_string (size) + ".wav";
            EXPECT_EQ (ReadBytes (WriteInBlocks (file, signal, Blocks (frames, size), 96000.0, float32)), bytes) << size;
        }
    }
}

TEST (WavStream, AnEmptyRenderIsTheHeaderAlone)
{
    const std::string folder = testsupport::FreshScratchFolder ("wavstream-empty");
    for (const bool float32 : {true, false})
    {
        const std::vector<unsigned char> bytes = ReadBytes (WriteInBlocks (folder + "/empty.wav", Signal{}, {}, 44100.0, float32));
        ASSERT_EQ (bytes.size (), float32 ? 58u : 44u);
        EXPECT_EQ (Field (bytes, 4, 4), bytes.size () - 8);
        EXPECT_EQ (Field (bytes, bytes.size () - 4, 4), 0u);
    }
}

TEST (WavStream, WriteErrorsAndShortRendersFailAtTheEnd)
{
    const std::string folder = testsupport::FreshScratchFolder ("wavstream-errors");
    const Signal signal = TestSignal (100, false);
    // A folder that is not there: the render goes on, and the end reports the file.
    const std::string missing = folder + "/no-such-folder/out.wav";
    WavStream unwritable (missing, 100, 48000.0, true);
    unwritable.Write (signal.left.data (), signal.right.data (), 100);
    try
    {
        unwritable.Finish ();
        ADD_FAILURE () << "no error for " << missing;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what ()), "cannot write " + missing);
    }
    // Fewer frames than the header declares.
    const std::string shortFile = folder + "/short.wav";
    {
        WavStream wav (shortFile, 100, 48000.0, false);
        wav.Write (signal.left.data (), signal.right.data (), 99);
        EXPECT_THROW (wav.Finish (), std::logic_error);
    }
    EXPECT_FALSE (std::filesystem::exists (shortFile));
}

TEST (WavStream, ARenderThatStopsShortLeavesThePathAsItWas)
{
    const std::string folder = testsupport::FreshScratchFolder ("wavstream-unfinished");
    const Signal signal = TestSignal (20000, false);
    const std::string file = folder + "/unfinished.wav";
    const auto entries = [&folder] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (folder))
            ++n;
        return n;
    };
    {
        // No file before: none after, and nothing beside it.
        WavStream wav (file, 40000, 48000.0, true);
        wav.Write (signal.left.data (), signal.right.data (), 20000);
    }
    EXPECT_FALSE (std::filesystem::exists (file));
    EXPECT_EQ (entries (), 0u);
    // Over an earlier file, and past the first flush: the earlier file stays whole.
    WriteInBlocks (file, signal, {20000}, 48000.0, true);
    const std::string earlier = testsupport::ReadFileBytes (file);
    {
        WavStream wav (file, 40000, 48000.0, false);
        wav.Write (signal.left.data (), signal.right.data (), 20000);
        EXPECT_EQ (testsupport::ReadFileBytes (file), earlier);
    }
    EXPECT_EQ (testsupport::ReadFileBytes (file), earlier);
    EXPECT_EQ (entries (), 1u);
    // A finished one takes its place.
    WriteInBlocks (file, TestSignal (10000, false), {10000}, 48000.0, true);
    EXPECT_EQ (std::filesystem::file_size (file), 58u + 10000u * 8u);
    EXPECT_EQ (entries (), 1u);
}

TEST (WavStream, LevelsAreTheSameWhateverTheBlocks)
{
    // Sound with silent stretches of +0 and -0 in it, one channel or both,
    // and a stretch of the smallest floats, which is not silent.
    const size_t frames = 50000;
    Signal signal = TestSignal (frames, false);
    const float tiny = std::numeric_limits<float>::denorm_min ();
    struct Stretch
    {
        size_t from, to;
        float left, right;
        bool keepRight;
    };
    const Stretch stretches[] = {{0, 3000, 0.0f, 0.0f, false}, {9000, 9100, -0.0f, 0.0f, false}, {12000, 20000, 0.0f, -0.0f, true}, {25000, 26000, tiny, -tiny, false}, {30000, 40000, -0.0f, -0.0f, false}, {49990, 50000, 0.0f, 0.0f, false}};
    for (const Stretch& stretch : stretches)
        for (size_t i = stretch.from; i < stretch.to; ++i)
        {
            signal.left[i] = stretch.left;
            if (!stretch.keepRight)
                signal.right[i] = stretch.right;
        }
    // The report's figures sample by sample, left then right in each frame.
    double peak = 0.0, sumSquares = 0.0;
    for (size_t i = 0; i < frames; ++i)
        for (const double sample : {static_cast<double> (signal.left[i]), static_cast<double> (signal.right[i])})
        {
            peak = std::max (peak, std::fabs (sample));
            sumSquares += sample * sample;
        }
    const double rms = std::sqrt (sumSquares / (2.0 * static_cast<double> (frames)));
    for (const int size : kBlockSizes)
    {
        StereoLevels levels;
        size_t at = 0;
        for (const int n : Blocks (frames, size))
        {
            levels.Add (signal.left.data () + at, signal.right.data () + at, n);
            at += static_cast<size_t> (n);
        }
        // Bit for bit: the report prints them in full.
        EXPECT_EQ (levels.Peak (), peak) << size;
        EXPECT_EQ (levels.Rms (), rms) << size;
    }
    // All silent but for the smallest floats: they count.
    const std::vector<float> quiet (100, -0.0f), denormals (100, -tiny);
    StereoLevels silentThenTiny;
    silentThenTiny.Add (quiet.data (), quiet.data (), 100);
    EXPECT_EQ (silentThenTiny.Peak (), 0.0);
    EXPECT_FALSE (std::signbit (silentThenTiny.Peak ()));
    silentThenTiny.Add (quiet.data (), denormals.data (), 100);
    EXPECT_EQ (silentThenTiny.Peak (), static_cast<double> (tiny));
    EXPECT_EQ (silentThenTiny.Rms (), std::sqrt (100.0 * tiny * static_cast<double> (tiny) / 400.0));

    struct Case
    {
        float left, right;
        double peak, rms;
    };
    const Case cases[] = {{0.5f, -0.25f, 0.5, std::sqrt ((0.25 + 0.0625) / 2.0)}, {0.0f, -1.5f, 1.5, std::sqrt (2.25 / 2.0)}, {0.0f, 0.0f, 0.0, 0.0}};
    for (const Case& c : cases)
    {
        const std::vector<float> left (1000, c.left), right (1000, c.right);
        StereoLevels levels;
        levels.Add (left.data (), right.data (), 600);
        levels.Add (left.data (), right.data (), 400);
        EXPECT_DOUBLE_EQ (levels.Peak (), c.peak);
        EXPECT_NEAR (levels.Rms (), c.rms, 1e-12);
    }
    EXPECT_EQ (StereoLevels ().Peak (), 0.0);
    EXPECT_EQ (StereoLevels ().Rms (), 0.0);
}

} // namespace
