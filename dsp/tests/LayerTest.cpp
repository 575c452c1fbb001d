// The layer voice chain's modules: pan mixer, voice killer, voice filter,
// equaliser, distortion and the insert effect slots, measured on what reaches
// their outputs. The layer itself is in LayerRenderTest.cpp.

#include "LayerTestRig.h"

using namespace layertest;

// ---------------------------------------------------------------------------
// Parameter layout

TEST(LayerParameters, NamesAtTheirIds)
{
    Layer layer("LayerA", 0);
    ASSERT_EQ(layer.GetNumParameters(), 956u);
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "LayerA_Filter_Part1Pan"},
        {4, "LayerA_Filter_Part2Stereo"},
        {5, "LayerA_Filter_SemMultiModeFilter_Cutoff"},
        {11, "LayerA_Filter_MultiModeBiquad_MultiModeFilter_Stereo"},
        {23, "LayerA_Filter_MultiModeBiquad_Mode"},
        {29, "LayerA_Filter_SurgeonFilter_Freq"},
        {34, "LayerA_Filter_CombFilter_FilterType"},
        {41, "LayerA_Filter_PhaserFilter_Freq"},
        {45, "LayerA_Filter_FormantFilter_FreqShift"},
        {51, "LayerA_Filter_ModuleType"},
        {59, "LayerA_Filter_Master Tune Factor"},
        {64, "LayerA_Filter_Cutoff_Internal"},
        {65, "LayerA_Filter_Volume"},
        {67, "LayerA_Filter_IsStereo"},
        {InsertId(0, 0), "LayerA_InsertFx1_EmptyModule_Dummy"},
        {InsertId(0, 13), "LayerA_InsertFx1_MultiModeFilter_Wet"},
        {InsertId(0, 20), "LayerA_InsertFx1_ParamEq_Scale"},
        {InsertId(0, 54), "LayerA_InsertFx1_Compressor_Threshold"},
        {InsertId(0, 128), "LayerA_InsertFx1_Disto_Filter_Routing"},
        {InsertId(0, 126), "LayerA_InsertFx1_Disto_DryWet"},
        {InsertId(0, 149), "LayerA_InsertFx1_BitCrusher_InGainCompensated"},
        {InsertId(0, 150), "LayerA_InsertFx1_Chorus_DryWet"},
        {InsertId(0, 166), "LayerA_InsertFx1_Juno6Chorus_LFO_Mode"},
        {InsertId(0, 202), "LayerA_InsertFx1_Juno6Chorus_OutputGainLin"},
        {InsertId(0, 217), "LayerA_InsertFx1_StereoPan_LFO_Waveform"},
        {InsertId(0, 233), "LayerA_InsertFx1_StereoPan_Amount"},
        {InsertId(0, 264), "LayerA_InsertFx1_Phaser_Gain"},
        {InsertId(0, 296), "LayerA_InsertFx1_FlangerBelLite_MixWet"},
        {InsertId(0, 305), "LayerA_InsertFx1_Reverb_Predelay"},
        {InsertId(0, 320), "LayerA_InsertFx1_Reverb_Wet"},
        {InsertId(0, 323), "LayerA_InsertFx1_Delay_DelayTimeMs"},
        {InsertId(0, 336), "LayerA_InsertFx1_OctaverDelay_PitchShiftDelay1_Stereo"},
        {InsertId(0, 370), "LayerA_InsertFx1_OctaverDelay_DryWet"},
        {InsertId(0, 387), "LayerA_InsertFx1_TapeEcho_DryWet"},
        {InsertId(0, 397), "LayerA_InsertFx1_Flanger_Chorus_DryWet"},
        {InsertId(0, 415), "LayerA_InsertFx1_SuperUnison_MidSideMixer_MidSideMix"},
        {InsertId(0, 420), "LayerA_InsertFx1_SuperUnison_Wet"},
        {InsertId(0, 424), "LayerA_InsertFx1_ModuleType"},
        {InsertId(0, 429), "LayerA_InsertFx1_Dry_Wet"},
        {InsertId(0, 430), "LayerA_InsertFx1_Delay_RateType"},
        {InsertId(1, 0), "LayerA_InsertFx2_EmptyModule_Dummy"},
        {InsertId(1, 437), "LayerA_InsertFx2_Flanger_RateType"},
        {944, "LayerA_VoiceKiller_State"},
        {945, "LayerA_VoiceKiller_Stereo"},
        {946, "LayerA_VuL_Level"},
        {947, "LayerA_VuR_Level"},
        {948, "LayerA_Volume"},
        {953, "LayerA_FX_Enable"},
        {955, "LayerA_Morph_Mode"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(NameOf(layer, id), name) << "id " << id;
    EXPECT_EQ(NameOf(layer, 956), "");
    EXPECT_EQ(layer.GetParameter(956), 0.0f);
}

TEST(LayerParameters, FxVariantLayoutAndSelectors)
{
    FXVariant slot("InsertFx2");
    ASSERT_EQ(slot.GetChildParameterCount(), 424u);
    ASSERT_EQ(slot.GetNumParameters(), 438u);
    ASSERT_EQ(slot.numInputs, 85u);
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kCopyOnBypassId), 1.0f);

    // One control sets every effect's mix, the inactive ones included.
    slot.SetParameter(FXVariant::kDryWetId, 0.5f);
    for (const std::uint32_t id :
         {13u, 48u, 126u, 134u, 150u, 192u, 264u, 296u, 233u, 20u, 320u, 325u, 370u, 387u, 420u, 397u})
        EXPECT_FLOAT_EQ(slot.GetParameter(id), 0.5f) << "id " << id;

    // Delay sync selector: 2 → synced with type 1; back to 0 → free, type kept.
    Channel silence;
    std::vector<float*> inputs(85, nullptr);
    inputs[0] = inputs[1] = silence.data();
    Channel outL, outR;
    float* outputs[2] = {outL.data(), outR.data()};
    slot.Prepare(kBlock, kRate);
    const ProcessContext context = MakeContext(inputs.data(), 85, outputs, 2);
    RunModule(slot, context);
    slot.SetParameterValue(FXVariant::kFirstRateTypeId, 2.0f);
    RunModule(slot, context);
    EXPECT_EQ(slot.GetParameterValue(331), 1.0f);
    EXPECT_EQ(slot.GetParameterValue(332), 1.0f);
    slot.SetParameterValue(FXVariant::kFirstRateTypeId, 0.0f);
    RunModule(slot, context);
    EXPECT_EQ(slot.GetParameterValue(331), 0.0f);
    EXPECT_EQ(slot.GetParameterValue(332), 1.0f);

    // Bypass on clears the compressor's gain-reduction display.
    slot.SetParameterValue(60, 0.7f);
    slot.SetParameterValue(FXVariant::kBypassId, 1.0f);
    RunModule(slot, context);
    EXPECT_EQ(slot.GetParameterValue(60), 0.0f);

    // Presets: the compressor and bit crusher as the slot configures them.
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kFirstIds[FXVariant::kCompressor] + 7), -60.0f);
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kFirstIds[FXVariant::kCompressor] + 2), 20.0f);
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kFirstIds[FXVariant::kBitCrusher] + 15), 12.0f);
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kFirstIds[FXVariant::kDelay] + 10), 0.0f);
    slot.SetParameter(FXVariant::kFirstIds[FXVariant::kDelay] + 10, 1.0f);
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kFirstIds[FXVariant::kDelay] + 10), 8.0f);

    // Presets: the phaser's poles step by two from 2 to 12.
    slot.SetParameter(FXVariant::kFirstIds[FXVariant::kPhaser] + 27, 1.0f);
    EXPECT_EQ(slot.GetParameterValue(FXVariant::kFirstIds[FXVariant::kPhaser] + 27), 12.0f);
}

// ---------------------------------------------------------------------------
// Pan mixer and voice killer

TEST(PanMixer, PanLawStereoModesAndLink)
{
    struct Case
    {
        const char* what;
        float pan1, pan2, link, stereo1, stereo2;
        float expectLeft, expectRight;
    };
    // Inputs: L1 = 1, R1 = 3, L2 = 10, R2 = 30, gains 1.
    const Case cases[] = {
        {"centre, both stereo", 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 11.0f, 33.0f},
        {"part 1 hard left, part 2 silent side", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 60.0f},
        {"part 1 mono uses its left on both sides", 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 11.0f, 31.0f},
        {"link: part 2 follows part 1", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 22.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        PanMixer mixer;
        mixer.SetParameter(PanMixer::kPart1Pan, c.pan1);
        mixer.SetParameter(PanMixer::kPart2Pan, c.pan2);
        mixer.SetParameter(PanMixer::kPanLink, c.link);
        mixer.SetParameter(PanMixer::kPart1Stereo, c.stereo1);
        mixer.SetParameter(PanMixer::kPart2Stereo, c.stereo2);
        mixer.Prepare(kBlock, kRate);
        Channel l1(kBlock, 1.0f), r1(kBlock, 3.0f), l2(kBlock, 10.0f), r2(kBlock, 30.0f), g(kBlock, 1.0f);
        Channel outL, outR;
        Channel inactive(kBlock, 0.9f, 0.0f);
        float* in[8] = {l1.data(), r1.data(), l2.data(),       r2.data(),
                        g.data(),  g.data(),  inactive.data(), inactive.data()};
        float* out[2] = {outL.data(), outR.data()};
        const ProcessContext context = MakeContext(in, 8, out, 2);
        // Long enough for a linked pan to reach its new side.
        for (int block = 0; block < 20; ++block)
            RunModule(mixer, context);
        EXPECT_FLOAT_EQ(outL[kBlock - 1], c.expectLeft) << c.what;
        EXPECT_NEAR(outR[kBlock - 1], c.expectRight, 1e-5) << c.what;
    }
}

TEST(PanMixer, PanGlidesWithTwoMillisecondTimeConstant)
{
    PanMixer mixer;
    mixer.Prepare(480, kRate);
    EXPECT_FALSE(mixer.IsStereo() && mixer.GetPanSmoother(0).mCurrent == 0.5);
    mixer.SetParameter(PanMixer::kPart1Pan, 1.0f);
    Channel one(480, 1.0f), zero(480, 0.0f), outL(480), outR(480);
    float* in[8] = {one.data(), one.data(), zero.data(), zero.data(), one.data(), zero.data(), nullptr, nullptr};
    float* out[2] = {outL.data(), outR.data()};
    const ProcessContext context = MakeContext(in, 8, out, 2, 480);
    RunModule(mixer, context);
    // After 10 ms the pan has covered 1 − e^−5 of the way; right = 2 · pan.
    EXPECT_NEAR(outR[479] / 2.0f, 1.0 - std::exp(-5.0), 1e-4);
    EXPECT_TRUE(mixer.IsStereo());
}

namespace
{
/** The pan law of one frame in its plain order, for the mixer's grouped forms. */
void PanLawFrame(float a, float l1, float r1, float p1, float b, float l2, float r2, float p2, float& left,
                 float& right)
{
    const float leftOne = (a * l1) * (1.0f - p1);
    const float leftTwo = (b * l2) * (1.0f - p2);
    const float rightOne = (a * r1) * p1;
    const float rightTwo = (b * r2) * p2;
    left = 2.0f * (leftOne + leftTwo);
    right = 2.0f * (rightOne + rightTwo);
}
} // namespace

TEST(PanMixer, EveryFormGivesThePlainPanLawToTheBit)
{
    // Each case: both parts' stereo flags, then pans block by block. A
    // change starts a glide, which takes about 2,200 frames to snap onto its
    // target: a few short blocks never see it settle again, the long case
    // sees it snap inside a block and the blocks after it settled.
    struct Case
    {
        const char* what;
        float stereo1, stereo2;
        std::vector<std::pair<float, float>> pans;
        std::uint32_t frames;
        bool snaps = false;
    };
    const std::vector<std::pair<float, float>> centred(6, {0.5f, 0.5f});
    std::vector<std::pair<float, float>> backToCentre(24, {0.5f, 0.5f});
    backToCentre[1] = {0.5f, 0.9f};
    const Case cases[] = {
        {"mono, centred and settled", 0.0f, 0.0f, centred, 48},
        {"mono, centred, 44 frames", 0.0f, 0.0f, centred, 44},
        {"mono, part 1 settled off centre", 0.0f, 0.0f, std::vector<std::pair<float, float>>(6, {0.3f, 0.5f}), 48},
        {"mono, part 2 settled off centre", 0.0f, 0.0f, std::vector<std::pair<float, float>>(6, {0.5f, 0.75f}), 48},
        {"mono, gliding to the centre and back out",
         0.0f,
         0.0f,
         {{0.5f, 0.5f}, {0.9f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.1f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
         48},
        {"mono, part 1 resting on the centre, part 2 gliding away and back",
         0.0f,
         0.0f,
         {{0.5f, 0.5f}, {0.5f, 0.9f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
         48},
        {"mono, part 2 gliding back until it snaps onto the centre", 0.0f, 0.0f, backToCentre, kBlock, true},
        {"part 1 stereo, centred", 1.0f, 0.0f, centred, 48},
        {"part 2 stereo, centred", 0.0f, 1.0f, centred, 48},
        {"both stereo, gliding", 1.0f, 1.0f, {{0.5f, 0.5f}, {0.2f, 0.8f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 48},
    };
    // Samples with the edge values a voice may carry: signed zeros, a NaN,
    // infinities, a subnormal and plain values of both signs.
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(),
                              0.25f,
                              -0.7f};
    std::uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    for (const Case& c : cases)
    {
        std::uint32_t snapped = 0;
        PanMixer mixer;
        mixer.SetParameter(PanMixer::kPart1Stereo, c.stereo1);
        mixer.SetParameter(PanMixer::kPart2Stereo, c.stereo2);
        mixer.SetParameter(PanMixer::kPart1Pan, c.pans[0].first);
        mixer.SetParameter(PanMixer::kPart2Pan, c.pans[0].second);
        mixer.Prepare(kBlock, kRate);
        mixer.Reset(true);
        Channel l1, r1, l2, r2, g1, g2, outL, outR;
        float* in[8] = {l1.data(), r1.data(), l2.data(), r2.data(), g1.data(), g2.data(), nullptr, nullptr};
        float* out[2] = {outL.data(), outR.data()};
        const ProcessContext context = MakeContext(in, 8, out, 2, c.frames);
        for (std::size_t block = 0; block < c.pans.size(); ++block)
        {
            for (std::uint32_t i = 0; i < c.frames; ++i)
            {
                Channel* signals[] = {&l1, &r1, &l2, &r2};
                for (std::size_t k = 0; k < 4; ++k)
                    (*signals[k])[i] = (i + 3 * k + block) % 11 == 0 ? specials[(i + k + block) % 8] : next();
                // Gains of a part coming in, going out or at rest (0 and -0 too).
                g1[i] = i % 13 == 0 ? 0.0f : 0.5f * next() + 0.5f;
                g2[i] = i % 17 == 0 ? -0.0f : 0.5f * next() + 0.5f;
            }
            mixer.SetParameter(PanMixer::kPart1Pan, c.pans[block].first);
            mixer.SetParameter(PanMixer::kPart2Pan, c.pans[block].second);
            ASSERT_TRUE(mixer.ControlPass(context));
            // The pans the block plays, from copies of the smoothers.
            dsp::SmootherLPF pans[2] = {mixer.GetPanSmoother(0), mixer.GetPanSmoother(1)};
            std::vector<float> ramps[2];
            bool moving[2] = {};
            for (std::uint32_t p = 0; p < 2; ++p)
            {
                moving[p] = !Quilvane::Processor::IsSettled(pans[p]);
                ramps[p].assign(c.frames, static_cast<float>(pans[p].mTarget));
                if (!Quilvane::Processor::IsSettled(pans[p]))
                    Quilvane::Processor::FillGainRamp(pans[p], ramps[p].data(), c.frames);
            }
            ASSERT_TRUE(mixer.AudioPass(context));
            for (std::uint32_t p = 0; p < 2; ++p)
                if (moving[p] && Quilvane::Processor::IsSettled(mixer.GetPanSmoother(p)))
                    ++snapped;
            for (std::uint32_t i = 0; i < c.frames; ++i)
            {
                float left = 0.0f;
                float right = 0.0f;
                PanLawFrame(g1[i], l1[i], c.stereo1 > 0.5f ? r1[i] : l1[i], ramps[0][i], g2[i], l2[i],
                            c.stereo2 > 0.5f ? r2[i] : l2[i], ramps[1][i], left, right);
                ASSERT_EQ(std::memcmp(&left, &outL[i], sizeof(float)), 0)
                    << c.what << ", block " << block << ", frame " << i << ": " << left << " against " << outL[i];
                ASSERT_EQ(std::memcmp(&right, &outR[i], sizeof(float)), 0)
                    << c.what << ", block " << block << ", frame " << i << ": " << right << " against " << outR[i];
            }
        }
        // A glide that snapped onto its target inside a block: moving before
        // the block, settled after it.
        EXPECT_EQ(snapped != 0, c.snaps) << c.what;
    }
}

TEST(VoiceKiller, FadeSpans288SamplesAt48kThenSilence)
{
    VoiceKiller killer;
    killer.Prepare(kBlock, kRate);
    Channel left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    const ProcessContext context = MakeContext(channels, 2, channels, 2);

    // Normal: bit for bit untouched.
    std::fill(left.storage.begin() + 4, left.storage.end(), 0.123f);
    RunModule(killer, context);
    EXPECT_EQ(left[kBlock - 1], 0.123f);

    killer.SetParameterValue(VoiceKiller::kState, 1.0f);
    std::vector<float> faded;
    for (int block = 0; block < 4; ++block)
    {
        std::fill(left.storage.begin() + 4, left.storage.end(), 1.0f);
        std::fill(right.storage.begin() + 4, right.storage.end(), 1.0f);
        RunModule(killer, context);
        faded.insert(faded.end(), left.storage.begin() + 4, left.storage.end());
        EXPECT_EQ(killer.GetParameterValue(VoiceKiller::kState), block < 2 ? 1.0f : 2.0f) << "block " << block;
    }
    // Linear from just below 1 to 0 at sample 287, then exact zeros.
    for (std::size_t k = 0; k < 288; ++k)
        EXPECT_NEAR(faded[k], 1.0 - static_cast<double>(k + 1) / 288.0, 1e-4) << k;
    EXPECT_LT(faded[287], 1e-6f);
    for (std::size_t k = 288; k < faded.size(); ++k)
        ASSERT_EQ(faded[k], 0.0f) << k;

    // A note start returns the killer to normal without marking it when already normal.
    killer.ResetImpl(false);
    EXPECT_EQ(killer.GetParameterValue(VoiceKiller::kState), 0.0f);
    killer.ClearChanged(false);
    killer.ResetImpl(false);
    EXPECT_EQ(killer.changed[VoiceKiller::kState], 0);
}

TEST(VoiceKiller, MonoLeavesChannelOneAlone)
{
    VoiceKiller killer;
    killer.SetParameterValue(VoiceKiller::kStereo, 0.0f);
    killer.Prepare(kBlock, kRate);
    killer.SetParameterValue(VoiceKiller::kState, 2.0f);
    Channel left(kBlock, 0.5f), right(kBlock, 0.5f);
    float* channels[2] = {left.data(), right.data()};
    const ProcessContext context = MakeContext(channels, 2, channels, 2);
    RunModule(killer, context);
    EXPECT_EQ(left[5], 0.0f);
    EXPECT_EQ(right[5], 0.5f);
}

// ---------------------------------------------------------------------------
// Voice filter

namespace
{
/** A prepared voice filter with a stereo test signal. */
struct FilterRig
{
    FilterRig()
    {
        filter.Prepare(kBlock, kRate);
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            left[i] = static_cast<float>(std::sin(0.05 * i));
            right[i] = static_cast<float>(std::cos(0.03 * i));
        }
        inputs.fill(nullptr);
        inputs[0] = left.data();
        inputs[1] = right.data();
        inputs[VCF::kEnvelopeInput] = envelope.data();
    }
    ProcessContext Context()
    {
        outputs = {outL.data(), outR.data()};
        const ProcessContext context = MakeContext(inputs.data(), VCF::kInputCount, outputs.data(), 2);
        return context;
    }
    void Run() { RunModule(filter, Context()); }

    VCF filter;
    Channel left, right, outL, outR;
    Channel envelope{kBlock, 1.0f, Quilvane::dsp::kLiveMarker};
    std::array<float*, VCF::kInputCount> inputs{};
    std::array<float*, 2> outputs{};
};
} // namespace

TEST(VoiceFilter, NamedIdsAreTheTypesParameters)
{
    FilterVariant variant;
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {FilterVariant::kSemCutoff, "SemMultiModeFilter_Cutoff"},
        {FilterVariant::kSemResonance, "SemMultiModeFilter_Resonance"},
        {FilterVariant::kSemStereo, "SemMultiModeFilter_Stereo"},
        {FilterVariant::kBiquadFreq, "MultiModeBiquad_Freq"},
        {FilterVariant::kBiquadQ, "MultiModeBiquad_Q"},
        {FilterVariant::kBiquadStereo, "MultiModeBiquad_Stereo"},
        {FilterVariant::kSurgeonFreq, "SurgeonFilter_Freq"},
        {FilterVariant::kSurgeonStereo, "SurgeonFilter_Stereo"},
        {FilterVariant::kCombStereo, "CombFilter_Stereo"},
        {FilterVariant::kCombKbdAmount, "CombFilter_KbdAmount"},
        {FilterVariant::kCombDampingFreq, "CombFilter_DampingFreq"},
        {FilterVariant::kCombAllPassFreq, "CombFilter_AllPassFreq"},
        {FilterVariant::kPhaserFreq, "PhaserFilter_Freq"},
        {FilterVariant::kPhaserStereo, "PhaserFilter_Stereo"},
        {FilterVariant::kFormantVowel, "FormantFilter_Vowel"},
        {FilterVariant::kFormantQ, "FormantFilter_Q"},
        {FilterVariant::kFormantBlend, "FormantFilter_Blend"},
        {FilterVariant::kFormantStereo, "FormantFilter_Stereo"},
    };
    for (const auto& [id, name] : cases)
    {
        const std::string actual = NameOf(variant, id);
        ASSERT_GE(actual.size(), name.size()) << id;
        EXPECT_EQ(actual.substr(actual.size() - name.size()), name) << id;
    }
}

TEST(VoiceFilter, NamedInputsReachEachTypesInput)
{
    FilterVariant variant;
    EXPECT_EQ(variant.numInputs, FilterVariant::kInputCount);
    EXPECT_EQ(VCF().numInputs, VCF::kInputCount);
    struct Case
    {
        FilterVariant::Type type;
        std::uint32_t typeInput;
        std::uint32_t variantInput;
    };
    // A type's input as the variant lists it (comb and formant skip the
    // shared 2 and 3, surgeon and phaser the shared 3).
    const Case cases[] = {
        {FilterVariant::kSemType, 2, FilterVariant::kFreqInput},
        {FilterVariant::kSemType, 3, FilterVariant::kResonanceInput},
        {FilterVariant::kBiquadType, 2, FilterVariant::kFreqInput},
        {FilterVariant::kBiquadType, 3, FilterVariant::kResonanceInput},
        {FilterVariant::kSurgeonType, 2, FilterVariant::kFreqInput},
        {FilterVariant::kSurgeonType, 4, FilterVariant::kSurgeonWidthInput},
        {FilterVariant::kCombType, 4, FilterVariant::kCombFreqInput},
        {FilterVariant::kCombType, 5, FilterVariant::kCombGainInput},
        {FilterVariant::kCombType, 6, FilterVariant::kCombKbdAmountInput},
        {FilterVariant::kCombType, 7, FilterVariant::kCombKeyboardInput},
        {FilterVariant::kCombType, 8, FilterVariant::kCombDampingFreqInput},
        {FilterVariant::kCombType, 9, FilterVariant::kCombAllPassFreqInput},
        {FilterVariant::kPhaserType, 2, FilterVariant::kFreqInput},
        {FilterVariant::kPhaserType, 4, FilterVariant::kPhaserFeedbackInput},
        {FilterVariant::kFormantType, 4, FilterVariant::kFormantShiftInput},
        {FilterVariant::kFormantType, 5, FilterVariant::kFormantVowelInput},
        {FilterVariant::kFormantType, 6, FilterVariant::kFormantQInput},
    };
    for (const Case& c : cases)
        EXPECT_EQ(variant.GetAlternativeInput(c.type, c.typeInput), c.variantInput) << c.type << " " << c.typeInput;
}

TEST(VoiceFilter, DerivedFrequenciesFollowTheTuneFactor)
{
    struct Case
    {
        std::uint32_t source;
        float value, tune;
        std::uint32_t target;
        float expected;
    };
    const Case cases[] = {
        {FilterVariant::kCutoffId, 15000.0f, 2.0f, FilterVariant::kCutoffInternalId, 20000.0f},
        {FilterVariant::kCutoffId, 15000.0f, 0.0f, FilterVariant::kCutoffInternalId, 20.0f},
        {FilterVariant::kCutoffId, 1000.0f, 1.0f, FilterVariant::kSurgeonFreq, 1000.0f},
        {FilterVariant::kCombFreqInternalId, 1500.0f, 2.0f, FilterVariant::kCombFreq, 2000.0f},
        {FilterVariant::kFormantShiftInternalId, 0.25f, 0.5f, FilterVariant::kFormantShift, 0.25f},
    };
    for (const Case& c : cases)
    {
        FilterRig rig;
        FilterVariant& variant = rig.filter.Variant();
        variant.SetParameterValue(c.source, c.value);
        variant.SetParameterValue(FilterVariant::kTuneId, c.tune);
        rig.filter.SetParameterValue(VCF::kVolumeId, 0.0f);
        rig.Run();
        EXPECT_NEAR(variant.GetParameterValue(c.target), c.expected, c.expected * 2e-3) << c.source << " " << c.tune;
    }
}

TEST(VoiceFilter, FilterModeSetsEveryTypesMode)
{
    const float expected[4][4] = {
        {0.0f, 0.0f, 2.0f, 0.0f}, {0.5f, 0.0f, 12.0f, 2.0f}, {0.0f, 1.0f, 9.0f, 3.0f}, {1.0f, 0.0f, 6.0f, 1.0f}};
    for (int mode = 3; mode >= 0; --mode)
    {
        FilterRig rig;
        FilterVariant& variant = rig.filter.Variant();
        variant.SetParameterValue(FilterVariant::kFilterModeId, static_cast<float>(mode));
        rig.Run();
        EXPECT_FLOAT_EQ(variant.GetParameter(FilterVariant::kSemMultiMode), expected[mode][0]) << mode;
        EXPECT_FLOAT_EQ(variant.GetParameter(FilterVariant::kSemBandPassSwitch), expected[mode][1]) << mode;
        EXPECT_FLOAT_EQ(variant.GetParameterValue(FilterVariant::kBiquadMode), expected[mode][2]) << mode;
        EXPECT_FLOAT_EQ(variant.GetParameterValue(FilterVariant::kSurgeonMode), expected[mode][3]) << mode;
    }
}

TEST(VoiceFilter, VolumeBypassFoldDownAndEnvelope)
{
    {
        // Freshly built: the volume sits at −70 dB, exact silence.
        FilterRig rig;
        rig.Run();
        EXPECT_EQ(Peak(std::vector<float>(rig.outL.storage.begin() + 4, rig.outL.storage.end())), 0.0);
    }
    {
        // Bypass: outputs are the inputs times the volume gain (−6 dB here).
        FilterRig rig;
        rig.filter.SetParameterValue(VCF::kVolumeId, -6.0f);
        rig.filter.SetParameterValue(FilterVariant::kBypassId, 1.0f);
        rig.Run();
        const float gain = std::exp2(-6.0f * 0.1660964f);
        for (std::uint32_t i = 0; i < kBlock; i += 17)
        {
            EXPECT_FLOAT_EQ(rig.outL[i], rig.left[i] * gain);
            EXPECT_FLOAT_EQ(rig.outR[i], rig.right[i] * gain);
        }
    }
    for (const float stereo : {0.4f, 0.5f})
    {
        FilterRig rig;
        rig.filter.SetParameterValue(VCF::kVolumeId, 0.0f);
        rig.filter.Variant().SetParameterValue(FilterVariant::kCutoffId, 20000.0f);
        rig.filter.Variant().SetParameter(FilterVariant::kStereoId, stereo);
        rig.Run();
        const bool folded =
            std::equal(rig.outL.storage.begin() + 4, rig.outL.storage.end(), rig.outR.storage.begin() + 4);
        EXPECT_EQ(folded, stereo < 0.5f) << stereo;
    }
    {
        // Envelope amount −1, envelope 1, cutoff modulation 0.5: signal −0.5;
        // amount 1 clamps to 1; amount 0 without modulation clears the marker.
        FilterRig rig;
        Channel cut(kBlock, 0.5f, Quilvane::dsp::kLiveMarker);
        rig.inputs[24] = cut.data();
        rig.filter.SetParameterValue(VCF::kEnvelopeAmountId, -1.0f);
        rig.Run();
        EXPECT_FLOAT_EQ(rig.filter.GetEnvelopeSignal()[0], -0.5f);
        rig.filter.SetParameterValue(VCF::kEnvelopeAmountId, 1.0f);
        rig.Run();
        EXPECT_FLOAT_EQ(rig.filter.GetEnvelopeSignal()[0], 1.0f);
        rig.inputs[24] = nullptr;
        rig.filter.SetParameterValue(VCF::kEnvelopeAmountId, 0.0f);
        rig.Run();
        EXPECT_EQ(rig.filter.GetEnvelopeSignal()[-1], 0.0f);
        // A missing envelope input counts as 0 instead of being read.
        rig.inputs[22] = nullptr;
        rig.filter.SetParameterValue(VCF::kEnvelopeAmountId, 1.0f);
        rig.Run();
        EXPECT_EQ(rig.filter.GetEnvelopeSignal()[0], 0.0f);
    }
}

TEST(VoiceFilter, ATypeSetToMonoByItselfPassesTheRightInput)
{
    // The formant type's own "Stereo" at 0 inside a stereo filter: it writes
    // the left output only. The right output carries the right input at the
    // volume's gain, whatever the buffer held, block after block.
    FilterRig rig;
    rig.filter.SetParameterValue(VCF::kVolumeId, 12.0f);
    FilterVariant& variant = rig.filter.Variant();
    variant.SetParameterValue(FilterVariant::kModuleTypeId, static_cast<float>(FilterVariant::kFormantType));
    variant.SetParameter(FilterVariant::kStereoId, 1.0f);
    variant.SetParameter(FilterVariant::kFormantStereo, 0.0f);
    const float gain = std::exp2(12.0f * 0.1660964f);
    for (int block = 0; block < 8; ++block)
    {
        std::fill(rig.outR.storage.begin() + 4, rig.outR.storage.end(), 1000.0f);
        rig.Run();
    }
    for (std::uint32_t i = 0; i < kBlock; i += 7)
        EXPECT_NEAR(rig.outR[i], rig.right[i] * gain, 1e-4f) << i;
}

TEST(VoiceFilter, SharedRecursionsGiveWhatEachFilterGivesAlone)
{
    // Voice filters whose SEM recursions queue side by side give, block
    // after block, exactly what each gives run alone: a stereo source, a
    // centred mono one, a fold to mono, volumes held and moving, a bypassed
    // filter and one whose type changes (its fade runs the block at once),
    // in every form of the kernels this processor runs.
    struct Setup
    {
        bool mono;
        float volume, laterVolume, cutoff, resonance, stereo, bypass;
        bool changesType;
    };
    const Setup setups[] = {
        {false, -6.0f, -6.0f, 800.0f, 0.3f, 1.0f, 0.0f, false},  {true, 0.0f, 0.0f, 3000.0f, 0.8f, 1.0f, 0.0f, false},
        {false, 3.0f, -9.0f, 1500.0f, 0.95f, 0.4f, 0.0f, false}, {true, 0.0f, 0.0f, 500.0f, 0.5f, 1.0f, 1.0f, false},
        {false, 0.0f, 0.0f, 2500.0f, 0.6f, 1.0f, 0.0f, true},    {true, -3.0f, 6.0f, 9000.0f, 0.2f, 1.0f, 0.0f, false}};
    constexpr std::size_t kCount = std::size(setups);
    struct Limit
    {
        ~Limit() { Quilvane::dsp::simd::LimitKernelForm(Quilvane::dsp::simd::Form::kAvx512); }
    } restore;
    using Quilvane::dsp::simd::Form;
    for (const Form form : {Form::kPlain, Form::kAvx, Form::kFma, Form::kAvx512})
    {
        if (form > Quilvane::dsp::simd::ProcessorForm())
            continue;
        Quilvane::dsp::simd::LimitKernelForm(form);
        SCOPED_TRACE("form " + std::to_string(static_cast<int>(form)));
        std::vector<std::unique_ptr<FilterRig>> alone, shared;
        for (const Setup& setup : setups)
            for (auto* rigs : {&alone, &shared})
            {
                auto rig = std::make_unique<FilterRig>();
                rig->filter.SetParameterValue(VCF::kVolumeId, setup.volume);
                rig->filter.SetParameterValue(VCF::kEnvelopeAmountId, 0.0f);
                FilterVariant& variant = rig->filter.Variant();
                variant.SetParameterValue(FilterVariant::kCutoffId, setup.cutoff);
                variant.SetParameter(FilterVariant::kResonanceId, setup.resonance);
                variant.SetParameter(FilterVariant::kStereoId, setup.stereo);
                rig->filter.SetParameterValue(FilterVariant::kBypassId, setup.bypass);
                rigs->push_back(std::move(rig));
            }
        Quilvane::dsp::SemMultiModeFilter::SideBySide queue;
        std::uint32_t mostQueued = 0;
        for (int block = 0; block < 12; ++block)
        {
            for (std::size_t v = 0; v < kCount; ++v)
                for (auto* rigs : {&alone, &shared})
                {
                    FilterRig& rig = *(*rigs)[v];
                    if (block == 4)
                        rig.filter.SetParameterValue(VCF::kVolumeId, setups[v].laterVolume);
                    if (block == 5 && setups[v].changesType)
                        rig.filter.Variant().SetParameterValue(FilterVariant::kModuleTypeId,
                                                               static_cast<float>(FilterVariant::kBiquadType));
                    // The signal moves on from block to block.
                    for (std::uint32_t i = 0; i < kBlock; ++i)
                    {
                        rig.left[i] = static_cast<float>(std::sin(0.05 * (block * kBlock + i)));
                        rig.right[i] =
                            setups[v].mono ? rig.left[i] : static_cast<float>(std::cos(0.03 * (block * kBlock + i)));
                    }
                }
            for (auto& rig : alone)
                rig->Run();
            queue.Open();
            for (auto& rig : shared)
            {
                rig->filter.ShareRecursions(&queue);
                rig->Run();
            }
            mostQueued = std::max(mostQueued, queue.Queued());
            queue.Flush();
            for (auto& rig : shared)
                rig->filter.ShareRecursions(nullptr);
            for (std::size_t v = 0; v < kCount; ++v)
            {
                EXPECT_EQ(alone[v]->outL.storage, shared[v]->outL.storage) << "filter " << v << " block " << block;
                EXPECT_EQ(alone[v]->outR.storage, shared[v]->outR.storage) << "filter " << v << " block " << block;
            }
        }
        EXPECT_FALSE(queue.IsOpen());
        // All but the bypassed filter queued their blocks.
        EXPECT_EQ(mostQueued, kCount - 1);
        for (std::size_t v = 0; v < kCount; ++v)
            EXPECT_GT(Peak(std::vector<float>(alone[v]->outL.storage.begin() + 4, alone[v]->outL.storage.end())), 0.01)
                << "filter " << v;
    }
}

TEST(VoiceFilter, HeldVolumeIsTheFiltersOutputTimesTheGainToTheBit)
{
    // A held volume (the SEM filter gives it as it writes its outputs) is,
    // sample for sample, the filter's output at 0 dB times the gain: a
    // stereo source, a centred mono one, a fold to mono and a filter type
    // set to mono, each run alone and queued side by side, in blocks of
    // lengths that are no multiple of four.
    struct Setup
    {
        bool mono;
        float stereo, semStereo;
    };
    const Setup setups[] = {{false, 1.0f, 1.0f}, {true, 1.0f, 1.0f}, {false, 0.3f, 1.0f}, {false, 1.0f, 0.0f}};
    const std::uint32_t lengths[] = {kBlock, kBlock - 3, 37, kBlock - 1};
    for (const Setup& setup : setups)
        for (const bool queued : {false, true})
        {
            SCOPED_TRACE(std::string(setup.mono ? "mono" : "stereo") + " stereo " + std::to_string(setup.stereo) +
                         " sem stereo " + std::to_string(setup.semStereo) + (queued ? " queued" : " alone"));
            FilterRig unity, scaled;
            for (FilterRig* rig : {&unity, &scaled})
            {
                rig->filter.SetParameterValue(VCF::kVolumeId, rig == &unity ? 0.0f : -7.5f);
                rig->filter.SetParameterValue(VCF::kEnvelopeAmountId, 0.0f);
                FilterVariant& variant = rig->filter.Variant();
                variant.SetParameterValue(FilterVariant::kCutoffId, 1200.0f);
                variant.SetParameter(FilterVariant::kResonanceId, 0.5f);
                variant.SetParameter(FilterVariant::kStereoId, setup.stereo);
                variant.SetParameter(FilterVariant::kSemStereo, setup.semStereo);
            }
            Quilvane::dsp::SemMultiModeFilter::SideBySide queue;
            for (int block = 0; block < 8; ++block)
            {
                const std::uint32_t frames = lengths[block % std::size(lengths)];
                if (queued)
                    queue.Open();
                for (FilterRig* rig : {&unity, &scaled})
                {
                    for (std::uint32_t i = 0; i < kBlock; ++i)
                    {
                        rig->left[i] = static_cast<float>(std::sin(0.05 * (block * kBlock + i)));
                        rig->right[i] =
                            setup.mono ? rig->left[i] : static_cast<float>(std::cos(0.03 * (block * kBlock + i)));
                    }
                    rig->filter.ShareRecursions(queued ? &queue : nullptr);
                    ProcessContext context = rig->Context();
                    context.frameCount = frames;
                    RunModule(rig->filter, context);
                }
                if (queued)
                    queue.Flush();
                ASSERT_EQ(unity.filter.GetGainSmoother().mCurrent, 1.0);
                const Quilvane::dsp::SmootherLPF& gain = scaled.filter.GetGainSmoother();
                ASSERT_EQ(gain.mCurrent, gain.mTarget);
                const auto g = static_cast<float>(gain.mCurrent);
                ASSERT_LT(g, 0.5f);
                for (std::uint32_t i = 0; i < frames; ++i)
                {
                    ASSERT_EQ(scaled.outL[i], unity.outL[i] * g) << "block " << block << " sample " << i;
                    ASSERT_EQ(scaled.outR[i], unity.outR[i] * g) << "block " << block << " sample " << i;
                }
            }
            EXPECT_GT(Peak(std::vector<float>(unity.outL.storage.begin() + 4, unity.outL.storage.end())), 0.01);
        }
}

// ---------------------------------------------------------------------------
// Equaliser

namespace
{
using Eq = Quilvane::dsp::ParamEq<5u>;

/** Runs an equaliser over a sine of `hz` for `blocks` blocks; answers the
    left and right outputs of the last half. */
std::pair<std::vector<float>, std::vector<float>> RunEq(Eq& eq, double hz, int blocks, bool rightWritten = true)
{
    Channel inL, inR, outL, outR(kBlock, 5.0f);
    float* in[18] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const ProcessContext context = MakeContext(in, 18, out, 2);
    std::vector<float> left, right;
    for (int b = 0; b < blocks; ++b)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
            inL[i] = inR[i] = static_cast<float>(std::sin(2.0 * M_PI * hz * (b * kBlock + i) / kRate));
        if (!rightWritten)
            std::fill(outR.storage.begin() + 4, outR.storage.end(), 5.0f);
        RunModule(eq, context);
        if (b >= blocks / 2)
        {
            left.insert(left.end(), outL.storage.begin() + 4, outL.storage.end());
            right.insert(right.end(), outR.storage.begin() + 4, outR.storage.end());
        }
    }
    return {left, right};
}
} // namespace

TEST(ParamEq, BellShelvesAndBypass)
{
    struct Case
    {
        const char* what;
        float on, mode, gain, scale;
        double expectedDb;
    };
    const Case cases[] = {
        {"all bands off", 0.0f, 4.0f, 12.0f, 1.0f, 0.0},
        {"bell +12 dB at its centre", 1.0f, 4.0f, 12.0f, 1.0f, 12.0},
        {"bell −6 dB at its centre", 1.0f, 4.0f, -6.0f, 1.0f, -6.0},
        {"scale 0 flattens the bell", 1.0f, 4.0f, 12.0f, 0.0f, 0.0},
        {"low shelf far above its corner is flat", 1.0f, 3.0f, 12.0f, 1.0f, 0.0},
    };
    for (const Case& c : cases)
    {
        Eq eq;
        eq.Prepare(kBlock, kRate);
        eq.SetParameter(Eq::kOnFirst, c.on);
        eq.SetParameterValue(Eq::kModeFirst, c.mode);
        eq.SetParameterValue(Eq::kGainFirst, c.gain);
        eq.SetParameterValue(Eq::kScale, c.scale);
        eq.SetParameterValue(Eq::kCutoffFirst, c.mode == 3.0f ? 100.0f : 1000.0f);
        eq.SetParameterValue(Eq::kQFirst, 1.0f);
        const auto [left, right] = RunEq(eq, c.mode == 3.0f ? 8000.0 : 1000.0, 40);
        EXPECT_NEAR(20.0 * std::log10(Rms(left) / std::sqrt(0.5)), c.expectedDb, 0.1) << c.what;
        EXPECT_EQ(left, right) << c.what;
    }
}

TEST(ParamEq, CutoffChangeRampsOverOneBlockAndMonoWritesOneOutput)
{
    Eq eq;
    eq.Prepare(kBlock, kRate);
    eq.SetParameter(Eq::kOnFirst, 1.0f);
    eq.SetParameterValue(Eq::kModeFirst, 0.0f);
    eq.SetParameterValue(Eq::kCutoffFirst, 1000.0f);
    RunEq(eq, 100.0, 2);
    const float before = eq.GetCoefficients(0).g;
    eq.SetParameterValue(Eq::kCutoffFirst, 4000.0f);
    RunEq(eq, 100.0, 1);
    const float after = eq.GetCoefficients(0).g;
    EXPECT_GT(after, before);
    EXPECT_FLOAT_EQ(eq.GetRampedG(0, 0), before);
    EXPECT_NEAR(eq.GetRampedG(0, kBlock - 1), before + (after - before) * (kBlock - 1) / kBlock, 1e-5);
    RunEq(eq, 100.0, 1);
    EXPECT_FLOAT_EQ(eq.GetRampedG(0, 0), after);
    EXPECT_FLOAT_EQ(eq.GetRampedG(0, kBlock - 1), after);

    eq.SetParameter(Eq::kStereo, 0.0f);
    const auto [left, right] = RunEq(eq, 100.0, 4, false);
    EXPECT_GT(Rms(left), 0.1);
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float x) { return x == 5.0f; }));
}

// ---------------------------------------------------------------------------
// Distortion insert

namespace
{
using Disto = Quilvane::Processor::DistoContainer<Quilvane::Processor::DistoDefaultFilterModes>;
using Quilvane::Processor::DistoVariant;

/** Runs the insert over a 0.5-amplitude sine for `blocks` blocks; answers
    the last block's input and left output. */
std::pair<std::vector<float>, std::vector<float>> RunDisto(Disto& disto, int blocks)
{
    Channel inL, inR, outL, outR;
    float* in[8] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const ProcessContext context = MakeContext(in, 8, out, 2);
    for (int b = 0; b < blocks; ++b)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
            inL[i] = inR[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * (b * kBlock + i) / kRate));
        RunModule(disto, context);
    }
    return {std::vector<float>(inL.storage.begin() + 4, inL.storage.end()),
            std::vector<float>(outL.storage.begin() + 4, outL.storage.end())};
}
} // namespace

TEST(DistortionInsert, DryPathIsTheInputWhateverTheGain)
{
    for (const float inGain : {0.0f, 40.0f})
    {
        Disto disto;
        disto.Prepare(kBlock, kRate);
        disto.SetParameterValue(Disto::kInGainId, inGain);
        disto.SetParameterValue(Disto::kFilterOnId, 1.0f);
        disto.SetParameterValue(Disto::kDarkOnId, 1.0f);
        const auto [input, output] = RunDisto(disto, 4);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], input[i], 1e-6) << inGain << " " << i;
    }
}

TEST(DistortionInsert, TypeSelectsAlgorithmCurveAndSmoothing)
{
    struct Case
    {
        float type;
        std::uint64_t algorithm;
        float curve;
        double time;
    };
    const Case cases[] = {{0, 1, -1, 0.05}, {3, 0, -1, 0.002}, {9, 2, -1, 0.05},
                          {1, 3, 0, 0.005}, {8, 3, 6, 0.005},  {15, 3, 12, 0.005}};
    for (const Case& c : cases)
    {
        Disto disto;
        disto.Prepare(kBlock, kRate);
        disto.SetParameterValue(Disto::kTypeId, c.type);
        disto.SetParameterValue(Disto::kDryWetId, 1.0f);
        const auto [input, output] = RunDisto(disto, 2);
        EXPECT_EQ(disto.Variant().PeekInEffect(), c.algorithm) << c.type;
        EXPECT_DOUBLE_EQ(disto.GetDryWetTime(), c.time) << c.type;
        if (c.curve >= 0.0f)
        {
            EXPECT_EQ(disto.Variant().GetParameterValue(DistoVariant::kDistTypeId), c.curve) << c.type;
        }
        EXPECT_TRUE(AllFinite(output));
    }
    Disto disto;
    EXPECT_EQ(NameOf(disto, 56), "Disto_DryWet");
    EXPECT_EQ(NameOf(disto, 58), "Disto_Filter_Routing");
    EXPECT_EQ(NameOf(disto, 64), "");
}

TEST(DistortionInsert, ScreamerAutoGainNeverLowersTheBypassSignal)
{
    // TubeScreamer808 with auto-gain, the variant bypassed with a copy: the
    // bypass signal keeps its level.
    Disto disto;
    disto.Prepare(kBlock, kRate);
    disto.SetParameterValue(Disto::kTypeId, 0.0f);
    disto.SetParameterValue(Disto::kDryWetId, 1.0f);
    disto.SetParameterValue(DistoVariant::kAutoGainId, 1.0f);
    disto.SetParameterValue(DistoVariant::kBypassId, 1.0f);
    disto.SetParameterValue(DistoVariant::kBypassId + 1, 1.0f);
    const auto [input, output] = RunDisto(disto, 6);
    for (std::size_t i = 0; i < input.size(); i += 7)
        EXPECT_NEAR(output[i], input[i], 1e-6) << i;
}

// ---------------------------------------------------------------------------
// Insert effect slots

TEST(InsertFxs, TypeZeroTransparentAndFirstSlotNeverStale)
{
    InsertFxs fx;
    fx.Prepare(kBlock, kRate);
    Channel left(kBlock), right(kBlock), noise(kBlock, 7.0f);
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        left[i] = static_cast<float>(std::sin(0.1 * i));
        right[i] = static_cast<float>(std::sin(0.2 * i));
    }
    std::vector<float*> inputs(170, nullptr);
    inputs[0] = left.data();
    inputs[1] = right.data();
    inputs[85] = inputs[86] = noise.data();
    Channel outL, outR;
    float* outputs[2] = {outL.data(), outR.data()};
    const ProcessContext context = MakeContext(inputs.data(), 170, outputs, 2);
    ASSERT_TRUE(RunModule(fx, context));
    EXPECT_TRUE(std::equal(outL.storage.begin() + 4, outL.storage.end(), left.storage.begin() + 4));
    EXPECT_TRUE(std::equal(outR.storage.begin() + 4, outR.storage.end(), right.storage.begin() + 4));
    EXPECT_EQ(NameOf(fx, 438), "InsertFx2_EmptyModule_Dummy");

    // A type beyond the list in the first slot: nothing audible comes through,
    // neither the signal nor the previous block.
    fx.SetParameterValue(FXVariant::kModuleTypeId, 40.0f);
    RunModule(fx, context);
    EXPECT_EQ(Peak(std::vector<float>(outL.storage.begin() + 4, outL.storage.end())), 0.0);
    EXPECT_EQ(Peak(std::vector<float>(outR.storage.begin() + 4, outR.storage.end())), 0.0);
}

TEST(InsertFxs, ACopyWhereTheSlotsAreTransparentPlaysAndLeavesStateAsTheirRun)
{
    // One pair of slots always runs; the other is skipped, its input copied,
    // whenever it says it is transparent. Through effect changes, fades,
    // bypass, a reset and a write of the empty module's parameter, both give
    // the same bits, block after block.
    InsertFxs run, skipped;
    run.Prepare(kBlock, kRate);
    skipped.Prepare(kBlock, kRate);
    Channel left(kBlock), right(kBlock);
    std::vector<float*> inputs(170, nullptr);
    inputs[0] = left.data();
    inputs[1] = right.data();
    Channel runLeft, runRight, skippedLeft, skippedRight;
    float* runOutputs[2] = {runLeft.data(), runRight.data()};
    float* skippedOutputs[2] = {skippedLeft.data(), skippedRight.data()};
    const ProcessContext runContext = MakeContext(inputs.data(), 170, runOutputs, 2);
    const ProcessContext skippedContext = MakeContext(inputs.data(), 170, skippedOutputs, 2);
    const auto both = [&](const auto& change) {
        change(run);
        change(skipped);
    };
    const auto setType = [&](std::uint32_t slot, FXVariant::Type type) {
        both([&](InsertFxs& fx) {
            fx.SetParameterValue(438 * slot + FXVariant::kModuleTypeId, static_cast<float>(type));
        });
    };
    // Type changes and the bypass fade in and out (their switches' ids
    // follow "Bypass": copy, crossfade, fade on change).
    for (std::uint32_t slot = 0; slot < 2; ++slot)
        both([&](InsertFxs& fx) {
            fx.SetParameterValue(438 * slot + FXVariant::kBypassId + 2, 1.0f);
            fx.SetParameterValue(438 * slot + FXVariant::kBypassId + 3, 1.0f);
        });
    int copies = 0;
    for (std::uint32_t block = 0; block < 120; ++block)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            const double t = block * kBlock + i;
            left[i] = static_cast<float>(0.5 * std::sin(0.01 * t));
            right[i] = static_cast<float>(0.5 * std::sin(0.017 * t));
        }
        if (block == 5)
            setType(0, FXVariant::kDistortion);
        if (block == 15)
            setType(0, FXVariant::kNone);
        if (block == 35)
            both([](InsertFxs& fx) { fx.SetParameterValue(438 + FXVariant::kBypassId, 1.0f); });
        if (block == 45)
            both([](InsertFxs& fx) { fx.SetParameterValue(438 + FXVariant::kBypassId, 0.0f); });
        if (block == 60)
            both([](InsertFxs& fx) { fx.Reset(false); });
        if (block == 70)
            both([](InsertFxs& fx) { fx.SetParameter(0, 0.7f); });
        if (block == 80)
            setType(1, FXVariant::kChorus);
        if (block == 100)
            setType(1, FXVariant::kNone);
        ASSERT_TRUE(RunModule(run, runContext));
        if (skipped.IsTransparent(skippedContext))
        {
            std::copy(left.data(), left.data() + kBlock, skippedLeft.data());
            std::copy(right.data(), right.data() + kBlock, skippedRight.data());
            ++copies;
        }
        else
        {
            ASSERT_TRUE(RunModule(skipped, skippedContext));
        }
        ASSERT_EQ(runLeft.storage, skippedLeft.storage) << "block " << block;
        ASSERT_EQ(runRight.storage, skippedRight.storage) << "block " << block;
    }
    // The quiet stretches after the fades were copies, the effects' blocks not.
    EXPECT_GT(copies, 20);
    EXPECT_LT(copies, 100);
}
