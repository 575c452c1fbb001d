// The keyboard strip under the pages in the product's editor, from the
// installed bundle, with the plug-in playing as in a host and its output
// recorded: a press on the key of middle C plays it in tune until the button
// is let go, the key shows its pressed colour meanwhile, the octave button
// moves the keys an octave up, a note the host holds lights its key, and a
// key still held when the editor closes stops sounding with the editor.

#include "OrvellaEditorRuns.h"

#include "RenderPitch.h"

#include "MidiNoteNames.h"

#include <cmath>

using namespace editorpages;

// Named: the batch of test files shares its anonymous namespace.
namespace keyboardstrip
{
const char* const kKeys = "Keyboard";
constexpr int kFirstNote = 36; // the strip's first key at first
constexpr int kKeyCount = 61;
constexpr int kBlockFrames = 512; // the host's block in editor runs
// The keys' colours in the installed GUI: released white, pressed.
constexpr uint32_t kWhiteKey = 0xE4E7EBu;
constexpr uint32_t kPressedKey = kTabOn;

double Rms(const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x)
        sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

class OrvellaEditorKeyboardStrip : public OrvellaEditorPages
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        const InstalledGui::Element* keys = Gui().ByTitle(kKeys);
        ASSERT_NE(keys, nullptr);
        ASSERT_EQ(keys->tag, "soft-keyboard");
        mKeys = keys->rect;
    }

    /** A point on the front of the white key of `note` (the strip's window
        starting at `first`), below the black keys. */
    std::string KeyFront(int note, int first = kFirstNote) const
    {
        int whites = 0, index = 0;
        for (int n = first; n < first + kKeyCount; ++n)
            if (!Quilvane::IsBlackMidiNote(n))
            {
                if (n == note)
                    index = whites;
                ++whites;
            }
        const double pitch = static_cast<double>(mKeys.w) / whites;
        const int x = mKeys.x + static_cast<int>((index + 0.5) * pitch);
        return std::to_string(x) + "," + std::to_string(mKeys.y + mKeys.h - 5);
    }
    uint32_t KeyColour(const Png& png, int note) const
    {
        const std::string point = KeyFront(note);
        const auto comma = point.find(',');
        return png.At(std::stoi(point.substr(0, comma)), std::stoi(point.substr(comma + 1)));
    }

    /** The blocks the host had played when each drag, press and release of
        the run was done, in order. */
    static std::vector<long> ActionBlocks(const Run& r)
    {
        std::vector<long> blocks;
        for (const HostFields& action : HostRecords(r.run.result.out, "action"))
            blocks.push_back(std::stol(action.at("block")));
        return blocks;
    }
    /** The recording's mono mix from block `from` to block `to`. */
    static std::vector<double> Blocks(const testsupport::HostWav& wav, long from, long to)
    {
        std::vector<double> mono;
        const auto end = std::min<std::size_t>(static_cast<std::size_t>(to) * kBlockFrames, wav.left.size());
        for (auto i = static_cast<std::size_t>(from) * kBlockFrames; i < end; ++i)
            mono.push_back(0.5 * (static_cast<double>(wav.left[i]) + wav.right[i]));
        return mono;
    }

    Rect mKeys;
};

TEST_F(OrvellaEditorKeyboardStrip, AClickedKeyPlaysItsNoteInTuneAndStopsWithTheEditor)
{
    const std::string name = "orvella-kbd-strip-play";
    const std::string wav = testsupport::FreshScratchFolder(name + "-record") + "/out.wav";
    const InstalledGui::Element* up = Gui().ByTitle("Keyboard Strip Octave Up");
    ASSERT_NE(up, nullptr);
    // Drags 0 and 1 are the run's first clicks; 2 presses middle C, 3 lets
    // go; 4 moves the keys an octave up; 5 presses the same key (now C4),
    // which the editor's closing finds held.
    const std::string options = " --play --wait 1 --record " + ShellQuote(wav) + " --press " + KeyFront(60) +
                                CaptureHere(name, "held") + " --lift" + CaptureHere(name, "lifted") + Click(up->rect) +
                                " --press " + KeyFront(60) + " --close-held";
    const Run r = EditorTaking(name, options, [&](const Run& run) {
        return run.png.width == kEditorWidth && KeyColour(Captured(name, "held"), 60) == kPressedKey;
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_EQ(testsupport::Hex(KeyColour(Captured(name, "held"), 60)), testsupport::Hex(kPressedKey));
    EXPECT_EQ(testsupport::Hex(KeyColour(Captured(name, "held"), 62)), testsupport::Hex(kWhiteKey));
    EXPECT_EQ(testsupport::Hex(KeyColour(Captured(name, "lifted"), 60)), testsupport::Hex(kWhiteKey));

    const std::vector<long> blocks = ActionBlocks(r);
    ASSERT_EQ(blocks.size(), 6u) << r.run.result.out;
    const std::vector<HostFields> closed = HostRecords(r.run.result.out, "closed");
    ASSERT_EQ(closed.size(), 1u);
    const long closedAt = std::stol(closed[0].at("block"));
    const testsupport::HostWav recording = testsupport::ReadHostWav(wav);
    ASSERT_EQ(recording.rate, 44100);
    const long recorded = static_cast<long>(recording.left.size()) / kBlockFrames;
    ASSERT_GT(recorded, closedAt + 40) << "the recording ends with the editor";

    // Middle C from a little after the press to the release.
    const std::vector<double> held = Blocks(recording, blocks[2] + 8, blocks[3]);
    ASSERT_GT(Rms(held), 1e-3) << "the click played nothing";
    EXPECT_NEAR(testsupport::DominantFrequency(held, 44100.0), 261.63, 261.63 * 0.01);
    // Silent once the note's release has died away, until the next press.
    EXPECT_LT(Rms(Blocks(recording, blocks[3] + 40, blocks[4])), 1e-4);
    // The same key an octave up plays C4 until the editor closes; then the
    // note ends with it.
    const std::vector<double> octave = Blocks(recording, blocks[5] + 8, closedAt);
    ASSERT_GT(Rms(octave), 1e-3) << "the key held when the editor closed played nothing";
    EXPECT_NEAR(testsupport::DominantFrequency(octave, 44100.0), 523.25, 523.25 * 0.01);
    EXPECT_LT(Rms(Blocks(recording, closedAt + 40, recorded)), 1e-4) << "a note sounds on after the editor closed";
}

TEST_F(OrvellaEditorKeyboardStrip, ANoteTheHostHoldsLightsItsKeyUntilItsRelease)
{
    const std::string name = "orvella-kbd-strip-host";
    const std::string options = " --hold-note 48 --wait 1" + CaptureHere(name, "held") + " --release-note";
    const Run r = EditorTaking(name, options, [&](const Run& run) { return run.png.width == kEditorWidth; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_EQ(testsupport::Hex(KeyColour(Captured(name, "held"), 48)), testsupport::Hex(kPressedKey));
    EXPECT_EQ(testsupport::Hex(KeyColour(Captured(name, "held"), 60)), testsupport::Hex(kWhiteKey));
    EXPECT_EQ(testsupport::Hex(KeyColour(r.png, 48)), testsupport::Hex(kWhiteKey)) << "the released note stays lit";
}
} // namespace keyboardstrip
