// The kernels built for several instruction sets: each form this machine
// runs, forced in turn, against the plain SSE2 form. Forms without fused
// multiply-adds round alike and must give the same samples; the fused forms
// of the SEM filter's recursion stay within the rounding its own test
// states (1e-4 of the output's peak).

#include "FilterTestSupport.h"
#include "ModuleHarness.h"

#include "filters/SemMultiModeFilter.h"
#include "SimdMath.h"
#include "framework/Smoothers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace Quilvane::dsp;
using harness::Value;
using simd::Form;

namespace
{
using filtertest::kRate;
using filtertest::Settings;
using filtertest::WhiteNoise;

constexpr Form kForms[] = {Form::kPlain, Form::kAvx, Form::kFma, Form::kAvx512};

const char* FormName(Form form)
{
    switch (form)
    {
    case Form::kPlain:
        return "plain";
    case Form::kAvx:
        return "AVX";
    case Form::kFma:
        return "FMA";
    case Form::kAvx512:
        return "AVX-512";
    }
    return "?";
}

/** Holds the kernels at `widest` for a scope. */
class FormLimit
{
public:
    explicit FormLimit(Form widest) { simd::LimitKernelForm(widest); }
    ~FormLimit() { simd::LimitKernelForm(Form::kAvx512); }
    FormLimit(const FormLimit&) = delete;
    FormLimit& operator=(const FormLimit&) = delete;
};

/** The forms this processor runs, narrowest first. */
std::vector<Form> FormsHere()
{
    std::vector<Form> forms;
    for (const Form form : kForms)
        if (form <= simd::ProcessorForm())
            forms.push_back(form);
    return forms;
}

/** An interpolating smoother's blocks over a run of targets: ramps cut by
    block ends, blocks of every length 1 to 13 (groups of four and left-over
    samples), settling and snapping. */
std::vector<float> SmootherBlocks()
{
    SmootherInterpLPF smoother;
    smoother.mTime = 0.004;
    smoother.mSampleRate = kRate;
    smoother.UpdateCoefficients();
    smoother.SetInterpolationLength(37);
    smoother.Reset(0.25f);
    const float targets[] = {1.0f, -0.5f, 0.0f, 3.0f, 3.0f, 1e-3f, -2.0f};
    std::vector<float> out;
    std::uint32_t length = 1;
    for (const float target : targets)
    {
        smoother.SetTarget(target);
        for (std::uint32_t frames = 0; frames < 600; frames += length, length = length % 13 + 1)
        {
            const std::size_t at = out.size();
            out.resize(at + length);
            smoother.Process(out.data() + at, length);
        }
    }
    return out;
}

/** A saw with noise through the SEM filter module at one setting. */
std::vector<float> SemRender(float cutoff, float resonance, float morph, float band)
{
    constexpr std::uint32_t kFrames = 24000;
    std::vector<float> saw(kFrames);
    const std::vector<float> noise = WhiteNoise(kFrames, 0.2f, 5);
    for (std::uint32_t i = 0; i < kFrames; ++i)
        saw[i] = 2.0f * std::fmod(float(i) * 110.0f / float(kRate), 1.0f) - 1.0f + noise[i];
    SemMultiModeFilter sem("S");
    sem.SetParamMapping(SemMultiModeFilter::kCutoff, 4, false, 20.0f, 20000.0f, 6.0f, 0.5f);
    sem.SetParameterValue(SemMultiModeFilter::kStereo, 0.0f);
    const harness::Rendered out = harness::Render(
        sem,
        {Value(SemMultiModeFilter::kCutoff, cutoff), Value(SemMultiModeFilter::kResonance, resonance),
         Value(SemMultiModeFilter::kMultiMode, morph), Value(SemMultiModeFilter::kBandPassSwitch, band)},
        Settings({saw, {}}, kFrames));
    return out[0];
}
} // namespace

TEST(KernelForm, LimitChoosesEachFormUpToTheProcessors)
{
    for (const Form form : kForms)
    {
        FormLimit limit(form);
        EXPECT_EQ(simd::KernelForm(), std::min(form, simd::ProcessorForm())) << FormName(form);
        EXPECT_EQ(simd::ProcessorHasAvx(), std::min(form, simd::ProcessorForm()) >= Form::kAvx) << FormName(form);
    }
    EXPECT_EQ(simd::KernelForm(), simd::ProcessorForm());
}

TEST(KernelForm, SmootherBlocksAreTheSameInEveryForm)
{
    std::vector<float> plain;
    {
        FormLimit limit(Form::kPlain);
        plain = SmootherBlocks();
    }
    ASSERT_GT(plain.size(), 4000u);
    for (const Form form : FormsHere())
    {
        FormLimit limit(form);
        EXPECT_EQ(SmootherBlocks(), plain) << FormName(form);
    }
}

TEST(KernelForm, SemFilterAgreesAcrossFormsWithinRounding)
{
    struct Case
    {
        float cutoff, resonance, morph, band;
    };
    const Case cases[] = {{500.0f, 0.3f, 0.0f, 0.0f},
                          {2000.0f, 1.0f, 0.0f, 0.0f},
                          {9000.0f, 0.6f, 1.0f, 0.0f},
                          {1200.0f, 0.85f, 0.4f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("cutoff " + std::to_string(c.cutoff) + " resonance " + std::to_string(c.resonance));
        std::vector<float> plain;
        {
            FormLimit limit(Form::kPlain);
            plain = SemRender(c.cutoff, c.resonance, c.morph, c.band);
        }
        float peak = 0.0f;
        for (const float x : plain)
            peak = std::max(peak, std::fabs(x));
        ASSERT_GT(peak, 0.05f);
        for (const Form form : FormsHere())
        {
            FormLimit limit(form);
            const std::vector<float> got = SemRender(c.cutoff, c.resonance, c.morph, c.band);
            ASSERT_EQ(got.size(), plain.size());
            if (form < Form::kFma)
            {
                // The eight-wide coefficient rows and the plain recursion
                // round as the four-wide ones do.
                EXPECT_EQ(got, plain) << FormName(form);
                continue;
            }
            float largest = 0.0f;
            for (std::size_t i = 0; i < got.size(); ++i)
                largest = std::max(largest, std::fabs(got[i] - plain[i]));
            EXPECT_LT(largest, 1e-4f * peak) << FormName(form);
            // Fused multiply-adds round differently: were the forms the same
            // kernel, the comparison would prove nothing.
            EXPECT_NE(got, plain) << FormName(form);
        }
    }
}
