// The synth parts' engine views in the product's editor, from the installed
// bundle under a host: with a note held on the harmonic engine, the first
// part's partial viewer stands the partials' bars above its centre line,
// and after the release they fade out, leaving the centre line alone; with
// a note held on the granular engine, the chosen slot's sample view draws a
// line at each live grain, and none once the note has ended; a factory
// wavetable chosen in the wavetable browser is what the engine plays, each
// of its frames as the file holds it, and what the 3D viewer draws; a user
// bank longer than the browser's box scrolls, so that its last table is
// chosen by a click; the virtual-analog display draws the oscillators' wave
// and redraws it when the wave changes; the Simpler shows its slot's sample
// with its trim marker and the slot's root, loop and trim.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace editorpages;

// Named: the batch of test files shares its anonymous namespace.
namespace synthviews
{
/** The first synth part's partial viewer on its oscillator section. */
const char* const kPartials = "Parts Synth 1 Oscillator Page Display Harmonic Section Partials";
/** The viewer's bars in the installed GUI, and those of the effect's window. */
constexpr uint32_t kBar = 0x6FD3C0u;
constexpr uint32_t kSelectedBar = 0xF0A040u;

class OrvellaEditorSynthViews : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** The bar pixels of the viewer's upper half, above its centre line. */
    static int BarsAbove(const Png& png, const Rect& view)
    {
        int bars = 0;
        for (int x = view.x; x < view.x + view.w; ++x)
            for (int y = view.y; y < view.CentreY() - 2; ++y)
                if (Near(png.At(x, y), kBar, 40) || Near(png.At(x, y), kSelectedBar, 40))
                    ++bars;
        return bars;
    }
};

TEST_F(OrvellaEditorSynthViews, AHeldHarmonicNoteStandsItsPartialsAboveTheCentreLineUntilTheyFadeAfterTheRelease)
{
    const InstalledGui::Element* viewer = Gui().ByTitle(kPartials);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->tag, "harmviewer");
    const std::string folder = testsupport::FreshScratchFolder("orvella-partials-ids");
    const testsupport::HostRun listed =
        testsupport::RunHostInFreshHome(kVst3Host, "params " + ShellQuote(kBundle), folder);
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    // The first synth part on the harmonic engine.
    ASSERT_EQ(ids.count("Synth 1 Engine Type"), 1u);
    const std::string state = folder + "/harmonic.state";
    const testsupport::HostRun saved =
        testsupport::RunHostInFreshHome(kVst3Host,
                                        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + " --param " +
                                            ids.at("Synth 1 Engine Type") + "=0.75",
                                        folder + "-state");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    // The Parts page's first part on its oscillator section while the note
    // sounds; the editor's last picture 3 s after the release (the fade takes
    // two thirds of a second).
    const std::string run = "orvella-partials";
    const Run r = Editor(run, " --state-in " + ShellQuote(state) + " --hold-note 57 --wait 3" +
                                  Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630" +
                                  Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) + " --wait 1" +
                                  CaptureHere(run, "held") + " --release-note");
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png held = Captured(run, "held");
    ASSERT_EQ(held.width, kEditorWidth);
    ASSERT_EQ(r.png.width, kEditorWidth);
    const Rect& view = viewer->rect;
    // Several partials, each a bar of some height.
    EXPECT_GT(BarsAbove(held, view), view.h / 2) << testsupport::Hex(held.At(view.CentreX(), view.CentreY()));
    // Faded: no bar stands; the centre line stays.
    EXPECT_EQ(BarsAbove(r.png, view), 0);
    EXPECT_TRUE(Near(r.png.At(view.CentreX(), view.CentreY()), kBar, 40))
        << testsupport::Hex(r.png.At(view.CentreX(), view.CentreY()));
}

/** The first synth part's sample view of its first slot, the one shown while
    that slot is the current one. */
const char* const kSampleView = "Parts Synth 1 Oscillator Page Display Granular Sample Slot 1 View";
/** The view's markers and grain lines in the installed GUI. */
constexpr uint32_t kMarker = 0xF0A040u;

/** The position of `value` on an exponential mapping from `low` to `high`
    with curve `curve`, as the contents declare the grain rate. */
float ExponentialPosition(double low, double high, double curve, double value)
{
    return float(std::log1p((value - low) / (high - low) * std::expm1(curve)) / curve);
}

/** The columns of the view's middle row in the marker colour right of the
    start marker's columns (the grains read onwards from the start). */
std::set<int> MarkerColumnsAfterTheStart(const Png& png, const Rect& view)
{
    std::set<int> columns;
    const int y = view.CentreY();
    for (int x = view.CentreX() + 4; x < view.x + view.w - 1; ++x)
        if (Near(png.At(x, y), kMarker, 40))
            columns.insert(x);
    return columns;
}

/** A state of the plug-in's own (its archive text): `values` and `texts` by
    parameter name, every other value at its default. */
std::string WriteState(const std::string& file, const std::map<std::string, float>& values,
                       const std::map<std::string, std::string>& texts)
{
    Quilvane::JuceQuilvaneLib::PresetData state;
    state.id.name = "views";
    state.id.packName = "Tests";
    state.values = values;
    state.textValues = texts;
    testsupport::WriteFileBytes(file, Quilvane::WrapperLib::StateStream::ToArchiveText(state));
    return file;
}

TEST_F(OrvellaEditorSynthViews, AHeldGranularNoteDrawsItsLiveGrainsOnTheSlotsSampleAndNoneAfterTheNoteEnds)
{
    SKIP_WITHOUT_TOOL("sox");
    const InstalledGui::Element* view = Gui().ByTitle(kSampleView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tag, "sgsampleview");
    // A second of a 440 Hz sine in the first slot; the granular engine
    // (item 2 of 5) from the middle of the sample, 20 grains a second of
    // 200 ms each (the contents' rate is one grain in 20 s: the note's first
    // grain would be gone before the picture), so four or so live at once.
    // The plug-in loads samples from its user's folders only.
    const std::string folder = testsupport::FreshScratchFolder("orvella-grains-data");
    std::filesystem::create_directories(folder + "/Quilvane/Samples");
    const std::string sample = folder + "/Quilvane/Samples/sine440.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + ShellQuote(sample) + " synth 1 sine 440"), 0);
    const std::string stateFile = WriteState(folder + "/grains.state",
                                             {{"Synth1_Engine_ModuleType", 0.5f},
                                              {"Synth1_Engine_SampleGranularOsc_Start", 0.5f},
                                              {"Synth1_Engine_SampleGranularOsc_GranularPhaseHelper_RateUnSynced",
                                               ExponentialPosition(0.05, 250.0, 6.0, 20.0)}},
                                             {{"Synth1_Engine_SampleFilePath1", sample}});
    // The Parts page's first part on its oscillator section while the note
    // sounds; the editor's last picture 2 s after the release (the grains
    // end with the voice's release).
    const std::string run = "orvella-grains";
    const Run r = Editor(run,
                         " --state-in-raw " + ShellQuote(stateFile) + " --hold-note 57 --wait 2" +
                             Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630" +
                             Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) + " --wait 1" +
                             CaptureHere(run, "held") + " --release-note --wait 2",
                         "XDG_DATA_HOME=" + ShellQuote(folder));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png held = Captured(run, "held");
    ASSERT_EQ(held.width, kEditorWidth);
    ASSERT_EQ(r.png.width, kEditorWidth);
    const Rect& rect = view->rect;
    // The sample is drawn, the start marker stands at its middle.
    EXPECT_TRUE(Near(held.At(rect.CentreX(), rect.CentreY()), kMarker, 40) ||
                Near(held.At(rect.CentreX() + 1, rect.CentreY()), kMarker, 40))
        << testsupport::Hex(held.At(rect.CentreX(), rect.CentreY()));
    // Lines after the start: more than one grain's, as the grains follow
    // each other a twentieth of a second apart.
    const std::set<int> grains = MarkerColumnsAfterTheStart(held, rect);
    EXPECT_GE(grains.size(), 4u);
    // None after the note ended; the start marker stays.
    EXPECT_TRUE(MarkerColumnsAfterTheStart(r.png, rect).empty());
}

/** The first synth part's virtual-analog display and its waveform's colour. */
const char* const kVAWave = "Parts Synth 1 Oscillator Page Display Virtual Analog Wave";
constexpr uint32_t kVALine = 0x7FB6D9u;

/** The columns of the view whose waveform reaches its crest (the top fifth of the view). */
int CrestColumns(const Png& png, const Rect& view)
{
    int crest = 0;
    for (int x = view.x + 2; x < view.x + view.w - 2; ++x)
        for (int y = view.y; y < view.y + view.h / 5; ++y)
            if (Near(png.At(x, y), kVALine, 40))
            {
                ++crest;
                break;
            }
    return crest;
}

TEST_F(OrvellaEditorSynthViews, TheVirtualAnalogDisplayDrawsTheOscillatorsWaveAndRedrawsWhenItChanges)
{
    const InstalledGui::Element* view = Gui().ByTitle(kVAWave);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tag, "vaoscviewer");
    // The first synth part on the virtual-analog engine (item 1 of 5), its
    // first oscillator a sine, then a pulse restored with the editor open
    // (after a click of its own: a restore comes before the captures that
    // follow the same click).
    const std::string folder = testsupport::FreshScratchFolder("orvella-va-display-states");
    const std::string sine = WriteState(folder + "/sine.state", {{"Synth1_Engine_ModuleType", 0.0f}}, {});
    const std::string pulse = WriteState(
        folder + "/pulse.state", {{"Synth1_Engine_ModuleType", 0.0f}, {"Synth1_Engine_VA3Osc_Osc1Wave", 1.0f}}, {});
    const std::string run = "orvella-va-display";
    const Run r = Editor(run, " --state-in-raw " + ShellQuote(sine) + Click(Gui().ByTitle("Main Tab 2")->rect) +
                                  " --drag 5,630,5,630" + Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) +
                                  " --wait 0.5" + CaptureHere(run, "sine") + " --drag 5,630,5,630 --restore-raw " +
                                  ShellQuote(pulse) + " --wait 1");
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png before = Captured(run, "sine");
    ASSERT_EQ(before.width, kEditorWidth);
    ASSERT_EQ(r.png.width, kEditorWidth);
    const Rect& rect = view->rect;
    const int columns = rect.w - 4;
    // A sine touches its crest around two points of its two cycles; a pulse
    // stands there for half of each cycle.
    const int sineCrest = CrestColumns(before, rect);
    const int pulseCrest = CrestColumns(r.png, rect);
    EXPECT_GT(sineCrest, 0);
    EXPECT_LT(sineCrest, columns / 4);
    EXPECT_GT(pulseCrest, columns * 2 / 5);
    EXPECT_LT(pulseCrest, columns * 3 / 5);
}

/** The first synth part's Simpler panel: its first slot's sample view and
    the slot's facts under it. */
const char* const kSimplerView = "Parts Synth 1 Oscillator Page Simpler Sample Slot 1 View";
const char* const kSimplerRoot = "Parts Synth 1 Oscillator Page Simpler Slot 1 Facts Section Root Value";
const char* const kSimplerLoop = "Parts Synth 1 Oscillator Page Simpler Slot 1 Facts Section Loop Value";
const char* const kSimplerTrim = "Parts Synth 1 Oscillator Page Simpler Slot 1 Facts Section Trim Start Value";
const char* const kSimplerSlots = "Parts Synth 1 Oscillator Page Display Simpler Key Map";

TEST_F(OrvellaEditorSynthViews, TheSimplerPanelShowsItsSlotsSampleWithItsMarkersRootLoopAndTrim)
{
    SKIP_WITHOUT_TOOL("sox");
    for (const char* title : {kSimplerView, kSimplerRoot, kSimplerLoop, kSimplerTrim, kSimplerSlots})
        ASSERT_NE(Gui().ByTitle(title), nullptr) << title;
    ASSERT_EQ(Gui().ByTitle(kSimplerView)->tag, "sgsampleview");
    // A second of a 440 Hz sine fading out in the first slot, played by the
    // Simpler (item 5 of 5), trimmed from a fifth in, looped from half to
    // nine tenths of it, its root key 57.
    const std::string folder = testsupport::FreshScratchFolder("orvella-simpler-data");
    std::filesystem::create_directories(folder + "/Quilvane/Samples");
    const std::string sample = folder + "/Quilvane/Samples/fading440.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + ShellQuote(sample) +
                                      " synth 1 sine 440 fade t 0 1 1"),
              0);
    const std::string slot = "Synth1_Engine_SampleGranularOsc_Slot1_";
    const std::string stateFile = WriteState(folder + "/simpler.state",
                                             {{"Synth1_Engine_ModuleType", 1.0f},
                                              {slot + "TrimStart", 0.2f},
                                              {slot + "LoopOn", 1.0f},
                                              {slot + "LoopStart", 0.5f},
                                              {slot + "LoopStop", 0.9f},
                                              {slot + "RootNote", 57.0f / 127.0f}},
                                             {{"Synth1_Engine_SampleFilePath1", sample}});
    const Rect& view = Gui().ByTitle(kSimplerView)->rect;
    const auto probe = [](const char* title) {
        const Rect& rect = Gui().ByTitle(title)->rect;
        return " --probe " + std::to_string(rect.CentreX()) + "," + std::to_string(rect.CentreY());
    };
    const std::string run = "orvella-simpler";
    const Run r = Editor(run,
                         " --state-in-raw " + ShellQuote(stateFile) + Click(Gui().ByTitle("Main Tab 2")->rect) +
                             " --drag 5,630,5,630" + Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) +
                             " --wait 1.5" + probe(kSimplerRoot) + probe(kSimplerLoop) + probe(kSimplerTrim),
                         "XDG_DATA_HOME=" + ShellQuote(folder));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    // The trimmed sample across the view (from a fifth in): tall where it
    // starts and low at its end (it fades out); the loop's shade from
    // (0.5 - 0.2) / 0.8 to (0.9 - 0.2) / 0.8 of the view; the start's marker
    // at its left edge.
    const auto waveIn = [&](double at) {
        const int x = view.x + static_cast<int>(at * view.w);
        int count = 0;
        for (int y = view.y; y < view.y + view.h; ++y)
            count += Near(r.png.At(x, y), 0x7FB6D9u, 40) ? 1 : 0;
        return count;
    };
    EXPECT_GT(waveIn(0.2), view.h / 3);
    EXPECT_LT(waveIn(0.96), waveIn(0.2) / 3);
    const auto top = [&](double at) { return r.png.At(view.x + static_cast<int>(at * view.w), view.y + 3); };
    EXPECT_NE(testsupport::Hex(top(0.6)), testsupport::Hex(top(0.2))) << "the loop's shade";
    EXPECT_NE(testsupport::Hex(top(0.6)), testsupport::Hex(top(0.95)));
    EXPECT_EQ(testsupport::Hex(top(0.2)), testsupport::Hex(top(0.95)));
    int markers = 0;
    for (int x = view.x; x <= view.x + 3; ++x)
        markers += Near(r.png.At(x, view.CentreY() + view.h / 3), kMarker, 40) ? 1 : 0;
    EXPECT_GT(markers, 0) << "the start's marker";
    // The slot's facts, as the host reads them.
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    EXPECT_EQ(probes[0].at("text"), "A2") << "key 57, named as the keyboard names it";
    EXPECT_EQ(probes[1].at("text"), "On");
    EXPECT_EQ(probes[2].at("text"), "20 %");
}

// A slot whose loop starts before its trim (a preset may hold one; the engine
// plays the loop inside the trim): opening the Simpler's or the granular
// engine's page shows it and edits nothing, so the preset stays unmodified.
TEST_F(OrvellaEditorSynthViews, OpeningASamplePageWhoseLoopLiesOutsideItsTrimEditsNothing)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string folder = testsupport::FreshScratchFolder("orvella-loop-outside-data");
    std::filesystem::create_directories(folder + "/Quilvane/Samples");
    const std::string sample = folder + "/Quilvane/Samples/tone.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + ShellQuote(sample) + " synth 1 sine 440"), 0);
    const std::string slot = "Synth1_Engine_SampleGranularOsc_Slot1_";
    // The engine type's items: Granular (2 of 0..4) and Simpler (4).
    for (const float type : {0.5f, 1.0f})
    {
        SCOPED_TRACE(type);
        const std::string stateFile = WriteState(folder + "/loop-outside.state",
                                                 {{"Synth1_Engine_ModuleType", type},
                                                  {slot + "TrimStart", 0.2f},
                                                  {slot + "TrimStop", 0.8f},
                                                  {slot + "LoopOn", 1.0f},
                                                  {slot + "LoopStart", 0.0f},
                                                  {slot + "LoopStop", 1.0f}},
                                                 {{"Synth1_Engine_SampleFilePath1", sample}});
        const std::string after = folder + "/after.state";
        const Run r = Editor("orvella-loop-outside",
                             " --state-in-raw " + ShellQuote(stateFile) + Click(Gui().ByTitle("Main Tab 2")->rect) +
                                 " --drag 5,630,5,630" + Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) +
                                 " --wait 1.5 --state-out-raw " + ShellQuote(after),
                             "XDG_DATA_HOME=" + ShellQuote(folder));
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        Quilvane::JuceQuilvaneLib::PresetData state;
        Quilvane::WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(after));
        for (const auto& [name, value] : {std::pair<std::string, float>{slot + "TrimStart", 0.2f},
                                          {slot + "TrimStop", 0.8f},
                                          {slot + "LoopStart", 0.0f},
                                          {slot + "LoopStop", 1.0f}})
        {
            ASSERT_EQ(state.values.count(name), 1u) << name;
            EXPECT_FLOAT_EQ(state.values.at(name), value) << name;
        }
    }
}

/** The first synth part's wavetable display: its 3D viewer and the browser's lists. */
const char* const k3DViewer = "Parts Synth 1 Oscillator Page Display Wavetable 3D Viewer";
const char* const kWavetableBrowser = "Synth 1 Wavetable Browser";
/** The 3D viewer's lines in the installed GUI. */
constexpr uint32_t kTableLine = 0x6FD3C0u;

/** The clicks that show the first synth part's wavetable display (the
    Parts page, its oscillator section, the 3D view). */
std::string WavetableDisplayClicks()
{
    return Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630" +
           Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) +
           Click(Gui().ByTitle("Parts Synth 1 Oscillator Page Display Wavetable View Tab 2")->rect) + " --wait 0.5";
}

/** The click on the display's "..." that opens the wavetable browser, and time for it to show. */
std::string BrowseClicks()
{
    return Click(Gui().ByTitle("Parts Synth 1 Oscillator Page Display Wavetable Wavetable Browse")->rect) +
           " --wait 1 --drag 5,630,5,630";
}

/** The pixels of the view in the colour of its lines. */
int LinePixels(const Png& png, const Rect& view)
{
    int pixels = 0;
    for (int y = view.y; y < view.y + view.h; ++y)
        for (int x = view.x; x < view.x + view.w; ++x)
            pixels += Near(png.At(x, y), kTableLine, 48) ? 1 : 0;
    return pixels;
}

/** The share of a render's samples from 0.3 s to 0.6 s at 48 kHz whose
    magnitude is at least 0.7 of the window's peak: about a half for a sine,
    less for a narrow pulse; a measure of the waveform's shape. */
double ShareNearThePeak(const testsupport::HostWav& wav)
{
    const std::size_t from = 14400, to = std::min<std::size_t>(28800, wav.left.size());
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(wav.left[i]));
    if (to <= from || peak <= 0.0f)
        return 0.0;
    std::size_t near = 0;
    for (std::size_t i = from; i < to; ++i)
        near += std::fabs(wav.left[i]) >= 0.7f * peak ? 1 : 0;
    return double(near) / double(to - from);
}

/** The root-mean-square difference of two renders from 0.3 s to 0.6 s at
    48 kHz, over that of the first. */
double Difference(const testsupport::HostWav& a, const testsupport::HostWav& b)
{
    const std::size_t from = 14400, to = std::min({std::size_t(28800), a.left.size(), b.left.size()});
    double difference = 0.0, level = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        difference += double(a.left[i] - b.left[i]) * double(a.left[i] - b.left[i]);
        level += double(a.left[i]) * double(a.left[i]);
    }
    return level > 0.0 ? std::sqrt(difference / level) : 1.0;
}

TEST_F(OrvellaEditorSynthViews, AWavetableChosenInTheBrowserIsPlayedByTheEngineAndDrawnByThe3DViewer)
{
    SKIP_WITHOUT_TOOL("soxi");
    const InstalledGui::Element* viewer = Gui().ByTitle(k3DViewer);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->tag, "wt3dviewer");
    const InstalledGui::Element* banks = Gui().ByTitle(std::string(kWavetableBrowser) + "_BankList");
    const InstalledGui::Element* tables = Gui().ByTitle(std::string(kWavetableBrowser) + "_WTList");
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(tables, nullptr);
    // The first synth part on the wavetable engine (item 1 of 5), its table
    // the default one: the built-in table, whose first frame is a sine.
    const std::string folder = testsupport::FreshScratchFolder("orvella-wavetable-state");
    const std::string plain = WriteState(folder + "/wavetable.state", {{"Synth1_Engine_ModuleType", 0.25f}}, {});
    // The factory banks in byte order (Basic, Formant, Harmonic, Pulse),
    // rows of 0.17 of the list's width with gaps of a fifth of a row; the
    // tables of a bank in rows of 0.076 of their list's width. The Pulse
    // bank's second table is "Pulse Width.wav", 64 frames from a square to
    // a narrow pulse.
    const int bankRow = std::max(16, int(0.17 * banks->rect.w));
    const int tableRow = std::max(14, int(0.076 * tables->rect.w));
    const Rect pulseBank{banks->rect.x, banks->rect.y + 3 * (bankRow + bankRow / 5), banks->rect.w / 2, bankRow};
    const Rect secondTable{tables->rect.x, tables->rect.y + tableRow, tables->rect.w / 2, tableRow};
    const std::string run = "orvella-wavetable-chosen";
    const std::string stateOut = folder + "/chosen.state";
    // Under load a click can land before the browser shows: a run whose state
    // holds no chosen table is made once more.
    const auto chosen = [&stateOut](const Run&) {
        return TextOf(stateOut, "Synth1_Engine_WavetableFilePath").find("Pulse Width.wav") != std::string::npos;
    };
    const Run r = EditorTaking(run,
                               " --state-in-raw " + ShellQuote(plain) + WavetableDisplayClicks() +
                                   CaptureHere(run, "default") + BrowseClicks() + Click(pulseBank) + " --wait 1" +
                                   Click(secondTable) + " --wait 0.5" + CaptureHere(run, "browser") +
                                   Click(Gui().ByTitle(std::string(kWavetableBrowser) + "_Close")->rect) + " --wait 1" +
                                   CaptureHere(run, "chosen") + " --state-out-raw " + ShellQuote(stateOut),
                               chosen);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string path = TextOf(stateOut, "Synth1_Engine_WavetableFilePath");
    ASSERT_NE(path.find("/Quilvane/Samples/Factory/Wavetables/Pulse/Pulse Width.wav"), std::string::npos)
        << path << " (the bank list at " << banks->rect.x << "," << banks->rect.y << ")";
    // The file's frames, as sox counts its samples.
    const std::string samples = testsupport::CommandOutput("soxi -s " + ShellQuote(path));
    EXPECT_EQ(std::strtol(samples.c_str(), nullptr, 10), 64L * 2048L) << samples;
    // The 3D viewer draws a line per frame: the chosen table's 64 frames fill
    // far more of it than the built-in table's four.
    const Rect& view = viewer->rect;
    const int before = LinePixels(Captured(run, "default"), view);
    const int after = LinePixels(Captured(run, "chosen"), view);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 2 * before) << before;
    // The engine plays it: a note on the chosen table's first frame sounds
    // unlike the default table's sine.
    const std::vector<testsupport::HostWav> renders =
        RenderStates("orvella-wavetable-renders", {{plain, true, ""}, {stateOut, true, ""}}, DataFolderOf(path));
    const double sine = ShareNearThePeak(renders[0]);
    const double first = ShareNearThePeak(renders[1]);
    EXPECT_GT(std::fabs(first - sine), 0.15) << sine << " " << first;
    // The engine holds the file's 64 frames: at the table position k / 63 it
    // plays the file's frame k, which sounds as that frame cut out by sox
    // into a table of its own does.
    const std::string data = DataFolderOf(path);
    // Each frame played from the table and alone, all four renders in one run of the host.
    std::vector<StateRender> frameStates;
    for (const int frame : {32, 63})
    {
        const std::string name = "orvella-wavetable-frame-" + std::to_string(frame);
        const std::string cut = data + "/Quilvane/Samples/User/Wavetables/Frames/" + std::to_string(frame) + ".wav";
        std::filesystem::create_directories(std::filesystem::path(cut).parent_path());
        testsupport::CommandOutput("sox " + ShellQuote(path) + " " + ShellQuote(cut) + " trim " +
                                   std::to_string(frame * 2048) + "s 2048s");
        ASSERT_EQ(std::strtol(testsupport::CommandOutput("soxi -s " + ShellQuote(cut)).c_str(), nullptr, 10), 2048L);
        const auto state = [&](const std::string& suffix, const std::string& table, float position) {
            return StateRender{
                WriteState(folder + "/" + name + suffix + ".state",
                           {{"Synth1_Engine_ModuleType", 0.25f}, {"Synth1_Engine_WTOsc_FrameIndex", position}},
                           {{"Synth1_Engine_WavetableFilePath", table}}),
                true, ""};
        };
        frameStates.push_back(state("", path, float(frame) / 63.0f));
        frameStates.push_back(state("-alone", cut, 0.0f));
    }
    const std::vector<testsupport::HostWav> frames = RenderStates("orvella-wavetable-frames", frameStates, data);
    std::map<int, testsupport::HostWav> played{{32, frames[0]}, {63, frames[2]}};
    std::map<int, testsupport::HostWav> alone{{32, frames[1]}, {63, frames[3]}};
    EXPECT_LT(Difference(played[32], alone[32]), 0.01);
    EXPECT_LT(Difference(played[63], alone[63]), 0.01);
    // Frames far apart in the table sound apart.
    EXPECT_GT(Difference(played[63], alone[32]), 0.15);
}

TEST_F(OrvellaEditorSynthViews, ALongUserBankScrollsInTheWavetableBrowserSoThatItsLastTableIsChosenByAClick)
{
    const InstalledGui::Element* tables = Gui().ByTitle(std::string(kWavetableBrowser) + "_WTList");
    const InstalledGui::Element* box = Gui().ByTitle(std::string(kWavetableBrowser) + "_WTList Scroll");
    ASSERT_NE(tables, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->tag, "zoomablecomponent");
    // A user bank of 30 tables, far more than the box's height shows; the
    // part plays its first, so the browser opens on that bank.
    const std::string folder = testsupport::FreshScratchFolder("orvella-wavetable-bank-data");
    const std::string bank = folder + "/Quilvane/Samples/User/Wavetables/Many";
    std::filesystem::create_directories(bank);
    const std::string factory =
        std::string(kBundle) + "/Contents/Resources/samples/Factory/Wavetables/Pulse/Pulse Width.wav";
    for (int i = 0; i < 30; ++i)
        std::filesystem::copy_file(factory, bank + "/Table " + (i < 10 ? "0" : "") + std::to_string(i) + ".wav");
    const std::string state = WriteState(folder + "/bank.state", {{"Synth1_Engine_ModuleType", 0.25f}},
                                         {{"Synth1_Engine_WavetableFilePath", bank + "/Table 00.wav"}});
    // Rows of 0.076 of the list's width; the list is one row taller than its rows.
    const int row = std::max(14, int(0.076 * tables->rect.w));
    ASSERT_LT(box->rect.h, 30 * row);
    const Rect& r = box->rect;
    const int barX = r.x + r.w - 4;
    const Rect lastRow{r.x, r.y + r.h - 2 * row, r.w / 2, row};
    const std::string run = "orvella-wavetable-bank";
    const std::string stateOut = folder + "/chosen.state";
    const Run e =
        Editor(run,
               " --state-in-raw " + ShellQuote(state) + WavetableDisplayClicks() + BrowseClicks() +
                   CaptureHere(run, "top") + " --drag " + std::to_string(barX) + "," + std::to_string(r.y + 8) + "," +
                   std::to_string(barX) + "," + std::to_string(r.y + r.h + 40) + " --wait 0.5" +
                   CaptureHere(run, "end") + Click(lastRow) + " --wait 0.5 --state-out-raw " + ShellQuote(stateOut),
               "XDG_DATA_HOME=" + ShellQuote(folder));
    ASSERT_TRUE(Succeeded(e.run)) << e.run.errors;
    // At the top the chosen first row is lit and the scrollbar's thumb stands
    // at the box's top; dragged to the end, the thumb stands at the bottom and
    // the first row is gone.
    const Png top = Captured(run, "top");
    const Png end = Captured(run, "end");
    const uint32_t chosen = 0x5C7FA3u, thumb = 0x353B43u;
    // A place in the first row clear of its name and its remove mark.
    const int rowX = r.x + r.w / 3, firstRowY = r.y + row / 2;
    EXPECT_TRUE(Near(top.At(rowX, firstRowY), chosen, 24));
    EXPECT_FALSE(Near(end.At(rowX, firstRowY), chosen, 24));
    EXPECT_TRUE(Near(top.At(barX, r.y + 6), thumb, 24));
    EXPECT_FALSE(Near(top.At(barX, r.y + r.h - 6), thumb, 24));
    EXPECT_TRUE(Near(end.At(barX, r.y + r.h - 6), thumb, 24));
    // The last row, reached, is chosen by a click.
    const std::string path = TextOf(stateOut, "Synth1_Engine_WavetableFilePath");
    EXPECT_NE(path.find("/User/Wavetables/Many/Table 29.wav"), std::string::npos) << path;
}
} // namespace synthviews
