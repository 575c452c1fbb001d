// Sample streaming over a piano-sized library (88 keys x 3 velocity layers of
// stereo 24-bit 48 kHz WAVs, written once into the build tree by
// make_sample_library.sh; $ORVELLA_SAMPLE_LIBRARY_SECONDS sets their length,
// 12 s by default, 871 MB): the time a load takes until the instrument plays
// and the process's resident memory after it and while 16 voices play; the
// per-voice cost of 64 voices streaming different samples against the same
// voices held whole; and reading a streamed stretch through libsndfile
// against reading it from a memory map.
//
// The voice benchmarks keep to real time (the streaming thread reads at the
// pace of playback): only the rendering is timed.

#include <sfzplayer/SfzPlayer.h>

#include "LibSndFile.h"
#include "LibSndFileLoader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace sfz = Quilvane::SfzPlayer;

constexpr std::uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
const auto kBlockTime = std::chrono::nanoseconds(static_cast<std::int64_t>(kBlock * 1e9 / kRate));

/** A counter of seconds per `count` things (count x 1e-9: nanoseconds per thing). */
benchmark::Counter TimePer(double count)
{
    return benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The library's folder, written on first use; empty when it cannot be. */
const std::string& Library()
{
    static const std::string folder = [] {
        const char* seconds = std::getenv("ORVELLA_SAMPLE_LIBRARY_SECONDS");
        const std::string length = seconds != nullptr && *seconds != '\0' ? seconds : "12";
        const std::string made = std::string(ORVELLA_SAMPLE_LIBRARY_DIR) + "-" + length + "s";
        const std::string command =
            std::string("'") + ORVELLA_SAMPLE_LIBRARY_SCRIPT + "' '" + made + "' '" + length + "'";
        if (std::system(command.c_str()) != 0)
            return std::string();
        // 64 different files, one per key from 21, for the voice benchmarks.
        std::ofstream voices(made + "/Voices64.sfz");
        for (int key = 21; key < 21 + 64; ++key)
            voices << "<region> sample=k" << key << "_v3.wav key=" << key << " amp_veltrack=0\n";
        sfz::SetSampleFolders({made});
        return made;
    }();
    return folder;
}

double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}

sfz::Player* LoadPlayer(benchmark::State& state, const std::string& instrument, std::uint32_t polyphony,
                        std::uint32_t preload)
{
    if (Library().empty())
    {
        state.SkipWithError("the sample library could not be written (sox?)");
        return nullptr;
    }
    sfz::SetStreaming(true);
    sfz::SetPreloadFrames(preload);
    sfz::Player* player = sfz::Create(polyphony, 4096, 32);
    sfz::SetDSPSettings(player, kBlock, 0, kRate);
    const bool loaded = sfz::Load(player, (Library() + "/" + instrument).c_str());
    sfz::SetPreloadFrames(0);
    sfz::SetStreaming(false);
    if (!loaded)
    {
        state.SkipWithError("the instrument did not load");
        sfz::Destroy(player);
        return nullptr;
    }
    return player;
}

/** Load to playable and resident memory; arg 1 holds every sample whole (as before streaming). */
void BM_LoadLibrary(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    if (Library().empty())
    {
        state.SkipWithError("the sample library could not be written (sox?)");
        return;
    }
    double loadSeconds = 0.0, afterLoad = 0.0, growth = 0.0, secondGrowth = 0.0, peak = 0.0;
    std::uint64_t underruns = 0;
    for (auto _ : state)
    {
        const double before = ResidentMiB();
        const auto start = std::chrono::steady_clock::now();
        sfz::Player* player = LoadPlayer(state, "Library.sfz", 16, whole ? sfz::kPreloadWhole : 0);
        if (player == nullptr)
            return;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        loadSeconds = took.count();
        state.SetIterationTime(loadSeconds);
        afterLoad = ResidentMiB();
        growth = afterLoad - before;
        // A second instance loading the same library shares its samples.
        sfz::Player* second = LoadPlayer(state, "Library.sfz", 16, whole ? sfz::kPreloadWhole : 0);
        if (second == nullptr)
            return;
        secondGrowth = ResidentMiB() - afterLoad;
        sfz::Destroy(second);
        // 16 voices over the keyboard at three velocities, for two seconds in real time.
        peak = afterLoad;
        for (int v = 0; v < 16; ++v)
            sfz::StartVoice(player, v, 24 + 5 * v, 30 + 40 * (v % 3));
        std::vector<float> left(kBlock), right(kBlock);
        auto next = std::chrono::steady_clock::now();
        for (int block = 0; block < static_cast<int>(2.0 * kRate / kBlock); ++block)
        {
            for (int v = 0; v < 16; ++v)
                sfz::RenderVoice(player, v, left.data(), right.data(), kBlock);
            if (block % 16 == 0)
                peak = std::max(peak, ResidentMiB());
            next += kBlockTime;
            std::this_thread::sleep_until(next);
        }
        underruns = sfz::UnderrunCount(player);
        sfz::Destroy(player);
    }
    state.counters["load_s"] = loadSeconds;
    state.counters["resident_MiB_after_load"] = afterLoad;
    state.counters["load_growth_MiB"] = growth;
    state.counters["resident_MiB_peak_16_voices"] = peak;
    state.counters["second_instance_growth_MiB"] = secondGrowth;
    state.counters["underruns"] = static_cast<double>(underruns);
}
BENCHMARK(BM_LoadLibrary)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/** 64 voices of different samples; arg 0 streamed, 1 held whole. */
void BM_SixtyFourVoices(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    sfz::Player* player = LoadPlayer(state, "Voices64.sfz", 64, whole ? sfz::kPreloadWhole : 0);
    if (player == nullptr)
        return;
    constexpr int kVoices = 64;
    for (int v = 0; v < kVoices; ++v)
    {
        sfz::StartVoice(player, v, 21 + v, 100);
        sfz::SetVoicePitch(player, v, 7.0f * static_cast<float>(v % 10));
    }
    std::vector<float> left(kBlock), right(kBlock);
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int v = 0; v < kVoices; ++v)
        {
            sfz::RenderVoice(player, v, left.data(), right.data(), kBlock);
            benchmark::DoNotOptimize(left.data());
        }
        state.PauseTiming();
        for (int v = 0; v < kVoices; ++v)
            if (sfz::IsVoiceFinished(player, v))
                sfz::StartVoice(player, v, 21 + v, 100);
        next += kBlockTime;
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
    }
    const double samples = static_cast<double>(state.iterations()) * kBlock * kVoices;
    state.counters["ns_per_sample_voice"] = TimePer(samples * 1e-9);
    state.counters["underruns"] = static_cast<double>(sfz::UnderrunCount(player));
    sfz::Destroy(player);
}
BENCHMARK(BM_SixtyFourVoices)->Arg(0)->Arg(1)->Iterations(1500);

/** Today's load: every sample whole (run last: it leaves the process large). */
BENCHMARK(BM_LoadLibrary)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

using Quilvane::sf_count_t;
constexpr sf_count_t kChunk = 16384;

/** Reads a 12 s file's stretch past an 8192-frame head in ring-sized chunks
    to two float channels; arg 0 through libsndfile, arg 1 from a memory map. */
void BM_ReadStreamedStretch(benchmark::State& state)
{
    const bool mapped = state.range(0) != 0;
    if (Library().empty())
    {
        state.SkipWithError("the sample library could not be written (sox?)");
        return;
    }
    const std::string path = Library() + "/k60_v2.wav";
    std::vector<float> interleaved(kChunk * 2), left(kChunk), right(kChunk);
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        if (!mapped)
        {
            Quilvane::LibSndFile file;
            if (!file.Open(path.c_str(), Quilvane::SFM_READ) || !file.IsOpen())
            {
                state.SkipWithError("libsndfile cannot open the file");
                return;
            }
            Quilvane::LibSndFileLoader::Instance().sf_seek(file.GetHandle(), 8192, SEEK_SET);
            for (;;)
            {
                const sf_count_t read = file.ReadFloatFrames(interleaved.data(), kChunk);
                if (read <= 0)
                    break;
                for (sf_count_t i = 0; i < read; ++i)
                {
                    left[static_cast<size_t>(i)] = interleaved[static_cast<size_t>(2 * i)];
                    right[static_cast<size_t>(i)] = interleaved[static_cast<size_t>(2 * i + 1)];
                }
                frames += read;
                benchmark::DoNotOptimize(left.data());
            }
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat status
        {
        };
        ::fstat(fd, &status);
        const auto size = static_cast<size_t>(status.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED)
        {
            state.SkipWithError("the file cannot be mapped");
            return;
        }
        const auto* bytes = static_cast<const unsigned char*>(map);
        // The "data" chunk of a plain RIFF file (as sox writes it).
        size_t at = 12, dataAt = 0, dataBytes = 0;
        while (at + 8 <= size)
        {
            std::uint32_t length = 0;
            std::memcpy(&length, bytes + at + 4, 4);
            if (std::memcmp(bytes + at, "data", 4) == 0)
            {
                dataAt = at + 8;
                dataBytes = std::min<size_t>(length, size - dataAt);
                break;
            }
            at += 8 + length + (length & 1u);
        }
        const size_t total = dataBytes / 6;
        for (size_t first = 8192; first < total; first += kChunk)
        {
            const size_t count = std::min<size_t>(kChunk, total - first);
            const unsigned char* frame = bytes + dataAt + first * 6;
            for (size_t i = 0; i < count; ++i, frame += 6)
            {
                const auto l = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame[0]) << 8 |
                                                         static_cast<std::uint32_t>(frame[1]) << 16 |
                                                         static_cast<std::uint32_t>(frame[2]) << 24);
                const auto r = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame[3]) << 8 |
                                                         static_cast<std::uint32_t>(frame[4]) << 16 |
                                                         static_cast<std::uint32_t>(frame[5]) << 24);
                left[i] = static_cast<float>(l) * (1.0f / 2147483648.0f);
                right[i] = static_cast<float>(r) * (1.0f / 2147483648.0f);
            }
            frames += static_cast<std::int64_t>(count);
            benchmark::DoNotOptimize(left.data());
        }
        ::munmap(map, size);
    }
    state.counters["ns_per_frame"] = TimePer(static_cast<double>(frames) * 1e-9);
}
BENCHMARK(BM_ReadStreamedStretch)->Arg(0)->Arg(1);
} // namespace
