// Speed of the vector-maths layer (real FFT round trips at the wavetable and
// convolution lengths, the FIR head) and of the unison's per-block work.

#include "ipps.h"
#include "oscillators/Unison.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
void FillRandom(float* p, int n)
{
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        p[i] = dist(engine);
}

void BM_RealFftRoundTrip(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int n = 1 << order;
    int specSize = 0, initSize = 0, workSize = 0;
    ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &initSize, &workSize);
    Ipp8u* specMemory = ippsMalloc_8u(specSize);
    Ipp8u* work = ippsMalloc_8u(workSize);
    IppsFFTSpec_R_32f* setup = nullptr;
    ippsFFTInit_R_32f(&setup, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, specMemory, nullptr);
    Ipp32f* data = ippsMalloc_32f(n + 2);
    FillRandom(data, n);
    for (auto _ : state)
    {
        ippsFFTFwd_RToCCS_32f_I(data, setup, work);
        ippsFFTInv_CCSToR_32f_I(data, setup, work);
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * n);
    ippsFree(data);
    ippsFree(work);
    ippsFree(specMemory);
}
BENCHMARK(BM_RealFftRoundTrip)->Arg(12)->Arg(15)->Arg(17);

void BM_FirHead(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const int block = 256;
    int specSize = 0, bufSize = 0;
    ippsFIRSRGetSize(taps, ipp32f, &specSize, &bufSize);
    auto* setup = reinterpret_cast<IppsFIRSpec_32f*>(ippsMalloc_8u(specSize));
    Ipp8u* buffer = ippsMalloc_8u(bufSize);
    std::vector<float> h(static_cast<std::size_t>(taps)), in(block), out(block), delay(static_cast<std::size_t>(taps));
    FillRandom(h.data(), taps);
    FillRandom(in.data(), block);
    ippsFIRSRInit_32f(h.data(), taps, ippAlgAuto, setup);
    for (auto _ : state)
    {
        ippsFIRSR_32f(in.data(), out.data(), block, setup, delay.data(), delay.data(), buffer);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    ippsFree(setup);
    ippsFree(buffer);
}
BENCHMARK(BM_FirHead)->Arg(64)->Arg(512);

void BM_UnisonBlock(benchmark::State& state)
{
    using Quilvane::dsp::Unison;
    Unison unison(8);
    unison.SetParameterValue(Unison::kVoices, 8.0f);
    unison.SetParameterValue(Unison::kDetune, 0.5f);
    unison.SetParameterValue(Unison::kStereo, 1.0f);
    unison.Prepare(64, 48000.0f);
    Quilvane::dsp::ProcessContext context;
    context.frameCount = 64;
    for (auto _ : state)
    {
        Quilvane::dsp::RunModule(unison, context);
        benchmark::DoNotOptimize(unison.leftGains[7][63]);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_UnisonBlock);
} // namespace
