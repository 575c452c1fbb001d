#include "chromaly_shared/gui/WavetableFrames.h"

#include "dsp/WavetableShapes.h"

#include "LibSndFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
/** Sample frames read per call from a stereo file. */
constexpr std::uint32_t kReadBlock = 128;
} // namespace

WavetableFrames::WavetableFrames()
{
    UseBuiltIn();
}

void WavetableFrames::UseBuiltIn()
{
    const std::vector<float>& table = dsp::WavetableShapes::BuiltInTable();
    mSamples.assign(table.begin(), table.end());
    mFrameCount = dsp::WavetableShapes::kBuiltInFrameCount;
}

WavetableFrames::Outcome WavetableFrames::Load(const std::string& path)
{
    if (mLoaded && path == mPath)
        return mOutcome;
    mPath = path;
    mLoaded = true;
    if (path.empty())
        mOutcome = Outcome::kBuiltIn;
    else
        mOutcome = ReadFile(path) ? Outcome::kLoaded : Outcome::kFailed;
    if (mOutcome != Outcome::kLoaded)
        UseBuiltIn();
    return mOutcome;
}

bool WavetableFrames::ReadFile(const std::string& path)
{
    // Only a regular file is opened: a FIFO or a device named by a preset
    // would block the message thread.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error))
        return false;
    LibSndFile file;
    if (!file.Open(path.c_str(), SFM_READ) || !file.IsOpen())
    {
        file.Close();
        return false;
    }
    const SF_INFO info = file.GetInfo();
    const sf_count_t whole = info.frames / sf_count_t(kFrameSize);
    if (info.frames < 0 || info.channels < 1 || whole < 1)
    {
        file.Close();
        return false;
    }
    const auto frames = static_cast<std::uint32_t>(std::min<sf_count_t>(whole, kMaxFrames));
    const std::size_t total = std::size_t(frames) * kFrameSize;
    mSamples.assign(total, 0.0f);
    mFrameCount = frames;
    if (info.channels == 1)
    {
        file.ReadFloatFrames(mSamples.data(), static_cast<sf_count_t>(total));
    }
    else if (info.channels == 2)
    {
        float block[2 * kReadBlock];
        for (std::size_t done = 0; done < total;)
        {
            const auto want = static_cast<sf_count_t>(std::min<std::size_t>(kReadBlock, total - done));
            const sf_count_t got = file.ReadFloatFrames(block, want);
            if (got <= 0)
                break;
            for (sf_count_t k = 0; k < got; ++k)
                mSamples[done + std::size_t(k)] = block[2 * k];
            done += std::size_t(got);
        }
    }
    // More channels than two: the frames stay silent.
    file.Close();
    for (float& sample : mSamples)
        if (!std::isfinite(sample))
            sample = 0.0f;
    return true;
}

void WavetableFrames::Resample(const float* frame, std::uint32_t points, float* output)
{
    if (points == 0)
        return;
    const auto at = [frame](std::int64_t k) { return k >= 0 && k < std::int64_t(kFrameSize) ? frame[k] : 0.0f; };
    const float step = float(kFrameSize) / float(points);
    float p = 0.0f;
    for (std::uint32_t j = 0; j < points; ++j, p += step)
    {
        const auto n = static_cast<std::int64_t>(std::floor(p));
        const float t = p - float(n);
        const float c = at(n - 1), d = at(n), e = at(n + 1), f = at(n + 2);
        output[j] =
            d + t * ((e - c) / 2 + t * ((e + c) / 2 - d +
                                        t * (4.5f * (e - d) - 1.5f * (f - c) +
                                             t * (-7.5f * (e - d) + 2.5f * (f - c) + t * (3 * (e - d) + c - f)))));
    }
}

WavetableFrames::Choice WavetableFrames::Choose(float position, std::uint32_t frames, bool morph)
{
    Choice choice;
    if (frames == 0)
        return choice;
    const float clamped = std::max(0.0f, position);
    if (morph)
    {
        choice.mFrame = std::min(static_cast<std::uint32_t>(clamped), frames - 1);
        choice.mFraction = choice.mFrame + 1 < frames ? clamped - float(choice.mFrame) : 0.0f;
    }
    else if (frames > 1)
    {
        choice.mFrame = std::min(frames - 1, static_cast<std::uint32_t>(clamped * float(frames) / float(frames - 1)));
    }
    return choice;
}

std::string WavetableFrames::PathFromData(const std::string& bytes)
{
    const std::size_t end = std::min({bytes.find('\0'), bytes.size(), kMaxPathSize});
    return bytes.substr(0, end);
}

} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
