// The synth parts' engine views in the product's editor, from the installed
// bundle under a host: with a note held on the harmonic engine, the first
// part's partial viewer stands the partials' bars above its centre line,
// and after the release they fade out, leaving the centre line alone; with
// a note held on the granular engine, the chosen slot's sample view draws a
// line at each live grain, and none once the note has ended.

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
} // namespace synthviews
