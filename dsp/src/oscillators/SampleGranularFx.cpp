#include "oscillators/SampleGranularFx.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr double kGranularFxPi = 3.14159265358979323846;
constexpr float kModeRatios[ResonatorBank::kLanes] = {1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 8.0f, 8.0f};
/** Only the first six lanes reach the output. */
constexpr float kModeGains[ResonatorBank::kLanes] = {1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0f, 0.0f};
constexpr float kMaxModeFrequency = 22000.0f;
} // namespace

void SvfCoefficients::SetFromG(float g, float k, bool isHighPass)
{
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    if (isHighPass)
    {
        m0 = 1.0f;
        m1 = -k;
        m2 = -1.0f;
    }
    else
    {
        m0 = 0.0f;
        m1 = 0.0f;
        m2 = 1.0f;
    }
}

void SvfCoefficients::Set(double cutoff, double sampleRate, float k, bool isHighPass)
{
    // Keep the cutoff below Nyquist so that tan stays finite at low rates.
    const double fc = std::min(cutoff, 0.49 * sampleRate);
    SetFromG(static_cast<float>(std::tan(kGranularFxPi * fc / sampleRate)), k, isHighPass);
}

void TiltFilter::Cutoffs(float x, double& lowPassHz, double& highPassHz)
{
    const double n = std::exp2(10.0 * static_cast<double>(x));
    lowPassHz = 20000.0 * std::min(n, 1.0);
    highPassHz = 20.0 * std::max(n, 1.0);
}

void TiltFilter::Update(float x, float sampleRate)
{
    double lp = 0.0;
    double hp = 0.0;
    Cutoffs(x, lp, hp);
    lowPass.Set(lp, sampleRate, kButterworthDamping, false);
    highPass.Set(hp, sampleRate, kButterworthDamping, true);
}

void TiltFilter::Process(float* samples, std::uint32_t n, std::uint32_t channel)
{
    SvfState& low = states[channel][0];
    SvfState& high = states[channel][1];
    for (std::uint32_t i = 0; i < n; ++i)
        samples[i] = high.Tick(highPass, low.Tick(lowPass, samples[i]));
}

void BitCrushSettings::SetDepth(float bits, float plainBits)
{
    const float levels = std::exp2(bits);
    scale = 0.5f * levels;
    offset = 1.0f / levels;
    step = 2.0f * offset;
    threshold = bits <= 8.0f ? 1.0f / 256.0f : std::exp2(-plainBits);
}

void BitCrushSettings::SetSampleRate(float fs)
{
    constexpr float kTwoPiFiveHz = 31.415928f;
    h = fs / (fs + kTwoPiFiveHz);
    a = (kTwoPiFiveHz - fs) / (fs + kTwoPiFiveHz);
}

namespace
{
/** The bit crusher's first stage on one sample: the DC blocker and the
    decimation (a ramp between decimated values, or a hold). */
float DecimateSample(float in, float period, float inversePeriod, const BitCrushSettings& s, BitCrushChannel& st)
{
    const float y = s.h * in + st.z;
    st.z = -(s.a * y + s.h * in);
    st.counter += 1.0f;
    if (st.counter > period)
    {
        while (st.counter > period)
            st.counter -= period;
        if (s.mode == 0)
            st.slope = (y - st.held) * inversePeriod;
        else
            st.held = y;
    }
    const float out = std::clamp(s.mode == 0 ? st.held + st.slope : st.held, -1.0f, 1.0f);
    st.held = out;
    return out;
}

/** The bit crusher's second stage on one sample: the mid-riser quantiser
    with its gate. */
float QuantiseSample(float out, const BitCrushSettings& s)
{
    float q = 0.0f;
    if (std::fabs(out) >= s.threshold)
    {
        const float o = out <= 0.0f ? -s.offset : s.offset;
        q = std::clamp(o + std::trunc(out * s.scale) * s.step, -1.0f, 1.0f);
    }
    return q;
}
} // namespace

void ApplyBitCrusher(float* left, float* right, std::uint32_t channelCount, std::uint32_t first, std::uint32_t end,
                     float period, float inversePeriod, const BitCrushSettings& s, BitCrushChannel* states,
                     std::uint32_t firstChannel, std::uint32_t channelLimit)
{
    const std::uint32_t lastChannel = channelCount == 1 ? 1 : channelLimit;
    if (firstChannel >= lastChannel || first >= end)
        return;
    if (period < 1.0f)
    {
        period = 1.0f;
        inversePeriod = 1.0f;
    }
    float* channels[2] = {left, right};
    for (std::uint32_t c = firstChannel; c < lastChannel; ++c)
    {
        float* x = channels[c];
        if (x == nullptr)
            continue;
        BitCrushChannel st = states[c];
        for (std::uint32_t i = first; i < end; ++i)
            x[i] = QuantiseSample(DecimateSample(x[i], period, inversePeriod, s, st), s);
        states[c] = st;
    }
}

void BuildScaleTable(std::int32_t mask, std::array<std::int32_t, 12>& table)
{
    if (mask <= 0 || mask > 4095)
        mask = 1;
    mask |= 1;
    for (std::int32_t pc = 0; pc < 12; ++pc)
        for (std::int32_t d = 0; d < 12; ++d)
        {
            const std::int32_t down = ((pc - d) % 12 + 12) % 12;
            const std::int32_t up = (pc + d) % 12;
            if ((mask >> down) & 1)
            {
                table[pc] = down;
                break;
            }
            if ((mask >> up) & 1)
            {
                table[pc] = up;
                break;
            }
        }
}

float RationalTan(float t)
{
    const float t2 = t * t;
    const float t4 = t2 * t2;
    const float t6 = t4 * t2;
    return t * (t6 - 378.0f * t4 + 17325.0f * t2 - 135135.0f) / (28.0f * t6 - 3150.0f * t4 + 62370.0f * t2 - 135135.0f);
}

void ResonatorBank::Tune(float fundamental, float inharmonicity, float q, float sampleRate)
{
    const float k = 1.0f / std::max(q, 1.0f);
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
    {
        const float exponent = std::clamp(inharmonicity * std::log(kModeRatios[lane]), -88.37626f, 88.37626f);
        const float f = std::clamp(fundamental * std::exp(exponent), 0.0f, kMaxModeFrequency);
        // The rational tangent holds below pi/2; keep the mode under Nyquist.
        const float theta = std::min(static_cast<float>(kGranularFxPi) * f / sampleRate, 1.55f);
        lanes[lane].SetFromG(RationalTan(theta), k, false);
        gains[lane] = kModeGains[lane];
    }
}

float ResonatorBank::Run(float x, std::uint32_t channel)
{
    float sum = 0.0f;
    auto& st = states[channel];
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
    {
        float band = 0.0f;
        st[lane].Tick(lanes[lane], x, band);
        sum += gains[lane] * band;
    }
    return sum * (1.0f / 6.0f);
}

void ResonatorBank::Clear()
{
    states = {};
    pairStates = {};
}
} // namespace Quilvane::dsp
