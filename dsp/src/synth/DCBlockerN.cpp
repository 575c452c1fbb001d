#include "synth/DCBlockerN.h"

#include <xmmintrin.h>

#include <cmath>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kBlockerLinearMapping = 1;
constexpr double kBlockerPi = 3.14159265358979323846;
} // namespace

template <std::uint32_t N>
DCBlockerN<N>::DCBlockerN(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount)
    : UnitModule(std::move(moduleName), inputCount, outputCount, [] {
          std::vector<ModuleParam> defaults;
          defaults.push_back(
              ModuleParam::InitMapped("ConfCutoff", kBlockerLinearMapping, false, 1.0f, 20.0f, 1.0f, 0.5f));
          return defaults;
      }())
{
}

template <std::uint32_t N>
void DCBlockerN<N>::UpdateCoefficients()
{
    mCutoff = GetParameterValue(0);
    const double fs = mSampleRate;
    const double fc = mCutoff;
    const double k = 2.0 * fs / (2.0 * kBlockerPi * fc);
    const double g = 1.0 / (k + 1.0);
    const auto b0 = static_cast<float>(k * g);
    const auto a1 = static_cast<float>((1.0 - k) * g);
    for (std::uint32_t c = 0; c < 4; ++c)
    {
        mB0[c] = c < N ? b0 : 0.0f;
        mB1[c] = c < N ? -b0 : 0.0f;
        mA1[c] = c < N ? a1 : 0.0f;
    }
    mState.fill(0.0f);
}

template <std::uint32_t N>
void DCBlockerN<N>::PrepareImpl(std::uint32_t, float sampleRate)
{
    mSampleRate = sampleRate;
    UpdateCoefficients();
}

template <std::uint32_t N>
void DCBlockerN<N>::ResetImpl(bool)
{
    mState.fill(0.0f);
}

template <std::uint32_t N>
bool DCBlockerN<N>::ControlPass(const ProcessContext&)
{
    if (changed[0] != 0)
        UpdateCoefficients();
    return true;
}

template <std::uint32_t N>
bool DCBlockerN<N>::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    if (frames == 0)
        return true;
    const float* in[4] = {};
    float* out[4] = {};
    for (std::uint32_t c = 0; c < N; ++c)
    {
        in[c] = context.Input(c);
        out[c] = context.Output(c);
    }
    // Transposed direct form II, all channels in the lanes of one register.
    const __m128 b0 = _mm_load_ps(mB0.data());
    const __m128 b1 = _mm_load_ps(mB1.data());
    const __m128 a1 = _mm_load_ps(mA1.data());
    __m128 state = _mm_load_ps(mState.data());
    const auto step = [&](__m128 x) {
        const __m128 y = _mm_add_ps(_mm_mul_ps(b0, x), state);
        state = _mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y));
        return y;
    };
    if constexpr (N == 2)
    {
        // Both channels there: the lanes are filled and read in registers.
        if (in[0] != nullptr && in[1] != nullptr && out[0] != nullptr && out[1] != nullptr)
        {
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                const __m128 y = step(_mm_unpacklo_ps(_mm_load_ss(in[0] + i), _mm_load_ss(in[1] + i)));
                _mm_store_ss(out[0] + i, y);
                _mm_store_ss(out[1] + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
            }
            _mm_store_ps(mState.data(), state);
            return true;
        }
    }
    alignas(16) float lanes[4] = {};
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        for (std::uint32_t c = 0; c < N; ++c)
            lanes[c] = in[c] != nullptr ? in[c][i] : 0.0f;
        _mm_store_ps(lanes, step(_mm_load_ps(lanes)));
        for (std::uint32_t c = 0; c < N; ++c)
            if (out[c] != nullptr)
                out[c][i] = lanes[c];
    }
    _mm_store_ps(mState.data(), state);
    return true;
}

template class DCBlockerN<2>;
} // namespace Quilvane::dsp
