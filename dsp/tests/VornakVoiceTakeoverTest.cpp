// A voice taken away while its key is held, by a drop of the polyphony (to
// mono, or to fewer voices than sound) or by a steal, leaves nothing behind
// once the keys are up: a later note plays as the same note of a fresh
// processor, at its level, with its brightness and sample for sample. The
// patch opens its filter with the layer's filter envelope, which all voices
// share (as they do unless the envelope is made polyphonic): a shared
// envelope whose gate stayed open would greet the later note at its sustain
// instead of opening anew, and leave it quieter and duller.
//
// The later note is compared from its 100th millisecond on: a voice that
// sounded before (the later note takes voice 0 again after the drop to two
// voices, which restarts the round robin) starts its first milliseconds a
// little differently from a voice that never did, with or without a change
// of polyphony.

#include "ModuleHarness.h"
#include "VornakHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace vornaktest;

/** "Polyphony" positions: the parameter steps 0 to 10 (0 mono, 1 mono
    legato, 2 two voices, 10 sixteen). */
constexpr float kMono = 0.0f;
constexpr float kMonoLegato = 0.1f;
constexpr float kTwoVoices = 0.2f;
constexpr float kSixteenVoices = 1.0f;

/** The later note, middle C. */
constexpr std::uint8_t kLaterKey = 60;
/** Blocks (of the host's slice, 1 ms at 48 kHz) each held key sounds alone
    before the next, that a polyphony setting lasts, and before the later
    note (at least a second of it silent). */
constexpr int kKeyBlocks = 100;
constexpr int kSettingBlocks = 20;
constexpr int kBlocksBefore = 1500;
constexpr int kSilentBlocks = 1000;
/** The later note's frames that are rendered, and the first one compared. */
constexpr std::size_t kLaterFrames = 24000;
constexpr std::size_t kComparedFrom = 4800;

/** What happens before the later note: the polyphony from the start; the
    keys pressed in order; the polyphony visits `during` while they sound,
    then sixteen voices again (no change when it is sixteen); the keys let go
    in order; sixteen voices; silence. */
struct Prelude
{
    const char* name;
    float from;
    std::vector<std::uint8_t> pressed;
    float during;
    std::vector<std::uint8_t> released;
};

void PrintTo(const Prelude& prelude, std::ostream* out)
{
    *out << prelude.name;
}

/** The left output of the later note after the prelude (none: the same
    number of silent blocks), in a new processor with the patch. */
std::vector<float> LaterNote(const Prelude* prelude)
{
    VornakHost host;
    host.LoadPreset();
    host.Apply(kFallingSawPatch);
    host.Set(kPolyphonyId, prelude != nullptr ? prelude->from : kSixteenVoices);
    int blocks = 0;
    const auto run = [&host, &blocks](int count) {
        for (int block = 0; block < count; ++block, ++blocks)
            host.Slice();
    };
    run(1);
    if (prelude != nullptr)
    {
        for (const std::uint8_t key : prelude->pressed)
        {
            host.Midi(0x90, key, 100);
            run(kKeyBlocks);
        }
        if (prelude->during != kSixteenVoices)
        {
            host.Set(kPolyphonyId, prelude->during);
            run(kSettingBlocks);
            host.Set(kPolyphonyId, kSixteenVoices);
            run(kSettingBlocks);
        }
        for (const std::uint8_t key : prelude->released)
        {
            host.Midi(0x80, key, 0);
            run(1);
        }
        EXPECT_EQ(host.Engine().GetHeldNoteCount(), 0u);
        host.Set(kPolyphonyId, kSixteenVoices);
    }
    EXPECT_LE(blocks, kBlocksBefore - kSilentBlocks);
    run(kBlocksBefore - blocks);
    EXPECT_EQ(host.Engine().ActiveCount(), 0u) << "a voice still sounds before the later note";
    host.Midi(0x90, kLaterKey, 100);
    std::vector<float> heard;
    while (heard.size() < kLaterFrames)
    {
        host.Slice();
        heard.insert(heard.end(), host.Output(0).begin(), host.Output(0).end());
    }
    heard.resize(kLaterFrames);
    return heard;
}

const std::vector<float>& FreshLaterNote()
{
    static const std::vector<float> fresh = LaterNote(nullptr);
    return fresh;
}

class VoiceTakeover : public ::testing::TestWithParam<Prelude>
{
};

/** Power above 2 kHz over power from 200 Hz to 2 kHz, in dB, in 4096 frames
    from `from`: how bright the note sounds there. */
double Brightness(const std::vector<float>& note, std::size_t from)
{
    const harness::Spectrum spectrum = harness::PowerSpectrum(note, harness::kRate, 4096, from);
    return harness::PowerDb(spectrum.Band(2000.0, 12000.0) / spectrum.Band(200.0, 2000.0));
}

TEST_P(VoiceTakeover, LeavesTheLaterNoteAsAFreshProcessorPlaysIt)
{
    const std::vector<float>& fresh = FreshLaterNote();
    const double freshLevel = harness::Rms(fresh, kComparedFrom);
    ASSERT_GT(freshLevel, 1e-3) << "the patch is silent";
    // The filter envelope still falls where the comparison starts.
    ASSERT_GT(Brightness(fresh, kComparedFrom) - Brightness(fresh, kLaterFrames - 4096), 3.0)
        << "the filter envelope does not shape the note";

    const std::vector<float> later = LaterNote(&GetParam());
    EXPECT_NEAR(20.0 * std::log10(harness::Rms(later, kComparedFrom) / freshLevel), 0.0, 0.05);
    EXPECT_NEAR(Brightness(later, kComparedFrom), Brightness(fresh, kComparedFrom), 0.1);
    double largest = 0.0;
    for (std::size_t i = kComparedFrom; i < kLaterFrames; ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(later[i] - fresh[i])));
    EXPECT_LE(largest, 1e-6 * harness::Peak(fresh, kComparedFrom));
}

// The taken voice's key is let go last, when no other key holds the shared
// envelope open.
INSTANTIATE_TEST_SUITE_P(
    PolyphonyAndSteals, VoiceTakeover,
    ::testing::Values(
        Prelude{"nothing taken", kSixteenVoices, {64, 67}, kSixteenVoices, {64, 67}},
        Prelude{"a held key through mono and back", kSixteenVoices, {64}, kMono, {64}},
        Prelude{"a held key through mono legato and back", kSixteenVoices, {64}, kMonoLegato, {64}},
        Prelude{"three held keys through two voices and back", kSixteenVoices, {64, 67, 71}, kTwoVoices, {64, 67, 71}},
        Prelude{"a third key steals from two voices", kTwoVoices, {64, 67, 71}, kSixteenVoices, {67, 71, 64}}),
    [](const ::testing::TestParamInfo<Prelude>& tested) {
        std::string name = tested.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });
} // namespace
