#pragma once
// Parameter smoothers: small objects, held by value inside the modules that
// use them, that move a value from where it is to a new target over a set
// time so that block-wise parameter changes do not click.

#include <cstdint>

namespace Quilvane::dsp
{
/** The interface of the smoothers, over the type in which they keep their
    state. Values go in and come out as float. */
template <class T>
class Smoother
{
public:
    virtual ~Smoother();

    /** Advances one step and answers the new current value. */
    virtual float Next() = 0;
    /** Sets the value to move towards. */
    virtual void SetTarget(float value);
    /** Jumps: target and current both become the value. */
    virtual void Reset(float value);
    /** Sets the current value and the target. */
    virtual void SetCurrentAndTarget(float current, float target);
    /** Recomputes the step or the decay after time, step count or sample rate
        (or a smoother's own settings) changed. */
    virtual void UpdateCoefficients() = 0;

    T mTarget = 0;
    T mCurrent = 0;
    /** Seconds that a move takes (each kind says what "a move" is). */
    T mTime;
    /** Samples that one `Next` stands for. */
    std::uint32_t mStepCount = 1;
    /** Hertz; 0 until the owner is prepared. */
    T mSampleRate = 0;

protected:
    explicit Smoother(T time) : mTime(time) {}
    Smoother(const Smoother&) = default;
    Smoother& operator=(const Smoother&) = default;
};

extern template class Smoother<float>;
extern template class Smoother<double>;

/** Slew-rate limiter: moves in straight lines, `mRate` per step, and lands
    exactly on the target. */
class SmootherSRL : public Smoother<float>
{
public:
    /** `time` is the seconds taken to travel `mDistance` (1.0 by default). */
    explicit SmootherSRL(float time);

    float Next() override;
    /** rate = distance × step count / (time × sample rate). */
    void UpdateCoefficients() override;

    /** Writes the next n values (what n calls of `Next` would give) into out
        and advances by as much. */
    void Process(float* out, std::uint32_t n);

    /** The value span travelled in `mTime`. Owners that want a fixed travel
        time whatever the jump set it to |target − current| before
        recomputing. */
    float mDistance = 1.0f;
    /** The value change per step. */
    float mRate = 0.0f;
};

/** Whether the limiter is still on its way to its target. */
inline bool IsMoving(const SmootherSRL& smoother)
{
    return smoother.mCurrent != smoother.mTarget;
}

/** One-pole low-pass: approaches the target exponentially, leaving e⁻⁵ of a
    jump after `mTime`, and snaps onto the target once the step is tiny. */
class SmootherLPF : public Smoother<double>
{
public:
    explicit SmootherLPF(double time = static_cast<double>(0.01f));

    float Next() override;
    /** Also sets the snap threshold for the new target when it changed. */
    void SetTarget(float value) override;
    /** d = exp(−5 × step count / (time × sample rate)), c = 1 − d, 1 / c, d⁴. */
    void UpdateCoefficients() override;

    /** The fraction of the remaining distance covered per step, 1 − d. */
    double mCoefficient = 0.0;
    double mReciprocal = 0.0;
    /** The decay over four steps, d⁴. */
    double mDecay4 = 0.0;
    double mSnapThreshold = 1e-12;

protected:
    /** Sets the target and its snap threshold, max(|target| × 1e-12, 1e-20):
        steps smaller than that land on the target. */
    void AssignTarget(double target);
    /** One step of the one-pole towards `goal`. */
    void StepTowards(double goal);
};

/** A `SmootherLPF` whose target itself moves in a straight line over
    `mInterpLength` steps (the prepared block size): after `SetTarget` an
    intermediate target walks to the new target in equal steps and the
    one-pole follows it. */
class SmootherInterpLPF : public SmootherLPF
{
public:
    SmootherInterpLPF();

    float Next() override;
    void SetTarget(float value) override;
    /** Stops any ramp: the value stays at `value` from the next step on. */
    void Reset(float value) override;
    void SetCurrentAndTarget(float current, float target) override;

    /** Sets the ramp length L (at least 1) and 1 / L. */
    void SetInterpolationLength(std::uint32_t length);

    /** Writes the next n values (what n calls of `Next` would give, computed
        in closed form) into out and advances by as much. */
    void Process(float* out, std::uint32_t n);

    std::uint32_t mInterpLength = 1;
    double mInterpReciprocal = 1.0;
    /** Steps of the running ramp taken so far; L − 1 when no ramp runs. */
    std::uint32_t mRampCounter = 0;
    double mRampIncrement = 0.0;
    /** The point the one-pole follows. */
    double mIntermediateTarget = 0.0;

private:
    bool RampRunning() const { return mRampCounter + 1 < mInterpLength; }
    /** Starts a ramp of the intermediate target from `from` to the target. */
    void StartRamp(double from);
    void StopRamp();
};
} // namespace Quilvane::dsp
