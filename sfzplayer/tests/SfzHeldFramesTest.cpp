// What a held voice of a sample in memory renders, frame by frame: the
// sample's frames read at a position that moves on by the pitch's step each
// frame, the two frames around it mixed linearly, the loop wrapped and the
// end kept, to the bit. The samples are 32-bit float files written here, so
// that the player holds exactly the values the expected frames are made of.

#include <sfzplayer/SfzPlayer.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace Quilvane::SfzPlayer;

namespace
{
constexpr double kOutputRate = 48000.0;

/** Writes `frames` frames of `channels` channels (interleaved) as a 32-bit float WAV. */
void WriteFloatWav(const std::string& path, const std::vector<float>& samples, int channels, uint32_t rate)
{
    std::ofstream wav(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
    wav.write("RIFF", 4);
    u32(36 + bytes);
    wav.write("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(static_cast<uint16_t>(channels));
    u32(rate);
    u32(rate * 4 * static_cast<uint32_t>(channels));
    u16(static_cast<uint16_t>(4 * channels));
    u16(32);
    wav.write("data", 4);
    u32(bytes);
    wav.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

/** Frame values that are no simple function of their index (odd fractions, both signs). */
std::vector<float> Noise(size_t count, uint32_t seed)
{
    std::vector<float> values(count);
    for (auto& v : values)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
    }
    return values;
}

struct Case
{
    const char* name;
    uint32_t sampleRate;
    int channels;
    float cents;
    bool loops;
    int64_t offset;
    uint32_t block;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

/** The frames a held voice at full level renders, frame after frame. */
void Expected(const Case& c, const std::vector<float>& interleaved, int64_t frames, int64_t loopStart, int64_t loopEnd,
              size_t count, std::vector<float>& left, std::vector<float>& right)
{
    left.assign(count, 0.0f);
    right.assign(count, 0.0f);
    const int64_t end = frames - 1;
    const double increment = (static_cast<double>(c.sampleRate) / kOutputRate) * std::exp2((0.0f + c.cents) / 1200.0);
    const double loopLength = static_cast<double>(loopEnd - loopStart + 1);
    double position = static_cast<double>(c.offset);
    const auto at = [&](int64_t frame, int channel) {
        return interleaved[static_cast<size_t>(frame * c.channels + (c.channels == 2 ? channel : 0))];
    };
    for (size_t i = 0; i < count; ++i)
    {
        const int64_t index = static_cast<int64_t>(position);
        if (index > end)
            return;
        const float frac = static_cast<float>(position - static_cast<double>(index));
        const int64_t next = c.loops && index >= loopEnd ? loopStart : index + 1;
        for (int channel = 0; channel < 2; ++channel)
        {
            const float here = at(index, channel);
            const float there = next <= end ? at(next, channel) : 0.0f;
            (channel == 0 ? left : right)[i] = 0.0f + (here + frac * (there - here)) * 1.0f * 1.0f;
        }
        position += increment;
        if (c.loops)
            while (position >= static_cast<double>(loopEnd) + 1.0)
                position -= loopLength;
    }
}

class SfzHeldFrames : public ::testing::TestWithParam<Case>
{
};

TEST_P(SfzHeldFrames, EachFrameIsTheSamplesFramesMixedAtItsPosition)
{
    const Case& c = GetParam();
    const std::string folder = testsupport::FreshScratchFolder(std::string("SfzHeldFrames_") + c.name);
    SetSampleFolders({folder});
    const int64_t frames = 6000, loopStart = 1000, loopEnd = 3999;
    const std::vector<float> samples = Noise(static_cast<size_t>(frames * c.channels), 7u + c.sampleRate);
    WriteFloatWav(folder + "/noise.wav", samples, c.channels, c.sampleRate);
    std::ofstream(folder + "/held.sfz") << "<region> sample=noise.wav pitch_keycenter=60 amp_veltrack=0 offset="
                                        << c.offset
                                        << (c.loops ? " loop_mode=loop_continuous loop_start=1000"
                                                      " loop_end=3999"
                                                    : " loop_mode=no_loop")
                                        << "\n";
    Player* player = Create(4, 4096, 32);
    SetDSPSettings(player, c.block, 0, kOutputRate);
    ASSERT_TRUE(Load(player, (folder + "/held.sfz").c_str()));
    SetVoicePitch(player, 0, c.cents);
    StartVoice(player, 0, 60, 127);

    const size_t count = 30000;
    std::vector<float> left(count), right(count);
    for (size_t at = 0; at < count; at += c.block)
    {
        const auto n = static_cast<uint32_t>(std::min<size_t>(c.block, count - at));
        RenderVoice(player, 0, left.data() + at, right.data() + at, n);
    }
    Destroy(player);
    ResetSampleFolders();

    std::vector<float> wantLeft, wantRight;
    Expected(c, samples, frames, loopStart, loopEnd, count, wantLeft, wantRight);
    size_t differing = 0, first = count;
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(&left[i], &wantLeft[i], sizeof(float)) != 0 ||
            std::memcmp(&right[i], &wantRight[i], sizeof(float)) != 0)
        {
            first = std::min(first, i);
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "first at frame " << first << ": " << left[first] << " / " << right[first]
                             << ", expected " << wantLeft[first] << " / " << wantRight[first];
    // The voice really played through its loop (or to its end) in this span.
    double heard = 0.0;
    for (size_t i = 20000; i < count; ++i)
        heard += std::fabs(wantLeft[i]);
    EXPECT_EQ(heard > 0.0, c.loops);
}

// Rates and pitches that give steps above and below one frame, exact and
// odd ones; a loop wrapped inside blocks; an end inside a block; offsets
// that start in different binades of the position; blocks of odd sizes.
INSTANTIATE_TEST_SUITE_P(Steps, SfzHeldFrames,
                         ::testing::Values(Case{"SameRateUnpitched", 48000, 1, 0.0f, true, 0, 256},
                                           Case{"SlowerRateMono", 44100, 1, 0.0f, true, 0, 256},
                                           Case{"SlowerRateStereo", 44100, 2, 0.0f, true, 0, 256},
                                           Case{"FifthUpOddBlock", 44100, 2, 700.0f, true, 3, 37},
                                           Case{"OctaveDownSingleFrames", 44100, 1, -1200.0f, true, 0, 1},
                                           Case{"OddCentsOffsetStereo", 96000, 2, 12.345f, true, 1500, 255},
                                           Case{"TwoOctavesUp", 22050, 1, 2400.0f, true, 7, 64},
                                           Case{"FlatBelowAFrame", 48000, 2, -350.0f, true, 2047, 5},
                                           Case{"NoLoopEndsInsideABlock", 44100, 2, 1900.0f, false, 0, 256},
                                           Case{"NoLoopMonoSameRate", 48000, 1, 0.0f, false, 4090, 129}),
                         [](const ::testing::TestParamInfo<Case>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });
} // namespace
