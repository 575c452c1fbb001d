#pragma once
// The three small signal processors of the sample/granular oscillator: the
// tilt filter (a low-pass and a high-pass state-variable section in series),
// the bit crusher (DC blocker, decimator, mid-riser quantiser) and the
// resonator bank (six tuned band-pass modes). They hold no buffers of their
// own and allocate nothing; the oscillator owns and drives them.

#include <array>
#include <cstdint>

namespace Quilvane::dsp
{
/** Coefficients of one two-pole state-variable section: y = m0 x + m1 v1 + m2 v2. */
struct SvfCoefficients
{
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float m0 = 0.0f;
    float m1 = 0.0f;
    float m2 = 1.0f;

    /** g = tan(pi fc / fs) with damping k; `highPass` picks the weights
        (1, -k, -1), else (0, 0, 1). */
    void Set(double cutoff, double sampleRate, float k, bool highPass);
    /** The same from a ready g. */
    void SetFromG(float g, float k, bool highPass);
};

/** The two integrator states of a section for one channel. */
struct SvfState
{
    float ic1 = 0.0f;
    float ic2 = 0.0f;

    /** One sample through the section; `band` receives v1 (the band-pass). */
    float Tick(const SvfCoefficients& c, float x, float& band)
    {
        const float v3 = x - ic2;
        const float v1 = c.a1 * ic1 + c.a2 * v3;
        const float v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        band = v1;
        return c.m0 * x + c.m1 * v1 + c.m2 * v2;
    }
    float Tick(const SvfCoefficients& c, float x)
    {
        float band;
        return Tick(c, x, band);
    }
};

/** The tilt filter: a low-pass then a high-pass section, per channel. The
    value x in -1..1 sets the low-pass to min(20000 N, 20000) Hz and the
    high-pass to max(20 N, 20) Hz with N = 2^(10 x). */
struct TiltFilter
{
    static constexpr float kButterworthDamping = 1.4142071f;

    /** Recomputes both sections for x at the sample rate. */
    void Update(float x, float sampleRate);
    /** Filters n samples of one channel in place. */
    void Process(float* samples, std::uint32_t n, std::uint32_t channel);
    void Clear() { states = {}; }

    /** Cutoffs of a tilt value: low-pass and high-pass, in hertz. */
    static void Cutoffs(float x, double& lowPass, double& highPass);

    SvfCoefficients lowPass;
    SvfCoefficients highPass;
    /** [channel][0 low-pass, 1 high-pass]. */
    std::array<std::array<SvfState, 2>, 2> states{};
};

/** The running state of the bit crusher for one channel. */
struct BitCrushChannel
{
    /** DC-blocker state. */
    float z = 0.0f;
    float held = 0.0f;
    float slope = 0.0f;
    float counter = 0.0f;
};

/** The values the bit crusher shares between channels and grains. */
struct BitCrushSettings
{
    /** 0 ramp between decimated values, 1 hold. */
    std::int32_t mode = 0;
    /** 2^b / 2, 2^(1-b), 2^-b and the gate threshold. */
    float scale = 32768.0f;
    float step = 1.0f / 32768.0f;
    float offset = 1.0f / 65536.0f;
    float threshold = 1.0f / 65536.0f;
    /** DC blocker: y = h x + z, z = -(a y + h x). */
    float h = 1.0f;
    float a = 0.0f;

    /** The quantiser for bit depth `bits` (modulated) and the plain depth `plainBits`. */
    void SetDepth(float bits, float plainBits);
    /** The DC blocker of about 10 Hz at the output sample rate. */
    void SetSampleRate(float sampleRate);
};

/** Runs the bit crusher over samples [first, end) of the channels
    firstChannel..(channelCount == 1 ? 1 : channelLimit) - 1 in place, the
    state read at entry and written back at exit. */
void ApplyBitCrusher(float* left, float* right, std::uint32_t channelCount, std::uint32_t first, std::uint32_t end,
                     float period, float inversePeriod, const BitCrushSettings& settings, BitCrushChannel* states,
                     std::uint32_t firstChannel = 0, std::uint32_t channelLimit = 2);

/** A resonator: eight band-pass lanes (ratios 1, 2, 3, 4, 6, 8, 8, 8), of
    which six sound (gains 1, 1/2, 1/3, 1/4, 1/6, 1/8), plus the low-pass /
    high-pass pair that shapes a grain's input in granular mode. */
struct ResonatorBank
{
    static constexpr std::uint32_t kLanes = 8;
    static constexpr float kPairDamping = 0.7072136f;

    /** Tunes the modes to F r^h (each clamped to 0..22 kHz), sharpness Q. */
    void Tune(float fundamental, float inharmonicity, float q, float sampleRate);
    /** The wet output for one input sample of a channel. */
    float Run(float x, std::uint32_t channel);
    void Clear();

    std::array<SvfCoefficients, kLanes> lanes;
    std::array<float, kLanes> gains{};
    /** [channel][lane]. */
    std::array<std::array<SvfState, kLanes>, 2> states{};
    /** The pair's coefficients and per-channel states. */
    SvfCoefficients pairLow;
    SvfCoefficients pairHigh;
    std::array<std::array<SvfState, 2>, 2> pairStates{};
};

/** The pitch-quantisation table of a 12-bit scale mask: for each pitch
    class the pitch class (0 to 11) of the nearest scale note, searched with
    wrap-around, the lower one on a tie. The root is always in the scale; a
    mask of 0 or above 4095 means the root alone. Shared by the oscillators'
    "Quantize" options. */
void BuildScaleTable(std::int32_t mask, std::array<std::int32_t, 12>& table);

/** tan θ by its rational approximation, for 0 <= θ < π/2. */
float RationalTan(float theta);
} // namespace Quilvane::dsp
