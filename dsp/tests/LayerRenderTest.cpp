// The layer itself, rendered sequentially and as render jobs, measured on what
// reaches its outputs: parts turning stereo or mono, the fold to mono and its
// tails, inserts, effect switches, hard pans, stolen voices, gains and routing.

#include "LayerTestRig.h"

using namespace layertest;

// ---------------------------------------------------------------------------
// The layer

TEST(Layer, SequentialAndJobRenderingAreBitIdentical)
{
    LayerRig sequential;
    LayerRig jobs;
    for (LayerRig* rig : {&sequential, &jobs})
    {
        rig->part2.level = 0.1f;
        rig->part2.stereo = true;
        rig->part2.frequency = 330.0;
        rig->Set(Layer::kFilterOn1Id, 1.0f);
        rig->Set(Layer::kFilterOn2Id, 1.0f);
        rig->Set(5 + VCF::kVolumeId, 0.0f);
        rig->Set(5 + FilterVariant::kCutoffId, 3000.0f);
        rig->Set(Layer::kFxEnableId, 1.0f);
        rig->Set(InsertId(0, FXVariant::kModuleTypeId), static_cast<float>(FXVariant::kDelay));
        rig->Set(InsertId(0, 323), 20.0f);
        rig->Set(InsertId(1, FXVariant::kModuleTypeId), static_cast<float>(FXVariant::kChorus));
        rig->Set(Layer::kVolumeId, -3.0f);
    }
    const std::vector<std::uint32_t> voices = {0, 3, 7, 12};
    std::vector<float> l1, r1, l2, r2;
    sequential.Run(20, voices, l1, r1, false);
    jobs.Run(20, voices, l2, r2, true);
    EXPECT_GT(Rms(l1), 1e-3);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
    EXPECT_GT(jobs.part1.finished, 0);
    EXPECT_GT(jobs.part1.prepared, 0);
}

TEST(Layer, AMixerWritingOverItsInputMixesAsOneWritingItsOwnBuffers)
{
    // A sequential block lets the mixer write over its first input (the
    // filter's buffer with one filter, the first part's without one); the
    // render jobs keep it in buffers of its own. Every route, block lengths
    // with and without a remainder of four frames, one to sixteen voices,
    // moving pans, stereo and mono parts, voices that start late inside a
    // block and that end while frames of theirs are still held: the two come
    // out the same to the bit, block after block.
    struct Route
    {
        const char* what;
        bool one;
        bool two;
    };
    const Route routes[] = {
        {"no filter", false, false},
        {"filter before the mixer", true, false},
        {"filter after the mixer", false, true},
        {"both filters", true, true},
    };
    struct Case
    {
        std::uint32_t frames;
        float rate;
        std::uint32_t voices;
        bool stereo;
    };
    const Case cases[] = {
        {48, 48000.0f, 4, false}, {48, 48000.0f, 16, true},   {64, 44100.0f, 1, true}, {7, 96000.0f, 3, false},
        {1, 48000.0f, 2, true},   {512, 192000.0f, 5, false}, {12, 88200.0f, 9, true},
    };
    for (const Route& route : routes)
        for (const Case& c : cases)
        {
            LayerRig sequential(c.frames, c.rate);
            LayerRig jobs(c.frames, c.rate);
            for (LayerRig* rig : {&sequential, &jobs})
            {
                rig->part1.level = 0.6f;
                rig->part1.stereo = c.stereo;
                rig->part1.frequency = 150.0;
                rig->part2.level = 0.2f;
                rig->part2.frequency = 410.0;
                rig->part2.stereoPlan = {false, true, false};
                rig->Set(Layer::kFilterOn1Id, route.one ? 1.0f : 0.0f);
                rig->Set(Layer::kFilterOn2Id, route.two ? 1.0f : 0.0f);
                rig->Set(5 + VCF::kVolumeId, 0.0f);
                rig->Set(5 + FilterVariant::kCutoffId, 2500.0f);
            }
            // Voices 15, 14, ... (the list's order is the mix's): the last
            // one joins late in block 2, the first leaves in block 6 while
            // holding late frames of its own from block 4 on.
            std::vector<std::uint32_t> all;
            for (std::uint32_t k = 0; k < c.voices; ++k)
                all.push_back(15 - k);
            const std::string name = std::string(route.what) + ", " + std::to_string(c.frames) + " frames at " +
                                     std::to_string(static_cast<int>(c.rate)) + " Hz, " + std::to_string(c.voices) +
                                     " voices";
            std::vector<float> l1, r1, l2, r2;
            for (std::uint32_t block = 0; block < 10; ++block)
            {
                std::vector<std::uint32_t> voices = all;
                if (block < 2 && voices.size() > 1)
                    voices.pop_back();
                if (block >= 6 && voices.size() > 1)
                    voices.erase(voices.begin());
                for (LayerRig* rig : {&sequential, &jobs})
                {
                    rig->layer.SetParameter(PanMixer::kPart1Pan, block % 4 < 2 ? 0.5f : 0.15f);
                    rig->layer.SetParameter(PanMixer::kPart2Pan, block % 3 == 0 ? 0.5f : 0.9f);
                    if (block == 2 && all.size() > 1)
                        rig->layer.StartVoiceAt(all.back(), c.frames / 2);
                    if (block == 4)
                        rig->layer.StartVoiceAt(all.front(), (3 * c.frames) / 4);
                }
                sequential.Run(1, voices, l1, r1, false);
                jobs.Run(1, voices, l2, r2, true);
                const std::size_t at = static_cast<std::size_t>(block) * c.frames;
                ASSERT_EQ(0, std::memcmp(l1.data() + at, l2.data() + at, c.frames * sizeof(float)))
                    << name << ", left of block " << block;
                ASSERT_EQ(0, std::memcmp(r1.data() + at, r2.data() + at, c.frames * sizeof(float)))
                    << name << ", right of block " << block;
                // What the sequential block heard each voice from is what it
                // mixed: the mixer's sum, not its input.
                if (block == 9 && c.frames >= 4)
                    for (std::uint32_t ch = 0; ch < 2; ++ch)
                        for (const std::uint32_t v : voices)
                        {
                            const float* a = sequential.layer.HeardVoiceBuffer(v, ch);
                            const float* b = jobs.layer.HeardVoiceBuffer(v, ch);
                            ASSERT_NE(a, nullptr);
                            ASSERT_EQ(0, std::memcmp(a, b, (c.frames & ~3u) * sizeof(float)))
                                << name << ", voice " << v << ", channel " << ch;
                        }
            }
            // Two filters in a row at 2.5 kHz leave little of a short block.
            if (c.frames >= 4)
            {
                EXPECT_GT(Rms(l1), 1e-5) << name;
            }
        }
}

TEST(Layer, PartsTurningStereoOrMonoInTheirRenderMixTheSameInJobs)
{
    // Voices decide while they render whether they are stereo; the block in
    // which one turns stereo or mono is mixed as the sequential block mixes
    // it (after the parts rendered), not with the state of the block before.
    // Centred pans, off-centre ones and a glide between them. A third layer
    // switches between jobs and sequential blocks (as the active voice count
    // crosses two): a voice's state from a job block does not stay on into
    // the sequential ones, nor through a reset or a new preparation.
    struct Case
    {
        const char* what;
        float pan1, pan2;
        std::function<void(Layer&)> before3;
    };
    const auto nothing = [](Layer&) {};
    const Case cases[] = {
        {"centred", 0.5f, 0.5f, nothing},
        {"off centre", 0.2f, 0.7f, nothing},
        {"gliding", -1.0f, -1.0f, nothing},
        {"off centre, reset", 0.2f, 0.7f, [](Layer& layer) { layer.Reset(false); }},
        {"off centre, hard reset", 0.2f, 0.7f, [](Layer& layer) { layer.Reset(true); }},
        {"off centre, prepared", 0.2f, 0.7f, [](Layer& layer) { layer.Prepare(kBlock, kRate); }},
    };
    // With the voice filters on, each filter runs in stereo exactly where its
    // voice sounds stereo in this block, in jobs as in sequential blocks.
    for (const bool filtered : {false, true})
        for (const Case& c : cases)
        {
            LayerRig sequential;
            LayerRig jobs;
            LayerRig alternating;
            for (LayerRig* rig : {&sequential, &jobs, &alternating})
            {
                rig->part1.stereoPlan = {false, true, true, false, true, false, false, false};
                rig->part2.level = 0.1f;
                rig->part2.frequency = 330.0;
                rig->part2.stereoPlan = {false, false, true, false};
                if (filtered)
                {
                    rig->Set(Layer::kFilterOn1Id, 1.0f);
                    rig->Set(Layer::kFilterOn2Id, 1.0f);
                    rig->Set(5 + VCF::kVolumeId, 0.0f);
                    rig->Set(5 + FilterVariant::kCutoffId, 3000.0f);
                }
            }
            const std::vector<std::uint32_t> voices = {0, 3, 6};
            std::vector<float> l1, r1, l2, r2, l3, r3;
            for (std::uint32_t block = 0; block < 12; ++block)
            {
                for (LayerRig* rig : {&sequential, &jobs, &alternating})
                {
                    const bool glide = c.pan1 < 0.0f;
                    rig->layer.SetParameter(PanMixer::kPart1Pan, glide ? (block % 4 < 2 ? 0.5f : 0.1f) : c.pan1);
                    rig->layer.SetParameter(PanMixer::kPart2Pan, glide ? (block % 3 == 0 ? 0.5f : 0.8f) : c.pan2);
                    if (block == 3)
                        c.before3(rig->layer);
                }
                sequential.Run(1, voices, l1, r1, false);
                jobs.Run(1, voices, l2, r2, true);
                alternating.Run(1, voices, l3, r3, block % 2 == 0);
                const std::size_t at = static_cast<std::size_t>(block) * kBlock;
                for (const auto& [left, right, name] :
                     {std::tuple{&l2, &r2, "jobs"}, std::tuple{&l3, &r3, "alternating"}})
                {
                    ASSERT_EQ(0, std::memcmp(l1.data() + at, left->data() + at, kBlock * sizeof(float)))
                        << c.what << (filtered ? ", filtered, " : ", ") << name << ", left of block " << block;
                    ASSERT_EQ(0, std::memcmp(r1.data() + at, right->data() + at, kBlock * sizeof(float)))
                        << c.what << (filtered ? ", filtered, " : ", ") << name << ", right of block " << block;
                }
            }
            // What is mixed: the stereo blocks' right sides are not their left;
            // block 5, where every voice is mono, is the same on both sides when
            // the pans are centred and no filter follows. (A filter after the
            // mixer goes on in stereo there until its channels' states meet:
            // dropping the right state of the stereo block before would step.)
            EXPECT_GT(Rms(l1), 1e-2) << c.what << filtered;
            EXPECT_NE(l1, r1) << c.what << filtered;
            if (c.pan1 == 0.5f && c.pan2 == 0.5f && !filtered)
            {
                EXPECT_EQ(0, std::memcmp(l1.data() + 5 * kBlock, r1.data() + 5 * kBlock, kBlock * sizeof(float)))
                    << c.what << filtered;
            }
        }
}

TEST(Layer, TheBlockInWhichAPanLeavesTheCentreIsFilteredInStereo)
{
    // A mono part, centred pans, the filter after the mixer: the voice's
    // filter runs mono and folds (after one silent stereo block, so that it
    // has been told mono). In the block in which the pan leaves the centre
    // the mixer writes a right side of its own, and the filter keeps it. The
    // reference's second part is stereo and silent, so its mixer and filter
    // are stereo throughout: its right side is what the pan gives, and the
    // two agree to the bit.
    for (const bool jobs : {false, true})
    {
        LayerRig moving;
        LayerRig reference;
        reference.part2.stereo = true;
        moving.part1.stereoPlan = {true, false, false, false, false, false, false, false};
        for (LayerRig* rig : {&moving, &reference})
        {
            rig->Set(Layer::kFilterOn1Id, 1.0f);
            rig->Set(Layer::kFilterOn2Id, 1.0f);
            rig->Set(5 + VCF::kVolumeId, 0.0f);
            rig->Set(5 + FilterVariant::kModuleTypeId, static_cast<float>(FilterVariant::kSemType));
            rig->Set(5 + FilterVariant::kCutoffId, 3000.0f);
            rig->Set(5 + FilterVariant::kResonanceId, 0.7f);
        }
        const std::vector<std::uint32_t> voices = {0};
        std::vector<float> l1, r1, l2, r2;
        for (std::uint32_t block = 0; block < 8; ++block)
            for (LayerRig* rig : {&moving, &reference})
            {
                rig->part1.level = block == 0 ? 0.0f : 0.25f;
                rig->layer.SetParameter(PanMixer::kPart1Pan, block < 4 ? 0.5f : 0.15f);
                rig->Run(1, voices, rig == &moving ? l1 : l2, rig == &moving ? r1 : r2, jobs);
            }
        const char* what = jobs ? "jobs" : "sequential";
        // Centred blocks have one side; from block 4 on the pan moves the
        // right side away from the left one.
        EXPECT_GT(Rms(l1), 1e-3) << what;
        EXPECT_EQ(0, std::memcmp(l1.data(), r1.data(), 4 * kBlock * sizeof(float))) << what;
        std::vector<float> side(kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
            side[i] = l2[4 * kBlock + i] - r2[4 * kBlock + i];
        ASSERT_GT(Rms(side), 1e-4) << what;
        for (std::size_t i = 0; i < l1.size(); ++i)
        {
            ASSERT_EQ(l1[i], l2[i]) << what << ", left at " << i;
            ASSERT_EQ(r1[i], r2[i]) << what << ", right at " << i << " (block " << i / kBlock << ")";
        }
    }
}

TEST(Layer, AFilterBeforeTheMixerFoldsInTheBlockItsVoiceTurnsMono)
{
    // One filter switch on: the voice's filter comes before the mixer. Once
    // the voice turns mono the mixer reads no right input, so the filter
    // folds in that very block (a hold would only cost), in jobs as in
    // sequential blocks, and the mix is mono from there on.
    for (const bool jobs : {false, true})
    {
        LayerRig rig;
        rig.part1.stereoPlan = {true, true, false, false, false, false, false, false};
        rig.Set(Layer::kFilterOn1Id, 1.0f);
        rig.Set(Layer::kFilterOn2Id, 0.0f);
        rig.Set(5 + VCF::kVolumeId, 0.0f);
        rig.Set(5 + FilterVariant::kModuleTypeId, static_cast<float>(FilterVariant::kSemType));
        rig.Set(5 + FilterVariant::kCutoffId, 300.0f);
        rig.Set(5 + FilterVariant::kResonanceId, 0.9f);
        rig.layer.Reset(true);
        const std::vector<std::uint32_t> voices = {0};
        std::vector<float> l, r;
        const char* what = jobs ? "jobs" : "sequential";
        for (std::uint32_t block = 0; block < 6; ++block)
        {
            rig.Run(1, voices, l, r, jobs);
            const float stereo = rig.layer.GetVoiceFilters().Clone(0).GetParameterValue(VCF::kIsStereoId);
            EXPECT_EQ(block < 2 ? 1.0f : 0.0f, stereo) << what << ", block " << block;
        }
        ASSERT_GT(Rms(l), 1e-3) << what;
        EXPECT_NE(0, std::memcmp(l.data(), r.data(), 2 * kBlock * sizeof(float))) << what;
        EXPECT_EQ(0, std::memcmp(l.data() + 2 * kBlock, r.data() + 2 * kBlock, 4 * kBlock * sizeof(float))) << what;
    }
}

/** One voice through a filter after the mixer, in two layers: `moving`, whose
    filter is told mono whenever its voice's mix is, and `reference`, whose
    second part is stereo and silent, so that its filter stays stereo. */
struct FoldPair
{
    FoldPair(FilterVariant::Type type, const std::function<void(LayerRig&)>& settings, float rate = kRate)
        : moving(kBlock, rate), reference(kBlock, rate)
    {
        reference.part2.stereo = true;
        for (LayerRig* rig : {&moving, &reference})
        {
            rig->Set(Layer::kFilterOn1Id, 1.0f);
            rig->Set(Layer::kFilterOn2Id, 1.0f);
            rig->Set(5 + VCF::kVolumeId, 0.0f);
            rig->Set(5 + FilterVariant::kModuleTypeId, static_cast<float>(type));
            settings(*rig);
            rig->layer.Reset(true);
        }
    }

    /** One block of both (as jobs or in sequence). From `watchFrom` on, the
        first block after which the moving filter is mono is kept. */
    void Block(bool jobs, std::uint32_t watchFrom)
    {
        moving.Run(1, voices, l1, r1, jobs);
        reference.Run(1, voices, l2, r2, jobs);
        const float stereo = moving.layer.GetVoiceFilters().Clone(0).GetParameterValue(VCF::kIsStereoId);
        if (blocks >= watchFrom && folded == 0 && stereo == 0.0f)
            folded = blocks;
        ++blocks;
    }

    LayerRig moving;
    LayerRig reference;
    const std::vector<std::uint32_t> voices = {0};
    std::vector<float> l1, r1, l2, r2;
    std::uint32_t blocks = 0;
    /** The block found by `Block` (0 while the filter stays stereo). */
    std::uint32_t folded = 0;
};

namespace
{
/** The voice filter (its parameters from 5 on) a comb of `type` at `hertz`
    with loop gain `gain`, its envelope off. */
void SetVoiceComb(LayerRig& rig, Quilvane::dsp::CombFilter::Type type, float hertz, float gain)
{
    constexpr std::uint32_t kCombTypeId = std::uint32_t{FilterVariant::kCombFreq} -
                                          std::uint32_t{Quilvane::dsp::CombFilter::kFreq} +
                                          std::uint32_t{Quilvane::dsp::CombFilter::kFilterType};
    rig.Set(5 + VCF::kEnvelopeAmountId, 0.0f);
    rig.Set(5 + kCombTypeId, static_cast<float>(type));
    rig.Set(5 + FilterVariant::kCombFreqInternalId, hertz);
    rig.Set(5 + FilterVariant::kCombGain, gain);
}
} // namespace

TEST(Layer, AFilterWhosePanReturnsToTheCentreFoldsWithoutAStepInItsRightSide)
{
    // A mono part, the filter after the mixer, a resonant low cutoff: the
    // pan leaves the centre and comes back. Once the mixer writes mono again
    // the filter goes on in stereo until its channels' states are equal (SEM)
    // or for its hold (the other types), and only then folds. The reference's
    // second part is stereo and silent, so its filter is stereo throughout.
    // The right side's difference from the reference takes no step at the
    // fold beyond the pan law's rounding (an immediate fold steps by 2.7e-3
    // to 6.2e-3 here). The biquad, ringing longest, is still a little apart
    // at the hold's end of 1 s and folds once its outputs have come close;
    // comb and formant carry nothing over.
    struct Case
    {
        const char* name;
        FilterVariant::Type type;
        double largestStep;
    };
    const Case cases[] = {
        {"SEM", FilterVariant::kSemType, 1e-6},         {"biquad", FilterVariant::kBiquadType, 1e-6},
        {"comb", FilterVariant::kCombType, 1e-6},       {"phaser", FilterVariant::kPhaserType, 1e-6},
        {"formant", FilterVariant::kFormantType, 1e-6},
    };
    for (const bool jobs : {false, true})
        for (const Case& c : cases)
        {
            FoldPair pair(c.type, [](LayerRig& rig) {
                rig.Set(5 + FilterVariant::kCutoffId, 300.0f);
                rig.Set(5 + FilterVariant::kResonanceId, 0.9f);
            });
            // 0.2 s centred, 0.3 s away, 3 s back on the centre.
            const std::uint32_t away = 69;
            const std::uint32_t back = 172;
            for (std::uint32_t block = 0; block < back + 1034; ++block)
            {
                for (LayerRig* rig : {&pair.moving, &pair.reference})
                    rig->layer.SetParameter(PanMixer::kPart1Pan, block >= away && block < back ? 0.15f : 0.5f);
                pair.Block(jobs, back);
            }
            LayerRig& moving = pair.moving;
            const std::vector<float>& l1 = pair.l1;
            const std::vector<float>& r1 = pair.r1;
            const std::vector<float>& l2 = pair.l2;
            const std::vector<float>& r2 = pair.r2;
            // The first block from `back` on after which the moving filter is
            // mono (0 while it stays stereo).
            const std::uint32_t folded = pair.folded;
            const std::string what = std::string(c.name) + (jobs ? ", jobs" : ", sequential");
            // Told mono at `back`, the filter is mono at the end; the types whose
            // outputs meet (phaser, comb, formant) fold on meeting, well before
            // the 1 s backstop (345 blocks), not by it. The biquad and, at this
            // setting, SEM (its states still apart to the bit) fold after the
            // backstop.
            EXPECT_EQ(0.0f, moving.layer.GetVoiceFilters().Clone(0).GetParameterValue(VCF::kIsStereoId)) << what;
            EXPECT_GT(folded, back) << what;
            if (c.type != FilterVariant::kBiquadType && c.type != FilterVariant::kSemType)
            {
                EXPECT_LT(folded, back + 103) << what << ": folded " << folded - back << " blocks after the return";
            }
            ASSERT_GT(Rms(l1), 1e-3) << what;
            for (std::size_t i = 0; i < l1.size(); ++i)
                ASSERT_EQ(l1[i], l2[i]) << what << ", left at " << i;
            // The pan made a side; at the end the moving filter is mono.
            double side = 0.0;
            for (std::size_t i = back * kBlock - kBlock; i < back * kBlock; ++i)
                side = std::max(side, std::abs(static_cast<double>(l2[i]) - r2[i]));
            ASSERT_GT(side, 1e-3) << what;
            ASSERT_EQ(
                0, std::memcmp(l1.data() + l1.size() - kBlock, r1.data() + r1.size() - kBlock, kBlock * sizeof(float)))
                << what << ": not folded at the end";
            double largest = 0.0;
            for (std::size_t i = 1; i < r1.size(); ++i)
            {
                const double step = (static_cast<double>(r1[i]) - r2[i]) - (static_cast<double>(r1[i - 1]) - r2[i - 1]);
                largest = std::max(largest, std::abs(step));
            }
            EXPECT_LE(largest, c.largestStep) << what;
        }
}

TEST(Layer, ACombAfterTheMixerFoldsOnlyOnceItsLinesHoldNoSideLeft)
{
    // A low comb holds more than a block in its lines: a voice stereo for
    // two blocks leaves a side there whose echo comes out a loop later,
    // after blocks of equal outputs. The moving filter, told mono when its
    // voice turns mono, goes on in stereo until its lines are equal, so its
    // side carries the echoes as the reference's (second part stereo and
    // silent, so always stereo) does. The feed-forward lines meet once the
    // side has passed through them; the feedback loop's echoes only fade
    // (never to the bit where the sine crosses zero), so that comb folds by
    // the 1 s backstop, its side then below 1e-6.
    struct Case
    {
        const char* name;
        Quilvane::dsp::CombFilter::Type type;
        float hertz;
        float gain;
        bool meets;
    };
    const Case cases[] = {
        {"feed-forward at 30 Hz", Quilvane::dsp::CombFilter::kFeedForward, 30.0f, 0.9f, true},
        {"feedback at 40 Hz", Quilvane::dsp::CombFilter::kFeedback, 40.0f, 0.5f, false},
    };
    const auto backstop = static_cast<std::uint32_t>(kRate) / kBlock;
    // Stereo in blocks 40 and 41 only.
    constexpr std::uint32_t kStereoFrom = 40;
    constexpr std::uint32_t kMonoFrom = 42;
    constexpr std::uint32_t kBlocks = kMonoFrom + 400;
    std::vector<bool> plan(kBlocks, false);
    plan[kStereoFrom] = plan[kStereoFrom + 1] = true;
    for (const bool jobs : {false, true})
        for (const Case& c : cases)
        {
            FoldPair pair(FilterVariant::kCombType, [&](LayerRig& rig) {
                rig.part1.stereoPlan = plan;
                SetVoiceComb(rig, c.type, c.hertz, c.gain);
            });
            for (std::uint32_t block = 0; block < kBlocks; ++block)
                pair.Block(jobs, kMonoFrom);
            const std::uint32_t folded = pair.folded;
            const std::string what = std::string(c.name) + (jobs ? ", jobs" : ", sequential");
            ASSERT_GE(folded, kMonoFrom) << what << ": not folded";
            if (c.meets)
            {
                EXPECT_LT(folded, kMonoFrom + backstop / 8)
                    << what << ": folded " << folded - kMonoFrom << " blocks after the voice turned mono";
            }
            // The reference's echo of the side, a loop after the voice turned
            // mono; the moving filter's side against it over the whole run.
            const std::size_t loop = static_cast<std::size_t>(kRate / c.hertz);
            double echo = 0.0;
            double apart = 0.0;
            std::size_t worst = 0;
            for (std::size_t i = 0; i < pair.l1.size(); ++i)
            {
                const double want = static_cast<double>(pair.r2[i]) - pair.l2[i];
                const double got = static_cast<double>(pair.r1[i]) - pair.l1[i];
                if (i >= kMonoFrom * kBlock + kBlock && i < kMonoFrom * kBlock + loop + kBlock)
                    echo = std::max(echo, std::abs(want));
                if (std::abs(got - want) > apart)
                {
                    apart = std::abs(got - want);
                    worst = i;
                }
            }
            EXPECT_GT(echo, 1e-2) << what << ": no echo of the side";
            EXPECT_LE(apart, 1e-6) << what << ": the side apart by " << apart << " in block " << worst / kBlock
                                   << " (folded in block " << folded << ")";
        }
}

TEST(Layer, AFilterWhoseTailOutlivesTheHoldFoldsWithoutAStepInItsRightSide)
{
    // A part stereo for its first 0.25 s (or only for its last block),
    // then mono, through a filter after the mixer. A tail that still sounds
    // apart a second after the voice turned mono (a comb feeding back 0.99,
    // a resonant biquad, the sparse echoes of the lowest comb) must not be cut
    // off by the fold: the moving filter's right side against the
    // reference's (its second part stereo and silent, so it never folds)
    // takes no step a listener could hear and loses no echo, and the filter
    // still folds in the end. An ordinary filter, whose states meet soon,
    // folds as soon as before. A resonant SEM, its volume at -40 dB from the
    // voice's start (the SEM then writes its outputs with that gain), is
    // judged in its own scale: its differences count before the volume.
    struct Case
    {
        const char* name;
        FilterVariant::Type type;
        std::function<void(LayerRig&)> settings;
        /** Whether it meets well before the 1 s hold. */
        bool meetsSoon;
        /** Stereo blocks before the voice turns mono (0: from the start). */
        std::uint32_t stereoBlocks;
        /** The filter's volume (dB), settled from the voice's start. */
        float volumeDb = 0.0f;
    };
    const Case cases[] = {
        {"comb feeding back 0.99", FilterVariant::kCombType,
         [](LayerRig& rig) { SetVoiceComb(rig, Quilvane::dsp::CombFilter::kFeedback, 500.0f, 0.99f); }, false, 0},
        {"low comb's sparse echoes", FilterVariant::kCombType,
         [](LayerRig& rig) { SetVoiceComb(rig, Quilvane::dsp::CombFilter::kFeedback, 20.0f, 0.85f); }, false, 1},
        {"resonant biquad", FilterVariant::kBiquadType,
         [](LayerRig& rig) {
             rig.Set(5 + FilterVariant::kCutoffId, 300.0f);
             rig.Set(5 + FilterVariant::kResonanceId, 0.9f);
         },
         false, 0},
        {"ordinary SEM", FilterVariant::kSemType,
         [](LayerRig& rig) {
             rig.Set(5 + FilterVariant::kCutoffId, 3000.0f);
             rig.Set(5 + FilterVariant::kResonanceId, 0.3f);
         },
         true, 0},
        {"resonant SEM at -40 dB", FilterVariant::kSemType,
         [](LayerRig& rig) {
             rig.Set(5 + VCF::kEnvelopeAmountId, 0.0f);
             rig.Set(5 + FilterVariant::kCutoffId, 50.0f);
             rig.Set(5 + FilterVariant::kResonanceId, 1.0f);
         },
         false, 0, -40.0f},
    };
    for (const float rate : {44100.0f, 96000.0f})
        for (const Case& c : cases)
        {
            const auto second = static_cast<std::uint32_t>(rate) / kBlock;
            const std::uint32_t monoFrom = second / 4;
            const std::uint32_t blocks = monoFrom + 4 * second;
            std::vector<bool> plan(blocks + 1, false);
            std::fill(plan.begin() + (c.stereoBlocks == 0 ? 0 : monoFrom - c.stereoBlocks), plan.begin() + monoFrom,
                      true);
            FoldPair pair(
                c.type,
                [&](LayerRig& rig) {
                    rig.part1.stereoPlan = plan;
                    c.settings(rig);
                    rig.Set(5 + VCF::kVolumeId, c.volumeDb);
                },
                rate);
            // The differences below in the filter's own scale, before its volume.
            const double scale = std::pow(10.0, c.volumeDb / 20.0);
            for (std::uint32_t block = 0; block < blocks; ++block)
                pair.Block(false, monoFrom);
            const std::string what = std::string(c.name) + " at " + std::to_string(static_cast<int>(rate)) + " Hz";
            const std::vector<float>& l1 = pair.l1;
            const std::vector<float>& r1 = pair.r1;
            const std::vector<float>& l2 = pair.l2;
            const std::vector<float>& r2 = pair.r2;
            ASSERT_GE(pair.folded, monoFrom) << what << ": not folded";
            if (c.meetsSoon)
            {
                EXPECT_LT(pair.folded, monoFrom + second / 2)
                    << what << ": folded " << pair.folded - monoFrom << " blocks after the voice turned mono";
            }
            ASSERT_GT(Rms(l1), 1e-3 * scale) << what;
            for (std::size_t i = 0; i < l1.size(); ++i)
                ASSERT_EQ(l1[i], l2[i]) << what << ", left at " << i;
            // The reference still sounds apart a second after the voice
            // turned mono (over the 1/20 s of the comb's longest loop) where
            // the tail outlives the hold.
            double apartAfterHold = 0.0;
            const std::size_t holdEnd = static_cast<std::size_t>(monoFrom + second) * kBlock;
            for (std::size_t i = holdEnd; i < holdEnd + static_cast<std::size_t>(rate / 20.0f); ++i)
                apartAfterHold = std::max(apartAfterHold, std::abs(static_cast<double>(l2[i]) - r2[i]));
            if (!c.meetsSoon)
            {
                EXPECT_GT(apartAfterHold, 1e-4 * scale) << what << ": the tail does not outlive the hold";
            }
            // The right side's own largest step, the largest step of its
            // difference from the reference's, and the largest difference.
            double ownStep = 0.0;
            double largest = 0.0;
            double apart = 0.0;
            std::size_t worst = 0;
            for (std::size_t i = 1; i < r1.size(); ++i)
            {
                apart = std::max(apart, std::abs(static_cast<double>(r1[i]) - r2[i]));
                ownStep = std::max(ownStep, std::abs(static_cast<double>(r2[i]) - r2[i - 1]));
                const double step = (static_cast<double>(r1[i]) - r2[i]) - (static_cast<double>(r1[i - 1]) - r2[i - 1]);
                if (std::abs(step) > largest)
                {
                    largest = std::abs(step);
                    worst = i;
                }
            }
            ASSERT_GT(ownStep, 1e-5 * scale) << what;
            EXPECT_LE(largest, 4e-6 * scale)
                << what << ": the right side steps by " << largest << " (its own steps up to " << ownStep
                << ") in block " << worst / kBlock << ", folded in block " << pair.folded;
            EXPECT_LE(apart, 4e-6 * scale) << what << ": the right side apart from the reference's by " << apart;
            ASSERT_EQ(
                0, std::memcmp(l1.data() + l1.size() - kBlock, r1.data() + r1.size() - kBlock, kBlock * sizeof(float)))
                << what << ": not folded at the end";
        }
}

TEST(Layer, AFilterVolumeShutWhileTheFoldWaitsDoesNotLetTheFoldDropTheTail)
{
    // A filter told mono after 0.25 s, its volume shut to silence (in both
    // rigs) for 40 blocks: a comb feeding back 0.99 around the hold's end, a
    // resonant biquad from the turn to mono on. Silence hides how far apart
    // the two sides are: once the volume is back, the right side still
    // matches the reference's, which never folds. A volume shut from the
    // voice's start until well after the fold neither keeps the filter in
    // stereo nor lets it fold sooner: it folds in the block in which it folds
    // with its volume open (on equal outputs, or past the hold on outputs
    // close for long enough), and the right side heard once the volume opens
    // is the reference's. All of it in sequence and as jobs (where the filter
    // runs without the side-by-side queue, and its volume, with the compare
    // before a shut one, follows its block at once): the jobs fold in the
    // same block and give the same bits as the sequence.
    const std::uint32_t second = static_cast<std::uint32_t>(kRate) / kBlock;
    const std::uint32_t monoFrom = second / 4;
    const auto comb = [](LayerRig& rig) { SetVoiceComb(rig, Quilvane::dsp::CombFilter::kFeedback, 500.0f, 0.99f); };
    const auto resonant = [](LayerRig& rig) {
        rig.Set(5 + FilterVariant::kCutoffId, 300.0f);
        rig.Set(5 + FilterVariant::kResonanceId, 0.9f);
    };
    const auto resonantSem = [](LayerRig& rig) {
        rig.Set(5 + VCF::kEnvelopeAmountId, 0.0f);
        rig.Set(5 + FilterVariant::kCutoffId, 50.0f);
        rig.Set(5 + FilterVariant::kResonanceId, 1.0f);
    };
    const auto ordinary = [](LayerRig& rig) {
        rig.Set(5 + VCF::kEnvelopeAmountId, 0.0f);
        rig.Set(5 + FilterVariant::kCutoffId, 2000.0f);
        rig.Set(5 + FilterVariant::kResonanceId, 0.3f);
    };
    struct Case
    {
        const char* name;
        FilterVariant::Type type;
        std::function<void(LayerRig&)> settings;
        std::uint32_t dipFrom;
        std::uint32_t dipBlocks;
        /** Whether the filter folds while its volume is shut, where it folds with the volume open. */
        bool foldsInDip;
        /** Whether it then folds past the hold (on outputs close for long enough). */
        bool pastHold;
    };
    const Case cases[] = {
        {"comb feeding back 0.99", FilterVariant::kCombType, comb, monoFrom + second - 5, 40, false, false},
        {"resonant biquad", FilterVariant::kBiquadType, resonant, monoFrom, 40, false, false},
        {"biquad shut from the start", FilterVariant::kBiquadType, ordinary, 0, monoFrom + 3 * second, true, false},
        {"phaser shut from the start", FilterVariant::kPhaserType, ordinary, 0, monoFrom + 3 * second, true, false},
        {"formant shut from the start", FilterVariant::kFormantType, ordinary, 0, monoFrom + 3 * second, true, false},
        {"comb feeding back 0.99 shut from the start", FilterVariant::kCombType, comb, 0, monoFrom + 3 * second, true,
         true},
        {"resonant SEM shut from the start", FilterVariant::kSemType, resonantSem, 0, monoFrom + 3 * second, true,
         true},
    };
    // What each case gave in sequence: the fold block, the block in which its
    // volume-open twin folds (cases folding in the dip) and the outputs.
    struct Heard
    {
        std::uint32_t folded;
        std::uint32_t foldedOpen;
        std::vector<float> left, right;
    };
    std::vector<Heard> inSequence;
    for (const bool jobs : {false, true})
        for (const Case& c : cases)
        {
            const std::string name = std::string(c.name) + (jobs ? " (as jobs)" : " (in sequence)");
            const std::uint32_t dipTo = c.dipFrom + c.dipBlocks;
            const std::uint32_t blocks = monoFrom + 4 * second;
            std::vector<bool> plan(blocks + 1, false);
            std::fill(plan.begin(), plan.begin() + monoFrom, true);
            const auto run = [&](bool dip) {
                auto pair = std::make_unique<FoldPair>(c.type, [&](LayerRig& rig) {
                    rig.part1.stereoPlan = plan;
                    c.settings(rig);
                });
                for (std::uint32_t block = 0; block < blocks; ++block)
                {
                    if (dip && (block == c.dipFrom || block == dipTo))
                        for (LayerRig* rig : {&pair->moving, &pair->reference})
                            rig->Set(5 + VCF::kVolumeId, block == c.dipFrom ? -70.0f : 0.0f);
                    pair->Block(jobs, monoFrom);
                }
                return pair;
            };
            const std::unique_ptr<FoldPair> shut = run(true);
            const FoldPair& pair = *shut;
            const std::size_t index = static_cast<std::size_t>(&c - cases);
            std::uint32_t foldedOpen = 0;
            if (c.foldsInDip)
            {
                // As jobs, the sequence's volume-open twin serves: the jobs
                // fold with the volume open where the sequence does (the
                // layer's jobs tests hold the two routes to the same bits).
                foldedOpen = jobs ? inSequence[index].foldedOpen : run(false)->folded;
                ASSERT_GT(foldedOpen, c.pastHold ? monoFrom + second : monoFrom) << name;
                ASSERT_LT(foldedOpen, c.pastHold ? dipTo : monoFrom + second) << name;
                EXPECT_EQ(pair.folded, foldedOpen)
                    << name << ": folded in block " << pair.folded << ", with the volume open in block " << foldedOpen;
            }
            else
            {
                ASSERT_GT(pair.folded, dipTo) << name << ": folded in block " << pair.folded;
            }
            double apart = 0.0;
            std::size_t worst = 0;
            for (std::size_t i = static_cast<std::size_t>(dipTo) * kBlock; i < pair.r1.size(); ++i)
            {
                const double d = std::abs(static_cast<double>(pair.r1[i]) - pair.r2[i]);
                if (d > apart)
                    apart = d, worst = i;
            }
            EXPECT_LE(apart, 1e-6) << name << ": the right side apart from the reference's by " << apart << " in block "
                                   << worst / kBlock << " (folded in block " << pair.folded << ")";
            ASSERT_GT(Rms(pair.r2, static_cast<std::size_t>(dipTo) * kBlock), 1e-3) << name;
            ASSERT_EQ(0, std::memcmp(pair.l1.data() + pair.l1.size() - kBlock, pair.r1.data() + pair.r1.size() - kBlock,
                                     kBlock * sizeof(float)))
                << name << ": not folded at the end";
            if (!jobs)
            {
                inSequence.push_back({pair.folded, foldedOpen, pair.l1, pair.r1});
                continue;
            }
            const Heard& sequence = inSequence[index];
            EXPECT_EQ(pair.folded, sequence.folded) << name << ": folded in block " << pair.folded;
            ASSERT_EQ(pair.l1.size(), sequence.left.size()) << name;
            ASSERT_EQ(pair.r1.size(), sequence.right.size()) << name;
            // The first sample whose bits differ (a zero's sign counts, a NaN
            // matches the same NaN).
            const auto firstApart = [](const std::vector<float>& a, const std::vector<float>& b) {
                const auto sameBits = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
                return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), sameBits).first -
                                                a.begin());
            };
            EXPECT_EQ(firstApart(pair.l1, sequence.left), pair.l1.size()) << name << ": the left side as in sequence";
            EXPECT_EQ(firstApart(pair.r1, sequence.right), pair.r1.size()) << name << ": the right side as in sequence";
        }
}

TEST(Layer, AFoldHeldAgainWaitsTheFullCloseSpanOfItsOwn)
{
    // A voice mono past the hold whose outputs come close folds. A stereo
    // block after that fold, then mono again: the new hold starts the close
    // count afresh, so past its second it folds only after the comb's longest
    // loop of close blocks, never on what the first hold counted. Both
    // filters switched off while the first close count runs, then on again:
    // the filter ran no block meanwhile, so the count starts afresh too. The
    // volume shut, opened and shut again while the count runs: the block in
    // which its ramp closes onto silence compared nothing, so the count
    // starts again after it (never on a verdict of the first shut). In
    // sequence and as jobs, which fold in the same blocks.
    const std::uint32_t second = static_cast<std::uint32_t>(kRate) / kBlock;
    const std::uint32_t closeBlocks =
        (static_cast<std::uint32_t>(std::ceil(Quilvane::dsp::CombFilter::LongestLoop(kRate))) + kBlock - 1) / kBlock;
    // The hold fills in its last block.
    const std::uint32_t holdBlocks = (static_cast<std::uint32_t>(kRate) + kBlock - 1) / kBlock;
    const auto settings = [&](LayerRig& rig) {
        SetVoiceComb(rig, Quilvane::dsp::CombFilter::kFeedback, 500.0f, 0.97f);
    };
    const std::uint32_t monoFrom = second / 4;
    const std::uint32_t blocks = monoFrom + 8 * second;
    // In sequence and as jobs: the same fold blocks.
    std::uint32_t firstFoldInSequence = 0;
    std::vector<std::uint32_t> foldedInSequence;
    for (const bool jobs : {false, true})
    {
        const char* route = jobs ? " (as jobs)" : " (in sequence)";
        // First run: where the first hold folds.
        std::uint32_t firstFold = 0;
        {
            std::vector<bool> plan(blocks + 1, false);
            std::fill(plan.begin(), plan.begin() + monoFrom, true);
            FoldPair probe(FilterVariant::kCombType, [&](LayerRig& rig) {
                rig.part1.stereoPlan = plan;
                settings(rig);
            });
            for (std::uint32_t block = 0; block < blocks && probe.folded == 0; ++block)
                probe.Block(jobs, monoFrom);
            firstFold = probe.folded;
        }
        ASSERT_GT(firstFold, monoFrom + second) << route << ": the first hold folds before its second";
        enum class Break
        {
            kStereoBlock,
            kFiltersOff,
            kVolumeShutAgain
        };
        struct Case
        {
            const char* name;
            /** A stereo block at `from`; or the filters off from `from` for 20
                blocks; or the volume shut 106 blocks before the first fold,
                opened 40 blocks later and shut again at `from`. */
            Break what;
            std::uint32_t from;
            /** The earliest block in which the filter may fold once more (for
                the volume: counted from the block its second ramp ends on
                silence). */
            std::uint32_t earliest;
        };
        const std::uint32_t offFrom = firstFold - closeBlocks / 2;
        const std::uint32_t shutFrom = firstFold - 106;
        const Case cases[] = {
            {"a stereo block after the fold", Break::kStereoBlock, firstFold + 4,
             firstFold + 4 + holdBlocks + closeBlocks},
            {"the filters off while the close count runs", Break::kFiltersOff, offFrom, offFrom + 20 + closeBlocks},
            {"the volume shut again, its ramp closing early in the count", Break::kVolumeShutAgain, firstFold - 50,
             closeBlocks + 1},
            {"the volume shut again, its ramp closing late in the count", Break::kVolumeShutAgain, firstFold - 42,
             closeBlocks + 1},
        };
        for (const Case& c : cases)
        {
            const std::string name = std::string(c.name) + route;
            std::vector<bool> plan(blocks + 1, false);
            std::fill(plan.begin(), plan.begin() + monoFrom, true);
            if (c.what == Break::kStereoBlock)
                plan[c.from] = true;
            FoldPair pair(FilterVariant::kCombType, [&](LayerRig& rig) {
                rig.part1.stereoPlan = plan;
                settings(rig);
            });
            std::uint32_t earliest = c.what == Break::kVolumeShutAgain ? 0 : c.earliest;
            for (std::uint32_t block = 0; block < blocks; ++block)
            {
                if (c.what == Break::kFiltersOff && (block == c.from || block == c.from + 20))
                    for (LayerRig* rig : {&pair.moving, &pair.reference})
                        for (const std::uint32_t id : {Layer::kFilterOn1Id, Layer::kFilterOn2Id})
                            rig->Set(id, block == c.from ? 0.0f : 1.0f);
                if (c.what == Break::kVolumeShutAgain &&
                    (block == shutFrom || block == shutFrom + 40 || block == c.from))
                    for (LayerRig* rig : {&pair.moving, &pair.reference})
                        rig->Set(5 + VCF::kVolumeId, block == shutFrom + 40 ? 0.0f : -70.0f);
                if (block == c.from)
                    pair.folded = 0;
                pair.Block(jobs, c.from + 1);
                if (c.what == Break::kVolumeShutAgain && block >= c.from && earliest == 0 &&
                    pair.moving.layer.GetVoiceFilters().Clone(0).LeastGain() == 0.0f)
                {
                    // The ramp ends on silence within the close span before the
                    // block of the first fold.
                    ASSERT_GE(block, firstFold - closeBlocks) << name;
                    ASSERT_LT(block, firstFold) << name;
                    earliest = block + c.earliest;
                }
            }
            ASSERT_NE(earliest, 0u) << name << ": the volume never shut again";
            ASSERT_NE(pair.folded, 0u) << name << ": not folded again";
            EXPECT_GE(pair.folded, earliest) << name << ": folded in block " << pair.folded;
            // As jobs, the block the sequence folds in.
            if (!jobs)
                foldedInSequence.push_back(pair.folded);
            else
                EXPECT_EQ(pair.folded, foldedInSequence[static_cast<std::size_t>(&c - cases)]) << name;
        }
        if (!jobs)
            firstFoldInSequence = firstFold;
        else
            EXPECT_EQ(firstFold, firstFoldInSequence) << route;
    }
}

TEST(Layer, BlocksWithoutVoicesAfterARestingOneGiveWhatRenderingThemGives)
{
    // Sequential blocks may repeat a resting block without voices instead of
    // rendering it; job blocks always render. Whatever arrives during such a
    // stretch, both give the same bits, the same meter readings and the same
    // tuning to the parts, then and after voices return.
    struct Case
    {
        const char* name;
        std::function<void(LayerRig&)> change;
    };
    Channel liveVolume(kBlock, -0.2f, Quilvane::dsp::kLiveMarker);
    const std::vector<Case> cases = {
        {"nothing", [](LayerRig&) {}},
        {"volume", [](LayerRig& rig) { rig.Set(Layer::kVolumeId, -9.0f); }},
        {"volume to silence", [](LayerRig& rig) { rig.Set(Layer::kVolumeId, -96.0f); }},
        {"part volume", [](LayerRig& rig) { rig.Set(Layer::kPart1VolumeId, 0.3f); }},
        {"tuning", [](LayerRig& rig) { rig.Set(Layer::kTuningId, 7.0f); }},
        {"effects on", [](LayerRig& rig) { rig.Set(Layer::kFxEnableId, 1.0f); }},
        {"effects off", [](LayerRig& rig) { rig.Set(Layer::kFxEnableId, 0.0f); }},
        {"insert chosen",
         [](LayerRig& rig) { rig.Set(InsertId(1, FXVariant::kModuleTypeId), static_cast<float>(FXVariant::kChorus)); }},
        {"live volume modulation", [&](LayerRig& rig) { rig.inputs[16] = liveVolume.data(); }},
        {"reset", [](LayerRig& rig) { rig.layer.Reset(false); }},
    };
    for (const bool effects : {false, true})
    {
        for (const Case& entry : cases)
        {
            LayerRig sequential;
            LayerRig jobs;
            for (LayerRig* rig : {&sequential, &jobs})
            {
                rig->part1.frequency = 0.0;
                rig->part1.level = 0.5f;
                rig->Set(Layer::kFxEnableId, effects ? 1.0f : 0.0f);
                rig->layer.Reset(true);
            }
            std::vector<float> l1, r1, l2, r2;
            const auto run = [&](std::uint32_t blocks, const std::vector<std::uint32_t>& voices) {
                for (std::uint32_t b = 0; b < blocks; ++b)
                {
                    sequential.Run(1, voices, l1, r1, false);
                    jobs.Run(1, voices, l2, r2, true);
                    ASSERT_EQ(sequential.layer.GetParameter(946), jobs.layer.GetParameter(946)) << entry.name;
                    ASSERT_EQ(sequential.layer.GetParameter(947), jobs.layer.GetParameter(947)) << entry.name;
                    ASSERT_EQ(sequential.part1.tuning, jobs.part1.tuning) << entry.name;
                }
            };
            run(6, {});
            entry.change(sequential);
            entry.change(jobs);
            run(6, {});
            run(6, {0, 5});
            run(6, {});
            ASSERT_EQ(l1.size(), l2.size());
            EXPECT_EQ(0, std::memcmp(l1.data(), l2.data(), l1.size() * sizeof(float))) << entry.name << effects;
            EXPECT_EQ(0, std::memcmp(r1.data(), r2.data(), r1.size() * sizeof(float))) << entry.name << effects;
            EXPECT_GT(Rms(l1), 0.0) << entry.name;
        }
    }
}

TEST(Layer, InsertTypeZeroIsBitTransparent)
{
    LayerRig on;
    LayerRig off;
    on.Set(Layer::kFxEnableId, 1.0f);
    on.layer.Reset(true);
    const std::vector<std::uint32_t> voices = {1, 2};
    std::vector<float> l1, r1, l2, r2;
    on.Run(8, voices, l1, r1);
    off.Run(8, voices, l2, r2);
    EXPECT_GT(Rms(l1), 0.01);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

TEST(Layer, DelayInsertEchoesAfter250Milliseconds)
{
    LayerRig rig;
    rig.part1.frequency = 0.0;
    rig.part1.level = 0.0f;
    rig.Set(Layer::kFxEnableId, 1.0f);
    rig.Set(InsertId(0, FXVariant::kModuleTypeId), static_cast<float>(FXVariant::kDelay));
    rig.Set(InsertId(0, 323), 250.0f);
    rig.Set(InsertId(0, 324), 0.0f);
    rig.Set(InsertId(0, 327), 20000.0f);
    rig.Set(InsertId(0, 334), 0.0f);
    rig.Set(InsertId(0, FXVariant::kDryWetId), 1.0f);
    rig.layer.Reset(true);
    std::vector<float> left, right;
    const std::vector<std::uint32_t> voices = {0};
    // A one-block burst at the start, then silence.
    rig.part1.level = 1.0f;
    rig.Run(1, voices, left, right);
    rig.part1.level = 0.0f;
    rig.Run(150, voices, left, right);
    const auto echo = std::find_if(left.begin() + 2400, left.end(), [](float x) { return std::fabs(x) > 0.1f; });
    ASSERT_NE(echo, left.end());
    const auto at = static_cast<double>(echo - left.begin());
    EXPECT_NEAR(at / kRate, 0.25, 1e-3);
    // Nothing before the echo arrives (the dry part is gone at full wet).
    EXPECT_LT(Peak(left, 2 * kBlock, 11000 - 2 * kBlock), 1e-3);

    if (ToolToCheckWith("sox"))
    {
        const std::string path = ScratchFolder() + "/layer_delay_echo.wav";
        ASSERT_TRUE(WriteWav(path, {left, right}, kRate));
        const std::string stat = CommandOutput("sox \"" + path + "\" -n stat 2>&1");
        EXPECT_NE(stat.find("Maximum amplitude"), std::string::npos) << stat;
    }
}

TEST(Layer, EffectSwitchFadesWithoutAStep)
{
    LayerRig rig;
    rig.part1.frequency = 0.0;
    rig.part1.level = 0.5f;
    rig.Set(Layer::kFxEnableId, 1.0f);
    // A full-wet 250 ms delay: its output is silent for the first blocks.
    rig.Set(InsertId(0, FXVariant::kModuleTypeId), static_cast<float>(FXVariant::kDelay));
    rig.Set(InsertId(0, 323), 250.0f);
    rig.Set(InsertId(0, FXVariant::kDryWetId), 1.0f);
    rig.layer.Reset(true);
    const std::vector<std::uint32_t> voices = {0};
    std::vector<float> left, right;
    rig.Run(10, voices, left, right);
    EXPECT_LT(Peak(left, 9 * kBlock, kBlock), 1e-6);
    rig.Set(Layer::kFxEnableId, 0.0f);
    left.clear();
    right.clear();
    rig.Run(40, voices, left, right);
    // The dry level is the voice (gain 1, centre pan) at −6 dB.
    const double dry = 0.5 * Layer::kVoiceSumGain;
    const double a = std::exp(-5.0 / (0.01 * kRate));
    double largestStep = 0.0;
    for (std::size_t k = 0; k < 480; ++k)
    {
        EXPECT_NEAR(left[k], dry * (1.0 - std::pow(a, static_cast<double>(k) + 1.0)), 1e-4) << k;
        if (k > 0)
            largestStep = std::max(largestStep, std::fabs(double(left[k]) - left[k - 1]));
    }
    EXPECT_LE(largestStep, dry * (1.0 - a) + 1e-5);
    // Once the fade has come to rest the output is the dry mix and the
    // effects have been reset.
    EXPECT_NEAR(left.back(), 0.5 * Layer::kVoiceSumGain, 1e-7);
    EXPECT_FALSE(rig.layer.EffectsResetPending());
}

TEST(Layer, HardPannedPartLeavesOtherChannelSilent)
{
    for (const bool filtered : {false, true})
    {
        LayerRig rig;
        rig.Set(0, 0.0f); // "Part1Pan" hard left
        rig.Set(Layer::kPart2VolumeId, 0.0f);
        if (filtered)
        {
            rig.Set(Layer::kFilterOn1Id, 1.0f);
            rig.Set(5 + VCF::kVolumeId, 0.0f);
            rig.Set(5 + FilterVariant::kCutoffId, 5000.0f);
            rig.Set(5 + VCF::kEnvelopeAmountId, 0.0f);
        }
        rig.layer.Reset(true);
        std::vector<float> left, right;
        rig.Run(10, {0, 5}, left, right);
        EXPECT_GT(Rms(left), 0.05) << filtered;
        EXPECT_EQ(Peak(right), 0.0) << filtered;
    }
}

TEST(Layer, StolenVoiceFadesLinearlyOver288Samples)
{
    LayerRig rig;
    rig.part1.frequency = 0.0;
    rig.part1.level = 0.5f;
    const std::vector<std::uint32_t> voices = {4};
    std::vector<float> left, right;
    rig.Run(40, voices, left, right);
    const float level = left.back();
    ASSERT_GT(level, 0.2f);
    rig.layer.GetVoiceKillers().Clone(4).SetParameterValue(VoiceKiller::kState, 1.0f);
    left.clear();
    right.clear();
    rig.Run(4, voices, left, right);
    const double step = level / 288.0;
    for (std::size_t k = 0; k < 288; ++k)
    {
        EXPECT_NEAR(left[k], level * (1.0 - static_cast<double>(k + 1) / 288.0), 1e-4) << k;
        const double previous = k == 0 ? level : left[k - 1];
        EXPECT_LE(std::fabs(previous - left[k]), step + 1e-5) << k;
    }
    for (std::size_t k = 288; k < left.size(); ++k)
        ASSERT_EQ(left[k], 0.0f) << k;
    EXPECT_TRUE(rig.layer.IsVoiceFinished(4));
    EXPECT_FALSE(rig.layer.IsVoiceFinished(5));
}

TEST(Layer, GainsVolumeAndMorphLaw)
{
    struct Case
    {
        float volume;
        float partVolume;
        float morph;
        double expectedGain;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0},
        {-70.0f, 1.0f, 0.0f, 0.0},
        {12.0f, 1.0f, 0.0f, std::exp2(12.0 * 0.1660964)},
        {0.0f, 0.5f, 0.0f, std::sin(0.5 * 1.5707964)},
        {0.0f, 0.5f, 1.0f, std::sin(0.5 * 1.5707964)},
    };
    for (const Case& c : cases)
    {
        LayerRig rig;
        rig.part1.frequency = 0.0;
        rig.part1.level = 0.5f;
        rig.Set(Layer::kVolumeId, c.volume);
        rig.Set(Layer::kPart1VolumeId, c.partVolume);
        rig.Set(Layer::kMorphModeId, c.morph);
        std::vector<float> left, right;
        rig.Run(40, {0}, left, right);
        EXPECT_NEAR(left.back(), 0.5 * Layer::kVoiceSumGain * c.expectedGain, 1e-4) << c.volume << " " << c.partVolume;
        if (c.volume == -70.0f)
        {
            EXPECT_EQ(Peak(left, left.size() - kBlock), 0.0);
        }
    }

    // Morph law 2 keeps the knob position and reads it in decibels.
    LayerRig rig;
    rig.Set(Layer::kPart1VolumeId, 0.5f);
    rig.Set(Layer::kMorphModeId, 2.0f);
    std::vector<float> left, right;
    rig.Run(2, {0}, left, right);
    EXPECT_EQ(rig.layer.GetMorphLaw(), 2);
    EXPECT_FLOAT_EQ(rig.layer.GetParameter(Layer::kPart1VolumeId), 0.5f);
    EXPECT_LT(rig.layer.GetParameterValue(Layer::kPart1VolumeId), 0.0f);
}

TEST(Layer, RoutingRunsTheFilterOnlyWhereAsked)
{
    struct Case
    {
        float on1, on2;
        bool filterRuns;
    };
    for (const Case c : {Case{0, 0, false}, Case{1, 1, true}, Case{1, 0, true}, Case{0, 1, true}})
    {
        LayerRig rig;
        rig.Set(Layer::kFilterOn1Id, c.on1);
        rig.Set(Layer::kFilterOn2Id, c.on2);
        rig.Set(5 + VCF::kVolumeId, 0.0f);
        std::vector<float> left, right;
        rig.Run(2, {2}, left, right);
        EXPECT_EQ(!rig.layer.GetVoiceFilters().Clone(2).resetPending, c.filterRuns) << c.on1 << c.on2;
        EXPECT_TRUE(rig.layer.GetVoiceFilters().Clone(3).resetPending);
        EXPECT_EQ(rig.layer.FilterOn(0), c.on1 > 0.5f);
    }
}

TEST(Layer, AVoiceIsFinishedOnceEveryPartInTheLayerIsDoneWithIt)
{
    // A part is done with a voice when fully bypassed or when the voice
    // ended in it; an empty slot has nothing left of any voice.
    enum Slot
    {
        kEmpty,
        kPlaying,
        kEnded,
        kBypassed
    };
    struct Case
    {
        Slot first;
        Slot second;
        bool finished;
    };
    const Case cases[] = {
        {kPlaying, kPlaying, false}, {kEnded, kPlaying, false}, {kPlaying, kEnded, false},    {kEnded, kEnded, true},
        {kBypassed, kEnded, true},   {kEnded, kBypassed, true}, {kBypassed, kPlaying, false}, {kEmpty, kPlaying, false},
        {kPlaying, kEmpty, false},   {kEmpty, kEnded, true},    {kEnded, kEmpty, true},       {kBypassed, kEmpty, true},
        {kEmpty, kEmpty, true},
    };
    for (const Case& c : cases)
    {
        LayerRig rig;
        FakePart* parts[] = {&rig.part1, &rig.part2};
        const Slot slots[] = {c.first, c.second};
        for (std::uint32_t k = 0; k < 2; ++k)
        {
            parts[k]->ended[7] = slots[k] == kEnded;
            parts[k]->bypassed = slots[k] == kBypassed;
            if (slots[k] == kEmpty)
                rig.layer.SetPart(k, nullptr, nullptr, 0);
        }
        EXPECT_EQ(rig.layer.IsVoiceFinished(7), c.finished) << c.first << ", " << c.second;
    }
}

TEST(Layer, VoiceSelectionAndFinishedQuery)
{
    LayerRig rig;
    rig.part1.ended[3] = true;
    rig.part2.ended[3] = true;
    rig.part2.ended[6] = true;
    rig.part1.bypassed = true;
    const std::vector<std::uint32_t> active = {3, 6, 9, 21};
    std::array<std::uint32_t, 16> out{};
    const std::uint32_t count = rig.layer.SelectVoices({active.data(), 4}, out.data());
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(out[0], 9u);
    EXPECT_TRUE(rig.layer.IsVoiceFinished(6));
    EXPECT_FALSE(rig.layer.IsVoiceFinished(9));
    EXPECT_EQ(rig.layer.GetVoiceDestinationPosition(9), 0.0f);
    EXPECT_EQ(rig.layer.GetFxDestinationPosition(17), 0.0f);
    rig.layer.SetParameter(Layer::kTuningId, 0.75f);
    EXPECT_FLOAT_EQ(rig.layer.GetVoiceDestinationPosition(11), 0.75f);
}

TEST(Layer, ASettledPartGainReachesEveryFrameOfABlockLongerThanTheOnesBefore)
{
    // A constant voice through settled gains gives one value in every frame
    // of every block, whatever the block lengths before: a block longer than
    // the last ones must find the part gain in its later frames too.
    const std::vector<std::vector<std::uint32_t>> sequences = {
        {16, 16, 48}, {48, 20, 48, 44}, {12, 12, 12, 40, 48}, {4, 48, 8, 36}, {48, 48, 48}};
    float reference = 0.0f;
    for (const std::vector<std::uint32_t>& lengths : sequences)
    {
        LayerRig rig(48);
        rig.part1.frequency = 0.0;
        rig.part1.level = 0.5f;
        rig.Set(Layer::kPart1VolumeId, 0.5f);
        rig.layer.Reset(true);
        // The pans and gains come to rest in blocks of the first length.
        rig.frames = lengths[0];
        std::vector<float> settling, settlingRight;
        rig.Run(1000, {0}, settling, settlingRight);
        for (std::size_t b = 0; b < lengths.size(); ++b)
        {
            rig.frames = lengths[b];
            std::vector<float> left, right;
            rig.Run(1, {0}, left, right);
            for (std::uint32_t i = 0; i < lengths[b]; ++i)
            {
                if (reference == 0.0f)
                    reference = left[i];
                ASSERT_EQ(left[i], reference) << "block " << b << " of " << lengths[b] << ", frame " << i;
                ASSERT_EQ(right[i], reference) << "block " << b << " of " << lengths[b] << ", frame " << i;
            }
        }
    }
    EXPECT_NEAR(reference, 0.5 * Layer::kVoiceSumGain * std::sin(0.5 * 1.5707964), 1e-4);
}

TEST(Layer, ASettledPartGainComesBackToEveryFrameAfterThePlaneWasDisturbed)
{
    // The part gain rests at one value before and after each disturbance, so
    // a constant voice must read the same value in every frame afterwards:
    // a prepare that zeroes the planes, or one block ramping away before a
    // reset snaps the gain back, must not leave the plane as they left it.
    struct Case
    {
        const char* name;
        void (*disturb)(LayerRig& rig);
    };
    const Case cases[] = {
        {"prepared again", [](LayerRig& rig) { rig.layer.Prepare(48, kRate); }},
        {"moved one block, then snapped back",
         [](LayerRig& rig) {
             std::vector<float> l, r;
             rig.Set(Layer::kPart1VolumeId, 1.0f);
             rig.Run(1, {0}, l, r);
             rig.Set(Layer::kPart1VolumeId, 0.5f);
             rig.layer.Reset(false);
         }},
    };
    for (const Case& c : cases)
    {
        LayerRig rig(48);
        rig.part1.frequency = 0.0;
        rig.part1.level = 0.5f;
        rig.Set(Layer::kPart1VolumeId, 0.5f);
        rig.layer.Reset(true);
        std::vector<float> left, right;
        rig.Run(1000, {0}, left, right);
        const float reference = left.back();
        ASSERT_NE(reference, 0.0f) << c.name;
        c.disturb(rig);
        left.clear();
        right.clear();
        rig.Run(3, {0}, left, right);
        ASSERT_EQ(left.size(), 3u * 48u) << c.name;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ(left[i], reference) << c.name << ", frame " << i;
            ASSERT_EQ(right[i], reference) << c.name << ", frame " << i;
        }
    }
}

TEST(Layer, APartThatPlaysNoVoiceKeepsNoneWhileTheOtherPartKeepsItsOwn)
{
    // Each part is playing (voice 6 ended, 9 and 12 playing), playing none (every
    // voice ended, and it says so), or bypassed; a voice is selected while a
    // part that is neither still plays it, in the active list's order.
    enum Slot
    {
        kPlays,
        kPlaysNone,
        kBypassed
    };
    struct Case
    {
        Slot first;
        Slot second;
        std::vector<std::uint32_t> selected;
    };
    const Case cases[] = {
        {kPlaysNone, kPlays, {12, 9}}, {kPlays, kPlaysNone, {12, 9}}, {kPlaysNone, kPlaysNone, {}},
        {kPlaysNone, kBypassed, {}},   {kBypassed, kPlaysNone, {}},   {kPlays, kPlays, {12, 9}},
        {kBypassed, kPlays, {12, 9}},  {kPlays, kBypassed, {12, 9}},
    };
    const std::vector<std::uint32_t> active = {12, 6, 9};
    for (const Case& c : cases)
    {
        LayerRig rig;
        FakePart* parts[] = {&rig.part1, &rig.part2};
        const Slot slots[] = {c.first, c.second};
        for (std::uint32_t k = 0; k < 2; ++k)
        {
            parts[k]->ended.fill(slots[k] == kPlaysNone);
            parts[k]->ended[6] = true;
            parts[k]->playsNone = slots[k] == kPlaysNone;
            parts[k]->bypassed = slots[k] == kBypassed;
        }
        std::array<std::uint32_t, 16> out{};
        const std::uint32_t count =
            rig.layer.SelectVoices({active.data(), static_cast<std::uint32_t>(active.size())}, out.data());
        EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + count), c.selected)
            << c.first << ", " << c.second;
    }
}

TEST(Layer, VoicesAreSummedInListOrderForAnyBlockLength)
{
    // Each frame is ((0 + v0 g) + v1 g) + ... over the listed voices, for
    // block lengths with and without a remainder of four frames (the voice
    // chain renders whole groups of four; the remainder sums what it holds),
    // lists shorter and longer than the groups the sum is taken in, mono and
    // stereo voices, and a voice in the list started late in the last block
    // (heard from its delay on, silent before it).
    struct Case
    {
        std::uint32_t frames;
        std::vector<std::uint32_t> voices;
        bool stereo;
        /** The index in `voices` of the voice started late, and its delay (0: none). */
        std::size_t late;
        std::uint32_t delay;
    };
    const Case cases[] = {
        {48, {5, 2, 11, 0}, true, 0, 0},
        {37, {5, 2, 11, 0}, true, 0, 0},
        {1, {3}, false, 0, 0},
        {7, {4, 1, 9}, true, 0, 0},
        {48, {15, 7, 3, 1, 8}, false, 0, 0},
        {64, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, 0, 0},
        {13, {12, 6, 9, 2, 10, 14}, true, 0, 0},
        {48, {5, 2, 11, 0, 7}, true, 2, 9},
        {37, {5, 2, 11}, false, 0, 36},
        {16, {1, 2, 3, 4, 5}, true, 4, 5},
    };
    for (const Case& c : cases)
    {
        const std::uint32_t frames = c.frames;
        LayerRig rig(frames);
        rig.part1.frequency = 220.0;
        rig.part1.level = 0.7f;
        rig.part1.stereo = c.stereo;
        const std::vector<std::uint32_t>& voices = c.voices;
        for (std::uint32_t b = 0; b < 3; ++b)
        {
            if (b == 2 && c.delay != 0)
                rig.layer.StartVoiceAt(voices[c.late], c.delay);
            rig.Block(voices);
        }
        const std::string name = std::to_string(frames) + " frames, " + std::to_string(voices.size()) +
                                 " voices, delay " + std::to_string(c.delay);
        for (std::uint32_t ch = 0; ch < 2; ++ch)
        {
            const std::vector<float>& out = ch == 0 ? rig.left : rig.right;
            const auto heard = [&](std::size_t k, std::uint32_t i) {
                const float* buffer = rig.layer.HeardVoiceBuffer(voices[k], ch);
                if (c.delay == 0 || k != c.late)
                    return buffer[i];
                return i < c.delay ? 0.0f : buffer[i - c.delay];
            };
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                float sum = 0.0f + heard(0, i) * Layer::kVoiceSumGain;
                for (std::size_t k = 1; k < voices.size(); ++k)
                    sum += heard(k, i) * Layer::kVoiceSumGain;
                ASSERT_EQ(out[i], sum) << name << ", channel " << ch << ", frame " << i;
            }
        }
        if (frames >= 4)
        {
            EXPECT_NE(rig.left[(frames & ~3u) - 1], 0.0f) << name;
        }
        // A late voice's held-back frames are still heard once it is off
        // the list.
        if (c.delay != 0)
            continue;
        rig.Block({});
        for (std::uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ(rig.left[i], 0.0f) << name << ": no voice, no sound";
    }
}
