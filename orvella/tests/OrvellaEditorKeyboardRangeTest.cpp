// The sample part's keyboard range in the product's editor, from the installed
// bundle: the host restores a state naming an instrument that plays keys 36 to
// 96, its engine runs, and the Parts page shows that range on the part's keys
// (the band, the bar above it, the label box at its low end), shifted an
// octave down when the host sets the part's tuning mode and keyboard offset.
// Without an instrument no key is in the range and no end name is written. A key the host
// holds is filled until the host releases it.

#include "OrvellaEditorRuns.h"

#include "../../basictools/tests/ExternalTool.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <cmath>
#include <filesystem>

using namespace editorpages;
using namespace Quilvane;

namespace
{
/** The Parts page's tab. */
constexpr int kPartsPage = 1;
const char* const kRangeTitle = "Parts MultiSample 1 Keyboard Range";
// The range's look in the installed GUI.
constexpr uint32_t kWhiteKey = 0xE4E7EBu;
constexpr uint32_t kForeground = 0x5C7FA3u;
constexpr float kBoxSize = 11.0f;
constexpr float kBorder = 1.0f;

int Channel(uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFFu);
}

/** The white key colour under the range band (the foreground at 15 %). */
uint32_t Banded()
{
    const int alpha = static_cast<int>(std::lround(255 * 0.15));
    uint32_t out = 0;
    for (const int shift : {16, 8, 0})
    {
        const int mixed = (Channel(kWhiteKey, shift) * (255 - alpha) + Channel(kForeground, shift) * alpha) / 255;
        out |= static_cast<uint32_t>(mixed) << shift;
    }
    return out;
}

/** A white key of the last played zone under the range band: the zone's tint (the face's
    highlight at 45 %) under the band's. The sample view marks the zone once the engine has
    reported the note's zone, which may come before a picture or after it. */
uint32_t ZonedBanded()
{
    constexpr uint32_t kZone = 0xF0A040u;
    const int zoneAlpha = static_cast<int>(std::lround(255 * 0.45));
    const int bandAlpha = static_cast<int>(std::lround(255 * 0.15));
    uint32_t out = 0;
    for (const int shift : {16, 8, 0})
    {
        const int zoned = (Channel(kWhiteKey, shift) * (255 - zoneAlpha) + Channel(kZone, shift) * zoneAlpha) / 255;
        const int mixed = (zoned * (255 - bandAlpha) + Channel(kForeground, shift) * bandAlpha) / 255;
        out |= static_cast<uint32_t>(mixed) << shift;
    }
    return out;
}

bool IsWhite(int note)
{
    const int step = note % 12;
    return step != 1 && step != 3 && step != 6 && step != 8 && step != 10;
}

/** The left edge of a white key in the range's own pixels: 75 white keys with
    1-pixel gaps between the border and the label boxes' margins. */
float WhiteKeyX(const Rect& range, int note)
{
    const float edge = kBorder + kBoxSize;
    const float pitch = (static_cast<float>(range.w) - 2.0f * edge + 1.0f) / 75.0f;
    int whites = 0;
    for (int n = 0; n < note; ++n)
        whites += IsWhite(n) ? 1 : 0;
    return edge + static_cast<float>(whites) * pitch;
}

class OrvellaEditorKeyboardRange : public OrvellaEditorPages
{
protected:
    static void SetUpTestSuite()
    {
        OrvellaEditorPages::SetUpTestSuite();
        sData = testsupport::FreshScratchFolder("orvella-kbd-range-data");
        const std::string samples = sData + "/Quilvane/Samples";
        std::filesystem::create_directories(samples);
        if (!testsupport::HaveTool("sox") ||
            testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + ShellQuote(samples + "/sine220.wav") +
                                    " synth 0.5 sine 220 gain -6") != 0)
            return;
        testsupport::WriteFileBytes(samples + "/Keys.sfz",
                                    "<region> sample=sine220.wav pitch_keycenter=57 lokey=36 hikey=96\n");
        JuceQuilvaneLib::PresetData state;
        state.id.name = "Keys";
        state.id.packName = "Tests";
        state.textValues = {{"MultiSample1_Mic1_FilePath", samples + "/Keys.sfz"}};
        sState = sData + "/keys.state";
        testsupport::WriteFileBytes(sState, WrapperLib::StateStream::ToArchiveText(state));

        const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-kbd-range-params");
        for (HostFields& fields : HostRecords(listed.result.out, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        SKIP_WITHOUT_TOOL("sox");
        ASSERT_FALSE(sState.empty()) << "sox did not make the instrument's sample";
        const InstalledGui::Element* range = Gui().ByTitle(kRangeTitle);
        ASSERT_NE(range, nullptr);
        mRange = range->rect;
        for (const char* name : {"Sample 1 Tuning Mode", "Sample 1 Keyboard Offset"})
            ASSERT_EQ(sIds.count(name), 1u) << name;
    }

    /** The Parts page with the engine running: with the instrument's state
        restored when `withState`, and the host's settings after the tab's
        click. */
    Run Parts(const std::string& name, bool withState, const std::string& settings = "")
    {
        const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kPartsPage + 1))->rect;
        const std::string options = std::string(" --play --wait 2") +
                                    (withState ? " --state-in-raw " + ShellQuote(sState) : std::string()) + Click(tab) +
                                    " --drag 5,630,5,630" + settings;
        return EditorTaking(
            name, options,
            [&](const Run& run) {
                return run.png.width == kEditorWidth &&
                       testsupport::Hex(run.png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
            },
            "XDG_DATA_HOME=" + ShellQuote(sData));
    }

    /** The picture's colour in the middle of a white key, below the black
        keys, and on the range bar's row above it. */
    uint32_t KeyColour(const Run& r, int note) const
    {
        const float x = WhiteKeyX(mRange, note) + 2.5f;
        return r.png.At(mRange.x + static_cast<int>(x), mRange.y + mRange.h - 4);
    }
    uint32_t BarColour(const Run& r, int note) const
    {
        const float x = WhiteKeyX(mRange, note) + 2.5f;
        const float barY = kBoxSize * 0.5f - 2.5f * kBorder + 0.7f;
        return r.png.At(mRange.x + static_cast<int>(x), mRange.y + static_cast<int>(barY));
    }

    void ExpectRange(const Run& r, int low, int high) const
    {
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        ASSERT_EQ(r.png.width, kEditorWidth);
        EXPECT_FALSE(HostRecords(r.run.result.out, "audio").empty()) << "the engine did not run";
        // Keys inside and outside (C and G keys are white); the bar's row is
        // checked away from the ends, where the labels lie over it.
        const struct
        {
            int note;
            bool inside;
            bool bar;
        } keys[] = {{low - 12, false, true}, {low - 1, false, false}, {low, true, false},      {low + 7, true, true},
                    {high - 5, true, true},  {high, true, false},     {high + 12, false, true}};
        for (const auto& key : keys)
        {
            ASSERT_TRUE(IsWhite(key.note)) << key.note;
            SCOPED_TRACE("key " + std::to_string(key.note));
            const uint32_t colour = KeyColour(r, key.note);
            const uint32_t expected = key.inside ? Banded() : kWhiteKey;
            EXPECT_TRUE(Near(colour, expected, key.inside ? 6 : 2))
                << testsupport::Hex(colour) << " instead of " << testsupport::Hex(expected);
            if (key.bar)
            {
                EXPECT_EQ(Near(BarColour(r, key.note), kForeground, 8), key.inside)
                    << testsupport::Hex(BarColour(r, key.note));
            }
        }
        // The low end's label box, in the foreground colour, centred on its edge.
        const int boxLeft = mRange.x + static_cast<int>(WhiteKeyX(mRange, low) - kBoxSize / 2.0f);
        EXPECT_TRUE(Near(r.png.At(boxLeft + 1, mRange.y + 1), kForeground, 8))
            << testsupport::Hex(r.png.At(boxLeft + 1, mRange.y + 1));
    }

    /** The Parts page with the instrument's state, its picture taken as the
        "range" of the run (Captured), then the host's tuning mode 1 and
        keyboard offset +12 (index 9 of 13): one run shows the range before
        and after the offset. */
    Run PartsThenOffset()
    {
        const std::string settings = CaptureHere(kOffsetRun, "range") + " --set " + sIds.at("Sample 1 Tuning Mode") +
                                     "=1 --set " + sIds.at("Sample 1 Keyboard Offset") + "=" +
                                     std::to_string(9.0 / 12.0);
        return Parts(kOffsetRun, true, settings);
    }
    static constexpr const char* kOffsetRun = "orvella-kbd-range-offset";

    Rect mRange;
    static inline std::string sData;
    static inline std::string sState;
    static inline std::map<std::string, std::string> sIds;
};
} // namespace

TEST_F(OrvellaEditorKeyboardRange, ThePartShowsTheKeysItsInstrumentPlays)
{
    Run r = PartsThenOffset();
    r.png = Captured(kOffsetRun, "range");
    ExpectRange(r, 36, 96);
}

TEST_F(OrvellaEditorKeyboardRange, AKeyboardOffsetInItsTuningModeShiftsTheShownRange)
{
    // Tuning mode 1 and the offset +12: keys 24 to 84.
    const Run r = PartsThenOffset();
    ExpectRange(r, 24, 84);
}

TEST_F(OrvellaEditorKeyboardRange, WithoutAnInstrumentNoKeyIsInTheRange)
{
    const Run r = Parts("orvella-kbd-range-empty", false);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    for (const int note : {0, 24, 36, 60, 96, 127})
    {
        const uint32_t colour = KeyColour(r, note);
        EXPECT_TRUE(Near(colour, kWhiteKey, 2)) << note << ": " << testsupport::Hex(colour);
    }
    // No end name's box (in the foreground colour) in the row above the keys.
    int boxed = 0;
    for (int x = mRange.x; x < mRange.x + mRange.w; ++x)
        boxed += Near(r.png.At(x, mRange.y + 1), kForeground, 8) ? 1 : 0;
    EXPECT_EQ(boxed, 0);
}

TEST_F(OrvellaEditorKeyboardRange, AKeyTheHostHoldsIsFilledUntilItsRelease)
{
    // The host holds C3 from its first block; the picture while it sounds is
    // taken after the clicks, then the host releases it.
    const std::string heldPng = testsupport::FreshScratchFolder("orvella-kbd-range-held-picture") + "/held.png";
    const Run released =
        Parts("orvella-kbd-range-held", true, " --hold-note 60 --capture " + ShellQuote(heldPng) + " --release-note");
    ASSERT_TRUE(Succeeded(released.run)) << released.run.errors;
    ASSERT_EQ(HostRecords(released.run.result.out, "release").size(), 1u) << released.run.result.out;
    Run held = released;
    held.png = ReadPng(heldPng);
    ASSERT_EQ(held.png.width, kEditorWidth);

    // Held: the key in the foreground colour (the range band over it is of
    // that colour too); released: the band on the white key again. The keys
    // beside it (both white) stay as they are.
    EXPECT_TRUE(Near(KeyColour(held, 60), kForeground, 6)) << testsupport::Hex(KeyColour(held, 60));
    const auto banded = [](uint32_t colour) { return Near(colour, Banded(), 6) || Near(colour, ZonedBanded(), 6); };
    EXPECT_TRUE(banded(KeyColour(released, 60))) << testsupport::Hex(KeyColour(released, 60));
    const Run* const pictures[] = {&held, &released};
    for (const Run* picture : pictures)
        for (const int beside : {59, 62, 72})
        {
            const uint32_t colour = KeyColour(*picture, beside);
            EXPECT_TRUE(banded(colour)) << beside << ": " << testsupport::Hex(colour);
        }
}
