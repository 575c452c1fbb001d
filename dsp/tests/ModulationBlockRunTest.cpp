// The modulation system's block run: sources in the scheduler's order (a
// source that feeds another runs first), the hand-over of orders without
// losing route edits, route edits from another thread while blocks run, the
// macros, the voice list, the random slot's module type, the humanise
// routes, the exponential rate mapping, the buffer hand-out, the positions
// behind the module destinations, and the processor's voice events and
// performance sources; the walk of the module nodes against a scan of the
// order each block.

#include "RunnersHeld.h"
#include "VornakHost.h"
#include "WaitUntil.h"

#include "modsources/ADSR.h"
#include "modsources/LFO.h"
#include "modsystem/ADSREnvelope.h"
#include "modsystem/DspScheduler.h"
#include "modsystem/Modulations.h"
#include "modsystem/SampleAndHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane;
using Processor::Modulations;
using Order = std::vector<std::uint32_t>;

constexpr std::uint32_t kMatrixFirst = 1242;
constexpr std::uint32_t kSources = 30;

/** The flat id of a route's amount inside the container. */
constexpr std::uint32_t AmountId(std::uint32_t source, std::uint32_t destination)
{
    return kMatrixFirst + source + kSources * destination;
}

/** Where a node stands in an order (the order's size when absent). */
std::size_t IndexOf(const Order& order, std::uint32_t node)
{
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), node) - order.begin());
}

/** Waits (generously, not a timing check) until `done` answers true. */
template <class Done>
bool WaitFor(Done&& done)
{
    return waittest::WaitUntil(done, 5.0);
}

/** A prepared modulation container driven block by block. */
class BlockRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = std::make_unique<Modulations>();
        m->Prepare(64, 48000.0f);
        context.frameCount = 64;
    }
    void TearDown() override
    {
        if (m)
            m->Terminate();
    }
    void Run(const std::vector<std::uint8_t>& voices = {})
    {
        EXPECT_TRUE(m->RunSources(context, voices.data(), static_cast<std::uint32_t>(voices.size())));
    }
    /** Runs blocks until the scheduler's order satisfies `done`. */
    template <class Done>
    bool RunUntilOrder(Done&& done)
    {
        return WaitFor([&] {
            Run();
            return done(m->GetScheduler().GetOrder());
        });
    }
    void SetOwn(std::uint32_t own, float value) { m->SetParameterValue(Modulations::kFirstOwnPosition + own, value); }
    dsp::PolyModulations& Matrix() { return m->GetMatrix(); }

    std::unique_ptr<Modulations> m;
    dsp::ProcessContext context;
};

TEST_F(BlockRun, ASourceThatFeedsAnotherRunsFirstInTheSameBlock)
{
    // Until the scheduler publishes, the modules run in id order.
    Run();
    EXPECT_EQ(m->GetScheduler().GetOrder().size(), 25u);

    // "Colour" (source 18) modulates "Morph"'s destination 2 (node 17) by
    // +0.5: node 17 now depends on node 18.
    m->SetParameterValue(AmountId(18, 2), 0.5f);
    ASSERT_TRUE(RunUntilOrder([](const Order& order) { return IndexOf(order, 18) < IndexOf(order, 17); }));
    const Order order = m->GetScheduler().GetOrder();
    EXPECT_EQ(std::set<std::uint32_t>(order.begin(), order.end()).size(), 25u) << "every node once";

    // Within one block "Morph" already sees "Colour"'s new value.
    SetOwn(Modulations::kColour, 0.4f);
    Run();
    EXPECT_NEAR(*Matrix().GetSourceBuffer(18), 0.4f, 1e-6f);
    EXPECT_NEAR(*Matrix().GetDestinationBuffer(2), 0.2f, 1e-6f);
    EXPECT_NEAR(*Matrix().GetSourceBuffer(17), 0.2f, 1e-6f);

    // The route removed: the dependency goes and the order follows.
    m->SetParameterValue(AmountId(18, 2), 0.0f);
    ASSERT_TRUE(RunUntilOrder([](const Order& seen) { return IndexOf(seen, 17) < IndexOf(seen, 18); }));
}

// Offline, the block that brings a route between two module sources runs
// them in the order it calls for, however busy the shared threads are; so
// does the first offline block after a real-time one left the order to them.
TEST_F(BlockRun, AnOfflineBlockRunsItsRoutesOrderWhileTheSharedThreadsAreHeld)
{
    Run();
    ASSERT_TRUE(RunUntilOrder([](const Order& order) { return IndexOf(order, 17) < IndexOf(order, 18); }));
    runnersheld::RunnersHeld held(5.0);
    ASSERT_TRUE(held.Holding());
    context.offline = 1;
    // "Colour" (source 18) to "Morph"'s destination 2 (node 17), and Colour
    // moved: Morph sees the new value in the same block.
    m->SetParameterValue(AmountId(18, 2), 0.5f);
    SetOwn(Modulations::kColour, 0.4f);
    Run();
    EXPECT_TRUE(held.Holding()) << "the block waited for the shared threads";
    EXPECT_LT(IndexOf(m->GetScheduler().GetOrder(), 18), IndexOf(m->GetScheduler().GetOrder(), 17));
    EXPECT_NEAR(*Matrix().GetSourceBuffer(17), 0.2f, 1e-6f) << "Morph ran before the source that feeds it";

    // Real time, the route's removal goes to the held thread; the host
    // then renders offline.
    context.offline = 0;
    m->SetParameterValue(AmountId(18, 2), 0.0f);
    Run();
    Run();
    EXPECT_EQ(m->GetScheduler().GetState(), dsp::Scheduler::kRequested);
    EXPECT_LT(IndexOf(m->GetScheduler().GetOrder(), 18), IndexOf(m->GetScheduler().GetOrder(), 17));
    context.offline = 1;
    Run();
    EXPECT_LT(IndexOf(m->GetScheduler().GetOrder(), 17), IndexOf(m->GetScheduler().GetOrder(), 18))
        << "the offline block kept the order of a route that is gone";
    EXPECT_TRUE(held.Holding());
}

TEST_F(BlockRun, AfterABlockEachDestinationHoldsTheValuesItsSourcesTookInIt)
{
    // The LFOs change every block; the destinations they drive, in each of
    // the three words of a destination set, follow within the same block,
    // shared and per voice, at rest and with a voice sounding.
    struct Route
    {
        std::uint32_t source;
        std::uint32_t destination;
        float amount;
        bool shared;
    } routes[] = {{5, 2, 0.5f, true}, {6, 87, 0.25f, false}, {5, 140, -0.5f, true}, {6, 171, 0.75f, true}};
    for (const Route& route : routes)
        m->SetParameterValue(AmountId(route.source, route.destination), route.amount);
    float first[2] = {};
    for (int block = 0; block < 60; ++block)
    {
        if (block == 30)
            m->NoteOn(0, 1, false);
        Run(block < 30 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{0});
        for (const Route& route : routes)
        {
            const float source = *Matrix().GetSourceBuffer(route.source);
            const float seen = route.shared ? *Matrix().GetDestinationBuffer(route.destination)
                                            : *Matrix().GetVoiceDestinationBuffer(0, route.destination);
            ASSERT_EQ(seen, route.amount * source) << "block " << block << ", destination " << route.destination;
        }
        for (std::uint32_t k = 0; k < 2; ++k)
            if (block == 0)
                first[k] = *Matrix().GetSourceBuffer(5 + k);
    }
    for (std::uint32_t k = 0; k < 2; ++k)
        EXPECT_NE(*Matrix().GetSourceBuffer(5 + k), first[k]) << "LFO" << k + 1 << " moved";
}

TEST_F(BlockRun, MacrosTakeTheirParameterPlusTheirModulation)
{
    // No route into destination 2: "Morph" is its plain value.
    SetOwn(Modulations::kMorph, 0.9f);
    Run();
    EXPECT_NEAR(*Matrix().GetSourceBuffer(17), 0.9f, 1e-6f);
    EXPECT_FALSE(Matrix().IsDestinationModulated(2));
    // "Colour" at 0.6 routed at +0.5 onto destination 2: +0.3 on 0.9 is
    // clamped to position 1.
    SetOwn(Modulations::kColour, 0.6f);
    m->SetParameterValue(AmountId(18, 2), 0.5f);
    Run();
    Run();
    EXPECT_TRUE(Matrix().IsDestinationModulated(2));
    EXPECT_NEAR(*Matrix().GetSourceBuffer(17), 1.0f, 1e-6f);
    // The parameter keeps its own value.
    EXPECT_NEAR(m->OwnValue(Modulations::kMorph), 0.9f, 1e-6f);
}

TEST_F(BlockRun, AnEmptyVoiceListRunsTheLastStartedVoice)
{
    SetOwn(Modulations::kLfo1Poly, 1.0f);
    m->NoteOn(3, 1, false);
    m->NoteOff(3, 0);
    m->VoiceEnded(3);
    ASSERT_EQ(m->GetLastStartedVoice(), 3u);
    Run(); // applies the poly setting
    Processor::LfoCloner& lfo1 = m->Child<Modulations::kLfo1>();
    Processor::LfoCloner& vibrato = m->Child<Modulations::kVibrato>();
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        lfo1.Clone(v).resetPending = true;
        vibrato.Clone(v).resetPending = true;
    }
    Run();
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(lfo1.Clone(v).resetPending, v != 3) << "per voice: only voice 3's clone ran; " << v;
    // The vibrato is shared by default: clone 0 alone, on the shared block.
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(vibrato.Clone(v).resetPending, v != 0) << v;

    // A voice list: exactly those clones.
    for (std::uint32_t v = 0; v < 16; ++v)
        lfo1.Clone(v).resetPending = true;
    Run({5, 9});
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(lfo1.Clone(v).resetPending, v != 5 && v != 9) << v;
}

TEST_F(BlockRun, TheModuleTypeChoosesTheRandomSource)
{
    Processor::TuringSource& turing = m->Child<Modulations::kRandom1Turing>();
    Processor::SampleAndHoldCloner& hold = m->Child<Modulations::kRandom1SampleAndHold>();
    const auto mark = [&] {
        turing.resetPending = true;
        for (std::uint32_t v = 0; v < 16; ++v)
            hold.Clone(v).resetPending = true;
    };
    struct Case
    {
        float type;
        bool turingRuns;
        bool holdRuns;
    } cases[] = {{0.0f, true, false}, {1.0f, false, true}, {0.0f, true, false}};
    for (const Case& c : cases)
    {
        SetOwn(Modulations::kRandom1ModuleType, c.type);
        Run();
        mark();
        Run();
        EXPECT_EQ(!turing.resetPending, c.turingRuns) << c.type;
        EXPECT_EQ(!hold.Clone(0).resetPending, c.holdRuns) << c.type;
    }
}

TEST_F(BlockRun, ATuringSourceWithAmplitudeZeroModulatesNothing)
{
    SetOwn(Modulations::kRandom1ModuleType, 0.0f);
    SetOwn(Modulations::kRandom1RateUnSynced, 50.0f);
    SetOwn(Modulations::kRandom1TrigMode, 1.0f);
    m->SetParameterValue(100 + dsp::Turing::kFlip, 0.5f);
    m->SetParameterValue(AmountId(7, 2), 1.0f); // Random1 onto "Morph"'s destination
    bool moved = false;
    for (int block = 0; block < 400; ++block)
    {
        Run();
        ASSERT_EQ(*Matrix().GetSourceBuffer(7), 0.0f) << block;
        ASSERT_EQ(*Matrix().GetDestinationBuffer(2), 0.0f) << block;
        moved = moved || m->Child<Modulations::kRandom1Turing>().Source().GetValue() != 0.0f;
    }
    EXPECT_TRUE(moved);
    // With "Random1_Amp" up, the same sequence reaches the destination.
    SetOwn(Modulations::kRandom1Amp, 1.0f);
    bool reached = false;
    for (int block = 0; block < 400 && !reached; ++block)
    {
        Run();
        reached = *Matrix().GetDestinationBuffer(2) != 0.0f;
    }
    EXPECT_TRUE(reached);
}

TEST_F(BlockRun, SourcesWithControlRateOffWriteWithinTheirBuffers)
{
    // A source module with "ControlRate" off writes one value per frame into
    // its matrix buffer; the matrix reads the first. Every source, shared
    // and per voice: the neighbouring sources keep their values and the
    // destination follows the source's first value.
    struct Case
    {
        const char* name;
        std::uint32_t controlRate; // the source's "ControlRate" position
        std::uint32_t source;
        std::uint32_t polyOwn; // its poly switch (own parameter)
        float moduleType;      // "Random1_ModuleType" / "Random2_ModuleType", or -1
    } cases[] = {
        {"Vibrato", 0 + 11, 25, Modulations::kVibratoPoly, -1.0f},
        {"Tremolo", 25 + 11, 26, Modulations::kVibratoPoly + 1, -1.0f},
        {"LFO1", 50 + 11, 5, Modulations::kLfo1Poly, -1.0f},
        {"LFO2", 75 + 11, 6, Modulations::kLfo1Poly + 1, -1.0f},
        {"Random1 Turing", 100 + 11, 7, Modulations::kRandom1Poly, 0.0f},
        {"Random2 Turing", 118 + 11, 8, Modulations::kRandom1Poly + 1, 0.0f},
        {"Random1 S&H", 136 + 11, 7, Modulations::kRandom1Poly, 1.0f},
        {"Random2 S&H", 162 + 11, 8, Modulations::kRandom1Poly + 1, 1.0f},
        {"Function1", 188 + 11, 9, Modulations::kFunction1Poly, -1.0f},
        {"Function2", 539 + 11, 10, Modulations::kFunction1Poly + 1, -1.0f},
    };
    constexpr float kSentinel = 0.375f;
    for (const Case& c : cases)
    {
        for (const bool poly : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (poly ? " per voice" : " shared"));
            m = std::make_unique<Modulations>();
            m->Prepare(64, 48000.0f);
            if (c.moduleType >= 0.0f)
                SetOwn(c.source == 7 ? Modulations::kRandom1ModuleType : Modulations::kRandom2ModuleType, c.moduleType);
            SetOwn(c.polyOwn, poly ? 1.0f : 0.0f);
            m->SetParameterValue(AmountId(c.source, 2), 1.0f);
            m->SetParameter(c.controlRate, 0.0f);
            m->NoteOn(15, 1, false);
            const std::vector<std::uint8_t> voices = {15};
            Run(voices);
            // Sources 27 to 29 follow 5 to 26 in every row of buffers.
            dsp::PolyModulations& matrix = Matrix();
            for (std::uint32_t s = 27; s < 30; ++s)
            {
                *matrix.GetSourceBuffer(s) = kSentinel;
                *matrix.GetVoiceSourceBuffer(15, s) = kSentinel;
            }
            for (int block = 0; block < 8; ++block)
                Run(voices);
            for (std::uint32_t s = 27; s < 30; ++s)
            {
                EXPECT_EQ(*matrix.GetSourceBuffer(s), kSentinel) << "shared source " << s;
                EXPECT_EQ(*matrix.GetVoiceSourceBuffer(15, s), kSentinel) << "voice 15's source " << s;
            }
            const float first = poly ? *matrix.GetVoiceSourceBuffer(15, c.source) : *matrix.GetSourceBuffer(c.source);
            EXPECT_TRUE(std::isfinite(first));
            EXPECT_NEAR(*matrix.GetDestinationBuffer(2), first, 1e-6f);
            m->Terminate();
        }
    }
}

/** The block run as it was before the walk: the scheduler's active order
    scanned every block for its module nodes. */
class OrderScanningModulations : public Modulations
{
public:
    void RunScanningTheOrder(const dsp::ProcessContext& context, const std::vector<std::uint8_t>& voices)
    {
        const dsp::ProcessContext block =
            StartSources(context, voices.data(), static_cast<std::uint32_t>(voices.size()));
        for (const std::uint32_t node : GetScheduler().GetOrder())
        {
            if (node < 5 || node > 24)
                continue;
            const auto one = static_cast<std::uint8_t>(node);
            RunModuleNodes(&one, 1, block);
        }
        FinishSources(block);
    }
};

/** Every value a block leaves for the layers and the display: the source
    blocks (shared and per voice), the destinations with their markers
    (shared and per voice), the display values and the envelope blocks. */
std::vector<std::uint32_t> BlockBits(Modulations& m, std::uint32_t frames)
{
    dsp::PolyModulations& matrix = m.GetMatrix();
    std::vector<float> values;
    const auto add = [&](const float* data, std::uint32_t count) { values.insert(values.end(), data, data + count); };
    for (std::uint32_t s = 0; s < kSources; ++s)
    {
        add(matrix.GetSourceBuffer(s), frames);
        for (std::uint32_t v = 0; v < Modulations::kVoices; ++v)
            add(matrix.GetVoiceSourceBuffer(v, s), frames);
    }
    for (std::uint32_t d = 0; d < dsp::PolyModulations::kDestinations; ++d)
    {
        add(matrix.GetDestinationBuffer(d) - 1, 2);
        for (std::uint32_t v = 0; v < Modulations::kVoices; ++v)
            add(matrix.GetVoiceDestinationBuffer(v, d) - 1, 2);
        values.push_back(matrix.GetDisplayValue(d));
    }
    for (std::uint32_t set = 0; set < 6; ++set)
        for (std::uint32_t v = 0; v < Modulations::kVoices; ++v)
            add(m.GetEnvelopeOutput(set, v), frames);
    std::vector<std::uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

/** Hands each system's published graph edit to its scheduler and waits for
    the order, as the worker would have computed it before the block. */
void SettleOrders(Modulations* const* systems, std::size_t count, const dsp::ProcessContext& context)
{
    for (std::size_t k = 0; k < count; ++k)
    {
        Processor::SchedulerSlot& scheduler = systems[k]->GetScheduler();
        if (scheduler.IsDirty())
            scheduler.AudioPass(context);
        ASSERT_TRUE(WaitFor([&] { return scheduler.GetState() != dsp::Scheduler::kRequested; }));
    }
}

/** Where the block values of `seen` first differ from those of
    `expected` (BlockBits), or -1 when they are alike to the bit. */
std::ptrdiff_t FirstDifference(Modulations& seen, Modulations& expected, std::uint32_t frames)
{
    const std::vector<std::uint32_t> a = BlockBits(seen, frames);
    const std::vector<std::uint32_t> b = BlockBits(expected, frames);
    if (a.size() != b.size())
        return 0;
    const auto differs = std::mismatch(a.begin(), a.end(), b.begin());
    return differs.first == a.end() ? -1 : differs.first - a.begin();
}

/** A step's notes in one system: `noteOn` started and `noteOff` released and
    ended (-1 for none), `held` the notes held after the step. */
void PlayNotes(Modulations& m, int noteOn, int noteOff, std::uint32_t held)
{
    if (noteOn >= 0)
        m.NoteOn(static_cast<std::uint32_t>(noteOn), held, false);
    if (noteOff >= 0)
    {
        m.NoteOff(static_cast<std::uint32_t>(noteOff), held);
        m.VoiceEnded(static_cast<std::uint32_t>(noteOff));
    }
}

/** One block of two systems from the same voices, each system's order settled
    first and `full`'s cloners first told a reset is pending (`pend`), which
    only keeps their clones from running alone; fails at the first value the
    two give apart. */
template <typename Pend>
void RunSideBySide(Modulations& alone, Modulations& full, const dsp::ProcessContext& context,
                   const std::vector<std::uint8_t>& voices, int block, Pend&& pend)
{
    Modulations* const systems[2] = {&alone, &full};
    SettleOrders(systems, 2, context);
    pend(full);
    const auto count = static_cast<std::uint32_t>(voices.size());
    alone.RunSources(context, voices.data(), count);
    full.RunSources(context, voices.data(), count);
    const std::ptrdiff_t differs = FirstDifference(alone, full, context.frameCount);
    ASSERT_EQ(differs, -1) << "block " << block << ", value " << differs;
}

TEST(ModulationWalk, TheWalkRunsTheSourcesAsScanningTheOrderDoesToTheBit)
{
    // Two systems side by side: one runs its walk, the other scans the
    // scheduler's order for module nodes each block. Both take every new
    // order in the same block: before each block a graph edit is published
    // and its order waited for, as the worker would have computed it.
    Modulations walking;
    OrderScanningModulations scanning;
    Modulations* const systems[2] = {&walking, &scanning};
    dsp::ProcessContext context;
    context.frameCount = 64;
    for (Modulations* m : systems)
        m->Prepare(64, 48000.0f);

    struct Route
    {
        std::uint32_t source;
        std::uint32_t destination;
        float amount;
    };
    struct Step
    {
        const char* what;
        std::vector<Route> routes;
        std::vector<std::pair<std::uint32_t, float>> own;
        int noteOn;  // a voice started, or -1
        int noteOff; // a voice released and ended, or -1
        std::vector<std::uint8_t> voices;
        // Node pairs (first, then) the order must hold by the step's end.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ordered;
    };
    const Step steps[] = {
        {"at rest, the macros set", {}, {{Modulations::kReverb, 0.7f}, {Modulations::kFxB, 0.3f}}, -1, -1, {}, {}},
        {"Colour onto Morph", {{18, 2, 0.5f}}, {}, -1, -1, {}, {{18, 17}}},
        {"Time onto Colour: a chain", {{19, 0, -0.4f}}, {}, -1, -1, {}, {{19, 18}, {18, 17}}},
        {"LFO1 onto Time, fast", {{5, 1, 0.8f}}, {{Modulations::kMovement, 0.2f}}, -1, -1, {}, {{5, 19}}},
        {"a note; Synth1's envelope and LFO2 in a loop",
         {{11, 72, 0.6f}, {6, 87, 0.5f}, {6, 88, 0.3f}},
         {},
         0,
         -1,
         {0},
         {}},
        {"Function1 and Random1 in a loop; LFO1 per voice",
         {{9, 75, 0.4f}, {7, 83, 0.7f}},
         {{Modulations::kLfo1Poly, 1.0f}, {Modulations::kRandom1Poly, 1.0f}},
         3,
         -1,
         {0, 3},
         {}},
        {"Movement onto layer B's filter envelope, which feeds Reverb",
         {{20, 117, 0.5f}, {16, 7, 0.9f}},
         {},
         -1,
         -1,
         {0, 3},
         {{20, 16}, {16, 24}}},
        {"Colour's route gone, the notes released", {{18, 2, 0.0f}}, {}, -1, 0, {3}, {}},
        {"at rest again; LFO2 onto Morph", {{6, 2, 1.0f}}, {{Modulations::kLfo1Poly, 0.0f}}, -1, 3, {}, {{6, 17}}},
    };

    std::uint32_t held = 0;
    int block = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        for (Modulations* m : systems)
        {
            for (const Route& route : step.routes)
                m->SetParameterValue(AmountId(route.source, route.destination), route.amount);
            for (const auto& [own, value] : step.own)
                m->SetParameterValue(Modulations::kFirstOwnPosition + own, value);
        }
        if (step.noteOn >= 0)
        {
            ++held;
            for (Modulations* m : systems)
                m->NoteOn(static_cast<std::uint32_t>(step.noteOn), held, false);
        }
        if (step.noteOff >= 0)
        {
            --held;
            for (Modulations* m : systems)
            {
                m->NoteOff(static_cast<std::uint32_t>(step.noteOff), held);
                m->VoiceEnded(static_cast<std::uint32_t>(step.noteOff));
            }
        }
        for (int i = 0; i < 40; ++i, ++block)
        {
            // Colour and Time move every block: a macro run before the one
            // that modulates it reads the last block's value.
            for (Modulations* m : systems)
            {
                m->SetParameterValue(Modulations::kFirstOwnPosition + Modulations::kColour,
                                     0.5f + 0.4f * std::sin(0.3f * static_cast<float>(block)));
                m->SetParameterValue(Modulations::kFirstOwnPosition + Modulations::kTime,
                                     0.5f + 0.3f * std::cos(0.7f * static_cast<float>(block)));
            }
            SettleOrders(systems, 2, context);
            walking.RunSources(context, step.voices.data(), static_cast<std::uint32_t>(step.voices.size()));
            scanning.RunScanningTheOrder(context, step.voices);
            ASSERT_EQ(walking.GetScheduler().GetOrder(), scanning.GetScheduler().GetOrder()) << "block " << block;
            const std::ptrdiff_t differs = FirstDifference(walking, scanning, context.frameCount);
            ASSERT_EQ(differs, -1) << "block " << block << ", value " << differs;
        }
        const Order& order = walking.GetScheduler().GetOrder();
        for (const auto& [first, then] : step.ordered)
            EXPECT_LT(IndexOf(order, first), IndexOf(order, then)) << first << " before " << then;
    }
    for (Modulations* m : systems)
        m->Terminate();
}

/** `f` on each of the modulation system's six envelope cloners. */
template <class F>
void ForEachEnvelopeSet(Modulations& m, F&& f)
{
    f(m.Child<Modulations::kSynth1Envelope>());
    f(m.Child<Modulations::kSynth2Envelope>());
    f(m.Child<Modulations::kMultiSample1Envelope>());
    f(m.Child<Modulations::kMultiSample2Envelope>());
    f(m.Child<Modulations::kLayerAFilterEnvelope>());
    f(m.Child<Modulations::kLayerBFilterEnvelope>());
}

TEST(ModulationEnvelopeSets, HeldVoicesRepeatingAloneGiveWhatTheirClonersBlocksGiveToTheBit)
{
    // Before each block the second system's six envelope cloners are told a
    // reset is pending, which only keeps their clones from running alone:
    // each of its clones takes its cloner's block, while the first system's
    // clones that merely repeat a held or resting block do so alone, for any
    // number of sounding voices.
    Modulations alone;
    Modulations full;
    Modulations* const systems[2] = {&alone, &full};
    const auto forEachSet = [](Modulations& m, auto&& f) { ForEachEnvelopeSet(m, f); };
    for (Modulations* m : systems)
    {
        m->Prepare(64, 48000.0f);
        forEachSet(*m, [](auto& cloner) {
            cloner.SetParameterValue(Processor::ADSREnvelope::kAttack, 0.004f);
            cloner.SetParameterValue(Processor::ADSREnvelope::kDecay, 0.01f);
            cloner.SetParameterValue(Processor::ADSREnvelope::kRelease, 0.02f);
        });
    }
    dsp::ProcessContext context;
    context.frameCount = 64;

    enum class Change
    {
        kNone,
        kSustain,       // every clone of Synth1's envelope told a new sustain
        kRoute,         // the Colour macro onto Synth1's envelope sustain: the set is read
        kRouteGone,     // that route removed again
        kFilterPerVoice // layer A's filter envelope from shared to per voice
    };
    struct Step
    {
        const char* what;
        int noteOn;  // a voice started, or -1
        int noteOff; // a voice released, or -1
        int ended;   // a voice that finished, or -1
        Change change;
        std::vector<std::uint8_t> voices;
    };
    const Step steps[] = {
        {"at rest", -1, -1, -1, Change::kNone, {}},
        {"one note", 0, -1, -1, Change::kNone, {0}},
        {"a second note while the first holds", 2, -1, -1, Change::kNone, {0, 2}},
        {"a third note", 5, -1, -1, Change::kNone, {0, 2, 5}},
        {"a new sustain for every held voice", -1, -1, -1, Change::kSustain, {0, 2, 5}},
        {"Colour onto the sustain", -1, -1, -1, Change::kRoute, {0, 2, 5}},
        {"the route gone", -1, -1, -1, Change::kRouteGone, {0, 2, 5}},
        {"the middle voice released while the others hold", -1, 2, -1, Change::kNone, {0, 2, 5}},
        {"the released voice ended", -1, -1, 2, Change::kNone, {0, 5}},
        {"layer A's filter envelope per voice", -1, -1, -1, Change::kFilterPerVoice, {0, 5}},
        {"a note on the ended voice's clone", 2, -1, -1, Change::kNone, {0, 5, 2}},
        {"the first voice released", -1, 0, -1, Change::kNone, {0, 5, 2}},
        {"the first voice ended", -1, -1, 0, Change::kNone, {5, 2}},
    };
    constexpr std::uint32_t kColourSource = 18;
    constexpr std::uint32_t kSynth1Sustain = 90;
    float heldLevel = 0.0f;
    std::uint32_t held = 0;
    int block = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.noteOn >= 0)
            ++held;
        if (step.noteOff >= 0)
            --held;
        for (Modulations* m : systems)
        {
            if (step.noteOn >= 0)
                m->NoteOn(static_cast<std::uint32_t>(step.noteOn), held, false);
            if (step.noteOff >= 0)
                m->NoteOff(static_cast<std::uint32_t>(step.noteOff), held);
            if (step.ended >= 0)
                m->VoiceEnded(static_cast<std::uint32_t>(step.ended));
            switch (step.change)
            {
            case Change::kNone:
                break;
            case Change::kSustain:
                m->Child<Modulations::kSynth1Envelope>().SetParameterValue(dsp::ADSR::kSustain, 0.35f);
                break;
            case Change::kRoute:
                m->SetParameterValue(Modulations::kFirstOwnPosition + Modulations::kColour, 0.8f);
                m->SetParameterValue(AmountId(kColourSource, kSynth1Sustain), -0.5f);
                break;
            case Change::kRouteGone:
                m->SetParameterValue(AmountId(kColourSource, kSynth1Sustain), 0.0f);
                break;
            case Change::kFilterPerVoice:
                m->SetParameterValue(Modulations::kFirstOwnPosition + Modulations::kLayerAVcfPoly, 1.0f);
                break;
            }
        }
        for (int i = 0; i < 60; ++i, ++block)
        {
            ASSERT_NO_FATAL_FAILURE(RunSideBySide(alone, full, context, step.voices, block, [&](Modulations& m) {
                forEachSet(m, [](auto& cloner) { cloner.resetPending = true; });
            }));
            for (const std::uint8_t voice : step.voices)
                ASSERT_EQ(alone.Child<Modulations::kSynth1Envelope>().Clone(voice).GetParameter(
                              Processor::ADSREnvelope::kOutState),
                          full.Child<Modulations::kSynth1Envelope>().Clone(voice).GetParameter(
                              Processor::ADSREnvelope::kOutState))
                    << "block " << block << ", voice " << int(voice);
        }
        // The held level each change leaves: the route moves it.
        const float level = *alone.GetEnvelopeOutput(0, 0);
        if (step.change == Change::kRoute)
        {
            EXPECT_LT(level, heldLevel - 0.05f) << "the route did not reach the held sustain";
        }
        heldLevel = level;
    }
    // The held notes reached their sustain: the second half of the run held
    // a level, not silence.
    EXPECT_GT(*alone.GetEnvelopeOutput(0, 5), 0.0f);
    for (Modulations* m : systems)
        m->Terminate();
}

/** `f` on each of the modulation system's cloners that may serve every
    voice with one clone: the LFOs, vibrato, tremolo and the functions. */
template <class F>
void ForEachSharedSource(Modulations& m, F&& f)
{
    f(m.Child<Modulations::kVibrato>());
    f(m.Child<Modulations::kTremolo>());
    f(m.Child<Modulations::kLfo1>());
    f(m.Child<Modulations::kLfo2>());
    f(m.Child<Modulations::kFunction1>());
    f(m.Child<Modulations::kFunction2>());
}

TEST(ModulationSharedSources, OneCloneRunningAloneWhileVoicesSoundGivesWhatItsClonersBlockGivesToTheBit)
{
    // Before each block the second system's shared-source cloners are told
    // a reset is pending, which only keeps their clones from running alone:
    // each takes its cloner's block, while the first system's shared clones
    // run alone whenever their cloners have nothing pending. LFO 1, the
    // first function, vibrato and tremolo turn per voice and back on the
    // way, their settings and routes change while the notes hold, and frame
    // count and tempo move from block to block.
    Modulations alone;
    Modulations full;
    Modulations* const systems[2] = {&alone, &full};
    for (Modulations* m : systems)
        m->Prepare(64, 48000.0f);
    dsp::ProcessContext context;
    context.frameCount = 64;

    enum class Change
    {
        kNone,
        kRoutes,    // every shared source routed, vibrato and tremolo onto macros the walk reads
        kRates,     // new rates and a new LFO 1 waveform, through the cloners
        kPerVoice,  // LFO 1, function 1, vibrato and tremolo per voice
        kShared,    // and shared again
        kRoutesGone // the routes removed: nothing reads the sources
    };
    struct Step
    {
        const char* what;
        int noteOn;  // a voice started, or -1
        int noteOff; // a voice released and ended, or -1
        Change change;
        std::vector<std::uint8_t> voices;
    };
    const Step steps[] = {
        {"one note, nothing routed", 0, -1, Change::kNone, {0}},
        {"every shared source routed", -1, -1, Change::kRoutes, {0}},
        {"a second note", 3, -1, Change::kNone, {0, 3}},
        {"new rates and waveform while both hold", -1, -1, Change::kRates, {0, 3}},
        {"LFO 1, function 1, vibrato and tremolo per voice", -1, -1, Change::kPerVoice, {0, 3}},
        {"a third note while they run per voice", 6, -1, Change::kNone, {0, 3, 6}},
        {"shared again", -1, -1, Change::kShared, {0, 3, 6}},
        {"the first note released and ended", -1, 0, Change::kNone, {3, 6}},
        {"the routes gone", -1, -1, Change::kRoutesGone, {3, 6}},
    };
    const std::pair<std::uint32_t, std::uint32_t> routes[] = {{5, 1}, {6, 87}, {9, 75}, {10, 2}, {25, 0}, {26, 3}};
    std::set<float> seen;
    std::uint32_t held = 0;
    int block = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.noteOn >= 0)
            ++held;
        if (step.noteOff >= 0)
            --held;
        for (Modulations* m : systems)
        {
            PlayNotes(*m, step.noteOn, step.noteOff, held);
            switch (step.change)
            {
            case Change::kNone:
                break;
            case Change::kRoutes:
            case Change::kRoutesGone:
                for (const auto& [source, destination] : routes)
                    m->SetParameterValue(AmountId(source, destination), step.change == Change::kRoutes ? 0.6f : 0.0f);
                break;
            case Change::kRates:
                m->Child<Modulations::kLfo1>().SetParameterValue(dsp::IGenerator::kRateUnSynced, 7.5f);
                m->Child<Modulations::kLfo1>().SetParameterValue(dsp::LFO::kWaveform, 1.0f);
                m->Child<Modulations::kLfo2>().SetParameterValue(dsp::IGenerator::kRateUnSynced, 0.7f);
                m->Child<Modulations::kVibrato>().SetParameterValue(dsp::IGenerator::kRateUnSynced, 5.0f);
                break;
            case Change::kPerVoice:
            case Change::kShared:
            {
                const float perVoice = step.change == Change::kPerVoice ? 1.0f : 0.0f;
                for (const std::uint32_t own : {Modulations::kLfo1Poly, Modulations::kFunction1Poly,
                                                Modulations::kVibratoPoly, Modulations::kTremoloPoly})
                    m->SetParameterValue(Modulations::kFirstOwnPosition + own, perVoice);
                break;
            }
            }
        }
        for (int i = 0; i < 40; ++i, ++block)
        {
            context.frameCount = 16u * (1u + static_cast<std::uint32_t>(block) % 4u);
            context.tempo = 90.0f + 8.0f * static_cast<float>(block % 7);
            ASSERT_NO_FATAL_FAILURE(RunSideBySide(alone, full, context, step.voices, block, [](Modulations& m) {
                ForEachSharedSource(m, [](auto& cloner) { cloner.resetPending = true; });
            }));
            // Each cloner took what it had pending: its block ended with
            // nothing of its own left.
            ForEachSharedSource(alone, [&](auto& cloner) {
                ASSERT_FALSE(cloner.resetPending || cloner.HasChangePending()) << "block " << block;
            });
            // The sources moved: shared LFO 1 and vibrato, and voice 3's LFO 1.
            dsp::PolyModulations& matrix = alone.GetMatrix();
            for (const float* source :
                 {matrix.GetSourceBuffer(5), matrix.GetSourceBuffer(25), matrix.GetVoiceSourceBuffer(3, 5)})
                seen.insert(source[0]);
        }
    }
    EXPECT_GT(seen.size(), 100u) << "the sources held still: the comparison saw nothing move";
    for (Modulations* m : systems)
        m->Terminate();
}

/** `f` on each of the modulation system's cloners: the LFO-type sources and
    the functions (0-5), the random slots' sample-and-hold (6, 7) and the
    six envelope sets (8-13). */
template <class F>
void ForEachCloner(Modulations& m, F&& f)
{
    ForEachSharedSource(m, f);
    f(m.Child<Modulations::kRandom1SampleAndHold>());
    f(m.Child<Modulations::kRandom2SampleAndHold>());
    ForEachEnvelopeSet(m, f);
}

using FunctionEnvelope = Processor::FunctionEnvelopeCloner;

/** The own parameters that switch a source between per voice and shared. */
constexpr std::uint32_t kPolySwitches[] = {
    Modulations::kVibratoPoly,   Modulations::kTremoloPoly,  Modulations::kLfo1Poly,      Modulations::kLfo2Poly,
    Modulations::kRandom1Poly,   Modulations::kRandom2Poly,  Modulations::kFunction1Poly, Modulations::kFunction2Poly,
    Modulations::kLayerAVcfPoly, Modulations::kLayerBVcfPoly};

bool IsPolySwitch(std::uint32_t own)
{
    return std::find(std::begin(kPolySwitches), std::end(kPolySwitches), own) != std::end(kPolySwitches);
}

TEST(ModulationClonesAlone, EveryClonerRunningItsClonesAloneGivesWhatItsBlockGivesToTheBitSharedOrPerVoice)
{
    // Every cloner of the system, from two starts: every switchable source
    // shared, or every one per voice (the steps' poly switches then go the
    // other way). Before each block the second system's cloners are told a
    // reset is pending, which only keeps their clones from running alone:
    // each takes its cloner's block. The poly switches, the trigger modes
    // and a slot's module type change while notes hold, notes start while
    // released voices still sound (one on a released voice), and frame
    // count, tempo and transport move from block to block. The second
    // system's functions evaluate every block, the first's repeat their held
    // sustains.
    struct Start
    {
        const char* what;
        bool perVoice;
    };
    const Start starts[] = {{"every switchable source shared", false}, {"every switchable source per voice", true}};

    // Own parameter changes, then whether the routes are set (1), removed
    // (0) or left (-1), and new settings written through the cloners.
    using Own = std::vector<std::pair<std::uint32_t, float>>;
    struct Step
    {
        const char* what;
        int noteOn;  // a voice started, or -1
        int noteOff; // a voice released and ended, or -1
        Own own;
        int routes;
        bool settings;
        std::vector<std::uint8_t> voices;
        std::vector<std::uint8_t> released = {}; // voices released that still sound
    };
    const Step steps[] = {
        {"one note, nothing routed", 0, -1, {}, -1, false, {0}},
        {"the sources routed and modulated", -1, -1, {}, 1, false, {0}},
        {"a second note", 3, -1, {}, -1, false, {0, 3}},
        {"new rates, rise time and sustain while both hold", -1, -1, {}, -1, true, {0, 3}},
        {"random 1, LFO 1 and function 1 retriggered by every note, random 2 free running",
         -1,
         -1,
         {{Modulations::kRandom1TrigMode, 1.0f},
          {Modulations::kRandom2TrigMode, 2.0f},
          {Modulations::kLfo1TrigMode, 1.0f},
          {Modulations::kFunction1TrigMode, 1.0f}},
         -1,
         false,
         {0, 3}},
        {"random 1, LFO 1, function 1, vibrato and layer A's filter envelope switched mid-note",
         -1,
         -1,
         {{Modulations::kRandom1Poly, 1.0f},
          {Modulations::kLfo1Poly, 1.0f},
          {Modulations::kFunction1Poly, 1.0f},
          {Modulations::kVibratoPoly, 1.0f},
          {Modulations::kLayerAVcfPoly, 1.0f}},
         -1,
         false,
         {0, 3}},
        {"a third note while they run switched", 6, -1, {}, -1, false, {0, 3, 6}},
        {"random 2 switched, but free running", -1, -1, {{Modulations::kRandom2Poly, 1.0f}}, -1, false, {0, 3, 6}},
        {"switched back",
         -1,
         -1,
         {{Modulations::kRandom1Poly, 0.0f},
          {Modulations::kLfo1Poly, 0.0f},
          {Modulations::kFunction1Poly, 0.0f},
          {Modulations::kVibratoPoly, 0.0f},
          {Modulations::kLayerAVcfPoly, 0.0f}},
         -1,
         false,
         {0, 3, 6}},
        {"random 2 on its Turing source", -1, -1, {{Modulations::kRandom2ModuleType, 0.0f}}, -1, false, {0, 3, 6}},
        {"and back on its sample-and-hold, free-running",
         -1,
         -1,
         {{Modulations::kRandom2ModuleType, 1.0f}},
         -1,
         false,
         {0, 3, 6}},
        {"its sample-and-hold retriggered by notes",
         -1,
         -1,
         {{Modulations::kRandom2TrigMode, 1.0f}},
         -1,
         false,
         {0, 3, 6}},
        {"the first note released and ended", -1, 0, {{Modulations::kRandom1TrigMode, 0.0f}}, -1, false, {3, 6}},
        {"the other notes released, still sounding", -1, -1, {}, -1, false, {3, 6}, {3, 6}},
        {"a new note while they sound released", 9, -1, {}, -1, false, {3, 6, 9}},
        {"a released voice started again", 6, -1, {}, -1, false, {3, 6, 9}},
        {"vibrato restarted by notes, layer B's filter envelope and LFO 2 switched",
         -1,
         -1,
         {{Modulations::kVibratoRetrig, 1.0f}, {Modulations::kLayerBVcfPoly, 1.0f}, {Modulations::kLfo2Poly, 1.0f}},
         -1,
         false,
         {3, 6, 9}},
        {"a note retriggers every source", 12, -1, {}, -1, false, {3, 6, 9, 12}},
        {"the routes gone",
         -1,
         -1,
         {{Modulations::kLayerBVcfPoly, 0.0f}, {Modulations::kLfo2Poly, 0.0f}},
         0,
         false,
         {3, 6, 9, 12}},
    };
    // Random 1 and 2, LFO 2, the functions, vibrato and tremolo onto macros
    // the walk reads, the filter envelopes onto Colour and Reverb; LFO 1
    // onto random 1's rate, LFO 2 onto synth 1's amplitude envelope, Colour
    // onto layer A's sustain and layer B's attack: the sets are read.
    const std::pair<std::uint32_t, std::uint32_t> routes[] = {{7, 1},    {8, 3},  {15, 0}, {16, 7}, {5, 75}, {18, 114},
                                                              {18, 118}, {6, 87}, {9, 2},  {10, 4}, {25, 5}, {26, 6}};

    for (const Start& start : starts)
    {
        SCOPED_TRACE(start.what);
        Modulations alone;
        Modulations full;
        Modulations* const systems[2] = {&alone, &full};
        for (Modulations* m : systems)
        {
            m->Prepare(64, 48000.0f);
            for (const std::uint32_t own : {Modulations::kRandom1ModuleType, Modulations::kRandom2ModuleType})
                m->SetParameterValue(Modulations::kFirstOwnPosition + own, 1.0f);
            if (start.perVoice)
                for (const std::uint32_t own : kPolySwitches)
                    m->SetParameterValue(Modulations::kFirstOwnPosition + own, 1.0f);
            for (auto* hold :
                 {&m->Child<Modulations::kRandom1SampleAndHold>(), &m->Child<Modulations::kRandom2SampleAndHold>()})
            {
                // A sine instead of the random steps: each system's random
                // state comes from the clock.
                hold->SetParameterValue(dsp::LFO::kWaveform, 0.0f);
                hold->SetParameterValue(dsp::IGenerator::kRateUnSynced, 9.0f);
            }
            // The functions hold a level their repeats can get wrong, at a
            // sustain point whose level no other point has.
            for (FunctionEnvelope* function :
                 {&m->Child<Modulations::kFunction1>(), &m->Child<Modulations::kFunction2>()})
            {
                const float levels[4] = {0.2f, 0.6f, 0.35f, 0.9f};
                for (std::uint32_t point = 0; point < 4; ++point)
                    function->SetParameterValue(dsp::MultiPointEnvelope<64u>::kPointY1 + point, levels[point]);
                function->SetParameterValue(dsp::MultiPointEnvelope<64u>::kSustainPoint, 2.0f);
            }
            for (auto* envelope :
                 {&m->Child<Modulations::kLayerAFilterEnvelope>(), &m->Child<Modulations::kLayerBFilterEnvelope>()})
            {
                envelope->SetParameterValue(Processor::ADSREnvelope::kAttack, 0.05f);
                envelope->SetParameterValue(Processor::ADSREnvelope::kDecay, 0.2f);
                envelope->SetParameterValue(Processor::ADSREnvelope::kRelease, 0.1f);
            }
        }
        // The second system's functions also evaluate every block: the
        // first's repeat their held sustains.
        for (FunctionEnvelope* function :
             {&full.Child<Modulations::kFunction1>(), &full.Child<Modulations::kFunction2>()})
            for (auto& clone : function->Clones())
                clone.repeatHeldBlocks = false;
        dsp::ProcessContext context;
        std::set<float> seenHold;
        std::set<float> seenLfo;
        std::set<float> seenEnvelope;
        std::uint32_t held = 0;
        int block = 0;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            if (step.noteOn >= 0)
                ++held;
            if (step.noteOff >= 0)
                --held;
            held -= static_cast<std::uint32_t>(step.released.size());
            for (Modulations* m : systems)
            {
                PlayNotes(*m, step.noteOn, step.noteOff, held);
                for (std::size_t k = 0; k < step.released.size(); ++k)
                    m->NoteOff(step.released[k], held + static_cast<std::uint32_t>(step.released.size() - 1 - k));
                for (const auto& [own, value] : step.own)
                    m->SetParameterValue(Modulations::kFirstOwnPosition + own,
                                         start.perVoice && IsPolySwitch(own) ? 1.0f - value : value);
                if (step.routes >= 0)
                    for (const auto& [source, destination] : routes)
                        m->SetParameterValue(AmountId(source, destination), step.routes == 1 ? 0.5f : 0.0f);
                if (step.settings)
                {
                    m->Child<Modulations::kRandom1SampleAndHold>().SetParameterValue(dsp::IGenerator::kRateUnSynced,
                                                                                     4.0f);
                    m->Child<Modulations::kRandom2SampleAndHold>().SetParameterValue(
                        Processor::SampleAndHold::kRiseTime, 0.5f);
                    m->Child<Modulations::kLayerAFilterEnvelope>().SetParameterValue(dsp::ADSR::kSustain, 0.3f);
                    m->Child<Modulations::kLfo1>().SetParameterValue(dsp::IGenerator::kRateUnSynced, 7.5f);
                    m->Child<Modulations::kSynth1Envelope>().SetParameterValue(dsp::ADSR::kSustain, 0.4f);
                }
            }
            for (int i = 0; i < 40; ++i, ++block)
            {
                context.frameCount = 16u * (1u + static_cast<std::uint32_t>(block) % 4u);
                context.tempo = 90.0f + 8.0f * static_cast<float>(block % 7);
                context.playing = (block / 25) % 2 == 1 ? 1 : 0;
                context.songPosition = block % 60 == 59 ? 0.0f : context.songPosition + 0.125f;
                ASSERT_NO_FATAL_FAILURE(RunSideBySide(alone, full, context, step.voices, block, [](Modulations& m) {
                    ForEachCloner(m, [](auto& cloner) { cloner.resetPending = true; });
                }));
                // Each cloner that ran took what it had pending: its block
                // ended with nothing of its own left (a slot on its Turing
                // source does not run its sample-and-hold).
                std::uint32_t index = 0;
                ForEachCloner(alone, [&](auto& cloner) {
                    const bool hold = index == 6 || index == 7;
                    const bool ran = !hold || alone.OwnValue(Modulations::kRandom1ModuleType + index - 6) == 1.0f;
                    if (ran)
                    {
                        ASSERT_FALSE(cloner.resetPending || cloner.HasChangePending())
                            << "block " << block << ", cloner " << index;
                    }
                    ++index;
                });
                // The sources moved: random 1 and LFO 1 shared and voice 3's,
                // and the filter envelopes shared and voice 3's.
                dsp::PolyModulations& matrix = alone.GetMatrix();
                for (const float* source : {matrix.GetSourceBuffer(7), matrix.GetVoiceSourceBuffer(3, 7)})
                    seenHold.insert(source[0]);
                for (const float* source : {matrix.GetSourceBuffer(5), matrix.GetVoiceSourceBuffer(3, 5)})
                    seenLfo.insert(source[0]);
                for (const float* envelope : {alone.GetEnvelopeOutput(4, 0), alone.GetEnvelopeOutput(4, 3)})
                    seenEnvelope.insert(envelope[0]);
            }
        }
        std::uint64_t sustainRepeats = 0;
        for (FunctionEnvelope* function :
             {&alone.Child<Modulations::kFunction1>(), &alone.Child<Modulations::kFunction2>()})
            for (const auto& clone : std::as_const(*function).Clones())
                sustainRepeats += clone.GetRepeatedSustainBlocks();
        EXPECT_GT(seenHold.size(), 20u) << "the sample-and-hold held still: the comparison saw nothing move";
        EXPECT_GT(seenLfo.size(), 100u) << "LFO 1 held still: the comparison saw nothing move";
        EXPECT_GT(seenEnvelope.size(), 100u) << "the filter envelopes held still: the comparison saw nothing move";
        EXPECT_GT(sustainRepeats, 100u) << "the functions never repeated a held sustain";
        for (Modulations* m : systems)
            m->Terminate();
    }
}

TEST(ModulationEnvelopeSets, ASetWhoseClonesAllRepeatIsTakenWholeOnlyWhileNothingReachedThem)
{
    // Three held voices settle on their sustain; then each step reaches the
    // envelopes another way. The second system's cloners are told a reset
    // is pending before each block, so its clones always take their
    // cloners' blocks; the first's sets, once every listed clone only
    // repeats, are taken whole. Both must give the same blocks to the bit.
    Modulations whole;
    Modulations full;
    Modulations* const systems[2] = {&whole, &full};
    using Processor::ADSREnvelope;
    const auto forEachSet = [](Modulations& m, auto&& f) { ForEachEnvelopeSet(m, f); };
    const auto shorten = [&](Modulations& m) {
        forEachSet(m, [](auto& cloner) {
            cloner.SetParameterValue(ADSREnvelope::kAttack, 0.004f);
            cloner.SetParameterValue(ADSREnvelope::kDecay, 0.01f);
            cloner.SetParameterValue(ADSREnvelope::kRelease, 0.02f);
        });
    };
    for (Modulations* m : systems)
    {
        m->Prepare(64, 48000.0f);
        shorten(*m);
        m->SetParameterValue(Modulations::kFirstOwnPosition + Modulations::kLayerAVcfPoly, 1.0f);
    }
    constexpr std::uint32_t kColourSource = 18;
    constexpr std::uint32_t kSynth1Sustain = 90;
    constexpr std::uint32_t kSynth2Attack = 94;
    struct Step
    {
        const char* what;
        void (*reach)(Modulations&);
        std::vector<std::uint8_t> voices;
        std::uint32_t frames;
    };
    const std::vector<std::uint8_t> three = {0, 2, 5};
    const Step steps[] = {
        {"three notes held",
         [](Modulations& m) {
             m.NoteOn(0, 1, false);
             m.NoteOn(2, 2, false);
             m.NoteOn(5, 3, false);
         },
         three, 64},
        {"a held voice retriggered", [](Modulations& m) { m.NoteOn(2, 3, false); }, three, 64},
        {"a legato note", [](Modulations& m) { m.NoteOn(5, 3, true); }, three, 64},
        {"a voice stolen for a new note",
         [](Modulations& m) {
             m.NoteOff(0, 2);
             m.VoiceEnded(0);
             m.NoteOn(0, 3, false);
         },
         three, 64},
        {"one clone reset by its owner",
         [](Modulations& m) { m.Child<Modulations::kSynth1Envelope>().Clone(2).Reset(false); }, three, 64},
        {"a clone's gate written from outside",
         [](Modulations& m) {
             m.Child<Modulations::kMultiSample1Envelope>().Clone(5).SetParameter(ADSREnvelope::kGateIn, 0.0f);
         },
         three, 64},
        {"a set reset hard", [](Modulations& m) { m.Child<Modulations::kSynth2Envelope>().Reset(true); }, three, 64},
        {"a sustain one small step lower",
         [](Modulations& m) { m.Child<Modulations::kSynth1Envelope>().SetParameterValue(dsp::ADSR::kSustain, 0.99f); },
         three, 64},
        {"Colour onto a sustain",
         [](Modulations& m) {
             m.SetParameterValue(Modulations::kFirstOwnPosition + Modulations::kColour, 0.8f);
             m.SetParameterValue(AmountId(kColourSource, kSynth1Sustain), -0.5f);
         },
         three, 64},
        {"that route gone", [](Modulations& m) { m.SetParameterValue(AmountId(kColourSource, kSynth1Sustain), 0.0f); },
         three, 64},
        {"Colour onto an attack nobody is in",
         [](Modulations& m) { m.SetParameterValue(AmountId(kColourSource, kSynth2Attack), 0.5f); }, three, 64},
        {"that route gone too",
         [](Modulations& m) { m.SetParameterValue(AmountId(kColourSource, kSynth2Attack), 0.0f); }, three, 64},
        {"shorter blocks", [](Modulations&) {}, three, 48},
        {"a note on a voice left out of the list", [](Modulations& m) { m.NoteOn(7, 4, false); }, three, 48},
        {"that voice listed in another's place", [](Modulations&) {}, {0, 2, 7}, 48},
        {"the list in another order", [](Modulations&) {}, {7, 0, 2}, 48},
        {"the whole system reset", [](Modulations& m) { m.Reset(false); }, three, 48},
        {"a gate opened from outside with no key held",
         [](Modulations& m) {
             m.Child<Modulations::kSynth1Envelope>().Clone(0).SetParameter(ADSREnvelope::kGateIn, 1.0f);
         },
         three, 48},
        // With no key held the newest voice's sources are cleared.
        {"a legato note then", [](Modulations& m) { m.NoteOn(3, 0, true); }, three, 48},
        {"prepared again, notes held anew",
         [](Modulations& m) {
             m.Prepare(64, 48000.0f);
             m.NoteOn(0, 1, false);
             m.NoteOn(2, 2, false);
             m.NoteOn(5, 3, false);
         },
         three, 48},
        {"longer blocks", [](Modulations&) {}, three, 64},
    };
    dsp::ProcessContext context;
    int block = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        for (Modulations* m : systems)
            step.reach(*m);
        context.frameCount = step.frames;
        bool settled = false;
        for (int i = 0; i < 40; ++i, ++block)
        {
            ASSERT_NO_FATAL_FAILURE(RunSideBySide(whole, full, context, step.voices, block, [&](Modulations& m) {
                forEachSet(m, [](auto& cloner) { cloner.resetPending = true; });
            }));
            for (const std::uint8_t voice : step.voices)
            {
                const auto& seen = std::as_const(whole.Child<Modulations::kSynth1Envelope>()).Clone(voice);
                const auto& expected = std::as_const(full.Child<Modulations::kSynth1Envelope>()).Clone(voice);
                ASSERT_EQ(seen.PeekPosition(ADSREnvelope::kOutState), expected.PeekPosition(ADSREnvelope::kOutState))
                    << "block " << block << ", voice " << int(voice);
            }
            // A set left untouched by its block was taken whole (or is
            // checked against from the next block on).
            forEachSet(whole, [&](const auto& cloner) { settled = settled || !cloner.IsTouched(); });
        }
        EXPECT_TRUE(settled) << "no set was ever taken whole";
    }
    for (Modulations* m : systems)
        m->Terminate();
}

TEST(ModulationsScheduler, RouteEditsMadeWhileAnOrderIsComputedAreNotLost)
{
    dsp::ModulationsScheduler30x172 scheduler;
    const dsp::ProcessContext context;
    scheduler.OnModulationChanged(6, 70, true); // node 5 after node 6
    scheduler.AudioPass(context);               // snapshot taken, computation requested
    // An edit after the snapshot: node 6 after node 7.
    scheduler.OnModulationChanged(7, 72, true);
    EXPECT_TRUE(scheduler.IsDirty());
    ASSERT_TRUE(WaitFor([&] { return scheduler.TakeResult(); }));
    const Order first = scheduler.GetOrder();
    EXPECT_LT(IndexOf(first, 6), IndexOf(first, 5));
    // Taking the first result kept the edit: the next pass publishes it.
    EXPECT_TRUE(scheduler.GetDependency(6, 7));
    EXPECT_TRUE(scheduler.IsDirty());
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitFor([&] { return scheduler.TakeResult(); }));
    const Order second = scheduler.GetOrder();
    EXPECT_LT(IndexOf(second, 7), IndexOf(second, 6));
    EXPECT_LT(IndexOf(second, 6), IndexOf(second, 5));
    scheduler.Terminate();
}

TEST(ModulationsScheduler, RoutesOfOneSourceKeepTheEdgeUntilTheLastGoes)
{
    dsp::ModulationsScheduler30x172 scheduler;
    const dsp::ProcessContext context;
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitFor([&] { return scheduler.TakeResult(); }));
    scheduler.OnRouteChanged(5, 87, true, 0.5f);
    scheduler.OnRouteChanged(5, 88, true, 0.5f);
    EXPECT_TRUE(scheduler.GetDependency(11, 5));
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitFor([&] { return scheduler.TakeResult(); }));
    scheduler.OnRouteChanged(5, 88, true, 0.5f); // already counted
    EXPECT_FALSE(scheduler.IsDirty());
    scheduler.OnRouteChanged(5, 87, false, 0.0f);
    EXPECT_TRUE(scheduler.GetDependency(11, 5));
    EXPECT_FALSE(scheduler.IsDirty());
    scheduler.OnRouteChanged(5, 88, false, 0.0f);
    EXPECT_FALSE(scheduler.GetDependency(11, 5));
    EXPECT_TRUE(scheduler.IsDirty());
    // A module modulating itself sets its own diagonal entry.
    scheduler.OnRouteChanged(9, 83, true, 0.5f);
    EXPECT_TRUE(scheduler.GetDependency(9, 9));
    scheduler.Terminate();
}

TEST(ModulationsScheduler, RoutesChangeFromAnotherThreadWhileBlocksRun)
{
    // The parameter thread edits routes between module sources while the
    // audio thread runs blocks; the sanitizer tree checks the hand-over.
    Modulations m;
    m.Prepare(64, 48000.0f);
    dsp::ProcessContext context;
    context.frameCount = 64;
    const std::uint8_t voices[2] = {0, 1};
    std::atomic<bool> stop{false};
    // The edits start once blocks run: a thread that started late would
    // otherwise find the edits all made and test no overlap.
    std::atomic<std::uint32_t> blocks{0};
    std::thread editor([&] {
        while (blocks.load() == 0)
            std::this_thread::yield();
        const std::uint32_t routes[][2] = {{6, 70}, {7, 72}, {18, 2}, {9, 100}, {15, 84}, {5, 117}};
        for (int round = 0; round < 300; ++round)
            for (const auto& route : routes)
                m.SetParameterValue(AmountId(route[0], route[1]), (round % 2 == 0) ? 0.5f : 0.0f);
        // The last state: only 6 -> 70 (node 5 after node 6).
        for (const auto& route : routes)
            m.SetParameterValue(AmountId(route[0], route[1]), 0.0f);
        m.SetParameterValue(AmountId(6, 70), 0.5f);
        stop.store(true);
    });
    while (!stop.load())
    {
        m.RunSources(context, voices, 2);
        ++blocks;
    }
    editor.join();
    EXPECT_GT(blocks.load(), 0u);
    // Every edit arrived: the order settles on the last state.
    ASSERT_TRUE(WaitFor([&] {
        m.RunSources(context, voices, 2);
        const Order& order = m.GetScheduler().GetOrder();
        return IndexOf(order, 6) < IndexOf(order, 5) && IndexOf(order, 17) < IndexOf(order, 18) &&
               IndexOf(order, 7) < IndexOf(order, 8);
    }));
    for (std::uint32_t dependent = 0; dependent < 25; ++dependent)
        for (std::uint32_t dependency = 0; dependency < 25; ++dependency)
            EXPECT_EQ(m.GetScheduler().GetDependency(dependent, dependency), dependent == 5 && dependency == 6)
                << dependent << " <- " << dependency;
    m.Terminate();
}

TEST_F(BlockRun, HumaniseRoutesFollowTheirParameters)
{
    SetOwn(Modulations::kHumanisePanning, 0.2f);
    SetOwn(Modulations::kHumaniseFilterCutoff, 0.3f);
    SetOwn(Modulations::kHumaniseDelay, 0.4f);
    SetOwn(Modulations::kHumaniseRelease, 0.6f);
    SetOwn(Modulations::kHumaniseFine, 0.7f);
    Run();
    const struct
    {
        std::uint32_t source, destination;
        float amount;
    } routes[] = {{28, 52, 0.2f}, {28, 53, 0.2f}, {29, 64, 0.2f},  {29, 65, 0.2f}, {28, 45, 0.3f},
                  {29, 57, 0.3f}, {28, 87, 0.4f}, {29, 105, 0.4f}, {28, 91, 0.6f}, {29, 109, 0.6f},
                  {28, 14, 0.7f}, {29, 38, 0.7f}, {28, 57, 0.0f},  {29, 45, 0.0f}, {28, 90, 0.0f}};
    for (const auto& r : routes)
        EXPECT_NEAR(Matrix().GetAmount(r.source, r.destination), r.amount, 1e-6f) << r.source << " " << r.destination;

    // Only "Humanise_Velocity" changed: the routes are not re-applied.
    m->SetParameterValue(AmountId(28, 45), 0.9f);
    SetOwn(Modulations::kHumaniseVelocity, 0.5f);
    Run();
    EXPECT_NEAR(Matrix().GetAmount(28, 45), 0.9f, 1e-6f);
    SetOwn(Modulations::kHumaniseFilterResonance, 0.1f);
    Run();
    EXPECT_NEAR(Matrix().GetAmount(28, 45), 0.3f, 1e-6f);
    EXPECT_NEAR(Matrix().GetAmount(29, 58), 0.1f, 1e-6f);
}

TEST_F(BlockRun, RandomRatesAreExponentialAndBuffersAreHandedOutInTurn)
{
    const std::uint32_t ids[] = {Modulations::kFirstOwnPosition + Modulations::kRandom1RateUnSynced,
                                 Modulations::kFirstOwnPosition + Modulations::kRandom2RateUnSynced,
                                 102,
                                 138,
                                 120,
                                 164};
    for (const std::uint32_t id : ids)
    {
        m->SetParameter(id, 0.0f);
        EXPECT_NEAR(m->GetParameterValue(id), 0.01f, 1e-6f) << id;
        m->SetParameter(id, 1.0f);
        EXPECT_NEAR(m->GetParameterValue(id), 200.0f, 1e-2f) << id;
    }
    // Past the own parameters: nothing happens.
    m->SetExponentialRateMapping(Modulations::kFirstOwnPosition + Modulations::kOwnParameterCount);
    m->SetParameter(Modulations::kFirstOwnPosition + Modulations::kMorph, 1.0f);
    EXPECT_EQ(m->OwnValue(Modulations::kMorph), 1.0f);

    std::vector<float> storage(32 * 8);
    Modulations::VoiceBufferPool pool{storage.data(), 0, 8};
    float* first[16] = {};
    float* second[16] = {};
    Modulations::AssignVoiceBuffers(first, pool);
    Modulations::AssignVoiceBuffers(second, pool);
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        EXPECT_EQ(first[v], storage.data() + 8 * v);
        EXPECT_EQ(second[v], storage.data() + 8 * (16 + v));
    }
    EXPECT_EQ(pool.counter, 32u);
}

TEST_F(BlockRun, ModuleDestinationsReportThePositionTheyStandFor)
{
    const auto own = [&](std::uint32_t i, float position) {
        m->SetParameter(Modulations::kFirstOwnPosition + i, position);
    };
    own(Modulations::kRandom1RateUnSynced, 0.1f);
    own(Modulations::kRandom1AllRateSynced, 0.3f);
    own(Modulations::kRandom1RateSynced, 0.5f);
    own(Modulations::kRandom1Amp, 0.7f);
    const struct
    {
        float rateType;
        float expected;
    } rates[] = {{0.0f, 0.1f}, {0.25f, 0.3f}, {0.75f, 0.5f}}; // types 0, 1, 3
    for (const auto& r : rates)
    {
        own(Modulations::kRandom1RateType, r.rateType);
        EXPECT_NEAR(m->GetModuleDestinationPosition(75), r.expected, 1e-6f) << r.rateType;
    }
    EXPECT_NEAR(m->GetModuleDestinationPosition(76), 0.7f, 1e-6f);

    // Module type 0: "Flip" and "Bits" of the Turing source; 1: "RiseTime"
    // of the sample-and-hold, and nothing for the fourth.
    m->SetParameter(118 + dsp::Turing::kFlip, 0.25f);
    m->SetParameter(118 + dsp::Turing::kBits, 0.5f);
    m->SetParameter(162 + Processor::SampleAndHold::kRiseTime, 0.6f);
    own(Modulations::kRandom2ModuleType, 0.0f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(81), 0.25f, 1e-6f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(82), 0.5f, 1e-6f);
    own(Modulations::kRandom2ModuleType, 1.0f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(81), 0.6f, 1e-6f);
    EXPECT_EQ(m->GetModuleDestinationPosition(82), 0.0f);

    // Function sources: the rate in use and "Scale"; other kinds 0.
    m->SetParameter(188 + dsp::IGenerator::kRateUnSynced, 0.4f);
    m->SetParameter(188 + dsp::MultiPointEnvelope<64u>::kScale, 0.8f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(83), 0.4f, 1e-6f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(84), 0.8f, 1e-6f);
    EXPECT_EQ(m->GetFunctionDestinationPosition(9, 2), 0.0f);

    // Envelopes: "ReleaseMode" 1 reports "NaturalRelease", 0 "Release".
    const std::uint32_t synth2 = 927;
    m->SetParameter(synth2 + 28, 0.2f); // "Release"
    m->SetParameter(synth2 + 29, 0.9f); // "NaturalRelease"
    m->SetParameterValue(synth2 + 30, 0.0f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(93 + 4), 0.2f, 1e-6f);
    m->SetParameterValue(synth2 + 30, 1.0f);
    EXPECT_NEAR(m->GetModuleDestinationPosition(93 + 4), 0.9f, 1e-6f);
    m->SetParameter(synth2 + 26, 0.35f); // "Attack"
    EXPECT_NEAR(m->GetModuleDestinationPosition(93 + 1), 0.35f, 1e-6f);
    EXPECT_EQ(m->GetEnvelopeDestinationPosition(12, 6), 0.0f);
    EXPECT_EQ(m->GetEnvelopeDestinationPosition(17, 0), 0.0f);
    EXPECT_EQ(m->GetModuleDestinationPosition(123), 0.0f);
}

/** "Velo_Curve" and "KBD_Curve" straight from 0 to 1 (two points),
    "Synth1_VCAEnv" sustaining at `sustain`, then middle C at velocity 100;
    answers the voice the note took. */
std::uint32_t StartSynth1Note(vornaktest::VornakHost& host, float sustain)
{
    Processor::Vornak& engine = host.Engine();
    for (const std::uint32_t curve : {1112u, 1190u})
    {
        engine.SetParameterValue(curve + dsp::FunctionTool::kLastActivePointIndex, 1.0f);
        engine.SetParameterValue(curve + dsp::FunctionTool::kPointY1 + 1, 1.0f);
        engine.SetParameterValue(curve + dsp::FunctionTool::kBipolar, 0.0f);
        engine.SetParameterValue(curve + dsp::FunctionTool::kTension1, 0.0f); // straight, not a jump
    }
    engine.SetParameterValue(890 + 4, sustain);
    host.Slice();
    host.Midi(0x90, 60, 100);
    host.Slice();
    const std::vector<std::uint32_t>& held = engine.GetModulations().GetHeldVoices();
    return held.empty() ? 0u : held[0];
}

TEST(ProcessorModulationBlockRun, NotesGateTheSourcesAndWriteThePerformanceSources)
{
    vornaktest::VornakHost host;
    Processor::Vornak& engine = host.Engine();
    Modulations& modulations = engine.GetModulations();
    dsp::PolyModulations& matrix = modulations.GetMatrix();
    const std::uint32_t voice = StartSynth1Note(host, 1.0f);
    ASSERT_EQ(modulations.GetHeldVoices().size(), 1u);
    EXPECT_NEAR(*matrix.GetVoiceSourceBuffer(voice, 3), 100.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(*matrix.GetVoiceSourceBuffer(voice, 27), 1.0f - 100.0f / 127.0f, 1e-6f);
    // Middle C is note 60 of 120.
    EXPECT_NEAR(*matrix.GetVoiceSourceBuffer(voice, 1), 0.5f, 2e-3f);
    EXPECT_EQ(
        modulations.Child<Modulations::kSynth1Envelope>().Clone(voice).GetParameter(Processor::ADSREnvelope::kGateIn),
        1.0f);
    EXPECT_EQ(modulations.GetLastStartedVoice(), voice);
    EXPECT_LE(engine.GetLayerVelocity(0, voice), 127);

    // The envelope runs in the block run: its source opens.
    for (int i = 0; i < 20; ++i)
        host.Slice();
    EXPECT_GT(*matrix.GetVoiceSourceBuffer(voice, 11), 0.0f);

    host.Midi(0x80, 60, 0);
    host.Slice();
    EXPECT_EQ(
        modulations.Child<Modulations::kSynth1Envelope>().Clone(voice).GetParameter(Processor::ADSREnvelope::kGateIn),
        0.0f);
}

TEST(ProcessorModulationBlockRun, AHeldEnvelopeFollowsARouteToItsSustainMadeWhileItHolds)
{
    // A settled sustain repeats its blocks; a route made to one of the
    // envelope's destinations while it holds must reach it, and so must the
    // route's removal.
    vornaktest::VornakHost host;
    const std::uint32_t voice = StartSynth1Note(host, 0.6f);
    ASSERT_EQ(host.Engine().GetModulations().GetHeldVoices().size(), 1u);
    dsp::PolyModulations& matrix = host.Engine().GetModulations().GetMatrix();
    const auto level = [&] { return *matrix.GetVoiceSourceBuffer(voice, 11); };
    for (int i = 0; i < 300; ++i)
        host.Slice();
    const float held = level();
    EXPECT_GT(held, 0.0f);

    // Velocity (source 3) to the envelope's sustain (destination 90).
    constexpr std::uint32_t kVelocityToSustain = 90 * 30 + 3;
    matrix.SetParameterValue(kVelocityToSustain, -0.5f);
    for (int i = 0; i < 300; ++i)
        host.Slice();
    const float modulated = level();
    EXPECT_LT(modulated, held - 0.05f);
    for (int i = 0; i < 10; ++i)
        host.Slice();
    EXPECT_EQ(level(), modulated) << "the modulated sustain did not settle";

    matrix.SetParameterValue(kVelocityToSustain, 0.0f);
    for (int i = 0; i < 300; ++i)
        host.Slice();
    EXPECT_EQ(level(), held);
}
} // namespace
