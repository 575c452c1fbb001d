// Sample playback cost: the SFZ player rendering voices on its own, held in
// memory or (at the pace of playback, as the streaming thread reads) with
// the looped sample streamed, and the multi-sample engine's voice players
// (player, enhancers, filter) on top. Counters report nanoseconds per
// sample per voice.

#include "samplepart/MultiSampleEngine.h"

#include "BenchScratch.h"
#include "DspBenchRig.h"

#include <sfzplayer/SfzPlayer.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

/** A scratch folder holding a two-second 16-bit sine and an instrument playing it, looped. */
const std::string& Fixture()
{
    static const std::string folder = [] {
        const std::string made = (BenchScratch() / "sample-bench").string();
        std::filesystem::create_directories(made);
        const std::uint32_t frames = 88200, rate = 44100;
        std::ofstream wav(made + "/sine.wav", std::ios::binary);
        auto u32 = [&](std::uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
        wav.write("RIFF", 4);
        u32(36 + frames * 2);
        wav.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        wav.write("data", 4);
        u32(frames * 2);
        for (std::uint32_t i = 0; i < frames; ++i)
            u16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(16000.0 * std::sin(2.0 * M_PI * 441.0 * i / rate))));
        wav.close();
        std::ofstream(made + "/Bench.sfz")
            << "<region> sample=sine.wav pitch_keycenter=69 loop_mode=loop_continuous ampeg_attack=0.01\n";
        Quilvane::SfzPlayer::SetSampleFolders({made});
        return made;
    }();
    return folder;
}

void ReportPerSampleVoice(benchmark::State& state, std::int64_t voices)
{
    const double samples = static_cast<double>(state.iterations()) * kBlock * static_cast<double>(voices);
    // Inverted rate of (samples x 1e-9) per second: nanoseconds per sample.
    state.counters["ns_per_sample_voice"] = dspbench::TimePer(samples * 1e-9);
}

void BM_SfzPlayerVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    Quilvane::SfzPlayer::Player* player = Quilvane::SfzPlayer::Create(16, 4096, 32);
    Quilvane::SfzPlayer::SetDSPSettings(player, kBlock, 0, kRate);
    if (!Quilvane::SfzPlayer::Load(player, (Fixture() + "/Bench.sfz").c_str()))
    {
        state.SkipWithError("the instrument did not load");
        Quilvane::SfzPlayer::Destroy(player);
        return;
    }
    for (int v = 0; v < voices; ++v)
    {
        Quilvane::SfzPlayer::StartVoice(player, v, 48 + 3 * v, 100);
        Quilvane::SfzPlayer::SetVoicePitch(player, v, 7.0f * static_cast<float>(v));
    }
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
        for (int v = 0; v < voices; ++v)
        {
            Quilvane::SfzPlayer::RenderVoice(player, v, left.data(), right.data(), kBlock);
            benchmark::DoNotOptimize(left.data());
        }
    ReportPerSampleVoice(state, voices);
    Quilvane::SfzPlayer::Destroy(player);
}
BENCHMARK(BM_SfzPlayerVoices)->Arg(1)->Arg(8)->Arg(16);

/** The voices of BM_SfzPlayerVoices, one block every block's duration, only
    the rendering timed; arg 1: its looped sample streamed (loops of more
    than half a second stream), 0: held in memory. */
void BM_SfzPlayerVoicesInRealTime(benchmark::State& state)
{
    namespace sfz = Quilvane::SfzPlayer;
    const int voices = static_cast<int>(state.range(0));
    const bool streamed = state.range(1) != 0;
    sfz::SetStreaming(streamed);
    sfz::SetWholeLoopSeconds(0.5);
    sfz::Player* player = sfz::Create(16, 4096, 32);
    sfz::SetDSPSettings(player, kBlock, 0, kRate);
    const bool loaded = sfz::Load(player, (Fixture() + "/Bench.sfz").c_str());
    sfz::SetWholeLoopSeconds(0);
    sfz::SetStreaming(false);
    if (!loaded)
    {
        state.SkipWithError("the instrument did not load");
        sfz::Destroy(player);
        return;
    }
    for (int v = 0; v < voices; ++v)
    {
        sfz::StartVoice(player, v, 48 + 3 * v, 100);
        sfz::SetVoicePitch(player, v, 7.0f * static_cast<float>(v));
    }
    std::vector<float> left(kBlock), right(kBlock);
    const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(kBlock * 1e9 / kRate));
    auto next = std::chrono::steady_clock::now();
    double rendering = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int v = 0; v < voices; ++v)
        {
            sfz::RenderVoice(player, v, left.data(), right.data(), kBlock);
            benchmark::DoNotOptimize(left.data());
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        rendering += took;
        next += period;
        std::this_thread::sleep_until(next);
    }
    // The rendering's own time (the rate counters divide by processor time).
    state.counters["ns_per_sample_voice"] =
        rendering * 1e9 / (static_cast<double>(state.iterations()) * kBlock * static_cast<double>(voices));
    state.counters["underruns"] = static_cast<double>(sfz::UnderrunCount(player));
    sfz::Destroy(player);
}
BENCHMARK(BM_SfzPlayerVoicesInRealTime)->ArgsProduct({{1, 16}, {0, 1}})->Iterations(600)->UseManualTime();

void BM_MultiSampleEngineVoices(benchmark::State& state)
{
    const std::uint32_t voices = static_cast<std::uint32_t>(state.range(0));
    Quilvane::Processor::MultiSampleEngine engine("");
    engine.Prepare(kBlock, static_cast<float>(kRate));
    const std::string path = Fixture() + "/Bench.sfz";
    engine.SetInstrumentPath(static_cast<std::uint32_t>(path.size()), path.c_str(), 0);
    engine.StartPendingLoads();
    for (int i = 0; i < 500 && engine.mFullPool.State(0) != Quilvane::Processor::LoadState::Loaded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (engine.mFullPool.State(0) != Quilvane::Processor::LoadState::Loaded)
    {
        state.SkipWithError("the instrument did not load");
        return;
    }
    std::vector<std::vector<float>> outputs(32, std::vector<float>(kBlock));
    std::vector<float*> outputPointers, inputPointers(144, nullptr);
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
    Quilvane::dsp::ProcessContext context;
    context.inputs = inputPointers.data();
    context.inputCount = 144;
    context.outputs = outputPointers.data();
    context.outputCount = 32;
    context.frameCount = kBlock;
    std::vector<std::uint32_t> list;
    for (std::uint32_t v = 0; v < voices; ++v)
    {
        engine.StartVoice(v, static_cast<std::int32_t>(48 + 3 * v), 100, 0);
        engine.GetPlayer(v).SetParameterValue(Quilvane::Processor::SFZVoicePlayer::kFreq,
                                              static_cast<float>(440.0 * std::exp2((45.0 + 3 * v - 69.0) / 12.0)));
        list.push_back(v);
    }
    for (auto _ : state)
    {
        engine.ControlPass(context);
        engine.AudioPass(context);
        engine.ProcessVoices(context, voices, list.data());
        benchmark::DoNotOptimize(outputs[0].data());
    }
    ReportPerSampleVoice(state, voices);
}
BENCHMARK(BM_MultiSampleEngineVoices)->Arg(1)->Arg(8)->Arg(16);
} // namespace
