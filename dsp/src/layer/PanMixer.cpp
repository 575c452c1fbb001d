#include "layer/PanMixer.h"

#include "primitives/GainRamp.h"

#include <xmmintrin.h>

template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::PanMixer, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;

namespace Quilvane::Processor
{
namespace
{
/** Pan smoothing time in seconds (a 2 ms time constant). */
constexpr double kPanTime = 0.01;

std::vector<dsp::ModuleParam> PanParameters()
{
    std::vector<dsp::ModuleParam> params;
    // Continuous: the value is the position itself.
    for (const char* name : {"Part1Pan", "Part2Pan"})
        params.push_back(dsp::ModuleParam::InitContinuous(name));
    for (const char* name : {"PanLink", "Part1Stereo", "Part2Stereo"})
        params.push_back(dsp::ModuleParam::InitStepped(name, 2, 0.0f, 1.0f));
    return params;
}

/** A block's channels for the mix: outputs, both parts' inputs, their gains
    and the pan ramps. */
struct Groups
{
    float* left;
    float* right;
    const float* l1;
    const float* r1;
    const float* l2;
    const float* r2;
    const float* g1;
    const float* g2;
    const float* p1;
    const float* p2;
};

/** The pan law over `n` frames (whole groups of four). `Mono`: r1 is l1 and
    r2 is l2, read once. `Centred` (with `Mono`): both pans are 0.5, so the
    right side is the left one. */
template <bool Mono, bool Centred>
void MixGroups(const Groups& c, std::uint32_t n, bool settled1, bool settled2, float steadyPan1, float steadyPan2)
{
    static_assert(Mono || !Centred, "a centred mix reads mono parts");
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 steady1 = _mm_set1_ps(steadyPan1);
    const __m128 steady2 = _mm_set1_ps(steadyPan2);
    for (std::uint32_t i = 0; i < n; i += 4)
    {
        const __m128 a = _mm_loadu_ps(c.g1 + i);
        const __m128 b = _mm_loadu_ps(c.g2 + i);
        const __m128 pan1 = settled1 ? steady1 : _mm_load_ps(c.p1 + i);
        const __m128 pan2 = settled2 ? steady2 : _mm_load_ps(c.p2 + i);
        const __m128 partOne = _mm_mul_ps(a, _mm_loadu_ps(c.l1 + i));
        const __m128 partTwo = _mm_mul_ps(b, _mm_loadu_ps(c.l2 + i));
        const __m128 leftOne = _mm_mul_ps(partOne, _mm_sub_ps(one, pan1));
        const __m128 leftTwo = _mm_mul_ps(partTwo, _mm_sub_ps(one, pan2));
        const __m128 mixedLeft = _mm_mul_ps(two, _mm_add_ps(leftOne, leftTwo));
        if constexpr (Centred)
        {
            _mm_storeu_ps(c.left + i, mixedLeft);
            _mm_storeu_ps(c.right + i, mixedLeft);
            continue;
        }
        const __m128 rightOne = _mm_mul_ps(Mono ? partOne : _mm_mul_ps(a, _mm_loadu_ps(c.r1 + i)), pan1);
        const __m128 rightTwo = _mm_mul_ps(Mono ? partTwo : _mm_mul_ps(b, _mm_loadu_ps(c.r2 + i)), pan2);
        _mm_storeu_ps(c.left + i, mixedLeft);
        _mm_storeu_ps(c.right + i, _mm_mul_ps(two, _mm_add_ps(rightOne, rightTwo)));
    }
}
} // namespace

PanMixer::PanMixer(std::string moduleName) : UnitModule(std::move(moduleName), 8, 2, PanParameters())
{
    for (dsp::SmootherLPF& pan : mPan)
        pan.mTime = kPanTime;
}

void PanMixer::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mStride = (maxFrames + 3u) & ~3u;
    if (mStride == 0)
        dsp::AlignedFloatVector().swap(mPanBuffers);
    else
        dsp::ResizeZeroed(mPanBuffers, 2 * static_cast<std::size_t>(mStride));
    for (dsp::SmootherLPF& pan : mPan)
    {
        pan.mSampleRate = sampleRate;
        pan.mStepCount = 1;
        pan.UpdateCoefficients();
    }
}

void PanMixer::ResetImpl(bool)
{
    mPan[0].Reset(GetParameterValue(kPart1Pan));
    mPan[1].Reset(GetParameterValue(kPart2Pan));
}

bool PanMixer::ControlPass(const dsp::ProcessContext& context)
{
    const bool link = GetParameterValue(kPanLink) > 0.5f;
    const float pan1 = params[kPart1Pan].GetModulatedValue(context, 6);
    const float pan2 = link ? pan1 : params[kPart2Pan].GetModulatedValue(context, 7);
    mPan[0].SetTarget(pan1);
    mPan[1].SetTarget(pan2);
    if (changed[kPart1Stereo] != 0)
        mPartStereo[0] = GetParameterValue(kPart1Stereo) > 0.0f;
    if (changed[kPart2Stereo] != 0)
        mPartStereo[1] = GetParameterValue(kPart2Stereo) > 0.0f;
    return true;
}

bool PanMixer::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mStride);
    if (mPanBuffers.empty())
        return true;
    float* p1 = mPanBuffers.data();
    float* p2 = p1 + mStride;
    // A settled pan is one value for the whole block; a moving one ramps.
    const bool settled1 = IsSettled(mPan[0]);
    const bool settled2 = IsSettled(mPan[1]);
    if (!settled1)
        FillGainRamp(mPan[0], p1, frames);
    if (!settled2)
        FillGainRamp(mPan[1], p2, frames);
    const float steady1 = static_cast<float>(mPan[0].mTarget);
    const float steady2 = static_cast<float>(mPan[1].mTarget);
    const bool mono = !mPartStereo[0] && !mPartStereo[1];
    const bool centred = mono && settled1 && settled2 && steady1 == 0.5f && steady2 == 0.5f;
    mWroteStereo = !centred;
    const std::uint32_t n = frames & ~3u;
    float* left = context.Output(0);
    float* right = context.Output(1);
    const float* l1 = context.Input(0);
    const float* r1 = mPartStereo[0] ? context.Input(1) : l1;
    const float* l2 = context.Input(2);
    const float* r2 = mPartStereo[1] ? context.Input(3) : l2;
    const float* g1 = context.Input(4);
    const float* g2 = context.Input(5);
    if (n == 0 || left == nullptr || right == nullptr || l1 == nullptr || r1 == nullptr || l2 == nullptr ||
        r2 == nullptr || g1 == nullptr || g2 == nullptr)
        return true;
    // Four frames at a time, each lane the same operations in the same order
    // as one frame: 2 (a l1 (1 - p1) + b l2 (1 - p2)) and 2 (a r1 p1 + b r2 p2).
    // With both parts mono (r1 is l1, r2 is l2) the products a l1 and b l2
    // serve both sides; with both pans settled on the exact centre as well
    // (1 - 0.5 is 0.5 exactly) the right side is the left one to the bit.
    const Groups groups{left, right, l1, r1, l2, r2, g1, g2, p1, p2};
    if (centred)
        MixGroups<true, true>(groups, n, true, true, steady1, steady2);
    else if (mono)
        MixGroups<true, false>(groups, n, settled1, settled2, steady1, steady2);
    else
        MixGroups<false, false>(groups, n, settled1, settled2, steady1, steady2);
    return true;
}

bool PanMixer::IsStereo()
{
    if (GetParameterValue(kPart1Stereo) > 0.0f || GetParameterValue(kPart2Stereo) > 0.0f)
        return true;
    return static_cast<float>(mPan[0].mCurrent) != 0.5f || static_cast<float>(mPan[1].mCurrent) != 0.5f;
}

PanMixers::PanMixers() : ModuleCloner("Filter")
{
}
} // namespace Quilvane::Processor
