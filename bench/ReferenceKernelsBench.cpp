// Reference kernels: plain, well-known forms of the jobs the engine does per
// voice, timed on the same core in the same run as the engine's figures, so
// that those figures can be stated as ratios that hold from one machine to
// the next (bench/engine_figures.py). 48 kHz, 128-frame blocks; the
// "per_voice_sample" counter (seconds, printed with an SI prefix) is the CPU
// time per voice and output sample.
//
// - Ref_ScalarSaw: a naive saw from a phase accumulator, one voice.
// - Ref_Biquad: a low-pass biquad (the audio-EQ cookbook's coefficients,
//   transposed direct form II) over noise, one channel.
// - Ref_PolyBlepSaw4: a saw with the two-sample polynomial band-limited step
//   correction (polyBLEP), four voices in the four lanes of one SSE register.
// - Ref_DpwLadderVoice: a virtual-analog voice built as the published
//   algorithms describe it: a second-order differentiated parabolic wave
//   (DPW) saw at twice the sample rate, a 24 dB/octave zero-delay-feedback
//   ladder low-pass (four trapezoidal one-pole stages with the feedback
//   solved in closed form) at that rate, then a half-band FIR back down.
//   Four voices in the lanes of one SSE register.

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstddef>

namespace
{
constexpr std::uint32_t kBlock = 128;
constexpr float kRate = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

/** Runs `block` (filling kBlock samples of `lanes` voices) and sets the per
    voice-sample counter. */
template <typename Block>
void RunKernel(benchmark::State& state, std::uint32_t lanes, Block&& block)
{
    for (auto _ : state)
        block();
    const double samples = double(state.iterations()) * kBlock * lanes;
    state.counters["per_voice_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Ref_ScalarSaw(benchmark::State& state)
{
    alignas(16) std::array<float, kBlock> out{};
    float phase = 0.0f;
    const float increment = 220.0f / kRate;
    RunKernel(state, 1, [&] {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
            out[i] = 2.0f * phase - 1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

void Ref_Biquad(benchmark::State& state)
{
    alignas(16) std::array<float, kBlock> in{};
    alignas(16) std::array<float, kBlock> out{};
    std::uint32_t seed = 12345;
    for (float& x : in)
    {
        seed = seed * 1664525u + 1013904223u;
        x = float(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    // Cookbook low-pass, 2 kHz, Q 0.707.
    const double w0 = 2.0 * kPi * 2000.0 / kRate;
    const double alpha = std::sin(w0) / (2.0 * 0.70710678);
    const double a0 = 1.0 + alpha;
    const float b0 = float((1.0 - std::cos(w0)) / 2.0 / a0), b1 = float((1.0 - std::cos(w0)) / a0), b2 = b0;
    const float a1 = float(-2.0 * std::cos(w0) / a0), a2 = float((1.0 - alpha) / a0);
    float z1 = 0.0f, z2 = 0.0f;
    RunKernel(state, 1, [&] {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            const float x = in[i];
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[i] = y;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

void Ref_PolyBlepSaw4(benchmark::State& state)
{
    alignas(16) std::array<float, 4 * kBlock> out{};
    const __m128 increment = _mm_setr_ps(110.0f / kRate, 164.8f / kRate, 220.0f / kRate, 277.2f / kRate);
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), increment);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    __m128 phase = _mm_setr_ps(0.0f, 0.25f, 0.5f, 0.75f);
    RunKernel(state, 4, [&] {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            phase = _mm_add_ps(phase, increment);
            phase = _mm_sub_ps(phase, _mm_and_ps(_mm_cmpge_ps(phase, one), one));
            __m128 y = _mm_sub_ps(_mm_mul_ps(two, phase), one);
            // Just after the step (t < dt): t' = t/dt, correction 2t' - t'^2 - 1.
            const __m128 after = _mm_mul_ps(phase, inverse);
            const __m128 afterC = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(two, after), _mm_mul_ps(after, after)), one);
            // Just before it (t > 1 - dt): t' = (t - 1)/dt, correction t'^2 + 2t' + 1.
            const __m128 before = _mm_mul_ps(_mm_sub_ps(phase, one), inverse);
            const __m128 beforeC = _mm_add_ps(_mm_add_ps(_mm_mul_ps(before, before), _mm_mul_ps(two, before)), one);
            const __m128 isAfter = _mm_cmplt_ps(phase, increment);
            const __m128 isBefore = _mm_cmpgt_ps(phase, _mm_sub_ps(one, increment));
            y = _mm_sub_ps(y, _mm_or_ps(_mm_and_ps(isAfter, afterC), _mm_and_ps(isBefore, beforeC)));
            _mm_store_ps(out.data() + 4 * i, y);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

/** A symmetric half-band low-pass of `kTaps` taps (windowed sinc, Blackman
    window): every other tap but the centre is zero. */
constexpr int kHalfBandTaps = 31;
std::array<float, kHalfBandTaps> HalfBand()
{
    std::array<float, kHalfBandTaps> taps{};
    const int centre = kHalfBandTaps / 2;
    for (int n = 0; n < kHalfBandTaps; ++n)
    {
        const int m = n - centre;
        const double sinc = m == 0 ? 0.5 : std::sin(kPi * m / 2.0) / (kPi * m);
        const double window = 0.42 - 0.5 * std::cos(2.0 * kPi * n / (kHalfBandTaps - 1)) +
                              0.08 * std::cos(4.0 * kPi * n / (kHalfBandTaps - 1));
        taps[n] = float(sinc * window);
    }
    return taps;
}

void Ref_DpwLadderVoice(benchmark::State& state)
{
    constexpr std::uint32_t kOver = 2 * kBlock;
    constexpr int kHistory = kHalfBandTaps - 1;
    const float overRate = 2.0f * kRate;
    const std::array<float, 4> frequencies{110.0f, 164.8f, 220.0f, 277.2f};
    alignas(16) std::array<float, 4> increments{}, scales{};
    for (int lane = 0; lane < 4; ++lane)
    {
        increments[lane] = frequencies[lane] / overRate;
        // DPW2: differentiate the parabola x^2 of the naive saw x, scaled by
        // fs / (4 f (1 - f / fs)).
        scales[lane] = overRate / (4.0f * frequencies[lane] * (1.0f - increments[lane]));
    }
    const __m128 increment = _mm_load_ps(increments.data()), dpwScale = _mm_load_ps(scales.data());
    // Ladder: 1.5 kHz at the oversampled rate, feedback 2 (of 4 for self-oscillation).
    const float g = float(std::tan(kPi * 1500.0 / overRate));
    const float Gs = g / (1.0f + g);
    const float k = 2.0f;
    const __m128 G = _mm_set1_ps(Gs), beta = _mm_set1_ps(1.0f / (1.0f + g));
    const __m128 G2 = _mm_set1_ps(Gs * Gs), G3 = _mm_set1_ps(Gs * Gs * Gs), G4 = _mm_set1_ps(Gs * Gs * Gs * Gs);
    const __m128 feedback = _mm_set1_ps(k), solve = _mm_set1_ps(1.0f / (1.0f + k * Gs * Gs * Gs * Gs));
    const __m128 gain = _mm_set1_ps(1.0f + k); // keeps the pass-band level
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    const std::array<float, kHalfBandTaps> taps = HalfBand();

    // Four voices' oversampled output, lane-interleaved, behind the FIR's history.
    alignas(16) std::array<float, 4 * (kHistory + kOver)> over{};
    alignas(16) std::array<float, 4 * kBlock> out{};
    __m128 phase = _mm_setzero_ps(), previous = _mm_setzero_ps();
    __m128 s1 = _mm_setzero_ps(), s2 = s1, s3 = s1, s4 = s1;
    RunKernel(state, 4, [&] {
        float* x = over.data() + 4 * kHistory;
        for (std::uint32_t i = 0; i < kOver; ++i)
        {
            phase = _mm_add_ps(phase, increment);
            phase = _mm_sub_ps(phase, _mm_and_ps(_mm_cmpge_ps(phase, one), one));
            const __m128 naive = _mm_sub_ps(_mm_mul_ps(two, phase), one);
            const __m128 parabola = _mm_mul_ps(naive, naive);
            const __m128 saw = _mm_mul_ps(_mm_sub_ps(parabola, previous), dpwScale);
            previous = parabola;
            // y4 = G^4 u + S with u = saw - k y4, solved for y4.
            const __m128 S = _mm_mul_ps(beta, _mm_add_ps(_mm_add_ps(_mm_mul_ps(G3, s1), _mm_mul_ps(G2, s2)),
                                                         _mm_add_ps(_mm_mul_ps(G, s3), s4)));
            const __m128 y4 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(G4, saw), S), solve);
            const __m128 u = _mm_sub_ps(saw, _mm_mul_ps(feedback, y4));
            __m128 v = _mm_mul_ps(_mm_sub_ps(u, s1), G);
            const __m128 y1 = _mm_add_ps(v, s1);
            s1 = _mm_add_ps(y1, v);
            v = _mm_mul_ps(_mm_sub_ps(y1, s2), G);
            const __m128 y2 = _mm_add_ps(v, s2);
            s2 = _mm_add_ps(y2, v);
            v = _mm_mul_ps(_mm_sub_ps(y2, s3), G);
            const __m128 y3 = _mm_add_ps(v, s3);
            s3 = _mm_add_ps(y3, v);
            v = _mm_mul_ps(_mm_sub_ps(y3, s4), G);
            const __m128 y = _mm_add_ps(v, s4);
            s4 = _mm_add_ps(y, v);
            _mm_store_ps(x + 4 * i, _mm_mul_ps(gain, y));
        }
        // Half-band decimation: the centre tap and the odd taps around it.
        constexpr int c = kHalfBandTaps / 2;
        for (std::uint32_t j = 0; j < kBlock; ++j)
        {
            const float* w = over.data() + 4 * (2 * j + 1);
            __m128 sum = _mm_mul_ps(_mm_set1_ps(taps[c]), _mm_load_ps(w + 4 * c));
            for (int t = 1; t <= c; t += 2)
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(taps[c + t]), _mm_add_ps(_mm_load_ps(w + 4 * (c + t)),
                                                                                      _mm_load_ps(w + 4 * (c - t)))));
            _mm_store_ps(out.data() + 4 * j, sum);
        }
        for (std::size_t t = 0; t < 4 * kHistory; ++t)
            over[t] = over[4 * kOver + t];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}
} // namespace

BENCHMARK(Ref_ScalarSaw)->MinTime(0.5);
BENCHMARK(Ref_Biquad)->MinTime(0.5);
BENCHMARK(Ref_PolyBlepSaw4)->MinTime(0.5);
BENCHMARK(Ref_DpwLadderVoice)->MinTime(0.5);
