// The arpeggiator inside the whole processor: notes played to the processor
// come out of voice allocation arpeggiated, on the tempo clock.

#include "VornakHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

using Quilvane::engine::ArpSeq;

TEST(ArpSeqInProcessor, HeldNotesStartVoicesOneSixteenthApart)
{
    using namespace vornaktest;
    VornakHost host;
    const auto arp = [](std::uint32_t local) { return ModuleParameterId(kArpSeqModule, local); };
    host.Set(kArpSeqOnId, 1.0f);
    host.Set(kArpSeqArpModeInternalId, 0.0f); // "up"
    host.Set(arp(1), 1.0f);                   // tempo-synced clock
    host.Set(arp(3), 3.5f / 6.0f);            // sixteenths
    host.Slice();
    EXPECT_EQ(host.Engine().GetArpSeq().GetMode(), ArpSeq::kModeArpeggiator);
    host.Midi(0x90, 67, 100);
    host.Midi(0x90, 60, 100);
    host.Midi(0x90, 64, 100);
    const std::uint32_t frames = host.Frames();
    std::array<std::int64_t, 16> stamps{};
    stamps.fill(-2);
    std::vector<std::pair<std::int64_t, int>> starts;
    const std::int64_t total = 48000 * 9 / 8;
    for (std::int64_t at = 0; at < total; at += frames)
    {
        host.Slice();
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            const auto& voice = host.Engine().GetVoice(v);
            if (voice.startStamp != stamps[v] && voice.startStamp >= 0)
                starts.emplace_back(at, voice.note.note);
            stamps[v] = voice.startStamp;
        }
    }
    std::vector<int> notes;
    for (const auto& start : starts)
        notes.push_back(start.second);
    EXPECT_EQ(notes, (std::vector<int>{60, 64, 67, 60, 64, 67, 60, 64, 67}));
    for (std::size_t k = 1; k < starts.size(); ++k)
        EXPECT_NEAR(static_cast<double>(starts[k].first - starts[0].first), 6000.0 * static_cast<double>(k), frames)
            << k;
}

TEST(ArpSeqInProcessor, ARandomizedPatternIsReportedToThePlugIn)
{
    using namespace vornaktest;
    VornakHost host;
    const auto arp = [](std::uint32_t local) { return ModuleParameterId(kArpSeqModule, local); };
    host.Slice();
    host.Slice();
    host.Set(arp(ArpSeq::Position(ArpSeq::kRandomize)), 1.0f);
    const SliceResult& result = host.Slice();
    // Every lane was regenerated: the velocity and gate steps go out with
    // the two amounts the processor always reports.
    for (const std::uint32_t local : {53u, 55u, 139u, 170u, 203u, 234u})
    {
        const auto changes = ChangesWithId(result, static_cast<std::int32_t>(arp(local)));
        ASSERT_FALSE(changes.empty()) << local;
        EXPECT_EQ(changes.back().value, host.Engine().GetParameter(arp(local))) << local;
    }
    EXPECT_TRUE(ChangesWithId(result, static_cast<std::int32_t>(arp(75))).empty()); // pitch steps are not listed
    for (std::uint32_t lane = 1; lane <= 6; ++lane)
        EXPECT_FALSE(host.Engine().GetArpSeq().IsLaneChanged(lane)) << lane;
    // Nothing more while the pattern rests.
    const SliceResult& quiet = host.Slice();
    EXPECT_TRUE(ChangesWithId(quiet, static_cast<std::int32_t>(arp(53))).empty());
}

TEST(ArpSeqInProcessor, ALaneRegeneratedOnItsOwnIsReportedToThePlugIn)
{
    using namespace vornaktest;
    const auto arp = [](std::uint32_t local) { return ModuleParameterId(kArpSeqModule, local); };
    const auto step = [&](std::uint32_t lane, std::uint32_t index) {
        return static_cast<std::int32_t>(arp(ArpSeq::Position(ArpSeq::LaneStepIndex(lane, index))));
    };
    // Each lane's generate button alone: that lane's steps go out, the
    // other listed lane's do not.
    const struct
    {
        const char* what;
        std::uint32_t lane;
        std::uint32_t other;
    } rows[] = {{"velocity", ArpSeq::kVelocityLane, ArpSeq::kGateLane},
                {"gate", ArpSeq::kGateLane, ArpSeq::kVelocityLane}};
    for (const auto& row : rows)
    {
        VornakHost host;
        host.Slice();
        host.Slice();
        host.Set(arp(ArpSeq::Position(ArpSeq::kGenerate1 + row.lane - 1)), 1.0f);
        const SliceResult& result = host.Slice();
        for (const std::uint32_t index : {1u, ArpSeq::kStepCount})
        {
            const auto changes = ChangesWithId(result, step(row.lane, index));
            ASSERT_FALSE(changes.empty()) << row.what << " step " << index;
            EXPECT_EQ(changes.back().value,
                      host.Engine().GetParameter(static_cast<std::uint32_t>(step(row.lane, index))))
                << row.what << " step " << index;
        }
        EXPECT_TRUE(ChangesWithId(result, step(row.other, 1)).empty()) << row.what;
        EXPECT_FALSE(host.Engine().GetArpSeq().IsLaneChanged(row.lane)) << row.what;
    }
}

TEST(ArpSeqInProcessor, ThePendingFlagTakesTheNotesInPlayWhereverTheProcessorLooks)
{
    using namespace vornaktest;
    VornakHost host;
    ArpSeq& arp = host.Engine().GetArpSeq();
    host.Set(kArpSeqOnId, 1.0f);
    host.Slice();
    ASSERT_EQ(arp.GetMode(), ArpSeq::kModeArpeggiator);
    EXPECT_EQ(arp.ArpSeqPendingFlag, 0);

    // A key goes down: the counters move, the flag waits for a look.
    host.Midi(0x90, 60, 100);
    host.Slice();
    ASSERT_TRUE(arp.HasNotesInPlay());
    EXPECT_EQ(arp.GetKeysDown().Size(), 1u);
    EXPECT_EQ(arp.ArpSeqPendingFlag, 0) << "only the processor's looks write it";

    // Each step changes one parameter for one block, after the flag was
    // spoiled, and expects what the flag then holds: whether notes were in
    // play when the processor looked, or the spoiled value when it did not.
    constexpr std::uint8_t kUntouched = 7;
    struct Step
    {
        const char* what;
        std::uint32_t id;
        float value;
        std::uint8_t expected;
    };
    const auto run = [&](std::initializer_list<Step> steps) {
        for (const Step& step : steps)
        {
            arp.ArpSeqPendingFlag = kUntouched;
            host.Set(step.id, step.value);
            host.Slice();
            EXPECT_EQ(arp.ArpSeqPendingFlag, step.expected) << step.what;
        }
    };
    run({{"MPE switched on", kMpeEnabledId, 1.0f, 1}, {"MPE switched off", kMpeEnabledId, 0.0f, 1}});

    // The key comes up; the arpeggio's last note runs out by its gate, and
    // every counter is back at 0 some blocks later.
    host.Midi(0x80, 60, 0);
    ASSERT_TRUE(host.SliceUntil([&] { return !arp.HasNotesInPlay(); }));
    EXPECT_EQ(arp.ArpSeqPendingFlag, 1) << "no look since the notes ended";
    run({{"all notes off", kCtrlAllNotesOffId, 1.0f, 0},
         {"all notes off released", kCtrlAllNotesOffId, 0.0f, kUntouched},
         {"MPE switched on", kMpeEnabledId, 1.0f, 0}});

    // A preset load looks as it begins, not as it ends.
    host.Midi(0x90, 64, 100);
    host.Slice();
    ASSERT_TRUE(arp.HasNotesInPlay());
    run({{"preset load begins", kPresetLoadingId, 1.0f, 1}, {"preset load ends", kPresetLoadingId, 0.0f, kUntouched}});
}
