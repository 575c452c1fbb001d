#include "effects/EffectTools.h"

#include <algorithm>

namespace Quilvane::dsp::fx
{
const float kEchoSyncNotes[9] = {1.0f / 32.0f, 1.0f / 16.0f, 1.0f / 8.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

ModuleParam Mapped(const std::string& name, std::uint32_t type, float minimum, float maximum, float order)
{
    return ModuleParam::InitMapped(name, type, false, minimum, maximum, order, 0.5f);
}

void SetUpSmoother(Smoother<double>& smoother, double time, float sampleRate, std::uint32_t stepCount)
{
    smoother.mTime = time;
    smoother.mSampleRate = sampleRate;
    smoother.mStepCount = std::max<std::uint32_t>(stepCount, 1);
    smoother.UpdateCoefficients();
}

void SetUpSmoother(SmootherInterpLPF& smoother, double time, float sampleRate, std::uint32_t length)
{
    SetUpSmoother(static_cast<Smoother<double>&>(smoother), time, sampleRate, 1);
    smoother.SetInterpolationLength(std::max<std::uint32_t>(length, 1));
}

void SetUpSlew(SmootherSRL& limiter, float time, float span, float sampleRate, std::uint32_t stepCount)
{
    limiter.mTime = time;
    limiter.mDistance = span;
    limiter.mSampleRate = sampleRate;
    limiter.mStepCount = std::max<std::uint32_t>(stepCount, 1);
    limiter.UpdateCoefficients();
}

void FillSmoothed(SmootherLPF& smoother, float* out, std::uint32_t n)
{
    if (smoother.mCurrent == smoother.mTarget)
    {
        std::fill(out, out + n, static_cast<float>(smoother.mCurrent));
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = smoother.Next();
}

namespace
{
struct Angle
{
    double cosw;
    double alpha;
};

Angle AngleOf(double f, double sampleRate, double alphaScale)
{
    const double w = 6.2831855 * f / sampleRate;
    return {std::cos(w), std::sin(w) * alphaScale};
}

void Store(BiquadCoefficients& c, double b0, double b1, double b2, double a0, double a1, double a2)
{
    c.b0 = static_cast<float>(b0 / a0);
    c.b1 = static_cast<float>(b1 / a0);
    c.b2 = static_cast<float>(b2 / a0);
    c.a1 = static_cast<float>(a1 / a0);
    c.a2 = static_cast<float>(a2 / a0);
}
} // namespace

void BiquadCoefficients::SetLowPass(double f, double sampleRate, double alphaScale)
{
    const Angle a = AngleOf(f, sampleRate, alphaScale);
    Store(*this, (1 - a.cosw) / 2, 1 - a.cosw, (1 - a.cosw) / 2, 1 + a.alpha, -2 * a.cosw, 1 - a.alpha);
}

void BiquadCoefficients::SetHighPass(double f, double sampleRate, double alphaScale)
{
    const Angle a = AngleOf(f, sampleRate, alphaScale);
    Store(*this, (1 + a.cosw) / 2, -(1 + a.cosw), (1 + a.cosw) / 2, 1 + a.alpha, -2 * a.cosw, 1 - a.alpha);
}

void BiquadCoefficients::SetHighShelf(double f, double sampleRate, double alphaScale, double amplitude)
{
    const double A = amplitude;
    const Angle a = AngleOf(f, sampleRate, alphaScale);
    const double s = 2 * std::sqrt(A) * a.alpha;
    Store(*this, A * ((A + 1) + (A - 1) * a.cosw + s), -2 * A * ((A - 1) + (A + 1) * a.cosw),
          A * ((A + 1) + (A - 1) * a.cosw - s), (A + 1) - (A - 1) * a.cosw + s, 2 * ((A - 1) - (A + 1) * a.cosw),
          (A + 1) - (A - 1) * a.cosw - s);
}
} // namespace Quilvane::dsp::fx
