#pragma once
// What the player's tests over instruments written in the test share: a
// player over a fresh scratch folder with its messages collected, sines made
// with sox, and the measures of what a voice renders.

#include <sfzplayer/SfzPlayer.h>

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace playertest
{
using namespace Quilvane::SfzPlayer;

inline constexpr double kRate = 48000.0;
inline constexpr uint32_t kBlock = 256;

struct Messages
{
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
    bool Contains(int level, const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [l, text] : lines)
            if (l == level && text.find(part) != std::string::npos)
                return true;
        return false;
    }
    int Count(int level, const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int count = 0;
        for (const auto& [l, text] : lines)
            count += l == level && text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
};

inline void Collect(int level, const char* text, void* context)
{
    auto* messages = static_cast<Messages*>(context);
    std::lock_guard<std::mutex> lock(messages->mutex);
    messages->lines.emplace_back(level, text);
}

inline bool HaveSox()
{
    return testsupport::RunCommand("sox --version") == 0;
}

/** A sine of `hz` at amplitude 0.5 for `seconds`, mono or stereo, at 44.1 kHz. */
inline void MakeSine(const std::string& path, double hz, double seconds, int channels = 1)
{
    const std::string command = "sox -n -r 44100 -b 16 -c " + std::to_string(channels) + " " +
                                testsupport::ShellQuote(path) + " synth " + std::to_string(seconds) + " sine " +
                                std::to_string(hz) + " vol 0.5";
    ASSERT_EQ(testsupport::RunCommand(command), 0) << command;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

/** The frequency of a rendered signal from its rising zero crossings. */
inline double ZeroCrossingHz(const std::vector<float>& x, double rate)
{
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (first < 0)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++count;
        }
    if (count < 2)
        return 0.0;
    return (count - 1) * rate / (last - first);
}

inline double Rms(const float* x, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

/** The amplitude of the tone of `hz` in `x` over `span` frames from `from`
    on, cut to whole cycles of `windowHz` (of every tone that sounds, so that
    one does not leak into another; `hz` itself by default). */
inline double Amplitude(const std::vector<float>& x, double hz, size_t from, size_t span, double windowHz = 0.0)
{
    const double window = windowHz > 0.0 ? windowHz : hz;
    const auto frames =
        static_cast<size_t>(std::lround(std::floor(static_cast<double>(span) * window / kRate) * kRate / window));
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < frames; ++i)
    {
        const double phase = 2.0 * 3.14159265358979323846 * hz * static_cast<double>(i) / kRate;
        re += x[from + i] * std::cos(phase);
        im += x[from + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(frames);
}

/** A player over the scratch folder, with its messages collected. */
class PlayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT(HaveSox(), "sox");
        folder = testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetSampleFolders({folder});
        player = Create(16, 4096, 32, &Collect, &messages);
        SetDSPSettings(player, kBlock, 0, kRate);
    }
    void TearDown() override
    {
        ResetSampleFolders();
        if (player != nullptr)
            Destroy(player);
    }

    std::string File(const std::string& name) const { return folder + "/" + name; }

    /** Writes an instrument file and loads it. */
    bool LoadText(const std::string& text, const std::string& name = "instrument.sfz")
    {
        WriteText(File(name), text);
        return Load(player, File(name).c_str());
    }

    /** Renders `frames` frames of a voice; `finished` tells whether RenderVoice said it ended. */
    std::vector<float> Render(int voice, size_t frames, std::vector<float>* right = nullptr, bool* sounding = nullptr)
    {
        std::vector<float> left(frames), r(frames);
        bool still = true;
        for (size_t at = 0; at < frames; at += kBlock)
        {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, frames - at));
            still = RenderVoice(player, voice, left.data() + at, r.data() + at, n);
        }
        if (right != nullptr)
            *right = r;
        if (sounding != nullptr)
            *sounding = still;
        return left;
    }

    std::string folder;
    Messages messages;
    Player* player = nullptr;
};
} // namespace playertest
