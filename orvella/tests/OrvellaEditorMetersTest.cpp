// The output meters above the product editor's pages, from the installed
// bundle under a host: while a held note plays, the engine's output levels
// reach the editor and both bars are drawn up to the level; with the engine
// running silent they show nothing. A held chord on the harmonic engines with
// a compressor in the synths' layer lights the header's meters, the layer's
// meters and the compressor's gain reduction, draws the output's waveform off
// the Master FX scope's centre line and fills the spectrum beside it, the
// load reads as a whole percentage, and the meters, the scope and the
// spectrum are back at their floor after the release.

#include "OrvellaEditorRuns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <utility>

using namespace editorpages;

namespace
{
// The meters' look in the installed GUI.
constexpr uint32_t kMeter = 0x6FBF73u;
constexpr uint32_t kMeterHot = 0xE0C341u;
/** The first synth part's harmonic scope of its left display signal. */
const char* const kSynth1Scope = "Parts Synth 1 Oscillator Page Display Harmonic Section Left Scope";
/** The Master FX page's scope of the left output. */
const char* const kOutputScope = "Output Scope View";
/** The Master FX page's spectrum of the output. */
const char* const kOutputSpectrum = "Output Spectrum View";

class OrvellaEditorMeters : public OrvellaEditorPages
{
protected:
    /** The scope trace's colours: its green core fading out over the screen. */
    static bool IsTrace(uint32_t rgb)
    {
        const int r = static_cast<int>((rgb >> 16) & 0xFFu), g = static_cast<int>((rgb >> 8) & 0xFFu);
        return g > 0x70 && g > r + 0x30;
    }

    /** The trace's pixels inside a scope's area and the farthest of them
        from its centre line, in pixels. */
    static std::pair<int, int> Trace(const Png& png, const Rect& scope)
    {
        int traced = 0, farthest = 0;
        for (int x = scope.x + 2; x < scope.x + scope.w - 2; ++x)
            for (int y = scope.y; y < scope.y + scope.h; ++y)
                if (IsTrace(png.At(x, y)))
                {
                    ++traced;
                    farthest = std::max(farthest, std::abs(y - scope.CentreY()));
                }
        return {traced, farthest};
    }

    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** The editor with the engine running, a note held when `note` is set. */
    Run Playing(const std::string& name, bool note)
    {
        return Editor(name, note ? " --hold-note 57 --wait 2" : " --play --wait 2");
    }

    /** The bar's colour at a position of its scale (0 at its left end). */
    static uint32_t MeterAt(const Run& r, const std::string& title, float position)
    {
        const InstalledGui::Element* meter = Gui().ByTitle(title);
        EXPECT_NE(meter, nullptr) << title;
        if (meter == nullptr)
            return 0;
        const Rect& m = meter->rect;
        return r.png.At(m.x + static_cast<int>(position * static_cast<float>(m.w)), m.CentreY());
    }
};
} // namespace

TEST_F(OrvellaEditorMeters, APlayingNoteShowsItsLevelOnBothMetersAndSilenceShowsNone)
{
    const Run playing = Playing("orvella-meters-note", true);
    ASSERT_TRUE(Succeeded(playing.run)) << playing.run.errors;
    ASSERT_EQ(playing.png.width, kEditorWidth);
    EXPECT_FALSE(HostRecords(playing.run.result.out, "audio").empty()) << "the engine did not run";
    const Run silent = Playing("orvella-meters-silent", false);
    ASSERT_TRUE(Succeeded(silent.run)) << silent.run.errors;
    ASSERT_EQ(silent.png.width, kEditorWidth);
    for (const char* title : {"Output Meter L", "Output Meter R"})
    {
        SCOPED_TRACE(title);
        // Near the zero end (about -55 dB) the playing note's bar is lit; its
        // far end (full scale) is not: the note does not clip.
        const uint32_t lit = MeterAt(playing, title, 0.1f);
        EXPECT_TRUE(Near(lit, kMeter, 12)) << testsupport::Hex(lit);
        const uint32_t top = MeterAt(playing, title, 0.98f);
        EXPECT_TRUE(Near(top, kTrack, 6)) << testsupport::Hex(top);
        for (const float position : {0.02f, 0.1f, 0.5f})
        {
            const uint32_t dark = MeterAt(silent, title, position);
            EXPECT_TRUE(Near(dark, kTrack, 6)) << position << ": " << testsupport::Hex(dark);
        }
    }
}

TEST_F(OrvellaEditorMeters, AHeldChordLightsTheLevelsAndTheCompressorsReductionAndTheReleaseBringsThemDown)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-meters-chord-ids");
    const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-meters-chord-params");
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    // Both synth parts (the second layer's) on the harmonic engine, the
    // effects on and a compressor in that layer's first insert slot that
    // takes everything above -40 dB down by 100:1, its output gain bringing
    // the level back up.
    const std::pair<const char*, const char*> settings[] = {{"Synth 1 Engine Type", "0.75"},
                                                            {"Synth 2 Engine Type", "0.75"},
                                                            {"Synth 2 Bypass", "0"},
                                                            {"FX Enable", "1"},
                                                            {"Layer B FX Enable", "1"},
                                                            {"Layer B Insert 1 Type", "0.1875"},
                                                            {"Layer B Insert 1 Compressor Ratio", "1"},
                                                            {"Layer B Insert 1 Compressor Output Gain", "1"},
                                                            {"Layer B Insert 1 Compressor Threshold", "0.25"}};
    std::string params;
    for (const auto& [name, value] : settings)
    {
        ASSERT_EQ(ids.count(name), 1u) << name;
        params += " --param " + ids.at(name) + "=" + value;
    }
    const std::string state = folder + "/chord.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + params, folder + "-state");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;

    const InstalledGui::Element* cpu = Gui().ByTitle("CPU Meter");
    const InstalledGui::Element* reduction = Gui().ByTitle("Layer B Insert 1 Effect Compressor Meter Section Bar");
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(reduction, nullptr);
    // The Mix page (shown first) and the layer's page while the chord sounds,
    // the load's text, the first part's oscillator section on the Parts
    // page and the Master FX page, then 6 s after the release: the output
    // meter falls 20 dB in 1.7 s, so its -6 dB reading takes 3.7 s to pass
    // the -50 dB mark once the preset's tail (raised by the compressor's
    // output gain) has ended.
    const std::string run = "orvella-meters-chord";
    const Run r =
        Editor(run, " --state-in " + ShellQuote(state) + " --hold-note 57 --hold-note 61 --hold-note 64 --wait 6" +
                        CaptureHere(run, "mix") + Click(Gui().ByTitle("Main Tab 4")->rect) + " --drag 5,630,5,630" +
                        CaptureHere(run, "layer") + " --probe " + std::to_string(cpu->rect.CentreX()) + "," +
                        std::to_string(cpu->rect.CentreY()) + Click(Gui().ByTitle("Main Tab 2")->rect) +
                        " --drag 5,630,5,630" + Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) +
                        CaptureHere(run, "parts") + Click(Gui().ByTitle("Main Tab 8")->rect) + " --drag 5,630,5,630" +
                        CaptureHere(run, "master") + " --release-note");
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    const Png mix = Captured(run, "mix");
    const Png layer = Captured(run, "layer");
    ASSERT_EQ(mix.width, kEditorWidth);
    ASSERT_EQ(layer.width, kEditorWidth);
    const Run& released = r;
    const auto lit = [](uint32_t rgb) { return Near(rgb, kMeter, 12) || Near(rgb, kMeterHot, 12); };

    // The header's bars reach past their middle, the -20 dB mark, and fall
    // to their floor after the release.
    for (const char* title : {"Output Meter L", "Output Meter R"})
    {
        SCOPED_TRACE(title);
        const Rect& m = Gui().ByTitle(title)->rect;
        const int above = m.x + static_cast<int>(0.52f * static_cast<float>(m.w));
        EXPECT_TRUE(lit(mix.At(above, m.CentreY()))) << testsupport::Hex(mix.At(above, m.CentreY()));
        const int low = m.x + m.w / 10;
        EXPECT_TRUE(Near(released.png.At(low, m.CentreY()), kTrack, 6))
            << testsupport::Hex(released.png.At(low, m.CentreY()));
    }
    // The layer's meters beside its fader are lit from their foot.
    for (const char* title : {"Layer B Meter L", "Layer B Meter R"})
    {
        const Rect& m = Gui().ByTitle(title)->rect;
        const int foot = m.y + m.h - m.h / 10;
        EXPECT_TRUE(lit(mix.At(m.CentreX(), foot))) << title << ": " << testsupport::Hex(mix.At(m.CentreX(), foot));
    }
    // The compressor's bar leaves its floor while it works and is back there
    // after the release.
    const Rect& g = reduction->rect;
    const int start = g.x + g.w / 20;
    EXPECT_TRUE(Near(layer.At(start, g.CentreY()), kMeter, 12)) << testsupport::Hex(layer.At(start, g.CentreY()));
    EXPECT_FALSE(Near(released.png.At(start, g.CentreY()), kMeter, 40))
        << testsupport::Hex(released.png.At(start, g.CentreY()));
    // The first part's harmonic scope draws its trace over its screen, and
    // the chord's partials take it well off the centre line.
    const Png parts = Captured(run, "parts");
    ASSERT_EQ(parts.width, kEditorWidth);
    const Rect& scope = Gui().ByTitle(kSynth1Scope)->rect;
    const auto [traced, farthest] = Trace(parts, scope);
    EXPECT_GT(traced, scope.w) << "screen " << testsupport::Hex(parts.At(scope.x + 1, scope.y + 1));
    EXPECT_GE(farthest, scope.h / 5) << traced;
    EXPECT_TRUE(Near(parts.At(scope.x + 1, scope.y + 1), kTrack, 24))
        << testsupport::Hex(parts.At(scope.x + 1, scope.y + 1));
    // The output's scope on the Master FX page draws the chord's wave across
    // its whole width and well off its centre line; after the release its
    // line lies on the centre.
    const Png master = Captured(run, "master");
    ASSERT_EQ(master.width, kEditorWidth);
    const InstalledGui::Element* output = Gui().ByTitle(kOutputScope);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->tag, "oscilloscope");
    const auto [outputTraced, outputFarthest] = Trace(master, output->rect);
    EXPECT_GT(outputTraced, output->rect.w) << outputFarthest;
    EXPECT_GE(outputFarthest, output->rect.h / 8) << outputTraced;
    const auto [quietTraced, quietFarthest] = Trace(released.png, output->rect);
    EXPECT_GT(quietTraced, output->rect.w / 2) << quietFarthest;
    EXPECT_LE(quietFarthest, 2) << quietTraced;
    // The output's spectrum beside it fills its view in the channels' colours, up past its
    // middle (-48 dB): all along the view it differs from the empty grid the release leaves,
    // where no column shows the colours.
    const InstalledGui::Element* spectrum = Gui().ByTitle(kOutputSpectrum);
    ASSERT_NE(spectrum, nullptr);
    ASSERT_EQ(spectrum->tag, "spectrum");
    const Rect& view = spectrum->rect;
    const auto channels = [](uint32_t rgb) {
        return std::array<int, 3>{static_cast<int>((rgb >> 16) & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                                  static_cast<int>(rgb & 0xFFu)};
    };
    const auto isColoured = [&](uint32_t rgb) {
        const std::array<int, 3> c = channels(rgb);
        return std::abs(c[0] - c[2]) > 0x18 && std::max(c[0], c[2]) > 0x60;
    };
    int differing = 0, colouredTop = view.y + view.h, quietColoured = 0;
    for (int x = view.x; x < view.x + view.w; ++x)
    {
        bool differs = false, quiet = false;
        for (int y = view.y; y < view.y + view.h; ++y)
        {
            const std::array<int, 3> playing = channels(master.At(x, y)), after = channels(released.png.At(x, y));
            for (int k = 0; k < 3; ++k)
                differs = differs || std::abs(playing[k] - after[k]) > 24;
            if (isColoured(master.At(x, y)))
                colouredTop = std::min(colouredTop, y);
            quiet = quiet || isColoured(released.png.At(x, y));
        }
        differing += differs ? 1 : 0;
        quietColoured += quiet ? 1 : 0;
    }
    EXPECT_GT(differing, view.w * 3 / 4) << colouredTop;
    EXPECT_LT(colouredTop, view.CentreY()) << differing;
    EXPECT_LT(quietColoured, view.w / 20) << differing;
    // The load is a whole percentage.
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_TRUE(std::regex_match(probes[0].at("text"), std::regex("[0-9]{1,3}%"))) << probes[0].at("text");
}
