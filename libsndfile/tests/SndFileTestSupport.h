#pragma once
// Helpers shared by the libsndfile binding's tests: a scratch folder, sound
// files made by sox, measurements of what was decoded and a capture of log lines.

#include "CLog.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace sndtest
{
/** The scratch folder of this test process (testsupport::ScratchRoot). The
    first call also points HOME and the XDG folders into it, so that nothing
    the code under test looks up reaches the real user's folders. */
inline const std::string& ScratchFolder()
{
    static const std::string& folder = []() -> const std::string& {
        const std::string& root = testsupport::ScratchRoot();
        for (const char* sub : {"home", "data", "config"})
            std::filesystem::create_directories(root + "/" + sub);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        return root;
    }();
    return folder;
}

inline std::string ScratchPath(const std::string& name)
{
    return ScratchFolder() + "/" + name;
}

inline bool HaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/** Runs a shell command and returns its standard output. */
inline std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

#define SNDTEST_REQUIRE_SOX()                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        SKIP_WITHOUT(::sndtest::HaveTool("sox") && ::sndtest::HaveTool("soxi"), "sox/soxi");                           \
    } while (0)

/** Makes a sound file with sox: `sox -n <format> <path> synth <synth>`; the path. */
inline std::string MakeSoxFile(const std::string& name, const std::string& format, const std::string& synth)
{
    const std::string path = ScratchPath(name);
    const std::string command = "sox -n " + format + " '" + path + "' synth " + synth + " 2>&1";
    const std::string output = Capture(command);
    EXPECT_TRUE(std::filesystem::exists(path)) << command << "\n" << output;
    return path;
}

/** What soxi reports about a file. */
struct SoxInfo
{
    long long frames = 0;
    int rate = 0;
    int channels = 0;
};

inline SoxInfo Soxi(const std::string& path)
{
    SoxInfo info;
    info.frames = std::atoll(Capture("soxi -s '" + path + "'").c_str());
    info.rate = std::atoi(Capture("soxi -r '" + path + "'").c_str());
    info.channels = std::atoi(Capture("soxi -c '" + path + "'").c_str());
    return info;
}

/** The pitch of a tone from its upward zero crossings, in Hz. */
inline double ZeroCrossingFrequency(const std::vector<float>& samples, double rate)
{
    size_t crossings = 0;
    size_t first = 0;
    size_t last = 0;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

inline double Rms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

/** Checks that `samples` carry a sine of `frequency` Hz and peak `amplitude`. */
inline void ExpectTone(const std::vector<float>& samples, double rate, double frequency, double amplitude,
                       const std::string& what = "")
{
    EXPECT_NEAR(ZeroCrossingFrequency(samples, rate), frequency, frequency * 0.005) << what;
    EXPECT_NEAR(Rms(samples), amplitude / std::sqrt(2.0), amplitude * 0.02) << what;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void AppendLE32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/** Appends a "smpl" chunk with one forward loop to a RIFF/WAVE file and fixes
    the RIFF size. `loopEnd` is the loop's last frame, as the chunk stores it. */
inline void AppendSmplChunk(const std::string& path, uint32_t unityNote, uint32_t loopStart, uint32_t loopEnd)
{
    std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 12u);
    ASSERT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    if (bytes.size() % 2)
        bytes.push_back('\0');
    bytes += "smpl";
    AppendLE32(bytes, 36 + 24);
    for (uint32_t field : {0u, 0u, 20833u, unityNote, 0u, 0u, 0u, 1u, 0u})
        AppendLE32(bytes, field);
    for (uint32_t field : {0u, 0u, loopStart, loopEnd, 0u, 0u})
        AppendLE32(bytes, field);
    const auto riffSize = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>((riffSize >> (8 * i)) & 0xFF);
    WriteBytes(path, bytes);
}

/** A test whose scratch folder (and private HOME/XDG folders) exists. */
class ScratchTest : public ::testing::Test
{
protected:
    void SetUp() override { ScratchFolder(); }
};

/** Switches console logging on for the binding's categories and collects every
    line while it lives; logging is switched off again afterwards. */
class LogCapture : public CLog::Output
{
public:
    LogCapture()
    {
        Configure("LogInRelease 1\nLogOutputColors 0\naudio_engine debug\nsample debug\n");
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        Configure("# every output off\n");
    }

    /** False when this build's logger cannot be switched on, so lines can't be observed. */
    static bool Enabled() { return CLog::GetInstance()->IsEnabled("audio_engine", CLog::kError); }

    void Write(const std::string& line) override { mText += line; }
    const std::string& Text() const { return mText; }

private:
    static void Configure(const std::string& text)
    {
        const std::string conf = ScratchPath("capture.log.conf");
        WriteBytes(conf, text);
        CLog::GetInstance()->LoadConfLocked(conf, false, true);
    }

    std::string mText;
};

#define SNDTEST_REQUIRE_LOG(capture)                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(capture).Enabled())                                                                                      \
        {                                                                                                              \
            if (std::getenv("CI") != nullptr)                                                                          \
                FAIL() << "the logger cannot be switched on in this build";                                            \
            GTEST_SKIP() << "the logger cannot be switched on in this build";                                          \
        }                                                                                                              \
    } while (0)
} // namespace sndtest
