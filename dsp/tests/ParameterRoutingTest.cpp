// Parameter routing through the processor's module tree: an id reaches the
// module that owns it (and every per-voice clone), the modulation matrix
// keeps its routes, the engine parts answer their destination values and
// bypass, and the output lists hand out what a block reported.

#include "processor/Vornak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Quilvane::Processor;
using Quilvane::dsp::FastPow2;

namespace
{
using Matrix = Quilvane::dsp::PolyModulations;
constexpr uint32_t kMatrixFirstId = 1242;
constexpr uint32_t kRoutingRoutes = 30 * 172;

/** Records what the matrix tells its listeners. */
struct RoutingListener final : Quilvane::dsp::ModulationsListener
{
    std::vector<std::tuple<uint32_t, uint32_t, bool, float>> calls;
    void OnRouteChanged(uint32_t source, uint32_t destination, bool active, float amount) override
    {
        calls.emplace_back(source, destination, active, amount);
    }
};

/** The position of a parameter in each of a cloner's 16 clones, then in the
    cloner's own record. */
template <class TCloner>
std::vector<float> ClonePositions(TCloner& cloner, uint32_t local)
{
    std::vector<float> positions;
    for (uint32_t v = 0; v < 16; ++v)
        positions.push_back(cloner.Clone(v).GetParameter(local));
    positions.push_back(cloner.GetParameter(local));
    return positions;
}

class ParameterRouting : public ::testing::Test
{
protected:
    std::unique_ptr<Vornak> processor = std::make_unique<Vornak>();
};
} // namespace

TEST_F(ParameterRouting, AnIdReachesItsModuleAndEveryClone)
{
    struct Case
    {
        uint32_t id;
        float position;
        // Reads the position where it must have arrived, clone by clone.
        std::vector<float> (*read)(Vornak&);
    };
    const Case cases[] = {
        // Modulation system: "Vibrato" cloner, local 0.
        {0, 0.2f, [](Vornak& p) { return ClonePositions(p.GetModulations().Child<0>(), 0); }},
        // "MultiSample2_VCAEnv", last parameter.
        {1037, 0.3f,
         [](Vornak& p) {
             return ClonePositions(p.GetModulations().GetPartAmpEnvelope(Vornak::kMultiSample2Part), 36);
         }},
        // The modulation system's last own parameter.
        {16782, 0.4f, [](Vornak& p) { return std::vector<float>{p.GetModulations().GetOwnParam(60).position}; }},
        // The glider's "On".
        {16783, 0.5f, [](Vornak& p) { return std::vector<float>{p.GetGlider().GetParameter(0)}; }},
        // Layer B's voice killers, "Stereo".
        {17745 + 945, 0.6f, [](Vornak& p) { return ClonePositions(p.GetLayerB().Child<3>(), 1); }},
        // MultiSample1's voice players, parameter 7.
        {18701 + 7, 0.7f, [](Vornak& p) { return ClonePositions(p.GetMultiSample1().GetEngine().GetPlayers(), 7); }},
        // Synth2's voices: the harmonic oscillator's last parameter in every engine variant.
        {19150 + 311, 0.8f,
         [](Vornak& p) {
             std::vector<float> r;
             for (uint32_t v = 0; v < 16; ++v)
                 r.push_back(p.GetSynth2().GetEngine().GetVoice(v).Child<3>().GetParameter(53));
             return r;
         }},
        // Synth1's amplifiers, "Velocity".
        {18809 + 339, 0.9f, [](Vornak& p) { return ClonePositions(p.GetSynth1().GetAmplifiers(), 2); }},
        {19491, 0.15f, [](Vornak& p) { return std::vector<float>{p.GetMasterFX().Child<0>().GetParameter(0)}; }},
        {19688, 0.25f, [](Vornak& p) { return std::vector<float>{p.GetChordGenerator().GetParameter(26)}; }},
        {19689, 0.35f, [](Vornak& p) { return std::vector<float>{p.GetArpSeq().Child<0>().GetParameter(0)}; }},
        {20028, 0.45f, [](Vornak& p) { return std::vector<float>{p.GetArpSeq().GetOwnParam(325).position}; }},
        {20029, 0.55f, [](Vornak& p) { return std::vector<float>{p.GetMasterVuL().GetParameter(0)}; }},
        {20030, 0.65f, [](Vornak& p) { return std::vector<float>{p.GetMasterVuR().GetParameter(0)}; }},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(processor->SetParameter(c.id, c.position));
        for (float position : c.read(*processor))
            EXPECT_EQ(position, c.position) << c.id;
        EXPECT_EQ(processor->GetParameter(c.id), c.position) << c.id;
    }
}

TEST_F(ParameterRouting, NeighbouringIdsStayUntouched)
{
    processor->SetParameter(16783, 0.5f);
    EXPECT_EQ(processor->GetParameter(16782), 0.0f);
    EXPECT_EQ(processor->GetParameter(16784), 0.0f);
    EXPECT_EQ(processor->GetGlider().GetParameter(1), 0.0f);
}

TEST_F(ParameterRouting, PlainValuesReachTheModuleAndItsClones)
{
    processor->SetParameterValue(16784, 10.0f); // the glider's "Time", 0 to 10
    EXPECT_FLOAT_EQ(processor->GetParameter(16784), 1.0f);
    processor->SetParameterValue(18701 + 40, 0.375f);
    auto& players = processor->GetMultiSample1().GetEngine().GetPlayers();
    for (uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(players.Clone(v).GetParameterValue(40), 0.375f) << v;
    // Ids beyond the table are accepted and change nothing.
    EXPECT_TRUE(processor->SetParameterValue(20178, 1.0f));
    EXPECT_TRUE(processor->SetParameter(20500, 1.0f));
    EXPECT_EQ(processor->GetParameter(20500), 0.0f);
}

TEST_F(ParameterRouting, ClonerRefusesPositionsBeyondItsParameters)
{
    auto& vibrato = processor->GetModulations().Child<0>();
    EXPECT_TRUE(vibrato.SetParameter(24, 0.5f));
    EXPECT_FALSE(vibrato.SetParameter(25, 0.5f));
    EXPECT_EQ(vibrato.Clone(0).GetParameter(24), 0.5f);
}

TEST_F(ParameterRouting, MatrixPositionsReachTheMatrix)
{
    Matrix& matrix = processor->GetModulations().GetMatrix();
    // Source 0 into destination 2: position 60 of each set.
    processor->SetParameter(kMatrixFirstId + 60, 1.0f);
    EXPECT_EQ(matrix.GetAmount(0, 2), 1.0f);
    EXPECT_EQ(matrix.GetEffectiveAmount(0, 2), 1.0f);
    processor->SetParameter(kMatrixFirstId + kRoutingRoutes + 60, 0.0f);
    EXPECT_FALSE(matrix.IsRouteEnabled(0, 2));
    EXPECT_EQ(matrix.GetEffectiveAmount(0, 2), 0.0f);
    EXPECT_EQ(processor->GetParameter(kMatrixFirstId + kRoutingRoutes + 60), 0.0f);
    EXPECT_EQ(processor->GetParameter(kMatrixFirstId + 60), 1.0f);
}

TEST(ModulationMatrixParameters, AmountsMapLinearlyAndActivateTheirRoute)
{
    Matrix matrix;
    RoutingListener listener;
    matrix.AddListener(&listener);
    struct Case
    {
        float position;
        float amount;
        bool callsListener;
    };
    const Case cases[] = {
        {0.5f, 0.0f, false},                       // the amount it already has
        {0.75f, 0.5f, true},                       // becomes active
        {1.0f, 1.0f, false},                       // stays active
        {1.5f, 1.0f, false},                       // clamped: no change
        {-0.5f, -1.0f, false}, {0.5f, 0.0f, true}, // inactive again
    };
    const uint32_t source = 4, destination = 100;
    const uint32_t position = destination * 30 + source;
    for (const Case& c : cases)
    {
        listener.calls.clear();
        matrix.ClearChangedDestinations();
        EXPECT_TRUE(matrix.SetParameter(position, c.position));
        EXPECT_FLOAT_EQ(matrix.GetAmount(source, destination), c.amount) << c.position;
        EXPECT_EQ(matrix.GetActiveDestinations(source)[destination], c.amount != 0.0f) << c.position;
        EXPECT_EQ(listener.calls.size(), c.callsListener ? 1u : 0u) << c.position;
        if (c.callsListener)
        {
            EXPECT_EQ(listener.calls[0], std::make_tuple(source, destination, c.amount != 0.0f, c.amount));
        }
    }
    // Only the route's destination is marked, and only when its amount moved.
    matrix.ClearChangedDestinations();
    matrix.SetParameter(position, 0.5f);
    EXPECT_TRUE(matrix.GetChangedDestinations().none());
    matrix.SetParameter(position, 0.25f);
    EXPECT_EQ(matrix.GetChangedDestinations().count(), 1u);
    EXPECT_TRUE(matrix.GetChangedDestinations()[destination]);
}

TEST(ModulationMatrixParameters, DisablingARouteKeepsItsAmount)
{
    Matrix matrix;
    RoutingListener listener;
    matrix.AddListener(&listener);
    const uint32_t source = 29, destination = 171;
    const uint32_t route = destination * 30 + source;
    ASSERT_TRUE(matrix.IsRouteEnabled(source, destination)) << "routes start switched on";
    matrix.SetParameter(route, 0.1f);
    const float amount = matrix.GetAmount(source, destination);
    EXPECT_FLOAT_EQ(amount, -0.8f);

    struct Case
    {
        float position;
        bool enabled;
        size_t calls;
    };
    const Case cases[] = {{0.5f, false, 1}, {0.2f, false, 0}, {0.51f, true, 1}, {1.0f, true, 0}};
    for (const Case& c : cases)
    {
        listener.calls.clear();
        matrix.SetParameter(kRoutingRoutes + route, c.position);
        EXPECT_EQ(matrix.IsRouteEnabled(source, destination), c.enabled) << c.position;
        EXPECT_EQ(matrix.GetAmount(source, destination), amount);
        EXPECT_EQ(matrix.GetEffectiveAmount(source, destination), c.enabled ? amount : 0.0f);
        EXPECT_EQ(matrix.GetEnabledDestinations(source)[destination], c.enabled);
        ASSERT_EQ(listener.calls.size(), c.calls) << c.position;
        if (c.calls == 1)
        {
            EXPECT_EQ(listener.calls[0], std::make_tuple(source, destination, c.enabled, c.enabled ? amount : 0.0f));
        }
    }
    // A plain switch value counts as on above 0.5 as well.
    matrix.SetParameterValue(kRoutingRoutes + route, 0.5f);
    EXPECT_FALSE(matrix.IsRouteEnabled(source, destination));
}

TEST(ModulationMatrixParameters, CurvesBelowAThousandthAreStraight)
{
    Matrix matrix;
    const uint32_t source = 1, destination = 9;
    const uint32_t curve = 2 * kRoutingRoutes + destination * 30 + source;
    struct Case
    {
        float k;
        float stored;
    };
    for (const Case& c :
         {Case{0.5f, 0.5f}, Case{0.0005f, 0.0f}, Case{-0.0009f, 0.0f}, Case{-3.0f, -3.0f}, Case{20.0f, 20.0f}})
    {
        matrix.SetParameterValue(curve, c.k);
        EXPECT_EQ(matrix.GetCurve(source, destination), c.stored) << c.k;
        if (c.stored != 0.0f)
        {
            const float normaliser = 1.0f / (std::exp(c.stored) - 1.0f);
            EXPECT_NEAR(matrix.GetCurveNormaliser(source, destination), normaliser, 2e-3f * std::fabs(normaliser))
                << c.k;
        }
    }
    // From a position: the curve maps linearly over -20 to 20.
    matrix.SetParameter(curve, 0.75f);
    EXPECT_FLOAT_EQ(matrix.GetCurve(source, destination), 10.0f);
    EXPECT_FLOAT_EQ(matrix.GetParameter(curve), 0.75f);
    // A curve snapped to straight reads back as the centre.
    matrix.SetParameterValue(curve, 0.0005f);
    EXPECT_FLOAT_EQ(matrix.GetParameter(curve), 0.5f);
}

TEST(ModulationMatrixParameters, PositionsBeyondTheRoutesAreAcceptedAndIgnored)
{
    Matrix matrix;
    RoutingListener listener;
    matrix.AddListener(&listener);
    for (uint32_t position : {3 * kRoutingRoutes, 3 * kRoutingRoutes + 1, 100000u})
    {
        EXPECT_TRUE(matrix.SetParameter(position, 1.0f));
        EXPECT_TRUE(matrix.SetParameterValue(position, 1.0f));
        EXPECT_EQ(matrix.GetParameter(position), 0.0f);
        std::string name;
        matrix.GetParameterName(position, name);
        EXPECT_TRUE(name.empty());
    }
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(matrix.GetChangedDestinations().none());
}

TEST(ModulationMatrixParameters, NamesCountFromOne)
{
    Matrix matrix;
    struct Case
    {
        uint32_t position;
        const char* name;
    };
    const Case cases[] = {
        {0, "Modulations_Dst1_Src1_Amount"},
        {60, "Modulations_Dst3_Src1_Amount"},
        {kRoutingRoutes + 61, "Modulations_Dst3_Src2_Activated"},
        {2 * kRoutingRoutes + 5159, "Modulations_Dst172_Src30_RemapCurve"},
    };
    for (const Case& c : cases)
    {
        std::string name;
        matrix.GetParameterName(c.position, name);
        EXPECT_EQ(name, c.name);
    }
}

TEST(ModulationMatrixParameters, FastPow2StaysCloseToTheExactPower)
{
    for (float y : {-125.5f, -20.0f, -3.7f, -1.0f, -0.25f, 0.0f, 0.5f, 1.0f, 7.3f, 28.8f})
        EXPECT_NEAR(FastPow2(y) / std::exp2(y), 1.0f, 1e-4f) << y;
    EXPECT_FLOAT_EQ(FastPow2(0.0f), 1.0f);
    // Exponents below -126 are clipped to it.
    EXPECT_EQ(FastPow2(-130.0f), FastPow2(-126.0f));
    EXPECT_NEAR(FastPow2(-126.0f) / std::exp2(-126.0f), 1.0f, 1e-4f);
    EXPECT_GT(FastPow2(1000.0f), 1e38f) << "huge exponents overflow to the top of the range";
}

TEST_F(ParameterRouting, PartsAnswerTheirDestinationValuesByType)
{
    struct Case
    {
        uint32_t type;
        uint32_t local; // the part parameter whose position the type reports
    };
    auto check = [&](auto& part, TopLevelModule module, std::initializer_list<Case> cases) {
        float position = 0.05f;
        for (const Case& c : cases)
        {
            position += 0.05f;
            processor->SetParameter(ModuleParameterId(module, c.local), position);
            EXPECT_FLOAT_EQ(part.GetDestinationValue(c.type), position) << part.name << " type " << c.type;
        }
        EXPECT_EQ(part.GetDestinationValue(8), 0.0f);
    };
    // Sample part: voice-player parameters 9, 10, 40, 42, 43, 44, the
    // amplifiers' volume (part local 50) and player 4 of the first clone.
    check(processor->GetMultiSample2(), kMultiSample2Module,
          {{0, 9}, {1, 10}, {2, 40}, {3, 50}, {4, 42}, {5, 43}, {6, 44}, {7, 4}});
    // Synth part: engine parameters 319 and 322, the amplifiers' volume (337).
    check(processor->GetSynth1(), kSynth1Module, {{0, 319}, {1, 322}, {7, 337}});
    for (uint32_t type = 2; type <= 6; ++type)
        EXPECT_EQ(processor->GetSynth1().GetDestinationValue(type), 0.0f) << type;
}

TEST_F(ParameterRouting, SamplePartBypassIsReadAsAPlainValue)
{
    auto& part = processor->GetMultiSample1();
    const uint32_t bypass = ModuleParameterId(kMultiSample1Module, 53);
    EXPECT_EQ(part.GetBypassState(), std::make_pair(false, 0.0f));
    processor->SetParameterValue(bypass, 1.0f);
    EXPECT_EQ(part.GetBypassState(), std::make_pair(true, 0.0f));
    processor->SetParameter(bypass, 0.49f);
    EXPECT_EQ(part.GetBypassState(), std::make_pair(false, 0.0f));
    processor->SetParameter(bypass, 0.5f);
    EXPECT_TRUE(part.GetBypassState().first);
}

TEST(OutputPackets, ListsHandOutTheirRecordsAndEmpty)
{
    OutputPacketManager<2, 1> packets;
    const ParameterChange* changes = nullptr;
    EXPECT_EQ(packets.TakeParameterChanges(&changes), 0u);
    ASSERT_NE(changes, nullptr);
    EXPECT_EQ(changes[0].id, -1) << "records start with id -1";
    EXPECT_EQ(changes[1].id, -1);
    EXPECT_TRUE(packets.AddParameterChange(20046, 0.5f));
    EXPECT_TRUE(packets.AddParameterChange(20047, 0.25f));
    EXPECT_FALSE(packets.AddParameterChange(20031, 1.0f)) << "full";
    ASSERT_EQ(packets.TakeParameterChanges(&changes), 2u);
    EXPECT_EQ(changes[1].id, 20047);
    EXPECT_EQ(changes[1].value, 0.25f);
    EXPECT_EQ(packets.TakeParameterChanges(&changes), 0u);

    char bytes[4] = {};
    const DataPacket* list = nullptr;
    EXPECT_EQ(packets.TakeDataPackets(&list), 0u);
    EXPECT_EQ(list[0].id, -1);
    EXPECT_TRUE(packets.AddDataPacket(20150, bytes, 4));
    EXPECT_FALSE(packets.AddDataPacket(20151, bytes, 4));
    ASSERT_EQ(packets.TakeDataPackets(&list), 1u);
    EXPECT_EQ(list[0].data, bytes);
    EXPECT_EQ(list[0].size, 4);
}
