// The sample part's sample view in the product's editor, from the installed
// bundle under a host: a factory instrument restored on the first sample
// part and a note played on the editor's keyboard, the engine reports the zone it played and the view
// draws that zone's sample across its width, its height following the
// sample's own envelope (a decaying piano tone stands tall at the start and
// low at the end), with the zone's start marker at the sample's first frame,
// and the zone's keys tinted on the part's keyboard, its root key marked;
// a looped texture shows its loop's end marker at the sample's last frame
// and the loop's shade over the waveform.

#include "OrvellaEditorRuns.h"

#include "MidiNoteNames.h"
#include "Preset/FactoryBankSource.h"
#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

using namespace editorpages;

// Named: the batch of test files shares its anonymous namespace.
namespace sampleview
{
const char* const kView = "Parts MultiSample 1 Sample View";
/** The view's colours in the installed GUI: the waveform, the start marker,
    the loop's points and its shade (18 % over the track colour). */
constexpr uint32_t kWave = 0x7FB6D9u;
constexpr uint32_t kMarker = 0xF0A040u;
constexpr uint32_t kLoop = 0x6FD3C0u;
constexpr uint32_t kTrack = 0x202428u;
/** The part's keyboard's white keys. */
constexpr uint32_t kWhiteKey = 0xE4E7EBu;
constexpr uint32_t kRangeBand = 0x5C7FA3u;

uint32_t Blend(uint32_t under, uint32_t over, double alpha)
{
    uint32_t out = 0;
    for (const int shift : {16, 8, 0})
    {
        const double a = (under >> shift) & 0xFFu, b = (over >> shift) & 0xFFu;
        out |= static_cast<uint32_t>(std::lround(a + (b - a) * alpha)) << shift;
    }
    return out;
}

/** The frames of a 16-bit mono PCM WAV file (empty when it is not one). */
std::vector<float> ReadMonoWav(const std::string& path)
{
    const std::string bytes = testsupport::ReadFileBytes(path);
    std::vector<float> frames;
    std::size_t at = 12;
    while (bytes.size() >= 12 && at + 8 <= bytes.size())
    {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0)
        {
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
            for (std::size_t i = 0; i < count; ++i)
            {
                std::int16_t value = 0;
                std::memcpy(&value, bytes.data() + at + 8 + 2 * i, 2);
                frames.push_back(static_cast<float>(value) / 32768.0f);
            }
            break;
        }
        at += 8 + size + (size & 1u);
    }
    return frames;
}

class OrvellaEditorSampleView : public OrvellaEditorPages
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        const InstalledGui::Element* view = Gui().ByTitle(kView);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->tag, "multisample-zone-view");
        mView = view->rect;
    }

    /** The factory bank's folder in the bundle. */
    static std::string Bank(const std::string& bank)
    {
        return kBundle + "/Contents/Resources/" + Quilvane::WrapperLib::kFactorySamplesResourceFolder + "/" + bank;
    }

    /** The Parts page after `note` was played on the first sample part with
        the factory bank's instrument (copied into the user's samples, where
        the plug-in loads from). */
    Run Played(const std::string& name, const std::string& bank, int note)
    {
        const std::string data = testsupport::FreshScratchFolder(name + "-data");
        const std::string samples = data + "/Quilvane/Samples/" + bank;
        std::filesystem::create_directories(samples);
        std::filesystem::copy(Bank(bank), samples, std::filesystem::copy_options::recursive);
        Quilvane::JuceQuilvaneLib::PresetData state;
        state.id.name = bank;
        state.id.packName = "Tests";
        state.textValues = {{"MultiSample1_Mic1_FilePath", samples + "/" + bank + ".sfz"}};
        const std::string stateFile = data + "/zone.state";
        testsupport::WriteFileBytes(stateFile, Quilvane::WrapperLib::StateStream::ToArchiveText(state));
        // The note is played on the editor's keyboard once the instrument
        // has loaded, held a moment and let go.
        return Editor(name,
                      " --play --state-in-raw " + ShellQuote(stateFile) + " --wait 2" +
                          Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630 --press " + KeyFront(note) +
                          " --wait 1 --lift --wait 1.5",
                      "XDG_DATA_HOME=" + ShellQuote(data));
    }

    /** A point on the front of a white key of the editor's keyboard strip
        (61 keys from note 36 at first). */
    static std::string KeyFront(int note)
    {
        const Rect& keys = Gui().ByTitle("Keyboard")->rect;
        int whites = 0, index = 0;
        for (int n = 36; n < 36 + 61; ++n)
            if (!Quilvane::IsBlackMidiNote(n))
            {
                if (n == note)
                    index = whites;
                ++whites;
            }
        const double pitch = static_cast<double>(keys.w) / whites;
        const int x = keys.x + static_cast<int>((index + 0.5) * pitch);
        return std::to_string(x) + "," + std::to_string(keys.y + keys.h - 5);
    }

    /** The waveform's pixels in each column of the view's waveform area (2 px in from each side). */
    std::vector<int> WaveColumns(const Png& png) const
    {
        std::vector<int> columns;
        for (int x = mView.x + 2; x < mView.x + mView.w - 2; ++x)
        {
            int count = 0;
            for (int y = mView.y; y < mView.y + mView.h; ++y)
                count += Near(png.At(x, y), kWave, 40) ? 1 : 0;
            columns.push_back(count);
        }
        return columns;
    }

    /** The pixels of `colour` in the column `x` of the view. */
    int ColumnPixels(const Png& png, int x, uint32_t colour) const
    {
        int count = 0;
        for (int y = mView.y; y < mView.y + mView.h; ++y)
            count += Near(png.At(x, y), colour, 40) ? 1 : 0;
        return count;
    }

    Rect mView;
};

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / n;
    const double mb = std::accumulate(b.begin(), b.end(), 0.0) / n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

TEST_F(OrvellaEditorSampleView, APlayedNoteDrawsItsZonesSampleFollowingItsEnvelopeWithItsStartMarker)
{
    // Key 60 plays the Keys bank's C4 sample (keys 58 to 63, root 60).
    const Run r = Played("orvella-sample-view-keys", "Keys", 60);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    const std::vector<int> drawn = WaveColumns(r.png);
    // The waveform across the whole width.
    const auto empty = std::count(drawn.begin() + 1, drawn.end(), 0);
    EXPECT_LE(empty, static_cast<long>(drawn.size() / 20)) << "columns without the waveform";
    // Its height follows the sample's peaks column by column.
    const std::vector<float> frames = ReadMonoWav(Bank("Keys") + "/Keys-C4.wav");
    ASSERT_GT(frames.size(), 1000u);
    std::vector<double> expected, shown;
    for (std::size_t c = 1; c + 1 < drawn.size(); ++c)
    {
        const std::size_t first = c * frames.size() / drawn.size();
        const std::size_t last = (c + 1) * frames.size() / drawn.size();
        const auto [low, high] =
            std::minmax_element(frames.begin() + static_cast<long>(first), frames.begin() + static_cast<long>(last));
        expected.push_back(*high - *low);
        shown.push_back(drawn[c]);
    }
    EXPECT_GT(Correlation(expected, shown), 0.9);
    const std::size_t quarter = shown.size() / 4;
    const double head = std::accumulate(shown.begin(), shown.begin() + static_cast<long>(quarter), 0.0);
    const double tail = std::accumulate(shown.end() - static_cast<long>(quarter), shown.end(), 0.0);
    EXPECT_GT(head, 2.0 * tail) << "the piano tone decays";
    // The zone starts at the sample's first frame: the marker's line there.
    EXPECT_GT(ColumnPixels(r.png, mView.x + 2, kMarker), mView.h / 2);
    // No loop.
    EXPECT_EQ(ColumnPixels(r.png, mView.x + mView.w - 3, kLoop), 0);

    // The part's keys: the zone's white keys tinted, the root key marked,
    // the keys beside the zone white; all of them under the band of the
    // instrument's range (its foreground at 15 %).
    const Rect& keys = Gui().ByTitle("Parts MultiSample 1 Keyboard Range")->rect;
    const auto keyFront = [&](int note, int up) {
        const float edge = 12.0f; // the range's border and label box
        const float pitch = (static_cast<float>(keys.w) - 2.0f * edge + 1.0f) / 75.0f;
        int whites = 0;
        for (int n = 0; n < note; ++n)
            whites += Quilvane::IsBlackMidiNote(n) ? 0 : 1;
        const float x = edge + static_cast<float>(whites) * pitch + pitch / 2.0f;
        return r.png.At(keys.x + static_cast<int>(x), keys.y + keys.h - up);
    };
    for (const int note : {59, 62})
        EXPECT_TRUE(Near(keyFront(note, 10), Blend(Blend(kWhiteKey, kMarker, 0.45), kRangeBand, 0.15), 6))
            << note << " " << testsupport::Hex(keyFront(note, 10));
    for (const int note : {57, 65})
        EXPECT_TRUE(Near(keyFront(note, 10), Blend(kWhiteKey, kRangeBand, 0.15), 6))
            << note << " " << testsupport::Hex(keyFront(note, 10));
    EXPECT_TRUE(Near(keyFront(60, 4), kMarker, 40)) << testsupport::Hex(keyFront(60, 4));
}

TEST_F(OrvellaEditorSampleView, ALoopedZoneShowsItsLoopPointsAndShade)
{
    // Key 60 plays the Textures bank's Glass-Drone (keys 53 to 64), looped over
    // the whole sample.
    const Run r = Played("orvella-sample-view-textures", "Textures", 60);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    const std::vector<int> drawn = WaveColumns(r.png);
    EXPECT_LE(std::count(drawn.begin() + 1, drawn.end() - 1, 0), static_cast<long>(drawn.size() / 20));
    // The start marker over the loop's start at the first frame, the loop's
    // end at the last.
    EXPECT_GT(ColumnPixels(r.png, mView.x + 2, kMarker), mView.h / 2);
    EXPECT_GT(ColumnPixels(r.png, mView.x + mView.w - 3, kLoop), mView.h / 2);
    // The loop's shade at the waveform area's top, above the waveform.
    const uint32_t shade = Blend(kTrack, kLoop, 0.18);
    EXPECT_TRUE(Near(r.png.At(mView.CentreX(), mView.y + 3), shade, 6))
        << testsupport::Hex(r.png.At(mView.CentreX(), mView.y + 3)) << " against " << testsupport::Hex(shade);
}
} // namespace sampleview
